// Cards with a back side, read back with poppler: front and back as
// consecutive pages in one document and in each per-card PDF, the back's
// fields filled from the same QSOs, the backs mirrored on sheets for either
// edge, portrait and landscape, a part-filled last sheet with a start
// position, the back's own calibration offset, and the batch command's
// --duplex.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "carpeta_temporal.h"
#include "dibujo_prueba.h"
#include "ejecutar.h"
#include "hoja/calibracion.h"
#include "hoja/hoja.h"
#include "medidas.h"
#include "mensajes_vistos.h"
#include "pdf_leido.h"
#include "plataforma_guion.h"
#include "sistema/rutas.h"
#include "tarjeta/dibujo_tarjetas.h"
#include "trabajo/trabajo.h"

namespace {

namespace fs = std::filesystem;
using cards::Grupo;
using cards::Plantilla;
using cards::Qso;
using pruebas::CarpetaTemporal;
using pruebas::TOL;
using ::testing::HasSubstr;

constexpr double PT = pruebas::PT_POR_MM;

// Front: "ANVERSO" and CALL at (10, 20) mm. Back: "REVERSO", CALL at
// (30, 15) mm, BAND and the date in its own format on the QSO rows, 7 mm
// apart.
Plantilla con_reverso(double ancho_mm, double alto_mm, int por_tarjeta = 1) {
    Plantilla p;
    p["nombre"] = "Dos caras";
    p["tamaño_mm"] = {ancho_mm, alto_mm};
    p["fondo"] = "";
    p["imprimir_etiquetas"] = false;
    p["qso_group_size"] = por_tarjeta;
    p["qso_spacing_mm"] = 7.0;
    p["campos"] = Plantilla{{"CALL", Plantilla{{"x_mm", 10}, {"y_mm", 20}, {"font", "Helvetica"}, {"size", 12}}}};
    p["textos"] = Plantilla::array({Plantilla{{"texto", "ANVERSO"}, {"x_mm", 10}, {"y_mm", 8}}});
    p["reverso"] = Plantilla{
        {"campos",
         Plantilla{{"CALL", Plantilla{{"x_mm", 30}, {"y_mm", 15}, {"font", "Helvetica"}, {"size", 10}}},
                   {"BAND", Plantilla{{"x_mm", 5}, {"y_mm", 25}, {"font", "Helvetica"}, {"size", 8}}},
                   {"QSO_DATE",
                    Plantilla{{"x_mm", 20}, {"y_mm", 25}, {"font", "Helvetica"}, {"size", 8}, {"formato", "AAAA-MM-DD"}}}}},
        {"textos", Plantilla::array({Plantilla{{"texto", "REVERSO"}, {"x_mm", 5}, {"y_mm", 8}}})}};
    return p;
}

Qso qso(const std::string& call, const std::string& banda, const std::string& fecha = "20240301") {
    return Qso{{"CALL", call}, {"BAND", banda}, {"QSO_DATE", fecha}, {"TIME_ON", "1200"}};
}

// Cards C1, C2, ... each with one QSO.
std::vector<Grupo> tarjetas(int n) {
    std::vector<Grupo> g;
    for (int i = 1; i <= n; ++i) g.push_back({qso("C" + std::to_string(i), "20M")});
    return g;
}

void qpdf_sin_problemas(const fs::path& pdf) {
    const auto r = pruebas::ejecutar("qpdf", {"--check", pdf.string()});
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
    EXPECT_THAT(r.salida, HasSubstr("No syntax or stream encoding errors found"));
}

using Reverso = pruebas::DibujoPrueba;

// One document: front, back, front, back…, then the summary pages, which
// have no back.
TEST_F(Reverso, CadaAnversoVaSeguidoDeSuReverso) {
    std::vector<Grupo> grupos = {{qso("C1", "20M"), qso("C1", "40M", "20240302")}, {qso("C2", "15M")}};
    cards::OpcionesDibujo op;
    op.lineas_finales = {"Resumen para el buró", "C1 2"};
    ASSERT_TRUE(generar(grupos, con_reverso(140, 90, 2), op));
    const auto leido = pruebas::leer_pdf(pdf);
    ASSERT_EQ(leido.paginas.size(), 5u);
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const std::string call = "C" + std::to_string(k + 1);
        const pruebas::PaginaLeida& anverso = leido.paginas[2 * k];
        const pruebas::PaginaLeida& reverso = leido.paginas[2 * k + 1];
        EXPECT_NEAR(reverso.ancho, 140 * PT, TOL);
        EXPECT_NEAR(reverso.alto, 90 * PT, TOL);
        pruebas::uno(anverso, "ANVERSO");
        EXPECT_EQ(pruebas::buscar(anverso, "REVERSO"), nullptr);
        EXPECT_NEAR(pruebas::uno(anverso, call).x, 10 * PT, TOL);
        EXPECT_NEAR(pruebas::uno(anverso, call).y, 70 * PT, TOL);
        pruebas::uno(reverso, "REVERSO");
        EXPECT_EQ(pruebas::buscar(reverso, "ANVERSO"), nullptr);
        EXPECT_NEAR(pruebas::uno(reverso, call).x, 30 * PT, TOL);
        EXPECT_NEAR(pruebas::uno(reverso, call).y, 75 * PT, TOL);
    }
    // The back's rows are the front's QSOs, in their order.
    const pruebas::PaginaLeida& primero = leido.paginas[1];
    EXPECT_NEAR(pruebas::uno(primero, "20M").y, 65 * PT, TOL);
    EXPECT_NEAR(pruebas::uno(primero, "40M").y, 58 * PT, TOL);
    EXPECT_NEAR(pruebas::uno(primero, "2024-03-02").y, 58 * PT, TOL);
    EXPECT_NEAR(pruebas::uno(primero, "2024-03-02").x, 20 * PT, TOL);
    pruebas::uno(leido.paginas[3], "15M");
    EXPECT_THAT(leido.paginas[4].texto_en_orden, HasSubstr("Resumen para el buró"));
    EXPECT_EQ(pruebas::buscar(leido.paginas[4], "REVERSO"), nullptr);
    qpdf_sin_problemas(pdf);
}

