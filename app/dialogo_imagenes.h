#pragma once
// The choice of format, resolution and JPEG quality of "Una imagen por
// tarjeta".

#include <QString>

#include <optional>

#include "trabajo/formato_imagen.h"

class QDialog;
class QWidget;

namespace app {

// The dialog, not yet shown, with `actuales` chosen: "formato_imagen_combo",
// "ppp_imagen_spin", "calidad_imagen_spin" (only for JPEG).
QDialog* crear_dialogo_imagenes(QWidget* padre, const cards::OpcionesImagen& actuales);
// What the dialog shows as chosen.
cards::OpcionesImagen opciones_del_dialogo(QDialog* dialogo);
// Asks modally; nothing when cancelled.
std::optional<cards::OpcionesImagen> pedir_opciones_imagen(QWidget* padre, const cards::OpcionesImagen& actuales);

// The button's text for a choice: "PNG · 300 ppp", "JPEG · 300 ppp · 90 %".
QString resumen_imagen(const cards::OpcionesImagen& opciones);

}  // namespace app
