#include "plataforma.h"

#include <filesystem>
#include <system_error>
#include <thread>

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QSysInfo>

#include "rutas.h"
#include "rutas_qt.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace cards {

namespace {

#ifdef _WIN32
void abrir_con_shell(const std::string& ruta) {
    const std::wstring w = ruta_desde_utf8(ruta).wstring();
    ShellExecuteW(nullptr, L"open", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
#else
QString lanzador() {
#ifdef __APPLE__
    return QStringLiteral("open");
#else
    return QStringLiteral("xdg-open");
#endif
}
#endif

}  // namespace

void PlataformaSistema::abrir_salida(const std::string& ruta) {
#ifdef _WIN32
    abrir_con_shell(ruta);
#else
    // An argument list and no shell: the path is never interpreted.
    QProcess::startDetached(lanzador(), QStringList{ruta_qt(ruta_desde_utf8(ruta))});
#endif
}

void PlataformaSistema::abrir_vista_previa(const std::string& ruta) {
#ifdef _WIN32
    abrir_con_shell(ruta);
#else
    QProcess::execute(lanzador(), QStringList{ruta_qt(ruta_desde_utf8(ruta))});
#endif
}

void PlataformaSistema::pausa(std::chrono::milliseconds duracion) {
    std::this_thread::sleep_for(duracion);
}

std::string PlataformaSistema::nombre_sistema() {
#ifdef _WIN32
    return "Windows";
#elif defined(__APPLE__)
    return "Darwin";
#else
    const QString k = QSysInfo::kernelType();
    if (k == QLatin1String("linux")) return "Linux";
    return k.toStdString();
#endif
}

std::string PlataformaSistema::version_sistema() {
#ifdef _WIN32
    // Qt reads the real version from the kernel, so Windows 11 reads as 11
    // whatever the executable's manifest says.
    return QSysInfo::productVersion().toStdString();
#else
    return QSysInfo::kernelVersion().toStdString();
#endif
}

std::string PlataformaSistema::carpeta_trabajo() {
    std::error_code ec;
    const auto actual = std::filesystem::current_path(ec);
    return ec ? std::string(".") : ruta_a_utf8(actual);
}

std::string PlataformaSistema::carpeta_temporal() {
    return ruta_a_utf8(ruta_desde_qt(QDir::toNativeSeparators(QDir::tempPath())));
}

}  // namespace cards
