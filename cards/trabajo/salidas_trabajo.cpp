/*
 * Checks a job's output paths before they are written. entradas_trabajo and entradas_plantilla
 * list the files the job reads, and choque_salidas compares every single-file output with them and
 * with the other outputs, using mismo_archivo to decide when two paths are one file. The
 * motivo_no_reemplazar functions look at what already stands at a path. choque_salidas and those
 * functions answer with a message for the user, and an empty string means no objection.
 */
#include "trabajo/salidas_trabajo.h"

#include <array>
#include <fstream>
#include <string_view>
#include <system_error>

#include "plantilla/modelo_plantilla.h"
#include "sistema/firmas_archivo.h"
#include "sistema/rutas.h"
#include "sistema/texto.h"

namespace cards {

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Windows file names ignore letter case, so paths are compared in upper case there.
constexpr bool NOMBRES_SIN_CASO = true;
#else
constexpr bool NOMBRES_SIN_CASO = false;
#endif


// As the PDF writer tells a font file from an installed family.
bool es_archivo_fuente(std::string_view nombre) {
    // Four characters of extension and at least one before them: ".ttf" alone is not taken for a
    // font file.
    if (nombre.size() < 5) return false;
    const std::string_view ext = nombre.substr(nombre.size() - 4);
    return igual_sin_caso_ascii(ext, ".ttf") || igual_sin_caso_ascii(ext, ".otf") ||
           igual_sin_caso_ascii(ext, ".ttc");
}

bool es_de_carpeta_por_nombre(const fs::path& ruta, std::string_view extension) {
    return igual_sin_caso_ascii(ruta_a_utf8(ruta.extension()), extension);
}

// The path absolute, through the links of the part that exists, as text to
// compare.
std::string forma_comparable(const fs::path& ruta) {
    std::error_code ec;
    fs::path forma = fs::weakly_canonical(ruta.empty() ? fs::path(".") : ruta, ec);
    // When the file system can't resolve the path, it is only tidied as text: "a/../b" becomes
    // "b", with no links followed.
    if (ec) forma = ruta.lexically_normal();
    std::string texto = ruta_a_utf8(forma);
    return NOMBRES_SIN_CASO ? mayusculas(texto) : texto;
}

std::string mostrada(const fs::path& ruta) { return ruta_a_utf8(ruta); }

}  // namespace

std::vector<EntradaTrabajo> entradas_trabajo(const fs::path& log, const fs::path& archivo_plantilla) {
    return {{log, "el log ni la plantilla"}, {archivo_plantilla, "el log ni la plantilla"}};
}

// Lists the backgrounds and font files the template uses, so that no output overwrites them.
std::vector<EntradaTrabajo> entradas_plantilla(const Plantilla& plantilla, const fs::path& archivo_plantilla) {
    std::vector<EntradaTrabajo> r;
    PlantillaTarjeta p;
    try {
        p = leer_plantilla_tarjeta(plantilla);
    } catch (const std::exception&) {
        // A template that can't be read yields no inputs; this function reports nothing about it.
        return r;
    }
    std::vector<std::string> fuentes;
    for (const Cara cara : {Cara::anverso, Cara::reverso}) {
        // The front is visited first, so stopping here skips only a back that doesn't exist.
        if (cara == Cara::reverso && !p.reverso) break;
        const CaraPlantilla& c = p.cara(cara);
        if (const auto fondo = resolver_fondo(c.fondo, archivo_plantilla))
            r.push_back({*fondo, "el fondo de la plantilla"});
        for (const TextoFijo& t : c.textos) fuentes.push_back(t.fuente);
        if (!c.campos) continue;
        for (auto it = c.campos->begin(); it != c.campos->end(); ++it) {
            try {
                // The try covers one field at a time, so a bad field loses its own font and the
                // rest are still listed.
                fuentes.push_back(leer_campo(it.key(), it.value(), p.alto_mm, cara).fuente);
            } catch (const std::exception&) {
                // The renderer's check names this field.
            }
        }
    }
    for (const std::string& f : fuentes) {
        // Names of installed families aren't paths and have no file to protect.
        if (!es_archivo_fuente(f)) continue;
        fs::path ruta = ruta_desde_utf8(f);
        // A relative font path starts from the template's folder, not from the current one:
        // "f/a.ttf" in "t/x.json" means "t/f/a.ttf".
        if (ruta.is_relative()) ruta = archivo_plantilla.parent_path() / ruta;
        r.push_back({ruta, "una fuente de la plantilla"});
    }
    return r;
}

