// The card's rules: the layout of a group, checked against what the renderer
// prints (read back with poppler) to 0.01 pt.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "carpeta_temporal.h"
#include "medidas.h"
#include "mensajes_vistos.h"
#include "pdf/escritor_pdf.h"
#include "pdf_leido.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla_prueba.h"
#include "tarjeta/dibujo_tarjetas.h"
#include "tarjeta/diseno_tarjeta.h"

namespace {

using cards::Plantilla;
using cards::Qso;
using cards::TextoColocado;

using pruebas::colocacion;
using pruebas::TOL;

// The layout as the renderer makes it, measured with the PDF writer.
cards::DisenoTarjeta disenar(const Plantilla& plantilla) {
    // Goes through the same template reading as a caller of the layout would, so defaults and the
    // reading of label settings are under test too, not just the placing.
    const cards::PlantillaTarjeta p = cards::leer_plantilla_tarjeta(plantilla);
    // Serves only to measure text here: widths depend on the text, font and size passed in, so the
    // 100 × 100 page plays no part.
    cards::EscritorPdf medidor(100, 100, "sin_uso.pdf");
    // Captures the writer by reference, so it must not be used after this function returns; the
    // layout handed back carries the computed positions.
    const cards::MedirTexto medir = [&](std::string_view t, std::string_view f, double s) {
        return medidor.ancho_texto(t, f, s);
    };
    cards::DisenoTarjeta d;
    d.ancho_pt = cards::mm_a_pt(p.ancho_mm);
    d.alto_pt = cards::mm_a_pt(p.alto_mm);
    d.espaciado_pt = cards::mm_a_pt(p.espaciado_mm);
    // Fields go in by template order, which fixes both the drawing order and the index that a
    // placed text's campo uses to look up its font and size below.
    for (auto it = p.campos->begin(); it != p.campos->end(); ++it)
        d.campos.push_back(cards::disenar_campo(cards::leer_campo(it.key(), it.value(), p.alto_mm), p.alto_mm,
                                                p.etiquetas, medir));
    return d;
}

// One text the layout should yield. fila counts the group's QSOs from 0, so the second QSO's texts
// have fila 1.
struct Esperado {
    const char* texto;
    TextoColocado::Tipo tipo;
    std::size_t fila;
};

// etiquetas is a JSON value, not a bool, so that a case can pass true, "sí" or 0 just as a
// template file might hold them.
struct CasoDiseno {
    const char* nombre;
    Plantilla etiquetas;  // imprimir_etiquetas
    const char* posicion;
    std::vector<Esperado> esperados;  // in drawing order
};

const auto E = TextoColocado::Tipo::etiqueta;
const auto V = TextoColocado::Tipo::valor;

TEST(DisenoTarjeta, FilasEtiquetasYPosicionesComoLasImprimeElRenderer) {
    // The two differ in date and time, and q2 has no COUNTRY. BAND and QSL_VIA have no field in
    // the template below, so neither appears in the expected lists.
    const Qso q1{{"CALL", "EA4XYZ"}, {"QSO_DATE", "20250101"}, {"TIME_ON", "103045"}, {"BAND", "20M"},
                 {"QSL_VIA", "EA4BUR"}, {"COUNTRY", "España"}};
    const Qso q2{{"CALL", "EA4XYZ"}, {"QSO_DATE", "20250102"}, {"TIME_ON", "1100"}, {"BAND", "40M"},
                 {"QSL_VIA", "EA4BUR"}};
    // With labels, row 0 gives label then value for four fields and row 1 gives three bare values:
    // 8 + 3 = 11 texts. Without labels it is 4 + 3 = 7. CALL is not repeated on row 1, while the
    // missing COUNTRY still yields an empty text.
    const CasoDiseno casos[] = {
        {"etiquetas arriba",
         true,
         "arriba",
         {{"Indicativo:", E, 0}, {"EA4XYZ", V, 0}, {"Fecha:", E, 0}, {"01/01/2025", V, 0}, {"UTC:", E, 0},
          {"10:30", V, 0}, {"País:", E, 0}, {"España", V, 0}, {"02/01/2025", V, 1}, {"11:00", V, 1}, {"", V, 1}}},
        {"etiquetas a la izquierda, en la fuente del campo",
         "sí",
         "izquierda",
         {{"Indicativo:", E, 0}, {"EA4XYZ", V, 0}, {"Fecha:", E, 0}, {"01/01/2025", V, 0}, {"UTC:", E, 0},
          {"10:30", V, 0}, {"País:", E, 0}, {"España", V, 0}, {"02/01/2025", V, 1}, {"11:00", V, 1}, {"", V, 1}}},
        {"sin etiquetas", 0, "arriba",
         {{"EA4XYZ", V, 0}, {"01/01/2025", V, 0}, {"10:30", V, 0}, {"España", V, 0}, {"02/01/2025", V, 1},
          {"11:00", V, 1}, {"", V, 1}}},
        {"posición desconocida: ninguna etiqueta", true, "abajo",
         {{"EA4XYZ", V, 0}, {"01/01/2025", V, 0}, {"10:30", V, 0}, {"España", V, 0}, {"02/01/2025", V, 1},
          {"11:00", V, 1}, {"", V, 1}}},
    };
    for (const CasoDiseno& c : casos) {
        SCOPED_TRACE(c.nombre);
        Plantilla plantilla;
        plantilla["tamaño_mm"] = {140.0, 90.0};
        plantilla["imprimir_etiquetas"] = c.etiquetas;
        plantilla["posicion_etiqueta"] = c.posicion;
        // 7.5 mm between rows is about 21.26 pt.
        plantilla["qso_spacing_mm"] = 7.5;
        // QSL_VIA and CALL on the first row only; COUNTRY is empty on the second.
        plantilla["campos"] = Plantilla{{"call", colocacion(60, 10, "Helvetica-Bold", 14)},
                                  {"QSO_DATE", colocacion(40, 30, "Times-Roman", 11)},
                                  {"TIME_ON", colocacion(80, 30, "Courier", 9)},
                                  {"COUNTRY", colocacion(60, 60)}};
        const cards::DisenoTarjeta diseno = disenar(plantilla);
        std::vector<TextoColocado> textos;
        cards::colocar_textos(diseno, cards::Grupo{q1, q2}, textos);
        // Must stop the test on a mismatch, since the loop indexes the expected list by the
        // layout's positions.
        ASSERT_EQ(textos.size(), c.esperados.size());
        for (std::size_t i = 0; i < textos.size(); ++i) {
            EXPECT_EQ(textos[i].texto, c.esperados[i].texto) << i;
            EXPECT_EQ(textos[i].tipo, c.esperados[i].tipo) << i;
            EXPECT_EQ(textos[i].fila, c.esperados[i].fila) << i;
        }

        // The renderer prints every non-empty text exactly where the layout says.
        pruebas::CarpetaTemporal dir;
        pruebas::MensajesVistos mensajes;
        const auto pdf = dir / "tarjeta.pdf";
        // The outer braces hold one group of two QSOs, hence the single page expected below.
        ASSERT_TRUE(pruebas::dibujado(cards::dibujar_pdf({{q1, q2}}, plantilla, pdf.string()), mensajes));
        const auto leido = pruebas::leer_pdf(pdf);
        ASSERT_EQ(leido.paginas.size(), 1u);
        std::size_t impresos = 0;
        for (const TextoColocado& t : textos) {
            // The empty COUNTRY of row 1 leaves nothing to find on the page, so it is not counted:
            // 10 texts printed with labels, 6 without.
            if (t.texto.empty()) continue;
            ++impresos;
            const pruebas::TextoLeido* hallado = nullptr;
            // Matching by text alone works because no text occurs twice in a case and none
            // contains a blank, at which poppler would split it into words.
            for (const auto& l : leido.paginas[0].textos)
                if (l.texto == t.texto) hallado = &l;
            ASSERT_NE(hallado, nullptr) << t.texto;
            EXPECT_NEAR(hallado->x, t.x, TOL) << t.texto;
            EXPECT_NEAR(hallado->y, t.y, TOL) << t.texto;
            // Labels go through this check as well as values, so a label must be printed in its
            // own field's font and size.
            EXPECT_EQ(hallado->fuente, diseno.campos[t.campo].fuente) << t.texto;
            EXPECT_DOUBLE_EQ(hallado->tamano, diseno.campos[t.campo].tamano) << t.texto;
        }
        // Catches what the search above cannot: an extra text on the page, such as the call
        // repeated on the second row.
        EXPECT_EQ(leido.paginas[0].textos.size(), impresos);
    }
}

TEST(DisenoTarjeta, EtiquetaUnMilimetroEncimaOSuAnchoMasDosALaIzquierda) {
    constexpr double MM = pruebas::PT_POR_MM;
    const cards::CampoPlantilla campo{"QSL_VIA", 50, 40, "Times-Bold", 12, {}};
    // Makes widths easy to work out by hand and independent of real font metrics.
    const cards::MedirTexto medir = [](std::string_view t, std::string_view, double s) {
        return static_cast<double>(t.size()) * s;  // a made-up font: one size per byte
    };
    const auto arriba = cards::disenar_campo(campo, 90, cards::PosicionEtiqueta::arriba, medir);
    EXPECT_EQ(arriba.etiqueta, "QSL vía:");
    EXPECT_TRUE(arriba.solo_primera_fila);
    EXPECT_NEAR(arriba.x, cards::mm_a_pt(50), 1e-9);
    // The template measures down from the card's top and PDF up from its foot: 90 − 40 = 50 mm,
    // about 141.73 pt.
    EXPECT_NEAR(arriba.y, cards::mm_a_pt(90 - 40), 1e-9);
    EXPECT_NEAR(arriba.x_etiqueta, arriba.x, 1e-9);
    // The label's baseline clears the value by the font size plus 1 mm: 141.73 + 12 + 2.83 ≈
    // 156.57 pt.
    EXPECT_NEAR(arriba.y_etiqueta, arriba.y + 12 + MM, 1e-9);

    const auto izquierda = cards::disenar_campo(campo, 90, cards::PosicionEtiqueta::izquierda, medir);
    // The í takes two bytes in UTF-8. The label is 9 × 12 = 108 pt wide, and with the 2 mm gap it
    // starts about 113.67 pt left of the value.
    EXPECT_NEAR(izquierda.x_etiqueta, izquierda.x - 9 * 12 - 2 * MM, 1e-9);  // "QSL vía:" is 9 bytes
    EXPECT_NEAR(izquierda.y_etiqueta, izquierda.y, 1e-9);

    const auto sin = cards::disenar_campo(campo, 90, cards::PosicionEtiqueta::ninguna, medir);
    EXPECT_TRUE(sin.etiqueta.empty());
}

// False, zero, null and an empty string, array or object turn labels off; other values turn them
// on. The content is not interpreted: "no" prints labels, and so does an array holding just 0.
TEST(DisenoTarjeta, LaVeracidadDeImprimirEtiquetas) {
    struct Caso {
        Plantilla valor;
        bool imprime;
    };
    const Caso casos[] = {{true, true},           {false, false}, {0, false},       {1, true},
                          {"", false},            {"no", true},   {nullptr, false}, {Plantilla::array(), false},
                          {Plantilla::object(), false}, {Plantilla::array({0}), true}, {0.0, false}, {0.5, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor.dump());
        // No posicion_etiqueta is given, so a true value must also fall back to labels above,
        // which is what the check expects.
        Plantilla plantilla{{"tamaño_mm", {100.0, 50.0}}, {"imprimir_etiquetas", c.valor}, {"campos", Plantilla::object()}};
        EXPECT_EQ(cards::leer_plantilla_tarjeta(plantilla).etiquetas,
                  c.imprime ? cards::PosicionEtiqueta::arriba : cards::PosicionEtiqueta::ninguna);
    }
}

}  // namespace
