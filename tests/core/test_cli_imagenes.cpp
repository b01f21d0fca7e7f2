// The batch command's per-card images: each one the card of the PDF at the
// same resolution, named as per-card PDFs are, the resolution stored in the
// file, and the options that cannot go together refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "carpeta_temporal.h"
#include "diferencia_imagen.h"
#include "ejecutar.h"
#include "plantilla_prueba.h"
#include "qr_leido.h"
#include "sistema/rutas.h"
#include "trabajo/nombres_qsl.h"
#include "trabajo/salidas_trabajo.h"

namespace {

namespace fs = std::filesystem;
using pruebas::CarpetaTemporal;
using pruebas::Ejecucion;
using pruebas::escribir_archivo;
using pruebas::leer_archivo;
using pruebas::u8;
using testing::HasSubstr;
using testing::StartsWith;

// Runs the built command as a separate process on a log and a template in a temporary folder, and
// judges it by its exit status, its two output streams and the files it leaves. The fixture writes
// both inputs before each test and its cli() puts their paths first, so a test gives only the
// options it is about. Images are compared with poppler's rendering of the PDF made from the same
// inputs, which ties the two outputs to each other and not to stored pictures. The last two tests
// leave the process out and call the library's replacement and naming rules directly.
const fs::path CLI = VELCARTA_CLI;

// Two cards of one call and one of another.
const std::string LOG =
    "Prueba <EOH>\n"
    "<CALL:10>EA8/QB3W/P <QSO_DATE:8>20250106 <MODE:3>FT8 <EOR>\n"
    "<CALL:6>EA1ABC <QSO_DATE:8>20250107 <MODE:3>SSB <EOR>\n"
    "<CALL:10>EA8/QB3W/P <QSO_DATE:8>20250108 <MODE:2>CW <EOR>\n";

// Fonts the install script provides, a line, a fixed text and the example
// background (a photograph at 300 ppp):
// no default font of the machine is drawn.
std::string plantilla(double x_call_mm) {
    cards::Plantilla campos = cards::Plantilla::object();
    // The call's x is all that varies, so two templates made here differ in nothing but that
    // position.
    campos["CALL"] = pruebas::colocacion(x_call_mm, 20, "DejaVu Sans", 24);
    campos["QSO_DATE"] = pruebas::colocacion(10, 50, "DejaVu Sans", 10);
    campos["MODE"] = pruebas::colocacion(60, 50, "DejaVu Serif", 10);
    pruebas::FormaTarjeta forma;
    // One QSO a card: the log's three records give three cards, and EA8/QB3W/P, with two of them,
    // needs a second file name.
    forma.por_tarjeta = 1;
    cards::Plantilla p = pruebas::plantilla_tarjeta(campos, forma);
    // The picture is named by its path in the source tree, because the template is written to a
    // temporary folder with no picture beside it.
    p["fondo"] = u8(fs::path(VELCARTA_SOURCE_DIR) / "examples" / "fondo_ejemplo.jpg");
    // array() and object() are spelled out so that a single text still becomes a list holding one
    // object.
    p["textos"] = cards::Plantilla::array({cards::Plantilla::object(
        {{"texto", "Confirmando QSO"}, {"x_mm", 10}, {"y_mm", 80}, {"fuente", "DejaVu Sans"}, {"size", 9}})});
    p["lineas"] = cards::Plantilla::array(
        {cards::Plantilla::object({{"x1_mm", 5}, {"y1_mm", 40}, {"x2_mm", 135}, {"y2_mm", 40}, {"grosor_pt", 1.5}})});
    return p.dump();
}

// The cards in the PDF's order (by call) and their files.
const std::vector<std::string> NOMBRES = {"EA1ABC", "EA8_QB3W_P", "EA8_QB3W_P_2"};

// The block difference (diferencia_bloques) an image may have from poppler's
// rendering: the two decoders of the background's JPEG and two renderers'
// antialiasing stay below it, the call moved by a millimetre does not.
constexpr double TOLERANCIA = 2.5;

// Rounds to the nearest pixel, as the command must, since sizes are compared exactly: 140 mm at
// 300 ppp is 1653.54, so 1654, and 90 mm at 150 ppp is 531.496, so 531.
int pixeles(double mm, int ppp) { return static_cast<int>(std::lround(mm / 25.4 * ppp)); }

class CliImagenes : public ::testing::Test {
protected:
    // Must stay the first member: members are initialised in the order they are declared, and the
    // paths below are built from it.
    CarpetaTemporal tmp;
    fs::path log = tmp / "log.adi";
    fs::path json = tmp / "plantilla.json";
    // Only a name at this point: the command has to create the folder, and the refusal test relies
    // on its not existing.
    fs::path carpeta = tmp / "imagenes";

