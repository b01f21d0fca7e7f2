// The card renderer and its PDF writer, checked on PDFs read back with poppler.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "carpeta_temporal.h"
#include "dibujo_prueba.h"
#include "medidas.h"
#include "mensajes_vistos.h"
#include "ejecutar.h"
#include "pdf/escritor_pdf.h"
#include "pdf_leido.h"
#include "plantilla_prueba.h"
#include "sistema/rutas.h"
#include "sistema/texto.h"
#include "tarjeta/dibujo_tarjetas.h"

namespace {

using cards::Grupo;
using cards::Plantilla;
using cards::Qso;
using pruebas::CarpetaTemporal;
using pruebas::MensajesVistos;
using pruebas::PaginaLeida;
using pruebas::TextoLeido;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using pruebas::colocacion;
using pruebas::contar;
using pruebas::plantilla_tarjeta;
using pruebas::TOL;

// Points per millimetre, from the test helpers. The expected label distances are built with it: 1
// mm above a value or 2 mm to its left.
constexpr double MM = pruebas::PT_POR_MM;
// The colour of a page where nothing is drawn, used to show that an image or a line is absent.
const pruebas::ColorLeido BLANCO{255, 255, 255};

// The three contacts share CALL and QSL_VIA and differ in date, time, band and mode. A shared
// value that appears twice on a page was therefore repeated by mistake, and each of the other
// values identifies its row.
const Qso QSO_1{{"CALL", "EA4XYZ"}, {"QSO_DATE", "20250101"}, {"TIME_ON", "103045"},
                {"BAND", "20M"},    {"MODE", "SSB"},           {"QSL_VIA", "EA4BUR"}};
const Qso QSO_2{{"CALL", "EA4XYZ"}, {"QSO_DATE", "20250102"}, {"TIME_ON", "1100"},
                {"BAND", "40M"},    {"MODE", "CW"},            {"QSL_VIA", "EA4BUR"}};
const Qso QSO_3{{"CALL", "EA4XYZ"}, {"QSO_DATE", "20250103"}, {"TIME_ON", "1215"},
                {"BAND", "80M"},    {"MODE", "FT8"},           {"QSL_VIA", "EA4BUR"}};

class Renderer : public pruebas::DibujoPrueba {
protected:
    // Renders and reads back, expecting success and no dialog.
    pruebas::PdfLeido generar_y_leer(const std::vector<Grupo>& grupos, const Plantilla& plantilla) {
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(generar(grupos, plantilla));
        EXPECT_EQ(mensajes.cuantos(), 0u);
        return pruebas::leer_pdf(pdf);
    }
};

TEST(Conversiones, MmToPtUsesTheTenDecimalFactor) {
    EXPECT_DOUBLE_EQ(cards::mm_a_pt(1), 2.8346456693);
    // The factor is applied as it is, without rounding the result; negative lengths are converted
    // too.
    EXPECT_DOUBLE_EQ(cards::mm_a_pt(140), 140 * 2.8346456693);
    EXPECT_DOUBLE_EQ(cards::mm_a_pt(-3.5), -3.5 * 2.8346456693);
}

TEST(Conversiones, EtiquetasAdifInTableOrder) {
    const std::vector<std::pair<std::string, std::string>> esperado = {
        {"CALL", "Indicativo"}, {"QSO_DATE", "Fecha"},        {"TIME_ON", "UTC"},
        {"BAND", "Banda"},      {"FREQ", "Freq"},             {"MODE", "Modo"},
        {"RST_SENT", "RST"},    {"RST_RCVD", "RST_RC"},       {"QSL_VIA", "QSL vía"},
        {"MY_CALL", "Mi Indicativo"}, {"MY_GRIDSQUARE", "Mi Locator"}, {"QSLMSG", "Mensaje"},
        {"COMMENT", "Comentario"},    {"NAME", "Nombre"},     {"COUNTRY", "País"},
        {"GRIDSQUARE", "Locator"},    {"QSL_SENT", "QSL Enviada"}, {"QSL_RCVD", "QSL Recibida"}};
    // Copied into pairs so that one comparison covers the order, the number of entries and the
    // texts.
    std::vector<std::pair<std::string, std::string>> tabla;
    for (const auto& e : cards::ETIQUETAS_ADIF) tabla.emplace_back(e.campo, e.etiqueta);
    EXPECT_EQ(tabla, esperado);
    EXPECT_EQ(cards::etiqueta_de("COUNTRY"), "País");
    // A field outside the table is its own label. The lookup is by exact case.
    EXPECT_EQ(cards::etiqueta_de("MI_CAMPO"), "MI_CAMPO");
    EXPECT_EQ(cards::etiqueta_de("call"), "call");  // callers upper-case first
}

TEST(Conversiones, FechasYHoras) {
    struct Caso {
        const char* entrada;
        const char* fecha;
        const char* hora;
    };
    // A date is changed only when it is exactly eight decimal digits: 20250101 becomes 01/01/2025,
    // and seven or nine stay as they are. A time needs only its first four characters to be digits
    // and drops the rest, so 103045 gives 10:30 and a date passed as a time gives 20:25. "10:30"
    // has a colon in third place and is returned unchanged.
    const Caso casos[] = {
        {"20250101", "01/01/2025", "20:25"},
        {"2025-01-01", "2025-01-01", "20:25"},
        {"2025010", "2025010", "20:25"},
        {"202501011", "202501011", "20:25"},
        {"1030", "1030", "10:30"},
        {"103045", "103045", "10:30"},
        {"1030Z", "1030Z", "10:30"},
        {"103", "103", "103"},
        {"10:30", "10:30", "10:30"},
        {"", "", ""},
        {"2025O101", "2025O101", "20:25"},  // a letter O, not a zero
        // Decimal digits of other scripts count, by character, not by byte.
        {"٢٠٢٥٠١٠٢", "٠٢/٠١/٢٠٢٥", "٢٠:٢٥"},
        {"１０３０", "１０３０", "１０:３０"},
        {"1030é", "1030é", "10:30"},
        {"²⁰²⁵", "²⁰²⁵", "²⁰²⁵"},  // superscripts are digits but not decimal ones
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(cards::formatear_fecha(c.entrada), c.fecha);
        EXPECT_EQ(cards::formatear_hora(c.entrada), c.hora);
    }
}

TEST(Conversiones, WinAnsiKeepsTheCodePageAndReplacesTheRest) {
    // The result has one byte per character in code page 1252, so í is the single byte ED instead
    // of two bytes of UTF-8.
    EXPECT_EQ(cards::a_win_ansi("País ñ"), "Pa\xEDs \xF1");
    EXPECT_EQ(cards::a_win_ansi("€ – “x” œ Ÿ"), "\x80 \x96 \x93x\x94 \x9C \x9F");
    // One question mark per character, whatever its length in UTF-8: the emoji takes four bytes
    // and gives one.
    EXPECT_EQ(cards::a_win_ansi("漢字 😀"), "?? ?");
    // The length is given because the text holds a zero byte. Zero, tab and DEL are ASCII but have
    // no glyph, so they are replaced as well.
    EXPECT_EQ(cards::a_win_ansi(std::string("a\0b\tc\x7F", 6)), "a?b?c?");
    EXPECT_EQ(cards::a_win_ansi("\xC2\x85"), "?");      // a C1 control, not "…"
    // Of broken UTF-8 each bad byte gives its own mark: FF gives one, and the unfinished pair E2
    // 82 gives two.
    EXPECT_EQ(cards::a_win_ansi("x\xFFy\xE2\x82"), "x?y??");  // broken UTF-8
}

// The worked example: 140 × 90 mm, x 10, y 20, size 12, spacing 7.
TEST_F(Renderer, WorkedExamplePositions) {
    const auto leido = generar_y_leer({{QSO_1, QSO_2}}, plantilla_tarjeta(Plantilla{{"BAND", colocacion(10, 20, "Helvetica", 12)}}));
    ASSERT_EQ(leido.paginas.size(), 1u);
    const auto& p = leido.paginas[0];
    EXPECT_NEAR(p.ancho, 396.850393702, TOL);
    EXPECT_NEAR(p.alto, 255.118110237, TOL);

    // The template measures y down from the top edge and the PDF up from the bottom: (90 - 20) mm
    // × 2.8346456693 = 198.425 pt. For x no turn is needed: 10 mm = 28.346 pt.
    const auto& valor = uno(p, "20M");
    EXPECT_NEAR(valor.x, 28.346456693, TOL);
    EXPECT_NEAR(valor.y, 198.425196851, TOL);
    EXPECT_EQ(valor.fuente, "Helvetica");
    EXPECT_DOUBLE_EQ(valor.tamano, 12);

    const auto& etiqueta = uno(p, "Banda:");
    EXPECT_NEAR(etiqueta.x, 28.346456693, TOL);
    // The label above stands at the value's baseline plus the letter size plus 1 mm: 198.425 + 12
    // + 2.835 = 213.26 pt.
    EXPECT_NEAR(etiqueta.y, 198.425196851 + 12 + MM, TOL);
    EXPECT_NEAR(etiqueta.y, 213.26, TOL);
    EXPECT_EQ(etiqueta.fuente, "Helvetica");
    EXPECT_DOUBLE_EQ(etiqueta.tamano, 12);

    // The second contact lies one spacing lower: 198.425 - 7 × 2.8346 = 178.583 pt.
    const auto& segunda = uno(p, "40M");
    EXPECT_NEAR(segunda.x, 28.346456693, TOL);
    EXPECT_NEAR(segunda.y, 178.5826771659, TOL);
    EXPECT_EQ(p.textos.size(), 3u);  // one label only
}

TEST_F(Renderer, LeftLabelEndsTwoMillimetresBeforeTheValueInTheFieldsFont) {
    // The two fields differ in font and size, so a label drawn with a fixed font would be noticed.
    // The lower-case name must still find QSL_VIA in the contact.
    Plantilla plantilla = plantilla_tarjeta(Plantilla{{"COUNTRY", colocacion(60, 30, "Times-Bold", 14)},
                                     {"qsl_via", colocacion(60, 50, "Courier", 9)}});
    plantilla["posicion_etiqueta"] = "izquierda";
    const Qso qso{{"COUNTRY", "España"}, {"QSL_VIA", "EA4BUR"}};
    const auto leido = generar_y_leer({{qso}}, plantilla);
    ASSERT_EQ(leido.paginas.size(), 1u);
    const auto& p = leido.paginas[0];
    // The text is read back word by word. For "QSL vía:" the last word is the one that ends next
    // to the value, so its right edge is the one measured.
    for (const auto& [etiqueta_txt, valor_txt, fuente, tamano] :
         {std::tuple{"País:", "España", "Times-Bold", 14}, std::tuple{"vía:", "EA4BUR", "Courier", 9}}) {
        SCOPED_TRACE(etiqueta_txt);
        const auto& etiqueta = uno(p, etiqueta_txt);
        const auto& valor = uno(p, valor_txt);
        // The label is aligned by its end, so its start depends on the measured width of its text;
        // a wrong width would open or close the gap of 5.67 pt.
        EXPECT_NEAR(etiqueta.x + etiqueta.ancho, valor.x - 2 * MM, TOL);
        EXPECT_NEAR(etiqueta.y, valor.y, TOL);
        EXPECT_EQ(etiqueta.fuente, fuente);
        EXPECT_DOUBLE_EQ(etiqueta.tamano, tamano);
    }
    EXPECT_EQ(uno(p, "QSL").fuente, "Courier");  // "QSL vía:" is two words
    EXPECT_NEAR(uno(p, "EA4BUR").x, cards::mm_a_pt(60), TOL);
    EXPECT_NEAR(uno(p, "EA4BUR").y, cards::mm_a_pt(90 - 50), TOL);
}

TEST_F(Renderer, LaterRowsSkipCallAndQslViaAndCarryNoLabels) {
    // Lower-case names behave exactly like their upper-case forms.
    const Plantilla plantilla = plantilla_tarjeta(Plantilla{{"call", colocacion(10, 10)},
                                           {"Qso_Date", colocacion(10, 30)},
                                           {"time_on", colocacion(50, 30)},
                                           {"qsl_via", colocacion(90, 30)},
                                           {"band", colocacion(10, 60)}});
    const auto leido = generar_y_leer({{QSO_1, QSO_2, QSO_3}}, plantilla);
    ASSERT_EQ(leido.paginas.size(), 1u);
    const auto& p = leido.paginas[0];
    // The distance between rows, 19.84 pt. The third date is then expected at 60 mm - 2 × 7 mm =
    // 46 mm from the bottom, or 130.39 pt.
    const double esp = cards::mm_a_pt(7);
    // One hit on the whole page means that the second and third rows left the value out, since all
    // three contacts carry it.
    EXPECT_EQ(todos(p, "EA4XYZ").size(), 1u);
    EXPECT_EQ(todos(p, "EA4BUR").size(), 1u);
    const char* fechas[] = {"01/01/2025", "02/01/2025", "03/01/2025"};
    const char* horas[] = {"10:30", "11:00", "12:15"};
    const char* bandas[] = {"20M", "40M", "80M"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // uno wants the text exactly once, so these lines also show that no row is printed twice.
        EXPECT_NEAR(uno(p, fechas[i]).y, cards::mm_a_pt(90 - 30) - i * esp, TOL);
        EXPECT_NEAR(uno(p, horas[i]).x, cards::mm_a_pt(50), TOL);
        EXPECT_NEAR(uno(p, horas[i]).y, cards::mm_a_pt(90 - 30) - i * esp, TOL);
        EXPECT_NEAR(uno(p, bandas[i]).y, cards::mm_a_pt(90 - 60) - i * esp, TOL);
    }
    // One hit each for three rows: the labels belong to the first row only.
    for (const char* etiqueta : {"Indicativo:", "Fecha:", "UTC:", "vía:", "Banda:"}) {
        SCOPED_TRACE(etiqueta);
        EXPECT_EQ(todos(p, etiqueta).size(), 1u);
    }
    EXPECT_NEAR(uno(p, "Banda:").y, cards::mm_a_pt(90 - 60) + 10 + MM, TOL);
}

TEST_F(Renderer, DrawsFieldsInTemplateOrderLabelBeforeValue) {
    // MODE comes first in the template but lies to the right of BAND, so an order by name or by
    // position would give another text than the one expected below.
    Plantilla plantilla = plantilla_tarjeta(Plantilla{{"MODE", colocacion(80, 40)}, {"BAND", colocacion(40, 40)},
                                     {"MI_CAMPO", colocacion(60, 80, "Courier-Bold", 9)}});
    plantilla["posicion_etiqueta"] = "izquierda";
    // A template may hold a coordinate between quotes; it must land where the number 80 would.
    plantilla["campos"]["MODE"]["x_mm"] = "80";  // a number as text is converted
    const auto leido = generar_y_leer({{QSO_1}}, plantilla);
    ASSERT_EQ(leido.paginas.size(), 1u);
    const auto& p = leido.paginas[0];
    // An unknown field is labelled with its name, even with no value.
    EXPECT_EQ(p.texto_en_orden, "Modo: SSB Banda: 20M MI_CAMPO:");
    EXPECT_EQ(uno(p, "MI_CAMPO:").fuente, "Courier-Bold");
    EXPECT_DOUBLE_EQ(uno(p, "MI_CAMPO:").tamano, 9);
    EXPECT_NEAR(uno(p, "SSB").x, cards::mm_a_pt(80), TOL);
}

TEST_F(Renderer, LabelSettings) {
    struct Caso {
        const char* nombre;
        Plantilla imprimir;  // the values written, unless the key is left out
        Plantilla posicion;
        bool ausente_imprimir;
        bool ausente_posicion;
        const char* esperado;  // "arriba", "izquierda" or "" for none
    };
    // The switch is judged like a condition: false, null, zero, and an empty text, list or object
    // turn the labels off, and anything else turns them on, even the texts "no" and "false". The
    // position must match "arriba" or "izquierda" exactly; another value gives no label, while a
    // missing key counts as "arriba".
    const Caso casos[] = {
        {"verdadero", true, "arriba", false, false, "arriba"},
        {"izquierda", true, "izquierda", false, false, "izquierda"},
        {"posición ausente", true, nullptr, false, true, "arriba"},
        {"mayúscula", true, "Arriba", false, false, ""},
        {"otra palabra", true, "abajo", false, false, ""},
        {"no es texto", true, 1, false, false, ""},
        {"falso", false, "arriba", false, false, ""},
        {"ausente", nullptr, "arriba", true, false, ""},
        {"nulo", nullptr, "arriba", false, false, ""},
        {"cero", 0, "arriba", false, false, ""},
        {"0.0", 0.0, "arriba", false, false, ""},
        {"texto vacío", "", "arriba", false, false, ""},
        {"lista vacía", Plantilla::array(), "arriba", false, false, ""},
        {"objeto vacío", Plantilla::object(), "arriba", false, false, ""},
        {"número", 2, "arriba", false, false, "arriba"},
        {"texto 'no'", "no", "arriba", false, false, "arriba"},
        {"texto 'false'", "false", "arriba", false, false, "arriba"},
        {"lista [0]", Plantilla::array({0}), "arriba", false, false, "arriba"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Plantilla plantilla = plantilla_tarjeta(Plantilla{{"BAND", colocacion(40, 40)}});
        // A missing key and a null are different cases here, so the key is really removed and not
        // set to null.
        if (c.ausente_imprimir) plantilla.erase("imprimir_etiquetas");
        else plantilla["imprimir_etiquetas"] = c.imprimir;
        if (c.ausente_posicion) plantilla.erase("posicion_etiqueta");
        else plantilla["posicion_etiqueta"] = c.posicion;
        const auto leido = generar_y_leer({{QSO_1}}, plantilla);
        ASSERT_EQ(leido.paginas.size(), 1u);
        const auto& p = leido.paginas[0];
        const auto etiquetas = todos(p, "Banda:");
        // No label is a result in itself, and the comparison of positions below would have nothing
        // to look at.
        if (std::string(c.esperado).empty()) {
            EXPECT_TRUE(etiquetas.empty());
            continue;
        }
        ASSERT_EQ(etiquetas.size(), 1u);
        const auto& valor = uno(p, "20M");
        if (std::string(c.esperado) == "arriba") {
            EXPECT_NEAR(etiquetas[0]->x, valor.x, TOL);
            EXPECT_NEAR(etiquetas[0]->y, valor.y + 10 + MM, TOL);
        } else {
            EXPECT_NEAR(etiquetas[0]->x + etiquetas[0]->ancho, valor.x - 2 * MM, TOL);
        }
    }
}

TEST_F(Renderer, FontSizesAndText) {
    struct Caso {
        const char* nombre;
        Plantilla tamano;  // null: absent
        double esperado;
    };
    // A size is cut to a whole number, not rounded, so 10.9 gives 10. A whole number written as
    // text is accepted, and 10 stands in when the key is missing.
    const Caso casos[] = {
        {"entero", 12, 12}, {"decimal truncado", 10.9, 10}, {"texto entero", "12", 12},
        {"ausente", nullptr, 10},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Plantilla plantilla = plantilla_tarjeta(Plantilla{{"BAND", colocacion(10, 40)}});
        plantilla["imprimir_etiquetas"] = false;
        // null in the table means that the key is taken out; it is not written to the template as
        // null.
        if (c.tamano.is_null()) plantilla["campos"]["BAND"].erase("size");
        else plantilla["campos"]["BAND"]["size"] = c.tamano;
        const auto leido = generar_y_leer({{QSO_1}}, plantilla);
        ASSERT_EQ(leido.paginas.size(), 1u);
        EXPECT_DOUBLE_EQ(uno(leido.paginas[0], "20M").tamano, c.esperado);
    }
}

// What the standard font's encoding holds prints in it; the rest through a
// fallback font (an embedded subset, named "ABCDEF+" and its own name).
TEST_F(Renderer, TextInEachFontsEncoding) {
    struct Caso {
        const char* fuente;
        const char* valor;
        const char* leido;
        const char* fuente_leida = nullptr;  // the field's font when null
    };
    // A standard font is kept wherever its own encoding has the character, so Greek stays in
    // Symbol while a Latin Q there has to go to a fallback.
    const Caso casos[] = {
        {"Helvetica", "Ñandú", "Ñandú"},
        {"Times-Italic", "€1½", "€1½"},
        {"Courier", "“ok”", "“ok”"},
        {"Helvetica-Bold", "漢字", "漢字", "+NotoSansCJKjp-Regular"},
        {"Symbol", "αβγ", "αβγ"},       // Greek from the font's own encoding
        {"Symbol", "Q", "Q", "+DejaVuSans"},  // Symbol has no Latin letters
        {"ZapfDingbats", "✔", "✔"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.fuente) + " " + c.valor);
        Plantilla plantilla = plantilla_tarjeta(Plantilla{{"NAME", colocacion(10, 40, c.fuente, 12)}});
        plantilla["imprimir_etiquetas"] = false;
        const auto leido = generar_y_leer({{Qso{{"NAME", c.valor}}}}, plantilla);
        ASSERT_EQ(leido.paginas.size(), 1u);
        const auto& t = uno(leido.paginas[0], c.leido);
        // An embedded subset has six letters and a plus sign before its name, so the plus is at
        // index 6. The ending is tested first and is longer than that, so the index is within the
        // text.
        if (c.fuente_leida)
            EXPECT_TRUE(t.fuente.ends_with(c.fuente_leida) && t.fuente[6] == '+') << t.fuente;
        else
            EXPECT_EQ(t.fuente, c.fuente);
        EXPECT_NEAR(t.x, cards::mm_a_pt(10), TOL);
        EXPECT_NEAR(t.y, cards::mm_a_pt(50), TOL);
    }
}

TEST_F(Renderer, PrintsAtActualSizeWithCompressedPages) {
    ASSERT_TRUE(generar({{QSO_1}}, plantilla_tarjeta(Plantilla{{"CALL", colocacion(10, 10)}})));
    const std::string bytes = pruebas::leer_archivo(pdf);
    // Asks the viewer not to fit the page to the paper, which would change the millimetres of the
    // card.
    EXPECT_THAT(bytes, HasSubstr("/PrintScaling /None"));
    EXPECT_THAT(bytes, HasSubstr("/FlateDecode"));
    // Finding the callsign in the raw bytes would mean that the page content was written without
    // compression.
    EXPECT_THAT(bytes, ::testing::Not(HasSubstr("EA4XYZ")));  // only inside the compressed stream
}

TEST_F(Renderer, EmptyGroupListSavesADocumentWithoutPages) {
    // An empty list is not an error: generar succeeds, no message is shown and a file with a PDF
    // header is there.
    ASSERT_TRUE(generar({}, plantilla_tarjeta(Plantilla{{"CALL", colocacion(10, 10)}})));
    EXPECT_EQ(mensajes.cuantos(), 0u);
    EXPECT_THAT(pruebas::leer_archivo(pdf), StartsWith("%PDF-"));
}

TEST_F(Renderer, EmptyGroupGivesAnEmptyPageAndFieldsAreNotReadWithoutQsos) {
    // No QSO is drawn, so the broken placement is never read.
    Plantilla plantilla = plantilla_tarjeta(Plantilla{{"CALL", Plantilla{{"x_mm", "diez"}}}});
    std::vector<std::size_t> progreso;
    cards::OpcionesDibujo op;
    op.progreso = [&](std::size_t n) { progreso.push_back(n); };
    ASSERT_TRUE(generar({Grupo{}, Grupo{}}, plantilla, op));
    const auto leido = pruebas::leer_pdf(pdf);
    ASSERT_EQ(leido.paginas.size(), 2u);
    EXPECT_TRUE(leido.paginas[0].textos.empty());
    // The callback gets the number of pages done so far, counted from 1, and is called for empty
    // pages too.
    EXPECT_EQ(progreso, (std::vector<std::size_t>{1, 2}));
}

TEST_F(Renderer, OnePagePerGroupInOrder) {
    const Plantilla plantilla = plantilla_tarjeta(Plantilla{{"CALL", colocacion(10, 10)}});
    // Each group has its own callsign, so a page that is swapped, lost or repeated shows up by its
    // text.
    const Qso a{{"CALL", "AA1A"}}, b{{"CALL", "BB2B"}}, c{{"CALL", "CC3C"}};
    const auto leido = generar_y_leer({{a}, {b}, {c}}, plantilla);
    ASSERT_EQ(leido.paginas.size(), 3u);
    EXPECT_EQ(todos(leido.paginas[0], "AA1A").size(), 1u);
    EXPECT_EQ(todos(leido.paginas[1], "BB2B").size(), 1u);
    EXPECT_EQ(todos(leido.paginas[2], "CC3C").size(), 1u);
    EXPECT_NEAR(leido.paginas[2].alto, cards::mm_a_pt(90), TOL);
}

// Long documents are deflated on a second thread, a bounded number of pages
// behind the drawing, and written as they come; the page tree gets a node per
// 1024 pages. Every page must still get its own content, in order.
TEST_F(Renderer, LongDocumentKeepsEveryPageInOrder) {
    const Plantilla plantilla = plantilla_tarjeta(Plantilla{{"CALL", colocacion(10, 10)}, {"BAND", colocacion(40, 10)}});
    // 2100 pages fill two nodes of 1024 and leave 52 for a third. The callsign and the band carry
    // the page number, which ties each content to its place.
    std::vector<Grupo> grupos;
    for (int i = 0; i < 2100; ++i)
        grupos.push_back({Qso{{"CALL", "EA" + std::to_string(i)}, {"BAND", std::to_string(i) + "M"}}});
    const auto leido = generar_y_leer(grupos, plantilla);
    ASSERT_EQ(leido.paginas.size(), 2100u);
    // Both ends of the document and the pages on either side of 1024 and 2048, where a slip of one
    // in the page tree would show, with some more in between.
    for (int i : {0, 1, 2, 255, 256, 257, 1023, 1024, 1025, 2047, 2048, 2099}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(todos(leido.paginas[static_cast<std::size_t>(i)], "EA" + std::to_string(i)).size(), 1u);
        EXPECT_EQ(todos(leido.paginas[static_cast<std::size_t>(i)], std::to_string(i) + "M").size(), 1u);
        EXPECT_NEAR(leido.paginas[static_cast<std::size_t>(i)].ancho, cards::mm_a_pt(140), TOL);
    }
}

TEST_F(Renderer, TemplateAndWriterFailures) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Caso {
        const char* nombre;
        // Spoils one thing in a good template. Each case gets a new template, so the faults do not
        // add up.
        std::function<void(Plantilla&)> romper;
        std::string mensaje;  // exact text, or a part of it after "~"
    };
    // The end shared by the messages about an unknown font, split off because of its length.
    const std::string fuentes =
        "Helvetica, Helvetica-Bold, Helvetica-Oblique, Helvetica-BoldOblique, Courier, Courier-Bold, "
        "Courier-Oblique, Courier-BoldOblique, Times-Roman, Times-Bold, Times-Italic, Times-BoldItalic, Symbol, "
        "ZapfDingbats), una familia de fuentes instalada o la ruta de un archivo .ttf, .otf o .ttc.";
    // Limits behind some rows: 1e308 mm is finite, but times 2.83 it passes the largest double,
    // about 1.8e308, and so counts as out of range. 14400 points are 5080 mm and 3 points are 1.06
    // mm, the two ends quoted in the message. Font names are compared by exact case, so
    // "helvetica" is not one of the fourteen.
    const Caso casos[] = {
        {"no es un objeto", [](Plantilla& p) { p = Plantilla::array({1, 2}); },
         "La plantilla no es un objeto JSON: [1,2]."},
        {"sin tamaño", [](Plantilla& p) { p.erase("tamaño_mm"); }, "~'tamaño_mm'"},
        {"tamaño en texto", [](Plantilla& p) { p["tamaño_mm"] = {"140", 90}; },
         "El valor de 'tamaño_mm' debe ser una lista de dos números (ancho y alto en mm): [\"140\",90]."},
        {"tamaño de tres", [](Plantilla& p) { p["tamaño_mm"] = {140, 90, 1}; },
         "El valor de 'tamaño_mm' debe ser una lista de dos números (ancho y alto en mm): [140,90,1]."},
        {"tamaño NaN", [&](Plantilla& p) { p["tamaño_mm"] = {nan, 90}; },
         "El tamaño de la tarjeta ('tamaño_mm') no es un número finito."},
        {"tarjeta 0 × 0", [](Plantilla& p) { p["tamaño_mm"] = {0, 0}; },
         "El tamaño de página 0 × 0 pt no es válido: cada lado debe medir entre 3 y 14400 puntos (de 1,06 a "
         "5080 mm)."},
        {"tarjeta gigante", [](Plantilla& p) { p["tamaño_mm"] = {1e9, 1e9}; }, "~entre 3 y 14400 puntos"},
        // Finite in mm, endless in points: the value as the template has it.
        {"tarjeta 1e308", [](Plantilla& p) { p["tamaño_mm"] = {1e308, 90}; },
         "El valor de 'tamaño_mm' está fuera de rango: [1e+308,90]."},
        {"espaciado palabra", [](Plantilla& p) { p["qso_spacing_mm"] = "siete"; }, "~'qso_spacing_mm'"},
        {"espaciado enorme", [](Plantilla& p) { p["qso_spacing_mm"] = 1e308; },
         "El valor de 'qso_spacing_mm' está fuera de rango: 1e+308."},
        {"sin campos", [](Plantilla& p) { p.erase("campos"); }, "~'campos'"},
        {"campos lista", [](Plantilla& p) { p["campos"] = Plantilla::array(); }, "El valor de 'campos' no es un objeto: []."},
        {"colocación número", [](Plantilla& p) { p["campos"]["BAND"] = 5; },
         "La colocación del campo 'BAND' no es un objeto: 5."},
        {"sin x_mm", [](Plantilla& p) { p["campos"]["BAND"].erase("x_mm"); },
         "Falta la clave 'x_mm' en el campo 'BAND'."},
        {"sin y_mm", [](Plantilla& p) { p["campos"]["BAND"].erase("y_mm"); },
         "Falta la clave 'y_mm' en el campo 'BAND'."},
        {"x_mm palabra", [](Plantilla& p) { p["campos"]["BAND"]["x_mm"] = "diez"; }, "~'campos.BAND.x_mm'"},
        {"x_mm NaN", [&](Plantilla& p) { p["campos"]["BAND"]["x_mm"] = nan; }, "~'campos.BAND.x_mm'"},
        {"y_mm infinito", [&](Plantilla& p) { p["campos"]["BAND"]["y_mm"] = -inf; }, "~'campos.BAND.y_mm'"},
        {"x_mm 1e308 en texto", [](Plantilla& p) { p["campos"]["BAND"]["x_mm"] = "1e308"; },
         "La posición del campo 'BAND' está fuera de rango."},
        {"fuente Segoe UI", [](Plantilla& p) { p["campos"]["BAND"]["font"] = "Segoe UI"; },
         "La fuente «Segoe UI» no está disponible para el PDF. Use una de las 14 fuentes estándar (" + fuentes},
        {"fuente Consolas", [](Plantilla& p) { p["campos"]["BAND"]["font"] = "Consolas"; }, "~«Consolas»"},
        {"fuente en minúsculas", [](Plantilla& p) { p["campos"]["BAND"]["font"] = "helvetica"; }, "~«helvetica»"},
        {"fuente número", [](Plantilla& p) { p["campos"]["BAND"]["font"] = 3; },
         "El valor de 'campos.BAND.font' no es un texto: 3."},
        {"tamaño 10.5 en texto", [](Plantilla& p) { p["campos"]["BAND"]["size"] = "10.5"; }, "~'campos.BAND.size'"},
        {"tamaño 0", [](Plantilla& p) { p["campos"]["BAND"]["size"] = 0; },
         "El tamaño de letra 0 de la fuente «Helvetica» no es válido: debe ser mayor que 0 y no pasar de 600 "
         "puntos."},
        {"tamaño -5", [](Plantilla& p) { p["campos"]["BAND"]["size"] = -5; }, "~El tamaño de letra -5 de la fuente"},
        {"tamaño 601", [](Plantilla& p) { p["campos"]["BAND"]["size"] = 601; }, "~El tamaño de letra 601 de la fuente"},
        {"tamaño 1e308", [](Plantilla& p) { p["campos"]["BAND"]["size"] = 1e308; }, "~'campos.BAND.size'"},
        {"fondo número", [](Plantilla& p) { p["fondo"] = 7; }, "El valor de 'fondo' no es un texto: 7."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The messages are collected by the fixture for the whole test; without this the count of
        // one below would hold for the first case only.
        mensajes.limpiar();
        Plantilla plantilla = plantilla_tarjeta(Plantilla{{"CALL", colocacion(10, 10)}, {"BAND", colocacion(10, 20)}});
        c.romper(plantilla);
        EXPECT_FALSE(generar({{QSO_1}}, plantilla));
        ASSERT_EQ(mensajes.cuantos(), 1u);
        // One fault gives one dialog, always with the same title and type, whether it comes from
        // the template or from the writer.
        const auto d = mensajes.unico();
        EXPECT_EQ(d.tipo, cards::TipoMensaje::error);
        EXPECT_EQ(d.titulo, "Error PDF");
        if (c.mensaje.starts_with("~"))
            EXPECT_THAT(d.texto, HasSubstr(c.mensaje.substr(1)));
        else
            EXPECT_EQ(d.texto, c.mensaje);
        // A failed run must not leave a file that looks like a finished document.
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
    // Nothing but the output path is left in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(carpeta.ruta()));
}

TEST_F(Renderer, FailureLeavesTheOldFileIntact) {
    // Any content would do that is not a PDF, so that the old file and a new one cannot be
    // confused.
    pruebas::escribir_archivo(pdf, "VIEJO");
    // The first field is good and the second has the bad font, so the run fails although there is
    // something it could draw.
    Plantilla plantilla = plantilla_tarjeta(Plantilla{{"CALL", colocacion(10, 10)}, {"BAND", colocacion(10, 20, "Segoe UI")}});
    EXPECT_FALSE(generar({{QSO_1}, {QSO_2}}, plantilla));
    EXPECT_EQ(mensajes.unico().titulo, "Error PDF");
    EXPECT_EQ(pruebas::leer_archivo(pdf), "VIEJO");

    // A good run replaces it.
    mensajes.limpiar();
    // The same template with the one fault repaired, which shows that the refusal came from the
    // font and not from the file in the way.
    plantilla["campos"]["BAND"]["font"] = "Helvetica";
    ASSERT_TRUE(generar({{QSO_1}}, plantilla));
    EXPECT_THAT(pruebas::leer_archivo(pdf), StartsWith("%PDF-"));
}

TEST_F(Renderer, UnwritablePaths) {
    const Plantilla plantilla = plantilla_tarjeta(Plantilla{{"CALL", colocacion(10, 10)}});
    const std::filesystem::path casos[] = {
        carpeta / "no-existe" / "tarjetas.pdf",  // folder missing
        carpeta / "carpeta.pdf",                 // a folder is in the way
    };
    std::filesystem::create_directory(carpeta / "carpeta.pdf");
    // A plain delete would remove an empty folder. With a file inside, any attempt to clear the
    // way would be refused or would leave a trace.
    pruebas::escribir_archivo(carpeta / "carpeta.pdf" / "dentro.txt", "x");
    for (const auto& ruta : casos) {
        SCOPED_TRACE(cards::ruta_a_utf8(ruta));
        mensajes.limpiar();
        // Draws to the path of the case and not to the one of the fixture, hence the direct call
        // to dibujar_pdf.
        EXPECT_FALSE(pruebas::dibujado(cards::dibujar_pdf({{QSO_1}}, plantilla, cards::ruta_a_utf8(ruta)), mensajes));
        const auto d = mensajes.unico();
        EXPECT_EQ(d.titulo, "Error PDF");
        EXPECT_THAT(d.texto, StartsWith("No se pudo guardar el PDF «" + cards::ruta_a_utf8(ruta) + "»: "));
        // The message has to go on after the colon: the user needs a reason, though its wording is
        // up to the system and is not fixed here.
        EXPECT_GT(d.texto.size(), ("No se pudo guardar el PDF «" + cards::ruta_a_utf8(ruta) + "»: ").size());
    }
    EXPECT_EQ(pruebas::leer_archivo(carpeta / "carpeta.pdf" / "dentro.txt"), "x");
    // No temporary file is left behind.
    std::vector<std::string> nombres;
    for (const auto& e : std::filesystem::directory_iterator(carpeta.ruta()))
        nombres.push_back(cards::ruta_a_utf8(e.path().filename()));
    // The folder from the second case is all that remains; it was made by the test itself.
    EXPECT_EQ(nombres, std::vector<std::string>{"carpeta.pdf"});
}

TEST_F(Renderer, HostileInputFinishesWithoutCrash) {
    {
        SCOPED_TRACE("CALL de 10 000 caracteres");
        const auto leido = generar_y_leer({{Qso{{"CALL", std::string(10'000, 'W')}}}},
                                          plantilla_tarjeta(Plantilla{{"CALL", colocacion(10, 10)}}));
        ASSERT_EQ(leido.paginas.size(), 1u);
        // poppler keeps only what lies on the page.
        const auto& textos = leido.paginas[0].textos;
        // The label and the visible part of the value: the line runs far beyond the right edge but
        // stays a single text.
        ASSERT_EQ(textos.size(), 2u);
        EXPECT_THAT(textos[1].texto, StartsWith("WWWWWWWWWW"));
        EXPECT_NEAR(textos[1].x, cards::mm_a_pt(10), TOL);
    }
    {
        SCOPED_TRACE("texto más largo que una cadena del PDF");
        // 70 000 blanks of 0.278 pt (Helvetica 1) from x = -19 440 pt put
        // "FIN" at 20 pt only if every piece goes on where the last ended.
        const Qso qso{{"COMMENT", std::string(70'000, ' ') + "FIN"}};
        // The position is given in points and divided by the factor, so that the conversion inside
        // the renderer brings it back to -19,440 pt.
        Plantilla plantilla = plantilla_tarjeta(Plantilla{{"COMMENT", colocacion(-19'440 / cards::MM_A_PT, 10, "Helvetica", 1)}});
        plantilla["imprimir_etiquetas"] = false;
        const auto leido = generar_y_leer({{qso}}, plantilla);
        ASSERT_EQ(leido.paginas.size(), 1u);
        EXPECT_NEAR(uno(leido.paginas[0], "FIN").x, 20, TOL);
    }
    {
        SCOPED_TRACE("100 000 campos");
        // An ordered_json object checks each new key against all others;
        // appending to its vector keeps building the table linear.
        Plantilla campos = Plantilla::object();
        // A pointer to the stored object gives access to the vector under it. Adding there skips
        // the search for equal keys, so the loop itself must keep them different, as F0 to F99999
        // are.
        auto* miembros = campos.get_ptr<Plantilla::object_t*>();
        for (int i = 0; i < 100'000; ++i)
            miembros->Plantilla::object_t::Container::emplace_back("F" + std::to_string(i), colocacion(i % 140, i % 90));
        Plantilla plantilla = plantilla_tarjeta(std::move(campos));
        plantilla["imprimir_etiquetas"] = false;
        EXPECT_TRUE(generar({{QSO_1}}, plantilla));
        EXPECT_EQ(mensajes.cuantos(), 0u);
    }
    {
        SCOPED_TRACE("filas fuera de la página");
        // BAND starts 2 mm above the bottom edge, so its second and third rows fall below it, at
        // -5 and -12 mm; MODE lies above the top. Rows that do not fit are neither an error nor
        // the start of a new page.
        const auto leido = generar_y_leer({{QSO_1, QSO_2, QSO_3}},
                                          plantilla_tarjeta(Plantilla{{"BAND", colocacion(-500, 88)}, {"MODE", colocacion(5000, -5)}}));
        EXPECT_EQ(leido.paginas.size(), 1u);
    }
}

// ---- Background -------------------------------------------------------------

class Fondo : public Renderer {
protected:
    // The name says nothing of the format: the tests copy JPEG and PNG files to it, and both have
    // to be recognised by their content.
    std::filesystem::path fondo = carpeta / "fondo.img";

    Plantilla con_fondo(const std::filesystem::path& ruta) {
        Plantilla p = plantilla_tarjeta(Plantilla{{"CALL", colocacion(10, 10)}});
        p["fondo"] = cards::ruta_a_utf8(ruta);
        return p;
    }
    // Counts the image dictionaries in the raw bytes. That works because a dictionary stands
    // outside its compressed stream; a soft mask is an image of its own and is counted too.
    std::size_t imagenes_en_pdf() { return contar(pruebas::leer_archivo(pdf), "/Subtype /Image"); }
};

TEST_F(Fondo, JpegCoversEveryPageAndIsEmbeddedOnce) {
    std::filesystem::copy_file(pruebas::dato("fondo.jpg"), fondo);
    const auto leido = generar_y_leer({{QSO_1}, {QSO_2}, {QSO_3}}, con_fondo(fondo));
    ASSERT_EQ(leido.paginas.size(), 3u);
    // Three pages refer to the same image object, so the size of the file does not grow with the
    // number of cards.
    EXPECT_EQ(imagenes_en_pdf(), 1u);
    for (int pagina = 0; pagina < 3; ++pagina) {
        SCOPED_TRACE(pagina);
        // The gradient runs from blue at the top to orange at the bottom.
        const auto arriba = pruebas::color_en(pdf, pagina, 100, 250);
        // Positions are in points from the bottom left, on a page about 255 pt high: y = 250 is
        // near the top edge and y = 5 near the bottom. An image drawn upside down would swap the
        // two colours.
        const auto abajo = pruebas::color_en(pdf, pagina, 100, 5);
        EXPECT_GT(arriba.b, arriba.r + 60);
        EXPECT_GT(abajo.r, abajo.b + 60);
        EXPECT_EQ(todos(leido.paginas[static_cast<std::size_t>(pagina)], "EA4XYZ").size(), 1u);
    }
}

TEST_F(Fondo, ProgressiveJpegIsEmbeddedAsItIs) {
    std::filesystem::copy_file(pruebas::dato("progresivo.jpg"), fondo);
    const auto leido = generar_y_leer({{QSO_1}}, con_fondo(fondo));
    ASSERT_EQ(leido.paginas.size(), 1u);
    // The whole source file is searched for inside the PDF. One hit proves that the image was
    // neither decoded and packed again nor stored twice.
    EXPECT_EQ(contar(pruebas::leer_archivo(pdf), pruebas::leer_archivo(fondo)), 1u);
    const auto arriba = pruebas::color_en(pdf, 0, 100, 250);
    const auto abajo = pruebas::color_en(pdf, 0, 100, 5);
    EXPECT_GT(arriba.b, arriba.r + 60);
    EXPECT_GT(abajo.r, abajo.b + 60);
}

// The JPEG is kept as it is and copied into the file at save time; with and
// without the job's cache it must reach the file whole, exactly once.
TEST_F(Fondo, JpegIsEmbeddedByteForByte) {
    std::filesystem::copy_file(pruebas::dato("fondo.jpg"), fondo);
    const std::string jpeg = pruebas::leer_archivo(fondo);
    for (const bool con_cache : {false, true}) {
        SCOPED_TRACE(con_cache);
        cards::OpcionesDibujo op;
        // Without a cache in the options the image is read for this run only; both ways must write
        // the same bytes.
        if (con_cache) op.fondos = cards::crear_cache_fondos();
        ASSERT_TRUE(generar({{QSO_1}, {QSO_2}}, con_fondo(fondo), op));
        const std::string bytes = pruebas::leer_archivo(pdf);
        EXPECT_EQ(contar(bytes, jpeg), 1u);
        // The stream's length, an object of its own.
        EXPECT_THAT(bytes, HasSubstr("obj\n" + std::to_string(jpeg.size()) + "\nendobj"));
    }
}

TEST_F(Fondo, PngKeepsItsTransparency) {
    std::filesystem::copy_file(pruebas::dato("transparente.png"), fondo);
    const auto leido = generar_y_leer({{QSO_1}}, con_fondo(fondo));
    ASSERT_EQ(leido.paginas.size(), 1u);
    EXPECT_EQ(imagenes_en_pdf(), 2u);  // the pixels and their soft mask
    // Left half opaque red, right half transparent: the white page shows.
    EXPECT_EQ(pruebas::color_en(pdf, 0, 100, 150), (pruebas::ColorLeido{0xC0, 0x20, 0x20}));
    // The page is 396.85 pt wide and its middle lies at 198.4, so x = 100 is in the left half and
    // x = 300 in the right.
    EXPECT_EQ(pruebas::color_en(pdf, 0, 300, 150), BLANCO);
}

// qpdf finds nothing wrong in the files the writer makes: no page, pages in
// every standard font, more pages than one node of the page tree holds, and
// both kinds of background.
TEST_F(Fondo, QpdfFindsNoProblem) {
    Plantilla campos = Plantilla::object();
    // One field for each standard font, 6 mm apart: the fourteenth lies at 5 + 6 × 13 = 83 mm and
    // still fits on the 90 mm card.
    for (std::size_t i = 0; i < cards::FUENTES_ESTANDAR.size(); ++i)
        campos["F" + std::to_string(i)] =
            colocacion(5, 5 + 6 * static_cast<double>(i), std::string(cards::FUENTES_ESTANDAR[i]).c_str());
    // Parentheses delimit a text in a PDF and the backslash escapes, so the writer must treat them
    // specially or the page content would be broken.
    const Qso qso{{"F0", "Ñandú"}, {"F4", "(paréntesis) \\ <>"}, {"F12", "αβγ"}, {"F13", "✈"}};
    // More than the 1024 pages that one node takes, so the page tree has to branch.
    std::vector<Grupo> muchos(1100, Grupo{qso});
    std::filesystem::copy_file(pruebas::dato("fondo.jpg"), carpeta / "fondo.jpg");
    std::filesystem::copy_file(pruebas::dato("transparente.png"), carpeta / "transparente.png");
    struct Caso {
        const char* nombre;
        std::vector<Grupo> grupos;
        std::string fondo;
    };
    const Caso casos[] = {
        {"sin páginas", {}, ""},
        {"14 fuentes, 1100 páginas", muchos, ""},
        {"fondo JPEG", {{qso}, {qso}}, (carpeta / "fondo.jpg").string()},
        {"fondo PNG transparente", {{qso}}, (carpeta / "transparente.png").string()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Plantilla plantilla = plantilla_tarjeta(campos);
        plantilla["fondo"] = c.fondo;
        ASSERT_TRUE(generar(c.grupos, plantilla));
        // Needs the qpdf program on the machine. It is an outside judge: poppler may read a file
        // with small faults without a word.
        const auto r = pruebas::ejecutar("qpdf", {"--check", pdf.string()});
        ASSERT_TRUE(r.termino);
        // qpdf ends with a status other than 0 for warnings too, so even a fault that it could
        // repair fails the test.
        EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
        EXPECT_THAT(r.salida, HasSubstr("No syntax or stream encoding errors found"));
        EXPECT_EQ(r.errores, "");
    }
}

TEST_F(Fondo, UnusableBackgroundsAreSkippedSilently) {
    const std::string png = pruebas::leer_archivo(pruebas::dato("transparente.png"));
    // fondo.jpg with another frame marker or sample precision: kinds of JPEG
    // that PDF viewers do not decode.
    const auto cambiar_jpeg = [](unsigned marcador, unsigned precision) {
        std::string jpeg = pruebas::leer_archivo(pruebas::dato("fondo.jpg"));
        // The test picture must be a baseline JPEG, as the search is for its FF C0 marker. Behind
        // the marker come two bytes of length and then the sample precision, which puts it at
        // offset 4; the second byte of the marker, at offset 1, gives the kind of JPEG.
        const auto sof = jpeg.find("\xFF\xC0");
        jpeg[sof + 1] = static_cast<char>(marcador);
        jpeg[sof + 4] = static_cast<char>(precision);
        return jpeg;
    };
    struct Caso {
        const char* nombre;
        std::function<void(const std::filesystem::path&)> preparar;
    };
    const Caso casos[] = {
        {"no existe", [](const auto&) {}},
        {"carpeta", [](const auto& r) { std::filesystem::create_directory(r); }},
        {"JPEG truncado", [](const auto& r) { std::filesystem::copy_file(pruebas::dato("truncado.jpg"), r); }},
        {"PNG truncado", [&](const auto& r) { pruebas::escribir_archivo(r, png.substr(0, png.size() / 2)); }},
        {"PNG con CRC roto",
         [&](const auto& r) {
             std::string roto = png;
             // The signature takes 8 bytes and the IHDR chunk 25, so the second chunk begins at
             // 33. After its 4 bytes of length, byte 40 is the last of its type, which the
             // checksum covers, and the stored CRC no longer fits.
             roto[40] = static_cast<char>(roto[40] ^ 0x55);
             pruebas::escribir_archivo(r, roto);
         }},
        {"texto", [](const auto& r) { pruebas::escribir_archivo(r, "no soy una imagen"); }},
        {"vacío", [](const auto& r) { pruebas::escribir_archivo(r, ""); }},
        {"solo cabecera JPEG", [](const auto& r) { pruebas::escribir_archivo(r, "\xFF\xD8\xFF\xD9"); }},
        {"JPEG sin pérdida (SOF3)", [&](const auto& r) { pruebas::escribir_archivo(r, cambiar_jpeg(0xC3, 8)); }},
        {"JPEG aritmético (SOF9)", [&](const auto& r) { pruebas::escribir_archivo(r, cambiar_jpeg(0xC9, 8)); }},
        {"JPEG de 12 bits", [&](const auto& r) { pruebas::escribir_archivo(r, cambiar_jpeg(0xC0, 12)); }},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new name for each case, since a file or folder left by the one before would be in the
        // way.
        const auto ruta = carpeta / ("fondo-" + std::to_string(n++));
        c.preparar(ruta);
        // Goes through the helper that expects success and no message: a background that cannot be
        // used costs the picture, not the cards.
        const auto leido = generar_y_leer({{QSO_1}, {QSO_2}}, con_fondo(ruta));
        ASSERT_EQ(leido.paginas.size(), 2u);
        EXPECT_EQ(imagenes_en_pdf(), 0u);
        EXPECT_EQ(todos(leido.paginas[1], "EA4XYZ").size(), 1u);
        // A point where a picture would have left colour; white shows that not even part of it was
        // drawn.
        EXPECT_EQ(pruebas::color_en(pdf, 0, 100, 150), BLANCO);
    }
}

TEST_F(Fondo, CacheReadsTheFileOnceWhileSizeAndTimeStay) {
    std::filesystem::copy_file(pruebas::dato("fondo.jpg"), fondo);
    // Kept so that the changed file can be given its old time further down.
    const auto hora = std::filesystem::last_write_time(fondo);
    cards::OpcionesDibujo op;
    op.fondos = cards::crear_cache_fondos();
    // Draws with the shared cache and returns how many images the PDF has: 1 when the picture was
    // used and 0 when it was not.
    const auto con_cache = [&] {
        EXPECT_TRUE(generar({{QSO_1}}, con_fondo(fondo), op));
        return imagenes_en_pdf();
    };
    EXPECT_EQ(con_cache(), 1u);

    // Same size, same time: the cached image is used, the file is not read.
    const auto tamano = std::filesystem::file_size(fondo);
    pruebas::escribir_archivo(fondo, std::string(tamano, 'x'));
    // Writing the file gave it a new time, which is put back; size and time are then as before,
    // and only the content differs.
    std::filesystem::last_write_time(fondo, hora);
    EXPECT_EQ(con_cache(), 1u);
    // The file now holds just the letter x, so a run without the cache finds no image. This proves
    // that the 1 above came from the cache.
    EXPECT_TRUE(generar({{QSO_1}}, con_fondo(fondo)));  // no cache: read again
    EXPECT_EQ(imagenes_en_pdf(), 0u);

    // A new time: read again.
    std::filesystem::last_write_time(fondo, hora + std::chrono::seconds(5));
    // The new time makes the cached copy out of date. The useless content is read, and no image
    // and no message follow.
    EXPECT_EQ(con_cache(), 0u);
    EXPECT_EQ(mensajes.cuantos(), 0u);
}

// ---- The writer's own contract -------------------------------------------------

TEST(EscritorPdf, RefusesEverythingAfterTheFirstError) {
    CarpetaTemporal c;
    cards::EscritorPdf e(200, 100, cards::ruta_a_utf8(c / "x.pdf"));
    EXPECT_THROW(e.fijar_fuente("Arial", 10), cards::ErrorPdf);
    // EXPECT_THROW would not show the text, and the text is the point: the drawing call itself is
    // correct and must repeat the complaint about the font.
    try {
        e.dibujar_texto(10, 10, "x");
        FAIL() << "se esperaba ErrorPdf";
    } catch (const cards::ErrorPdf& err) {
        EXPECT_THAT(err.what(), HasSubstr("«Arial»"));  // the first error again
    }
    EXPECT_THROW(e.terminar_pagina(), cards::ErrorPdf);
    // Saving is refused too, so a caller that ignored the earlier errors cannot end up with an
    // incomplete document.
    EXPECT_THROW(e.guardar(), cards::ErrorPdf);
    EXPECT_FALSE(std::filesystem::exists(c / "x.pdf"));
}

// A document dropped before it is saved (the caller failed) leaves nothing:
// pages already written went into a temporary file, which goes too.
TEST(EscritorPdf, LeavesNoFileWhenDroppedUnsaved) {
    CarpetaTemporal c;
    {
        // The inner block ends the life of the writer before the folder is checked again, since
        // its destructor does the cleaning.
        cards::EscritorPdf e(200, 100, cards::ruta_a_utf8(c / "x.pdf"));
        e.fijar_fuente("Helvetica", 10);
        for (int i = 0; i < 3; ++i) {
            e.dibujar_texto(10, 10, "EA1ABC");
            e.terminar_pagina();
        }
        EXPECT_FALSE(std::filesystem::is_empty(c.ruta()));  // the pages are on disk already
    }
    EXPECT_TRUE(std::filesystem::is_empty(c.ruta()));
}

TEST(EscritorPdf, RefusesNonFiniteCoordinates) {
    cards::EscritorPdf e(200, 100, "no-se-escribe.pdf");
    e.fijar_fuente("Helvetica", 10);
    // NaN has no form in a PDF number, so it must be stopped before it gets into the page content.
    EXPECT_THROW(e.dibujar_texto(std::numeric_limits<double>::quiet_NaN(), 10, "x"), cards::ErrorPdf);
}

TEST(EscritorPdf, MeasuresWithTheStandardMetrics) {
    cards::EscritorPdf e(200, 100, "no-se-escribe.pdf");
    // Helvetica: "W" is 944 units, "i" 222; Courier is 600 for every glyph.
    EXPECT_DOUBLE_EQ(e.ancho_texto("Wi", "Helvetica", 10), 11.66);
    // "País€" has five characters in eight bytes. Five × 600 × 10 / 1000 = 30; counting bytes
    // would give 48. In the same way "Wi" is (944 + 222) × 10 / 1000 = 11.66.
    EXPECT_DOUBLE_EQ(e.ancho_texto("País€", "Courier", 10), 30);
    EXPECT_DOUBLE_EQ(e.ancho_texto("", "Times-Roman", 10), 0);
}

TEST(EscritorPdf, LinesRectanglesAndClipping) {
    CarpetaTemporal c;
    const auto ruta = c / "formas.pdf";
    {
        cards::EscritorPdf e(200, 100, ruta.string());
        const std::string jpeg = pruebas::leer_archivo(pruebas::dato("fondo.jpg"));
        const auto fondo = cards::preparar_imagen(std::vector<unsigned char>(jpeg.begin(), jpeg.end()));
        // ASSERT, because the result is passed on to cargar_imagen and the rest of the test has no
        // sense without an image.
        ASSERT_TRUE(fondo);
        const auto img = e.cargar_imagen(fondo);
        // 4 pt thick around y = 50, so it covers 48 to 52; the point checked beside it, at y = 55,
        // is clear of it.
        e.dibujar_linea(10, 50, 190, 50, 4, 0);
        // An outline from (20, 10) to (60, 40), 2 pt thick. The point (20, 25) lies on its left
        // side and (40, 25) in its empty middle.
        e.dibujar_rectangulo(20, 10, 40, 30, 2, 0.5);
        e.fijar_fuente("Helvetica", 10);
        // Lets through x from 120 to 160 over the whole height. The image covers the full page, so
        // whatever shows at 110 or 170 would have got past the clipping.
        e.recortar(120, 0, 40, 100);
        e.dibujar_imagen(img, 0, 0, 200, 100);
        e.dibujar_texto(125, 80, "DENTRO");  // its font is set inside the clipping
        e.quitar_recorte();
        e.dibujar_texto(10, 80, "FUERA");  // so it must be set again here
        e.terminar_pagina();
        e.guardar();
    }
    const pruebas::ColorLeido negro{0, 0, 0};
    EXPECT_EQ(pruebas::color_en(ruta, 0, 100, 50), negro);   // the line, 4 pt thick
    EXPECT_EQ(pruebas::color_en(ruta, 0, 100, 55), BLANCO);  // beside it
    const auto borde = pruebas::color_en(ruta, 0, 20, 25);   // the outline, 50 % grey
    // Grey 0.5 is half of 255; the tolerance allows for the rounding and the colour handling of
    // the program that paints the page.
    EXPECT_NEAR(borde.r, 128, 3);
    EXPECT_EQ(borde.r, borde.g);
    EXPECT_EQ(pruebas::color_en(ruta, 0, 40, 25), BLANCO);   // inside the outline
    EXPECT_NE(pruebas::color_en(ruta, 0, 140, 30), BLANCO);  // the image, inside the clipping
    EXPECT_EQ(pruebas::color_en(ruta, 0, 110, 30), BLANCO);  // and none of it outside
    EXPECT_EQ(pruebas::color_en(ruta, 0, 170, 30), BLANCO);
    const auto leido = pruebas::leer_pdf(ruta);
    ASSERT_EQ(leido.paginas.size(), 1u);
    const auto& fuera = uno(leido.paginas[0], "FUERA");
    EXPECT_EQ(fuera.fuente, "Helvetica");
    EXPECT_NEAR(fuera.tamano, 10, TOL);
    EXPECT_NEAR(fuera.x, 10, TOL);
}

// A transform set before a page applies to it and to the next ones, until
// another one is set.
TEST(EscritorPdf, PageTransformScalesAndMovesEverything) {
    CarpetaTemporal c;
    const auto ruta = c / "escalada.pdf";
    {
        cards::EscritorPdf e(200, 100, ruta.string());
        e.fijar_fuente("Helvetica", 10);
        // The arguments are the scale and the shift in x and y: a point (x, y) goes to (100 +
        // 0.5x, 20 + 0.5y). The text at (10, 20) lands at (105, 30) with size 5, and the line at y
        // = 100 lands at 70.
        e.transformar_paginas(0.5, 100, 20);
        for (const char* texto : {"UNO", "DOS"}) {
            e.dibujar_texto(10, 20, texto);
            e.dibujar_linea(0, 100, 200, 100, 4, 0);  // 2 pt thick at y = 70 once scaled
            e.terminar_pagina();
        }
        // Scale 1 without a shift brings back the plain page. The font is not set again for it, so
        // it must carry over from one page to the next.
        e.transformar_paginas(1, 0, 0);
        e.dibujar_texto(10, 20, "TRES");
        e.terminar_pagina();
        e.guardar();
    }
    const auto leido = pruebas::leer_pdf(ruta);
    ASSERT_EQ(leido.paginas.size(), 3u);
    for (const auto& [pagina, texto] : {std::pair{0, "UNO"}, std::pair{1, "DOS"}}) {
        SCOPED_TRACE(texto);
        const auto& t = uno(leido.paginas[static_cast<std::size_t>(pagina)], texto);
        EXPECT_NEAR(t.x, 105, TOL);
        EXPECT_NEAR(t.y, 30, TOL);
        EXPECT_NEAR(t.tamano, 5, TOL);
        // The line now runs from x = 100 to 200, and x = 150 is its middle; 2 pt of thickness are
        // enough to find it black.
        EXPECT_EQ(pruebas::color_en(ruta, pagina, 150, 70), (pruebas::ColorLeido{0, 0, 0}));
    }
    const auto& tres = uno(leido.paginas[2], "TRES");
    EXPECT_NEAR(tres.x, 10, TOL);
    EXPECT_NEAR(tres.y, 20, TOL);
    EXPECT_NEAR(tres.tamano, 10, TOL);
}

// The free measuring function gives what a document measures, and refuses
// what a document refuses.
TEST(EscritorPdf, MeasuringWithoutADocument) {
    cards::EscritorPdf e(200, 100, "no-se-escribe.pdf");
    // Texts from several encodings, and with Ł and ź also letters that the standard encoding of
    // Courier lacks, so the width of a fallback font has to agree as well.
    for (const auto& [texto, fuente] : {std::pair{"Wi", "Helvetica"}, std::pair{"País€", "Times-BoldItalic"},
                                        std::pair{"αβγ", "Symbol"}, std::pair{"Łódź", "Courier"}})
        EXPECT_DOUBLE_EQ(cards::ancho_texto_pdf(texto, fuente, 12.5), e.ancho_texto(texto, fuente, 12.5)) << texto;
    EXPECT_THROW(cards::ancho_texto_pdf("x", "Arial", 10), cards::ErrorPdf);
    // A size of 0 is refused here too, not measured as a width of 0.
    EXPECT_THROW(cards::ancho_texto_pdf("x", "Helvetica", 0), cards::ErrorPdf);
}

// Each character no font can show (here code points with no character yet)
// is reported once per QSO, with the QSO; labels, characters the font has and
// those a fallback font draws (Ł, Cyrillic) are not.
TEST_F(Renderer, CharactersNoFontCanShowAreReportedOncePerQso) {
    // U+0378 is in both fields and must be reported once for the contact, not once per field. Ł
    // needs a fallback font and is no reason for a report.
    const Qso polaco{{"CALL", "SP9ABC"}, {"NAME", "Łukasz \u0378\u0379"}, {"QTH", "Łód\u0378"}};
    const Qso ruso{{"CALL", "UA3ABC"}, {"NAME", "Иван \u0380\u0381\u0382\u0383"}};
    const Qso espanol{{"CALL", "EA4XYZ"}, {"NAME", "José Ñúñez €"}};
    std::vector<std::pair<std::string, char32_t>> avisos;
    cards::OpcionesDibujo op;
    op.sin_glifo = [&](const Qso& q, char32_t c) { avisos.emplace_back(std::string(q.get("CALL")), c); };
    const Plantilla plantilla = plantilla_tarjeta(Plantilla{{"NAME", colocacion(10, 10)}, {"QTH", colocacion(10, 30)}});
    // The first contact is drawn in two groups, and each time counts as a contact of its own, so
    // its two characters come twice in the list below.
    ASSERT_TRUE(generar({{polaco}, {ruso, espanol}, {polaco}}, plantilla, op));
    // The reports follow the order of drawing: by group, then by contact, then by the place of the
    // character in the text.
    const std::vector<std::pair<std::string, char32_t>> esperados = {
        {"SP9ABC", U'\u0378'}, {"SP9ABC", U'\u0379'}, {"UA3ABC", U'\u0380'}, {"UA3ABC", U'\u0381'},
        {"UA3ABC", U'\u0382'}, {"UA3ABC", U'\u0383'}, {"SP9ABC", U'\u0378'}, {"SP9ABC", U'\u0379'}};
    EXPECT_EQ(avisos, esperados);
    EXPECT_EQ(mensajes.cuantos(), 0u);
}

// The warning names the QSO by what it has: a QSO without a time (or a date)
// is not named "a las  tiene". A fixed text's character is told with the text.
TEST(AvisoSinGlifo, DiceSoloLoQueElQsoTiene) {
    // Begins with a space, so that it fits straight behind the name, the date or the time,
    // whichever comes last.
    const std::string resto = " tiene el carácter «\u0378» (U+0378), que ninguna fuente del PDF puede mostrar: se imprime «?».";
    const struct {
        Qso qso;
        std::string aviso;
    } casos[] = {
        {Qso{{"CALL", "EA1ABC"}, {"QSO_DATE", "20240131"}, {"TIME_ON", "0930"}},
         "Aviso: el QSO con EA1ABC del 31/01/2024 a las 09:30" + resto},
        {Qso{{"CALL", "EA1ABC"}, {"QSO_DATE", "20240131"}}, "Aviso: el QSO con EA1ABC del 31/01/2024" + resto},
        {Qso{{"CALL", "EA1ABC"}, {"TIME_ON", "0930"}}, "Aviso: el QSO con EA1ABC a las 09:30" + resto},
        {Qso{{"CALL", "EA1ABC"}}, "Aviso: el QSO con EA1ABC" + resto},
    };
    for (const auto& c : casos) EXPECT_EQ(cards::aviso_sin_glifo(c.qso, U'\u0378'), c.aviso);
    EXPECT_EQ(cards::aviso_sin_glifo_fijo("73 \u0378", U'\u0378'), "Aviso: el texto fijo «73 \u0378»" + resto);
}

// Every code of the three encodings measures what it measured in version 1.11
// (tests/data/anchos_estandar.txt says how that table was captured).
TEST(EscritorPdf, StandardWidthsMatchTheCapturedTable) {
    cards::EscritorPdf e(200, 100, "no-se-escribe.pdf");
    std::istringstream datos(pruebas::leer_archivo(pruebas::dato("anchos_estandar.txt")));
    std::string linea;
    std::size_t comprobados = 0;
    while (std::getline(datos, linea)) {
        // Blank lines and lines that begin with # are notes in the table, not widths.
        if (linea.empty() || linea[0] == '#') continue;
        std::istringstream campos(linea);
        std::string fuente, codigo, caracter;
        double ancho = 0;
        // A line that does not have the four columns stops the test; going on would compare
        // against values left empty or zero.
        ASSERT_TRUE(campos >> fuente >> codigo >> caracter >> ancho) << linea;
        std::string utf8;
        // The third column is the code point in hexadecimal. The writer takes UTF-8, so the
        // character is encoded first; the code in the second column is read only to get past it.
        cards::anadir_utf8(utf8, static_cast<char32_t>(std::stoul(caracter, nullptr, 16)));
        // At size 1000 the width in points equals the units of the font metrics, so it can be
        // compared without a tolerance.
        EXPECT_EQ(e.ancho_texto(utf8, fuente, 1000), ancho) << linea;
        ++comprobados;
    }
    // 218 codes in each text font, 189 in Symbol, 202 in ZapfDingbats.
    EXPECT_EQ(comprobados, 12u * 218 + 189 + 202);
}

}  // namespace
