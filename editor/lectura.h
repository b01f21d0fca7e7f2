#pragma once
// How the editor reads numbers typed into its entries. Each throws
// std::invalid_argument whose what() is the message shown to the user.

#include <QString>

namespace editor {

// A decimal number, blanks around it allowed; a decimal comma, empty text,
// inf and nan are refused.
double leer_decimal(const QString& texto);
// A whole number, blanks around it allowed; "10.0" is not one.
long long leer_entero(const QString& texto);
// A group size: a whole number, or a decimal number cut toward zero ("2.9" is 2).
long long leer_entero_truncado(const QString& texto);

}  // namespace editor