// A back whose members are all missing is a blank page behind its front.
TEST_F(Reverso, UnReversoVacioEsUnaPaginaEnBlanco) {
    Plantilla p = con_reverso(140, 90);
    p["reverso"] = Plantilla::object();
    ASSERT_TRUE(generar(tarjetas(2), p));
    const auto leido = pruebas::leer_pdf(pdf);
    ASSERT_EQ(leido.paginas.size(), 4u);
    EXPECT_TRUE(leido.paginas[1].textos.empty());
    pruebas::uno(leido.paginas[2], "C2");
}

struct Sitio {
    std::size_t hoja;
    double x_mm, y_mm;  // the front's top-left corner on the sheet
};

struct CasoHoja {
    const char* nombre;
    cards::Orientacion orientacion;
    double tarjeta_ancho, tarjeta_alto;
    int cuantas;
    int empezar_en;
    cards::Duplex borde;
    double hoja_ancho, hoja_alto;
    bool espejo_x;  // the back mirrors x (else y)
    std::vector<Sitio> sitios;
};

// Where a point of the sheet (mm from its top-left) is drawn for a printer
// that shifts by (dx, dy) mm and scales by `escala` %.
std::pair<double, double> en_pdf(double x_mm, double y_mm, double alto_hoja, double dx = 0, double dy = 0,
                                 double escala = 100) {
    return {(x_mm - dx) / (escala / 100) * PT, (alto_hoja - (y_mm - dy) / (escala / 100)) * PT};
}

class Hojas : public ::testing::Test {
protected:
    CarpetaTemporal carpeta;
    fs::path pdf = carpeta / "hojas.pdf";
};

