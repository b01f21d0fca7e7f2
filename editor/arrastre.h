#pragma once
// Placing items on the live preview by hand: pick one up with the mouse and
// drop it elsewhere, or nudge the selected one with the arrow keys.
//
// Any kind of canvas item can join: its scene items carry the kind under
// DATO_TIPO_ARRASTRE and their key under DATO_CLAVE_ITEM (vista_previa.h),
// and the editor registers, for that kind, how to read and write the
// position of the item a key names. Items of one kind and key (a field's
// label and value) move together.

#include <functional>
#include <map>
#include <optional>

#include <QPointF>
#include <QString>

class QGraphicsView;

namespace editor {

struct EstadoEditor;

// Arrows move by 0.1 mm, by 1 mm with Shift; a drag moves in 0.1 mm steps,
// snapped to 0.5 mm while Ctrl is held.
inline constexpr double PASO_MM = 0.1;
inline constexpr double PASO_GRANDE_MM = 1.0;
inline constexpr double PASO_AJUSTE_MM = 0.5;
inline constexpr char TEXTO_AYUDA_ARRASTRE[] =
    "Arrastra un campo, un texto fijo o una línea para moverlo (con Ctrl, cada 0,5 mm). "
    "Flechas: 0,1 mm; Mayús+flechas: 1 mm. Ctrl+Z deshace.";
// What the editor's bottom bar has room for; the whole text is its tooltip.
inline constexpr char TEXTO_AYUDA_ARRASTRE_CORTO[] = "Arrastra para mover · flechas: 0,1 mm";

// The selected item on the card: its kind and key; empty when none.
struct SeleccionLienzo {
    QString tipo;
    QString clave;
    bool vacia() const { return tipo.isEmpty(); }
    friend bool operator==(const SeleccionLienzo&, const SeleccionLienzo&) = default;
};

// How the editor moves one kind of item. Positions are millimetres from the
// card's top-left corner, of the point the template stores (for a field, the
// start of its value's baseline).
struct Arrastrable {
    // The item's position, or nothing when the key names no movable item.
    std::function<std::optional<QPointF>(const QString& clave)> posicion;
    // Writes the new position (rounded, never negative) into the template
    // and shows it in the editor's own list; the caller redraws the canvas
    // and commits.
    std::function<void(const QString& clave, QPointF mm)> mover;
};
// The movable kinds, by the name their items carry.
using TablaArrastre = std::map<QString, Arrastrable>;

// A position after a move: each coordinate rounded to `paso` mm and kept at 0
// or more.
QPointF ajustar_posicion(QPointF mm, double paso);

// Binds the canvas: a press on a movable item selects it (and calls
// `e.al_seleccionar`), dragging moves it and the release commits one change;
// a press elsewhere clears the selection. The arrow keys nudge the selected
// item, one committed change each.
void instalar_arrastre(EstadoEditor& e, QGraphicsView* canvas);

// Frames the items of the selected kind and key on the canvas, as a dashed
// box (role "seleccion"). Called after each redraw.
void marcar_seleccion(QGraphicsView* canvas, const SeleccionLienzo& seleccion);

}  // namespace editor
