/*
 * Turns a parsed card template into typed values and answers questions about field names, labels,
 * fonts and background images. A whole card goes through leer_plantilla_tarjeta, which reads the
 * size first because the height is needed to check every vertical position, then the front and the
 * optional back through one shared reader. Bad members stop the reading with an ErrorPlantilla
 * that names the key by its path, such as 'reverso.textos[0].x_mm'. The sides it returns keep
 * pointers into the template, so the template must outlive them. Placements are read one at a time
 * through leer_campo, and background paths are tested against the disk only by the functions at
 * the end.
 */
#include "plantilla/modelo_plantilla.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include "pdf/fuentes_estandar_pdf.h"
#include "plantilla/valores.h"
#include "sistema/rutas.h"
#include "sistema/texto.h"
#include "sistema/unidades.h"

namespace cards {

// Searched from the top by etiqueta_de with an exact comparison, so names must stay in capitals.
// The declared size of 18 has to change along with the rows.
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

// Holds the same names as ETIQUETAS_ADIF in another order, so each one offered here has a label of
// its own. This order is the one campos_para_anadir returns.
const std::array<std::string_view, 18> CAMPOS_OFRECIDOS = {
    "CALL",     "QSO_DATE",   "TIME_ON",  "BAND",     "FREQ",    "MODE",
    "RST_SENT", "RST_RCVD",   "NAME",     "COUNTRY",  "GRIDSQUARE", "QSL_SENT",
    "QSL_RCVD", "QSL_VIA",    "MY_CALL",  "MY_GRIDSQUARE", "QSLMSG", "COMMENT"};

// The ADIF 3.1 field list (import-only fields included: old logs carry them).
const std::vector<std::string_view> CAMPOS_ADIF_31 = {
    "ADDRESS", "ADDRESS_INTL", "AGE", "ALTITUDE", "ANT_AZ", "ANT_EL", "ANT_PATH", "ARRL_SECT",
    "AWARD_GRANTED", "AWARD_SUBMITTED", "A_INDEX", "BAND", "BAND_RX", "CALL", "CHECK", "CLASS",
    "CLUBLOG_QSO_UPLOAD_DATE", "CLUBLOG_QSO_UPLOAD_STATUS", "CNTY", "COMMENT", "COMMENT_INTL", "CONT",
    "CONTACTED_OP", "CONTEST_ID", "COUNTRY", "COUNTRY_INTL", "CQZ", "CREDIT_GRANTED", "CREDIT_SUBMITTED",
    "DARC_DOK", "DISTANCE", "DXCC", "EMAIL", "EQSL_QSLRDATE", "EQSL_QSLSDATE", "EQSL_QSL_RCVD",
    "EQSL_QSL_SENT", "EQ_CALL", "FISTS", "FISTS_CC", "FORCE_INIT", "FREQ", "FREQ_RX", "GRIDSQUARE",
    "GRIDSQUARE_EXT", "GUEST_OP", "HAMLOGEU_QSO_UPLOAD_DATE", "HAMLOGEU_QSO_UPLOAD_STATUS",
    "HAMQTH_QSO_UPLOAD_DATE", "HAMQTH_QSO_UPLOAD_STATUS", "HRDLOG_QSO_UPLOAD_DATE",
    "HRDLOG_QSO_UPLOAD_STATUS", "IOTA", "IOTA_ISLAND_ID", "ITUZ", "K_INDEX", "LAT", "LON", "LOTW_QSLRDATE",
    "LOTW_QSLSDATE", "LOTW_QSL_RCVD", "LOTW_QSL_SENT", "MAX_BURSTS", "MODE", "MS_SHOWER", "MY_ALTITUDE",
    "MY_ANTENNA", "MY_ANTENNA_INTL", "MY_ARRL_SECT", "MY_CITY", "MY_CITY_INTL", "MY_CNTY", "MY_COUNTRY",
    "MY_COUNTRY_INTL", "MY_CQ_ZONE", "MY_DXCC", "MY_FISTS", "MY_GRIDSQUARE", "MY_GRIDSQUARE_EXT", "MY_IOTA",
    "MY_IOTA_ISLAND_ID", "MY_ITU_ZONE", "MY_LAT", "MY_LON", "MY_NAME", "MY_NAME_INTL", "MY_POSTAL_CODE",
    "MY_POSTAL_CODE_INTL", "MY_POTA_REF", "MY_RIG", "MY_RIG_INTL", "MY_SIG", "MY_SIG_INFO",
    "MY_SIG_INFO_INTL", "MY_SIG_INTL", "MY_SOTA_REF", "MY_STATE", "MY_STREET", "MY_STREET_INTL",
    "MY_USACA_COUNTIES", "MY_VUCC_GRIDS", "MY_WWFF_REF", "NAME", "NAME_INTL", "NOTES", "NOTES_INTL",
    "NR_BURSTS", "NR_PINGS", "OPERATOR", "OWNER_CALLSIGN", "PFX", "POTA_REF", "PRECEDENCE", "PROP_MODE",
    "PUBLIC_KEY", "QRZCOM_QSO_UPLOAD_DATE", "QRZCOM_QSO_UPLOAD_STATUS", "QSLMSG", "QSLMSG_INTL", "QSLRDATE",
    "QSLSDATE", "QSL_RCVD", "QSL_RCVD_VIA", "QSL_SENT", "QSL_SENT_VIA", "QSL_VIA", "QSO_COMPLETE", "QSO_DATE",
    "QSO_DATE_OFF", "QSO_RANDOM", "QTH", "QTH_INTL", "REGION", "RIG", "RIG_INTL", "RST_RCVD", "RST_SENT",
    "RX_PWR", "SAT_MODE", "SAT_NAME", "SFI", "SIG", "SIG_INFO", "SIG_INFO_INTL", "SIG_INTL", "SILENT_KEY",
    "SKCC", "SOTA_REF", "SRX", "SRX_STRING", "STATE", "STATION_CALLSIGN", "STX", "STX_STRING", "SUBMODE",
    "SWL", "TEN_TEN", "TIME_OFF", "TIME_ON", "TX_PWR", "UKSMG", "USACA_COUNTIES", "VE_PROV", "VUCC_GRIDS",
    "WEB", "WWFF_REF",
};

// Lists the common fields first, then the program's own, then the rest of the ADIF list. The views
// point at constant data, so the result can be kept without copying the names.
std::vector<std::string_view> campos_para_anadir() {
    std::vector<std::string_view> r(CAMPOS_OFRECIDOS.begin(), CAMPOS_OFRECIDOS.end());
    r.insert(r.end(), CAMPOS_PROPIOS.begin(), CAMPOS_PROPIOS.end());
    // Names already offered at the top are skipped: CALL is not repeated, while ADDRESS is added.
    // The comparison is only with CAMPOS_OFRECIDOS, so a name added to CAMPOS_PROPIOS must not
    // also be in the ADIF list, or it would appear twice.
    for (std::string_view c : CAMPOS_ADIF_31)
        if (std::find(CAMPOS_OFRECIDOS.begin(), CAMPOS_OFRECIDOS.end(), c) == CAMPOS_OFRECIDOS.end()) r.push_back(c);
    return r;
}

// Puts the standard fonts first and then the installed families in the order given, leaving out
// those whose name equals a standard one exactly. A difference in capitals is enough to keep both.
std::vector<std::string> fuentes_ofrecidas(const std::vector<std::string>& instaladas) {
    std::vector<std::string> r(FUENTES_ESTANDAR.begin(), FUENTES_ESTANDAR.end());
    for (const std::string& familia : instaladas)
        if (std::find(FUENTES_ESTANDAR.begin(), FUENTES_ESTANDAR.end(), familia) == FUENTES_ESTANDAR.end())
            r.push_back(familia);
    return r;
}

// A field without a label is returned as its own name. That view refers to the caller's
// characters, so the caller must keep them alive for as long as it uses the result.
std::string_view etiqueta_de(std::string_view campo) {
    for (const auto& e : ETIQUETAS_ADIF)
        if (e.campo == campo) return e.etiqueta;
    if (campo == CAMPO_PSE_TNX) return "QSL";
    if (campo == CAMPO_TARJETA) return "Tarjeta";
    return campo;
}

namespace {

// The fields of a back that has none.
const Plantilla& sin_campos() {
    // Static because leer_cara stores its address in the side it returns; a local would leave that
    // pointer dangling. It is made explicitly as an object so that it passes the is_object check
    // there.
    static const Plantilla vacio = Plantilla::object();
    return vacio;
}

// One side's own members, read alike for both; `objeto` is the template for
// the front and its `reverso` for the back. The front requires `campos`; on
// the back every member may be missing.
CaraPlantilla leer_cara(const Plantilla& objeto, double alto_mm, Cara cara) {
    // Builds one side in a fixed order: campos, fondo, textos, lineas. With several mistakes in a
    // side, the first in that order is the one reported.
    CaraPlantilla c;
    const std::string prefijo = prefijo_clave(cara);
    // Stores the address of the member inside the template, not a copy. Its placements are not
    // examined here; only the container's type is checked below.
    c.campos = cara == Cara::anverso ? &requerir(objeto, "campos") : buscar(objeto, "campos");
    if (!c.campos) c.campos = &sin_campos();
    if (!c.campos->is_object())
        throw ErrorPlantilla("El valor de '" + prefijo + "campos' no es un objeto: " + describir(*c.campos) + ".");
    // A null background counts as none, the same as a missing one; any other value that is not a
    // text is refused.
    if (const Plantilla* f = buscar(objeto, "fondo"); f && !f->is_null()) {
        if (!f->is_string())
            throw ErrorPlantilla("El valor de '" + prefijo + "fondo' no es un texto: " + describir(*f) + ".");
        c.fondo = f->get<std::string>();
    }
    c.textos = leer_textos(objeto, alto_mm, cara);
    c.lineas = leer_lineas(objeto, alto_mm, cara);
    return c;
}

}  // namespace

// Reads the whole card or throws at the first refusal, so a caller never gets a half-read card.
PlantillaTarjeta leer_plantilla_tarjeta(const Plantilla& plantilla) {
    if (!plantilla.is_object())
        throw ErrorPlantilla("La plantilla no es un objeto JSON: " + describir(plantilla) + ".");
    PlantillaTarjeta p;

    const Plantilla& tam = requerir(plantilla, "tamaño_mm");
    // Two numbers exactly; a number written as text is not converted here.
    if (!tam.is_array() || tam.size() != 2 || !tam[0].is_number() || !tam[1].is_number())
        throw ErrorPlantilla("El valor de 'tamaño_mm' debe ser una lista de dos números (ancho y alto en mm): " +
                             describir(tam) + ".");
    p.ancho_mm = tam[0].get<double>();
    p.alto_mm = tam[1].get<double>();
    // Checked before anything uses the height, since each y position is later subtracted from it.
    if (!std::isfinite(p.ancho_mm) || !std::isfinite(p.alto_mm))
        throw ErrorPlantilla("El tamaño de la tarjeta ('tamaño_mm') no es un número finito.");

    if (const Plantilla* esp = buscar(plantilla, "qso_spacing_mm")) {
        p.espaciado_mm = a_real(*esp, "qso_spacing_mm");
        // Finite millimetres can still overflow once in points.
        if (!std::isfinite(mm_a_pt(p.espaciado_mm)))
            throw ErrorPlantilla("El valor de 'qso_spacing_mm' está fuera de rango: " + describir(*esp) + ".");
    }

    // Labels cannot be refused: reading them first keeps the front's refusals
    // in their order (campos, fondo, textos, lineas).
    const Plantilla* etiquetas = buscar(plantilla, "imprimir_etiquetas");
    // Without a true flag the position is not even looked at. With the flag and no position the
    // labels go above; with a position that is not a text or not one of the two known words, such
    // as 5, there are no labels and no error.
    if (etiquetas && es_verdadero(*etiquetas)) {
        p.etiquetas = PosicionEtiqueta::arriba;
        if (const Plantilla* pos = buscar(plantilla, "posicion_etiqueta")) {
            p.etiquetas = PosicionEtiqueta::ninguna;
            if (pos->is_string()) {
                const auto& s = pos->get_ref<const std::string&>();
                if (s == POSICION_ARRIBA) p.etiquetas = PosicionEtiqueta::arriba;
                else if (s == POSICION_IZQUIERDA) p.etiquetas = PosicionEtiqueta::izquierda;
            }
        }
    }
    // Assigns only the base part of the card, so the size, spacing and labels already read are
    // kept.
    static_cast<CaraPlantilla&>(p) = leer_cara(plantilla, p.alto_mm, Cara::anverso);
    if (const Plantilla* reverso = buscar(plantilla, CLAVE_REVERSO)) {
        if (!reverso->is_object())
            throw ErrorPlantilla("El valor de '" + std::string(CLAVE_REVERSO) + "' no es un objeto: " +
                                 describir(*reverso) + ".");
        // The back has no size of its own: its positions are checked against the front's height.
        p.reverso = leer_cara(*reverso, p.alto_mm, Cara::reverso);
    }
    return p;
}

// Tells only that the member exists, not that it is an object, so it can be true for a template
// that leer_plantilla_tarjeta refuses. On a value that is not an object it is false.
bool tiene_reverso(const Plantilla& plantilla) {
    return plantilla.is_object() && plantilla.contains(CLAVE_REVERSO);
}

namespace {

// The members of a list key, each an object; `clave` names the list.
template <typename F>
void por_cada_objeto(const Plantilla& plantilla, const char* clave, Cara cara, F&& leer) {
    // A missing list means no elements. Otherwise `leer` gets each object in order with its name
    // for messages, counted from 0: the first text on the back is 'reverso.textos[0]'. Whatever
    // `leer` throws ends the walk.
    const Plantilla* lista = buscar(plantilla, clave);
    if (!lista) return;
    const std::string de_cara = prefijo_clave(cara) + clave;
    if (!lista->is_array())
        throw ErrorPlantilla("El valor de '" + de_cara + "' no es una lista: " + describir(*lista) + ".");
    for (std::size_t i = 0; i < lista->size(); ++i) {
        const std::string nombre = de_cara + "[" + std::to_string(i) + "]";
        const Plantilla& objeto = (*lista)[i];
        if (!objeto.is_object())
            throw ErrorPlantilla("El valor de '" + nombre + "' no es un objeto: " + describir(objeto) + ".");
        leer(nombre, objeto);
    }
}

// A required number of `objeto`, in millimetres, that stays finite in points.
double medida_requerida(const Plantilla& objeto, const std::string& nombre, const char* k) {
    // Looks the key up itself so that the message can say which element lacks it; the value's own
    // errors use the full path, such as 'lineas[2].x1_mm'.
    const Plantilla* v = buscar(objeto, k);
    if (!v) throw ErrorPlantilla("Falta la clave '" + std::string(k) + "' en '" + nombre + "'.");
    const std::string clave = nombre + "." + k;
    const double mm = a_real(*v, clave);
    if (!std::isfinite(mm_a_pt(mm)))
        throw ErrorPlantilla("El valor de '" + clave + "' está fuera de rango: " + describir(*v) + ".");
    return mm;
}

}  // namespace

// Gathers the fixed texts of a side in template order, which the result keeps. A missing list
// gives an empty vector.
std::vector<TextoFijo> leer_textos(const Plantilla& plantilla, double alto_mm, Cara cara) {
    std::vector<TextoFijo> textos;
    por_cada_objeto(plantilla, "textos", cara, [&](const std::string& nombre, const Plantilla& objeto) {
        TextoFijo t;
        const Plantilla* texto = buscar(objeto, "texto");
        if (!texto) throw ErrorPlantilla("Falta la clave 'texto' en '" + nombre + "'.");
        if (!texto->is_string())
            throw ErrorPlantilla("El valor de '" + nombre + ".texto' no es un texto: " + describir(*texto) + ".");
        t.texto = texto->get<std::string>();
        t.x_mm = medida_requerida(objeto, nombre, "x_mm");
        t.y_mm = medida_requerida(objeto, nombre, "y_mm");
        // Two values that fit on their own can overflow when subtracted. With a height of 6e307 mm
        // and y at -6e307, each is about 1.7e308 points and still finite, but the difference of
        // 1.2e308 mm is not once converted.
        if (!std::isfinite(mm_a_pt(alto_mm - t.y_mm)))
            throw ErrorPlantilla("La posición de '" + nombre + "' está fuera de rango.");
        if (const Plantilla* f = buscar(objeto, "font")) {
            if (!f->is_string())
                throw ErrorPlantilla("El valor de '" + nombre + ".font' no es un texto: " + describir(*f) + ".");
            t.fuente = f->get<std::string>();
        }
        // The size is read as a whole number and then widened; without the key, the default of
        // TextoFijo stands. The same holds for `font`.
        if (const Plantilla* v = buscar(objeto, "size")) t.tamano = static_cast<double>(a_entero(*v, nombre + ".size"));
        textos.push_back(std::move(t));
    });
    return textos;
}

std::vector<LineaFija> leer_lineas(const Plantilla& plantilla, double alto_mm, Cara cara) {
    std::vector<LineaFija> lineas;
    por_cada_objeto(plantilla, "lineas", cara, [&](const std::string& nombre, const Plantilla& objeto) {
        LineaFija l;
        l.x1_mm = medida_requerida(objeto, nombre, "x1_mm");
        l.y1_mm = medida_requerida(objeto, nombre, "y1_mm");
        l.x2_mm = medida_requerida(objeto, nombre, "x2_mm");
        l.y2_mm = medida_requerida(objeto, nombre, "y2_mm");
        // Both ends are tested, because each is measured from the card's height separately.
        if (!std::isfinite(mm_a_pt(alto_mm - l.y1_mm)) || !std::isfinite(mm_a_pt(alto_mm - l.y2_mm)))
            throw ErrorPlantilla("La posición de '" + nombre + "' está fuera de rango.");
        if (const Plantilla* g = buscar(objeto, "grosor_pt")) {
            l.grosor_pt = a_real(*g, nombre + ".grosor_pt");
            // Written as a negation so that NaN is refused too, since it compares false with
            // everything; infinity needs the second test.
            if (!(l.grosor_pt > 0) || !std::isfinite(l.grosor_pt))
                throw ErrorPlantilla("El valor de '" + nombre + ".grosor_pt' debe ser un número mayor que 0: " +
                                     describir(*g) + ".");
        }
        lineas.push_back(l);
    });
    return lineas;
}

// Reads only where a field goes, ignoring its font, size and options. Messages use two forms of
// the name: for CALL on the back, the path 'reverso.campos.CALL' for a bad number and "'CALL' del
// reverso" for the field as a whole.
PosicionCampo leer_posicion_campo(const std::string& clave, const Plantilla& colocacion, double alto_mm, Cara cara) {
    const std::string nombre_clave = prefijo_clave(cara) + "campos." + clave;
    const std::string campo = campo_en_cara(clave, cara);
    if (!colocacion.is_object())
        throw ErrorPlantilla("La colocación del campo " + campo + " no es un objeto: " + describir(colocacion) + ".");
    const auto requerido = [&](const char* k) -> const Plantilla& {
        if (const Plantilla* v = buscar(colocacion, k)) return *v;
        throw ErrorPlantilla("Falta la clave '" + std::string(k) + "' en el campo " + campo + ".");
    };
    PosicionCampo p;
    p.x_mm = a_real(requerido("x_mm"), nombre_clave + ".x_mm");
    p.y_mm = a_real(requerido("y_mm"), nombre_clave + ".y_mm");
    // Here x and the flipped y are tested in points, as the drawing range is what matters, not the
    // millimetres written.
    if (!std::isfinite(mm_a_pt(p.x_mm)) || !std::isfinite(mm_a_pt(alto_mm - p.y_mm)))
        throw ErrorPlantilla("La posición del campo " + campo + " está fuera de rango.");
    return p;
}

// Reads a complete placement. The position comes first, so its errors are reported before those of
// font, size and options.
CampoPlantilla leer_campo(const std::string& clave, const Plantilla& colocacion, double alto_mm, Cara cara) {
    CampoPlantilla c;
    // Only the stored name is put in capitals; messages keep the key as the user wrote it, so it
    // can be found in the template.
    c.nombre = mayusculas(clave);
    const std::string nombre_clave = prefijo_clave(cara) + "campos." + clave;
    const PosicionCampo p = leer_posicion_campo(clave, colocacion, alto_mm, cara);
    c.x_mm = p.x_mm;
    c.y_mm = p.y_mm;
    if (const Plantilla* f = buscar(colocacion, "font")) {
        if (!f->is_string())
            throw ErrorPlantilla("El valor de '" + nombre_clave + ".font' no es un texto: " + describir(*f) + ".");
        c.fuente = f->get<std::string>();
    }
    if (const Plantilla* t = buscar(colocacion, "size")) c.tamano = static_cast<double>(a_entero(*t, nombre_clave + ".size"));
    c.opciones = leer_opciones_campo(clave, colocacion, cara);
    return c;
}

// Falls back to GRUPO_DEFECTO only when the key is missing; the number's range is not checked
// here.
long long leer_grupo(const Plantilla& plantilla) {
    const Plantilla* v = buscar(plantilla, "qso_group_size");
    return v ? a_entero(*v, "qso_group_size") : GRUPO_DEFECTO;
}

namespace {

// The type is tested before opening because on some systems a directory can be opened as a stream.
// The error code keeps a bad path from throwing; it simply counts as unreadable.
bool se_puede_leer(const std::filesystem::path& ruta) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ruta, ec) || ec) return false;
    return std::ifstream(ruta, std::ios::binary).is_open();
}

}  // namespace

