// Cards on sheets of paper and labels, read back with poppler: page size,
// each card's texts at its slot, row order, the start position, the marks
// outside the cards, clipping, the background, the calibration, refusals, and
// the job's pages and warning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "carpeta_temporal.h"
#include "medidas.h"
#include "mensajes_vistos.h"
#include "ejecutar.h"
#include "hoja/calibracion.h"
#include "hoja/dibujo_hojas.h"
#include "hoja/existencias_etiquetas.h"
#include "hoja/hoja.h"
#include "pdf_leido.h"
#include "plataforma_guion.h"
#include "sistema/rutas.h"
#include "tarjeta/dibujo_tarjetas.h"
#include "trabajo/trabajo.h"

namespace {

using cards::Grupo;
using cards::Plantilla;
using cards::Qso;
using pruebas::CarpetaTemporal;
using ::testing::HasSubstr;

using pruebas::TOL;
constexpr double PT = pruebas::PT_POR_MM;
const pruebas::ColorLeido BLANCO{255, 255, 255};

// A card with CALL at (10, 20) mm and BAND at (30, 30) mm from its top-left
// corner, 12 pt, no labels.
Plantilla tarjeta(double ancho_mm, double alto_mm) {
    Plantilla p;
    p["nombre"] = "Hoja";
    p["tamaño_mm"] = {ancho_mm, alto_mm};
    p["fondo"] = "";
    p["imprimir_etiquetas"] = false;
    p["qso_group_size"] = 1;
    p["campos"] = Plantilla{{"CALL", Plantilla{{"x_mm", 10}, {"y_mm", 20}, {"font", "Helvetica"}, {"size", 12}}},
                         {"BAND", Plantilla{{"x_mm", 30}, {"y_mm", 30}, {"font", "Helvetica"}, {"size", 12}}}};
    return p;
}

// Cards C1, C2, ... each with one QSO.
std::vector<Grupo> tarjetas(int n) {
    std::vector<Grupo> g;
    for (int i = 1; i <= n; ++i) g.push_back({Qso{{"CALL", "C" + std::to_string(i)}, {"BAND", "20M"}}});
    return g;
}

cards::OpcionesHoja papel(const char* nombre) {
    cards::OpcionesHoja o;
    o.papel = cards::leer_papel(nombre);
    return o;
}

const cards::Existencias& existencias() {
    static const cards::Existencias e = cards::cargar_existencias(
        std::filesystem::path(VELCARTA_SOURCE_DIR) / "resources" / "etiquetas.json", std::nullopt);
    return e;
}

cards::OpcionesHoja etiquetas(const char* id) {
    const cards::EntradaEtiquetas& e = cards::buscar_etiquetas(existencias(), id);
    cards::OpcionesHoja o;
    o.papel = e.rejilla.papel;
    o.etiquetas = e.rejilla;
    return o;
}

struct Sitio {
    std::size_t hoja;
    double x_mm, y_mm;  // the card's top-left corner on the sheet
};

struct Caso {
    const char* nombre;
    cards::OpcionesHoja hoja;
    cards::Calibracion calibracion;
    double tarjeta_ancho, tarjeta_alto;
    int cuantas;
    double hoja_ancho_mm, hoja_alto_mm;
    std::vector<Sitio> sitios;  // card after card
};

// Where the layout puts a point (mm from the sheet's top-left) once drawn
// for the calibrated printer: (P − offset) ÷ scale, as PDF points.
std::pair<double, double> en_pdf(const Caso& c, double x_mm, double y_mm) {
    const cards::Calibracion& k = c.calibracion;
    const double x = (x_mm - k.dx_mm) / (k.escala_x_pct / 100);
    const double y = (y_mm - k.dy_mm) / (k.escala_y_pct / 100);
    return {x * PT, (c.hoja_alto_mm - y) * PT};
}

std::vector<Caso> casos() {
    std::vector<Caso> r;
    // A4 turned: 2 × 2 cards of 140 × 90 centred, (297 − 280) / 2 = 8.5 and
    // (210 − 180) / 2 = 15 mm in; a fifth card on a second sheet.
    r.push_back({"A4 horizontal 2 × 2", papel("A4"), {}, 140, 90, 5, 297, 210,
                 {{0, 8.5, 15}, {0, 148.5, 15}, {0, 8.5, 105}, {0, 148.5, 105}, {1, 8.5, 15}}});
    // Letter stays upright for 90 × 55 cards: 2 × 4 against 2 × 3 turned.
    r.push_back({"Carta vertical 2 × 4", papel("Letter"), {}, 90, 55, 3, 215.9, 279.4,
                 {{0, 17.95, 29.7}, {0, 107.95, 29.7}, {0, 17.95, 84.7}}});
    // Label stock: the pitch, 37.125 mm, not the label's 37.
    r.push_back({"Etiquetas 70 × 37", etiquetas("3474"), {}, 70, 37, 5, 210, 297,
                 {{0, 0, 0}, {0, 70, 0}, {0, 140, 0}, {0, 0, 37.125}, {0, 70, 37.125}}});
    // Start at 3: the first sheet uses its lower row, the next starts at 1.
    {
        Caso c{"Empezar en 3", papel("A4"), {}, 140, 90, 3, 297, 210, {{0, 8.5, 105}, {0, 148.5, 105}, {1, 8.5, 15}}};
        c.hoja.empezar_en = 3;
        r.push_back(c);
    }
    // A 6 mm gap: (297 − 286) / 2 = 5.5 and (210 − 186) / 2 = 12 mm in.
    {
        Caso c{"Separación 6 mm", papel("A4"), {}, 140, 90, 4, 297, 210,
               {{0, 5.5, 12}, {0, 151.5, 12}, {0, 5.5, 108}, {0, 151.5, 108}}};
        c.hoja.margen_mm = 0;
        c.hoja.separacion_mm = 6;
        r.push_back(c);
    }
    // A printer that shifts and stretches: everything drawn where it lands right.
    {
        Caso c{"Calibración", papel("A4"), {"Mi láser", 1.5, -0.8, 99, 101.5}, 140, 90, 4, 297, 210,
               {{0, 8.5, 15}, {0, 148.5, 15}, {0, 8.5, 105}, {0, 148.5, 105}}};
        r.push_back(c);
    }
    {
        Caso c{"Calibración uniforme", papel("A5"), {"Inkjet", -2, 3, 97, 97}, 140, 90, 1, 210, 148,
               {{0, 35, 29}}};
        r.push_back(c);
    }
    return r;
}

class Hojas : public ::testing::Test {
protected:
    CarpetaTemporal carpeta;
    std::filesystem::path pdf = carpeta / "hojas.pdf";

