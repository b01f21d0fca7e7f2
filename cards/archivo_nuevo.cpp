/*
 * Writes new contents beside the destination under a temporary name and puts them in its place by
 * a rename once they are complete. The constructor opens the temporary file, escribir appends to
 * it and confirmar closes and renames it. Until confirmar succeeds, abierto stays true, and any
 * failed step or the destructor goes through descartar, which removes the temporary file.
 */
#include "archivo_nuevo.h"

#include <atomic>
#include <random>
#include <system_error>
#include <thread>

#include <QFile>
#include <QString>

#include "rutas_qt.h"

namespace cards {

std::string motivo_no_regular(const std::filesystem::path& ruta) {
    std::error_code ec;
    const auto estado = std::filesystem::status(ruta, ec);
    if (ec || !std::filesystem::exists(estado) || std::filesystem::is_regular_file(estado)) return {};
    return std::filesystem::is_directory(estado) ? "es una carpeta, no un archivo." : "no es un archivo normal.";
}

namespace {

std::filesystem::path nombre_temporal(const std::filesystem::path& destino) {
    static std::atomic<unsigned> contador{0};
    std::random_device rd;
    std::filesystem::path p = destino;
    // The suffix is added to the whole path, so "log.adi" gives "log.adi.velcarta-<random>-0.tmp"
    // in the same folder, and the rename need not cross file systems.
    p += ".velcarta-" + std::to_string(rd()) + "-" + std::to_string(contador++) + ".tmp";
    return p;
}

std::string texto(const QString& s) { return s.toStdString(); }

void renombrar(const std::filesystem::path& temporal, const std::filesystem::path& destino, std::error_code& ec) {
    std::filesystem::rename(temporal, destino, ec);
}

std::atomic<FuncionReemplazo> funcion_reemplazo{renombrar};

// The errors of a destination another program holds open. Windows refuses
// to rename over a file open without delete sharing with "access denied"
// (or a sharing violation, reported as busy).
bool en_uso(const std::error_code& ec) {
    if (ec == std::errc::device_or_resource_busy || ec == std::errc::text_file_busy) return true;
#ifdef _WIN32
    // A real lack of permission gives the same code here, so it is retried and reported as in use
    // too.
    if (ec == std::errc::permission_denied) return true;
#endif
    return false;
}

}  // namespace

struct ArchivoNuevo::Estado {
    std::filesystem::path destino;
    QFile archivo;
    std::uint64_t escritos = 0;
    bool abierto = false;
};

ArchivoNuevo::ArchivoNuevo(const std::filesystem::path& destino) : e_(std::make_unique<Estado>()) {
    e_->destino = destino;
    std::error_code ec;
    // A rename over a symbolic link would replace the link itself, so the file it points to
    // becomes the destination. If it cannot be resolved, the path stays as given.
    if (std::filesystem::is_symlink(destino, ec)) {
        const auto real = std::filesystem::weakly_canonical(destino, ec);
        if (!ec) e_->destino = real;
    }
    if (std::string motivo = motivo_no_regular(e_->destino); !motivo.empty()) throw ErrorArchivo(motivo);
    // At most nine names are tried (intento 0 to 8). A failure where the name is not taken throws
    // at once.
    for (int intento = 0; !e_->archivo.isOpen(); ++intento) {
        e_->archivo.setFileName(ruta_qt(nombre_temporal(e_->destino)));
        // NewOnly never reuses a file; a name already taken is tried again.
        if (!e_->archivo.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered) &&
            (intento >= 8 || !QFile::exists(e_->archivo.fileName())))
            throw ErrorArchivo(texto(e_->archivo.errorString()));
    }
    e_->abierto = true;
}

ArchivoNuevo::~ArchivoNuevo() { descartar(); }

void ArchivoNuevo::escribir(const void* datos, std::size_t n) {
    if (!e_->abierto) throw ErrorArchivo("el archivo ya está cerrado.");
    if (n == 0) return;
    if (e_->archivo.write(static_cast<const char*>(datos), static_cast<qint64>(n)) != static_cast<qint64>(n)) {
        // Copied before descartar, since closing and removing the file can change the error text.
        const std::string razon = texto(e_->archivo.errorString());
        descartar();
        throw ErrorArchivo(razon);
    }
    e_->escritos += n;
}

std::uint64_t ArchivoNuevo::escritos() const { return e_->escritos; }

const std::filesystem::path& ArchivoNuevo::destino() const { return e_->destino; }

void ArchivoNuevo::confirmar() {
    if (!e_->abierto) throw ErrorArchivo("el archivo ya está cerrado.");
    // Closed before the rename, because Windows may refuse to rename an open file. An error on
    // closing stops here, with the destination still untouched.
    e_->archivo.close();
    if (e_->archivo.error() != QFileDevice::NoError) {
        const std::string razon = texto(e_->archivo.errorString());
        descartar();
        throw ErrorArchivo(razon);
    }
    const std::filesystem::path temporal = ruta_desde_qt(e_->archivo.fileName());
    std::error_code ec;
    const FuncionReemplazo reemplazar = funcion_reemplazo.load();
    // Only in-use errors are retried, and the calling thread sleeps between tries: a limit of 3
    // would mean three calls and two sleeps.
    for (int intento = 1;; ++intento) {
        ec.clear();
        reemplazar(temporal, e_->destino, ec);
        if (!ec || !en_uso(ec) || intento >= INTENTOS_REEMPLAZO) break;
        std::this_thread::sleep_for(ESPERA_REEMPLAZO);
    }
    if (ec) {
        // The system's message comes in the local code page (ANSI on Windows).
        const std::string razon = texto(QString::fromLocal8Bit(ec.message()));
        descartar();
        throw ErrorArchivo(razon, en_uso(ec));
    }
    // From here the destructor leaves the renamed file alone, and further calls to escribir or
    // confirmar throw.
    e_->abierto = false;
}

void ArchivoNuevo::descartar() {
    if (!e_->abierto) return;
    e_->abierto = false;
    e_->archivo.close();
    QFile::remove(e_->archivo.fileName());
}

FuncionReemplazo cambiar_funcion_reemplazo(FuncionReemplazo f) {
    // Null restores renombrar. The previous function is returned, so a caller can put it back
    // later.
    return funcion_reemplazo.exchange(f ? f : renombrar);
}

void reemplazar_archivo(const std::filesystem::path& destino, std::string_view contenido) {
    ArchivoNuevo archivo(destino);
    archivo.escribir(contenido);
    archivo.confirmar();
}

}  // namespace cards
