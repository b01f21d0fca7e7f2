#pragma once
// How the editor reads numbers typed into its boxes. Each throws
// std::invalid_argument whose what() is the message shown to the user, which
// names the box (`caja`, as its label reads: "Ancho (mm)").

#include <QString>

namespace editor {

// The box names the messages use, as the form's labels read.
inline constexpr char CAJA_ANCHO[] = "Ancho (mm)";
inline constexpr char CAJA_ALTO[] = "Alto (mm)";
inline constexpr char CAJA_GRUPO[] = "Nº de QSOs por QSL";
inline constexpr char CAJA_ESPACIADO[] = "Espaciado QSO (mm)";

// A decimal number, blanks around it allowed, with a decimal point or a
// decimal comma ("90,5"); empty text, inf and nan are refused.
double leer_decimal(const QString& texto, const QString& caja);
// A whole number, blanks around it allowed; "10.0" is not one.
long long leer_entero(const QString& texto, const QString& caja);
// A group size: a whole number, or a decimal number cut toward zero ("2.9" and
// "2,9" are 2).
long long leer_entero_truncado(const QString& texto, const QString& caja);

}  // namespace editor