// Every back lands behind its own front: on the page after its front's, at
// the slot mirrored across the axis the sheet turns over on. A start
// position and a last sheet part-filled leave the other slots empty on the
// back too.
TEST_F(Hojas, CadaReversoDetrasDeSuAnverso) {
    // A4 upright, 90 × 55 mm cards: 2 × 5 from (15, 11). A4 turned, 140 ×
    // 90 mm: 2 × 2 from (8.5, 15).
    const std::vector<Sitio> verticales = {{0, 105, 11}, {0, 15, 66}, {0, 105, 66}};
    const std::vector<Sitio> horizontales = {{0, 8.5, 105}, {0, 148.5, 105}, {1, 8.5, 15}, {1, 148.5, 15}, {1, 8.5, 105}};
    const CasoHoja casos[] = {
        {"vertical, borde largo", cards::Orientacion::vertical, 90, 55, 3, 2, cards::Duplex::borde_largo, 210, 297,
         true, verticales},
        {"vertical, borde corto", cards::Orientacion::vertical, 90, 55, 3, 2, cards::Duplex::borde_corto, 210, 297,
         false, verticales},
        {"horizontal, borde largo", cards::Orientacion::horizontal, 140, 90, 5, 3, cards::Duplex::borde_largo, 297, 210,
         false, horizontales},
        {"horizontal, borde corto", cards::Orientacion::horizontal, 140, 90, 5, 3, cards::Duplex::borde_corto, 297, 210,
         true, horizontales},
    };
    for (const CasoHoja& c : casos) {
        SCOPED_TRACE(c.nombre);
        cards::OpcionesHoja hoja;
        hoja.papel = cards::leer_papel("A4");
        hoja.orientacion = c.orientacion;
        hoja.empezar_en = c.empezar_en;
        hoja.duplex = c.borde;
        cards::OpcionesDibujo op;
        op.hoja = cards::ImpresionResuelta{hoja, {}};
        std::size_t dibujadas = 0;
        op.progreso = [&](std::size_t n) { dibujadas = n; };
        pruebas::MensajesVistos mensajes;
        ASSERT_TRUE(pruebas::dibujado(
            cards::dibujar_pdf(tarjetas(c.cuantas), con_reverso(c.tarjeta_ancho, c.tarjeta_alto), cards::ruta_a_utf8(pdf), op),
            mensajes));
        EXPECT_EQ(dibujadas, static_cast<std::size_t>(c.cuantas));
        const auto leido = pruebas::leer_pdf(pdf);
        const std::size_t hojas = c.sitios.back().hoja + 1;
        ASSERT_EQ(leido.paginas.size(), 2 * hojas);
        std::vector<std::size_t> por_hoja(hojas, 0);
        for (std::size_t i = 0; i < c.sitios.size(); ++i) {
            SCOPED_TRACE(i);
            const Sitio& s = c.sitios[i];
            ++por_hoja[s.hoja];
            const std::string call = "C" + std::to_string(i + 1);
            const auto [ax, ay] = en_pdf(s.x_mm + 10, s.y_mm + 20, c.hoja_alto);
            const auto& anverso = pruebas::uno(leido.paginas[2 * s.hoja], call);
            EXPECT_NEAR(anverso.x, ax, TOL);
            EXPECT_NEAR(anverso.y, ay, TOL);
            const double rx = c.espejo_x ? c.hoja_ancho - s.x_mm - c.tarjeta_ancho : s.x_mm;
            const double ry = c.espejo_x ? s.y_mm : c.hoja_alto - s.y_mm - c.tarjeta_alto;
            const auto [bx, by] = en_pdf(rx + 30, ry + 15, c.hoja_alto);
            const auto& reverso = pruebas::uno(leido.paginas[2 * s.hoja + 1], call);
            EXPECT_NEAR(reverso.x, bx, TOL);
            EXPECT_NEAR(reverso.y, by, TOL);
        }
        for (std::size_t h = 0; h < hojas; ++h) {
            EXPECT_EQ(pruebas::todos(leido.paginas[2 * h], "ANVERSO").size(), por_hoja[h]);
            EXPECT_EQ(pruebas::todos(leido.paginas[2 * h + 1], "REVERSO").size(), por_hoja[h]);
            EXPECT_EQ(pruebas::buscar(leido.paginas[2 * h + 1], "ANVERSO"), nullptr);
        }
    }
}

// Back sheets take the calibration's back offset, front sheets the front's;
// the scale is the same on both. Cut marks and outlines are drawn on both.
TEST_F(Hojas, ElDesplazamientoDelReversoSoloEnLasHojasDeReversos) {
    cards::OpcionesHoja hoja;
    hoja.papel = cards::leer_papel("A4");
    hoja.orientacion = cards::Orientacion::horizontal;
    hoja.marcas = cards::Marcas::corte;
    cards::Calibracion k{"Dúplex", 1.5, -0.8, 99, 99};
    k.desplazamiento_reverso = cards::PuntoMm{-2, 1.25};
    cards::OpcionesDibujo op;
    op.hoja = cards::ImpresionResuelta{hoja, k};
    pruebas::MensajesVistos mensajes;
    ASSERT_TRUE(pruebas::dibujado(
        cards::dibujar_pdf(tarjetas(1), con_reverso(140, 90), cards::ruta_a_utf8(pdf), op), mensajes));
    const auto leido = pruebas::leer_pdf(pdf);
    ASSERT_EQ(leido.paginas.size(), 2u);
    const auto [ax, ay] = en_pdf(8.5 + 10, 15 + 20, 210, 1.5, -0.8, 99);
    EXPECT_NEAR(pruebas::uno(leido.paginas[0], "C1").x, ax, TOL);
    EXPECT_NEAR(pruebas::uno(leido.paginas[0], "C1").y, ay, TOL);
    // Turned on the long edge of a landscape sheet: y mirrored, 15 → 105.
    const auto [bx, by] = en_pdf(8.5 + 30, 105 + 15, 210, -2, 1.25, 99);
    EXPECT_NEAR(pruebas::uno(leido.paginas[1], "C1").x, bx, TOL);
    EXPECT_NEAR(pruebas::uno(leido.paginas[1], "C1").y, by, TOL);
    qpdf_sin_problemas(pdf);
}

