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

// Spanish keyboards type a decimal comma: one comma in a text without a
// point stands for the point. The file still stores a JSON number.
std::string con_punto(const QString& texto) {
    if (texto.count(QLatin1Char(',')) != 1 || texto.contains(QLatin1Char('.'))) return utf8(texto);
    QString t = texto;
    return utf8(t.replace(QLatin1Char(','), QLatin1Char('.')));
}

[[noreturn]] void rechazar(const char* que, const QString& texto, const QString& caja) {
    throw std::invalid_argument(std::string("No es un número ") + que + " válido en '" + utf8(caja) + "': '" +
                                utf8(texto) + "'");
}

}  // namespace

double leer_decimal(const QString& texto, const QString& caja) {
    if (auto v = cards::leer_decimal(con_punto(texto))) return *v;
    rechazar("decimal", texto, caja);
}

long long leer_entero(const QString& texto, const QString& caja) {
    if (auto v = cards::leer_entero(utf8(texto))) return *v;
    rechazar("entero", texto, caja);
}

long long leer_entero_truncado(const QString& texto, const QString& caja) {
    if (auto v = cards::leer_entero(utf8(texto))) return *v;
    if (auto v = cards::leer_decimal(con_punto(texto))) {
        const double t = std::trunc(*v);
        if (std::fabs(t) < 9.2e18) return static_cast<long long>(t);
    }
    rechazar("entero", texto, caja);
}

}  // namespace editor
