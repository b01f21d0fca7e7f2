/*
 * Turns the options of one `campos` entry into an OpcionesCampo and decides, from the field's
 * name, which formats it accepts. leer_opciones_campo looks up one key at a time, checks its value
 * and stores it; the first bad value throws, so a caller never gets a half-read result. The name
 * tables are matched exactly against upper-case names. leer_opciones_campo raises the key's case
 * itself before classifying it, while the other functions take the name as already upper case.
 */
#include "plantilla/opciones_campo.h"

#include <algorithm>
#include <cmath>

#include "plantilla/valores.h"
#include "sistema/texto.h"
#include "sistema/unidades.h"

namespace cards {

namespace {

// ADIF 3.1's fields of type Date.
constexpr std::array<std::string_view, 15> CAMPOS_FECHA = {
    "QSO_DATE",          "QSO_DATE_OFF",           "QSLRDATE",
    "QSLSDATE",          "LOTW_QSLRDATE",          "LOTW_QSLSDATE",
    "EQSL_QSLRDATE",     "EQSL_QSLSDATE",          "CLUBLOG_QSO_UPLOAD_DATE",
    "HRDLOG_QSO_UPLOAD_DATE", "QRZCOM_QSO_UPLOAD_DATE", "HAMLOGEU_QSO_UPLOAD_DATE",
    "HAMQTH_QSO_UPLOAD_DATE", "DCL_QSLRDATE",        "DCL_QSLSDATE"};

// ADIF 3.1's fields of type Number.
constexpr std::array<std::string_view, 16> CAMPOS_NUMERICOS = {
    "FREQ",      "FREQ_RX", "TX_PWR", "RX_PWR",  "DISTANCE",   "AGE",        "ALTITUDE", "MY_ALTITUDE",
    "ANT_AZ",    "ANT_EL",  "A_INDEX", "K_INDEX", "SFI",        "MAX_BURSTS", "NR_BURSTS", "NR_PINGS"};

template <std::size_t N>
bool esta(const std::array<std::string_view, N>& lista, std::string_view nombre) {
    return std::find(lista.begin(), lista.end(), nombre) != lista.end();
}

// Joins the names for a message: FORMATOS_HORA gives "HH:MM, HHMM, HH:MM:SS".
template <std::size_t N>
std::string enumerar(const std::array<std::string_view, N>& lista) {
    std::string r;
    for (std::string_view f : lista) r += (r.empty() ? "" : ", ") + std::string(f);
    return r;
}

// A number above 0, in millimetres, that stays finite in points.
double medida_positiva(const Plantilla& valor, const std::string& clave) {
    const double v = a_real(valor, clave);
    // Written as !(v > 0) so that NaN is refused too. The second test catches a finite length,
    // such as 1e308 mm, that overflows once converted to points.
    if (!(v > 0) || !std::isfinite(mm_a_pt(v)))
        throw ErrorPlantilla("El valor de '" + clave + "' debe ser un número mayor que 0: " + describir(valor) + ".");
    return v;
}

}  // namespace

ClaseFormato clase_formato(std::string_view campo) {
    if (esta(CAMPOS_FECHA, campo)) return ClaseFormato::fecha;
    if (campo == "TIME_ON" || campo == "TIME_OFF") return ClaseFormato::hora;
    if (campo == "MODE") return ClaseFormato::modo;
    return ClaseFormato::ninguna;
}

// The defaults are the first entries of the format arrays, so reordering those arrays changes what
// cards print. QSO_DATE_OFF and TIME_OFF accept formats but get no default here.
std::string_view formato_por_defecto(std::string_view campo) {
    if (campo == "QSO_DATE") return FORMATOS_FECHA[0];
    if (campo == "TIME_ON") return FORMATOS_HORA[0];
    return {};
}

bool es_campo_numerico(std::string_view campo) { return esta(CAMPOS_NUMERICOS, campo); }

OpcionesCampo leer_opciones_campo(const std::string& clave, const Plantilla& colocacion, Cara cara) {
    OpcionesCampo o;
    const std::string prefijo = prefijo_clave(cara) + "campos." + clave + ".";
    const auto nombre = [&](std::string_view k) { return prefijo + std::string(k); };
    if (const Plantilla* f = buscar(colocacion, CLAVE_FORMATO)) {
        if (!f->is_string())
            throw ErrorPlantilla("El valor de '" + nombre(CLAVE_FORMATO) + "' no es un texto: " + describir(*f) + ".");
        o.formato = f->get<std::string>();
        // A key written "qso_date" is classified as QSO_DATE, while messages keep the template's
        // spelling.
        const ClaseFormato clase = clase_formato(mayusculas(clave));
        // Always throws, so each `break` below is reached only with an accepted format.
        // `admitidos` carries the kind of format, the offending value and the valid choices.
        const auto rechazar = [&](const std::string& admitidos) {
            throw ErrorPlantilla("El valor de '" + nombre(CLAVE_FORMATO) + "' no es un formato de " + admitidos + ".");
        };
        switch (clase) {
        case ClaseFormato::fecha:
            // The match is exact: "dd/mm/aaaa" is refused. Empty text is in no list either, so
            // `formato` stays empty only when the key is absent.
            if (!esta(FORMATOS_FECHA, o.formato))
                rechazar("fecha: " + describir(*f) + " (formatos: " + enumerar(FORMATOS_FECHA) + ")");
            break;
        case ClaseFormato::hora:
            if (!esta(FORMATOS_HORA, o.formato))
                rechazar("hora: " + describir(*f) + " (formatos: " + enumerar(FORMATOS_HORA) + ")");
            break;
        case ClaseFormato::modo:
            if (o.formato != FORMATO_SUBMODO)
                rechazar("modo: " + describir(*f) + " (formato: " + std::string(FORMATO_SUBMODO) + ")");
            break;
        // Even a well-formed date format is refused here, for example on CALL.
        case ClaseFormato::ninguna:
            throw ErrorPlantilla("El campo " + campo_en_cara(clave, cara) + " no admite '" + std::string(CLAVE_FORMATO) +
                                 "': solo las fechas, las horas y MODE.");
        }
    }
    // Accepted on any field: es_campo_numerico is not consulted.
    if (const Plantilla* d = buscar(colocacion, CLAVE_DECIMALES)) {
        const long long n = a_entero(*d, nombre(CLAVE_DECIMALES));
        // Checked while still a long long, so the narrowing to int below cannot change the value.
        if (n < 0 || n > DECIMALES_MAX)
            throw ErrorPlantilla("El valor de '" + nombre(CLAVE_DECIMALES) + "' debe ser un número entero de 0 a " +
                                 std::to_string(DECIMALES_MAX) + ": " + describir(*d) + ".");
        o.decimales = static_cast<int>(n);
    }
    if (const Plantilla* v = buscar(colocacion, CLAVE_MAYUSCULAS)) o.mayusculas = es_verdadero(*v);
    if (const Plantilla* v = buscar(colocacion, CLAVE_CERO_TACHADO)) o.cero_tachado = es_verdadero(*v);
    if (const Plantilla* v = buscar(colocacion, CLAVE_UNA_VEZ)) o.una_vez = es_verdadero(*v);
    if (const Plantilla* v = buscar(colocacion, CLAVE_MULTILINEA)) o.multilinea = es_verdadero(*v);
    if (const Plantilla* v = buscar(colocacion, CLAVE_ANCHO_MAX))
        o.ancho_max_mm = medida_positiva(*v, nombre(CLAVE_ANCHO_MAX));
    if (const Plantilla* v = buscar(colocacion, CLAVE_TAMANO_MIN)) {
        const double t = a_real(*v, nombre(CLAVE_TAMANO_MIN));
        // This size is already in points, so it is tested directly instead of through
        // medida_positiva, which converts from millimetres.
        if (!(t > 0) || !std::isfinite(t))
            throw ErrorPlantilla("El valor de '" + nombre(CLAVE_TAMANO_MIN) + "' debe ser un número mayor que 0: " +
                                 describir(*v) + ".");
        o.tamano_min = t;
    }
    if (const Plantilla* v = buscar(colocacion, CLAVE_INTERLINEADO))
        o.interlineado_mm = medida_positiva(*v, nombre(CLAVE_INTERLINEADO));
    return o;
}

}  // namespace cards
