/*
 * Turns mouse and key events on the preview into moves of template items. A press selects an item
 * and notes where it was, each mouse move works out a new position from that start and redraws,
 * and the release commits the whole drag once; an arrow key moves and commits in one go. The
 * selection lives in the editor's state, while the drag under way belongs to the mouse handler. A
 * drag remembers a kind and a key instead of a scene item, so it does not depend on one surviving
 * the redraws it causes.
 */
#include "arrastre.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPen>

#include "estado_editor.h"
#include "filtro_eventos.h"
#include "vista_previa.h"

namespace editor {

namespace {

constexpr double MARGEN_SELECCION_PX = 2;
constexpr double MARGEN_AGARRE_PX = 3;
const QColor& color_seleccion() { static const QColor c(0xE1, 0x1D, 0x48); return c; }

// An item without this data gives an empty string, which is how the code below tells that it
// cannot be moved.
QString tipo_de(const QGraphicsItem* item) { return item->data(DATO_TIPO_ARRASTRE).toString(); }
QString clave_de(const QGraphicsItem* item) { return item->data(DATO_CLAVE_ITEM).toString(); }

// The topmost movable item under a point of the scene; failing that, one
// within a few pixels of it, so that a thin line can be picked up.
const QGraphicsItem* movible_en(const QGraphicsView* canvas, QPointF punto) {
    if (!canvas->scene()) return nullptr;
    // items() lists from the top of the stack down, so the first match is the topmost. The
    // selection frame carries no kind and is passed over.
    for (const QGraphicsItem* item : canvas->scene()->items(punto))
        if (!tipo_de(item).isEmpty()) return item;
    // A press at (100, 50) searches the square from (97, 47) to (103, 53). This runs second so
    // that a line nearby does not win over the item right under the pointer.
    const QPointF margen(MARGEN_AGARRE_PX, MARGEN_AGARRE_PX);
    for (const QGraphicsItem* item : canvas->scene()->items(QRectF(punto - margen, punto + margen)))
        if (!tipo_de(item).isEmpty()) return item;
    return nullptr;
}

// A drag under way: what is moved, from where, and whether it moved yet.
struct Arrastre {
    SeleccionLienzo que;
    // Both starting points stay fixed during the drag: the item's position in millimetres and the
    // pointer's in scene coordinates.
    QPointF inicio_mm;
    QPointF inicio_px;
    bool movido = false;
};

}  // namespace

// With a step of 0.5, 12.34 becomes 12.5; with 0.1 it becomes 12.3, and -0.3 becomes 0. `paso`
// must be above zero, and a step finer than a tenth would be lost in the second rounding.
QPointF ajustar_posicion(QPointF mm, double paso) {
    const auto redondear = [paso](double v) {
        const double r = std::round(v / paso) * paso;
        // Back to the nearest tenth, so 12.3 is stored as 12.3 and not 12.300000000000001.
        return std::max(0.0, std::round(r * 10) / 10);
    };
    return {redondear(mm.x()), redondear(mm.y())};
}

void instalar_arrastre(EstadoEditor& e, QGraphicsView* canvas) {
    canvas->setFocusPolicy(Qt::ClickFocus);
    canvas->setToolTip(QString::fromUtf8(TEXTO_AYUDA_ARRASTRE));
    // On the heap because the handler runs long after this function has returned. An empty
    // optional means no drag is under way.
    auto arrastre = std::make_shared<std::optional<Arrastre>>();

    // The selection is stored before al_seleccionar runs, so the callback already finds the new
    // one.
    const auto seleccionar = [&e](SeleccionLienzo s) {
        e.seleccion = std::move(s);
        if (e.al_seleccionar) e.al_seleccionar();
        marcar_seleccion(e.lienzo_vista, e.seleccion);
    };
    const auto movible = [&e](const SeleccionLienzo& s) -> const Arrastrable* {
        const auto it = e.arrastrables.find(s.tipo);
        return it == e.arrastrables.end() ? nullptr : &it->second;
    };

    // The view's viewport receives the mouse events, while the keys go to the view itself, hence
    // the two bindings.
    vincular(canvas->viewport(), [&e, canvas, arrastre, seleccionar, movible](QEvent* ev) {
        if (e.destruyendo) return false;
        switch (ev->type()) {
        case QEvent::MouseButtonPress: {
            const auto* raton = static_cast<QMouseEvent*>(ev);
            if (raton->button() != Qt::LeftButton) return false;
            canvas->setFocus(Qt::MouseFocusReason);
            const QPointF punto = canvas->mapToScene(raton->position().toPoint());
            const QGraphicsItem* item = movible_en(canvas, punto);
            if (!item) {
                arrastre->reset();
                seleccionar({});
                return true;
            }
            SeleccionLienzo s{tipo_de(item), clave_de(item)};
            // An item of an unregistered kind, or whose key has no position, is still selected but
            // starts no drag. The drag takes its copy of `s` before the selection moves it away.
            arrastre->reset();
            if (const Arrastrable* a = movible(s))
                if (const auto inicio = a->posicion(s.clave)) *arrastre = Arrastre{s, *inicio, punto, false};
            seleccionar(std::move(s));
            return true;
        }
        case QEvent::MouseMove: {
            if (!*arrastre) return false;
            const auto* raton = static_cast<QMouseEvent*>(ev);
            Arrastre& a = **arrastre;
            const double px_por_mm = escala_lienzo(canvas);
            const Arrastrable* destino = movible(a.que);
            if (!destino || px_por_mm <= 0) return true;
            // Measured from the press and not from the last event, so roundings do not add up. At
            // 4 px per mm, 10 px to the right are 2.5 mm: an item at 12.3 goes to 14.8, or to 15.0
            // with Ctrl, which snaps the position and not the distance.
            const QPointF delta = (canvas->mapToScene(raton->position().toPoint()) - a.inicio_px) / px_por_mm;
            const double paso = raton->modifiers().testFlag(Qt::ControlModifier) ? PASO_AJUSTE_MM : PASO_MM;
            const QPointF nueva = ajustar_posicion(a.inicio_mm + delta, paso);
            // Pointer movement smaller than a step ends here, without a redraw.
            if (destino->posicion(a.que.clave) == nueva) return true;
            sin_escapar_redibujo(e, "Mover el elemento", [&] {
                destino->mover(a.que.clave, nueva);
                // Set after mover has returned, so a plain click, or a move that throws, does not
                // by itself lead to a history step.
                a.movido = true;
                e.actualizar_lienzo_vista();
            });
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!*arrastre) return false;
            // Read before the reset, which destroys the drag it belongs to.
            const bool movido = (*arrastre)->movido;
            arrastre->reset();
            // One drag, one step of the history.
            if (movido) e.set_changed_and_refresh();
            return true;
        }
        default:
            return false;
        }
    });

