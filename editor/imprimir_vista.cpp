/*
 * Prints the sample cards of the preview. The values are checked and turned into a template before
 * the print dialog opens, so bad input never gets as far as choosing a printer. The shared PDF
 * drawing routine then runs with a canvas factory that paints on the chosen printer.
 */
#include "imprimir_vista.h"

#include <QPrinter>

#include <memory>
#include <string>

#include "pdf/lienzo.h"
#include "pintor_impresora.h"
#include "presentar_mensaje.h"
#include "sistema/rutas.h"
#include "tarjeta/dibujo_tarjetas.h"
#include "vista_pdf.h"

namespace editor {

namespace {

constexpr const char* TITULO_VISTA_PREVIA = "Vista previa";
constexpr const char* TEXTO_SIN_CAMPOS = "Añade al menos un campo.";

}  // namespace

void imprimir_vista(const DatosVista& datos, comun::Dialogos& dialogos) {
    if (!datos.campos || datos.campos->empty()) {
        dialogos.aviso(TITULO_VISTA_PREVIA, TEXTO_SIN_CAMPOS);
        return;
    }
    cards::Plantilla plantilla;
    try {
        plantilla = plantilla_de_vista(datos);
    } catch (const std::exception& e) {
        dialogos.error(TITULO_VISTA_PREVIA, e.what());
        return;
    }
    auto impresora = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // Cancelling the dialog ends the print without a message.
    if (!dialogos.elegir_impresora(*impresora)) return;

    cards::OpcionesDibujo opciones;
    opciones.ruta_plantilla = cards::ruta_desde_utf8(datos.ruta_plantilla.toStdString());
    // The factory holds its own reference to the printer and hands it to each canvas, so the
    // printer lives as long as any of them; page sizes are in points.
    opciones.lienzo = [impresora](double ancho_pt, double alto_pt, const std::string&) -> std::unique_ptr<cards::Lienzo> {
        return std::make_unique<comun::PintorImpresora>(impresora, ancho_pt, alto_pt);
    };
    // One card or a few: drawn here, on the GUI thread.
    comun::generar_pdf_con_dialogos(grupos_de_vista(datos, plantilla), plantilla, "", dialogos, opciones);
}

}  // namespace editor
