#pragma once
// What the editor's panels share: the look of their cards and buttons, and
// how an entry commits its text and shows whether Save takes it.

#include <QString>

#include "reglas_editor.h"

class QGridLayout;
class QGroupBox;
class QLineEdit;
class QWidget;

namespace editor {

struct EstadoEditor;
struct ValoresPlantilla;

// The gap between cards and around their contents, in pixels.
inline constexpr int MARGEN = 12;
// Secondary text: the background's path, the canvas's help line.
inline constexpr char COLOR_RUTA_FONDO[] = "#6b7280";

// The width of `caracteres` digits in `w`'s font, with room for its frame.
int ancho_caracteres(const QWidget* w, int caracteres);
// One card of the body; see the definition for `apila_hijos`.
QGroupBox* nueva_tarjeta(const QString& titulo, QWidget* padre, bool apila_hijos);
// The grid of a card: labels in column 0, values in column 1.
QGridLayout* rejilla_de_tarjeta(QGroupBox* frame);

// A number box and its value in the document follow each other: a change of
// the text writes the document (typing also redraws the card), and a value
// written elsewhere (undo, Load) shows in the box.
void enlazar_caja(EstadoEditor& e, QLineEdit* entrada, QString ValoresPlantilla::*valor);

// An entry's text is one committed change when Return is pressed in it or
// the focus leaves it; until then typing only redraws the preview.
void confirmar_al_salir(EstadoEditor& e, QLineEdit* entrada);
// A number box shows, as the user types, whether Save would take its text:
// a red frame and the reason in its tooltip when not.
void validar_al_teclear(QLineEdit* entrada, QWidget* marco, const ReglaCaja& regla);

}  // namespace editor
