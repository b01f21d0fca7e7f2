#pragma once
// The print dialog ("Hoja e impresión"): one card per page or cards on a sheet
// of paper or labels, cut marks, the start position and the printer
// calibration, with a live miniature of the sheet. The choice is saved in the
// settings when the user accepts.

#include <cstddef>
#include <functional>
#include <optional>

#include "hoja/calibracion.h"
#include "hoja/existencias_etiquetas.h"

#include <QPointF>
#include <QSize>

namespace cards {
class Dialogos;
}

class QDialog;
class QSettings;
class QWidget;

namespace app {

struct ContextoDialogoHoja {
    QSettings* ajustes = nullptr;  // the choice and the calibrations live here
    cards::Existencias existencias;
    // The loaded template's card size, when there is one.
    std::optional<double> tarjeta_ancho_mm;
    std::optional<double> tarjeta_alto_mm;
    // The number of cards of the job, when known.
    std::optional<std::size_t> tarjetas;
    // Asks where to write the calibration test sheet and tells the outcome;
    // without it the dialog offers no test sheet.
    cards::Dialogos* dialogos = nullptr;
};

// Without a template the miniature shows cards of the bureaus' size.
inline constexpr double TARJETA_SUPUESTA_ANCHO_MM = 140.0;
inline constexpr double TARJETA_SUPUESTA_ALTO_MM = 90.0;
inline constexpr int ANCHO_MINIATURA = 260;
inline constexpr int ALTO_MINIATURA = 300;

// Where a point of a sheet falls in a miniature of `tamano` pixels: the sheet
// centred and as large as fits.
QPointF punto_miniatura(double ancho_hoja_mm, double alto_hoja_mm, QSize tamano, double x_mm, double y_mm);

// Builds the dialog, not yet shown; it deletes itself when closed.
QDialog* crear_dialogo_hoja(QWidget* padre, const ContextoDialogoHoja& contexto);

// The editor of one named calibration, offsets and scales typed or worked out
// from the crosshairs measured on the test sheet of a `ancho_hoja_mm` ×
// `alto_hoja_mm` paper. `guardada` is called with the calibration saved.
QDialog* crear_dialogo_calibracion(QWidget* padre, QSettings* ajustes, const cards::Calibracion& inicial,
                                   double ancho_hoja_mm, double alto_hoja_mm,
                                   std::function<void(const cards::Calibracion&)> guardada);

}  // namespace app
