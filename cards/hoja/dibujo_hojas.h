#pragma once
// Cards drawn on sheets of paper or labels: each page of the document is a
// sheet, each card sits at its slot and is clipped to it, the cut marks or
// outlines go around, and the printer's calibration moves and scales the
// whole sheet. Also the calibration test sheet as a document.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "hoja/calibracion.h"
#include "hoja/eleccion_impresion.h"
#include "hoja/hoja.h"
#include "plantilla/plantilla.h"

namespace cards {

class Lienzo;

// The layout of the template's cards on the chosen sheet. Throws ErrorHoja,
// or ErrorPlantilla for a template whose card size cannot be read.
DisposicionHoja disponer_tarjetas(const ImpresionResuelta& impresion, const Plantilla& plantilla);

inline constexpr double GROSOR_CONTORNO_PT = 0.5;
inline constexpr double GRIS_CONTORNO = 0.6;

// Puts a document's cards on sheets, one card after another in job order.
class ColocadorHojas {
public:
    ColocadorHojas(DisposicionHoja disposicion, const Calibracion& calibracion);

    // The page size of every sheet, in points.
    double ancho_pt() const;
    double alto_pt() const;
    // Sets the calibration as the lienzo's page transform; call before the
    // first card.
    void preparar(Lienzo& lienzo) const;

    // Where a card's bottom-left corner goes, in PDF points.
    struct Origen {
        double x = 0, y = 0;
    };
    // Before card `indice` (from 0): ends the sheet before when this card
    // goes on the next one, draws a new sheet's cut marks, and clips to the
    // card's slot.
    Origen empezar_tarjeta(Lienzo& lienzo, std::size_t indice);
    // After the card: the clip is removed.
    void terminar_tarjeta(Lienzo& lienzo);
    // Ends the last sheet.
    void terminar(Lienzo& lienzo);

    const DisposicionHoja& disposicion() const { return d_; }

private:
    // Draws the open sheet's outlines, last so that no card covers them, and
    // ends the page.
    void cerrar_hoja(Lienzo& lienzo);

    DisposicionHoja d_;
    Calibracion calibracion_;
    std::optional<std::size_t> hoja_abierta_;
    std::vector<int> huecos_usados_;  // on the open sheet
};

// Writes the test sheet as a PDF at `ruta_pdf` (replaced only once the new
// file is complete), black lines and Helvetica text. Throws ErrorPdf.
void escribir_hoja_prueba(const HojaPrueba& hoja, const std::string& ruta_pdf);

}  // namespace cards
