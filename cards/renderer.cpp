/*
 * Draws groups of contacts into a PDF, one page per group, with an optional background and one row
 * of template-placed fields per contact. _generar_pdf_logic is the entry and turns exceptions into
 * an error dialog and a false result. Under it, dibujar_documento checks the template's general
 * keys before it creates the writer, loads the background at the first group and the field
 * placements at the first contact, then reuses both for the whole document. A CacheFondos passed
 * in the options carries prepared images from one document to the next, behind its own mutex. The
 * document is saved only after the last page.
 */
#include "renderer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>

#include <QChar>

#include "pdf_writer.h"
#include "rutas.h"
#include "texto.h"
#include "valores.h"

namespace cards {

// Keys are compared byte for byte, so they must be upper case, as leer_campos makes the names it
// looks up. The size 18 is repeated in the header's declaration, and both must change together.
const std::array<EtiquetaAdif, 18> ETIQUETAS_ADIF = {{
    {"CALL", "Indicativo"},
    {"QSO_DATE", "Fecha"},
    {"TIME_ON", "UTC"},
    {"BAND", "Banda"},
    {"FREQ", "Freq"},
    {"MODE", "Modo"},
    {"RST_SENT", "RST"},
    {"RST_RCVD", "RST_RC"},
    {"QSL_VIA", "QSL vía"},
    {"MY_CALL", "Mi Indicativo"},
    {"MY_GRIDSQUARE", "Mi Locator"},
    {"QSLMSG", "Mensaje"},
    {"COMMENT", "Comentario"},
    {"NAME", "Nombre"},
    {"COUNTRY", "País"},
    {"GRIDSQUARE", "Locator"},
    {"QSL_SENT", "QSL Enviada"},
    {"QSL_RCVD", "QSL Recibida"},
}};

namespace {

constexpr std::string_view TITULO_ERROR = "Error PDF";
constexpr std::string_view TITULO_DEPENDENCIA = "Dependencia faltante";
constexpr std::string_view TEXTO_DEPENDENCIA =
    "No está disponible el componente que genera los PDF. "
    "Instale el componente de PDF o reinstale VELCARTA para poder generar las tarjetas.";

// The label gaps use the exact millimetre, not mm_to_pt's rounded factor.
constexpr double MM_EXACTO_PT = 72.0 / 25.4;
constexpr double HUECO_ARRIBA_PT = 1 * MM_EXACTO_PT;
constexpr double HUECO_IZQUIERDA_PT = 2 * MM_EXACTO_PT;

// These defaults apply only when the key is absent; a key that is present goes through its own
// checks.
constexpr double ESPACIADO_DEFECTO_MM = 7.0;
constexpr std::string_view FUENTE_DEFECTO = "Helvetica";
constexpr long long TAMANO_DEFECTO = 10;

// A decimal digit in Unicode's sense (general category Nd).
bool es_digito(char32_t c) { return c < 0x80 ? (c >= U'0' && c <= U'9') : QChar::isDigit(c); }

// True for an empty string too. It lets the formatters treat one byte as one character and skip
// the UTF-32 conversion. The cast matters because char may be signed, and then no value would
// reach 0x80.
bool ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

enum class Formato { ninguno, fecha, hora };
// With ninguna no label is printed, even when labels are switched on.
enum class Posicion { ninguna, arriba, izquierda };

// The template keys read before the document is begun.
struct Plantilla {
    double ancho_mm = 0;
    double alto_mm = 0;
    double espaciado_pt = 0;
    // Points into the caller's JSON rather than copying it, so that Perfil must outlive this
    // struct.
    const Perfil* campos = nullptr;
    // Empty means no background.
    std::string fondo;
    bool etiquetas = false;
    Posicion posicion = Posicion::arriba;
};

// One field of `campos`, read and converted once for the whole document.
struct Campo {
    std::string nombre;  // upper case
    Formato formato = Formato::ninguno;
    // Such a field is printed once per page, for the first contact of the group.
    bool solo_primera_fila = false;
    double x = 0;  // points, first row
    double y = 0;
    std::string fuente;
    double tamano = 0;
    std::string etiqueta;  // empty: no label
    double x_etiqueta = 0;
    double y_etiqueta = 0;
};

// Shortens a JSON value for an error message. Invalid UTF-8 is replaced, because the default
// handler would throw while the error is being built. Text over 60 bytes is cut to 57 plus the
// three dots, 60 in all.
std::string describir(const Perfil& v) {
    std::string s = v.dump(-1, ' ', false, Perfil::error_handler_t::replace);
    if (s.size() > 60) s = s.substr(0, 57) + "...";
    return s;
}

// Checks the keys one after another and throws at the first bad one, so the order here decides
// which error the user sees. The placements inside `campos` are left to leer_campos.
Plantilla leer_plantilla_render(const Perfil& perfil) {
    if (!perfil.is_object()) throw ErrorPlantilla("La plantilla no es un objeto JSON: " + describir(perfil) + ".");
    Plantilla p;

    const Perfil& tam = requerir(perfil, "tamaño_mm");
    // Two numbers exactly; a number written as text is not converted here.
    if (!tam.is_array() || tam.size() != 2 || !tam[0].is_number() || !tam[1].is_number())
        throw ErrorPlantilla("El valor de 'tamaño_mm' debe ser una lista de dos números (ancho y alto en mm): " +
                             describir(tam) + ".");
    p.ancho_mm = tam[0].get<double>();
    p.alto_mm = tam[1].get<double>();
    if (!std::isfinite(p.ancho_mm) || !std::isfinite(p.alto_mm))
        throw ErrorPlantilla("El tamaño de la tarjeta ('tamaño_mm') no es un número finito.");

    const Perfil* esp = buscar(perfil, "qso_spacing_mm");
    const double espaciado_mm = esp ? a_real(*esp, "qso_spacing_mm") : ESPACIADO_DEFECTO_MM;
    p.espaciado_pt = mm_to_pt(espaciado_mm);
    // esp cannot be null in this message: without the key the spacing is 7 mm, about 19.84 points,
    // which is finite.
    if (!std::isfinite(p.espaciado_pt))
        throw ErrorPlantilla("El valor de 'qso_spacing_mm' está fuera de rango: " + describir(*esp) + ".");

    p.campos = &requerir(perfil, "campos");
    if (!p.campos->is_object())
        throw ErrorPlantilla("El valor de 'campos' no es un objeto: " + describir(*p.campos) + ".");

    // A null value counts as an absent key: both leave the path empty.
    if (const Perfil* f = buscar(perfil, "fondo"); f && !f->is_null()) {
        if (!f->is_string()) throw ErrorPlantilla("El valor de 'fondo' no es un texto: " + describir(*f) + ".");
        p.fondo = f->get<std::string>();
    }
    if (const Perfil* e = buscar(perfil, "imprimir_etiquetas")) p.etiquetas = es_verdadero(*e);
    if (const Perfil* pos = buscar(perfil, "posicion_etiqueta")) {
        // Once the key is present the default of arriba no longer holds: an unknown word or a
        // value that is not text leaves ninguna.
        p.posicion = Posicion::ninguna;
        if (pos->is_string()) {
            const auto& s = pos->get_ref<const std::string&>();
            if (s == "arriba") p.posicion = Posicion::arriba;
            else if (s == "izquierda") p.posicion = Posicion::izquierda;
        }
    }
    return p;
}

// Reads every placement in template order, with the checks in the order the
// drawing would meet them (position, then font and size), so the first
// failure reported is the one a field-by-field drawing would hit.
std::vector<Campo> leer_campos(const Plantilla& p, EscritorPdf& escritor) {
    std::vector<Campo> campos;
    campos.reserve(p.campos->size());
    // Plain references, not structured bindings: the lambda below uses them,
    // which clang before 16 does not allow for bindings.
    for (auto it = p.campos->begin(); it != p.campos->end(); ++it) {
        // Messages quote the key as the template spells it; every lookup uses the upper-case form
        // made below.
        const std::string& clave = it.key();
        const Perfil& colocacion = it.value();
        Campo c;
        c.nombre = mayusculas(clave);
        c.formato = c.nombre == "QSO_DATE" ? Formato::fecha : c.nombre == "TIME_ON" ? Formato::hora : Formato::ninguno;
        c.solo_primera_fila = c.nombre == "CALL" || c.nombre == "QSL_VIA";
        const std::string nombre_clave = "campos." + clave;
        if (!colocacion.is_object())
            throw ErrorPlantilla("La colocación del campo '" + clave + "' no es un objeto: " + describir(colocacion) +
                                 ".");
        // Returns a reference into the template, or throws naming both the missing key and its
        // field.
        const auto requerido = [&](const char* k) -> const Perfil& {
            if (const Perfil* v = buscar(colocacion, k)) return *v;
            throw ErrorPlantilla("Falta la clave '" + std::string(k) + "' en el campo '" + clave + "'.");
        };
        const double x_mm = a_real(requerido("x_mm"), nombre_clave + ".x_mm");
        // Measured down from the top edge, while PDF coordinates grow upwards. On a card 90 mm
        // high, a y_mm of 20 becomes 70 mm from the bottom, about 198.43 points.
        const double y_mm = a_real(requerido("y_mm"), nombre_clave + ".y_mm");
        c.x = mm_to_pt(x_mm);
        // H − y in millimetres first, then converted.
        c.y = mm_to_pt(p.alto_mm - y_mm);
        // Tested after the conversion, so a huge millimetre value that overflows to infinity is
        // caught too.
        if (!std::isfinite(c.x) || !std::isfinite(c.y))
            throw ErrorPlantilla("La posición del campo '" + clave + "' está fuera de rango.");

        if (const Perfil* f = buscar(colocacion, "font")) {
            if (!f->is_string())
                throw ErrorPlantilla("El valor de '" + nombre_clave + ".font' no es un texto: " + describir(*f) + ".");
            c.fuente = f->get<std::string>();
        } else {
            c.fuente = FUENTE_DEFECTO;
        }
        const Perfil* t = buscar(colocacion, "size");
        c.tamano = static_cast<double>(t ? a_entero(*t, nombre_clave + ".size") : TAMANO_DEFECTO);
        // Runs before ancho_texto below measures with this font, and needs the font folder already
        // set on the writer.
        EscritorPdf::comprobar_fuente(c.fuente, c.tamano, escritor.carpeta_fuentes());

        if (p.etiquetas && p.posicion != Posicion::ninguna) {
            c.etiqueta = std::string(etiqueta_de(c.nombre)) + ":";
            // Above, the label shares the value's x and sits higher by the font size plus the gap:
            // at size 10 that is 10 + 2.83 = 12.83 points.
            if (p.posicion == Posicion::arriba) {
                c.x_etiqueta = c.x;
                c.y_etiqueta = c.y + c.tamano + HUECO_ARRIBA_PT;
            } else {
                // The label's width is subtracted so that it ends 2 mm before the value. A label
                // 30 points wide beside x = 100 starts at 100 - 30 - 5.67 = 64.33.
                c.x_etiqueta = c.x - escritor.ancho_texto(c.etiqueta, c.fuente, c.tamano) - HUECO_IZQUIERDA_PT;
                c.y_etiqueta = c.y;
            }
        }
        campos.push_back(std::move(c));
    }
    return campos;
}

// Reads exactly the size the caller measured. The limit is tested first, so an oversized file
// costs no allocation.
std::optional<std::vector<unsigned char>> leer_bytes(const std::filesystem::path& ruta, std::uintmax_t tamano) {
    if (tamano > IMAGEN_MAX_BYTES) return std::nullopt;
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(tamano));
    f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read means the file shrank after it was measured; a partial image is not passed on.
    if (f.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
    return bytes;
}

}  // namespace

// Backgrounds of one job: each file is read and checked once while it keeps
// its size and modification time; per-card mode then only embeds it.
class CacheFondos {
public:
    // The lock is held through the reading and preparing as well, so two threads asking for the
    // same file do not both load it. Requests for other files wait meanwhile.
    std::shared_ptr<const ImagenPdf> obtener(const std::filesystem::path& ruta, std::uintmax_t tamano,
                                             std::filesystem::file_time_type modificado) {
        const std::lock_guard<std::mutex> bloqueo(mutex_);
        auto it = entradas_.find(ruta);
        if (it != entradas_.end() && it->second.tamano == tamano && it->second.modificado == modificado)
            return it->second.imagen;
        std::shared_ptr<const ImagenPdf> imagen;
        if (auto bytes = leer_bytes(ruta, tamano)) imagen = preparar_imagen(std::move(*bytes));
        // A failed load is stored as null too, so a bad file is not read again for each card until
        // its size or time changes. A stale entry is overwritten here.
        entradas_[ruta] = Entrada{tamano, modificado, imagen};
        return imagen;
    }

private:
    struct Entrada {
        std::uintmax_t tamano = 0;
        std::filesystem::file_time_type modificado{};
        std::shared_ptr<const ImagenPdf> imagen;  // null: not an image we can draw
    };
    std::mutex mutex_;
    std::map<std::filesystem::path, Entrada> entradas_;
};

// The header only declares the class, so callers elsewhere create a cache through this function.
std::shared_ptr<CacheFondos> crear_cache_fondos() { return std::make_shared<CacheFondos>(); }

namespace {

// The background ready to draw, or nullptr: a missing path, something that is
// not a regular file, or a file that is not a complete image gives none.
std::shared_ptr<const ImagenPdf> cargar_fondo(const std::string& fondo, CacheFondos* cache) {
    if (fondo.empty()) return nullptr;
    const std::filesystem::path ruta = ruta_desde_utf8(fondo);
    // The error_code overloads make an unreachable file count as no background instead of throwing
    // and losing the document.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ruta, ec) || ec) return nullptr;
    const std::uintmax_t tamano = std::filesystem::file_size(ruta, ec);
    if (ec) return nullptr;
    const auto modificado = std::filesystem::last_write_time(ruta, ec);
    if (ec) return nullptr;
    // The size and time just read become the cache's test for whether its entry is still current.
    if (cache) return cache->obtener(ruta, tamano, modificado);
    auto bytes = leer_bytes(ruta, tamano);
    return bytes ? preparar_imagen(std::move(*bytes)) : nullptr;
}

// The caller keeps `avisados` across the fields of one contact and clears it for the next. A
// character found in both NAME and COMMENT is thus reported once, but again for another contact
// that has it.
void avisar_sin_glifo(const EscritorPdf& escritor, const Qso& qso, std::u32string& avisados,
                      const std::function<void(const Qso&, char32_t)>& aviso) {
    for (char32_t c : escritor.sin_glifo()) {
        if (avisados.find(c) != std::u32string::npos) continue;
        avisados.push_back(c);
        aviso(qso, c);
    }
}

void dibujar_documento(const std::vector<Grupo>& qso_groups, const Perfil& perfil, const std::string& ruta_pdf,
                       const OpcionesRender& opciones) {
    // Comes before the writer is created, so a bad general key stops the job before the output
    // path is used.
    const Plantilla p = leer_plantilla_render(perfil);
    const double ancho_pt = mm_to_pt(p.ancho_mm);
    const double alto_pt = mm_to_pt(p.alto_mm);
    EscritorPdf escritor(ancho_pt, alto_pt, ruta_pdf);
    // A font file named by a relative path sits beside the template.
    escritor.fijar_carpeta_fuentes(opciones.ruta_plantilla.parent_path());

    // The background is looked up once per document and embedded once; every
    // page draws the same image object.
    std::optional<EscritorPdf::Imagen> fondo;
    // A separate flag, because an empty `fondo` can also mean that the search found nothing;
    // without it the file would be looked for again on every page.
    bool fondo_buscado = false;
    std::vector<Campo> campos;
    bool campos_leidos = false;
    std::string valor;
    std::u32string avisados;  // the current QSO's characters already reported

    for (const Grupo& grupo : qso_groups) {
        if (!fondo_buscado) {
            fondo_buscado = true;
            if (auto img = cargar_fondo(p.fondo, opciones.fondos.get())) fondo = escritor.cargar_imagen(std::move(img));
        }
        // Drawn before the text so that the text lies on top, and stretched to the full page
        // whatever the image's proportions.
        if (fondo) escritor.dibujar_imagen(*fondo, 0, 0, ancho_pt, alto_pt);

        for (std::size_t i = 0; i < grupo.size(); ++i) {
            // Waits for a contact to exist: if every group is empty, the placements are never
            // checked and the pages carry no text.
            if (!campos_leidos) {
                campos = leer_campos(p, escritor);
                campos_leidos = true;
            }
            const Qso& qso = grupo[i];
            avisados.clear();
            // Zero for the first row. With 7 mm spacing the third row (i = 2) lies about 39.69
            // points lower.
            const double desplazamiento = static_cast<double>(i) * p.espaciado_pt;
            for (const Campo& c : campos) {
                if (i > 0 && c.solo_primera_fila) continue;
                const std::string_view crudo = qso.get(c.nombre);
                switch (c.formato) {
                case Formato::fecha: valor = formatear_fecha(crudo); break;
                case Formato::hora: valor = formatear_hora(crudo); break;
                case Formato::ninguno: valor.assign(crudo); break;
                }
                // Set once for both the label and the value, since leer_campos measured the label
                // in this same font.
                escritor.fijar_fuente(c.fuente, c.tamano);
                // Labels belong to the first row only and act as column headings for the rows
                // below.
                if (i == 0 && !c.etiqueta.empty()) escritor.dibujar_texto(c.x_etiqueta, c.y_etiqueta, c.etiqueta);
                escritor.dibujar_texto(c.x, c.y - desplazamiento, valor);
                if (opciones.sin_glifo) avisar_sin_glifo(escritor, qso, avisados, opciones.sin_glifo);
            }
        }
        escritor.terminar_pagina();
        // Called after the page is closed, so the count includes it.
        if (opciones.progreso) opciones.progreso(escritor.paginas_terminadas());
    }
    escritor.guardar();
}

}  // namespace

// Uses the rounded factor: 10 mm gives 28.346456693 points.
double mm_to_pt(double mm_val) { return mm_val * MM_A_PT; }

std::string aviso_sin_glifo(const Qso& qso, char32_t caracter) {
    // Room enough: "U+", at most eight hexadecimal digits and the terminator take 11 bytes. Codes
    // are padded to four digits, and longer ones such as U+1F600 keep all of theirs.
    char codigo[16];
    std::snprintf(codigo, sizeof codigo, "U+%04X", static_cast<unsigned>(caracter));
    std::string c;
    anadir_utf8(c, caracter);
    return "Aviso: el QSO con " + std::string(qso.get("CALL")) + " del " + formatear_fecha(qso.get("QSO_DATE")) +
           " a las " + formatear_hora(qso.get("TIME_ON")) + " tiene el carácter «" + c + "» (" + codigo +
           "), que ninguna fuente del PDF puede mostrar: se imprime «?».";
}

// Without a table row the result is the caller's own view, valid only as long as the text behind
// it. leer_campos copies it into a string at once.
std::string_view etiqueta_de(std::string_view campo) {
    for (const auto& e : ETIQUETAS_ADIF)
        if (e.campo == campo) return e.etiqueta;
    return campo;
}

// Only the length and the digits are checked, not the calendar: "20251399" gives "99/13/2025".
std::string formatear_fecha(std::string_view yyyymmdd) {
    if (ascii(yyyymmdd)) {
        const auto& s = yyyymmdd;
        if (s.size() != 8) return std::string(s);
        for (char c : s)
            if (c < '0' || c > '9') return std::string(s);
        std::string r;
        r.reserve(10);
        r.append(s.substr(6, 2)).append("/").append(s.substr(4, 2)).append("/").append(s.substr(0, 4));
        return r;
    }
    // Digits of other scripts take several bytes each, so the eight are counted and cut as code
    // points here.
    const std::u32string s = a_utf32(yyyymmdd);
    if (s.size() != 8) return std::string(yyyymmdd);
    for (char32_t c : s)
        if (!es_digito(c)) return std::string(yyyymmdd);
    return a_utf8(s.substr(6, 2)) + "/" + a_utf8(s.substr(4, 2)) + "/" + a_utf8(s.substr(0, 4));
}

std::string formatear_hora(std::string_view hhmm_or_hhmmss) {
    // Only the first four bytes choose the path, so later non-ASCII text does not matter: "1030é"
    // still gives "10:30". Starting at 0, substr does not throw on shorter text.
    if (ascii(hhmm_or_hhmmss.substr(0, 4))) {
        const auto& s = hhmm_or_hhmmss;
        if (s.size() < 4) return std::string(s);
        for (std::size_t i = 0; i < 4; ++i)
            if (s[i] < '0' || s[i] > '9') return std::string(s);
        std::string r;
        r.reserve(5);
        r.append(s.substr(0, 2)).append(":").append(s.substr(2, 2));
        return r;
    }
    // Reached when one of the first four bytes is not ASCII; four digits of another script are
    // then cut by code point and keep their own script.
    const std::u32string s = a_utf32(hhmm_or_hhmmss);
    if (s.size() < 4) return std::string(hhmm_or_hhmmss);
    for (std::size_t i = 0; i < 4; ++i)
        if (!es_digito(s[i])) return std::string(hhmm_or_hhmmss);
    return a_utf8(s.substr(0, 2)) + ":" + a_utf8(s.substr(2, 2));
}

bool _generar_pdf_logic(const std::vector<Grupo>& qso_groups, const Perfil& perfil, const std::string& ruta_pdf,
                        Dialogos& dialogos, const OpcionesRender& opciones) {
    // Tested first, so without the component neither the template nor the output path is touched.
    if (!opciones.pdf_writer_available) {
        dialogos.error(std::string(TITULO_DEPENDENCIA), std::string(TEXTO_DEPENDENCIA));
        return false;
    }
    std::string mensaje;
    // Exceptions derived from std::exception that the progress or glyph callbacks throw end up in
    // the same dialog as drawing errors.
    try {
        dibujar_documento(qso_groups, perfil, ruta_pdf, opciones);
        return true;
    } catch (const std::bad_alloc&) {
        // Has its own handler ahead of std::exception, its base class, because what() would give
        // the user no useful text here.
        mensaje = "No hay memoria suficiente para generar el PDF.";
    } catch (const std::exception& e) {
        mensaje = e.what();
    }
    // Outside the handler: the dialog may wait for the user.
    dialogos.error(std::string(TITULO_ERROR), mensaje);
    return false;
}

}  // namespace cards