    void SetUp() override {
        escribir_archivo(log, LOG);
        escribir_archivo(json, plantilla(10));
    }
    // The paths of the log and the template go before the options. An empty plantilla_usada, the
    // default, stands for the fixture's template; a test passes another path to draw the same log
    // differently.
    Ejecucion cli(std::vector<std::string> extra, const fs::path& plantilla_usada = {}) {
        std::vector<std::string> args = {u8(log), u8(plantilla_usada.empty() ? json : plantilla_usada)};
        args.insert(args.end(), extra.begin(), extra.end());
        return pruebas::ejecutar(CLI, args);
    }
    std::vector<std::string> archivos(const fs::path& dentro) {
        std::vector<std::string> r;
        for (const auto& e : fs::directory_iterator(dentro)) r.push_back(u8(e.path().filename()));
        // A directory is listed in no set order, so the names are sorted to compare them with a
        // literal list. Folders and leftovers are listed too, and an unexpected entry fails the
        // comparison.
        std::sort(r.begin(), r.end());
        return r;
    }
};

// Page i of the PDF has to be the card in the image called NOMBRES[i], so the names are checked
// along with the drawing: two images swapped would fail.
TEST_F(CliImagenes, EachImageIsTheCardOfThePdf) {
    const fs::path pdf = tmp / "tarjetas.pdf";
    const Ejecucion en_pdf = cli({"-o", u8(pdf)});
    ASSERT_EQ(en_pdf.estado, 0) << en_pdf.errores;
    const Ejecucion r = cli({"--imagenes", u8(carpeta)});
    ASSERT_TRUE(r.termino);
    ASSERT_EQ(r.estado, 0) << r.errores;
    EXPECT_EQ(r.salida, "Imágenes generadas correctamente: " + u8(carpeta) + "\n");
    EXPECT_EQ(archivos(carpeta), (std::vector<std::string>{"EA1ABC.png", "EA8_QB3W_P.png", "EA8_QB3W_P_2.png"}));

    // Kept beyond the loop because the page of the second card is compared again with the moved
    // call.
    std::vector<pruebas::PaginaRenderizada> paginas;
    for (std::size_t i = 0; i < NOMBRES.size(); ++i) {
        SCOPED_TRACE(NOMBRES[i]);
        paginas.push_back(pruebas::renderizar_pagina(pdf, static_cast<int>(i), 300));
        const QImage imagen(QString::fromStdString(u8(carpeta / (NOMBRES[i] + ".png"))));
        ASSERT_FALSE(imagen.isNull());
        // Sizes are asserted first, since comparing block by block means something only between
        // pictures of the same size.
        ASSERT_EQ(imagen.width(), paginas[i].ancho);
        ASSERT_EQ(imagen.height(), paginas[i].alto);
        EXPECT_LT(pruebas::diferencia_bloques(imagen, paginas[i]), TOLERANCIA);
    }
    // The call moved by 1 mm is another card: the tolerance does not hide it.
    const fs::path movida = tmp / "movida.json";
    // From 10 to 11 mm, which at 300 ppp is about 12 pixels.
    escribir_archivo(movida, plantilla(11));
    const fs::path otra = tmp / "movidas";
    ASSERT_EQ(cli({"--imagenes", u8(otra)}, movida).estado, 0);
    // This name is NOMBRES[1], hence the page at index 1 below.
    const QImage imagen(QString::fromStdString(u8(otra / "EA8_QB3W_P.png")));
    EXPECT_GT(pruebas::diferencia_bloques(imagen, paginas[1]), TOLERANCIA);
}

// ppp is the expected result and is not passed to the command: a case whose options lack --ppp
// checks the default of 300.
struct CasoResolucion {
    const char* nombre;
    std::vector<std::string> opciones;
    const char* archivo;
    int ppp;
};

// The size in pixels and the stored resolution are checked apart, because a file can have the
// right pixels and still say nothing, or something wrong, about the size they print at.
TEST_F(CliImagenes, TheResolutionIsStoredInTheFile) {
    const CasoResolucion casos[] = {
        {"PNG por defecto", {}, "EA1ABC.png", 300},
        {"PNG a 150 ppp", {"--ppp", "150"}, "EA1ABC.png", 150},
        {"JPEG a 96 ppp", {"--formato", "jpg", "--ppp", "96"}, "EA1ABC.jpg", 96},
        {"JPEG por defecto", {"--formato", "jpg"}, "EA1ABC.jpg", 300},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // File names repeat between cases, so each has its own folder and cannot read the image an
        // earlier one left.
        const fs::path dentro = tmp / c.nombre;
        std::vector<std::string> args = {"--imagenes", u8(dentro)};
        args.insert(args.end(), c.opciones.begin(), c.opciones.end());
        const Ejecucion r = cli(args);
        ASSERT_EQ(r.estado, 0) << r.errores;
        const QImage imagen(QString::fromStdString(u8(dentro / c.archivo)));
        ASSERT_FALSE(imagen.isNull());
        EXPECT_EQ(imagen.width(), pixeles(140, c.ppp));
        EXPECT_EQ(imagen.height(), pixeles(90, c.ppp));
        // QImage gives whole dots per metre, and 0.0254 turns them into dots per inch. The
        // half-dot margin absorbs that rounding: 300 ppp is 11811.02 a metre, and 11811 comes back
        // as 299.9994.
        EXPECT_NEAR(imagen.dotsPerMeterX() * 0.0254, c.ppp, 0.5);
        EXPECT_NEAR(imagen.dotsPerMeterY() * 0.0254, c.ppp, 0.5);
    }
}

TEST_F(CliImagenes, JpegQualityChangesTheSize) {
    const fs::path baja = tmp / "baja", alta = tmp / "alta";
    ASSERT_EQ(cli({"--imagenes", u8(baja), "--formato", "jpg", "--calidad", "20"}).estado, 0);
    ASSERT_EQ(cli({"--imagenes", u8(alta), "--formato", "jpg", "--calidad", "95"}).estado, 0);
    // Asking for less than half the size makes an ignored --calidad fail, as it would give two
    // equal files. file_size throws if the file is missing, so both runs are asserted first.
    EXPECT_LT(2 * fs::file_size(baja / "EA1ABC.jpg"), fs::file_size(alta / "EA1ABC.jpg"));
}

// mensaje is the reason alone; the test adds the program's name before it and the start of the
// usage text after it.
struct CasoRechazo {
    const char* nombre;
    std::vector<std::string> opciones;  // %C is the images' folder
    std::string mensaje;
};

TEST_F(CliImagenes, OptionsThatDoNotGoTogetherAreRefused) {
    // The numbers stand one step outside their limits: 71 and 1201 for 72 to 1200, 101 for 1 to
    // 100. "300x" starts as a valid number, so reading only its digits would wrongly accept it.
    const CasoRechazo casos[] = {
        {"formato sin carpeta", {"-o", "x.pdf", "--formato", "jpg"}, "--formato va con --imagenes"},
        {"ppp sin carpeta", {"--por-qsl", "%C", "--ppp", "150"}, "--ppp va con --imagenes"},
        {"calidad sin carpeta", {"-o", "x.pdf", "--calidad", "80"}, "--calidad va con --imagenes"},
        {"calidad en PNG", {"--imagenes", "%C", "--calidad", "80"}, "--calidad va con --formato jpg"},
        {"formato desconocido", {"--imagenes", "%C", "--formato", "gif"},
         "--formato: «gif» no es un formato; usa png o jpg"},
        {"ppp bajo", {"--imagenes", "%C", "--ppp", "71"}, "--ppp: «71» no es una resolución de 72 a 1200"},
        {"ppp alto", {"--imagenes", "%C", "--ppp", "1201"}, "--ppp: «1201» no es una resolución de 72 a 1200"},
        {"ppp no numérico", {"--imagenes", "%C", "--ppp", "300x"}, "--ppp: «300x» no es una resolución de 72 a 1200"},
        {"calidad fuera", {"--imagenes", "%C", "--formato", "jpg", "--calidad", "101"},
         "--calidad: «101» no es una calidad de 1 a 100"},
        {"con -o", {"--imagenes", "%C", "-o", "x.pdf"},
         "--imagenes no va con -o ni con --por-qsl: indica una sola salida"},
        {"con --por-qsl", {"--imagenes", "%C", "--por-qsl", "otra"},
         "--imagenes no va con -o ni con --por-qsl: indica una sola salida"},
        {"con hoja", {"--imagenes", "%C", "--hoja", "A4"},
         "--imagenes no va con --hoja ni --etiquetas: cada imagen es una tarjeta"},
        {"con resumen", {"--imagenes", "%C", "--resumen"}, "--resumen va con -o (un solo PDF), no con --imagenes"},
        {"dos veces", {"--imagenes", "%C", "--ppp", "100", "--ppp", "200"}, "--ppp aparece dos veces"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::vector<std::string> args;
        // Arguments are compared whole, so %C within a longer one would be passed on unchanged.
        for (const std::string& a : c.opciones) args.push_back(a == "%C" ? u8(carpeta) : a);
        const Ejecucion r = cli(args);
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, 2);
        EXPECT_THAT(r.errores, StartsWith("velcarta-cli: " + c.mensaje + "\n\nUso:"));
        // The refusal has to come before the folder is made. This also lets every case share one
        // folder name.
        EXPECT_FALSE(fs::exists(carpeta));
    }
}

TEST_F(CliImagenes, HelpListsTheImageOptions) {
    // Called without the fixture's cli(), because help has to work with no log and no template.
    const Ejecucion r = pruebas::ejecutar(CLI, {"--help"});
    ASSERT_EQ(r.estado, 0);
    for (const char* linea : {"  --imagenes CARPETA     una imagen por tarjeta, con el nombre del indicativo;\n",
                              "  --formato png|jpg      formato de las imágenes (png por defecto)\n",
                              "  --ppp N                resolución en puntos por pulgada, de 72 a 1200\n",
                              "  --calidad N            calidad JPEG, de 1 a 100 (90 por defecto)\n"})
        EXPECT_THAT(r.salida, HasSubstr(linea));
}

// Two of the three names are taken by files that are not PNG images and the third is free. The
// first card's is reported as an invalid destination and the second's as a card not saved, both
// with the same reason.
TEST_F(CliImagenes, AnImageReplacesOnlyAnImageOfItsFormat) {
    fs::create_directories(carpeta);
    escribir_archivo(carpeta / "EA1ABC.png", "no es una imagen");
    // A JPEG is not a PNG either.
    escribir_archivo(carpeta / "EA8_QB3W_P.png", "\xFF\xD8\xFF\xE0 JPEG");
    // The sent file is asked for so that the run reports how many QSOs it recorded.
    const Ejecucion r = cli({"--imagenes", u8(carpeta), "--enviadas", u8(tmp / "enviadas.adi")});
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.estado, 1);
    EXPECT_THAT(r.errores, HasSubstr("Destino inválido: No se reemplaza '" + u8(carpeta / "EA1ABC.png") +
                                     "': ya existe y no es una imagen PNG.\n"));
    EXPECT_THAT(r.errores, HasSubstr("No guardada: " + u8(carpeta / "EA8_QB3W_P.png") + ": No se reemplaza '" +
                                     u8(carpeta / "EA8_QB3W_P.png") + "': ya existe y no es una imagen PNG.\n"));
    EXPECT_EQ(leer_archivo(carpeta / "EA1ABC.png"), "no es una imagen");
    // The card that could be written is, and only its QSO is recorded as sent.
    EXPECT_THAT(r.errores, HasSubstr(" (1 QSOs)"));
    // Decoding the image shows that it was written whole, not merely created.
    EXPECT_FALSE(QImage(QString::fromStdString(u8(carpeta / "EA8_QB3W_P_2.png"))).isNull());

