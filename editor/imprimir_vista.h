#pragma once
// The editor's print: the card the PDF preview renders, on paper at actual
// size, without a viewer.

#include "dialogos.h"
#include "vista_previa.h"

namespace editor {

// Asks for a printer (the system's print dialog) and prints on it the sample
// card(s) "⟲ Vista previa PDF" renders, each page at the card's size. A value
// that is not a number ends it before the dialog, with an error "Vista
// previa" that gives the reason; a failure of the drawing is shown with its
// title.
void imprimir_vista(const DatosVista& datos, comun::Dialogos& dialogos);

}  // namespace editor
