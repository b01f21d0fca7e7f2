#pragma once
// The card's rules: where every text of a card goes, in points, for one group
// of QSOs. The PDF renderer draws these texts; the editor's live preview
// draws the same texts scaled to its canvas.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "adif/qso.h"
#include "plantilla/modelo_plantilla.h"
#include "sistema/unidades.h"

namespace cards {


// "20250101" gives "01/01/2025"; anything but eight digits is returned as is.
std::string formatear_fecha(std::string_view yyyymmdd);
// "1030" and "103045" give "10:30"; text not starting with four digits as is.
std::string formatear_hora(std::string_view hhmm_or_hhmmss);

// Width in points of a text in a font at a size. The PDF writer's metrics.
using MedirTexto = std::function<double(std::string_view texto, std::string_view fuente, double tamano_pt)>;

// One field of the template, ready to lay out on any card.
struct CampoDiseno {
    std::string nombre;  // upper case
    enum class Formato { ninguno, fecha, hora } formato = Formato::ninguno;
    bool solo_primera_fila = false;  // CALL and QSL_VIA
    double x = 0;                    // points from the left edge
    double y = 0;                    // baseline, points from the bottom edge, first row
    std::string fuente;
    double tamano = 0;
    std::string etiqueta;  // "Banda:"; empty: no label
    double x_etiqueta = 0;
    double y_etiqueta = 0;
};

// A fixed text of the template, in points like the fields.
struct TextoFijoDiseno {
    double x = 0;  // points from the left edge
    double y = 0;  // baseline, points from the bottom edge
    std::string fuente;
    double tamano = 0;
    std::string texto;
};

// A fixed line of the template: its ends in points from the bottom-left corner.
struct LineaDiseno {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double grosor = 0;  // points
};

// The template's card rules, read once for every card of a document.
struct DisenoTarjeta {
    double ancho_pt = 0;
    double alto_pt = 0;
    double espaciado_pt = 0;  // between QSO rows
    std::vector<CampoDiseno> campos;
    // The same on every card, drawn under the fields: lines, then texts.
    std::vector<LineaDiseno> lineas;
    std::vector<TextoFijoDiseno> textos;
};

// One text on the card: a label or a value, left-aligned on its baseline.
struct TextoColocado {
    enum class Tipo { etiqueta, valor };
    Tipo tipo = Tipo::valor;
    std::size_t campo = 0;  // index into DisenoTarjeta::campos
    std::size_t fila = 0;   // QSO row on the card
    double x = 0;           // points from the left edge
    double y = 0;           // baseline, points from the bottom edge
    std::string texto;
};

// A field ready to lay out: its label on the first row when labels are on,
// 1 mm above the value or its own width plus 2 mm to the left of it.
CampoDiseno disenar_campo(const CampoPlantilla& campo, double alto_mm, PosicionEtiqueta etiquetas,
                          const MedirTexto& medir);

// The fixed texts and lines of a card `alto_mm` high, in points.
TextoFijoDiseno disenar_texto_fijo(const TextoFijo& texto, double alto_mm);
LineaDiseno disenar_linea(const LineaFija& linea, double alto_mm);

// The texts of one card, in drawing order: row by row, each field's label
// (first row only) before its value. CALL and QSL_VIA appear on the first row
// only; a label prints also when its value is empty. `salida` is refilled,
// reusing its strings.
void colocar_textos(const DisenoTarjeta& diseno, const Grupo& grupo, std::vector<TextoColocado>& salida);
// The same for `filas` rows whose QSOs `qso_de_fila` gives (the preview's
// sample, repeated).
void colocar_textos(const DisenoTarjeta& diseno, std::size_t filas,
                    const std::function<const Qso&(std::size_t)>& qso_de_fila, std::vector<TextoColocado>& salida);

}  // namespace cards