    // Images of the format are replaced.
    fs::remove(carpeta / "EA1ABC.png");
    fs::remove(carpeta / "EA8_QB3W_P.png");
    // Fills the two freed names and replaces the third card's image; the run after it replaces all
    // three.
    ASSERT_EQ(cli({"--imagenes", u8(carpeta)}).estado, 0);
    const Ejecucion otra_vez = cli({"--imagenes", u8(carpeta)});
    EXPECT_EQ(otra_vez.estado, 0) << otra_vez.errores;
    // Still three names: the second run wrote over the images instead of numbering new ones.
    EXPECT_EQ(archivos(carpeta), (std::vector<std::string>{"EA1ABC.png", "EA8_QB3W_P.png", "EA8_QB3W_P_2.png"}));
}

TEST(NombresImagenes, AnImageGoesOnlyOverAnImageOfItsFormat) {
    struct Caso {
        const char* nombre;
        std::string contenido;
        cards::FormatoImagen formato;
        const char* motivo;  // after the file's name; empty: it may be replaced
    };
    // The format is told by the first bytes. Four bytes of the PNG signature are not enough, while
    // an empty file holds nothing to lose and may be replaced.
    const Caso casos[] = {
        {"PNG sobre PNG", "\x89PNG\r\n\x1a\n...", cards::FormatoImagen::png, ""},
        {"JPEG sobre JPEG", "\xFF\xD8\xFF\xE0...", cards::FormatoImagen::jpeg, ""},
        {"vacío", "", cards::FormatoImagen::png, ""},
        {"PNG sobre JPEG", "\xFF\xD8\xFF\xE0...", cards::FormatoImagen::png, ": ya existe y no es una imagen PNG."},
        {"JPEG sobre PNG", "\x89PNG\r\n\x1a\n...", cards::FormatoImagen::jpeg, ": ya existe y no es una imagen JPEG."},
        {"JPEG sobre PDF", "%PDF-1.7", cards::FormatoImagen::jpeg, ": ya existe y no es una imagen JPEG."},
        {"PNG corto", "\x89PNG", cards::FormatoImagen::png, ": ya existe y no es una imagen PNG."},
    };
    CarpetaTemporal tmp;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The name has no extension, so the answer can come only from the contents.
        const fs::path ruta = tmp / "tarjeta";
        escribir_archivo(ruta, c.contenido);
        const std::string motivo = cards::motivo_no_reemplazar_imagen(ruta, c.formato);
        // The first character of an empty motivo is the terminating zero, which is false, so no
        // reason at all is expected.
        EXPECT_EQ(motivo, *c.motivo ? "No se reemplaza '" + u8(ruta) + "'" + c.motivo : std::string());
    }
}

