#include "ejecutar.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtGlobal>
#include <QString>
#include <QStringList>

namespace pruebas {

namespace {

QString qt(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Windows writes the command's text-mode "\n" as "\r\n"; tests compare
// against "\n".
std::string texto(QByteArray b) {
    b.replace("\r\n", "\n");
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace

Ejecucion ejecutar(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
                   std::chrono::seconds espera) {
    QStringList lista;
    for (const auto& a : argumentos) lista << qt(a);
    const std::u8string ruta = programa.u8string();
    QProcess proceso;
    // A test that names no configuration folder of its own gives the child a
    // private one: a batch command run by a test never writes the settings
    // of the person running the tests (the next free label, for one).
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) {
        static const QTemporaryDir configuracion;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("XDG_CONFIG_HOME"), configuracion.path());
        proceso.setProcessEnvironment(entorno);
    }
    proceso.start(qt(std::string(ruta.begin(), ruta.end())), lista);
    Ejecucion r;
    if (!proceso.waitForStarted()) {
        r.errores = proceso.errorString().toStdString();
        return r;
    }
    if (!proceso.waitForFinished(static_cast<int>(std::chrono::milliseconds(espera).count()))) {
        proceso.kill();
        proceso.waitForFinished();
    } else {
        r.termino = proceso.exitStatus() == QProcess::NormalExit;
        r.estado = proceso.exitCode();
    }
    r.salida = texto(proceso.readAllStandardOutput());
    r.errores = texto(proceso.readAllStandardError());
    return r;
}

}  // namespace pruebas