// A relative path is tried beside the template first and otherwise returned as written, so it then
// depends on the working directory. With the template at /t/x.json, 'a.png' gives /t/a.png if that
// opens, else a.png. The returned path may therefore not exist; only an empty text gives no path.
std::optional<std::filesystem::path> resolver_fondo(std::string_view fondo,
                                                    const std::filesystem::path& ruta_plantilla) {
    if (fondo.empty()) return std::nullopt;
    const std::filesystem::path ruta = ruta_desde_utf8(fondo);
    if (ruta.is_relative() && !ruta_plantilla.empty()) {
        const std::filesystem::path junto = ruta_plantilla.parent_path() / ruta;
        if (se_puede_leer(junto)) return junto;
    }
    return ruta;
}

// An empty background is not missing: there is nothing to look for, so the answer is false.
bool fondo_falta(std::string_view fondo, const std::filesystem::path& ruta_plantilla) {
    const auto ruta = resolver_fondo(fondo, ruta_plantilla);
    return ruta && !se_puede_leer(*ruta);
}

// Returns the first background that cannot be read, front before back, as the template writes it.
// Values of the wrong type are passed over without an error, so it can be called on a template
// that has not been validated.
std::optional<std::string> fondo_no_encontrado(const Plantilla& plantilla, const std::filesystem::path& ruta_plantilla) {
    const auto falta = [&](const Plantilla& objeto) -> std::optional<std::string> {
        if (!objeto.is_object()) return std::nullopt;
        const auto it = objeto.find("fondo");
        if (it == objeto.end() || !it->is_string()) return std::nullopt;
        const std::string& fondo = it->get_ref<const std::string&>();
        if (!fondo_falta(fondo, ruta_plantilla)) return std::nullopt;
        return fondo;
    };
    if (auto fondo = falta(plantilla)) return fondo;
    if (!tiene_reverso(plantilla)) return std::nullopt;
    // The check just above guarantees the key, so `at` cannot throw here; a back that is not an
    // object is handled inside the lambda.
    return falta(plantilla.at(CLAVE_REVERSO));
}

}  // namespace cards