// The names depend on those given before, so the order of the calls matters. The call ending in
// /REVERSO gets a number at once, because its plain name differs only in letter case from the one
// the first card's second page takes below.
TEST(NombresImagenes, TheBackSideOfOneCardIsNeverAnotherCard) {
    cards::NombresQsl nombres(".png", true);
    const auto siguiente = [&](const char* call) { return nombres.siguiente(cards::Qso{{"CALL", call}}); };
    EXPECT_EQ(siguiente("EA8/QB3W/P"), "EA8_QB3W_P.png");
    EXPECT_EQ(siguiente("EA8/QB3W/P/REVERSO"), "EA8_QB3W_P_REVERSO_2.png");
    // The same call in small letters comes out in capitals and gets a 2, since its plain name is
    // taken.
    EXPECT_EQ(siguiente("ea8/qb3w/p"), "EA8_QB3W_P_2.png");
    const fs::path tarjeta = fs::path("qsl") / "EA8_QB3W_P.png";
    // Pages count from 0: the first keeps the card's name, the second adds _reverso, and later
    // ones also add their number counted from 1, so index 2 gives _reverso_3.
    EXPECT_EQ(cards::ruta_pagina_imagen(tarjeta, 0), tarjeta);
    EXPECT_EQ(cards::ruta_pagina_imagen(tarjeta, 1), fs::path("qsl") / "EA8_QB3W_P_reverso.png");
    EXPECT_EQ(cards::ruta_pagina_imagen(tarjeta, 2), fs::path("qsl") / "EA8_QB3W_P_reverso_3.png");
}

}  // namespace
