/*
 * Turns the text of the editor's boxes into numbers, or throws a message that quotes the box and
 * the text typed.
 */
#include "lectura.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "plantilla/numeros.h"
#include "plantilla/valores.h"

namespace editor {

namespace {

std::string utf8(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Spanish keyboards type a decimal comma: either mark reads as the point.
// The file still stores a JSON number.
std::optional<double> tecleado(const QString& texto) { return cards::leer_numero_tecleado(utf8(texto)); }

// Being noreturn, it lets the readers below end on this call without a return value.
[[noreturn]] void rechazar(const char* que, const QString& texto, const QString& caja) {
    throw std::invalid_argument(std::string("No es un número ") + que + " válido en '" + utf8(caja) + "': '" +
                                utf8(texto) + "'");
}

}  // namespace

double leer_decimal(const QString& texto, const QString& caja) {
    if (auto v = tecleado(texto)) return *v;
    rechazar("decimal", texto, caja);
}

long long leer_entero(const QString& texto, const QString& caja) {
    if (auto v = cards::leer_entero(utf8(texto))) return *v;
    rechazar("entero", texto, caja);
}

// The whole-number reading goes first, so large integers keep digits a double would lose. "2,9"
// fails it, reads as 2.9 and is cut to 2; "0,5" gives 0, so callers needing at least one must
// check.
long long leer_entero_truncado(const QString& texto, const QString& caja) {
    if (auto v = cards::leer_entero(utf8(texto))) return *v;
    if (auto v = tecleado(texto)) {
        const double t = std::trunc(*v);
        // Keeps the cast inside long long, whose limit is about 9.22e18; a larger value is
        // refused.
        if (std::fabs(t) < 9.2e18) return static_cast<long long>(t);
    }
    rechazar("entero", texto, caja);
}

}  // namespace editor
