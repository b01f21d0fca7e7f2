#pragma once
// Templates for the tests: as records for the renderer, and as the text of a
// template file.

#include <string>

#include "plantilla/plantilla.h"

namespace pruebas {

// A field's placement: its value at (x_mm, y_mm) from the card's top-left
// corner, in `fuente` at `tamano` points.
cards::Plantilla colocacion(double x_mm, double y_mm, const std::string& fuente = "Helvetica", int tamano = 10);

// What a template says of its card, apart from the fields.
struct FormaTarjeta {
    std::string nombre = "Prueba";
    double ancho_mm = 140;
    double alto_mm = 90;
    bool etiquetas = true;             // imprimir_etiquetas
    std::string posicion = "arriba";   // posicion_etiqueta
    int por_tarjeta = 3;               // qso_group_size
};

// A whole template with every member written out: no background, 7 mm
// between a card's QSOs, and `campos`.
cards::Plantilla plantilla_tarjeta(cards::Plantilla campos, const FormaTarjeta& forma = {});

// The text of a template file: a 140 × 90 mm card with CALL at (10, 20) mm.
// `miembros` stand before the fields, each ending in a comma
// ("\"qso_group_size\": 1,").
std::string plantilla_json(const std::string& miembros = "");

}  // namespace pruebas
