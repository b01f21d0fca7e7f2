#pragma once
// What a `campos` entry may ask of its value beyond place, font and size: a
// format, decimals, capitals, slashed zeros, once per card, a width it must
// fit and lines of its own. Every member is optional; a template that sets
// none prints and saves as one without them.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "plantilla/cara.h"
#include "plantilla/plantilla.h"

namespace cards {

// The members' names in the template file.
inline constexpr std::string_view CLAVE_FORMATO = "formato";
inline constexpr std::string_view CLAVE_DECIMALES = "decimales";
inline constexpr std::string_view CLAVE_MAYUSCULAS = "mayusculas";
inline constexpr std::string_view CLAVE_CERO_TACHADO = "cero_tachado";
inline constexpr std::string_view CLAVE_UNA_VEZ = "una_vez";
inline constexpr std::string_view CLAVE_ANCHO_MAX = "ancho_max_mm";
inline constexpr std::string_view CLAVE_TAMANO_MIN = "size_min";
inline constexpr std::string_view CLAVE_MULTILINEA = "multilinea";
inline constexpr std::string_view CLAVE_INTERLINEADO = "interlineado_mm";

// Which formats a field takes: dates (any field of ADIF's Date type), the
// two times, MODE; the others take none.
enum class ClaseFormato { ninguna, fecha, hora, modo };
ClaseFormato clase_formato(std::string_view campo_mayusculas);

inline constexpr std::array<std::string_view, 6> FORMATOS_FECHA = {
    "DD/MM/AAAA", "AAAA-MM-DD", "DD-MMM-AAAA", "MM/DD/AAAA", "DD.MM.AAAA", "AAAAMMDD"};
inline constexpr std::array<std::string_view, 3> FORMATOS_HORA = {"HH:MM", "HHMM", "HH:MM:SS"};
// MODE prints SUBMODE when the QSO has one.
inline constexpr std::string_view FORMATO_SUBMODO = "submodo";

// What a field prints without a `formato`: QSO_DATE and TIME_ON have always
// been formatted, every other value prints as the log holds it (empty).
std::string_view formato_por_defecto(std::string_view campo_mayusculas);

// Fields whose ADIF type is a number, for which the editor offers decimals.
// The renderer rounds any value that reads as a decimal number.
bool es_campo_numerico(std::string_view campo_mayusculas);

inline constexpr long long DECIMALES_MAX = 9;
// The smallest size a fitted text shrinks to, as a share of its size.
inline constexpr double PARTE_TAMANO_MIN = 0.6;
// Lines of a multiline value are this many times the size apart unless the
// template says otherwise.
inline constexpr double INTERLINEADO_RELATIVO = 1.2;

// The members read. Absent members keep these values.
struct OpcionesCampo {
    std::string formato;  // empty: formato_por_defecto
    std::optional<int> decimales;
    bool mayusculas = false;
    bool cero_tachado = false;
    bool una_vez = false;
    std::optional<double> ancho_max_mm;
    std::optional<double> tamano_min;  // points; only with ancho_max_mm
    bool multilinea = false;
    std::optional<double> interlineado_mm;
};

// Reads the members of the entry `clave` (as the template writes the name).
// `formato` must be one of the field's formats, `decimales` a whole number
// from 0 to DECIMALES_MAX, the widths and spacing numbers above 0 that stay
// finite in points; the flags by truthiness. Throws ErrorPlantilla naming
// the key ("campos.QSO_DATE.formato", "reverso.campos.QSO_DATE.formato").
OpcionesCampo leer_opciones_campo(const std::string& clave, const Plantilla& colocacion, Cara cara = Cara::anverso);

}  // namespace cards
