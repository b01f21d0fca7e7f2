#include "sistema/archivo_nuevo.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <system_error>
#include <thread>

#include <QFile>
#include <QString>

#include "sistema/error_sistema.h"
#include "sistema/plataforma.h"
#include "sistema/rutas_qt.h"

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
    p += ".velcarta-" + std::to_string(rd()) + "-" + std::to_string(contador++) + ".tmp";
    return p;
}

std::atomic<FuncionReemplazo> funcion_reemplazo{reemplazar_por};

// The errors of a destination another program holds open. Windows refuses
// to rename over a file open without delete sharing with "access denied"
// (or a sharing violation, reported as busy).
bool en_uso(const std::error_code& ec) {
    const std::error_code c = causa_portable(ec);
    if (c == std::errc::device_or_resource_busy || c == std::errc::text_file_busy) return true;
#ifdef _WIN32
    if (c == std::errc::permission_denied) return true;
#endif
    return false;
}

// The temporary files alive now, for a signal handler to remove: fixed
// slots of preallocated names, taken and freed with atomics, so that the
// handler neither allocates nor locks. A name too long for a slot, or a
// slot short, only loses the clean-up of that file.
using Caracter = std::filesystem::path::value_type;
constexpr std::size_t PLAZAS_TEMPORALES = 32;
constexpr std::size_t LARGO_TEMPORAL = 4096;
enum : int { LIBRE, OCUPANDO, VIVA, BORRANDO };
struct PlazaTemporal {
    std::atomic<int> estado{LIBRE};
    Caracter ruta[LARGO_TEMPORAL];
};
PlazaTemporal plazas[PLAZAS_TEMPORALES];
static_assert(std::atomic<int>::is_always_lock_free);

int registrar_temporal(const std::filesystem::path& ruta) {
    const auto& nativo = ruta.native();
    if (nativo.size() >= LARGO_TEMPORAL) return -1;
    for (std::size_t i = 0; i < PLAZAS_TEMPORALES; ++i) {
        int libre = LIBRE;
        if (!plazas[i].estado.compare_exchange_strong(libre, OCUPANDO)) continue;
        std::copy(nativo.begin(), nativo.end(), plazas[i].ruta);
        plazas[i].ruta[nativo.size()] = 0;
        plazas[i].estado.store(VIVA);
        return static_cast<int>(i);
    }
    return -1;
}

void olvidar_temporal(int plaza) {
    if (plaza < 0) return;
    int viva = VIVA;
    plazas[plaza].estado.compare_exchange_strong(viva, LIBRE);
}

// Runs in a signal handler.
void borrar_temporales() {
    for (PlazaTemporal& p : plazas) {
        int viva = VIVA;
        if (p.estado.compare_exchange_strong(viva, BORRANDO)) borrar_en_interrupcion(p.ruta);
    }
}

}  // namespace

void borrar_temporales_al_interrumpir() { al_interrumpir(borrar_temporales); }

struct ArchivoNuevo::Estado {
    std::filesystem::path destino;
    QFile archivo;
    std::uint64_t escritos = 0;
    bool abierto = false;
    int plaza = -1;

    // The reason of the QFile call that has just failed.
    std::string razon() const { return texto_error_archivo(archivo, ultimo_error_sistema()); }
};

ArchivoNuevo::ArchivoNuevo(const std::filesystem::path& destino, const std::filesystem::path& permisos_de)
    : e_(std::make_unique<Estado>()) {
    e_->destino = destino;
    std::error_code ec;
    if (std::filesystem::is_symlink(destino, ec)) {
        const auto real = std::filesystem::weakly_canonical(destino, ec);
        if (!ec) e_->destino = real;
    }
    if (std::string motivo = motivo_no_regular(e_->destino); !motivo.empty()) throw ErrorArchivo(motivo);
    DatosArchivo modelo = datos_archivo(e_->destino, ec);
    if (ec) throw ErrorArchivo(texto_error_sistema(ec));
    // Renaming over a read-only file would replace it all the same: the
    // folder's permission decides a rename, not the file's.
    if (modelo.existe && modelo.solo_lectura) throw ErrorArchivo(SOLO_LECTURA);
    if (!modelo.existe && !permisos_de.empty()) {
        modelo = datos_archivo(permisos_de, ec);
        if (ec) throw ErrorArchivo(texto_error_sistema(ec));
    }
    for (int intento = 0; !e_->archivo.isOpen(); ++intento) {
        e_->archivo.setFileName(ruta_qt(nombre_temporal(e_->destino)));
        // The name is registered before the file exists: an interruption
        // between creating it and registering it would leave it behind.
        e_->plaza = registrar_temporal(ruta_desde_qt(e_->archivo.fileName()));
        // NewOnly never reuses a file; a name already taken is tried again.
        if (!e_->archivo.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            olvidar_temporal(e_->plaza);
            e_->plaza = -1;
            const std::string razon = e_->razon();
            if (intento >= 8 || !QFile::exists(e_->archivo.fileName())) throw ErrorArchivo(razon);
        }
    }
    e_->abierto = true;
    // Before a byte is written: a private file's content is never readable
    // by others, not even in its temporary file.
    if (const std::error_code error = igualar_permisos(e_->archivo.handle(), modelo)) {
        descartar();
        throw ErrorArchivo(texto_error_sistema(error));
    }
}

