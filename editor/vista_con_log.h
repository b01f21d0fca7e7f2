#pragma once
// "Vista con el log": the preview shows the first card of a log instead of
// the sample QSO.

class QHBoxLayout;
class QWidget;

namespace editor {

struct EstadoEditor;

// The log read for the preview: the QSOs of its first call sign in the
// job's order, kept in `e`. The log the main window has read is taken as it
// is; else the main window's log, or one chosen now, is read. False, after
// saying why, when there is none.
bool leer_primera_llamada(EstadoEditor& e);

// The check box "Vista con el log" in the bottom bar.
void construir_vista_con_log(EstadoEditor& e, QWidget* barra, QHBoxLayout* fila);

}  // namespace editor
