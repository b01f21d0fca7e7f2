#pragma once
// The builders of the editor window's panels. Each makes its widgets, keeps
// the ones the handlers need in `e`, and binds them.

class QGroupBox;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace editor {

struct EstadoEditor;

// The header: title, the file worked on, Load, Save and Save as.
void construir_cabecera(EstadoEditor& e, QVBoxLayout* columna);
// "Datos del perfil": name, width, height and background.
void construir_datos_plantilla(EstadoEditor& e, QGroupBox* frame);
// "Agrupación de QSOs": QSOs per card and their spacing.
void construir_agrupacion(EstadoEditor& e, QGroupBox* frame);
// "Etiquetas de campos": whether field names print, and where.
void construir_etiquetas(EstadoEditor& e, QGroupBox* frame);
// The switch between the card's sides, "Anverso" and "Reverso", on the title
// line of the preview's card: the field table, the fixed texts and lines, the
// background and the canvas show and edit the side chosen.
inline constexpr char TEXTO_ANVERSO[] = "Anverso";
inline constexpr char TEXTO_REVERSO[] = "Reverso";
void construir_selector_lado(EstadoEditor& e, QGroupBox* tarjeta);
// Undo and redo: two buttons and the keys Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z
// (in a text box its own undo takes Ctrl+Z).
void construir_deshacer(EstadoEditor& e, QWidget* barra, QHBoxLayout* fila);

}  // namespace editor