    std::optional<cards::FalloDibujo> dibujar(const std::vector<Grupo>& grupos, const Plantilla& plantilla,
                                              const cards::OpcionesHoja& hoja, const cards::Calibracion& c = {}) {
        cards::OpcionesDibujo op;
        op.hoja = cards::ImpresionResuelta{hoja, c};
        return cards::dibujar_pdf(grupos, plantilla, cards::ruta_a_utf8(pdf), op);
    }
};

TEST_F(Hojas, CadaTarjetaEnSuHuecoPorFilas) {
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nombre);
        const auto fallo = dibujar(tarjetas(c.cuantas), tarjeta(c.tarjeta_ancho, c.tarjeta_alto), c.hoja, c.calibracion);
        ASSERT_FALSE(fallo) << fallo->texto;
        const auto leido = pruebas::leer_pdf(pdf);
        ASSERT_EQ(leido.paginas.size(), c.sitios.back().hoja + 1);
        for (const auto& p : leido.paginas) {
            EXPECT_NEAR(p.ancho, c.hoja_ancho_mm * PT, TOL);
            EXPECT_NEAR(p.alto, c.hoja_alto_mm * PT, TOL);
        }
        // Row order: the calls of each sheet in drawing order.
        std::vector<std::string> en_orden(leido.paginas.size());
        for (std::size_t i = 0; i < c.sitios.size(); ++i) {
            const Sitio& s = c.sitios[i];
            const std::string call = "C" + std::to_string(i + 1);
            SCOPED_TRACE(call);
            en_orden[s.hoja] += (en_orden[s.hoja].empty() ? "" : " ") + call + " 20M";
            const auto& pagina = leido.paginas[s.hoja];
            const auto* t = buscar(pagina, call);
            ASSERT_NE(t, nullptr);
            const auto [x, y] = en_pdf(c, s.x_mm + 10, s.y_mm + 20);
            EXPECT_NEAR(t->x, x, TOL);
            EXPECT_NEAR(t->y, y, TOL);
            if (c.calibracion.escala_x_pct == c.calibracion.escala_y_pct) {
                EXPECT_NEAR(t->tamano, 12 / (c.calibracion.escala_y_pct / 100), TOL);
            }
        }
        for (std::size_t h = 0; h < leido.paginas.size(); ++h)
            EXPECT_EQ(leido.paginas[h].texto_en_orden, en_orden[h]);
        // The first card's second field too: the whole card moved, not one text.
        const auto [bx, by] = en_pdf(c, c.sitios[0].x_mm + 30, c.sitios[0].y_mm + 30);
        bool hallada = false;
        for (const auto& t : leido.paginas[c.sitios[0].hoja].textos)
            hallada = hallada || (t.texto == "20M" && std::abs(t.x - bx) < TOL && std::abs(t.y - by) < TOL);
        EXPECT_TRUE(hallada);
    }
}

