#pragma once
// Printer calibration: how far a printer shifts and stretches what it prints,
// and the sheet drawn so that, printed there, everything lands where the
// layout says. Also the test sheet the user prints and measures. Lengths in
// mm from the sheet's top-left corner, x to the right, y down.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "hoja/hoja.h"

class QSettings;

namespace cards {

struct PuntoMm {
    double x = 0, y = 0;
    bool operator==(const PuntoMm&) const = default;
};

// A printer moves a point drawn at P to escala × P + desplazamiento.
struct Calibracion {
    std::string nombre;  // "Mi láser"
    double dx_mm = 0;
    double dy_mm = 0;
    double escala_x_pct = 100;
    double escala_y_pct = 100;
    // Where a duplex unit puts the back sides, which it often shifts apart
    // from the fronts; the scale is the same. None: the fronts' offset.
    std::optional<PuntoMm> desplazamiento_reverso{};
    // The orientation of the test sheet it was measured on (vertical or
    // horizontal); none when typed by hand or saved before it was recorded.
    std::optional<Orientacion> orientacion_medida{};

    bool neutra() const;
    // The calibration that back sheets are drawn with: the back's offset in
    // place of the front's, when there is one.
    Calibracion de_reverso() const;
    bool operator==(const Calibracion&) const = default;
};

// Checks a calibration's values: offsets (the back's too) within ±50 mm,
// scales from 50 to 200 %. Throws ErrorHoja.
void comprobar_calibracion(const Calibracion& c);

// Where to draw what the layout puts at `p`: (p − desplazamiento) ÷ escala.
PuntoMm calibrar(const Calibracion& c, PuntoMm p);

// The same as a PDF matrix [a b c d e f] in points over a page `alto_hoja_mm`
// tall (origin bottom left, y up), for a `cm` around the whole sheet; text
// sizes scale with it.
std::array<double, 6> matriz_pdf(const Calibracion& c, double alto_hoja_mm);

// The calibration that explains two crosshairs of the test sheet: drawn at
// `nominal_a` and `nominal_b`, measured at `medido_a` and `medido_b`. The two
// must differ in x and in y. Throws ErrorHoja.
Calibracion calibracion_desde_medidas(PuntoMm nominal_a, PuntoMm medido_a, PuntoMm nominal_b,
                                      PuntoMm medido_b);
// The back's offset that explains one crosshair of the test sheet's back
// page, drawn at `nominal` and measured at `medido`, with the scale of `c`.
// Throws ErrorHoja when it is out of range.
PuntoMm desplazamiento_reverso_desde_medida(const Calibracion& c, PuntoMm nominal, PuntoMm medido);

// The orientation a test sheet `ancho_mm` × `alto_mm` is measured in.
Orientacion orientacion_de_hoja(double ancho_mm, double alto_mm);

// The job's warning when `c` was measured on a sheet of the other
// orientation than the one printed (`horizontal`); nothing otherwise.
std::optional<std::string> aviso_orientacion(const Calibracion& c, bool horizontal);

// Named calibrations in the user's settings, in the order they were added.
// Saving a name that exists replaces it. Every call writes through `ajustes`
// alone, so tests pass a scratch one. The back's offset and the orientation
// measured on are stored only when set (dx_reverso_mm, dy_reverso_mm;
// orientacion), so older calibrations are written as they were.
std::vector<Calibracion> leer_calibraciones(QSettings& ajustes);
void guardar_calibracion(QSettings& ajustes, const Calibracion& c);
void borrar_calibracion(QSettings& ajustes, const std::string& nombre);
std::optional<Calibracion> buscar_calibracion(QSettings& ajustes, const std::string& nombre);

// The test sheet, as lines and texts a writer draws.
struct LineaMm {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double grosor_pt = 0.25;
};
struct TextoMm {
    double x = 0, y = 0;  // left end of the baseline
    double tamano_pt = 8;
    std::string texto;
};
struct HojaPrueba {
    double ancho_mm = 0, alto_mm = 0;
    std::vector<LineaMm> lineas;
    std::vector<TextoMm> textos;
    // The crosshairs' centres, the corners' first then the sheet's centre.
    std::vector<PuntoMm> cruces;
};

inline constexpr double CRUZ_DESDE_ESQUINA_MM = 10.0;

// Which page of the test sheet: the front, or the back that a duplex print
// puts behind it.
enum class PaginaPrueba { anverso, reverso };

// Rulers in mm along the top and left edges, crosshairs 10 mm from each corner
// and at the centre with their nominal distances beside them, and the
// instructions. `nombre_papel` goes in the title. The back page is the same
// sheet as seen on the back, with its own title and instructions: measured
// there, it gives the back's offset.
HojaPrueba hoja_prueba_calibracion(double ancho_mm, double alto_mm, const std::string& nombre_papel,
                                   PaginaPrueba pagina = PaginaPrueba::anverso);

}  // namespace cards
