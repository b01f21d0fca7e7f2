#pragma once
// The editor's rules that need no widget: how loaded values are shown and
// taken over, how a path is shortened for display, which template names can
// become a file name, and how the group-size arrows step.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "campos.h"
#include "lectura.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/plantilla.h"
#include "qr/campo_qr.h"

namespace editor {

inline constexpr int MAXLEN_RUTA = 50;

// abreviar_ruta: a path of at most `maxlen` code points unchanged; a longer one
// as its first 15 code points, "..." and its last `maxlen` - 18, so exactly
// `maxlen` in all.
QString abreviar_ruta(const QString& ruta, int maxlen = MAXLEN_RUTA);

// A width or height box in mm: `defecto` for an empty box, nothing when it
// holds no number.
std::optional<double> medida_caja_mm(const QString& texto, double defecto);

// Where labels go, from the check box and the position word: nowhere when
// labels are off or the position is neither "arriba" nor "izquierda".
cards::PosicionEtiqueta posicion_etiquetas(bool etiquetas, const QString& posicion);

// A JSON value in its ordinary text form: 10.0 as "10.0", 10 as "10", a
// string as its text, true and false as such, anything else as JSON.
QString texto_valor(const cards::Plantilla& valor);

// `imprimir_etiquetas` as Load accepts it: a boolean; an integer (0 is false);
// or a string "0", "1", or one of true/false/yes/no/on/off in any letter case
// or an unambiguous beginning of one ("t", "of"; "o" is ambiguous). Throws
// cards::ErrorPlantilla for anything else.
bool leer_imprimir_etiquetas(const cards::Plantilla& valor);

// The field entry Load makes from one member of `campos`: x_mm and y_mm are
// required, font defaults to "Helvetica" and size to 10, the members of
// MIEMBROS_OPCIONALES it has are kept, and every value is taken over with
// its JSON type. Throws cards::ErrorPlantilla naming the field.
CampoEntrada entrada_cargada(const std::string& nombre, const cards::Plantilla& colocacion);

// Save writes plantillas/<nombre>.json: a name holding a path separator, or
// "." or "..", would leave that folder, and one Windows cannot store (see
// nombres_archivo.h) is refused on every system. Throws std::invalid_argument.
void comprobar_nombre_archivo(const QString& nombre);

// The group-size box after `pasos` arrow steps: its number plus the steps,
// kept within 1..10 and rounded to a whole number; text that holds no number
// restarts at 1.
QString paso_caja_grupo(const QString& texto, int pasos);

// A number box of the form and what Save accepts in it.
struct ReglaCaja {
    const char* caja;  // as its label reads
    bool entero = false;  // a group size (decimals cut) rather than a decimal number
    double minimo = 0;
    double maximo = 0;
    bool vacia_vale = false;  // empty stands for the default
    const char* unidad = "";
};
inline constexpr ReglaCaja REGLA_ANCHO{CAJA_ANCHO, false, 1, 1000, true, " mm"};
inline constexpr ReglaCaja REGLA_ALTO{CAJA_ALTO, false, 1, 1000, true, " mm"};
inline constexpr ReglaCaja REGLA_GRUPO{CAJA_GRUPO, true, 1, 100, false, ""};
inline constexpr ReglaCaja REGLA_ESPACIADO{CAJA_ESPACIADO, false, 0, 1000, false, " mm"};

// Why Save refuses the box's text (not a number, or out of its range), in
// the words the user sees; nothing when Save takes it.
std::optional<QString> motivo_caja(const ReglaCaja& regla, const QString& texto);

}  // namespace editor