// Cut marks: 0.25 pt black lines, none of them over a card, 5 mm long where
// there is room; outlines instead: one grey rectangle per card.
TEST_F(Hojas, MarcasFueraDeLasTarjetas) {
    cards::OpcionesHoja hoja = papel("A4");
    hoja.marcas = cards::Marcas::corte;
    ASSERT_FALSE(dibujar(tarjetas(3), tarjeta(140, 90), hoja));
    const std::string flujos = pruebas::flujos_descomprimidos(pdf);
    const std::regex linea(R"(([\d.]+) w ([\d.]+) G\n([-\d.]+) ([-\d.]+) m ([-\d.]+) ([-\d.]+) l S)");
    std::vector<std::array<double, 4>> marcas;
    for (auto it = std::sregex_iterator(flujos.begin(), flujos.end(), linea); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        EXPECT_DOUBLE_EQ(std::stod(m[1]), 0.25);
        EXPECT_DOUBLE_EQ(std::stod(m[2]), 0);
        marcas.push_back({std::stod(m[3]), std::stod(m[4]), std::stod(m[5]), std::stod(m[6])});
    }
    // Three edge lines across and three down, a mark at both ends of each.
    ASSERT_EQ(marcas.size(), 12u);
    const double alto = 210 * PT;
    for (const auto& m : marcas) {
        EXPECT_NEAR(std::hypot(m[2] - m[0], m[3] - m[1]), 5 * PT, TOL);
        // The grid spans 8.5 … 288.5 mm across and 15 … 195 mm down.
        const double x0 = std::min(m[0], m[2]) / PT, x1 = std::max(m[0], m[2]) / PT;
        const double y0 = (alto - std::max(m[1], m[3])) / PT, y1 = (alto - std::min(m[1], m[3])) / PT;
        const bool fuera = x1 <= 8.5 - 1 + 1e-6 || x0 >= 288.5 + 1 - 1e-6 || y1 <= 15 - 1 + 1e-6 ||
                           y0 >= 195 + 1 - 1e-6;
        EXPECT_TRUE(fuera) << x0 << "," << y0 << " – " << x1 << "," << y1;
    }
    // Drawn: ink at a mark, left of the first card's top edge.
    EXPECT_NE(pruebas::color_en(pdf, 0, 5 * PT, alto - 15 * PT), BLANCO);

    hoja.marcas = cards::Marcas::contornos;
    ASSERT_FALSE(dibujar(tarjetas(3), tarjeta(140, 90), hoja));
    const std::string con_contornos = pruebas::flujos_descomprimidos(pdf);
    const std::regex rectangulo(R"(0.5 w 0.6 G\n([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) re S)");
    std::vector<std::pair<double, double>> esquinas;
    for (auto it = std::sregex_iterator(con_contornos.begin(), con_contornos.end(), rectangulo);
         it != std::sregex_iterator(); ++it) {
        EXPECT_NEAR(std::stod((*it)[3]), 140 * PT, 1e-3);
        EXPECT_NEAR(std::stod((*it)[4]), 90 * PT, 1e-3);
        esquinas.push_back({std::stod((*it)[1]) / PT, std::stod((*it)[2]) / PT});
    }
    ASSERT_EQ(esquinas.size(), 3u);  // the cards printed, not the empty slot
    EXPECT_NEAR(esquinas[2].first, 8.5, 1e-3);
    EXPECT_NEAR(esquinas[2].second, 15, 1e-3);  // bottom row, from the bottom
    EXPECT_EQ(con_contornos.find(" l S"), std::string::npos);
}

