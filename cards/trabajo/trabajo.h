#pragma once
// The generation job's logic: checks, reading, grouping, naming and the
// sequence of renderer calls. The GUI adds the progress window and the worker
// thread around it; the batch command calls it directly.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "adif/informe_lectura.h"
#include "adif/log_leido.h"
#include "adif/marcar_log.h"
#include "adif/qso.h"
#include "cola/cola_qsl.h"
#include "plantilla/plantilla.h"
#include "sistema/plataforma.h"
#include "tarjeta/dibujo_tarjetas.h"
#include "trabajo/formato_imagen.h"
#include "trabajo/mensaje.h"
#include "trabajo/resultado_trabajo.h"

namespace cards {

// What the GUI thread prepares before the worker starts; the worker alone
// uses it afterwards.
struct TrabajoPdf {
    // The whole log in log order. The worker lends the chosen QSOs to the
    // cards and puts them back in their places once they are drawn.
    std::vector<Qso> qsos;
    Plantilla plantilla;
    std::filesystem::path ruta_plantilla;  // where `plantilla` was read from
    bool modo_qsl = false;
    std::string pdf_salida;  // single-document mode
    std::string carpeta_salida;  // per-card mode
    // Per-card mode writes each card as an image of this format instead of
    // a PDF (painted by OpcionesTrabajo::lienzo_imagenes).
    std::optional<FormatoImagen> imagenes;
    // Single-document mode only: the cards go on these sheets. Per-card
    // mode keeps each card's own page size.
    std::optional<ImpresionResuelta> hoja;
    // Printing: the document is drawn on what this makes (pages of that
    // size in points) instead of being saved at pdf_salida, and no file is
    // written. Single-document mode only. Empty: a PDF.
    std::function<std::unique_ptr<Lienzo>(double ancho_pt, double alto_pt)> impresora;
    std::string nombre_impresora;  // as the messages name it

    // The QSL queue: what the user chose, and the log positions it keeps in
    // log order (empty: every QSO).
    ColaQsl cola;
    std::vector<std::size_t> seleccion;
    // QSOs left out as repeats of a card sent (the queue's sin_repetidas).
    std::size_t repetidas_fuera = 0;
    // The log as read: where it is, what the reader repaired, and what
    // identifies it when the QSOs sent are marked in it afterwards.
    std::filesystem::path ruta_log;
    InformeLectura informe;
    std::optional<HuellaLog> huella;  // none when the log changed while it was read
    std::string no_marcable;          // why it cannot be marked in place, or empty
};

// The first check of a job, before the output is chosen: both files must
// exist ("Faltan archivos").
std::optional<Mensaje> comprobar_archivos(const std::string& ruta_adif, const std::string& ruta_plantilla);

// A job ready for the worker, or the message of the check that stopped it.
using TrabajoPreparado = std::variant<TrabajoPdf, Mensaje>;

// The checks and reading that precede the worker, in their order: the files,
// the destination, the log, the queue's choice, the template. The shell has
// chosen the output before: a document in single-document mode (pdf_salida),
// a folder in per-card mode (carpeta_salida).
TrabajoPreparado preparar_trabajo(const std::string& ruta_adif, const std::string& ruta_plantilla,
                                  const std::optional<std::string>& pdf_salida,
                                  const std::optional<std::string>& carpeta_salida, bool modo_qsl,
                                  const ColaQsl& cola = {});

// The log of a job, read with its fingerprint when the queue asks for it
// (cola.tomar_huella), or the message that tells why it could not be read.
std::variant<LogLeido, Mensaje> leer_log_trabajo(const std::string& ruta_adif, bool tomar_huella);

// The same checks from the destination on, over a log already read: the
// shell has found the files (comprobar_archivos). The job takes the log's
// QSOs.
TrabajoPreparado preparar_trabajo(LogLeido log, const std::string& ruta_plantilla,
                                  const std::optional<std::string>& pdf_salida,
                                  const std::optional<std::string>& carpeta_salida, bool modo_qsl,
                                  const ColaQsl& cola = {});

struct OpcionesTrabajo {
    OpcionesDibujo render;
    // Each message of the job as it arises (the worker waits while it is
    // shown); may be empty. The result keeps them all the same.
    std::function<void(const Mensaje&)> avisar;
    // Cards drawn and cards in all, after each card; may be empty.
    std::function<void(std::size_t hechas, std::size_t total)> progreso;
    // When set, the job stops after the card being drawn: in per-card mode
    // the files made stay; one document is saved with the pages drawn.
    const std::atomic<bool>* cancelar = nullptr;
    // Per-card images (TrabajoPdf::imagenes): what one card is painted on,
    // for pages of that size in points. Page k goes to destino(k), which
    // names the file and throws with the reason when it may not be written
    // (an input of the job, a file that is not an image of that format).
    // The shell's, so that the core needs no Qt Gui; a job of images without
    // it throws std::invalid_argument.
    using DestinoPagina = std::function<std::filesystem::path(std::size_t pagina)>;
    std::function<std::unique_ptr<Lienzo>(double ancho_pt, double alto_pt, DestinoPagina destino)> lienzo_imagenes;
};

// The worker's body. The template is checked once before any card is
// drawn: a failure there (a group size below one too, or a card whose QR
// code cannot hold its content, "Error de plantilla") is one message and no
// card. A card never replaces a file the job reads nor a file that is not a
// PDF: it fails with the reason instead. In per-card mode a card
// that fails does not stop the others; the first failure has its message,
// and when more than one card failed one more message, "Tarjetas no
// guardadas", sums them up. The messages go to opciones.avisar as they arise
// and into the result's `mensajes`. Throws ErrorPlantilla for failures
// outside the renderer (a group size that cannot be converted, a template
// that is not an object).
ResultadoTrabajo generar(TrabajoPdf& trabajo, Plataforma& plataforma, const OpcionesTrabajo& opciones = {});

inline constexpr const char* TITULO_IMPRESION = "Impresión no válida";
inline constexpr const char* TEXTO_IMPRESION_POR_QSL =
    "Las tarjetas se imprimen en un solo documento: desmarca «Generar un PDF por QSL» para imprimirlas.";

// What a finished job made: the document, or the folder of per-card mode
// (empty for a print). The shell opens it before it announces the job.
const std::string& salida_trabajo(const TrabajoPdf& trabajo);

// End of a job that saved (or printed) every card, with a line about a background that
// was not found.
Mensaje anuncio_completado(const TrabajoPdf& trabajo, const ResultadoTrabajo& resultado);

// End of a job the user stopped: how many cards were saved (or printed) and
// where.
Mensaje anuncio_cancelado(const TrabajoPdf& trabajo, const ResultadoTrabajo& resultado);

// The line that tells that the template's background was not found or read.
std::string aviso_fondo(const ResultadoTrabajo& resultado);

// The first free label after a job on sheets that was completed or cancelled,
// counting the cards that went out; nothing for a job not on sheets, one that
// failed, or one whose template cannot be laid out.
std::optional<int> proxima_etiqueta_trabajo(const TrabajoPdf& trabajo, const ResultadoTrabajo& resultado);


}  // namespace cards
