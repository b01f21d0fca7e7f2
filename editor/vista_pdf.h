#pragma once
// The template record built from the editor's values: as Save writes it, and
// as the PDF preview hands it to the card renderer; and the PDF preview.

#include <optional>
#include <string>
#include <vector>

#include "adif/qso.h"
#include "plantilla/plantilla.h"
#include "sistema/plataforma.h"
#include "dialogos.h"
#include "vista_previa.h"

class QWidget;

namespace editor {

// The template record as Save writes it, built from the editor's values: the
// name trimmed, 210 by 148 for empty sizes, the group size and spacing as
// read, each field's values with their JSON type (place, font, size, then
// the optional members it has in MIEMBROS_OPCIONALES order), then `textos` and
// `lineas` as they are when the template has some. Last, when the template
// has a back side, `reverso`: its fondo, campos, textos and lineas in that
// order, each when it holds something or the loaded back side had it, then
// the loaded back side's other members as they were. Throws
// std::invalid_argument when a width, height, group size or spacing is not a
// number, and cards::ErrorPlantilla for a field entry without a text name.
cards::Plantilla plantilla_del_editor(const DatosVista& datos);

// The template record the PDF preview hands to the renderer, built from the
// editor's values ("PREVIEW" for an empty name, 210 by 148 for empty sizes,
// a group size of at least 1, a spacing of 0 sent as 7.0) and its back side
// as Save writes it, so that the preview shows both sides. Throws
// std::invalid_argument when a width, height, group size or spacing is not a
// number, and cards::ErrorPlantilla for a field entry without a text name.
cards::Plantilla plantilla_de_vista(const DatosVista& datos);

// The sample card's QSOs the PDF preview draws: the log's QSOs the view
// shows, or sample QSOs for the template's rows (at most MAX_FILAS_PREVIEW).
std::vector<cards::Grupo> grupos_de_vista(const DatosVista& datos, const cards::Plantilla& plantilla);

// Renders one card of sample QSOs into a new temporary PDF and returns its
// path (UTF-8); opens nothing. A value that is not a number ends it before
// any file is made, with an error dialog "Vista previa" that gives the
// reason; nothing is returned then, nor when the renderer fails (its dialog
// has said why).
std::optional<std::string> generar_pdf_vista(const DatosVista& datos, comun::Dialogos& dialogos,
                                             cards::Plataforma& plataforma);

// "⟲ Vista previa PDF": the PDF of generar_pdf_vista shown in the editor's
// "Vista previa PDF" window (comun::mostrar_vista_pdf), made on first use and
// reloaded after. A PDF that cannot be shown gives an error dialog "Vista
// previa" with the reason.
void mostrar_pdf_vista(QWidget* editor, const DatosVista& datos, comun::Dialogos& dialogos,
                       cards::Plataforma& plataforma);

}  // namespace editor
