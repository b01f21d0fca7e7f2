#pragma once
// The main window's way in to the print options: the "🖨️ Hoja e impresión…"
// button and, beside it, the current choice in a few words.

#include <cstddef>
#include <functional>
#include <optional>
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
// shows. `tarjetas`, given the template's QSOs per card, counts the cards the
// next job makes (nothing while no log is read), so the miniature can tell how
// many sheets it needs. Without `ajustes` there is nothing to remember the
// choice in and the button is disabled.
QWidget* crear_fila_hoja(QWidget* padre, QWidget* ventana, QSettings* ajustes, comun::Dialogos* dialogos,
                         std::function<std::string()> plantilla,
                         std::function<std::optional<std::size_t>(long long qsos_por_tarjeta)> tarjetas = {});

// Shows the saved choice again in the row of `ventana` (if it has one): a job
// on sheets has just moved its start to the next free label.
void refrescar_fila_hoja(QWidget* ventana);

}  // namespace app
