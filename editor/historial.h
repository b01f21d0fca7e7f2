#pragma once
// The editor's history of template changes, for undo and redo. Every step
// holds the whole template as the editor shows it, before and after: a step
// is undone by showing the state before it again. Templates have a few dozen
// fields at most, so whole copies are cheap and no step can be undone wrongly.

#include <QString>
#include <QUndoCommand>

#include "campos.h"
#include "plantilla/plantilla.h"

namespace editor {

struct EstadoEditor;

// Everything of the template the editor lets the user change, except its
// name (the name is the file's, set by Load and Save as), in the form the
// boxes hold it. Another kind of card item joins by adding its list here.
struct EstadoPlantilla {
    QString ancho;
    QString alto;
    QString grupo;
    QString espaciado;
    QString fondo;  // full path
    bool etiquetas = false;
    QString posicion;
    CamposData campos;
    // The template's `textos` and `lineas`, as lists of their members.
    cards::Plantilla textos = cards::Plantilla::array();
    cards::Plantilla lineas = cards::Plantilla::array();
    friend bool operator==(const EstadoPlantilla&, const EstadoPlantilla&) = default;
};

// The template as the window's boxes and lists hold it now.
EstadoPlantilla estado_actual(const EstadoEditor& e);
// Shows `estado` in every box and list, makes it the committed state and
// redraws. Records no step.
void aplicar_estado(EstadoEditor& e, const EstadoPlantilla& estado);

// One committed change: records a step from the last committed state to the
// one shown now, unless they are equal. Called when a cell is committed, a
// drag released, a field added or removed, an entry committed on Return or
// focus loss, a check or radio clicked.
void confirmar_cambio(EstadoEditor& e);
// A new history from what is shown now: after a Load, and at the start.
void empezar_historial(EstadoEditor& e);
// Commits what is pending and makes it the saved state.
void marcar_guardado(EstadoEditor& e);
// Whether the template differs from what was last loaded or saved: the
// history is away from its saved step, or a box holds text not yet committed.
bool hay_cambios(const EstadoEditor& e);

}  // namespace editor
