// The country files on disk: the shipped ones beside the program and a newer
// one the user may put in the configuration folder.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include <QString>

#include "entidad/entidades.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/error_sistema.h"
#include "sistema/ruta_recursos.h"
#include "sistema/rutas.h"

namespace cards {

namespace {

// The full country file is about 330 KB: anything this big is not one.
constexpr std::uintmax_t TAMANO_MAXIMO = 16 * 1024 * 1024;

std::string leer_archivo(const std::filesystem::path& ruta) {
    const std::string nombre = ruta_a_utf8(ruta);
    // Only a regular file: a pipe would wait for a writer forever.
    if (const std::string motivo = motivo_no_regular(ruta); !motivo.empty())
        throw ErrorEntidades("No se pudo leer el archivo de países " + nombre + ": " + motivo);
    std::error_code ec;
    const auto tamano = std::filesystem::file_size(ruta, ec);
    if (ec) throw ErrorEntidades("No se pudo leer el archivo de países " + nombre + ": " + texto_error_sistema(ec));
    if (tamano > TAMANO_MAXIMO) throw ErrorEntidades("El archivo de países " + nombre + " es demasiado grande.");
    std::ifstream f(ruta, std::ios::binary);
    if (!f) throw ErrorEntidades("No se pudo leer el archivo de países " + nombre + ".");
    std::string contenido((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) throw ErrorEntidades("No se pudo leer el archivo de países " + nombre + ".");
    return contenido;
}

// The version of a file's text, "20230502", without reading it into a table:
// enough to choose between two files. Empty when it has none.
std::string_view version_en_texto(std::string_view texto) {
    constexpr std::string_view MARCA = "=VER";
    constexpr std::size_t DIGITOS = 8;
    for (std::size_t i = texto.find(MARCA); i != std::string_view::npos; i = texto.find(MARCA, i + 1)) {
        // Eight digits and the alias ends: "=VERSION" or "=VER1" are calls.
        const std::string_view resto = texto.substr(i + MARCA.size());
        const std::size_t fin = std::min(resto.find_first_not_of("0123456789"), resto.size());
        const bool sigue =
            fin < resto.size() && std::string_view(",;([<{~ \t\r\n").find(resto[fin]) == std::string_view::npos;
        if (fin == DIGITOS && !sigue) return resto.substr(0, DIGITOS);
    }
    return {};
}

bool existe(const std::filesystem::path& ruta) {
    std::error_code ec;
    return std::filesystem::exists(ruta, ec);
}

std::string nombre_csv(const std::filesystem::path& cty_csv) {
    return cty_csv.empty() ? std::string(ARCHIVO_CTY_CSV) : ruta_a_utf8(cty_csv);
}

}  // namespace

TablaEntidades cargar_tabla_entidades(const std::filesystem::path& cty_dat, const std::filesystem::path& cty_csv) {
    const std::string dat = leer_archivo(cty_dat);
    const std::string csv = cty_csv.empty() ? std::string() : leer_archivo(cty_csv);
    return TablaEntidades::leer_con_nombres(dat, ruta_a_utf8(cty_dat), csv, nombre_csv(cty_csv));
}

TablaEntidadesPrograma elegir_tabla_entidades(const std::filesystem::path& carpeta_usuario,
                                              const std::filesystem::path& carpeta_incluida) {
    const std::filesystem::path dat_incluido = carpeta_incluida / ARCHIVO_CTY_DAT;
    const std::filesystem::path csv_incluido = carpeta_incluida / ARCHIVO_CTY_CSV;
    const std::filesystem::path dat_usuario = carpeta_usuario / ARCHIVO_CTY_DAT;
    TablaEntidadesPrograma r;

    // The shipped file's text, kept for its version and read once.
    std::string incluido;
    std::string error_incluido;
    try {
        incluido = leer_archivo(dat_incluido);
    } catch (const ErrorEntidades& e) {
        error_incluido = e.what();
    }

    if (!carpeta_usuario.empty() && existe(dat_usuario)) {
        try {
            const std::string propio = leer_archivo(dat_usuario);
            const std::string_view version_propia = version_en_texto(propio);
            const std::string_view version_incluida = version_en_texto(incluido);
            // An undated file, or a shipped one that cannot be read or dated,
            // leaves nothing to compare: the user's own file wins.
            if (!error_incluido.empty() || version_propia.empty() || version_incluida.empty() ||
                version_propia >= version_incluida) {
                const std::filesystem::path csv_usuario = carpeta_usuario / ARCHIVO_CTY_CSV;
                const std::filesystem::path csv = existe(csv_usuario) ? csv_usuario : csv_incluido;
                const std::string texto_csv = leer_archivo(csv);
                r.tabla = std::make_shared<const TablaEntidades>(
                    TablaEntidades::leer_con_nombres(propio, ruta_a_utf8(dat_usuario), texto_csv, nombre_csv(csv)));
                r.cty_dat = dat_usuario;
                return r;
            }
        } catch (const ErrorEntidades& e) {
            r.aviso = std::string("No se usa el archivo de países de la carpeta de configuración: ") + e.what();
        }
    }

    if (!error_incluido.empty()) {
        r.motivo = error_incluido;
        return r;
    }
    try {
        const std::string texto_csv = leer_archivo(csv_incluido);
        r.tabla = std::make_shared<const TablaEntidades>(TablaEntidades::leer_con_nombres(
            incluido, ruta_a_utf8(dat_incluido), texto_csv, nombre_csv(csv_incluido)));
        r.cty_dat = dat_incluido;
    } catch (const ErrorEntidades& e) {
        r.motivo = e.what();
    }
    return r;
}

const TablaEntidadesPrograma& tabla_entidades_programa() {
    // Read on first use; C++ makes the first call from several threads wait for it.
    static const TablaEntidadesPrograma tabla =
        elegir_tabla_entidades(carpeta_entidades_usuario(), carpeta_entidades_incluidas());
    return tabla;
}

std::filesystem::path carpeta_entidades_usuario() { return carpeta_usuario(); }

std::filesystem::path carpeta_entidades_incluidas() { return ruta_recurso("resources"); }

}  // namespace cards
