// Fixed texts and lines of a template: how they are read, that a template
// keeps its file form with and without them, and what the PDF draws.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "carpeta_temporal.h"
#include "medidas.h"
#include "mensajes_vistos.h"
#include "pdf_leido.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/plantilla.h"
#include "tarjeta/dibujo_tarjetas.h"

namespace {

using cards::Plantilla;
using ::testing::HasSubstr;

using pruebas::TOL;
// Templates measure in millimetres and the PDF in points, so positions are multiplied by this
// before they are compared.
constexpr double MM = pruebas::PT_POR_MM;

// The record in the form Save writes, fields first, then the fixed members.
const char* const CON_FIJOS = R"({
  "nombre": "Con textos",
  "tama\u00f1o_mm": [
    140.0,
    90.0
  ],
  "fondo": "",
  "imprimir_etiquetas": false,
  "posicion_etiqueta": "arriba",
  "qso_group_size": 2,
  "qso_spacing_mm": 7.0,
  "campos": {
    "CALL": {
      "x_mm": 60.0,
      "y_mm": 20.0,
      "font": "Helvetica-Bold",
      "size": 16
    }
  },
  "textos": [
    {
      "texto": "Confirmando QSO con",
      "x_mm": 10.0,
      "y_mm": 20.0,
      "font": "Times-Bold",
      "size": 12
    },
    {
      "texto": "73 de QB3W",
      "x_mm": 100.5,
      "y_mm": 80.0
    }
  ],
  "lineas": [
    {
      "x1_mm": 10.0,
      "y1_mm": 24.0,
      "x2_mm": 130.0,
      "y2_mm": 24.0,
      "grosor_pt": 1.5
    }
  ]
})";

TEST(TextosFijos, LaPlantillaGuardaSuFormaByteAByteConYSinEllos) {
    const Plantilla con = cards::parsear_plantilla(CON_FIJOS);
    // The raw string holds the six characters of the escape for ñ, not the letter, so the text
    // also fixes that non-ASCII letters are written escaped. It likewise keeps 140.0 apart from
    // the whole number 16, and it ends without a line break.
    EXPECT_EQ(cards::serializar_plantilla(con, "\n"), CON_FIJOS);

    // Without them the record has no such members and its form is unchanged.
    Plantilla sin = con;
    // Both members are taken from a copy. Each is optional, and the typed reading further down
    // gives an empty list for each instead of refusing the template.
    sin.erase("textos");
    sin.erase("lineas");
    const std::string texto_sin = cards::serializar_plantilla(sin, "\n");
    EXPECT_EQ(texto_sin.find("\"textos\""), std::string::npos);
    EXPECT_EQ(cards::serializar_plantilla(cards::parsear_plantilla(texto_sin), "\n"), texto_sin);
    const cards::PlantillaTarjeta p = cards::leer_plantilla_tarjeta(sin);
    EXPECT_TRUE(p.textos.empty());
    EXPECT_TRUE(p.lineas.empty());
}

TEST(TextosFijos, SeLeenConSusValoresPorDefecto) {
    const cards::PlantillaTarjeta p = cards::leer_plantilla_tarjeta(cards::parsear_plantilla(CON_FIJOS));
    ASSERT_EQ(p.textos.size(), 2u);
    EXPECT_EQ(p.textos[0].texto, "Confirmando QSO con");
    EXPECT_EQ(p.textos[0].fuente, "Times-Bold");
    EXPECT_EQ(p.textos[0].tamano, 12);
    EXPECT_EQ(p.textos[1].x_mm, 100.5);
    // The second text gives neither font nor size, so Helvetica and 10 here are the defaults. The
    // first one sets both, which shows that given values win over them.
    EXPECT_EQ(p.textos[1].fuente, "Helvetica");
    EXPECT_EQ(p.textos[1].tamano, 10);
    ASSERT_EQ(p.lineas.size(), 1u);
    EXPECT_EQ(p.lineas[0].x2_mm, 130.0);
    EXPECT_EQ(p.lineas[0].grosor_pt, 1.5);

    // Numbers written as text are read as for fields; the width has a default.
    const Plantilla texto = Plantilla::parse(R"({"lineas": [{"x1_mm": "1.5", "y1_mm": 2, "x2_mm": 3, "y2_mm": 4}]})");
    // The lines can be read from a record that holds nothing else, with the card height passed
    // apart. The text "1.5" has to come out as the number 1.5, and the missing width as the
    // default.
    const auto lineas = cards::leer_lineas(texto, 90);
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(lineas[0].x1_mm, 1.5);
    EXPECT_EQ(lineas[0].grosor_pt, cards::GROSOR_DEFECTO_PT);
}

