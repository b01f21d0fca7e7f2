#pragma once
// The core's outcomes shown through the Dialogos of the program or of the
// batch command.

#include <string>
#include <vector>

#include "dialogos.h"
#include "tarjeta/dibujo_tarjetas.h"
#include "trabajo/mensaje.h"

namespace comun {

// One message as the dialog of its kind.
void presentar(const cards::Mensaje& mensaje, Dialogos& dialogos);

// Draws the document like dibujar_pdf and shows its failure, if any, as an
// error dialog; false then.
bool generar_pdf_con_dialogos(const std::vector<cards::Grupo>& qso_groups, const cards::Plantilla& plantilla,
                              const std::string& ruta_pdf, Dialogos& dialogos,
                              const cards::OpcionesDibujo& opciones = {});

}  // namespace comun
