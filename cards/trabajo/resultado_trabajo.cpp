/*
 * Counts the cards that were not saved and words the summary the user sees, naming only the first
 * few files.
 */
#include "trabajo/resultado_trabajo.h"

#include "sistema/rutas.h"

namespace cards {

std::size_t ResultadoTrabajo::fallidas() const {
    std::size_t n = 0;
    for (const auto& t : tarjetas) n += t.guardada() ? 0 : 1;
    return n;
}

std::string resumen_no_guardadas(const ResultadoTrabajo& resultado) {
    const std::size_t n = resultado.fallidas();
    std::string texto = "No se pudieron guardar " + std::to_string(n) + " tarjetas:";
    std::size_t listadas = 0;
    for (const auto& t : resultado.tarjetas) {
        if (t.guardada()) continue;
        if (listadas == NOMBRES_EN_RESUMEN) break;
        texto += "\n" + ruta_a_utf8(ruta_desde_utf8(t.archivo).filename());
        ++listadas;
    }
    // With 7 failed cards, five names are listed and the last line reads "y 2 más."; with five or
    // fewer the line is left out.
    if (n > listadas) texto += "\ny " + std::to_string(n - listadas) + " más.";
    return texto;
}

}  // namespace cards
