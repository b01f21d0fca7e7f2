/*
 * Works out where cards go on a sheet of paper or labels, in millimetres from the top left corner,
 * and reads and writes the measurements involved. disponer_hoja validates the options and fills a
 * DisposicionHoja with one slot per card, row by row. The other layout functions start from that
 * result: disposicion_reverso mirrors it for the backs, posicion and hojas_para spread a job over
 * sheets, marcas_corte draws around the slots and hueco_en finds the slot under a point. Slot
 * indices count from 0, whereas empezar_en and the next free label count from 1. Invalid values
 * throw ErrorHoja with a message for the user.
 */
#include "hoja/hoja.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace cards {

namespace {

// Sizes that no printer takes: a slip of the keyboard, not a paper.
constexpr double LADO_PAPEL_MINIMO_MM = 20.0;
constexpr double LADO_PAPEL_MAXIMO_MM = 2000.0;
constexpr double MARGEN_MAXIMO_MM = 100.0;
constexpr double SEPARACION_MAXIMA_MM = 100.0;
// leer_entrada applies the same limit to the tables with its own literal 100; keep the two in
// step.
constexpr int REJILLA_MAXIMA = 100;  // columns or rows of a label sheet
// Card and label sizes read from different sources agree to this much.
constexpr double TOLERANCIA_MM = 0.05;
// Label sheets are cut edge to edge; their figures may overshoot by this much.
constexpr double TOLERANCIA_REJILLA_MM = 0.1;
// Absorbs floating point rounding, both when counting cards that fit exactly and when deciding
// whether a mark has any length.
constexpr double CASI_CERO = 1e-9;

// Only ASCII letters change, so the bytes of "×" survive for leer_papel to find.
std::string minusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// How many cards of `lado` fit in `espacio` with `hueco` between them.
int cuantas_caben(double espacio, double lado, double hueco) {
    // Margins can exceed the sheet and make `espacio` negative: A5 is 148 mm wide, and margins of
    // 100 leave -52. The formula below would then give a negative count, and two of those
    // multiplied would look like a usable grid.
    if (espacio + CASI_CERO < lado) return 0;
    // n cards need n * lado + (n - 1) * hueco, hence the extra `hueco` on both sides of the
    // division. With 190 mm, cards of 85 and gaps of 5, 195 / 90 gives 2. The small addition keeps
    // an exact fit such as 0.3 / 0.1, which computes as just under 3, from losing a card.
    return static_cast<int>(std::floor((espacio + hueco) / (lado + hueco) + CASI_CERO));
}

bool finito(double v) { return std::isfinite(v); }

// Relies on ancho_mm being the shorter side: the minimum is tested on the width and the maximum on
// the height only. NaN needs its own test because comparisons with it are false.
void comprobar_papel(const Papel& p) {
    if (!finito(p.ancho_mm) || !finito(p.alto_mm) || p.ancho_mm < LADO_PAPEL_MINIMO_MM ||
        p.alto_mm > LADO_PAPEL_MAXIMO_MM)
        throw ErrorHoja("El tamaño de papel " + medida_mm(p.ancho_mm, p.alto_mm) +
                        " no es razonable: cada lado debe medir entre " +
                        numero_mm(LADO_PAPEL_MINIMO_MM) + " y " + numero_mm(LADO_PAPEL_MAXIMO_MM) +
                        " mm.");
}

// Takes the sheet's sides as already turned for the orientation. The counts are checked first, so
// the sums below work with at least one row and column.
void comprobar_rejilla(const RejillaFija& r, double ancho_hoja, double alto_hoja) {
    const std::string de = "Las etiquetas " + r.nombre;
    if (r.columnas < 1 || r.filas < 1 || r.columnas > REJILLA_MAXIMA || r.filas > REJILLA_MAXIMA)
        throw ErrorHoja(de + " tienen una rejilla imposible: " + std::to_string(r.columnas) +
                        " × " + std::to_string(r.filas) + ".");
    for (double v : {r.etiqueta_ancho_mm, r.etiqueta_alto_mm, r.paso_h_mm, r.paso_v_mm})
        if (!finito(v) || v <= 0) throw ErrorHoja(de + " tienen una medida nula o negativa.");
    for (double v : {r.arriba_mm, r.izquierda_mm})
        if (!finito(v) || v < 0) throw ErrorHoja(de + " tienen un margen negativo.");
    // A pitch may fall short of the label by rounding: 69.96 passes for a label of 70 mm, 69.9
    // does not.
    if (r.paso_h_mm + TOLERANCIA_MM < r.etiqueta_ancho_mm ||
        r.paso_v_mm + TOLERANCIA_MM < r.etiqueta_alto_mm)
        throw ErrorHoja(de + " se solapan: el paso es menor que la etiqueta.");
    // Far edge of the last label: 3 columns of 70 mm at a pitch of 70 from 0 reach 0 + 140 + 70 =
    // 210, exactly the width of A4.
    const double derecha = r.izquierda_mm + (r.columnas - 1) * r.paso_h_mm + r.etiqueta_ancho_mm;
    const double abajo = r.arriba_mm + (r.filas - 1) * r.paso_v_mm + r.etiqueta_alto_mm;
    if (derecha > ancho_hoja + TOLERANCIA_REJILLA_MM || abajo > alto_hoja + TOLERANCIA_REJILLA_MM)
        throw ErrorHoja(de + " no caben en su hoja " + medida_mm(ancho_hoja, alto_hoja) + ".");
}

}  // namespace

