// Cards on a sheet: papers, the grid and its orientation, label stock grids,
// the start position, the number of sheets, cut marks and the refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "hoja/hoja.h"

namespace {

using cards::ErrorHoja;
using cards::Orientacion;
using cards::OpcionesHoja;

// Only the paper changes; the other options keep their defaults. The expected figures below depend
// on those defaults: a 5 mm margin, no gap and automatic orientation, so a changed default shifts
// many of them.
OpcionesHoja en(const std::string& papel) {
    OpcionesHoja o;
    o.papel = cards::leer_papel(papel);
    return o;
}

cards::RejillaFija etiquetas_70x37() {
    cards::RejillaFija r;
    r.nombre = "A4-70x37-3x8";
    r.papel = cards::leer_papel("A4");
    r.etiqueta_ancho_mm = 70;
    r.etiqueta_alto_mm = 37;
    r.columnas = 3;
    r.filas = 8;
    r.paso_h_mm = 70;
    r.paso_v_mm = 37.125;
    return r;
}

TEST(Papel, NombresYMedidasEscritas) {
    struct Caso {
        const char* texto;
        double ancho, alto;
        const char* nombre;
    };
    // The expected name is the canonical one, not the text typed: LETTER comes back as Carta, and
    // a typed size gets a name built from its sides after turning, with a decimal comma.
    const Caso casos[] = {
        {"A4", 210, 297, "A4"},          {"a5", 148, 210, "A5"},
        {"Carta", 215.9, 279.4, "Carta"}, {"LETTER", 215.9, 279.4, "Carta"},
        {"legal", 215.9, 355.6, "Legal"}, {"210x297", 210, 297, "210 × 297 mm"},
        // A typed size is turned upright like a named paper.
        {"297X210", 210, 297, "210 × 297 mm"}, {"215,9x279,4", 215.9, 279.4, "215,9 × 279,4 mm"},
        {"148×210", 148, 210, "148 × 210 mm"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const cards::Papel p = cards::leer_papel(c.texto);
        EXPECT_DOUBLE_EQ(p.ancho_mm, c.ancho);
        EXPECT_DOUBLE_EQ(p.alto_mm, c.alto);
        EXPECT_EQ(p.nombre, c.nombre);
    }
}

TEST(Papel, RechazaLoQueNoEsPapel) {
    // The tail opens with the closing quote, so each row below supplies only the prefix and the
    // rejected text.
    const std::string desconocido =
        "». Use A4, A5, Carta, Letter, Legal o ANCHOxALTO en mm (por ejemplo 210x297).";
    // Two kinds of refusal. Text that does not read as a name or as two numbers is unknown paper;
    // two readable numbers reach the range check of 20 to 2000 mm. That is why -210x297 is refused
    // for its size and 210x297mm as unknown.
    const std::pair<const char*, std::string> casos[] = {
        {"B5", "Papel desconocido: «B5" + desconocido},
        {"x297", "Papel desconocido: «x297" + desconocido},
        {"210x", "Papel desconocido: «210x" + desconocido},
        {"210x297mm", "Papel desconocido: «210x297mm" + desconocido},
        {"5x297", "El tamaño de papel 5 × 297 mm no es razonable: cada lado debe medir entre 20 y 2000 mm."},
        {"-210x297", "El tamaño de papel -210 × 297 mm no es razonable: cada lado debe medir entre 20 y 2000 mm."},
        {"210x29700", "El tamaño de papel 210 × 29700 mm no es razonable: cada lado debe medir entre 20 y 2000 mm."},
    };
    for (const auto& [texto, mensaje] : casos) {
        SCOPED_TRACE(texto);
        try {
            cards::leer_papel(texto);
            // Reached only if nothing was thrown. Without it, wrongly accepted text would pass
            // unnoticed, since the one comparison sits in the handler.
            ADD_FAILURE() << "aceptado";
        } catch (const ErrorHoja& e) {
            EXPECT_EQ(e.what(), mensaje);
        }
    }
}

TEST(Decimal, PuntoOComaYNadaMas) {
    // Exact comparison is fine here because 5.5, 0.5 and 37.125 have exact binary forms. An empty
    // optional differs from any number, so a refused text fails too.
    EXPECT_EQ(cards::leer_medida("5"), 5.0);
    EXPECT_EQ(cards::leer_medida("5,5"), 5.5);
    EXPECT_EQ(cards::leer_medida("-0,5"), -0.5);
    EXPECT_EQ(cards::leer_medida("37.125"), 37.125);
    // Refusal is an empty optional, not an exception. The list covers things that common number
    // parsers let through: a leading space or plus sign, a trailing unit, nan and inf.
    for (const char* malo : {"", "5mm", "+5", "1,2,3", "nan", "inf", " 5"})
        EXPECT_EQ(cards::leer_medida(malo), std::nullopt) << malo;
}

// One row of the grid test: the options and card size go in, and the fields from the orientation
// on are what the layout must give back. Rows are filled by position, so the order of the fields
// matters.
struct CasoRejilla {
    const char* nombre;
    OpcionesHoja opciones;
    double tarjeta_ancho, tarjeta_alto;
    bool horizontal;
    int columnas, filas;
    double ancho_hoja, alto_hoja;
    // The first two slots' origins.
    double x0, y0, x1, y1;
};

// Expected figures come from the sheet less its margins, with the block of cards centred. For 140
// × 90 on landscape A4, 287 × 200 mm is usable, which holds 2 × 2; the block is 280 × 180, so it
// starts at (297 − 280) / 2 = 8.5 and (210 − 180) / 2 = 15.
TEST(Rejilla, OrientacionColumnasYFilasCentradas) {
    OpcionesHoja a4 = en("A4");
    OpcionesHoja carta = en("Carta");
    OpcionesHoja con_separacion = en("A4");
    // Landscape takes 3 × 90 + 2 × 4 = 278 mm across, so the first card is at (297 − 278) / 2 =
    // 9.5 and the next at 9.5 + 90 + 4 = 103.5. Upright, a fifth row would need 5 × 55 + 4 × 4 =
    // 291 mm of the 287 available.
    con_separacion.separacion_mm = 4;
    OpcionesHoja escrita_al_reves = en("297x210");
    // Automatic would choose landscape for the 140 × 90 card, 4 against 3, so this row shows that
    // the request is obeyed, and that vertical means 210 wide even when the size was typed
    // 297x210.
    escrita_al_reves.orientacion = Orientacion::vertical;
    OpcionesHoja a4_horizontal_forzada = en("A4");
    // For a 90 × 140 card upright A4 holds 2 × 2 and landscape only 3 × 1, so the forced choice
    // must win although it holds fewer.
    a4_horizontal_forzada.orientacion = Orientacion::horizontal;
    OpcionesHoja etiquetas = en("A4");
    etiquetas.etiquetas = etiquetas_70x37();
    OpcionesHoja etiquetas_horizontales = en("Carta");
    // Filled by position: after the landscape flag come label width and height, columns and rows,
    // left and top offsets, then the two pitches. Two labels of 139.7 × 107.95 cover a 279.4 ×
    // 215.9 sheet exactly, so the 5 mm margin cannot be applied to label stock.
    cards::RejillaFija postales = {"US-card-5.5x4.25-2x2", cards::leer_papel("Carta"), true,
                                   139.7, 107.95, 2, 2, 0, 0, 139.7, 107.95};
    etiquetas_horizontales.etiquetas = postales;
    // Label stock fixes the orientation whatever was asked.
    etiquetas_horizontales.orientacion = Orientacion::vertical;

    // In the single-column rows the second slot lies under the first, so x1 equals x0 and y1 is
    // one card height further down.
    const CasoRejilla casos[] = {
        // Landscape holds 2 × 2, portrait 1 × 3: automatic takes landscape.
        {"A4 140 × 90", a4, 140, 90, true, 2, 2, 297, 210, 8.5, 15, 148.5, 15},
        // 1 × 2 either way: portrait on a tie.
        {"Carta 140 × 90", carta, 140, 90, false, 1, 2, 215.9, 279.4, 37.95, 49.7, 37.95, 139.7},
        // 2 × 4 upright against 3 × 3 turned; the gap counts between cards only.
        {"A4 90 × 55, separación 4", con_separacion, 90, 55, true, 3, 3, 297, 210, 9.5, 18.5, 103.5, 18.5},
        {"297x210 en vertical", escrita_al_reves, 140, 90, false, 1, 3, 210, 297, 35, 13.5, 35, 103.5},
        {"A4 horizontal 90 × 140", a4_horizontal_forzada, 90, 140, true, 3, 1, 297, 210, 13.5, 35, 103.5, 35},
        // Slots step by the pitch, 37.125, not by the label's 37.
        {"etiquetas 70 × 37", etiquetas, 70, 37, false, 3, 8, 210, 297, 0, 0, 70, 0},
        {"etiquetas en horizontal", etiquetas_horizontales, 139.7, 107.95, true, 2, 2, 279.4, 215.9, 0, 0, 139.7, 0},
    };
    for (const CasoRejilla& c : casos) {
        SCOPED_TRACE(c.nombre);
        const cards::DisposicionHoja d = cards::disponer_hoja(c.opciones, c.tarjeta_ancho, c.tarjeta_alto);
        EXPECT_EQ(d.horizontal, c.horizontal);
        EXPECT_EQ(d.columnas, c.columnas);
        EXPECT_EQ(d.filas, c.filas);
        EXPECT_DOUBLE_EQ(d.ancho_mm, c.ancho_hoja);
        EXPECT_DOUBLE_EQ(d.alto_mm, c.alto_hoja);
        // Must stop the test on a mismatch, because the lines below index the first two slots.
        ASSERT_EQ(d.huecos.size(), static_cast<std::size_t>(c.columnas * c.filas));
        EXPECT_NEAR(d.huecos[0].x, c.x0, 1e-9);
        EXPECT_NEAR(d.huecos[0].y, c.y0, 1e-9);
        EXPECT_NEAR(d.huecos[1].x, c.x1, 1e-9);
        EXPECT_NEAR(d.huecos[1].y, c.y1, 1e-9);
        // Row by row, every slot the card's own size, all on the sheet.
        for (std::size_t i = 0; i < d.huecos.size(); ++i) {
            const cards::RectMm& r = d.huecos[i];
            EXPECT_DOUBLE_EQ(r.ancho, c.tarjeta_ancho);
            EXPECT_DOUBLE_EQ(r.alto, c.tarjeta_alto);
            // The slack is for rounding: label grids start at 0 and may end exactly on the paper's
            // edge, where a computed sum can fall a hair outside.
            EXPECT_GE(r.x, -1e-9);
            EXPECT_GE(r.y, -1e-9);
            EXPECT_LE(r.derecha(), d.ancho_mm + 1e-9);
            EXPECT_LE(r.abajo(), d.alto_mm + 1e-9);
            // Skips the first slot of each row, whose predecessor is at the end of the row above;
            // the others are compared with their left neighbour.
            if (i > 0 && i % static_cast<std::size_t>(c.columnas) != 0) {
                EXPECT_DOUBLE_EQ(r.y, d.huecos[i - 1].y);
                EXPECT_GT(r.x, d.huecos[i - 1].x);
            }
        }
        // No warning is due in these cases: the cards on label stock match their label's size
        // exactly.
        EXPECT_FALSE(d.aviso.has_value());
    }
}

TEST(Rejilla, EtiquetasAPasoExacto) {
    OpcionesHoja o = en("A4");
    o.etiquetas = etiquetas_70x37();
    const auto d = cards::disponer_hoja(o, 70, 37);
    // Slot 3 opens the second row of three. Slot 23 is the last, third column and eighth row,
    // where stepping by 37 instead of 37.125 would already be 0.875 mm off.
    EXPECT_NEAR(d.huecos[3].y, 37.125, 1e-9);
    EXPECT_NEAR(d.huecos[23].x, 140, 1e-9);
    EXPECT_NEAR(d.huecos[23].y, 7 * 37.125, 1e-9);
}

TEST(Rejilla, TarjetaMenorQueLaEtiquetaVaEnSuEsquinaConAviso) {
    OpcionesHoja o = en("A4");
    o.etiquetas = etiquetas_70x37();
    const auto d = cards::disponer_hoja(o, 60, 30);
    ASSERT_TRUE(d.aviso.has_value());
    EXPECT_EQ(*d.aviso,
              "La tarjeta de la plantilla (60 × 30 mm) es menor que las etiquetas A4-70x37-3x8 "
              "(70 × 37 mm): se imprime en la esquina superior izquierda de cada etiqueta.");
    // Slot 4 is the second column of the second row. Its origin follows the label pitch while its
    // size is the card's, so a small card does not pull the grid together.
    EXPECT_NEAR(d.huecos[4].x, 70, 1e-9);
    EXPECT_NEAR(d.huecos[4].y, 37.125, 1e-9);
    EXPECT_DOUBLE_EQ(d.huecos[4].ancho, 60);
    EXPECT_DOUBLE_EQ(d.huecos[4].alto, 30);
}

TEST(Rejilla, Rechazos) {
    struct Caso {
        const char* nombre;
        OpcionesHoja opciones;
        double ancho, alto;
        std::string mensaje;
    };
    OpcionesHoja a5 = en("A5");
    OpcionesHoja a5_vertical = en("A5");
    // The 140 mm card exceeds the 138 mm usable width by 2 mm but would fit with the sheet turned.
    // The refusal therefore comes from the forced orientation, which the message names; with
    // automatic orientation it names only the paper.
    a5_vertical.orientacion = Orientacion::vertical;
    OpcionesHoja inicio_pasado = en("A4");
    // Four cards fit on the sheet, so 5 is the first position past the end. Positions count from
    // 1, which makes 0 invalid as well.
    inicio_pasado.empezar_en = 5;
    OpcionesHoja inicio_cero = en("A4");
    inicio_cero.empezar_en = 0;
    OpcionesHoja margen_negativo = en("A4");
    margen_negativo.margen_mm = -1;
    OpcionesHoja margen_enorme = en("A4");
    // Twice 150 mm is more than the sheet's width, yet the message expected is the one about the
    // margin's range, not the one about a card that does not fit.
    margen_enorme.margen_mm = 150;
    OpcionesHoja separacion_absurda = en("A4");
    separacion_absurda.separacion_mm = 1000;
    OpcionesHoja etiquetas = en("A4");
    etiquetas.etiquetas = etiquetas_70x37();
    OpcionesHoja etiquetas_fuera = etiquetas;
    // The copy keeps the plain label case intact. With this offset the last row ends at 10 +
    // 296.875 = 306.875 mm on a 297 mm sheet.
    etiquetas_fuera.etiquetas->arriba_mm = 10;  // eight rows no longer fit
    // The NaN row matters because NaN compares false with everything: a test such as width <= 0
    // would let it through.
    const Caso casos[] = {
        {"no cabe", a5, 150, 150,
         "La tarjeta (150 × 150 mm) no cabe en el área imprimible de la hoja A5 (138 × 200 mm dentro "
         "de márgenes de 5 mm)."},
        {"no cabe en vertical", a5_vertical, 140, 90,
         "La tarjeta (140 × 90 mm) no cabe en el área imprimible de la hoja A5 vertical (138 × 200 mm "
         "dentro de márgenes de 5 mm)."},
        {"inicio pasado", inicio_pasado, 140, 90,
         "La posición de inicio 5 pasa del final de la hoja: caben 4 tarjetas por hoja."},
        {"inicio cero", inicio_cero, 140, 90,
         "La posición de inicio (0) debe ser 1 o mayor: 1 es la esquina superior izquierda."},
        {"margen negativo", margen_negativo, 140, 90, "El margen (-1 mm) debe estar entre 0 y 100 mm."},
        {"margen enorme", margen_enorme, 140, 90, "El margen (150 mm) debe estar entre 0 y 100 mm."},
        {"separación absurda", separacion_absurda, 140, 90,
         "La separación (1000 mm) debe estar entre 0 y 100 mm."},
        {"tarjeta sin tamaño", en("A4"), 0, 90, "El tamaño de la tarjeta (0 × 90 mm) no es válido."},
        {"tarjeta NaN", en("A4"), std::nan(""), 90, "El tamaño de la tarjeta (nan × 90 mm) no es válido."},
        {"mayor que la etiqueta", etiquetas, 140, 90,
         "La tarjeta de la plantilla (140 × 90 mm) es mayor que las etiquetas A4-70x37-3x8 (70 × 37 mm)."},
        {"etiquetas fuera de su hoja", etiquetas_fuera, 70, 37,
         "Las etiquetas A4-70x37-3x8 no caben en su hoja 210 × 297 mm."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        try {
            cards::disponer_hoja(c.opciones, c.ancho, c.alto);
            ADD_FAILURE() << "aceptado";
        } catch (const ErrorHoja& e) {
            EXPECT_EQ(e.what(), c.mensaje);
        }
    }
}

TEST(Trabajo, HojasYPosicionesDesdeElInicio) {
    OpcionesHoja o = en("A4");
    // Starting at 3 leaves two of the four slots on the first sheet. Sheets needed are (cards + 2)
    // / 4 rounded up: 6 cards give 2 and 7 give 3. No cards need no sheet, although the two
    // skipped slots alone would round up to one.
    o.empezar_en = 3;
    const auto d = cards::disponer_hoja(o, 140, 90);
    EXPECT_EQ(d.hojas_para(0), 0u);
    EXPECT_EQ(d.hojas_para(2), 1u);
    EXPECT_EQ(d.hojas_para(3), 2u);
    EXPECT_EQ(d.hojas_para(6), 2u);
    EXPECT_EQ(d.hojas_para(7), 3u);
    // The start applies to the first sheet only.
    const std::pair<std::size_t, cards::Posicion> casos[] = {
        {0, {0, 2}}, {1, {0, 3}}, {2, {1, 0}}, {5, {1, 3}}, {6, {2, 0}}};
    // Sheet and slot count from 0, unlike the start position. Card 5 is at 5 + 2 = 7, which is
    // sheet 1, slot 3; card 6 is at 8 and opens sheet 2.
    for (const auto& [indice, esperada] : casos) {
        SCOPED_TRACE(indice);
        EXPECT_EQ(d.posicion(indice).hoja, esperada.hoja);
        EXPECT_EQ(d.posicion(indice).hueco, esperada.hueco);
    }
}

// The next job carries on the sheet where the last one stopped.
TEST(Trabajo, ProximaEtiquetaLibre) {
    // The expected value counts from 1 and follows (start − 1 + drawn) mod 4 + 1. Start 3 with 5
    // drawn gives 7 mod 4 + 1 = 4; a sheet filled to the end gives 1, a fresh sheet; nothing drawn
    // leaves the start as it was.
    struct Caso {
        const char* nombre;
        int empezar_en;
        std::size_t dibujadas;
        int esperada;
    };
    // Four 140 × 90 cards a sheet of A4.
    const Caso casos[] = {
        {"a mitad de hoja", 1, 3, 4},
        {"hoja justa", 1, 4, 1},
        {"dos hojas justas", 1, 8, 1},
        {"desde una posición, a mitad", 3, 1, 4},
        {"desde una posición, hasta el final", 3, 2, 1},
        {"desde una posición, en la hoja siguiente", 3, 5, 4},
        {"cancelado sin tarjetas", 3, 0, 3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        OpcionesHoja o = en("A4");
        o.empezar_en = c.empezar_en;
        const auto d = cards::disponer_hoja(o, 140, 90);
        // The expected positions hold only for four slots a sheet, so a different grid stops the
        // test here.
        ASSERT_EQ(d.por_hoja(), 4);
        EXPECT_EQ(cards::proxima_etiqueta_libre(d, c.dibujadas), c.esperada);
    }
}

TEST(Marcas, FueraDeLaRejillaEnLaProlongacionDeCadaBorde) {
    const auto d = cards::disponer_hoja(en("A4"), 140, 90);  // 2 × 2 from (8.5, 15)
    const auto marcas = cards::marcas_corte(d);
    // Edge lines x = 8.5, 148.5, 288.5 and y = 15, 105, 195; two marks each.
    ASSERT_EQ(marcas.size(), 12u);
    // Compares the ends in the given order, so it also fixes the direction of the marks: top to
    // bottom and left to right.
    auto tiene = [&](double x1, double y1, double x2, double y2) {
        for (const auto& m : marcas)
            if (std::abs(m.x1 - x1) < 1e-9 && std::abs(m.y1 - y1) < 1e-9 && std::abs(m.x2 - x2) < 1e-9 &&
                std::abs(m.y2 - y2) < 1e-9)
                return true;
        return false;
    };
    EXPECT_TRUE(tiene(148.5, 9, 148.5, 14));     // above, 1 mm off, 5 mm long
    EXPECT_TRUE(tiene(148.5, 196, 148.5, 201));  // below
    EXPECT_TRUE(tiene(2.5, 105, 7.5, 105));      // left
    EXPECT_TRUE(tiene(289.5, 195, 294.5, 195));  // right
    for (const auto& m : marcas) {
        EXPECT_TRUE(m.x1 == m.x2 || m.y1 == m.y2);
        for (const auto& r : d.huecos) {
            // A mark is clear of a card if it lies wholly to one side of it. Touching counts as
            // clear, as the mark at x = 148.5 runs along the line of the edge two cards share.
            const bool fuera = std::max(m.x1, m.x2) <= r.x || std::min(m.x1, m.x2) >= r.derecha() ||
                               std::max(m.y1, m.y2) <= r.y || std::min(m.y1, m.y2) >= r.abajo();
            EXPECT_TRUE(fuera) << "marca sobre una tarjeta";
        }
    }
}

TEST(Marcas, MasCortasJuntoAlBordeYNingunaSinSitio) {
    OpcionesHoja justa = en("146x96");  // 3 mm round the one card
    // The size is turned upright to 96 × 146. The default 5 mm margin would leave 86 × 136 and
    // refuse the 90 × 140 card. Of the 3 mm around it the 1 mm offset takes its share, so each of
    // the eight marks is 2 mm long instead of 5.
    justa.margen_mm = 0;
    const auto d = cards::disponer_hoja(justa, 90, 140);
    const auto marcas = cards::marcas_corte(d);
    ASSERT_EQ(marcas.size(), 8u);
    for (const auto& m : marcas)
        EXPECT_NEAR(std::hypot(m.x2 - m.x1, m.y2 - m.y1), 2.0, 1e-9);

    OpcionesHoja etiquetas = en("A4");
    // The grid touches the top and both sides of the sheet, and the 0.125 mm left at the foot is
    // less than the 1 mm offset, so no mark has room.
    etiquetas.etiquetas = etiquetas_70x37();  // cut edge to edge
    EXPECT_TRUE(cards::marcas_corte(cards::disponer_hoja(etiquetas, 70, 37)).empty());

    // With a gap, each card's edges are lines of their own.
    OpcionesHoja separadas = en("A4");
    separadas.separacion_mm = 4;
    // Three columns give six vertical edge lines and three rows six horizontal ones, with a mark
    // at both ends of each: 24.
    EXPECT_EQ(cards::marcas_corte(cards::disponer_hoja(separadas, 90, 55)).size(), 2u * (6 + 6));
}

// A label grid off the sheet's centre, turned to landscape: 2 × 2 labels of
// 140 × 100 mm, 4 mm from the left and 3 mm from the top of a 297 × 210 sheet.
cards::RejillaFija etiquetas_apaisadas() {
    cards::RejillaFija r;
    r.nombre = "apaisadas";
    r.papel = cards::leer_papel("A4");
    r.horizontal = true;
    r.etiqueta_ancho_mm = 140;
    r.etiqueta_alto_mm = 100;
    r.columnas = 2;
    r.filas = 2;
    r.izquierda_mm = 4;
    r.arriba_mm = 3;
    // The pitches leave 5 mm between columns and 2 mm between rows. The right and bottom borders
    // are 8 and 5 mm against 4 and 3 on the left and top, so a back that was not mirrored, or was
    // mirrored on the wrong axis, lands elsewhere.
    r.paso_h_mm = 145;
    r.paso_v_mm = 102;
    return r;
}

struct CasoReverso {
    const char* nombre;
    cards::RejillaFija rejilla;
    double tarjeta_ancho, tarjeta_alto;
    cards::Duplex borde;
    bool espejo_x;                // which axis the back mirrors across
    cards::RectMm hueco_0;        // where the back of the top-left card goes
};

// Every back lands behind its front: turned over on the long edge a portrait
// sheet mirrors x and a landscape one y; on the short edge the other way.
TEST(Reverso, CadaReversoCaeDetrasDeSuAnverso) {
    cards::RejillaFija vertical = etiquetas_70x37();  // 60 × 30 cards in their labels' corners
    // Mirroring takes the card's own rectangle, not its label's. On the long edge the 60 mm card
    // at x = 0 goes to 210 − 60 = 150; the label's corner would be 140, 10 mm away from the front.
    // The others follow alike: 297 − 30 = 267, 210 − 3 − 100 = 107 and 297 − 4 − 140 = 153.
    const CasoReverso casos[] = {
        {"vertical, borde largo", vertical, 60, 30, cards::Duplex::borde_largo, true, {150, 0, 60, 30}},
        {"vertical, borde corto", vertical, 60, 30, cards::Duplex::borde_corto, false, {0, 267, 60, 30}},
        {"horizontal, borde largo", etiquetas_apaisadas(), 140, 100, cards::Duplex::borde_largo, false,
         {4, 107, 140, 100}},
        {"horizontal, borde corto", etiquetas_apaisadas(), 140, 100, cards::Duplex::borde_corto, true,
         {153, 3, 140, 100}},
    };
    for (const CasoReverso& c : casos) {
        SCOPED_TRACE(c.nombre);
        OpcionesHoja o = en("A4");
        o.etiquetas = c.rejilla;
        o.empezar_en = 2;
        o.marcas = cards::Marcas::corte;
        const auto anverso = cards::disponer_hoja(o, c.tarjeta_ancho, c.tarjeta_alto);
        const auto reverso = cards::disposicion_reverso(anverso, c.borde);
        EXPECT_EQ(reverso.ancho_mm, anverso.ancho_mm);
        EXPECT_EQ(reverso.alto_mm, anverso.alto_mm);
        EXPECT_EQ(reverso.empezar_en, 2);
        // Slots keep their numbers when mirrored: slot k of the back lies behind slot k of the
        // front, so the same card index finds both sides.
        EXPECT_EQ(reverso.posicion(5).hueco, anverso.posicion(5).hueco);
        ASSERT_EQ(reverso.huecos.size(), anverso.huecos.size());
        const cards::RectMm& r0 = reverso.huecos[0];
        EXPECT_DOUBLE_EQ(r0.x, c.hueco_0.x);
        EXPECT_DOUBLE_EQ(r0.y, c.hueco_0.y);
        EXPECT_DOUBLE_EQ(r0.ancho, c.hueco_0.ancho);
        EXPECT_DOUBLE_EQ(r0.alto, c.hueco_0.alto);
        const double W = anverso.ancho_mm, H = anverso.alto_mm;
        for (std::size_t k = 0; k < anverso.huecos.size(); ++k) {
            const cards::RectMm& a = anverso.huecos[k];
            const cards::RectMm& r = reverso.huecos[k];
            // A rectangle is held by its left edge, and after mirroring that is the old right
            // edge, hence the width is subtracted too. The marks below are plain points and need
            // only W − x or H − y.
            EXPECT_DOUBLE_EQ(r.x, c.espejo_x ? W - a.x - a.ancho : a.x) << k;
            EXPECT_DOUBLE_EQ(r.y, c.espejo_x ? a.y : H - a.y - a.alto) << k;
        }
        // The cut marks go round the backs, mirrored like them.
        const auto marcas = cards::marcas_corte(anverso);
        const auto marcas_reverso = cards::marcas_corte(reverso);
        ASSERT_EQ(marcas_reverso.size(), marcas.size());
        for (const cards::SegmentoMm& m : marcas) {
            const cards::SegmentoMm e = c.espejo_x ? cards::SegmentoMm{W - m.x1, m.y1, W - m.x2, m.y2}
                                                   : cards::SegmentoMm{m.x1, H - m.y1, m.x2, H - m.y2};
            bool esta = false;
            for (const cards::SegmentoMm& r : marcas_reverso) {
                const auto igual = [](double p, double q) { return std::abs(p - q) < 1e-9; };
                // Either direction is accepted, because mirroring swaps the ends: a mark that ran
                // left to right at the left border comes out running right to left at the other.
                esta = esta || (igual(r.x1, e.x1) && igual(r.y1, e.y1) && igual(r.x2, e.x2) && igual(r.y2, e.y2)) ||
                       (igual(r.x1, e.x2) && igual(r.y1, e.y2) && igual(r.x2, e.x1) && igual(r.y2, e.y1));
            }
            EXPECT_TRUE(esta) << m.x1 << "," << m.y1 << " " << m.x2 << "," << m.y2;
        }
    }
}

TEST(Miniatura, HuecoBajoUnPunto) {
    OpcionesHoja o = en("A4");
    o.separacion_mm = 4;
    // The block is 284 × 184 mm, so it starts at (6.5, 13). Slot 0 spans x 6.5 to 146.5 and slot 3
    // starts at (150.5, 107), which puts 148.5 in the middle of the gap.
    const auto d = cards::disponer_hoja(o, 140, 90);  // 2 × 2 with a gap
    // Points are in sheet millimetres and the result is a slot index from 0, not a start position
    // from 1.
    EXPECT_EQ(cards::hueco_en(d, 10, 20), 0);
    EXPECT_EQ(cards::hueco_en(d, 200, 150), 3);
    EXPECT_EQ(cards::hueco_en(d, 148.5, 50), std::nullopt);  // in the gap
    EXPECT_EQ(cards::hueco_en(d, 2, 2), std::nullopt);       // in the margin
}

}  // namespace
