/*
 * Turns a card template held as JSON into typed values, and finds the background image it names.
 * leer_plantilla_tarjeta reads the settings of the whole card and keeps a pointer to the object of
 * fields; leer_campo then reads one entry of that object, given the card's height. The checks made
 * here throw ErrorPlantilla, while the background functions build on resolver_fondo and report a
 * missing file as a result. The tables supply the labels, fields and fonts on offer.
 */
#include "modelo_plantilla.h"

#include <cmath>
#include <fstream>
#include <system_error>

#include "diseno_tarjeta.h"
#include "rutas.h"
#include "texto.h"
#include "valores.h"

namespace cards {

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

// Holds the same 18 fields as ETIQUETAS_ADIF in another order, so a field added to one belongs in
// the other too.
const std::array<std::string_view, 18> CAMPOS_OFRECIDOS = {
    "CALL",     "QSO_DATE",   "TIME_ON",  "BAND",     "FREQ",    "MODE",
    "RST_SENT", "RST_RCVD",   "NAME",     "COUNTRY",  "GRIDSQUARE", "QSL_SENT",
    "QSL_RCVD", "QSL_VIA",    "MY_CALL",  "MY_GRIDSQUARE", "QSLMSG", "COMMENT"};

const std::array<FuenteOfrecida, 16> FUENTES_OFRECIDAS = {{
    {"Helvetica"},   {"Helvetica-Bold"},   {"Helvetica-Oblique"},   {"Helvetica-BoldOblique"},
    {"Courier"},     {"Courier-Bold"},     {"Courier-Oblique"},     {"Courier-BoldOblique"},
    {"Times-Roman"}, {"Times-Bold"},       {"Times-Italic"},        {"Times-BoldItalic"},
    {"Symbol"},      {"ZapfDingbats"},
    // Offered for the screen; the PDF writer has no such fonts.
    {"Segoe UI", false}, {"Consolas", false},
}};

// Compares exactly, so "call" does not find "CALL". An unknown field is its own label, returned as
// a view of the caller's text, which must therefore outlive the result.
std::string_view etiqueta_de(std::string_view campo) {
    for (const auto& e : ETIQUETAS_ADIF)
        if (e.campo == campo) return e.etiqueta;
    return campo;
}

PlantillaTarjeta leer_plantilla_tarjeta(const Perfil& perfil) {
    if (!perfil.is_object())
        throw ErrorPlantilla("La plantilla no es un objeto JSON: " + describir(perfil) + ".");
    PlantillaTarjeta p;

    const Perfil& tam = requerir(perfil, "tamaño_mm");
    // Two numbers exactly; a number written as text is not converted here.
    if (!tam.is_array() || tam.size() != 2 || !tam[0].is_number() || !tam[1].is_number())
        throw ErrorPlantilla("El valor de 'tamaño_mm' debe ser una lista de dos números (ancho y alto en mm): " +
                             describir(tam) + ".");
    p.ancho_mm = tam[0].get<double>();
    p.alto_mm = tam[1].get<double>();
    if (!std::isfinite(p.ancho_mm) || !std::isfinite(p.alto_mm))
        throw ErrorPlantilla("El tamaño de la tarjeta ('tamaño_mm') no es un número finito.");

    if (const Perfil* esp = buscar(perfil, "qso_spacing_mm")) {
        p.espaciado_mm = a_real(*esp, "qso_spacing_mm");
        // Finite millimetres can still overflow once in points.
        if (!std::isfinite(mm_to_pt(p.espaciado_mm)))
            throw ErrorPlantilla("El valor de 'qso_spacing_mm' está fuera de rango: " + describir(*esp) + ".");
    }

    // The result points into `perfil` instead of copying the fields, so the JSON must outlive the
    // template and stay unchanged.
    p.campos = &requerir(perfil, "campos");
    if (!p.campos->is_object())
        throw ErrorPlantilla("El valor de 'campos' no es un objeto: " + describir(*p.campos) + ".");

    if (const Perfil* f = buscar(perfil, "fondo"); f && !f->is_null()) {
        if (!f->is_string()) throw ErrorPlantilla("El valor de 'fondo' no es un texto: " + describir(*f) + ".");
        p.fondo = f->get<std::string>();
    }
    const Perfil* etiquetas = buscar(perfil, "imprimir_etiquetas");
    if (etiquetas && es_verdadero(*etiquetas)) {
        p.etiquetas = PosicionEtiqueta::arriba;
        // With labels switched on, a missing position means above, while one that is present but
        // is neither of the two known texts switches them off. So a `posicion_etiqueta` of 5
        // prints none, without an error.
        if (const Perfil* pos = buscar(perfil, "posicion_etiqueta")) {
            p.etiquetas = PosicionEtiqueta::ninguna;
            if (pos->is_string()) {
                const auto& s = pos->get_ref<const std::string&>();
                if (s == POSICION_ARRIBA) p.etiquetas = PosicionEtiqueta::arriba;
                else if (s == POSICION_IZQUIERDA) p.etiquetas = PosicionEtiqueta::izquierda;
            }
        }
    }
    return p;
}

// Messages quote the key as written, though the stored name is in upper case. x_mm and y_mm are
// required; without font or size, the defaults of CampoPlantilla stay.
CampoPlantilla leer_campo(const std::string& clave, const Perfil& colocacion, double alto_mm) {
    CampoPlantilla c;
    c.nombre = mayusculas(clave);
    const std::string nombre_clave = "campos." + clave;
    if (!colocacion.is_object())
        throw ErrorPlantilla("La colocación del campo '" + clave + "' no es un objeto: " + describir(colocacion) + ".");
    const auto requerido = [&](const char* k) -> const Perfil& {
        if (const Perfil* v = buscar(colocacion, k)) return *v;
        throw ErrorPlantilla("Falta la clave '" + std::string(k) + "' en el campo '" + clave + "'.");
    };
    c.x_mm = a_real(requerido("x_mm"), nombre_clave + ".x_mm");
    c.y_mm = a_real(requerido("y_mm"), nombre_clave + ".y_mm");
    // The height above the card's bottom edge is what must survive the conversion to points, so it
    // is tested in place of y_mm: on a 90 mm card, y_mm 20 tests 70 mm.
    if (!std::isfinite(mm_to_pt(c.x_mm)) || !std::isfinite(mm_to_pt(alto_mm - c.y_mm)))
        throw ErrorPlantilla("La posición del campo '" + clave + "' está fuera de rango.");
    if (const Perfil* f = buscar(colocacion, "font")) {
        if (!f->is_string())
            throw ErrorPlantilla("El valor de '" + nombre_clave + ".font' no es un texto: " + describir(*f) + ".");
        c.fuente = f->get<std::string>();
    }
    if (const Perfil* t = buscar(colocacion, "size")) c.tamano = static_cast<double>(a_entero(*t, nombre_clave + ".size"));
    return c;
}

long long leer_grupo(const Perfil& perfil) {
    const Perfil* v = buscar(perfil, "qso_group_size");
    return v ? a_entero(*v, "qso_group_size") : GRUPO_DEFECTO;
}

namespace {

// The error_code overload keeps a bad path from throwing. A regular file may still be closed to
// this user, so it is also opened; the stream closes at once.
bool se_puede_leer(const std::filesystem::path& ruta) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ruta, ec) || ec) return false;
    return std::ifstream(ruta, std::ios::binary).is_open();
}

}  // namespace

