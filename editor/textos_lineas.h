#pragma once
// The fixed texts and lines of the side shown in the editor: the window
// "Textos y líneas" that lists and edits them (titled "Textos y líneas
// (reverso)" on the back), and the setters that move one (for the canvas's
// drag and the arrow keys).

#include <cstddef>

#include <QString>

#include "estado_editor.h"
#include "plantilla/plantilla.h"

class QPushButton;

namespace editor {

inline constexpr char NOMBRE_VENTANA_FIJOS[] = "textos_lineas_dialogo";

// A new fixed text and a new line, placed where a card of any size shows them.
cards::Plantilla texto_fijo_nuevo();
cards::Plantilla linea_nueva();

// The value a cell of the "textos" or "lineas" table stores under `clave`:
// positions a decimal number (comma or point), `size` a whole number of at
// least 1, `grosor_pt` a number above 0, `texto` and `font` the text as it
// is. Throws std::invalid_argument with a message that names the column.
cards::Plantilla valor_fijo(const char* clave, const QString& texto);

// Moves fixed text `indice` so its baseline starts at (x_mm, y_mm), and line
// `indice` by (dx_mm, dy_mm), both ends. Marks the template changed, redraws
// the canvas and the window's tables. An index out of range does nothing.
void mover_texto_fijo(EstadoEditor& e, std::size_t indice, double x_mm, double y_mm);
void mover_linea(EstadoEditor& e, std::size_t indice, double dx_mm, double dy_mm);

// Binds `abrir` to open (or raise) the window, owned by the editor's window.
// Sets e.actualizar_textos_lineas.
void construir_textos_lineas(EstadoEditor& e, QPushButton* abrir);

}  // namespace editor
