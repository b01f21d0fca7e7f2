#pragma once
// The editor of one named printer calibration: offsets and scales typed, or
// worked out from the crosshairs measured on the printed test sheet.

#include <functional>
#include <optional>

#include <QString>

#include "hoja/calibracion.h"

class QDialog;
class QDoubleSpinBox;
class QSettings;
class QWidget;

namespace app {

// How to measure the back, shown above its fields.
inline constexpr const char* DESPLAZAMIENTO_REVERSO_AYUDA =
    "Si su impresora desplaza el reverso de otra manera que el anverso: imprima la hoja de prueba con su "
    "página de reverso a doble cara, dé la vuelta a la hoja y, en esa cara, mida la cruz de arriba a la "
    "izquierda desde los bordes izquierdo y superior tal como la ve. La escala es la del anverso.";

// What the dialog shows for a calibration not worked out from a test sheet.
inline constexpr const char* ORIENTACION_SIN_INDICAR = "sin indicar (valores escritos a mano)";

// "vertical", "horizontal" or ORIENTACION_SIN_INDICAR: the test sheet's
// orientation a calibration was measured on.
QString texto_orientacion(const std::optional<cards::Orientacion>& o);

// A box of millimetres (or of `sufijo`) that takes "11,2" and "11.2" alike,
// whatever the locale.
QDoubleSpinBox* caja_mm(const char* nombre, double minimo, double maximo, QWidget* padre,
                        const QString& sufijo = QStringLiteral(" mm"));

// The editor of the calibration `inicial`, for the test sheet of a
// `ancho_hoja_mm` × `alto_hoja_mm` paper. `guardada` is called with the
// calibration saved in `ajustes`.
QDialog* crear_dialogo_calibracion(QWidget* padre, QSettings* ajustes, const cards::Calibracion& inicial,
                                   double ancho_hoja_mm, double alto_hoja_mm,
                                   std::function<void(const cards::Calibracion&)> guardada);

}  // namespace app