// A long call is cut at its card's edge; the background fills each card, not
// the gap, and goes into the file once.
TEST_F(Hojas, CadaTarjetaRecortadaASuRectanguloConSuFondo) {
    std::filesystem::copy_file(pruebas::dato("fondo.jpg"), carpeta / "fondo.jpg");
    Plantilla plantilla = tarjeta(140, 90);
    plantilla["fondo"] = cards::ruta_a_utf8(carpeta / "fondo.jpg");
    // A 200 pt "I" whose stem starts 4.5 mm inside the card's right edge and
    // would run 5 mm past it.
    plantilla["campos"]["CALL"] = Plantilla{{"x_mm", 130}, {"y_mm", 80}, {"font", "Helvetica-Bold"}, {"size", 200}};
    cards::OpcionesHoja hoja = papel("A4");
    hoja.margen_mm = 0;
    hoja.separacion_mm = 6;
    std::vector<Grupo> grupos = tarjetas(2);
    grupos[0][0].set("CALL", "II");
    grupos[1][0].set("CALL", "");
    ASSERT_FALSE(dibujar(grupos, plantilla, hoja));
    const std::string bytes = pruebas::leer_archivo(pdf);
    EXPECT_EQ(bytes.find("/Subtype /Image"), bytes.rfind("/Subtype /Image"));
    EXPECT_NE(bytes.find("/Subtype /Image"), std::string::npos);
    const double alto = 210 * PT;
    // Cards at 5.5 and 151.5 mm across, 12 … 102 mm down; the gap between.
    const double y_texto = alto - 70 * PT;  // 22 mm above the baseline
    EXPECT_EQ(pruebas::color_en(pdf, 0, 143 * PT, y_texto), (pruebas::ColorLeido{0, 0, 0}));  // the stem
    EXPECT_EQ(pruebas::color_en(pdf, 0, 148.5 * PT, y_texto), BLANCO);  // gap: no text, no image
    EXPECT_EQ(pruebas::color_en(pdf, 0, 148.5 * PT, alto - 13 * PT), BLANCO);  // gap: no image
    EXPECT_EQ(pruebas::color_en(pdf, 0, 80 * PT, alto - 105 * PT), BLANCO);    // below the cards
    // The gradient runs across each card as on a card page: blue at its top,
    // orange at its foot.
    for (const double x : {80.0, 220.0}) {
        SCOPED_TRACE(x);
        const auto arriba = pruebas::color_en(pdf, 0, x * PT, alto - 13 * PT);
        const auto abajo = pruebas::color_en(pdf, 0, x * PT, alto - 101 * PT);
        EXPECT_GT(arriba.b, arriba.r + 60);
        EXPECT_GT(abajo.r, abajo.b + 60);
    }
}