// Up to three decimals with a decimal comma: 85.6 gives "85,6" and 210 gives "210". The three
// printed decimals stop the trimming of zeros at the point, so 100 does not shrink to 1.
std::string numero_mm(double valor) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%.3f", valor);
    std::string s = texto;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    // Small negative values round to "-0.000", which the trimming leaves as "-0".
    if (s == "-0") s = "0";
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

std::string medida_mm(double ancho_mm, double alto_mm) {
    return numero_mm(ancho_mm) + " × " + numero_mm(alto_mm) + " mm";
}

// Accepts a comma or a point as decimal mark, and nothing around the number: "70 mm", " 70" and
// "1.000,5" are refused. A negative number is returned as read, so callers must check the range.
std::optional<double> leer_medida(std::string_view texto) {
    std::string s(texto);
    std::replace(s.begin(), s.end(), ',', '.');
    if (s.empty() || s.front() == '+') return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it can't use, so the end pointer shows whether the
    // whole text was a number. It also accepts "inf" and "nan", hence the last test.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Short side first, as comprobar_papel and disponer_hoja expect. leer_papel picks Carta by its
// index, 2, so the order matters.
const std::vector<Papel>& papeles_con_nombre() {
    static const std::vector<Papel> papeles = {
        {"A4", 210.0, 297.0},
        {"A5", 148.0, 210.0},
        {"Carta", 215.9, 279.4},
        {"Legal", 215.9, 355.6},
    };
    return papeles;
}

Papel leer_papel(std::string_view texto) {
    const std::string nombre = minusculas(texto);
    for (const Papel& p : papeles_con_nombre())
        if (nombre == minusculas(p.nombre)) return p;
    if (nombre == "letter") return papeles_con_nombre()[2];

    // ANCHOxALTO; "×" is accepted as well as x.
    std::string s = nombre;
    const std::string por = "×";
    // Only the first "×" is replaced. A text with a second separator fails later, because
    // leer_medida refuses what remains after the first x.
    if (const auto i = s.find(por); i != std::string::npos) s.replace(i, por.size(), "x");
    const auto x = s.find('x');
    if (x != std::string::npos) {
        const auto ancho = leer_medida(s.substr(0, x));
        const auto alto = leer_medida(s.substr(x + 1));
        if (ancho && alto) {
            // The sides are sorted, so "297x210" is the same paper as "210x297"; orientation is
            // chosen separately.
            Papel p{"", std::min(*ancho, *alto), std::max(*ancho, *alto)};
            p.nombre = medida_mm(p.ancho_mm, p.alto_mm);
            // A well-formed but absurd size gets the message about limits and not the one about an
            // unknown paper.
            comprobar_papel(p);
            return p;
        }
    }
    throw ErrorHoja("Papel desconocido: «" + std::string(texto) +
                    "». Use A4, A5, Carta, Letter, Legal o ANCHOxALTO en mm (por ejemplo 210x297).");
}

// Checks what can be judged without a card size. With label stock the margin and separation play
// no part in the layout, so their values are not examined.
void comprobar_valores_hoja(const OpcionesHoja& o) {
    comprobar_papel(o.papel);
    if (!o.etiquetas) {
        if (!finito(o.margen_mm) || o.margen_mm < 0 || o.margen_mm > MARGEN_MAXIMO_MM)
            throw ErrorHoja("El margen (" + numero_mm(o.margen_mm) + " mm) debe estar entre 0 y " +
                            numero_mm(MARGEN_MAXIMO_MM) + " mm.");
        if (!finito(o.separacion_mm) || o.separacion_mm < 0 || o.separacion_mm > SEPARACION_MAXIMA_MM)
            throw ErrorHoja("La separación (" + numero_mm(o.separacion_mm) +
                            " mm) debe estar entre 0 y " + numero_mm(SEPARACION_MAXIMA_MM) + " mm.");
    }
    // Only the lower bound is known here; disponer_hoja tests the upper one once it knows how many
    // cards a sheet holds.
    if (o.empezar_en < 1)
        throw ErrorHoja("La posición de inicio (" + std::to_string(o.empezar_en) +
                        ") debe ser 1 o mayor: 1 es la esquina superior izquierda.");
}

DisposicionHoja disponer_hoja(const OpcionesHoja& o, double tarjeta_ancho, double tarjeta_alto) {
    comprobar_valores_hoja(o);
    if (!finito(tarjeta_ancho) || !finito(tarjeta_alto) || tarjeta_ancho <= 0 || tarjeta_alto <= 0)
        throw ErrorHoja("El tamaño de la tarjeta (" + medida_mm(tarjeta_ancho, tarjeta_alto) +
                        ") no es válido.");
    const std::string tarjeta = medida_mm(tarjeta_ancho, tarjeta_alto);

    DisposicionHoja d;
    d.empezar_en = o.empezar_en;
    d.marcas = o.marcas;
    d.duplex = o.duplex;
    if (o.etiquetas) {
        const RejillaFija& r = *o.etiquetas;
        comprobar_papel(r.papel);
        d.horizontal = r.horizontal;
        // Papers are stored upright, so a horizontal sheet swaps the sides. Paper and orientation
        // come from the label stock here, and those in the options are not used for the layout.
        d.ancho_mm = r.horizontal ? r.papel.alto_mm : r.papel.ancho_mm;
        d.alto_mm = r.horizontal ? r.papel.ancho_mm : r.papel.alto_mm;
        comprobar_rejilla(r, d.ancho_mm, d.alto_mm);
        const std::string etiqueta =
            "las etiquetas " + r.nombre + " (" + medida_mm(r.etiqueta_ancho_mm, r.etiqueta_alto_mm) + ")";
        // On labels of 70 mm a card 70.04 wide passes silently, one of 70.1 is refused and one of
        // 69.9 is accepted with a notice.
        if (tarjeta_ancho > r.etiqueta_ancho_mm + TOLERANCIA_MM ||
            tarjeta_alto > r.etiqueta_alto_mm + TOLERANCIA_MM)
            throw ErrorHoja("La tarjeta de la plantilla (" + tarjeta + ") es mayor que " + etiqueta +
                            ".");
        if (tarjeta_ancho < r.etiqueta_ancho_mm - TOLERANCIA_MM ||
            tarjeta_alto < r.etiqueta_alto_mm - TOLERANCIA_MM)
            d.aviso = "La tarjeta de la plantilla (" + tarjeta + ") es menor que " + etiqueta +
                      ": se imprime en la esquina superior izquierda de cada etiqueta.";
        // Slots start at each label's corner but have the card's size. They go row by row, so slot
        // i is at row i / columnas and column i % columnas, the order in which a job fills the
        // sheet.
        d.columnas = r.columnas;
        d.filas = r.filas;
        for (int f = 0; f < d.filas; ++f)
            for (int c = 0; c < d.columnas; ++c)
                d.huecos.push_back({r.izquierda_mm + c * r.paso_h_mm, r.arriba_mm + f * r.paso_v_mm,
                                    tarjeta_ancho, tarjeta_alto});
    } else {
        const double m = o.margen_mm, g = o.separacion_mm;
        const double corto = o.papel.ancho_mm, largo = o.papel.alto_mm;
        const auto rejilla = [&](bool horizontal) {
            const double w = horizontal ? largo : corto, h = horizontal ? corto : largo;
            return std::pair{cuantas_caben(w - 2 * m, tarjeta_ancho, g),
                             cuantas_caben(h - 2 * m, tarjeta_alto, g)};
        };
        const auto [cv, fv] = rejilla(false);
        const auto [ch, fh] = rejilla(true);
        switch (o.orientacion) {
        case Orientacion::vertical: d.horizontal = false; break;
        case Orientacion::horizontal: d.horizontal = true; break;
        // A tie stays vertical. For cards of 100 × 60 on A4 with margins of 10 and no gap, upright
        // gives 1 × 4 = 4 and horizontal 2 × 3 = 6, so the sheet is turned.
        case Orientacion::automatica: d.horizontal = ch * fh > cv * fv; break;
        }
        d.columnas = d.horizontal ? ch : cv;
        d.filas = d.horizontal ? fh : fv;
        d.ancho_mm = d.horizontal ? largo : corto;
        d.alto_mm = d.horizontal ? corto : largo;
        if (d.por_hoja() == 0)
            throw ErrorHoja("La tarjeta (" + tarjeta + ") no cabe en el área imprimible de la hoja " +
                            o.papel.nombre + (o.orientacion == Orientacion::automatica ? ""
                                              : d.horizontal ? " horizontal" : " vertical") +
                            " (" + medida_mm(d.ancho_mm - 2 * m, d.alto_mm - 2 * m) +
                            " dentro de márgenes de " + numero_mm(m) + " mm).");
        // The grid is centred on the sheet.
        const double izquierda = (d.ancho_mm - (d.columnas * tarjeta_ancho + (d.columnas - 1) * g)) / 2;
        const double arriba = (d.alto_mm - (d.filas * tarjeta_alto + (d.filas - 1) * g)) / 2;
        for (int f = 0; f < d.filas; ++f)
            for (int c = 0; c < d.columnas; ++c)
                d.huecos.push_back({izquierda + c * (tarjeta_ancho + g), arriba + f * (tarjeta_alto + g),
                                    tarjeta_ancho, tarjeta_alto});
    }
    if (o.empezar_en > d.por_hoja())
        throw ErrorHoja("La posición de inicio " + std::to_string(o.empezar_en) +
                        " pasa del final de la hoja: caben " + std::to_string(d.por_hoja()) +
                        " tarjetas por hoja.");
    return d;
}

// Slots keep their indices, so back i lands behind front i; only their coordinates are mirrored.
DisposicionHoja disposicion_reverso(const DisposicionHoja& anverso, Duplex borde) {
    DisposicionHoja d = anverso;
    // A square sheet counts as portrait.
    const bool vertical = anverso.ancho_mm <= anverso.alto_mm;
    // Turning on the long edge mirrors x on a portrait sheet and y on a landscape one; the short
    // edge does the opposite. On a 210 mm wide sheet, a slot 85 wide at x = 10 moves to 210 - 10 -
    // 85 = 115.
    const bool espejo_x = vertical == (borde == Duplex::borde_largo);
    for (RectMm& r : d.huecos) {
        if (espejo_x)
            r.x = anverso.ancho_mm - r.x - r.ancho;
        else
            r.y = anverso.alto_mm - r.y - r.alto;
    }
    return d;
}

std::size_t DisposicionHoja::hojas_para(std::size_t tarjetas) const {
    if (tarjetas == 0 || por_hoja() == 0) return 0;
    const std::size_t n = static_cast<std::size_t>(por_hoja());
    // The labels skipped at the start count as used, and the division rounds up. With 24 per
    // sheet, starting at 20, 5 cards give 47 / 24 = 1 sheet and 6 give 48 / 24 = 2.
    return (tarjetas + static_cast<std::size_t>(empezar_en - 1) + n - 1) / n;
}

// `indice` counts the job's cards from 0. The layout must have slots, since their number is the
// divisor.
Posicion DisposicionHoja::posicion(std::size_t indice) const {
    const std::size_t n = static_cast<std::size_t>(por_hoja());
    const std::size_t i = indice + static_cast<std::size_t>(empezar_en - 1);
    return {i / n, static_cast<int>(i % n)};
}

int proxima_etiqueta_libre(const DisposicionHoja& hoja, std::size_t dibujadas) {
    if (hoja.por_hoja() <= 0) return 1;
    if (dibujadas == 0) return hoja.empezar_en;
    // The next card's index equals the number already drawn. With 24 per sheet, starting at 20, 4
    // cards leave label 24 free, and 5 complete the sheet and give 1.
    return hoja.posicion(dibujadas).hueco + 1;
}

// Marks lie outside the box that encloses all the slots, in line with the card edges, so none
// crosses a card. hoja.marcas is not consulted here: the caller decides whether to ask for them.
std::vector<SegmentoMm> marcas_corte(const DisposicionHoja& hoja) {
    std::vector<SegmentoMm> marcas;
    if (hoja.huecos.empty()) return marcas;
    double x0 = hoja.huecos[0].x, x1 = hoja.huecos[0].derecha();
    double y0 = hoja.huecos[0].y, y1 = hoja.huecos[0].abajo();
    std::vector<double> verticales, horizontales;
    for (const RectMm& r : hoja.huecos) {
        x0 = std::min(x0, r.x);
        x1 = std::max(x1, r.derecha());
        y0 = std::min(y0, r.y);
        y1 = std::max(y1, r.abajo());
        verticales.insert(verticales.end(), {r.x, r.derecha()});
        horizontales.insert(horizontales.end(), {r.y, r.abajo()});
    }
    // Cards that share an edge share its marks.
    const auto unicas = [](std::vector<double>& v) {
        // std::unique only drops neighbours, so the sort must come first. Edges closer than 0.005
        // mm merge; with a gap between cards, both edges keep their marks.
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end(),
                            [](double a, double b) { return std::abs(a - b) < TOLERANCIA_MM / 10; }),
                v.end());
    };
    unicas(verticales);
    unicas(horizontales);
    // Length of a mark with `hasta_borde` mm between the grid and the sheet edge.
    const auto largo = [](double hasta_borde) {
        // A mark is shortened to end at the sheet's edge. The result is zero or negative when the
        // grid comes too close, and that side then gets no marks.
        return std::min(LARGO_MARCA_MM, hasta_borde - DISTANCIA_MARCA_MM);
    };
    // Each side is measured on its own, because a label grid need not be centred.
    const double arriba = largo(y0), abajo = largo(hoja.alto_mm - y1);
    const double izquierda = largo(x0), derecha = largo(hoja.ancho_mm - x1);
    const double d = DISTANCIA_MARCA_MM;
    for (double x : verticales) {
        if (arriba > CASI_CERO) marcas.push_back({x, y0 - d - arriba, x, y0 - d});
        if (abajo > CASI_CERO) marcas.push_back({x, y1 + d, x, y1 + d + abajo});
    }
    for (double y : horizontales) {
        if (izquierda > CASI_CERO) marcas.push_back({x0 - d - izquierda, y, x0 - d, y});
        if (derecha > CASI_CERO) marcas.push_back({x1 + d, y, x1 + d + derecha, y});
    }
    return marcas;
}

// Edges belong to the slot, so on an edge shared by two cards the lower index wins. A point in a
// gap or margin gives nothing.
std::optional<int> hueco_en(const DisposicionHoja& hoja, double x, double y) {
    for (std::size_t i = 0; i < hoja.huecos.size(); ++i) {
        const RectMm& r = hoja.huecos[i];
        if (x >= r.x && x <= r.derecha() && y >= r.y && y <= r.abajo()) return static_cast<int>(i);
    }
    return std::nullopt;
}

}  // namespace cards
