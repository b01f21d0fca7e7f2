// The PDF's drawing painted with Qt: an image of a card against the same
// card of the PDF rendered by poppler.

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

#include "adif/qso.h"
#include "carpeta_temporal.h"
#include "diferencia_imagen.h"
#include "pintor_imagenes.h"
#include "plantilla_prueba.h"
#include "qr_leido.h"
#include "sistema/rutas.h"
#include "tarjeta/dibujo_tarjetas.h"

namespace {

using cards::Plantilla;

// The images' default resolution.
constexpr double PPP = 300;

// A card in fonts the install script provides, with a line, a fixed text and
// a QR code: no default font of the machine is drawn.
Plantilla plantilla_con(double x_call_mm) {
    Plantilla campos = Plantilla::object();
    campos["CALL"] = pruebas::colocacion(x_call_mm, 20, "DejaVu Sans", 24);
    campos["QSO_DATE"] = pruebas::colocacion(10, 50, "DejaVu Sans", 10);
    campos["MODE"] = pruebas::colocacion(60, 50, "DejaVu Serif", 10);
    campos["QR"] = Plantilla::object({{"x_mm", 105}, {"y_mm", 10}, {"lado_mm", 25}});
    Plantilla p = pruebas::plantilla_tarjeta(campos);
    p["textos"] = Plantilla::array({Plantilla::object(
        {{"texto", "Confirmando QSO"}, {"x_mm", 10}, {"y_mm", 80}, {"fuente", "DejaVu Sans"}, {"size", 9}})});
    p["lineas"] = Plantilla::array(
        {Plantilla::object({{"x1_mm", 5}, {"y1_mm", 40}, {"x2_mm", 135}, {"y2_mm", 40}, {"grosor_pt", 1.5}})});
    return p;
}

const std::vector<cards::Grupo> GRUPOS{{cards::Qso{{"CALL", "EA8/QB3W"}, {"QSO_DATE", "20250106"}, {"MODE", "FT8"}},
                                        cards::Qso{{"CALL", "EA8/QB3W"}, {"QSO_DATE", "20250107"}, {"MODE", "SSB"}}}};

std::vector<QImage> pintar(const Plantilla& plantilla) {
    std::vector<QImage> imagenes;
    cards::OpcionesDibujo op;
    op.lienzo = [&](double ancho, double alto, const std::string&) {
        return std::make_unique<pintor::PintorImagenes>(ancho, alto, PPP, [&](QImage&& img, std::size_t) {
            imagenes.push_back(std::move(img));
        });
    };
    const auto fallo = cards::dibujar_pdf(GRUPOS, plantilla, "", op);
    EXPECT_FALSE(fallo) << (fallo ? fallo->texto : "");
    return imagenes;
}

TEST(PintorQt, LaImagenEsLaTarjetaDelPdf) {
    pruebas::CarpetaTemporal carpeta;
    const auto pdf = carpeta / "tarjeta.pdf";
    ASSERT_FALSE(cards::dibujar_pdf(GRUPOS, plantilla_con(10), cards::ruta_a_utf8(pdf)));
    const pruebas::PaginaRenderizada pagina = pruebas::renderizar_pagina(pdf, 0, PPP);

    const std::vector<QImage> igual = pintar(plantilla_con(10));
    ASSERT_EQ(igual.size(), 1u);
    EXPECT_EQ(igual[0].width(), pagina.ancho);
    EXPECT_EQ(igual[0].height(), pagina.alto);
    const double parecida = pruebas::diferencia_bloques(igual[0], pagina);

    // The call moved by 1 mm is another card.
    const std::vector<QImage> movida = pintar(plantilla_con(11));
    ASSERT_EQ(movida.size(), 1u);
    const double distinta = pruebas::diferencia_bloques(movida[0], pagina);
    EXPECT_LT(parecida, 2.0);
    EXPECT_GT(distinta, 3 * parecida);
    // The QR code reads back from the image as from the PDF.
    EXPECT_EQ(pruebas::leer_qr(pruebas::como_pagina(igual[0], PPP)), pruebas::leer_qr(pagina));
}

}  // namespace
