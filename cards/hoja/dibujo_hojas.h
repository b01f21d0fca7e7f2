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
#include "plantilla/cara.h"
#include "plantilla/plantilla.h"

namespace cards {

class Lienzo;

// The layout of the template's cards on the chosen sheet. Throws ErrorHoja,
// or ErrorPlantilla for a template whose card size cannot be read.
DisposicionHoja disponer_tarjetas(const ImpresionResuelta& impresion, const Plantilla& plantilla);

inline constexpr double GROSOR_CONTORNO_PT = 0.5;
inline constexpr double GRIS_CONTORNO = 0.6;

// Puts a document's cards on sheets, one card after another in job order.
// With a back side, each sheet of fronts is followed by the sheet of their
// backs: the slots mirrored across the edge the sheet turns over on
// (disposicion_reverso) and the calibration's back offset applied.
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
    // Before card `indice` (from 0), on the side `cara`: ends the sheet
    // before when this side goes on another (the next sheet, or the back of
    // the open one), draws a new sheet's cut marks, and clips to the card's
    // slot.
    Origen empezar_tarjeta(Lienzo& lienzo, std::size_t indice, Cara cara = Cara::anverso);
    // After the card: the clip is removed.
    void terminar_tarjeta(Lienzo& lienzo);
    // Ends the last sheet.
    void terminar(Lienzo& lienzo);

    const DisposicionHoja& disposicion() const { return d_; }

private:
    // Draws the open sheet's outlines, last so that no card covers them, and
    // ends the page.
    void cerrar_hoja(Lienzo& lienzo);

    // The layout and calibration of a side's sheets.
    const DisposicionHoja& disposicion(Cara cara) const { return cara == Cara::reverso ? reverso_ : d_; }
    // Sets the side's calibration as the page transform of the sheets that follow.
    void calibrar(Lienzo& lienzo, Cara cara);

    DisposicionHoja d_;
    DisposicionHoja reverso_;
    Calibracion calibracion_;
    std::optional<std::size_t> hoja_abierta_;
    Cara cara_abierta_ = Cara::anverso;     // of the open sheet
    Cara cara_calibrada_ = Cara::anverso;  // whose calibration the page transform is
    std::vector<int> huecos_usados_;  // on the open sheet
};

// Writes the test sheet as a PDF at `ruta_pdf` (replaced only once the new
// file is complete), black lines and Helvetica text, with the back page
// after the front when `reverso` is given (same size). Throws ErrorPdf.
void escribir_hoja_prueba(const HojaPrueba& hoja, const std::string& ruta_pdf, const HojaPrueba* reverso = nullptr);

}  // namespace cards
