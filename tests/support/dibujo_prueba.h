#pragma once
// A test that draws cards into a PDF of its own scratch folder and keeps
// what the core reported.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "carpeta_temporal.h"
#include "mensajes_vistos.h"
#include "plantilla/plantilla.h"
#include "sistema/rutas.h"
#include "tarjeta/dibujo_tarjetas.h"

namespace pruebas {

class DibujoPrueba : public ::testing::Test {
protected:
    CarpetaTemporal carpeta;
    MensajesVistos mensajes;
    std::filesystem::path pdf = carpeta / "tarjetas.pdf";

    // Draws the cards into `pdf`: whether the document was made.
    bool generar(const std::vector<cards::Grupo>& grupos, const cards::Plantilla& plantilla,
                 cards::OpcionesDibujo op = {}) {
        return dibujado(cards::dibujar_pdf(grupos, plantilla, cards::ruta_a_utf8(pdf), op), mensajes);
    }
};

}  // namespace pruebas
