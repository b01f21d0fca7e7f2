#pragma once
// The generation job as the GUI runs it: the checks and reading on the GUI
// thread, a modal progress window, and one worker thread around the core.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QThread>

#include "adif/log_leido.h"
#include "cola/cola_qsl.h"
#include "sistema/plataforma.h"
#include "dialogos.h"
#include "trabajo/resultado_trabajo.h"
#include "trabajo/trabajo.h"

class QSettings;
class QWidget;

namespace app {

// The workers started during a run, so that the program's end knows whether
// one is still busy. GUI thread only.
class RegistroTrabajos {
public:
    void anotar(QThread* hilo);
    // True while a worker is still running. Workers that have finished are
    // waited for here, which takes no time.
    bool hay_en_curso();

private:
    std::vector<QPointer<QThread>> hilos_;
};

// A job that saved every card: the log as read and what went onto each card,
// for recording what was sent.
struct TrabajoTerminado {
    cards::TrabajoPdf trabajo;
    cards::ResultadoTrabajo resultado;
};
using TrasCompletar = std::function<void(QWidget* ventana, std::shared_ptr<TrabajoTerminado> hecho)>;

struct EntornoTrabajo {
    // Called from the worker too: in the program the dialogs hand themselves
    // to the GUI thread; both must outlive any worker.
    comun::Dialogos* dialogos = nullptr;
    cards::Plataforma* plataforma = nullptr;
    RegistroTrabajos* registro = nullptr;  // may be null
    // The print choice ("Hoja e impresión") and the calibrations; null: one
    // card per page.
    QSettings* ajustes_impresion = nullptr;
    // Called after the completion message of a job that saved every card
    // (the program asks whether to record the QSOs as sent); may be empty.
    TrasCompletar tras_completar;
};

inline constexpr int ANCHO_PROGRESO = 360;
inline constexpr int ALTO_PROGRESO = 130;
inline constexpr int BAJADA_PROGRESO = 140;  // below the main window's inner top
// How often the progress window reads the worker's count.
inline constexpr int INTERVALO_PROGRESO_MS = 100;

// What the worker tells the progress window and what the window asks of it.
struct AvanceTrabajo {
    std::atomic<std::size_t> hechas{0};
    std::atomic<std::size_t> total{0};  // 0 until the cards are counted
    std::atomic<bool> cancelar{false};
};

// The progress window over `ventana`, modal for the whole program: the count
// of cards made ("1.234 / 26.389 tarjetas") and "Cancelar", which asks the
// worker to stop after the current card (as does closing the window).
// `imprime`: the job prints ("Imprimiendo...").
QWidget* crear_ventana_progreso(QWidget* ventana, std::shared_ptr<AvanceTrabajo> avance, bool imprime = false);

// Starts a job. Runs the checks and reading with their dialogs (asking where
// to save the document when it is not given); when they pass opens the
// progress window over `ventana` and starts the worker, then returns at once.
// The returned progress window is deleted when the job has ended, after the
// completion message if any. Nothing is returned when a check stopped the
// job. `log`, when given, is the log at ruta_adif as read before: the job
// copies its QSOs instead of reading the file again; null reads it.
QWidget* generar_pdf_desde_paths(QWidget* ventana, const EntornoTrabajo& entorno,
                                 const std::string& ruta_adif, const std::string& ruta_plantilla,
                                 const std::optional<std::string>& pdf_salida,
                                 const std::optional<std::string>& carpeta_salida, bool modo_qsl,
                                 const cards::ColaQsl& cola = {},
                                 std::shared_ptr<const cards::LogLeido> log = nullptr);

// Starts a print of the job at actual size, without a viewer: the same checks,
// reading, queue and print choice (sheet, start, marks, calibration) as a
// document, then the system's print dialog; when the user prints, the
// progress window and the worker as for a document, its pages going to the
// chosen printer, the same completion and, after it, `tras_completar`. No
// file is written. Nothing is returned when a check stopped the job or the
// print dialog was cancelled.
QWidget* imprimir_desde_paths(QWidget* ventana, const EntornoTrabajo& entorno, const std::string& ruta_adif,
                              const std::string& ruta_plantilla, const cards::ColaQsl& cola = {},
                              std::shared_ptr<const cards::LogLeido> log = nullptr);

// The same job writing one image per card into `carpeta` (per-card mode),
// painted and encoded as `imagen` asks.
QWidget* generar_imagenes_desde_paths(QWidget* ventana, const EntornoTrabajo& entorno, const std::string& ruta_adif,
                                      const std::string& ruta_plantilla, const std::string& carpeta,
                                      const cards::OpcionesImagen& imagen, const cards::ColaQsl& cola = {},
                                      std::shared_ptr<const cards::LogLeido> log = nullptr);

}  // namespace app
