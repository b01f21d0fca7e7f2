#pragma once
// The template being edited: its values, the file it belongs to, the history
// of its committed changes and a notice to whoever shows it. The editor's
// widgets show the document and write to it; the canvas, the PDF preview and
// Save all read it through datos_vista(). It holds no widget.
//
// Every step of the history holds the whole template before and after it:
// templates have a few dozen items at most, so whole copies are cheap and no
// step can be undone wrongly.
//
// The card has two sides and the editor shows one at a time; the document
// says which. There is one history for both: undoing or redoing a step made
// on the side not shown first shows that side, so the user sees what changed.

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include "adif/qso.h"
#include "cara_plantilla.h"
#include "campos.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/plantilla.h"

namespace editor {

struct DatosVista;

// Everything of the template the user changes through the history (the name
// is the file's, set by Load and Save as, and stays out of it). The number
// boxes keep the text typed in them, which may not be a number yet; the
// document's typed reads say what that text stands for.
struct ValoresPlantilla {
    QString ancho;      // "Ancho (mm)"; empty stands for 210
    QString alto;       // "Alto (mm)"; empty stands for 148
    QString grupo{QStringLiteral("1")};
    QString espaciado{QStringLiteral("7.0")};
    bool etiquetas = false;
    QString posicion{QStringLiteral("arriba")};  // kept as loaded, any word
    CaraPlantilla anverso;
    CaraPlantilla reverso;
    // The back side's record as Load read it; null when the file had none.
    // Save keeps the members it had, those the editor does not know included.
    cards::Plantilla reverso_leido;

    CaraPlantilla& cara(Lado lado) { return lado == Lado::reverso ? reverso : anverso; }
    const CaraPlantilla& cara(Lado lado) const { return lado == Lado::reverso ? reverso : anverso; }
    // Whether Save writes a back side: the file had one, or the user put
    // something on it.
    bool tiene_reverso() const { return !reverso_leido.is_null() || !reverso.vacia(); }
    friend bool operator==(const ValoresPlantilla&, const ValoresPlantilla&) = default;
};

// What a notice tells its observers.
enum class CambioDocumento {
    valores,     // a value was written (typing, a click, a table, a drag)
    restaurado,  // the values were replaced whole (undo, redo, Load): show them all again
    historial,   // a step was recorded, undone or redone, or the saved step moved
    archivo,     // the template's file or name changed (Load, Save)
    lado,        // the other side of the card is shown now
};

class DocumentoPlantilla {
public:
    DocumentoPlantilla() = default;
    DocumentoPlantilla(const DocumentoPlantilla&) = delete;
    DocumentoPlantilla& operator=(const DocumentoPlantilla&) = delete;

    // --- values
    const ValoresPlantilla& valores() const { return valores_; }
    // Writes values (not yet a step of the history) and tells valores.
    void editar(const std::function<void(ValoresPlantilla&)>& cambio);
    // The side shown and edited, and what it holds.
    Lado lado() const { return lado_; }
    const CaraPlantilla& cara() const { return valores_.cara(lado_); }
    // Shows `lado` (tells lado when it is the other side); the values stay.
    void mostrar_lado(Lado lado);
    // Writes values of the side shown, as editar.
    void editar_cara(const std::function<void(CaraPlantilla&)>& cambio);
    // The name in the header's box, as typed.
    const QString& nombre() const { return nombre_; }
    void fijar_nombre(const QString& nombre);

    // Typed reads. The card's width and height in mm: the default for an empty
    // box, nothing when the box holds no number.
    std::optional<double> ancho_mm() const;
    std::optional<double> alto_mm() const;
    // The group size (decimals cut) and the spacing in mm; each throws
    // std::invalid_argument naming its box when that holds no number.
    long long grupo() const;
    double espaciado_mm() const;
    // Where labels go: nowhere when they are off or the position is neither word.
    cards::PosicionEtiqueta posicion_etiquetas() const;

    // --- file
    // The file last loaded or saved; a relative background is looked up beside
    // it first. Empty for a template not yet on disk.
    const QString& ruta() const { return ruta_; }
    // Load: the values, name and file read, and a new history; the front is
    // shown.
    void cargar(const QString& nombre, ValoresPlantilla valores, const QString& ruta);
    // Save: what is pending becomes a step, the file is `ruta` and this is
    // the saved state. `fondo` and `fondo_reverso`, when set, name the same
    // backgrounds from the new folder: not a change of the template.
    void guardado_en(const QString& ruta, const std::optional<QString>& fondo = std::nullopt,
                     const std::optional<QString>& fondo_reverso = std::nullopt);

    // --- history
    // One committed change: records a step from the state the last step left
    // to the values now, unless they are equal. Returns whether it did.
    bool confirmar();
    // A new history from the values now (at the start).
    void empezar();
    // Values written since the last step, not yet one.
    bool pendiente() const { return !(valores_ == confirmado_); }
    bool puede_deshacer() const { return indice_ > 0; }
    bool puede_rehacer() const { return indice_ < pasos_.size(); }
    // Shows the state before the last step again, or after the next one,
    // on the side the step changed (tells lado first when that is the other).
    void deshacer();
    void rehacer();
    // Whether the template differs from what was last loaded or saved: the
    // history is away from its saved step, or values are pending.
    bool hay_cambios() const { return guardado_ != indice_ || pendiente(); }

    // --- change notice
    // Observers run in the order they were added, after the change is made.
    void observar(std::function<void(CambioDocumento)> observador);

    // What the previews and Save read: the values, the name and the file.
    // `qsos`, when set and not empty, are the card's rows instead of the
    // sample (they must outlive the result).
    DatosVista datos_vista(const cards::Grupo* qsos = nullptr) const;

private:
    struct Paso {
        ValoresPlantilla antes;
        ValoresPlantilla despues;
    };

    void restaurar(const ValoresPlantilla& valores, std::optional<Lado> lado);
    void avisar(CambioDocumento cambio);

    Lado lado_ = Lado::anverso;
    QString nombre_{};
    QString ruta_{};
    ValoresPlantilla valores_{};
    ValoresPlantilla confirmado_{};  // what the last step left
    std::vector<Paso> pasos_{};
    std::size_t indice_ = 0;  // steps done
    // The step count at the last load or save; nothing once those steps are
    // gone (undone and replaced by new ones).
    std::optional<std::size_t> guardado_{0};
    std::vector<std::function<void(CambioDocumento)>> observadores_{};
};

}  // namespace editor