// The message may be the whole sentence or just the part that names the key, since it is looked
// for inside the error's text.
struct CasoMalo {
    const char* json;
    const char* mensaje;
};

TEST(TextosFijos, LoQueNoSirveSeRechazaNombrandoLaClave) {
    // The rows cover the wrong type for the list, for an element and for a member, missing keys
    // and values out of range. 1e308 is still a finite double, so it passes as a number and has to
    // be stopped by the range check.
    const CasoMalo casos[] = {
        {R"({"textos": {}})", "El valor de 'textos' no es una lista: {}."},
        {R"({"textos": [7]})", "El valor de 'textos[0]' no es un objeto: 7."},
        {R"({"textos": [{"x_mm": 1, "y_mm": 2}]})", "Falta la clave 'texto' en 'textos[0]'."},
        {R"({"textos": [{"texto": 5, "x_mm": 1, "y_mm": 2}]})", "El valor de 'textos[0].texto' no es un texto: 5."},
        {R"({"textos": [{"texto": "a", "x_mm": 1, "y_mm": 2}, {"texto": "b", "y_mm": 2}]})",
         "Falta la clave 'x_mm' en 'textos[1]'."},
        {R"({"textos": [{"texto": "a", "x_mm": "uno", "y_mm": 2}]})", "'textos[0].x_mm'"},
        {R"({"textos": [{"texto": "a", "x_mm": 1, "y_mm": 1e308}]})", "'textos[0].y_mm' está fuera de rango"},
        {R"({"textos": [{"texto": "a", "x_mm": 1, "y_mm": 2, "font": 3}]})",
         "El valor de 'textos[0].font' no es un texto: 3."},
        {R"({"textos": [{"texto": "a", "x_mm": 1, "y_mm": 2, "size": "diez"}]})", "'textos[0].size'"},
        {R"({"lineas": "no"})", "El valor de 'lineas' no es una lista: \"no\"."},
        {R"({"lineas": [{"x1_mm": 1, "y1_mm": 2, "x2_mm": 3}]})", "Falta la clave 'y2_mm' en 'lineas[0]'."},
        {R"({"lineas": [{"x1_mm": 1, "y1_mm": 2, "x2_mm": 3, "y2_mm": 4, "grosor_pt": 0}]})",
         "El valor de 'lineas[0].grosor_pt' debe ser un número mayor que 0: 0."},
    };
    for (const CasoMalo& c : casos) {
        SCOPED_TRACE(c.json);
        // Each row starts from a valid card with no fields, so nothing but the members added next
        // can cause the refusal.
        Plantilla p = Plantilla::parse(R"({"tamaño_mm": [140, 90], "campos": {}})");
        const Plantilla anadido = Plantilla::parse(c.json);
        // Copies the row's top-level members into the base template, replacing one of the same
        // name if it were there.
        for (const auto& [k, v] : anadido.items()) p[k] = v;
        try {
            cards::leer_plantilla_tarjeta(p);
            ADD_FAILURE() << "no falló";
        } catch (const cards::ErrorPlantilla& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.mensaje));
        }
    }
}

class TextosFijosPdf : public ::testing::Test {
protected:
    pruebas::CarpetaTemporal carpeta;
    pruebas::MensajesVistos mensajes;
    // Built from the folder, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    std::filesystem::path pdf = carpeta / "tarjetas.pdf";
};

