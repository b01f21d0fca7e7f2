/*
 * Builds template records from a field placement and a card shape, and separately writes a small
 * template as JSON text.
 */
#include "plantilla_prueba.h"

#include <utility>

namespace pruebas {

cards::Plantilla colocacion(double x_mm, double y_mm, const std::string& fuente, int tamano) {
    return cards::Plantilla{{"x_mm", x_mm}, {"y_mm", y_mm}, {"font", fuente}, {"size", tamano}};
}

cards::Plantilla plantilla_tarjeta(cards::Plantilla campos, const FormaTarjeta& forma) {
    cards::Plantilla p;
    p["nombre"] = forma.nombre;
    p["tamaño_mm"] = {forma.ancho_mm, forma.alto_mm};
    p["fondo"] = "";
    p["imprimir_etiquetas"] = forma.etiquetas;
    p["posicion_etiqueta"] = forma.posicion;
    p["qso_group_size"] = forma.por_tarjeta;
    p["qso_spacing_mm"] = 7.0;
    p["campos"] = std::move(campos);
    return p;
}

// With no `miembros` only blanks precede the fields; without its final comma, a member would run
// into "campos" and break the JSON.
std::string plantilla_json(const std::string& miembros) {
    return "{\"tamaño_mm\": [140.0, 90.0], " + miembros + " \"campos\": {\"CALL\": {\"x_mm\": 10, \"y_mm\": 20}}}";
}

}  // namespace pruebas
