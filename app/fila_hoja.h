#pragma once
// The main window's way in to the print options: the "🖨️ Hoja e impresión…"
// button and, beside it, the current choice in a few words.

#include <functional>
#include <string>

#include <QString>

class QSettings;
class QWidget;

namespace comun {
class Dialogos;
}
namespace cards {
struct EleccionImpresion;
}  // namespace cards

namespace app {

// "Una tarjeta por página", "A4 · marcas de corte",
// "Etiquetas A4-70x37-3x8 · calibración «Mi láser»".
QString resumen_eleccion(const cards::EleccionImpresion& eleccion);

// The row: empty left half, the button and the choice on the right half.
// The button opens the print dialog over `ventana`; `plantilla` gives the
// loaded template's path (empty when none), whose card size the miniature
// shows. Without `ajustes` there is nothing to remember the choice in and the
// button is disabled.
QWidget* crear_fila_hoja(QWidget* padre, QWidget* ventana, QSettings* ajustes, comun::Dialogos* dialogos,
                         std::function<std::string()> plantilla);

}  // namespace app
