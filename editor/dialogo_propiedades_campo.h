#pragma once
// "Propiedades del campo": the options of one field entry beyond place, font
// and size (format, decimals, capitals, slashed zeros, once per card, a
// width to fit, lines of its own; the QR code's content, side and error
// correction). The entry ⇄ form conversion is pure; the dialog only shows it.

#include <cstddef>
#include <functional>
#include <vector>

#include <QString>

#include "campos.h"
#include "plantilla/opciones_campo.h"

class QDialog;
class QWidget;

namespace editor {

struct EstadoEditor;

inline constexpr char NOMBRE_DIALOGO_PROPIEDADES[] = "dialogo_propiedades_campo";
inline constexpr char TITULO_DIALOGO_PROPIEDADES[] = "Propiedades del campo";

// Which parts of the dialog a field shows. The QR code shows only its own;
// every other field the text options, a format when its class has formats
// and decimals when it is a number (either also when the entry already has
// one, so that it can be seen and cleared).
struct PartesPropiedades {
    bool formato = false;
    bool decimales = false;
    bool texto = false;  // capitals, slashed zeros, once, width and lines
    bool qr = false;
    // CALL and QSL_VIA are printed on the card's first row only, set or not.
    bool siempre_una_vez = false;
};
PartesPropiedades partes_propiedades(const CampoEntrada& entrada);

// One choice of a drop-down: the value stored ("" for none) and its text.
struct EleccionPropiedad {
    QString valor;
    QString texto;
    friend bool operator==(const EleccionPropiedad&, const EleccionPropiedad&) = default;
};
// The format drop-down of a field (upper-case name): first what it prints
// without one ("" ), then each format of its class, less the default one.
std::vector<EleccionPropiedad> formatos_ofrecidos(const QString& campo);
// "Como en el log" (""), then 0 to DECIMALES_MAX.
std::vector<EleccionPropiedad> decimales_ofrecidos();
// The four error correction levels, each with the share it can restore.
std::vector<EleccionPropiedad> correcciones_ofrecidas();

// The dialog's values, as its widgets hold them. Text boxes hold what is
// typed; empty stands for the member's default.
struct FormularioCampo {
    QString formato;        // a format, "" for the field's default
    QString decimales;      // "0".."9", "" for as the log holds it
    bool mayusculas = false;
    bool cero_tachado = false;
    bool una_vez = false;
    QString ancho_max_mm;   // "" for no width to fit
    QString tamano_min;     // points; "" for PARTE_TAMANO_MIN of the size
    bool multilinea = false;
    QString interlineado_mm;  // "" for INTERLINEADO_RELATIVO times the size
    QString contenido;      // the QR code's text; "" stands for the default
    QString lado_mm;
    QString correccion;
    friend bool operator==(const FormularioCampo&, const FormularioCampo&) = default;
};

// The form for an entry: its members as texts, the default format as "",
// and the QR code's defaults filled in where the entry has none.
FormularioCampo formulario_de_entrada(const CampoEntrada& entrada);

// The entry "Aceptar" writes. Only the members of the parts the field shows
// are touched: one whose value in the form is as formulario_de_entrada gave
// it stays exactly as it is; one changed to its default or to empty is
// removed; one set is written as JSON (numbers as numbers, flags as true).
// size_min goes with ancho_max_mm and interlineado_mm with multilinea: without
// them they are removed. The result is read as the core reads it
// (cards::leer_opciones_campo; the QR members as the QR code takes them):
// throws std::invalid_argument or cards::ErrorPlantilla with the message to
// show when a value is wrong.
CampoEntrada entrada_de_formulario(const CampoEntrada& entrada, const FormularioCampo& formulario);

// One line per option the entry has set ("Formato: DD-MMM-AAAA",
// "Mayúsculas"), for the tooltip of the field's name in the table; empty
// when it has none.
QString resumen_opciones(const CampoEntrada& entrada);

// The dialog for `entrada`, not yet shown; it deletes itself when closed.
// "Aceptar" calls `aceptada` with entrada_de_formulario's entry and closes,
// or shows the message of a wrong value and stays; "Cancelar" closes.
QDialog* crear_dialogo_propiedades(QWidget* padre, const CampoEntrada& entrada,
                                   std::function<void(const CampoEntrada&)> aceptada);

// Opens the dialog, window-modal over the editor, for field `indice` of the
// side shown. What "Aceptar" changes is one step of the history. Returns the
// dialog, or nullptr when there is no such field.
QDialog* abrir_propiedades_campo(EstadoEditor& e, std::size_t indice);

}  // namespace editor