bool mismo_archivo(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool existe_a = fs::exists(a, ec);
    const bool existe_b = fs::exists(b, ec);
    // Here the file system compares the files themselves, so two names linked to one file count as
    // the same. An error counts as different.
    if (existe_a && existe_b) return fs::equivalent(a, b, ec) && !ec;
    // A file that exists is not one still to be made. Two still to be made
    // are one when spelled alike once absolute, links and ".." resolved in
    // the part that exists.
    if (existe_a != existe_b) return false;
    return forma_comparable(a) == forma_comparable(b);
}

std::string choque_salidas(const std::vector<EntradaTrabajo>& entradas, const std::vector<SalidaTrabajo>& salidas) {
    for (std::size_t i = 0; i < salidas.size(); ++i) {
        const SalidaTrabajo& s = salidas[i];
        // A per-card file that is an input fails as that card.
        if (!s.carpeta_pdf)
            for (const EntradaTrabajo& e : entradas)
                if (mismo_archivo(e.ruta, s.ruta)) return "la salida no puede ser " + e.que_es + ": " + mostrada(s.ruta);
        // Looking only at earlier outputs compares each pair once and never an output with itself.
        for (std::size_t j = 0; j < i; ++j) {
            const SalidaTrabajo& otra = salidas[j];
            // Two of a kind: single files must differ, while two folders are never reported as a
            // clash.
            if (s.carpeta_pdf == otra.carpeta_pdf) {
                if (!s.carpeta_pdf && mismo_archivo(s.ruta, otra.ruta))
                    return "dos salidas no pueden ser el mismo archivo: " + mostrada(s.ruta);
                continue;
            }
            // One is a file and the other a folder of cards. They clash when the file lies
            // directly in that folder and has the cards' extension, since a card could take its
            // name: "out/a.pdf" clashes with PDF cards in "out", "out/a.adi" doesn't.
            const SalidaTrabajo& archivo = s.carpeta_pdf ? otra : s;
            const SalidaTrabajo& carpeta = s.carpeta_pdf ? s : otra;
            if (es_de_carpeta_por_nombre(archivo.ruta, carpeta.extension_carpeta) &&
                mismo_archivo(archivo.ruta.parent_path(), carpeta.ruta))
                return std::string(igual_sin_caso_ascii(carpeta.extension_carpeta, ".pdf")
                                       ? "la salida no puede ser un PDF de la carpeta de las tarjetas: "
                                       : "la salida no puede ser una imagen de la carpeta de las tarjetas: ") +
                       mostrada(archivo.ruta);
        }
    }
    return {};
}

namespace {

// Why a file whose content must start with `cabecera` may not replace what
// stands at `ruta`; `que_no_es` ends the sentence ("un PDF").
std::string motivo_no_reemplazar(const fs::path& ruta, std::string_view cabecera, std::string_view que_no_es) {
    std::error_code ec;
    const fs::file_status estado = fs::status(ruta, ec);
    // Nothing there, or something the writer refuses with its own reason.
    if (!fs::is_regular_file(estado)) return {};
    const std::string nombre = "'" + mostrada(ruta) + "'";
    // Only the owner's write permission is looked at.
    if ((estado.permissions() & fs::perms::owner_write) == fs::perms::none)
        return "No se reemplaza " + nombre + ": es de solo lectura.";
    const auto tamano = fs::file_size(ruta, ec);
    // An empty file has no content to lose, so it may be replaced whatever its name.
    if (ec || tamano == 0) return {};
    std::ifstream archivo(ruta, std::ios::binary);
    if (!archivo) return {};
    // Eight bytes hold the longest signature used here, the PNG one. A longer `cabecera` would
    // make the read below overrun the array.
    std::array<char, 8> cabeza{};
    archivo.read(cabeza.data(), static_cast<std::streamsize>(cabecera.size()));
    // gcount limits the comparison to the bytes really read, so a file shorter than the signature
    // doesn't match and is kept.
    if (std::string_view(cabeza.data(), static_cast<std::size_t>(archivo.gcount())) == cabecera) return {};
    return "No se reemplaza " + nombre + ": ya existe y no es " + std::string(que_no_es) + ".";
}

}  // namespace

std::string motivo_no_reemplazar_pdf(const fs::path& ruta) { return motivo_no_reemplazar(ruta, FIRMA_PDF, "un PDF"); }

// The existing file must be of the format about to be written: a JPEG isn't replaced by a PNG,
// even under a ".png" name.
std::string motivo_no_reemplazar_imagen(const fs::path& ruta, FormatoImagen formato) {
    return formato == FormatoImagen::png ? motivo_no_reemplazar(ruta, FIRMA_PNG, "una imagen PNG")
                                         : motivo_no_reemplazar(ruta, FIRMA_JPEG, "una imagen JPEG");
}

}  // namespace cards