// The job's pages: with a back side a card's page is its front's, two pages
// a card or a sheet.
TEST(TrabajoConReverso, LaPaginaDeCadaTarjetaEsLaDeSuAnverso) {
    CarpetaTemporal carpeta;
    pruebas::MensajesVistos mensajes;
    pruebas::PlataformaGuion plataforma;
    const auto preparar = [&](bool en_hoja) {
        cards::TrabajoPdf t;
        for (int i = 1; i <= 5; ++i) t.qsos.push_back(qso("C" + std::to_string(i), "20M"));
        t.plantilla = con_reverso(140, 90);
        t.pdf_salida = cards::ruta_a_utf8(carpeta / "tarjetas.pdf");
        if (en_hoja) {
            cards::OpcionesHoja hoja;
            hoja.papel = cards::leer_papel("A4");
            t.hoja = cards::ImpresionResuelta{hoja, {}};
        }
        return t;
    };
    const auto paginas = [&](cards::TrabajoPdf t) {
        const cards::ResultadoTrabajo r = pruebas::generado(cards::generar(t, plataforma), mensajes);
        std::vector<std::size_t> p;
        for (const auto& tarjeta : r.tarjetas) p.push_back(tarjeta.pagina);
        return p;
    };
    EXPECT_EQ(paginas(preparar(false)), (std::vector<std::size_t>{1, 3, 5, 7, 9}));
    EXPECT_EQ(pruebas::leer_pdf(carpeta / "tarjetas.pdf").paginas.size(), 10u);
    EXPECT_EQ(paginas(preparar(true)), (std::vector<std::size_t>{1, 1, 1, 1, 3}));
    EXPECT_EQ(pruebas::leer_pdf(carpeta / "tarjetas.pdf").paginas.size(), 4u);
    EXPECT_EQ(mensajes.cuantos(), 0u);
}

class CliReverso : public ::testing::Test {
protected:
    CarpetaTemporal tmp;
    fs::path log = tmp / "log.adi";
    fs::path plantilla = tmp / "dos_caras.json";
    fs::path sencilla = tmp / "una_cara.json";

    void SetUp() override {
        std::string adif = "<EOH>\n";
        for (const char* call : {"AA1A", "BB2B", "CC3C"})
            adif += "<CALL:4>" + std::string(call) + "<QSO_DATE:8>20250101<TIME_ON:4>1200<BAND:3>20M<MODE:2>CW<EOR>\n";
        pruebas::escribir_archivo(log, adif);
        cards::escribir_plantilla(plantilla, con_reverso(140, 90));
        Plantilla una = con_reverso(140, 90);
        una.erase("reverso");
        cards::escribir_plantilla(sencilla, una);
    }
    pruebas::Ejecucion cli(const std::vector<std::string>& argumentos) {
        return pruebas::ejecutar(VELCARTA_CLI, argumentos);
    }
};

// Per-card PDFs have two pages, the front first: a contract the card's
// images follow too.
TEST_F(CliReverso, UnPdfPorTarjetaConSusDosCaras) {
    const fs::path carpeta = tmp / "qsl";
    const auto r = cli({log.string(), plantilla.string(), "--por-qsl", carpeta.string()});
    ASSERT_EQ(r.estado, 0) << r.errores;
    for (const char* call : {"AA1A", "BB2B", "CC3C"}) {
        SCOPED_TRACE(call);
        const fs::path archivo = carpeta / (std::string(call) + ".pdf");
        const auto leido = pruebas::leer_pdf(archivo);
        ASSERT_EQ(leido.paginas.size(), 2u);
        pruebas::uno(leido.paginas[0], "ANVERSO");
        pruebas::uno(leido.paginas[1], "REVERSO");
        EXPECT_NEAR(pruebas::uno(leido.paginas[1], call).x, 30 * PT, TOL);
        pruebas::uno(leido.paginas[1], "2025-01-01");
        qpdf_sin_problemas(archivo);
    }
}

