#pragma once
// The print dialog ("Hoja e impresión"): one card per page or cards on a sheet
// of paper or labels, cut marks, the start position and the printer
// calibration (dialogo_calibracion.h), with a live miniature of the sheet
// (miniatura_hoja.h). The choice is saved in the settings when the user
// accepts.

#include <cstddef>
#include <optional>

#include "hoja/existencias_etiquetas.h"

namespace comun {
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
    // Whether the loaded template has a back side: only then does the
    // duplex choice matter.
    bool reverso = false;
    // The number of cards of the job, when known.
    std::optional<std::size_t> tarjetas;
    // Asks where to write the calibration test sheet and tells the outcome;
    // without it the dialog offers no test sheet.
    comun::Dialogos* dialogos = nullptr;
};

// Without a template the miniature shows cards of the bureaus' size.
inline constexpr double TARJETA_SUPUESTA_ANCHO_MM = 140.0;
inline constexpr double TARJETA_SUPUESTA_ALTO_MM = 90.0;

// Builds the dialog, not yet shown; it deletes itself when closed.
QDialog* crear_dialogo_hoja(QWidget* padre, const ContextoDialogoHoja& contexto);

}  // namespace app