TEST_F(Hojas, RechazosSinArchivo) {
    struct Rechazo {
        const char* nombre;
        cards::OpcionesHoja hoja;
        double ancho, alto;
        const char* dice;
    };
    cards::OpcionesHoja pasada = papel("A4");
    pasada.empezar_en = 5;
    cards::OpcionesHoja negativa = papel("A4");
    negativa.margen_mm = -1;
    const Rechazo rechazos[] = {
        {"tarjeta mayor que la hoja", papel("A5"), 250, 250, "no cabe"},
        {"tarjeta mayor que la etiqueta", etiquetas("3474"), 80, 40, "mayor que"},
        {"inicio pasado el final", pasada, 140, 90, "pasa del final"},
        {"margen negativo", negativa, 140, 90, "margen"},
    };
    for (const auto& r : rechazos) {
        SCOPED_TRACE(r.nombre);
        const Plantilla plantilla = tarjeta(r.ancho, r.alto);
        cards::OpcionesDibujo op;
        op.hoja = cards::ImpresionResuelta{r.hoja, {}};
        const auto comprobado = cards::comprobar_dibujo(plantilla, op);
        ASSERT_TRUE(comprobado);
        EXPECT_EQ(comprobado->titulo, "Hoja no válida");
        const auto fallo = dibujar(tarjetas(2), plantilla, r.hoja);
        ASSERT_TRUE(fallo);
        EXPECT_EQ(fallo->titulo, "Hoja no válida");
        EXPECT_THAT(fallo->texto, HasSubstr(r.dice));
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
}

TEST_F(Hojas, QpdfNoEncuentraProblemas) {
    cards::OpcionesHoja hoja = papel("A4");
    hoja.marcas = cards::Marcas::corte;
    hoja.empezar_en = 2;
    ASSERT_FALSE(dibujar(tarjetas(9), tarjeta(140, 90), hoja, {"k", 1, 1, 99, 99}));
    const auto r = pruebas::ejecutar("qpdf", {"--check", pdf.string()});
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
    EXPECT_THAT(r.salida, HasSubstr("No syntax or stream encoding errors found"));
}

// The summary after the cards: on sheets a page of the paper, its first line
// at the sheet's margin from the top and not moved by the calibration, and
// more lines a page than on a card's page, which keeps the card's size.
TEST_F(Hojas, ResumenEnPaginasDelPapel) {
    std::vector<std::string> lineas;
    for (int i = 1; i <= 60; ++i) lineas.push_back("L" + std::to_string(i));
    cards::OpcionesDibujo op;
    op.lineas_finales = lineas;
    cards::OpcionesHoja hoja = papel("A4");
    hoja.margen_mm = 10;
    op.hoja = cards::ImpresionResuelta{hoja, {"Mi láser", 3, -2, 98, 102}};
    ASSERT_FALSE(cards::dibujar_pdf(tarjetas(3), tarjeta(140, 90), cards::ruta_a_utf8(pdf), op));
    const auto en_hojas = pruebas::leer_pdf(pdf);
    ASSERT_GE(en_hojas.paginas.size(), 2u);
    const pruebas::PaginaLeida& resumen = en_hojas.paginas[1];
    // Three 140 × 90 cards within 10 mm margins: an upright A4 sheet.
    EXPECT_NEAR(en_hojas.paginas[0].ancho, 210 * PT, TOL);
    EXPECT_NEAR(en_hojas.paginas[0].alto, 297 * PT, TOL);
    EXPECT_NEAR(resumen.ancho, 210 * PT, TOL);
    EXPECT_NEAR(resumen.alto, 297 * PT, TOL);
    const pruebas::TextoLeido& primera = pruebas::uno(resumen, "L1");
    EXPECT_NEAR(primera.x, 10 * PT, TOL);
    EXPECT_NEAR(primera.y, 287 * PT - 9, TOL);

    op.hoja.reset();
    ASSERT_FALSE(cards::dibujar_pdf(tarjetas(3), tarjeta(140, 90), cards::ruta_a_utf8(pdf), op));
    const auto en_tarjetas = pruebas::leer_pdf(pdf);
    ASSERT_GE(en_tarjetas.paginas.size(), 4u);
    const pruebas::PaginaLeida& resumen_tarjeta = en_tarjetas.paginas[3];
    EXPECT_NEAR(resumen_tarjeta.ancho, 140 * PT, TOL);
    EXPECT_NEAR(resumen_tarjeta.alto, 90 * PT, TOL);
    EXPECT_GT(resumen.textos.size(), resumen_tarjeta.textos.size());
    EXPECT_EQ(en_hojas.paginas.size(), 1 + (lineas.size() + resumen.textos.size() - 1) / resumen.textos.size());
}

// The job: a card's page is its sheet; per-card mode keeps the card's page;
// a card smaller than its label is warned about and sits at the label's
// top-left corner.
TEST(TrabajoEnHojas, PaginasAvisoYModoPorQsl) {
    CarpetaTemporal carpeta;
    pruebas::MensajesVistos mensajes;
    pruebas::PlataformaGuion plataforma;
    const auto preparar = [&](bool por_qsl) {
        cards::TrabajoPdf t;
        for (int i = 1; i <= 5; ++i) t.qsos.push_back(Qso{{"CALL", "C" + std::to_string(i)}, {"BAND", "20M"}});
        t.plantilla = tarjeta(60, 35);
        t.modo_qsl = por_qsl;
        t.pdf_salida = cards::ruta_a_utf8(carpeta / "hojas.pdf");
        t.carpeta_salida = cards::ruta_a_utf8(carpeta.ruta());
        t.hoja = cards::ImpresionResuelta{etiquetas("L7160"), {}};
        return t;
    };
    cards::TrabajoPdf t = preparar(false);
    const cards::ResultadoTrabajo r = pruebas::generado(cards::generar(t, plataforma), mensajes);
    ASSERT_TRUE(r.completo());
    EXPECT_THAT(r.aviso_hoja, HasSubstr("menor que"));
    std::vector<std::size_t> paginas;
    for (const auto& tarjeta : r.tarjetas) paginas.push_back(tarjeta.pagina);
    EXPECT_EQ(paginas, (std::vector<std::size_t>{1, 1, 1, 1, 1}));
    const auto leido = pruebas::leer_pdf(carpeta / "hojas.pdf");
    ASSERT_EQ(leido.paginas.size(), 1u);
    const cards::RejillaFija l = *etiquetas("L7160").etiquetas;
    const auto* c5 = buscar(leido.paginas[0], "C5");
    ASSERT_NE(c5, nullptr);
    // Fifth label: second row, second column.
    EXPECT_NEAR(c5->x, (l.izquierda_mm + l.paso_h_mm + 10) * PT, TOL);
    EXPECT_NEAR(c5->y, (297 - (l.arriba_mm + l.paso_v_mm + 20)) * PT, TOL);

    cards::TrabajoPdf q = preparar(true);
    ASSERT_TRUE(pruebas::generado(cards::generar(q, plataforma), mensajes).completo());
    const auto una = pruebas::leer_pdf(carpeta / "C1.pdf");
    ASSERT_EQ(una.paginas.size(), 1u);
    EXPECT_NEAR(una.paginas[0].ancho, 60 * PT, TOL);
    EXPECT_EQ(mensajes.cuantos(), 0u);
}

// The calibration test sheet as a document: the paper's size, the rulers'
// numbers at their places, the crosshairs' distances and the instructions.
// A calibration measured on a turned test sheet, used on upright sheets (and
// the other way round): the job says so, as it says the other sheet warnings.
TEST(TrabajoEnHojas, AvisaDeUnaCalibracionMedidaEnLaOtraOrientacion) {
    CarpetaTemporal carpeta;
    pruebas::MensajesVistos mensajes;
    pruebas::PlataformaGuion plataforma;
    struct Caso {
        const char* nombre;
        double tarjeta_ancho, tarjeta_alto;  // 140 × 90 turns A4, 90 × 55 keeps it upright
        std::optional<cards::Orientacion> medida;
        std::string aviso;
    };
    const Caso casos[] = {
        {"horizontal en vertical", 90, 55, cards::Orientacion::horizontal,
         "La calibración «Mi láser» se midió en una hoja horizontal y las tarjetas se imprimen en vertical: "
         "puede que no caigan en su sitio. Imprima y mida la hoja de prueba en vertical."},
        {"vertical en horizontal", 140, 90, cards::Orientacion::vertical,
         "La calibración «Mi láser» se midió en una hoja vertical y las tarjetas se imprimen en horizontal: "
         "puede que no caigan en su sitio. Imprima y mida la hoja de prueba en horizontal."},
        {"horizontal en horizontal", 140, 90, cards::Orientacion::horizontal, ""},
        {"sin orientación", 90, 55, std::nullopt, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        cards::TrabajoPdf t;
        t.qsos.push_back(Qso{{"CALL", "C1"}, {"BAND", "20M"}});
        t.plantilla = tarjeta(c.tarjeta_ancho, c.tarjeta_alto);
        t.pdf_salida = cards::ruta_a_utf8(carpeta / "hojas.pdf");
        cards::Calibracion k{"Mi láser", 1, -1, 99, 101};
        k.orientacion_medida = c.medida;
        t.hoja = cards::ImpresionResuelta{papel("A4"), k};
        const cards::ResultadoTrabajo r = pruebas::generado(cards::generar(t, plataforma), mensajes);
        ASSERT_TRUE(r.completo());
        EXPECT_EQ(r.aviso_calibracion, c.aviso);
        const std::string anuncio = cards::anuncio_completado(t, r).texto;
        if (c.aviso.empty())
            EXPECT_THAT(anuncio, ::testing::Not(HasSubstr("se midió")));
        else
            EXPECT_THAT(anuncio, HasSubstr("\n\n" + c.aviso));
    }
}

TEST(HojaPrueba, DocumentoDelPapel) {
    CarpetaTemporal carpeta;
    const auto ruta = carpeta / "prueba.pdf";
    const cards::HojaPrueba hoja = cards::hoja_prueba_calibracion(297, 210, "A4");
    cards::escribir_hoja_prueba(hoja, cards::ruta_a_utf8(ruta));
    const auto leido = pruebas::leer_pdf(ruta);
    ASSERT_EQ(leido.paginas.size(), 1u);
    EXPECT_NEAR(leido.paginas[0].ancho, 297 * PT, TOL);
    EXPECT_NEAR(leido.paginas[0].alto, 210 * PT, TOL);
    for (const cards::TextoMm& t : hoja.textos) {
        const std::string primera = t.texto.substr(0, t.texto.find(' '));
        if (primera.empty()) continue;
        const auto* leida = buscar(leido.paginas[0], primera);
        ASSERT_NE(leida, nullptr) << t.texto;
    }
    // Only the top ruler reaches 250.
    const auto* numero = buscar(leido.paginas[0], "250");
    ASSERT_NE(numero, nullptr);
    EXPECT_NEAR(numero->x, 250.6 * PT, TOL);
    EXPECT_NEAR(numero->y, (210 - 8.5) * PT, TOL);
    EXPECT_THAT(leido.paginas[0].texto_en_orden, HasSubstr("Prueba de calibración — A4 (297 × 210 mm)"));
    EXPECT_THAT(leido.paginas[0].texto_en_orden, HasSubstr("x 148,5 · y 105 mm"));
    // Ink on the centre crosshair.
    EXPECT_NE(pruebas::color_en(ruta, 0, 148.5 * PT, 105 * PT + 3), BLANCO);
}

}  // namespace
