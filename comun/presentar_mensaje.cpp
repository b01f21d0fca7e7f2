/*
 * Turns results of the core into calls on the program's dialogs: one function picks the dialog by
 * the message's kind, the other draws the PDF and reports a failure.
 */
#include "presentar_mensaje.h"

namespace comun {

void presentar(const cards::Mensaje& mensaje, Dialogos& dialogos) {
    switch (mensaje.tipo) {
    case cards::TipoMensaje::error:
        dialogos.error(mensaje.titulo, mensaje.texto);
        break;
    case cards::TipoMensaje::aviso:
        dialogos.aviso(mensaje.titulo, mensaje.texto);
        break;
    case cards::TipoMensaje::info:
        dialogos.info(mensaje.titulo, mensaje.texto);
        break;
    }
}

bool generar_pdf_con_dialogos(const std::vector<cards::Grupo>& qso_groups, const cards::Plantilla& plantilla,
                              const std::string& ruta_pdf, Dialogos& dialogos, const cards::OpcionesDibujo& opciones) {
    // An empty result means that the PDF was drawn; otherwise it holds the title and text to show.
    const auto fallo = cards::dibujar_pdf(qso_groups, plantilla, ruta_pdf, opciones);
    // Outside any handler: the dialog may wait for the user.
    if (fallo) dialogos.error(fallo->titulo, fallo->texto);
    return !fallo;
}

}  // namespace comun
