// The examples a newcomer runs first (examples/): every card reads cleanly,
// and each template, run through the batch command on the example log,
// prints what it is there to show.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "adif/lector_adif.h"
#include "carpeta_temporal.h"
#include "ejecutar.h"
#include "mensajes_vistos.h"
#include "pdf_leido.h"
#include "qr_leido.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/plantilla.h"
#include "tarjeta/dibujo_tarjetas.h"
#include "cola/agrupar_qsos.h"
#include "trabajo/trabajo.h"

namespace {

namespace fs = std::filesystem;
using pruebas::TextoLeido;

const fs::path EJEMPLOS = fs::path(VELCARTA_SOURCE_DIR) / "examples";

// The width of a blank, per 1000 units of the size, in the example's fonts:
// poppler splits one drawn text into words this far apart.
double blanco(std::string_view fuente) {
    if (fuente.starts_with("Helvetica")) return 278;
    if (fuente.starts_with("Times")) return 250;
    if (fuente.starts_with("Courier")) return 600;
    ADD_FAILURE() << "fuente inesperada en el ejemplo: " << fuente;
    return 0;
}

// The page's words joined back into the texts that were drawn: words on
// one baseline, in one font and size, one blank apart.
std::vector<TextoLeido> textos_dibujados(std::vector<TextoLeido> palabras) {
    std::sort(palabras.begin(), palabras.end(),
              [](const TextoLeido& a, const TextoLeido& b) { return a.y != b.y ? a.y > b.y : a.x < b.x; });
    std::vector<TextoLeido> textos;
    for (const TextoLeido& p : palabras) {
        if (!textos.empty()) {
            TextoLeido& t = textos.back();
            const double hueco = p.x - (t.x + t.ancho);
            if (std::fabs(t.y - p.y) < 0.01 && t.fuente == p.fuente && std::fabs(t.tamano - p.tamano) < 0.01 &&
                std::fabs(hueco - blanco(p.fuente) * p.tamano / 1000) < 0.05) {
                t.texto += " " + p.texto;
                t.ancho = p.x + p.ancho - t.x;
                continue;
            }
        }
        textos.push_back(p);
    }
    return textos;
}

// The box a text covers: its width, from below the baseline to the top of
// its tallest letters.
bool se_solapan(const TextoLeido& a, const TextoLeido& b) {
    const auto abajo = [](const TextoLeido& t) { return t.y - 0.25 * t.tamano; };
    const auto arriba = [](const TextoLeido& t) { return t.y + 0.75 * t.tamano; };
    return a.x < b.x + b.ancho && b.x < a.x + a.ancho && abajo(a) < arriba(b) && abajo(b) < arriba(a);
}

TEST(Ejemplo, CadaTarjetaSeLeeLimpia) {
    const fs::path archivo_plantilla = EJEMPLOS / "plantilla_ejemplo.json";
    const cards::Plantilla plantilla = cards::leer_plantilla(archivo_plantilla);
    // The background is found beside the template, from any folder.
    EXPECT_FALSE(cards::fondo_no_encontrado(plantilla, archivo_plantilla));
    // It keeps the file form Save writes.
    EXPECT_EQ(cards::serializar_plantilla(plantilla, "\n"), pruebas::leer_archivo(archivo_plantilla));

    std::vector<cards::Qso> qsos = cards::leer_adif(EJEMPLOS / "log_ejemplo.adi");
    const std::vector<cards::Grupo> grupos = cards::agrupar_qsos(qsos, cards::tamano_grupo(plantilla));
    pruebas::CarpetaTemporal carpeta;
    pruebas::MensajesVistos mensajes;
    cards::OpcionesDibujo opciones;
    opciones.ruta_plantilla = archivo_plantilla;
    const fs::path pdf = carpeta / "tarjetas.pdf";
    ASSERT_TRUE(pruebas::dibujado(cards::dibujar_pdf(grupos, plantilla, pdf.string(), opciones), mensajes));
    EXPECT_EQ(mensajes.cuantos(), 0u);

    const pruebas::PdfLeido leido = pruebas::leer_pdf(pdf);
    ASSERT_EQ(leido.paginas.size(), grupos.size());
    for (std::size_t n = 0; n < leido.paginas.size(); ++n) {
        const std::vector<TextoLeido> textos = textos_dibujados(leido.paginas[n].textos);
        const std::string& en_orden = leido.paginas[n].texto_en_orden;
        SCOPED_TRACE("tarjeta " + std::to_string(n + 1) + ": " + en_orden);
        // Nothing cryptic or in English; no label without its value.
        for (const char* raro : {"RST_RC", "Freq", "QSL vía:"})
            EXPECT_EQ(en_orden.find(raro), std::string::npos) << raro;
        for (std::size_t i = 0; i < textos.size(); ++i) {
            for (std::size_t j = i + 1; j < textos.size(); ++j) {
                const TextoLeido& a = textos[i];
                const TextoLeido& b = textos[j];
                SCOPED_TRACE("'" + a.texto + "' y '" + b.texto + "'");
                EXPECT_FALSE(se_solapan(a, b));
                if (std::fabs(a.y - b.y) < 0.01) {
                    const TextoLeido& izq = a.x < b.x ? a : b;
                    const TextoLeido& der = a.x < b.x ? b : a;
                    EXPECT_GE(der.x - (izq.x + izq.ancho), std::max(a.tamano, b.tamano) / 2);
                }
            }
        }
    }
}

// A text on the page stays inside it, from below its baseline to the top of
// its tallest letters.
bool dentro(const TextoLeido& t, const pruebas::PaginaLeida& p) {
    constexpr double holgura = 0.01;
    return t.x >= -holgura && t.x + t.ancho <= p.ancho + holgura && t.y - 0.25 * t.tamano >= -holgura &&
           t.y + 0.75 * t.tamano <= p.alto + holgura;
}

constexpr double PT_POR_MM = 72 / 25.4;

// The batch command reads the user's configuration folder (a newer country
// file) from here, never the user's own (on Linux; Windows has no such
// variable).
class Plantillas : public testing::Test {
protected:
    pruebas::CarpetaTemporal tmp;
    QByteArray config_antes = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override { qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(pruebas::u8(tmp / "config"))); }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", config_antes); }
};