std::optional<std::filesystem::path> resolver_fondo(std::string_view fondo,
                                                    const std::filesystem::path& ruta_plantilla) {
    if (fondo.empty()) return std::nullopt;
    const std::filesystem::path ruta = ruta_desde_utf8(fondo);
    // A relative path is tried beside the template first. With cards/a.json and fondo.png,
    // cards/fondo.png wins if it can be read; otherwise fondo.png is returned as it stands, for
    // the working directory, without checking that it exists.
    if (ruta.is_relative() && !ruta_plantilla.empty()) {
        const std::filesystem::path junto = ruta_plantilla.parent_path() / ruta;
        if (se_puede_leer(junto)) return junto;
    }
    return ruta;
}

bool fondo_falta(std::string_view fondo, const std::filesystem::path& ruta_plantilla) {
    const auto ruta = resolver_fondo(fondo, ruta_plantilla);
    return ruta && !se_puede_leer(*ruta);
}

// Looks at the raw JSON and treats wrong types as no background, so it also works on a template
// leer_plantilla_tarjeta would reject.
std::optional<std::string> fondo_no_encontrado(const Perfil& perfil, const std::filesystem::path& ruta_plantilla) {
    if (!perfil.is_object()) return std::nullopt;
    const auto it = perfil.find("fondo");
    if (it == perfil.end() || !it->is_string()) return std::nullopt;
    const std::string& fondo = it->get_ref<const std::string&>();
    if (!fondo_falta(fondo, ruta_plantilla)) return std::nullopt;
    return fondo;
}

}  // namespace cards
