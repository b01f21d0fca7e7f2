/*
 * Records template edits as steps on a QUndoStack, each holding two whole snapshots. Boxes and
 * lists change first; confirmar_cambio then compares a fresh snapshot with `confirmado` and pushes
 * a step if they differ. Undo and redo write a snapshot back through aplicar_estado. `confirmado`
 * must match the history's current step, since it becomes the next step's "before".
 */
#include "historial.h"

#include <utility>

#include <QLineEdit>
#include <QUndoStack>

#include "estado_editor.h"
#include "reglas_editor.h"

namespace editor {

namespace {

// A step of the history: it shows one whole state or the other. The first
// redo comes as the step is recorded, when its state is already shown.
class PasoPlantilla : public QUndoCommand {
public:
    PasoPlantilla(EstadoEditor& e, EstadoPlantilla antes, EstadoPlantilla despues)
        : e_(e), antes_(std::move(antes)), despues_(std::move(despues)) {}

    void undo() override { aplicar_estado(e_, antes_); }
    void redo() override {
        if (recien_hecho_) {
            recien_hecho_ = false;
            return;
        }
        aplicar_estado(e_, despues_);
    }

private:
    EstadoEditor& e_;
    EstadoPlantilla antes_;
    EstadoPlantilla despues_;
    bool recien_hecho_ = true;
};

}  // namespace

EstadoPlantilla estado_actual(const EstadoEditor& e) {
    EstadoPlantilla s;
    s.ancho = e.caja_ancho ? e.caja_ancho->text() : QString();
    s.alto = e.caja_alto ? e.caja_alto->text() : QString();
    s.grupo = e.qsos_por_tarjeta.get();
    s.espaciado = e.separacion_qsos_mm.get();
    s.fondo = e.ruta_fondo_completa;
    s.etiquetas = e.imprimir_etiquetas.get();
    s.posicion = e.posicion_etiqueta.get();
    s.campos = e.datos_campos;
    s.textos = e.textos;
    s.lineas = e.lineas;
    return s;
}

void aplicar_estado(EstadoEditor& e, const EstadoPlantilla& s) {
    // Without this, the next confirmar_cambio would see the restored values as a new edit and push
    // a step for the undo itself. Unlike estado_actual, this function needs both size boxes and
    // actualizar_treeview to be set.
    e.confirmado = s;
    e.caja_ancho->setText(s.ancho);
    e.caja_alto->setText(s.alto);
    e.qsos_por_tarjeta.set(s.grupo);
    e.separacion_qsos_mm.set(s.espaciado);
    e.ruta_fondo_completa = s.fondo;
    e.ruta_fondo.set(abreviar_ruta(s.fondo));
    e.imprimir_etiquetas.set(s.etiquetas);
    e.posicion_etiqueta.set(s.posicion);
    e.datos_campos = s.campos;
    e.textos = s.textos;
    e.lineas = s.lineas;
    if (e.actualizar_textos_lineas) e.actualizar_textos_lineas();
    e.actualizar_treeview();
}

void confirmar_cambio(EstadoEditor& e) {
    if (!e.historial) return;
    EstadoPlantilla ahora = estado_actual(e);
    if (ahora == e.confirmado) return;
    auto* paso = new PasoPlantilla(e, e.confirmado, ahora);
    e.confirmado = std::move(ahora);
    // The stack takes ownership of the step, deletes any undone steps ahead of it and calls its
    // redo at once.
    e.historial->push(paso);
}

void empezar_historial(EstadoEditor& e) {
    e.confirmado = estado_actual(e);
    if (e.historial) {
        e.historial->clear();
        e.historial->setClean();
    }
    if (e.actualizar_deshacer) e.actualizar_deshacer();
}

void marcar_guardado(EstadoEditor& e) {
    // Commit first: a step pushed after setClean would leave the history unclean straight after a
    // save.
    confirmar_cambio(e);
    if (e.historial) e.historial->setClean();
}

bool hay_cambios(const EstadoEditor& e) {
    // Undoing back to the saved step counts as unchanged again; without a history only the
    // comparison decides.
    return (e.historial && !e.historial->isClean()) || !(estado_actual(e) == e.confirmado);
}

}  // namespace editor
