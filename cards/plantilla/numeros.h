#pragma once
// Numbers as a person types them into a box, whatever the system's locale.

#include <optional>
#include <string_view>

namespace cards {

// A decimal number typed by a person: blanks around it allowed, and one
// decimal mark that may be a point or a comma ("11,2" and "11.2" are both
// 11.2). No thousands separators: "1.234,5" and "1,2,3" are refused, as are
// empty text, inf and nan.
std::optional<double> leer_numero_tecleado(std::string_view texto);

// Whether `texto` can still become a number as more is typed: empty, a lone
// sign, or digits with at most one decimal mark ("", "-", "12,", ",5").
bool empieza_numero_tecleado(std::string_view texto);

}  // namespace cards
