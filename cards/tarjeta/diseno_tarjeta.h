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
#include "tarjeta/formato_valor.h"

namespace cards {

class TablaEntidades;

// TARJETA of a call's only card.
inline constexpr std::string_view NUMERO_TARJETA_UNICA = "1/1";

// Width in points of a text in a font at a size. The PDF writer's metrics.
using MedirTexto = std::function<double(std::string_view texto, std::string_view fuente, double tamano_pt)>;

// A value the card works out when the log has none.
enum class Derivado { ninguno, banda, pse_tnx, tarjeta, pais, dxcc, continente, zona_cq, zona_itu };

// One field of the template, ready to lay out on any card.
struct CampoDiseno {
    std::string nombre;  // upper case
    Derivado derivado = Derivado::ninguno;
    enum class Clase { texto, fecha, hora, submodo } clase = Clase::texto;
    std::string formato;  // of a date or a time
    int decimales = -1;   // -1: as the log holds it
    bool mayusculas = false;
    bool cero_tachado = false;
    bool solo_primera_fila = false;  // CALL, QSL_VIA, TARJETA and fields printed once
    double x = 0;                    // points from the left edge
    double y = 0;                    // baseline, points from the bottom edge, first row
    std::string fuente;
    double tamano = 0;
    double ancho_max = 0;     // points; 0: as wide as the text
    double tamano_min = 0;    // points, the smallest a fitted text shrinks to
    bool multilinea = false;  // the value's line breaks start new lines
    double interlineado = 0;  // points between the baselines of its lines
    std::string etiqueta;     // "Banda:"; empty: no label
    double x_etiqueta = 0;
    double y_etiqueta = 0;
    // Whether the value goes through more than a copy of the log's text.
    bool transforma() const {
        return clase != Clase::texto || decimales >= 0 || mayusculas || cero_tachado || derivado != Derivado::ninguno;
    }
    bool ajusta() const { return ancho_max > 0 || multilinea; }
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
    // Measures what fitted fields print; needed only when one is.
    MedirTexto medir;
    // The country file, for COUNTRY, DXCC, CONT, CQZ and ITUZ of QSOs that
    // lack them; null: those stay as the log has them.
    const TablaEntidades* entidades = nullptr;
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
    double tamano = 0;      // the field's size, or less where the text was shrunk to fit
    std::string texto;
};

// A field ready to lay out: its label on the first row when labels are on,
// 1 mm above the value or its own width plus 2 mm to the left of it; its
// options (campo.opciones) in points.
CampoDiseno disenar_campo(const CampoPlantilla& campo, double alto_mm, PosicionEtiqueta etiquetas,
                          const MedirTexto& medir);

// The fixed texts and lines of a card `alto_mm` high, in points.
TextoFijoDiseno disenar_texto_fijo(const TextoFijo& texto, double alto_mm);
LineaDiseno disenar_linea(const LineaFija& linea, double alto_mm);

// The texts of one card, in drawing order: row by row, each field's label
// (first row only) before its value's lines. CALL, QSL_VIA and fields
// printed once appear on the first row only; a label prints also when its
// value is empty. `numero_tarjeta` is what TARJETA prints ("2/3"). `salida`
// is refilled, reusing its strings.
void colocar_textos(const DisenoTarjeta& diseno, const Grupo& grupo, std::vector<TextoColocado>& salida,
                    std::string_view numero_tarjeta = NUMERO_TARJETA_UNICA);
// The same for `filas` rows whose QSOs `qso_de_fila` gives (the preview's
// sample, repeated).
void colocar_textos(const DisenoTarjeta& diseno, std::size_t filas,
                    const std::function<const Qso&(std::size_t)>& qso_de_fila, std::vector<TextoColocado>& salida,
                    std::string_view numero_tarjeta = NUMERO_TARJETA_UNICA);

}  // namespace cards