    vincular(canvas, [&e, movible](QEvent* ev) {
        if (e.destruyendo || ev->type() != QEvent::KeyPress) return false;
        const auto* tecla = static_cast<QKeyEvent*>(ev);
        QPointF direccion;
        switch (tecla->key()) {
        case Qt::Key_Left: direccion = {-1, 0}; break;
        case Qt::Key_Right: direccion = {1, 0}; break;
        case Qt::Key_Up: direccion = {0, -1}; break;
        case Qt::Key_Down: direccion = {0, 1}; break;
        default: return false;
        }
        const Arrastrable* a = movible(e.seleccion);
        if (!a) return true;
        const auto desde = a->posicion(e.seleccion.clave);
        if (!desde) return true;
        const double paso = tecla->modifiers().testFlag(Qt::ShiftModifier) ? PASO_GRANDE_MM : PASO_MM;
        // Rounded to 0.1 mm even with Shift, so the tenths survive: 12.3 goes to 13.3, not to 13.
        // At the card's edge, 0 minus a step comes back as 0 and the next line skips the commit.
        const QPointF nueva = ajustar_posicion(*desde + direccion * paso, PASO_MM);
        if (nueva == *desde) return true;
        sin_escapar_redibujo(e, "Mover el elemento", [&] {
            a->mover(e.seleccion.clave, nueva);
            e.set_changed_and_refresh();
        });
        return true;
    });
}

void marcar_seleccion(QGraphicsView* canvas, const SeleccionLienzo& seleccion) {
    QGraphicsScene* escena = canvas ? canvas->scene() : nullptr;
    if (!escena) return;
    // Old frames go first, so repeated calls leave one at most. items() returns a list of its own,
    // which makes removal inside the loop possible, and removeItem hands the item over, hence the
    // delete.
    for (QGraphicsItem* item : escena->items())
        if (item->data(DATO_ROL_ITEM).toString() == QLatin1String("seleccion")) {
            escena->removeItem(item);
            delete item;
        }
    if (seleccion.vacia()) return;
    QRectF caja;
    for (const QGraphicsItem* item : escena->items())
        if (tipo_de(item) == seleccion.tipo && clave_de(item) == seleccion.clave)
            caja = caja.united(item->sceneBoundingRect());
    // Nothing on the canvas matches, so no frame is drawn; the selection itself is kept.
    if (caja.isNull()) return;
    auto* marco = new QGraphicsRectItem(
        caja.adjusted(-MARGEN_SELECCION_PX, -MARGEN_SELECCION_PX, MARGEN_SELECCION_PX, MARGEN_SELECCION_PX));
    QPen pluma(color_seleccion(), 1, Qt::DashLine);
    // A cosmetic pen stays 1 pixel wide whatever the view's scale.
    pluma.setCosmetic(true);
    marco->setPen(pluma);
    marco->setBrush(Qt::NoBrush);
    marco->setData(DATO_ROL_ITEM, QStringLiteral("seleccion"));
    marco->setZValue(1);
    escena->addItem(marco);
}

}  // namespace editor