TEST_F(Plantillas, CadaEjemploImprimeLoSuyo) {
    const struct Caso {
        const char* plantilla;
        std::vector<std::string> opciones;
        double ancho_mm, alto_mm;  // of each page
        std::size_t paginas;
        // On the first page, in drawing order, one blank apart.
        std::string texto;
        // Words standing once on each card of the first page.
        std::vector<std::string> una_vez;
        // Words that start lines of one value: each below the one before, at its x.
        std::vector<std::string> lineas;
        // The codes the first page holds; each other page holds as many.
        std::vector<std::string> qr;
        // More than one: the pages are sheets of labels, not cards.
        std::size_t tarjetas_por_pagina;
    } casos[] = {
        // Dates as DD-MMM-AAAA, the band from the frequency, the submode,
        // three decimals, the country from the call, TNX QSL for a card
        // received.
        {"plantilla_iaru.json", {"--responder"}, 140, 90, 1,
         "ON4XYZ Belgium 13-JAN-2025 09:15 20M 14.080 FT4 -08 TNX QSL 13-JAN-2025 09:38 40M 7.035 PSK31 599 "
         "14-JAN-2025 16:22 10M 28.495 SSB 59",
         {"ON4XYZ", "Belgium", "TNX"}, {}, {}, 1},
        // MM/DD/AAAA, HHMM, the zero slashed.
        {"plantilla_us.json", {"--via", "D"}, 139.7, 88.9, 2,
         "K\u00d8XYZ United States of America 01/14/2025 2317 14.074 FT8 -15 PSE QSL 01/15/2025 0010 21.074 FT4 -12",
         {"K\u00d8XYZ", "PSE"}, {}, {}, 1},
        {"plantilla_etiqueta.json", {"--responder"}, 70, 37, 1,
         "ON4XYZ Fr\u00e9d\u00e9ric Lema\u00eetre 2025-01-13 09:15 20M FT4 -08 TNX QSL 2025-01-13 09:38 40M PSK31 599 "
         "2025-01-14 16:22 10M SSB 59",
         {"Fr\u00e9d\u00e9ric", "TNX"}, {},
         {"ON4XYZ 20250113 091512 20M MFSK -08\nON4XYZ 20250113 093840 40M PSK 599\n"
          "ON4XYZ 20250114 162205 10M SSB 59"},
         1},
        // Every card of the log, each code read on its own page.
        {"plantilla_etiqueta.json", {}, 70, 37, 19, "CT1EUR Nuno", {"Nuno"}, {},
         {"CT1EUR 20250106 181933 20M FT8 -10\nCT1EUR 20250109 064918 20M FT8 -10\n"
          "CT1EUR 20250111 051618 10M SSB 59"},
         1},
        // And on a sheet of 24 labels.
        {"plantilla_etiqueta.json", {"--etiquetas", "3474"}, 210, 297, 1, "CT1EUR Nuno", {"Radio"}, {}, {}, 19},
        // One label per QSO; the long first line of the address wraps.
        {"plantilla_direccion.json", {"--via", "D"}, 70, 37, 5,
         "K0XYZ ROBERT JOHNSON 1234 North Mountain View Road, Apartment 5B Boulder, CO 80302 USA", {"ROBERT"},
         {"1234", "Apartment", "Boulder,", "USA"}, {}, 1},
    };
    for (const Caso& c : casos) {
        std::string nombre = c.plantilla;
        for (const std::string& o : c.opciones) nombre += " " + o;
        SCOPED_TRACE(nombre);
        const fs::path archivo_plantilla = EJEMPLOS / c.plantilla;
        // Each keeps the file form Save writes.
        EXPECT_EQ(cards::serializar_plantilla(cards::leer_plantilla(archivo_plantilla), "\n"),
                  pruebas::leer_archivo(archivo_plantilla));

        const fs::path pdf = tmp / "tarjetas.pdf";
        std::vector<std::string> argumentos{pruebas::u8(EJEMPLOS / "log_ejemplo.adi"), pruebas::u8(archivo_plantilla),
                                            "-o", pruebas::u8(pdf)};
        argumentos.insert(argumentos.end(), c.opciones.begin(), c.opciones.end());
        const pruebas::Ejecucion r = pruebas::ejecutar(VELCARTA_CLI, argumentos);
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, 0) << r.errores;
        // A sheet of labels tells where the next job starts.
        EXPECT_EQ(r.errores, c.tarjetas_por_pagina > 1 ? "Próxima etiqueta libre: 20\n" : "");
        EXPECT_EQ(r.salida, "PDF generado correctamente: " + pruebas::u8(pdf) + "\n");
        const pruebas::Ejecucion revision = pruebas::ejecutar("qpdf", {"--check", pdf.string()});
        ASSERT_TRUE(revision.termino);
        EXPECT_EQ(revision.estado, 0) << revision.salida << revision.errores;

        const pruebas::PdfLeido leido = pruebas::leer_pdf(pdf);
        ASSERT_EQ(leido.paginas.size(), c.paginas);
        for (std::size_t n = 0; n < leido.paginas.size(); ++n) {
            const pruebas::PaginaLeida& pagina = leido.paginas[n];
            SCOPED_TRACE("página " + std::to_string(n + 1) + ": " + pagina.texto_en_orden);
            EXPECT_NEAR(pagina.ancho, c.ancho_mm * PT_POR_MM, 0.01);
            EXPECT_NEAR(pagina.alto, c.alto_mm * PT_POR_MM, 0.01);
            const std::vector<TextoLeido> textos = textos_dibujados(pagina.textos);
            for (std::size_t i = 0; i < textos.size(); ++i) {
                if (c.tarjetas_por_pagina == 1) {
                    EXPECT_TRUE(dentro(textos[i], pagina)) << textos[i].texto;
                }
                for (std::size_t j = i + 1; j < textos.size(); ++j)
                    EXPECT_FALSE(se_solapan(textos[i], textos[j])) << textos[i].texto << " / " << textos[j].texto;
            }
        }
        const pruebas::PaginaLeida& primera = leido.paginas.front();
        EXPECT_NE(primera.texto_en_orden.find(c.texto), std::string::npos) << c.texto;
        for (const std::string& palabra : c.una_vez)
            EXPECT_EQ(pruebas::todos(primera, palabra).size(), c.tarjetas_por_pagina) << palabra;
        for (std::size_t i = 1; i < c.lineas.size(); ++i) {
            const TextoLeido& arriba = pruebas::uno(primera, c.lineas[i - 1]);
            const TextoLeido& abajo = pruebas::uno(primera, c.lineas[i]);
            EXPECT_NEAR(abajo.x, arriba.x, 0.01) << c.lineas[i];
            EXPECT_LT(abajo.y, arriba.y) << c.lineas[i];
        }
        // zxing does not find every code of a sheet at once; the cards' own
        // pages read them one by one.
        if (c.tarjetas_por_pagina > 1) continue;
        // Every code reads as a phone would read it.
        for (std::size_t n = 0; n < leido.paginas.size(); ++n) {
            SCOPED_TRACE("código de la página " + std::to_string(n + 1));
            const std::vector<std::string> codigos = pruebas::leer_qr(pdf, static_cast<int>(n));
            if (n == 0) EXPECT_EQ(codigos, c.qr);
            else EXPECT_EQ(codigos.size(), c.qr.size());
        }
    }
}

}  // namespace