TEST_F(TextosFijosPdf, EnCadaTarjetaBajoLosCamposYEnSuSitio) {
    const Plantilla plantilla = cards::parsear_plantilla(CON_FIJOS);
    const cards::Qso a{{"CALL", "EA4XYZ"}}, b{{"CALL", "F5ABC"}};
    // An empty group is a card too: it carries the fixed texts and lines.
    const std::vector<cards::Grupo> grupos{{a, a}, {b}, {}};
    ASSERT_TRUE(pruebas::dibujado(cards::dibujar_pdf(grupos, plantilla, pdf.string()), mensajes));
    EXPECT_EQ(mensajes.cuantos(), 0u);

    const pruebas::PdfLeido leido = pruebas::leer_pdf(pdf);
    // One page per group, three in all. The assertion guards the indexing below, which would run
    // past the end if a page were missing.
    ASSERT_EQ(leido.paginas.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const pruebas::PaginaLeida& p = leido.paginas[i];
        const pruebas::TextoLeido* confirmando = buscar(p, "Confirmando");
        ASSERT_NE(confirmando, nullptr);
        EXPECT_NEAR(confirmando->x, 10 * MM, TOL);
        // Templates measure y down from the top edge and PDF measures it up from the bottom, so 20
        // mm on a card 90 mm high is 70 mm here. In the same way the second text, at 80 mm, is
        // expected at 10 mm.
        EXPECT_NEAR(confirmando->y, (90 - 20) * MM, TOL);
        EXPECT_EQ(confirmando->fuente, "Times-Bold");
        EXPECT_NEAR(confirmando->tamano, 12, TOL);
        const pruebas::TextoLeido* setenta_y_tres = buscar(p, "73");
        ASSERT_NE(setenta_y_tres, nullptr);
        EXPECT_NEAR(setenta_y_tres->x, 100.5 * MM, TOL);
        EXPECT_NEAR(setenta_y_tres->y, 10 * MM, TOL);
        EXPECT_EQ(setenta_y_tres->fuente, "Helvetica");
    }
    // Drawn before the fields.
    EXPECT_EQ(leido.paginas[0].texto_en_orden, "Confirmando QSO con 73 de QB3W EA4XYZ");
    EXPECT_EQ(leido.paginas[2].texto_en_orden, "Confirmando QSO con 73 de QB3W");

    // The line: black, 1.5 pt wide, from (10, 24) to (130, 24) mm, once per
    // page, and before any text of the page.
    const std::string flujos = pruebas::flujos_descomprimidos(pdf);
    std::size_t paginas_con_linea = 0;
    // In PDF operators "1.5 w" sets the line width and "0 G" the stroke colour to black. Each
    // search starts one character after the last match, so the loop counts every place where a
    // line with this pen begins.
    for (auto pos = flujos.find("1.5 w 0 G\n"); pos != std::string::npos;
         pos = flujos.find("1.5 w 0 G\n", pos + 1)) {
        ++paginas_con_linea;
        // The S operator strokes the path and closes the stretch to look at, which has to hold a
        // move and a line.
        const std::size_t fin = flujos.find(" S\n", pos);
        ASSERT_NE(fin, std::string::npos);
        const std::string linea = flujos.substr(pos, fin - pos);
        EXPECT_THAT(linea, HasSubstr(" m "));
        EXPECT_THAT(linea, HasSubstr(" l"));
        // BT opens a text object. Finding none before the stroke means that no text was started in
        // the middle of the line.
        EXPECT_EQ(linea.find("BT"), std::string::npos);
    }
    EXPECT_EQ(paginas_con_linea, 3u);
    // Grey to black on the rendered page where the line runs (a thin line
    // covers part of a pixel), white beside it.
    const double y = (90 - 24) * MM;
    // 70 mm is halfway between the line's ends at 10 and 130 mm, well away from both.
    const pruebas::ColorLeido sobre = pruebas::color_en(pdf, 0, 70 * MM, y);
    EXPECT_LT(sobre.r, 255);
    EXPECT_TRUE(sobre.r == sobre.g && sobre.g == sobre.b);
    // Six points above the centre is far outside a line that reaches 0.75 points to each side.
    EXPECT_EQ(pruebas::color_en(pdf, 0, 70 * MM, y + 6), (pruebas::ColorLeido{255, 255, 255}));
}

TEST_F(TextosFijosPdf, UnaFuenteQueElPdfNoTieneSeDiceComoLaDeUnCampo) {
    Plantilla plantilla = cards::parsear_plantilla(CON_FIJOS);
    // The second text had no font of its own, so this adds the member instead of changing one.
    plantilla["textos"][1]["font"] = "Consolas";
    EXPECT_FALSE(pruebas::dibujado(cards::dibujar_pdf({{cards::Qso{{"CALL", "EA4XYZ"}}}}, plantilla, pdf.string()), mensajes));
    const auto d = mensajes.unico();
    EXPECT_EQ(d.titulo, "Error PDF");
    EXPECT_THAT(d.texto, HasSubstr("Consolas"));
    // The refusal has to leave no file behind, not even an empty or half-written one.
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

}  // namespace