ArchivoNuevo::~ArchivoNuevo() { descartar(); }

void ArchivoNuevo::escribir(const void* datos, std::size_t n) {
    if (!e_->abierto) throw ErrorArchivo("el archivo ya está cerrado.");
    if (n == 0) return;
    if (e_->archivo.write(static_cast<const char*>(datos), static_cast<qint64>(n)) != static_cast<qint64>(n)) {
        const std::string razon = e_->razon();
        descartar();
        throw ErrorArchivo(razon);
    }
    e_->escritos += n;
}

std::uint64_t ArchivoNuevo::escritos() const { return e_->escritos; }

const std::filesystem::path& ArchivoNuevo::destino() const { return e_->destino; }

void ArchivoNuevo::confirmar() {
    const std::filesystem::path temporal = cerrar_completo();
    std::error_code ec;
    const FuncionReemplazo reemplazar = funcion_reemplazo.load();
    for (int intento = 1;; ++intento) {
        ec.clear();
        reemplazar(temporal, e_->destino, ec);
        if (!ec || !en_uso(ec) || intento >= INTENTOS_REEMPLAZO) break;
        std::this_thread::sleep_for(ESPERA_REEMPLAZO);
    }
    if (ec) {
        descartar();
        throw ErrorArchivo(texto_error_sistema(ec), en_uso(ec));
    }
    // Forgotten only once renamed: an interruption before removes the
    // temporary file, one after finds nothing by that name.
    e_->abierto = false;
    olvidar_temporal(e_->plaza);
}

std::filesystem::path ArchivoNuevo::cerrar_completo() {
    if (!e_->abierto) throw ErrorArchivo("el archivo ya está cerrado.");
    e_->archivo.close();
    if (e_->archivo.error() != QFileDevice::NoError) {
        const std::string razon = e_->razon();
        descartar();
        throw ErrorArchivo(razon);
    }
    return ruta_desde_qt(e_->archivo.fileName());
}

std::filesystem::path ArchivoNuevo::confirmar_sin_reemplazar(
    const std::function<std::filesystem::path(int)>& nombre, int intentos) {
    const std::filesystem::path temporal = cerrar_completo();
    for (int n = 1; n <= intentos; ++n) {
        const std::filesystem::path ruta = nombre(n);
        std::error_code ec;
        renombrar_sin_reemplazar(temporal, ruta, ec);
        if (!ec) {
            e_->abierto = false;
            olvidar_temporal(e_->plaza);
            e_->destino = ruta;
            return ruta;
        }
        if (causa_portable(ec) != std::errc::file_exists) {
            descartar();
            throw ErrorArchivo(texto_error_sistema(ec));
        }
    }
    descartar();
    throw ErrorArchivo(texto_error_sistema(std::make_error_code(std::errc::file_exists)));
}

void ArchivoNuevo::descartar() {
    if (!e_->abierto) return;
    e_->abierto = false;
    e_->archivo.close();
    QFile::remove(e_->archivo.fileName());
    olvidar_temporal(e_->plaza);
}

FuncionReemplazo cambiar_funcion_reemplazo(FuncionReemplazo f) {
    return funcion_reemplazo.exchange(f ? f : reemplazar_por);
}

void reemplazar_archivo(const std::filesystem::path& destino, std::string_view contenido) {
    ArchivoNuevo archivo(destino);
    archivo.escribir(contenido);
    archivo.confirmar();
}

}  // namespace cards
