#pragma once
// Per-card images of a job: each card painted with the PDF's drawing at the
// chosen resolution, encoded, and written beside its file through
// ArchivoNuevo; the card's files are put in place when the card is saved.

#include <functional>
#include <memory>

#include "pdf/lienzo.h"
#include "trabajo/formato_imagen.h"
#include "trabajo/trabajo.h"

namespace pintor {

using FabricaImagenes =
    std::function<std::unique_ptr<cards::Lienzo>(double ancho_pt, double alto_pt, cards::OpcionesTrabajo::DestinoPagina destino)>;

// The lienzo factory for OpcionesTrabajo::lienzo_imagenes. Its lienzos share
// the decoded and scaled images (a background is decoded once a job). Each
// page is written in full to a temporary file beside destino(page) as soon
// as it is painted; guardar() checks each destination again (still nothing
// there, or an image of that format) and puts the files in place. A lienzo
// destroyed unsaved leaves nothing behind.
FabricaImagenes fabrica_imagenes(const cards::OpcionesImagen& opciones);

}  // namespace pintor
