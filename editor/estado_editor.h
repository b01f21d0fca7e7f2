#pragma once
// The state of one editor window, owned by the window for as long as it
// lives. The window's handlers are closures over it; the field table's
// builder (tabla_campos.h) fills in its part.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <QPointer>
#include <QString>

#include "adif/log_leido.h"
#include "arrastre.h"
#include "campos.h"
#include "guardia_eventos.h"
#include "guardia_redibujo.h"
#include "documento_plantilla.h"
#include "sistema/plataforma.h"
#include "dialogos.h"
#include "vista_previa.h"

class QComboBox;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QWidget;

namespace editor {

struct EstadoEditor {
    EstadoEditor() = default;
    EstadoEditor(const EstadoEditor&) = delete;
    EstadoEditor& operator=(const EstadoEditor&) = delete;

    // What the program around the window provides.
    comun::Dialogos* dialogos = nullptr;
    cards::Plataforma* plataforma = nullptr;
    bool imagenes_disponibles = true;

    // The template being edited: values, file, history, change notice.
    DocumentoPlantilla documento{};
    // Told after each save: the file in the header before it (empty for a
    // template never saved) and the file written.
    std::function<void(const std::filesystem::path& antes, const std::filesystem::path& despues)> al_guardar{};
    // Holds imagen_fondo_vista, the scaled background the canvas shows.
    std::shared_ptr<CacheFondoVista> cache_vista{};
    // The in-place cell editor open over the field table, if any.
    QPointer<QWidget> active_editor{};
    // The log's chosen path (from the main window) and, while "Vista con el
    // log" is ticked, every QSO of the log's first call sign in job order.
    std::function<std::string()> ruta_log{};
    // The log the main window has read, if any: used instead of reading one.
    std::function<std::shared_ptr<const cards::LogLeido>()> log_de_la_ventana{};
    std::optional<cards::Grupo> qsos_primera_llamada{};
    cards::Grupo primera_tarjeta{};

    // The add row's choice. A read-only drop-down shows only names of its
    // list, but the choice outlives an empty offer.
    QString campo_elegido{};

    // The item selected on the card, and how each kind of card item is moved.
    SeleccionLienzo seleccion{};
    TablaArrastre arrastrables{};

    // Redraws and drags show a failure once until a redraw finishes.
    GuardiaRedibujo guardia_redibujo{};

    // Set while the window is being destroyed: late events do nothing.
    bool destruyendo = false;

    QWidget* ventana = nullptr;
    QLineEdit* caja_nombre = nullptr;
    QLineEdit* caja_ancho = nullptr;
    QLineEdit* caja_alto = nullptr;
    QGraphicsView* lienzo_vista = nullptr;
    QTreeWidget* campos_tree = nullptr;
    QComboBox* selector_campo = nullptr;
    QPlainTextEdit* texto_info = nullptr;
    QLabel* etiqueta_fondo_no_encontrado = nullptr;

    // Operations shared by the window and the field table. The redraw
    // reports its own failures (see GuardiaRedibujo) and never throws.
    // set_changed_and_refresh: one committed change (a step of the history)
    // and a redraw.
    std::function<void()> set_changed_and_refresh{};
    std::function<void()> actualizar_lienzo_vista{};
    std::function<void()> actualizar_treeview{};
    std::function<void()> actualizar_campos_disponibles{};
    std::function<void()> destroy_active_editor{};
    // After the selection on the card changed: the table follows it.
    std::function<void()> al_seleccionar{};
    // Enables the undo and redo buttons for the history and what is typed.
    std::function<void()> actualizar_deshacer{};
    // Refills the "Textos y líneas" window's tables, when it is open.
    std::function<void()> actualizar_textos_lineas{};
};

// The editor's current values as the previews and Save read them. With a
// log's first call sign kept, its first card: as many of its QSOs as a card
// holds (one when the group box holds no number yet).
DatosVista datos_vista(EstadoEditor& e);

// Runs the work of one event of the window; a failure ends that event only,
// is shown through the window's dialogs ("No se pudo completar: <que>."),
// and the window stays usable. Returns whether the work finished.
template <typename F>
bool sin_escapar(const EstadoEditor& e, const std::string& que, F&& trabajo) noexcept {
    return comun::sin_escapar(e.dialogos, que, std::forward<F>(trabajo));
}

// A redraw or a drag step: as sin_escapar, but a failure that repeats is
// shown only once until a redraw finishes.
template <typename F>
bool sin_escapar_redibujo(EstadoEditor& e, const std::string& que, F&& trabajo) noexcept {
    return e.guardia_redibujo.intentar(e.dialogos, que, std::forward<F>(trabajo));
}

}  // namespace editor
