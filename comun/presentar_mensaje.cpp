#include "presentar_mensaje.h"

namespace cards {

void presentar(const Mensaje& mensaje, Dialogos& dialogos) {
    switch (mensaje.tipo) {
    case TipoMensaje::error:
        dialogos.error(mensaje.titulo, mensaje.texto);
        break;
    case TipoMensaje::aviso:
        dialogos.aviso(mensaje.titulo, mensaje.texto);
        break;
    case TipoMensaje::info:
        dialogos.info(mensaje.titulo, mensaje.texto);
        break;
    }
}

bool generar_pdf_con_dialogos(const std::vector<Grupo>& qso_groups, const Plantilla& plantilla,
                              const std::string& ruta_pdf, Dialogos& dialogos, const OpcionesDibujo& opciones) {
    const auto fallo = dibujar_pdf(qso_groups, plantilla, ruta_pdf, opciones);
    // Outside any handler: the dialog may wait for the user.
    if (fallo) dialogos.error(fallo->titulo, fallo->texto);
    return !fallo;
}

}  // namespace cards
