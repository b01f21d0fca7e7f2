#include "lectura.h"

#include <cmath>
#include <stdexcept>

#include "valores.h"

namespace editor {

namespace {
std::string utf8(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}
}  // namespace

double leer_decimal(const QString& texto) {
    if (auto v = cards::leer_decimal(utf8(texto))) return *v;
    throw std::invalid_argument("No es un número decimal válido: '" + utf8(texto) + "'");
}

long long leer_entero(const QString& texto) {
    if (auto v = cards::leer_entero(utf8(texto))) return *v;
    throw std::invalid_argument("No es un número entero válido: '" + utf8(texto) + "'");
}

long long leer_entero_truncado(const QString& texto) {
    if (auto v = cards::leer_entero(utf8(texto))) return *v;
    if (auto v = cards::leer_decimal(utf8(texto))) {
        const double t = std::trunc(*v);
        if (std::fabs(t) < 9.2e18) return static_cast<long long>(t);
    }
    throw std::invalid_argument("No es un número entero válido: '" + utf8(texto) + "'");
}

}  // namespace editor
