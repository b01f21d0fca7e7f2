#pragma once
// Conversions that the template's readers apply to a value when they use it.
// Each throws ErrorPlantilla naming the key when the value does not fit.

#include <string>
#include <string_view>
#include <optional>

#include "plantilla/plantilla.h"

namespace cards {

// A value as the user would recognise it in the file, for messages: one line
// of JSON, cut to 60 bytes ("..." included) on a character boundary.
std::string describir(const Plantilla& valor);

// A decimal number written as text, blanks around it allowed ("  7.5 ").
// Refuses empty text, a decimal comma, the words inf and nan, and values too
// large for a double; values too small for one read as zero.
std::optional<double> leer_decimal(std::string_view texto);
// A whole number written as text, blanks around it allowed ("10.0" is not
// one); refuses values beyond a long long.
std::optional<long long> leer_entero(std::string_view texto);

// A JSON number, or a string holding a decimal number; `clave` names the value
// in the message.
double a_real(const Plantilla& valor, std::string_view clave);
// A JSON number cut toward zero, or a string holding a whole number; refuses
// values beyond a long long ("está fuera de rango").
long long a_entero(const Plantilla& valor, std::string_view clave);
// Truthiness: false, 0, "", null, [] and {} are false; everything else true.
bool es_verdadero(const Plantilla& valor);

// The value under `clave` in an object, or nullptr when absent. Throws,
// naming `clave`, when `objeto` is not an object.
const Plantilla* buscar(const Plantilla& objeto, std::string_view clave);
// The value under `clave`; throws "Falta la clave 'clave'." when absent.
const Plantilla& requerir(const Plantilla& objeto, std::string_view clave);

}  // namespace cards
