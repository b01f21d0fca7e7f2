#pragma once
// Cards laid out on a sheet of paper: the paper, the grid of slots, where each
// card of a job goes, and the cut marks. All lengths in mm, measured from the
// sheet's top-left corner, x to the right and y down.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cards {

// A sheet value that cannot be used. what() is the readable text for the user.
class ErrorHoja : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A paper, always stored upright: ancho_mm <= alto_mm.
struct Papel {
    std::string nombre;  // "A4", "Carta", "210 × 297 mm"
    double ancho_mm = 0;
    double alto_mm = 0;
};

enum class Orientacion { automatica, vertical, horizontal };
enum class Marcas { ninguna, corte, contornos };
// The edge a duplex printer turns the sheet over on, between a sheet of fronts
// and the sheet of their backs.
enum class Duplex { borde_largo, borde_corto };

// A4, A5, Carta (or Letter), Legal, case ignored, or ANCHOxALTO in mm
// ("210x297", "215,9x279,4"); a typed size is turned upright like a named
// paper. Throws ErrorHoja.
Papel leer_papel(std::string_view texto);

// The named papers, in the order a list shows them.
const std::vector<Papel>& papeles_con_nombre();

// A decimal number with a point or a comma ("5", "-0,5", "37.125"); nothing
// for anything else, including a number followed by more text.
std::optional<double> leer_medida(std::string_view texto);

// A grid fixed by label stock: the sheet as the maker cuts it.
struct RejillaFija {
    std::string nombre;  // the stock's id, for messages
    Papel papel;
    bool horizontal = false;
    double etiqueta_ancho_mm = 0;
    double etiqueta_alto_mm = 0;
    int columnas = 0;
    int filas = 0;
    double arriba_mm = 0;     // sheet edge to the first label's top
    double izquierda_mm = 0;  // sheet edge to the first label's left
    double paso_h_mm = 0;     // left edge to the next label's left edge
    double paso_v_mm = 0;     // top edge to the next label's top edge
};

inline constexpr double MARGEN_POR_DEFECTO_MM = 5.0;
inline constexpr double SEPARACION_POR_DEFECTO_MM = 0.0;

struct OpcionesHoja {
    Papel papel;
    Orientacion orientacion = Orientacion::automatica;
    double margen_mm = MARGEN_POR_DEFECTO_MM;
    double separacion_mm = SEPARACION_POR_DEFECTO_MM;
    std::optional<RejillaFija> etiquetas;  // replaces orientation, margin and gap
    int empezar_en = 1;                    // 1 = top left, first sheet only
    Marcas marcas = Marcas::ninguna;
    Duplex duplex = Duplex::borde_largo;   // only for templates with a back side
};

struct RectMm {
    double x = 0, y = 0, ancho = 0, alto = 0;
    double derecha() const { return x + ancho; }
    double abajo() const { return y + alto; }
};

struct SegmentoMm {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Where card number `indice` of a job goes (both counted from 0).
struct Posicion {
    std::size_t hoja = 0;
    int hueco = 0;
};

struct DisposicionHoja {
    double ancho_mm = 0;  // the sheet as printed, after turning
    double alto_mm = 0;
    bool horizontal = false;
    int columnas = 0;
    int filas = 0;
    // Each slot's card rectangle, row by row from the top left: the card's
    // origin and its clip.
    std::vector<RectMm> huecos;
    int empezar_en = 1;
    Marcas marcas = Marcas::ninguna;
    Duplex duplex = Duplex::borde_largo;
    // Set when the card is smaller than its label.
    std::optional<std::string> aviso;

    int por_hoja() const { return columnas * filas; }
    std::size_t hojas_para(std::size_t tarjetas) const;
    Posicion posicion(std::size_t indice) const;
};

// Where the next job on the same sheets starts: the place (from 1) after the
// last of `dibujadas` cards laid from the start, 1 when they used up their
// sheet, the start itself when none was drawn.
int proxima_etiqueta_libre(const DisposicionHoja& hoja, std::size_t dibujadas);

// The layout of `tarjeta_ancho_mm` × `tarjeta_alto_mm` cards on a sheet.
// Throws ErrorHoja for a card that does not fit, a start past the sheet, or a
// negative or absurd value.
DisposicionHoja disponer_hoja(const OpcionesHoja& opciones, double tarjeta_ancho_mm,
                              double tarjeta_alto_mm);

// Checks the values a user types, before any layout. Throws ErrorHoja.
void comprobar_valores_hoja(const OpcionesHoja& opciones);

// The layout of the sheet of backs that follows a sheet of fronts: slot k
// holds the back of the card in the front's slot k, moved to where that back
// lands once the sheet is turned over on `borde`. In the sheet's own frame,
// turning over on the long edge mirrors across the axis parallel to the long
// edges (a portrait sheet: x' = W − x − w; a landscape one: y' = H − y − h),
// on the short edge across the other axis. Everything else is the front's,
// so the cut marks mirror with the slots.
DisposicionHoja disposicion_reverso(const DisposicionHoja& anverso, Duplex borde);

inline constexpr double GROSOR_MARCA_PT = 0.25;
inline constexpr double DISTANCIA_MARCA_MM = 1.0;  // from the grid to the mark
inline constexpr double LARGO_MARCA_MM = 5.0;

// Cut marks: hairlines on the extensions of every card edge line, outside the
// grid, from DISTANCIA_MARCA_MM off it and LARGO_MARCA_MM long at most,
// shorter where the sheet edge is nearer. Empty where there is no room.
std::vector<SegmentoMm> marcas_corte(const DisposicionHoja& hoja);

// The slot under a point of the sheet, or nothing.
std::optional<int> hueco_en(const DisposicionHoja& hoja, double x_mm, double y_mm);

// "140 × 90 mm", numbers without useless decimals.
std::string medida_mm(double ancho_mm, double alto_mm);
std::string numero_mm(double valor);

}  // namespace cards
