#pragma once
// The main window: the choice of log and template, the output mode, the
// generate command and the editor button.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "adif/log_leido.h"
#include "ajustes_programa.h"
#include "cola/cola_qsl.h"
#include "editor_ventana.h"
#include "lector_segundo_plano.h"
#include "sistema/plataforma.h"
#include "dialogos.h"
#include "trabajo_gui.h"

class QSettings;
class QWidget;

namespace app {

// Optional components, settled once at start.
struct Componentes {
    bool imagenes_disponibles = true;      // IMAGES_AVAILABLE
};

// The job's entry as the main window calls it (generar_pdf_desde_paths), with
// the QSOs chosen in "QSOs a imprimir" and the log the window has read (the
// job reads nothing again).
using GenerarPdf = std::function<void(
    QWidget* ventana, const std::string& ruta_adif, const std::string& ruta_plantilla,
    const std::optional<std::string>& pdf_salida, const std::optional<std::string>& carpeta_salida,
    bool modo_qsl, const cards::ColaQsl& cola, std::shared_ptr<const cards::LogLeido> log)>;

// The print's entry as the main window calls it (imprimir_desde_paths): the
// same choice of QSOs and log as a document.
using ImprimirTrabajo = std::function<void(QWidget* ventana, const std::string& ruta_adif,
                                           const std::string& ruta_plantilla, const cards::ColaQsl& cola,
                                           std::shared_ptr<const cards::LogLeido> log)>;

// The job writing one image per card into a folder (generar_imagenes_desde_paths).
using GenerarImagenes = std::function<void(QWidget* ventana, const std::string& ruta_adif,
                                           const std::string& ruta_plantilla, const std::string& carpeta,
                                           const cards::OpcionesImagen& imagen, const cards::ColaQsl& cola,
                                           std::shared_ptr<const cards::LogLeido> log)>;

using CrearEditor = std::function<QWidget*(QWidget* root, const editor::ContextoEditor&)>;

struct ContextoVentana {
    comun::Dialogos* dialogos = nullptr;
    cards::Plataforma* plataforma = nullptr;  // the starting folder comes from here
    Componentes componentes;
    GenerarPdf generar_pdf_desde_paths;
    // Empty: "Imprimir…" is disabled.
    ImprimirTrabajo imprimir;
    // "Una imagen por tarjeta"; without it that output is disabled.
    GenerarImagenes generar_imagenes_desde_paths;
    CrearEditor abrir_editor = editor::abrir_editor;
    // Where folders and choices are remembered between runs; without it the
    // window remembers nothing.
    comun::AjustesPrograma* ajustes = nullptr;
    // ruta_recurso in the program.
    std::function<QString(const QString&)> recurso;
    // The print choice and the calibrations ("Hoja e impresión"); without
    // them its button is disabled.
    QSettings* ajustes_impresion = nullptr;
    // How the chosen log is read, off the GUI thread.
    LeerLog leer_log = [](const std::filesystem::path& ruta, const cards::ControlLectura& control) {
        return cards::leer_log(ruta, true, control);
    };
};

inline constexpr int ANCHO_VENTANA = 640;
inline constexpr int ALTO_VENTANA = 460;
inline constexpr int LADO_LOGO = 110;

// Builds the main window, not yet shown. It deletes itself when closed, and
// takes with it every window it owns (editors, progress window).
QWidget* crear_ventana_principal(const ContextoVentana& contexto);

// The log chosen in `ventana` as last read: the one reading that the reading
// line, "QSOs a imprimir", the job and the editor's "Vista con el log" share.
// None when no log is chosen, while it is read, when it could not be read or
// its reading was cancelled.
std::shared_ptr<const cards::LogLeido> log_de_la_ventana(QWidget* ventana);

// Whether `ventana` is reading its log now.
bool leyendo_log(QWidget* ventana);

// After `log` was marked in place: a main window whose chosen log is that
// file reads it again (the reading line, "QSOs a imprimir" and its counts
// follow). Anything else is left alone.
void releer_log_marcado(QWidget* ventana, const std::filesystem::path& log);

// What the program does after a job that saved every card: asks whether to
// record the QSOs as sent, over the window the job ran from, and has that
// window read its log again once it is marked in place. `dialogos` must
// outlive every question.
TrasCompletar preguntar_marcar_y_releer(comun::Dialogos& dialogos);

}  // namespace app
