// The example a newcomer runs first (examples/): every card reads cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "adif/lector_adif.h"
#include "carpeta_temporal.h"
#include "mensajes_vistos.h"
#include "pdf_leido.h"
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

}  // namespace
