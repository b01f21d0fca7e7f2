#include "plantilla/numeros.h"

#include <string>

#include "plantilla/valores.h"
#include "sistema/texto.h"

namespace cards {

namespace {

bool es_marca(char c) { return c == '.' || c == ','; }

}  // namespace

std::optional<double> leer_numero_tecleado(std::string_view texto) {
    std::string t(texto);
    std::size_t marcas = 0;
    for (char& c : t) {
        if (!es_marca(c)) continue;
        ++marcas;
        c = '.';
    }
    // Two marks are a thousands separator or a typo: which one is meant
    // cannot be told, so the text is refused rather than read wrongly.
    if (marcas > 1) return std::nullopt;
    return leer_decimal(t);
}

bool empieza_numero_tecleado(std::string_view texto) {
    std::size_t i = 0;
    if (i < texto.size() && (texto[i] == '+' || texto[i] == '-')) ++i;
    bool marca = false;
    for (; i < texto.size(); ++i) {
        if (es_marca(texto[i])) {
            if (marca) return false;
            marca = true;
        } else if (!es_digito_ascii(texto[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace cards