TEST_F(CliReverso, DuplexEnHojas) {
    const fs::path pdf = tmp / "hojas.pdf";
    auto r = cli({log.string(), plantilla.string(), "-o", pdf.string(), "--hoja", "A4", "--duplex", "corto"});
    ASSERT_EQ(r.estado, 0) << r.errores;
    auto leido = pruebas::leer_pdf(pdf);
    ASSERT_EQ(leido.paginas.size(), 2u);
    // A4 turned, 2 × 2 from (8.5, 15); the short edge of a landscape sheet
    // mirrors x: the first card's back is at (148.5, 15).
    const auto [bx, by] = en_pdf(148.5 + 30, 15 + 15, 210);
    EXPECT_NEAR(pruebas::uno(leido.paginas[1], "AA1A").x, bx, TOL);
    EXPECT_NEAR(pruebas::uno(leido.paginas[1], "AA1A").y, by, TOL);

    // A template without a back prints as it did: --duplex changes nothing.
    const fs::path sin = tmp / "sin.pdf", con = tmp / "con.pdf";
    ASSERT_EQ(cli({log.string(), sencilla.string(), "-o", sin.string(), "--hoja", "A4"}).estado, 0);
    ASSERT_EQ(cli({log.string(), sencilla.string(), "-o", con.string(), "--hoja", "A4", "--duplex", "corto"}).estado, 0);
    const auto una = pruebas::leer_pdf(sin), otra = pruebas::leer_pdf(con);
    ASSERT_EQ(una.paginas.size(), 1u);
    ASSERT_EQ(otra.paginas.size(), 1u);
    EXPECT_EQ(una.paginas[0].texto_en_orden, otra.paginas[0].texto_en_orden);
    for (const char* call : {"AA1A", "BB2B", "CC3C"}) {
        EXPECT_NEAR(pruebas::uno(una.paginas[0], call).x, pruebas::uno(otra.paginas[0], call).x, TOL);
        EXPECT_NEAR(pruebas::uno(una.paginas[0], call).y, pruebas::uno(otra.paginas[0], call).y, TOL);
    }
}

TEST_F(CliReverso, DuplexSinHojaEsUnArgumentoNoValido) {
    const struct {
        std::vector<std::string> argumentos;
        const char* motivo;
    } casos[] = {
        {{log.string(), plantilla.string(), "-o", (tmp / "x.pdf").string(), "--duplex", "largo"},
         "velcarta-cli: --duplex necesita --hoja o --etiquetas\n"},
        {{log.string(), plantilla.string(), "-o", (tmp / "x.pdf").string(), "--hoja", "A4", "--duplex", "lateral"},
         "velcarta-cli: --duplex espera largo o corto: «lateral»\n"},
        {{log.string(), plantilla.string(), "--por-qsl", (tmp / "d").string(), "--duplex", "corto"},
         "velcarta-cli: --duplex no va con --por-qsl: con --por-qsl cada tarjeta es un PDF de su tamaño\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.motivo);
        const auto r = cli(c.argumentos);
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, 2);
        EXPECT_EQ(r.errores.rfind(c.motivo, 0), 0u) << r.errores;
    }
    EXPECT_FALSE(fs::exists(tmp / "x.pdf"));
    EXPECT_FALSE(fs::exists(tmp / "d"));
    EXPECT_THAT(cli({"--help"}).salida, HasSubstr("--duplex largo|corto"));
}

// The calibration test sheet with --duplex: a second page, the back's.
TEST_F(CliReverso, HojaDePruebaConSuReverso) {
    const fs::path prueba = tmp / "prueba.pdf";
    auto r = cli({"--hoja", "A4", "--prueba-calibracion", prueba.string(), "--duplex", "largo"});
    ASSERT_EQ(r.estado, 0) << r.errores;
    auto leido = pruebas::leer_pdf(prueba);
    ASSERT_EQ(leido.paginas.size(), 2u);
    EXPECT_THAT(leido.paginas[0].texto_en_orden, HasSubstr("Prueba de calibración — A4 (210 × 297 mm)"));
    EXPECT_THAT(leido.paginas[1].texto_en_orden, HasSubstr("Prueba de calibración, reverso — A4 (210 × 297 mm)"));
    qpdf_sin_problemas(prueba);
    // Without it, the one page it always had.
    ASSERT_EQ(cli({"--hoja", "A4", "--prueba-calibracion", prueba.string()}).estado, 0);
    EXPECT_EQ(pruebas::leer_pdf(prueba).paginas.size(), 1u);
}

}  // namespace
