#include "tarjeta/ajuste_texto.h"

#include <cmath>

#include "sistema/texto.h"

namespace cards {

namespace {

// Sizes are rounded down to a hundredth of a point: the shrunk text stays
// inside the box and the PDF writes a short number.
double redondear_abajo(double tamano) { return std::floor(tamano * 100.0) / 100.0; }

// The value's lines: CR LF, LF and CR each end one.
void partir_lineas(std::string_view valor, std::vector<std::string>& lineas) {
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < valor.size(); ++i) {
        if (valor[i] != '\r' && valor[i] != '\n') continue;
        lineas.emplace_back(valor.substr(inicio, i - inicio));
        if (valor[i] == '\r' && i + 1 < valor.size() && valor[i + 1] == '\n') ++i;
        inicio = i + 1;
    }
    lineas.emplace_back(valor.substr(inicio));
}

// A line broken at spaces into lines no wider than `ancho`; a word wider than
// the box keeps a line of its own (fitting shrinks or cuts it after).
void envolver(const std::string& linea, const CampoDiseno& c, const MedirTexto& medir, std::vector<std::string>& salida) {
    std::string actual;
    std::size_t i = 0;
    while (i <= linea.size()) {
        const std::size_t fin = std::min(linea.find(' ', i), linea.size());
        const std::string_view palabra = std::string_view(linea).substr(i, fin - i);
        if (!palabra.empty()) {
            if (actual.empty()) {
                actual.assign(palabra);
            } else {
                std::string candidata = actual + " " + std::string(palabra);
                if (medir(candidata, c.fuente, c.tamano) <= c.ancho_max) {
                    actual = std::move(candidata);
                } else {
                    salida.push_back(std::move(actual));
                    actual.assign(palabra);
                }
            }
        }
        i = fin + 1;
    }
    salida.push_back(std::move(actual));
}

// One line made to fit: shrunk down to the smallest size, then cut.
LineaAjustada ajustar(std::string texto, const CampoDiseno& c, const MedirTexto& medir) {
    const double ancho = medir(texto, c.fuente, c.tamano);
    if (ancho <= c.ancho_max) return {std::move(texto), c.tamano};
    const double minimo = std::min(c.tamano_min, c.tamano);
    const double reducido = redondear_abajo(c.tamano * c.ancho_max / ancho);
    if (reducido >= minimo && medir(texto, c.fuente, reducido) <= c.ancho_max) return {std::move(texto), reducido};
    // The longest beginning that fits with "…" after it, by characters.
    const std::u32string letras = a_utf32(texto);
    const auto con_puntos = [&](std::size_t n) {
        std::u32string_view inicio(letras.data(), n);
        while (!inicio.empty() && inicio.back() == U' ') inicio.remove_suffix(1);
        return a_utf8(inicio) + std::string(PUNTOS_CORTE);
    };
    std::size_t cabe = 0, no_cabe = letras.size();
    while (no_cabe - cabe > 1) {
        const std::size_t medio = cabe + (no_cabe - cabe) / 2;
        if (medir(con_puntos(medio), c.fuente, minimo) <= c.ancho_max) cabe = medio;
        else no_cabe = medio;
    }
    std::string cortado = con_puntos(cabe);
    // Not even "…" fits: nothing prints.
    if (medir(cortado, c.fuente, minimo) > c.ancho_max) cortado.clear();
    return {std::move(cortado), minimo};
}

}  // namespace

void ajustar_lineas(std::string_view valor, const CampoDiseno& campo, const MedirTexto& medir,
                    std::vector<LineaAjustada>& salida) {
    salida.clear();
    std::vector<std::string> lineas;
    if (campo.multilinea) partir_lineas(valor, lineas);
    else lineas.emplace_back(valor);
    if (campo.ancho_max <= 0 || !medir) {
        for (std::string& l : lineas) salida.push_back({std::move(l), campo.tamano});
        return;
    }
    if (campo.multilinea) {
        std::vector<std::string> envueltas;
        for (const std::string& l : lineas) envolver(l, campo, medir, envueltas);
        lineas = std::move(envueltas);
    }
    for (std::string& l : lineas) salida.push_back(ajustar(std::move(l), campo, medir));
}

}  // namespace cards
