#pragma once
// The template editor window.

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "adif/log_leido.h"
#include "ajustes_programa.h"
#include "sistema/plataforma.h"
#include "dialogos.h"

namespace editor {

inline constexpr char APP_TITLE[] = "Editor de Plantillas VELCARTA";
// The object name of every editor window.
inline constexpr char NOMBRE_VENTANA_EDITOR[] = "editor_plantillas";

// What an editor window needs from the program around it.
struct ContextoEditor {
    comun::Dialogos* dialogos = nullptr;
    cards::Plataforma* plataforma = nullptr;
    bool imagenes_disponibles = true;      // IMAGES_AVAILABLE
    comun::AjustesPrograma* ajustes = nullptr;  // the place on screen is remembered here
    // The log chosen in the main window, if any (UTF-8); may be empty.
    std::function<std::string()> ruta_log{};
    // The log the main window has already read, if any; null when it has
    // none. "Vista con el log" takes its QSOs and reads nothing.
    std::function<std::shared_ptr<const cards::LogLeido>()> log_de_la_ventana{};
    // The template to open (UTF-8); empty for a new one.
    std::string plantilla{};
    // Told after each save: the file the editor showed before it (empty for a
    // template never saved) and the file written, both UTF-8.
    std::function<void(const std::string& antes, const std::string& despues)> guardada{};
};

// Builds and shows one editor window owned by `root` (it closes with it); it
// is not modal. The window deletes itself when closed. Returned for tests.
// `contexto`'s dialogs and platform must outlive the window.
QWidget* abrir_editor(QWidget* root, const ContextoEditor& contexto);

struct EstadoEditor;
// The state of an editor window made by abrir_editor (for the canvas's
// handlers and tests); null for any other widget.
EstadoEditor* estado_de(QWidget* ventana);

// Whether an editor window made by abrir_editor holds changes not saved: its
// history is away from the state last loaded or saved, or a box holds text
// that differs from it; false for any other widget.
bool cambios_sin_guardar(const QWidget* ventana);

}  // namespace editor
