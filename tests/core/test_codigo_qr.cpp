// QR codes on the card: libqrencode's matrix, the template's QR member, the
// content filled from the card's QSOs, and the printed code read back from the
// rendered PDF with zxing-cpp, as a phone would read it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "carpeta_temporal.h"
#include "dibujo_prueba.h"
#include "ejecutar.h"
#include "mensajes_vistos.h"
#include "pdf_leido.h"
#include "plantilla_prueba.h"
#include "plataforma_guion.h"
#include "qr/campo_qr.h"
#include "qr/codigo_qr.h"
#include "qr_leido.h"
#include "tarjeta/dibujo_tarjetas.h"
#include "trabajo/trabajo.h"

namespace {

namespace fs = std::filesystem;
using cards::CampoQr;
using cards::CorreccionQr;
using cards::Grupo;
using cards::Plantilla;
using cards::Qso;
using ::testing::HasSubstr;

// Checks each stage of a code by itself and then the whole: the template's member is read, its
// placeholders are filled from the card's QSOs, the text becomes a square of modules, and the dark
// ones are joined into horizontal runs that the PDF paints. The early tests call those functions
// directly and compare exact results. The QrImpreso tests draw a PDF, decode its picture and
// measure where the code stands, so a right matrix painted wrongly still shows. The last two run a
// job whose code cannot fit, through the command and through the library, and check that no card
// is written.
const Qso QSO_1{{"CALL", "EA4XYZ"}, {"QSO_DATE", "20250101"}, {"TIME_ON", "103045"},
                {"BAND", "20M"},    {"MODE", "SSB"},           {"RST_SENT", "59"}};
// TIME_ON has four digits here and six in QSO_1; both must reach the code as logged, neither cut
// nor padded.
const Qso QSO_2{{"CALL", "EA4XYZ"}, {"QSO_DATE", "20250102"}, {"TIME_ON", "1100"},
                {"BAND", "40M"},    {"MODE", "CW"},            {"RST_SENT", "599"}};
// A report with a minus sign, as FT8 gives them, which must also come through unchanged.
const Qso QSO_3{{"CALL", "EA4XYZ"}, {"QSO_DATE", "20250103"}, {"TIME_ON", "1215"},
                {"BAND", "80M"},    {"MODE", "FT8"},           {"RST_SENT", "-10"}};

// A card of 140 × 90 mm whose only member is the QR code.
Plantilla plantilla_qr(Plantilla qr, int por_tarjeta = 3) {
    // Three QSOs a card by default, so the same template serves groups of one and of three.
    pruebas::FormaTarjeta forma;
    forma.por_tarjeta = por_tarjeta;
    return pruebas::plantilla_tarjeta(Plantilla{{"QR", std::move(qr)}}, forma);
}

// A version v code has 17 + 4v modules a side: 21 for version 1, 25 for version 2 and 177 for
// version 40. The short cases come in pairs, the longest text a version holds and one byte more,
// so a version too large or too small fails.
TEST(CodificarQr, TheSmallestVersionThatHoldsTheBytes) {
    // Small letters are outside QR's alphanumeric set, so no denser mode can hold them and the
    // limits are those for bytes. Capitals would fit in greater number and move every limit.
    const struct Caso {
        const char* nombre;
        std::string texto;
        CorreccionQr correccion;
        int lado;
    } casos[] = {
        // Version 1 holds 14 bytes at M and 7 at H; version 2 is 25 modules.
        {"14 bytes, M", std::string(14, 'a'), CorreccionQr::M, 21},
        {"15 bytes, M", std::string(15, 'a'), CorreccionQr::M, 25},
        {"7 bytes, H", std::string(7, 'a'), CorreccionQr::H, 21},
        {"8 bytes, H", std::string(8, 'a'), CorreccionQr::H, 25},
        {"2331 bytes, M: version 40", std::string(2331, 'a'), CorreccionQr::M, 177},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const cards::MatrizQr m = cards::codificar_qr(c.texto, c.correccion);
        EXPECT_EQ(m.lado, c.lado);
        // One entry a module, the light ones included: 21 × 21 gives 441.
        EXPECT_EQ(m.modulos.size(), static_cast<std::size_t>(c.lado * c.lado));
        // The finder pattern's corner and the light ring inside it.
        EXPECT_TRUE(m.oscuro(0, 0));
        EXPECT_FALSE(m.oscuro(1, 1));
    }
}

TEST(CodificarQr, EmptyOrTooLongTextsAreRefusedWithTheReason) {
    // Returns the error's text, or a phrase that no expected message equals when nothing is
    // thrown, so a text wrongly accepted fails in the comparison.
    const auto mensaje = [](std::string_view texto, CorreccionQr correccion) -> std::string {
        try {
            cards::codificar_qr(texto, correccion);
        } catch (const cards::ErrorQr& e) {
            return e.what();
        }
        return "(no falló)";
    };
    EXPECT_EQ(mensaje("", CorreccionQr::M), "No hay nada que codificar: el texto está vacío.");
    // One byte past what version 40 holds at H. The same text would fit at M, which goes up to
    // 2331, so the message has to name the correction.
    EXPECT_EQ(mensaje(std::string(1274, 'a'), CorreccionQr::H),
              "1274 bytes no caben en un código QR: como mucho caben 1273 con corrección H.");
}

// The runs put back together give the matrix, and no run could be longer.
TEST(CodificarQr, DarkRunsCoverExactlyTheDarkModules) {
    const cards::MatrizQr m = cards::codificar_qr("https://example.org/QB3W", CorreccionQr::Q);
    // Starts all light, so a dark module that no run covers stays 0 and shows up in the final
    // comparison.
    std::vector<unsigned char> rehecha(m.modulos.size(), 0);
    for (const cards::TramoQr& t : cards::tramos_oscuros(m)) {
        ASSERT_GT(t.largo, 0);
        // A run at the edge has no neighbour on that side to ask about. Elsewhere the neighbour
        // must be light, or the run could have been longer.
        if (t.columna > 0) {
            EXPECT_FALSE(m.oscuro(t.columna - 1, t.fila));
        }
        if (t.columna + t.largo < m.lado) {
            EXPECT_FALSE(m.oscuro(t.columna + t.largo, t.fila));
        }
        // Modules are stored row by row: in a code of 25 a side, a run of 3 from column 2 of row 1
        // fills entries 27, 28 and 29.
        for (int x = t.columna; x < t.columna + t.largo; ++x) rehecha[static_cast<std::size_t>(t.fila * m.lado + x)] = 1;
    }
    // Vectors of bytes are compared, so a dark module also has to be stored as 1 and not as some
    // other non-zero value.
    EXPECT_EQ(rehecha, m.modulos);
}

TEST(ContenidoQr, PlaceholdersAreFilledFromEachQso) {
    // Has no MODE, to show that a missing field leaves its separators in place instead of failing.
    const Qso sin_modo{{"CALL", "QB3W/P"}, {"BAND", "2M"}};
    // With several QSOs the whole content is repeated for each, joined by line breaks with none
    // after the last. Braces that form no placeholder are ordinary text and cause no error.
    const struct Caso {
        const char* nombre;
        std::string contenido;
        Grupo grupo;
        std::string esperado;
    } casos[] = {
        {"the default line", std::string(cards::CONTENIDO_QR_DEFECTO), {QSO_1}, "EA4XYZ 20250101 103045 20M SSB 59"},
        {"a URL", "https://qrz.com/db/{CALL}", {QSO_1}, "https://qrz.com/db/EA4XYZ"},
        {"a line per QSO",
         "{CALL} {BAND}",
         {QSO_1, QSO_2, QSO_3},
         "EA4XYZ 20M\nEA4XYZ 40M\nEA4XYZ 80M"},
        {"a field the QSO lacks is empty", "{CALL}|{MODE}|{BAND}", {sin_modo}, "QB3W/P||2M"},
        {"names in any case", "{call} {Band}", {sin_modo}, "QB3W/P 2M"},
        {"an unclosed brace is copied", "{CALL} {BAND", {sin_modo}, "QB3W/P {BAND"},
        {"a lone closing brace is copied", "a}b {CALL}", {sin_modo}, "a}b QB3W/P"},
        {"no placeholder", "73 de QB3W", {sin_modo}, "73 de QB3W"},
        {"UTF-8 around placeholders", "Señal de {CALL} ¡gracias!", {sin_modo}, "Señal de QB3W/P ¡gracias!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        CampoQr campo;
        campo.contenido = c.contenido;
        EXPECT_EQ(cards::contenido_qr(campo, c.grupo), c.esperado);
    }
}

// The caller fills values its own way: formatted dates, derived fields.
TEST(ContenidoQr, TheCallerGivesTheValues) {
    CampoQr campo;
    campo.contenido = "{CALL} {QSO_DATE} {OTRO}";
    // Receives the QSO and the placeholder's name, and its answer goes into the text as it is. No
    // record has OTRO, so that text can come only from here, and the changed date shows that the
    // function is used even where the record has a value.
    const cards::ValorCampoQr valor = [](const Qso& qso, std::string_view nombre) -> std::string {
        if (nombre == "QSO_DATE") return "01/01/2025";
        if (nombre == "OTRO") return "derivado de " + std::string(qso.get("BAND"));
        return std::string(qso.get(nombre));
    };
    EXPECT_EQ(cards::contenido_qr(campo, {QSO_1}, valor), "EA4XYZ 01/01/2025 derivado de 20M");
}

TEST(LeerCampoQr, DefaultsAndWrittenValues) {
    // y_mm is written as a text and still read as 7.5: a number in quotes is accepted.
    const CampoQr defecto = cards::leer_campo_qr("qr", Plantilla{{"x_mm", 5}, {"y_mm", "7.5"}}, 90);
    // The key is kept as the template writes it, small letters included.
    EXPECT_EQ(defecto.clave, "qr");
    EXPECT_DOUBLE_EQ(defecto.x_mm, 5);
    EXPECT_DOUBLE_EQ(defecto.y_mm, 7.5);
    EXPECT_DOUBLE_EQ(defecto.lado_mm, 20);
    EXPECT_EQ(defecto.correccion, CorreccionQr::M);
    // Spelled out instead of using CONTENIDO_QR_DEFECTO, so a change of that constant is noticed
    // here.
    EXPECT_EQ(defecto.contenido, "{CALL} {QSO_DATE} {TIME_ON} {BAND} {MODE} {RST_SENT}");

    // The correction is given as a small h and has to be read as H.
    const CampoQr escrito = cards::leer_campo_qr(
        "QR", Plantilla{{"x_mm", 1}, {"y_mm", 2}, {"lado_mm", 12.5}, {"correccion", "h"}, {"contenido", "{CALL}"}}, 90);
    EXPECT_DOUBLE_EQ(escrito.lado_mm, 12.5);
    EXPECT_EQ(escrito.correccion, CorreccionQr::H);
    EXPECT_EQ(escrito.contenido, "{CALL}");
    // Letter case does not matter but the whole name does: QRZ begins with QR and is still another
    // field.
    EXPECT_TRUE(cards::es_campo_qr("Qr"));
    EXPECT_FALSE(cards::es_campo_qr("QRZ"));
}

// A message gives the place of the key and the value as JSON writes it, so the text X appears in
// quotes and the number 7 without them.
TEST(LeerCampoQr, UnusableMembersNameTheirKey) {
    // 1e308 is a valid finite number, so it gets past the test for numbers and only a range check
    // can refuse it.
    const struct Caso {
        const char* nombre;
        Plantilla colocacion;
        std::string mensaje;
    } casos[] = {
        {"not an object", Plantilla::array({1, 2}), "La colocación del campo 'QR' no es un objeto: [1,2]."},
        {"no x_mm", Plantilla{{"y_mm", 2}}, "Falta la clave 'x_mm' en el campo 'QR'."},
        {"y_mm not a number", Plantilla{{"x_mm", 1}, {"y_mm", true}},
         "El valor de 'campos.QR.y_mm' no es un número: true."},
        {"position out of range", Plantilla{{"x_mm", 1e308}, {"y_mm", 2}}, "La posición del campo 'QR' está fuera de rango."},
        {"side 0", Plantilla{{"x_mm", 1}, {"y_mm", 2}, {"lado_mm", 0}},
         "El valor de 'campos.QR.lado_mm' debe ser un número mayor que 0: 0."},
        {"side out of range", Plantilla{{"x_mm", 1}, {"y_mm", 2}, {"lado_mm", 1e308}},
         "El valor de 'campos.QR.lado_mm' está fuera de rango: 1e+308."},
        {"unknown correction", Plantilla{{"x_mm", 1}, {"y_mm", 2}, {"correccion", "X"}},
         "El valor de 'campos.QR.correccion' debe ser L, M, Q o H: \"X\"."},
        {"content not a text", Plantilla{{"x_mm", 1}, {"y_mm", 2}, {"contenido", 7}},
         "El valor de 'campos.QR.contenido' no es un texto: 7."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        try {
            cards::leer_campo_qr("QR", c.colocacion, 90);
            // Without this, a member accepted by mistake would pass unnoticed, because the
            // comparison is made only in the catch.
            ADD_FAILURE() << "no falló";
        } catch (const cards::ErrorPlantilla& e) {
            EXPECT_EQ(std::string(e.what()), c.mensaje);
        }
    }
}

// Catches only the error for contents that do not fit; any other exception gets out and fails the
// test. The call passed to matriz_qr is the one the message names as the card's.
std::string mensaje_cabida(const CampoQr& campo, const std::string& contenido) {
    try {
        cards::matriz_qr(campo, contenido, "EA4XYZ");
    } catch (const cards::ErrorCabidaQr& e) {
        return e.what();
    }
    return "(no falló)";
}

// The blank margin is 4 modules on each side, so the code's side is shared among its modules plus
// 8. The side a message suggests is that count by the 0.25 mm minimum: for 33 modules, 41 × 0.25 =
// 10.25 mm.
TEST(CabidaQr, TooManyBytesOrModulesTooSmallNameTheValues) {
    CampoQr campo;
    campo.clave = "QR";
    campo.lado_mm = 10;
    // 42 bytes at M take version 3, 29 modules: 10 / 37 = 0.27 mm a module.
    EXPECT_TRUE(cards::matriz_qr(campo, std::string(42, 'a'), "EA4XYZ"));
    // 43 take version 4, 33 modules: 10 / 41 = 0.24 mm.
    EXPECT_EQ(mensaje_cabida(campo, std::string(43, 'a')),
              "El contenido del código QR (campo 'QR') no cabe en 10 mm con corrección M: la tarjeta de EA4XYZ "
              "necesita un código de 33 × 33 módulos, y con su margen en blanco cada módulo mediría 0,24 mm, menos "
              "que el mínimo imprimible de 0,25 mm. Acorte el contenido, elija una corrección más baja o dé al "
              "código al menos 10,25 mm de lado.");
    // Size is not the obstacle here: even version 40 would have modules of 200.5 / 185 = 1.08 mm.
    // The text is one byte over the limit for Q, so no side would help and the message suggests
    // none.
    campo.lado_mm = 200.5;
    campo.correccion = CorreccionQr::Q;
    EXPECT_EQ(mensaje_cabida(campo, std::string(1664, 'a')),
              "El contenido del código QR (campo 'QR') no cabe en 200,5 mm con corrección Q: la tarjeta de EA4XYZ "
              "lleva 1664 bytes y un código QR admite como mucho 1663 con esa corrección.");
    // An empty content prints no code.
    EXPECT_FALSE(cards::matriz_qr(campo, "", "EA4XYZ"));
}

// Contents × corrections, each drawn by the real renderer, rendered at
// 300 dpi and decoded: the bytes come back, and the code stands where the
// template puts it with its quiet zone inside its side.
class QrImpreso : public pruebas::DibujoPrueba {};

TEST_F(QrImpreso, EveryContentAndCorrectionReadsBackAtItsPlace) {
    // The code is the card's only member, so whatever is dark on the page belongs to it and can be
    // measured.
    constexpr double X_MM = 95, Y_MM = 12, LADO_MM = 36;
    const struct Contenido {
        const char* nombre;
        std::string plantilla;
        Grupo grupo;
        std::string esperado;
    } contenidos[] = {
        {"the default line", std::string(cards::CONTENIDO_QR_DEFECTO), {QSO_1}, "EA4XYZ 20250101 103045 20M SSB 59"},
        {"a URL with the call", "https://www.qrz.com/db/{CALL}", {QSO_1}, "https://www.qrz.com/db/EA4XYZ"},
        {"three QSOs, three lines",
         std::string(cards::CONTENIDO_QR_DEFECTO),
         {QSO_1, QSO_2, QSO_3},
         "EA4XYZ 20250101 103045 20M SSB 59\nEA4XYZ 20250102 1100 40M CW 599\nEA4XYZ 20250103 1215 80M FT8 -10"},
        {"UTF-8 with accents", "{CALL}: señal recibida en Cádiz, ¡gracias! 73 de Peñíscola", {QSO_1},
         "EA4XYZ: señal recibida en Cádiz, ¡gracias! 73 de Peñíscola"},
    };
    for (const Contenido& c : contenidos) {
        for (const char* letra : {"L", "M", "Q", "H"}) {
            SCOPED_TRACE(std::string(c.nombre) + ", " + letra);
            const Plantilla plantilla = plantilla_qr(
                {{"x_mm", X_MM}, {"y_mm", Y_MM}, {"lado_mm", LADO_MM}, {"correccion", letra}, {"contenido", c.plantilla}});
            ASSERT_TRUE(generar({c.grupo}, plantilla));
            const pruebas::PaginaRenderizada pagina = pruebas::renderizar_pagina(pdf, 0, 300);
            // Equality with a list of one also requires that exactly one code is found on the
            // page.
            EXPECT_EQ(pruebas::leer_qr(pagina), std::vector<std::string>{c.esperado});

            // The expected text is encoded again just to learn its number of modules, which
            // changes with the correction. The letter is one of the four valid ones, so the result
            // can be dereferenced.
            const int modulos = cards::codificar_qr(c.esperado, *cards::correccion_de_letra(letra)).lado;
            // Three lines at M make 98 bytes and 41 modules: 36 / 49 = 0.73 mm a module, so the
            // dark part should run from 97.94 to 128.06 mm across.
            const double modulo = LADO_MM / (modulos + 8);
            // Finder patterns fill three corners of a code, so the box around everything dark is
            // the matrix itself, without its margin.
            const auto caja = pruebas::caja_oscura(pagina);
            ASSERT_TRUE(caja);
            // One module of tolerance is well below the margin of four, so a code painted without
            // its quiet zone, or shifted by it, fails.
            EXPECT_NEAR(caja->izquierda, X_MM + 4 * modulo, modulo);
            EXPECT_NEAR(caja->arriba, Y_MM + 4 * modulo, modulo);
            EXPECT_NEAR(caja->derecha, X_MM + LADO_MM - 4 * modulo, modulo);
            EXPECT_NEAR(caja->abajo, Y_MM + LADO_MM - 4 * modulo, modulo);

            // A picture can come out right from a damaged PDF, so qpdf checks the file's structure
            // as well.
            const auto r = pruebas::ejecutar("qpdf", {"--check", pdf.string()});
            ASSERT_TRUE(r.termino);
            EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
        }
    }
}

// One code a card, each with its own QSOs; a card without QSOs has none.
// The page draws the code as one path: a rectangle a dark run, one fill.
TEST_F(QrImpreso, EachCardHasItsOwnCodeDrawnAsOneFilledPath) {
    const Qso otro{{"CALL", "QB3W"}, {"BAND", "2M"}};
    const Plantilla plantilla = plantilla_qr({{"x_mm", 10}, {"y_mm", 10}, {"contenido", "{CALL} {BAND}"}});
    // The empty group still gives a page, which is why the third one can be rendered and found
    // blank.
    ASSERT_TRUE(generar({{QSO_1}, {otro}, {}}, plantilla));
    EXPECT_EQ(pruebas::leer_qr(pdf, 0), std::vector<std::string>{"EA4XYZ 20M"});
    EXPECT_EQ(pruebas::leer_qr(pdf, 1), std::vector<std::string>{"QB3W 2M"});
    // A low resolution is enough, since the only question is whether anything dark is there.
    EXPECT_FALSE(pruebas::caja_oscura(pruebas::renderizar_pagina(pdf, 2, 72)));

    // The streams are counted for the whole document, so the runs of both codes are added
    // together.
    const std::size_t tramos = cards::tramos_oscuros(cards::codificar_qr("EA4XYZ 20M", CorreccionQr::M)).size() +
                               cards::tramos_oscuros(cards::codificar_qr("QB3W 2M", CorreccionQr::M)).size();
    const std::string flujos = pruebas::flujos_descomprimidos(pdf);
    // In a PDF, re adds a rectangle to the path and f fills it. One rectangle for each run and one
    // fill for each code gives two fills, and the third card adds none.
    EXPECT_EQ(pruebas::contar(flujos, " re\n"), tramos);
    EXPECT_EQ(pruebas::contar(flujos, "\nf\n"), 2u);
}

// The text fields are drawn as before, and the QR member is never one of them.
TEST_F(QrImpreso, TheQrMemberIsNoText) {
    Plantilla plantilla = plantilla_qr({{"x_mm", 100}, {"y_mm", 10}, {"contenido", "{CALL}"}});
    // Added beside the QR member, so the two kinds of field go through the same drawing.
    plantilla["campos"]["CALL"] = pruebas::colocacion(10, 20);
    ASSERT_TRUE(generar({{QSO_1}}, plantilla));
    const auto leido = pruebas::leer_pdf(pdf);
    ASSERT_EQ(leido.paginas.size(), 1u);
    // The code is painted as a path and leaves no text in the page, so a QR member also taken for
    // a text field would appear here after the call.
    EXPECT_EQ(leido.paginas[0].texto_en_orden, "Indicativo: EA4XYZ");
    EXPECT_EQ(pruebas::leer_qr(pdf), std::vector<std::string>{"EA4XYZ"});
}

// Drawn alone, a card whose code cannot hold its content fails as a template
// error and leaves no file; a member that cannot be read is found by the
// check every job makes first.
TEST_F(QrImpreso, TheRendererRefusesWhatDoesNotFit) {
    // No content is given, so the default line is used: 33 bytes at M take 29 modules, and 5 / 37
    // = 0.14 mm is under the minimum of 0.25 mm.
    const Plantilla plantilla = plantilla_qr({{"x_mm", 10}, {"y_mm", 10}, {"lado_mm", 5}});
    EXPECT_FALSE(generar({{QSO_1}}, plantilla));
    const cards::Mensaje m = mensajes.unico();
    EXPECT_EQ(m.titulo, "Error de plantilla");
    EXPECT_THAT(m.texto, HasSubstr("El contenido del código QR (campo 'QR') no cabe en 5 mm con corrección M: "));
    EXPECT_FALSE(fs::exists(pdf));

    // This check draws nothing and returns the message instead of showing it. A correction written
    // as the number 1 is refused like an unknown letter.
    const auto fallo = cards::comprobar_dibujo(plantilla_qr({{"x_mm", 10}, {"y_mm", 10}, {"correccion", 1}}));
    ASSERT_TRUE(fallo);
    EXPECT_EQ(fallo->texto, "El valor de 'campos.QR.correccion' debe ser L, M, Q o H: 1.");
}

// Three QSOs a card in a 10 mm code: the job stops before any card with the
// one message, and the log keeps its records.
const std::string LOG_TRES =
    "Prueba <EOH>\n"
    "<CALL:6>EA4XYZ <QSO_DATE:8>20250101 <TIME_ON:6>103045 <BAND:3>20M <MODE:3>SSB <RST_SENT:2>59 <EOR>\n"
    "<CALL:6>EA4XYZ <QSO_DATE:8>20250102 <TIME_ON:4>1100 <BAND:3>40M <MODE:2>CW <RST_SENT:3>599 <EOR>\n"
    "<CALL:6>EA4XYZ <QSO_DATE:8>20250103 <TIME_ON:4>1215 <BAND:3>80M <MODE:3>FT8 <RST_SENT:3>-10 <EOR>\n"
    "<CALL:4>QB3W <QSO_DATE:8>20250104 <BAND:2>2M <EOR>\n";
// Neither the content nor the correction is given, so the default line and M apply. EA4XYZ's code
// needs 41 modules, 49 with the margin: 10 / 49 is 0.2 mm, and 49 × 0.25 gives the 12.25 mm
// suggested below.
const std::string PLANTILLA_DIEZ_MM =
    "{\"tamaño_mm\": [140.0, 90.0], \"qso_group_size\": 3, "
    "\"campos\": {\"CALL\": {\"x_mm\": 10, \"y_mm\": 20}, \"QR\": {\"x_mm\": 100, \"y_mm\": 10, \"lado_mm\": 10}}}";
// The longest content, EA4XYZ's three lines (98 bytes), takes version 6.
const std::string NO_CABE_DIEZ_MM =
    "El contenido del código QR (campo 'QR') no cabe en 10 mm con corrección M: la tarjeta de EA4XYZ necesita un "
    "código de 41 × 41 módulos, y con su margen en blanco cada módulo mediría 0,2 mm, menos que el mínimo "
    "imprimible de 0,25 mm. Acorte el contenido, elija una corrección más baja o dé al código al menos 12,25 mm "
    "de lado.";

// QB3W's card would fit: its 19 bytes take 25 modules, and 10 / 33 = 0.3 mm. It is not written
// either, because one card that does not fit stops the whole job.
TEST(QrTrabajo, TheBatchCommandStopsBeforeAnyCard) {
    pruebas::CarpetaTemporal tmp;
    const fs::path log = tmp / "log.adi";
    const fs::path json = tmp / "plantilla.json";
    const fs::path salida = tmp / "tarjetas.pdf";
    pruebas::escribir_archivo(log, LOG_TRES);
    pruebas::escribir_archivo(json, PLANTILLA_DIEZ_MM);
    const pruebas::Ejecucion r = pruebas::ejecutar(VELCARTA_CLI, {pruebas::u8(log), pruebas::u8(json), "-o",
                                                                 pruebas::u8(salida)});
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.estado, 1);
    // The whole error output is compared, so the reason has to appear once and not again for each
    // card.
    EXPECT_EQ(r.errores, "Error de plantilla: " + NO_CABE_DIEZ_MM + "\nNo se generaron todas las tarjetas.\n");
    EXPECT_EQ(r.salida, "");
    // Nothing but the inputs in the folder.
    std::vector<fs::path> archivos;
    for (const auto& e : fs::directory_iterator(tmp.ruta())) archivos.push_back(e.path().filename());
    // A directory is listed in no set order. Comparing the full list also catches a temporary file
    // left behind by the stopped job.
    std::sort(archivos.begin(), archivos.end());
    EXPECT_EQ(archivos, (std::vector<fs::path>{"log.adi", "plantilla.json"}));
}

// The same job through the library, where the test can see what the command does not show: the
// kind of message, the result and the log in memory.
TEST(QrTrabajo, TheJobKeepsTheLogAndReportsOneTemplateError) {
    pruebas::CarpetaTemporal tmp;
    pruebas::escribir_archivo(tmp / "log.adi", LOG_TRES);
    pruebas::escribir_archivo(tmp / "plantilla.json", PLANTILLA_DIEZ_MM);
    pruebas::MensajesVistos mensajes;
    auto trabajo = pruebas::preparado(cards::preparar_trabajo(pruebas::u8(tmp / "log.adi"),
                                                              pruebas::u8(tmp / "plantilla.json"),
                                                              pruebas::u8(tmp / "tarjetas.pdf"), std::nullopt, false),
                                      mensajes);
    // A job that could not be prepared has nothing to dereference, so the test must end here.
    ASSERT_TRUE(trabajo);
    pruebas::PlataformaGuion plataforma;
    const auto r = pruebas::generado(cards::generar(*trabajo, plataforma), mensajes);
    // The message reaches the user once, and the result carries the same text for the caller.
    EXPECT_EQ(mensajes.unico(), (cards::Mensaje{cards::TipoMensaje::error, "Error de plantilla", NO_CABE_DIEZ_MM}));
    EXPECT_EQ(r.error_plantilla, NO_CABE_DIEZ_MM);
    // No card and no index is reported as done, so a caller working from this result has nothing
    // to count as printed.
    EXPECT_TRUE(r.tarjetas.empty());
    EXPECT_TRUE(r.indices.empty());
    // The size is asserted before indexing. The first and last records show that the stopped job
    // neither removed nor reordered any at either end.
    ASSERT_EQ(trabajo->qsos.size(), 4u);
    EXPECT_EQ(trabajo->qsos[0].get("QSO_DATE"), "20250101");
    EXPECT_EQ(trabajo->qsos[3].get("CALL"), "QB3W");
    EXPECT_FALSE(fs::exists(tmp / "tarjetas.pdf"));
}

}  // namespace
