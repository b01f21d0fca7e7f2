#pragma once
// The editor's field list: `datos_campos`, the template's fields in drawing order.

#include <vector>

#include "plantilla/plantilla.h"

namespace editor {

// A field entry: an object with the keys nombre, x_mm, y_mm, font and size.
// Values loaded from a file keep the JSON type the file had.
using CampoEntrada = cards::Plantilla;
using CamposData = std::vector<CampoEntrada>;

}  // namespace editor
