#include "plataforma.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <thread>

#include <QDir>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QSysInfo>

#include "rutas.h"
#include "rutas_qt.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <sys/mman.h>
#include <unistd.h>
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

void soltar_paginas_leidas(const void* inicio, std::size_t bytes) {
#ifdef _WIN32
    SYSTEM_INFO sistema;
    GetSystemInfo(&sistema);
    const std::uintptr_t pagina = sistema.dwPageSize;
#else
    const auto pagina = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
#endif
    const auto desde = (reinterpret_cast<std::uintptr_t>(inicio) + pagina - 1) / pagina * pagina;
    const auto hasta = (reinterpret_cast<std::uintptr_t>(inicio) + bytes) / pagina * pagina;
    if (hasta <= desde) return;
#ifdef _WIN32
    // Unlocking pages that were never locked takes them out of the working set.
    VirtualUnlock(reinterpret_cast<void*>(desde), hasta - desde);
#else
    madvise(reinterpret_cast<void*>(desde), hasta - desde, MADV_DONTNEED);
#endif
}

void preferir_paginas_grandes(void* inicio, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    madvise(inicio, bytes, MADV_HUGEPAGE);
#else
    (void)inicio;
    (void)bytes;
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

int PlataformaSistema::version_principal_sistema() {
    return QOperatingSystemVersion::current().majorVersion();
}

std::string PlataformaSistema::carpeta_trabajo() {
    std::error_code ec;
    const auto actual = std::filesystem::current_path(ec);
    return ec ? std::string(".") : ruta_a_utf8(actual);
}

std::vector<std::string> argumentos_utf8(int argc, char** argv) {
#ifdef _WIN32
    int n = 0;
    if (LPWSTR* anchos = CommandLineToArgvW(GetCommandLineW(), &n)) {
        std::vector<std::string> args;
        for (int i = 0; i < n; ++i) args.push_back(ruta_a_utf8(std::filesystem::path(anchos[i])));
        LocalFree(anchos);
        return args;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path carpeta_programa() {
#ifdef _WIN32
    std::wstring ruta(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, ruta.data(), static_cast<DWORD>(ruta.size()));
        if (n == 0) return {};
        if (n < ruta.size()) {
            ruta.resize(n);
            return std::filesystem::path(ruta).parent_path();
        }
        ruta.resize(ruta.size() * 2);
    }
#else
    std::error_code ec;
    const auto ejecutable = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : ejecutable.parent_path();
#endif
}

#ifdef _WIN32
ConsolaUtf8::ConsolaUtf8() : pagina_anterior_(GetConsoleOutputCP()) { SetConsoleOutputCP(CP_UTF8); }
ConsolaUtf8::~ConsolaUtf8() {
    if (pagina_anterior_ != 0) SetConsoleOutputCP(pagina_anterior_);
}
#else
ConsolaUtf8::ConsolaUtf8() = default;
ConsolaUtf8::~ConsolaUtf8() = default;
#endif

std::string PlataformaSistema::carpeta_temporal() {
    return ruta_a_utf8(ruta_desde_qt(QDir::toNativeSeparators(QDir::tempPath())));
}

std::string PlataformaSistema::carpeta_documentos() {
    const QByteArray d =
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).toUtf8();
    return std::string(d.constData(), static_cast<std::size_t>(d.size()));
}

}  // namespace cards
