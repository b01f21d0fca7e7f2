// Printer calibration: the arithmetic, the PDF matrix, the calibration from
// measured crosshairs, the saved calibrations and print choice, and the test
// sheet. Settings go to a scratch file, never the user's.

#include <gtest/gtest.h>

#include <QSettings>
#include <QString>

#include <cmath>
#include <memory>

#include "carpeta_temporal.h"
#include "hoja/calibracion.h"
#include "hoja/eleccion_impresion.h"
#include "medidas.h"
#include "sistema/rutas_qt.h"

namespace {

using cards::Calibracion;
using cards::ErrorHoja;
using cards::PuntoMm;

using pruebas::PT_POR_MM;

// What the printer does with a point drawn at p.
PuntoMm imprimir(const Calibracion& c, PuntoMm p) {
    // Scales about the sheet's origin first and shifts afterwards, so the offset itself is not
    // scaled. With LASER, the point (100, 100) lands at 0.98 × 100 + 1.5 = 99.5 and 1.01 × 100 −
    // 0.8 = 100.2. The tests use this as the reference that calibrar must undo.
    return {c.escala_x_pct / 100 * p.x + c.dx_mm, c.escala_y_pct / 100 * p.y + c.dy_mm};
}

// Fields are the name, dx and dy in mm, then the x and y scales in percent. The two axes differ in
// both shift and scale, so swapping them in the arithmetic shows up. The back offset and measured
// orientation stay unset.
const Calibracion LASER{"Mi láser", 1.5, -0.8, 98.0, 101.0};

TEST(Calibracion, LoQueSeDibujaCaeDondeDiceLaDisposicion) {
    for (const PuntoMm p : {PuntoMm{0, 0}, PuntoMm{8.5, 15}, PuntoMm{148.5, 105}, PuntoMm{297, 210}}) {
        // Calibrating and then printing must give back the same point. For x = 8.5 the drawn
        // position is (8.5 − 1.5) / 0.98 ≈ 7.143, which the printer puts at 0.98 × 7.143 + 1.5 =
        // 8.5.
        const PuntoMm impreso = imprimir(LASER, cards::calibrar(LASER, p));
        EXPECT_NEAR(impreso.x, p.x, 1e-9);
        EXPECT_NEAR(impreso.y, p.y, 1e-9);
    }
    // A default calibration has no shift and a scale of 100 %, so points pass through it unchanged
    // and neutra() holds.
    const PuntoMm igual = cards::calibrar(Calibracion{}, {12.5, 40});
    EXPECT_DOUBLE_EQ(igual.x, 12.5);
    EXPECT_DOUBLE_EQ(igual.y, 40);
    EXPECT_TRUE(Calibracion{}.neutra());
    EXPECT_FALSE(LASER.neutra());
}

TEST(Calibracion, LaMatrizPdfLlevaCadaPuntoASuSitioCalibrado) {
    // The matrix needs the sheet height because positions in mm count down from the top while PDF
    // space counts up from the bottom.
    const double alto_mm = 210;
    const auto m = cards::matriz_pdf(LASER, alto_mm);
    for (const PuntoMm p : {PuntoMm{10, 20}, PuntoMm{148.5, 105}, PuntoMm{290, 200}}) {
        // Page space: points, y up from the bottom.
        const double u = p.x * PT_POR_MM, v = (alto_mm - p.y) * PT_POR_MM;
        const PuntoMm c = cards::calibrar(LASER, p);
        // PDF matrix order: m[0] to m[3] are the linear part, m[4] and m[5] the shift. For LASER
        // the x shift is −1.5 / 0.98 ≈ −1.53 mm and the y shift is 210 − 210.8 / 1.01 ≈ 1.29 mm,
        // both in points. The y shift therefore depends on the sheet height.
        EXPECT_NEAR(m[0] * u + m[2] * v + m[4], c.x * PT_POR_MM, 0.01);
        EXPECT_NEAR(m[1] * u + m[3] * v + m[5], (alto_mm - c.y) * PT_POR_MM, 0.01);
    }
    // Text sizes scale with the sheet.
    EXPECT_NEAR(m[0], 100.0 / 98, 1e-12);
    // The matrix holds the inverse of the printer's scale: a printer that enlarges to 101 % gets a
    // drawing reduced by 100 / 101.
    EXPECT_NEAR(m[3], 100.0 / 101, 1e-12);
    const auto neutra = cards::matriz_pdf(Calibracion{}, alto_mm);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(neutra[i], (i == 0 || i == 3) ? 1 : 0, 1e-9);
}

TEST(Calibracion, DesdeLoMedidoEnLaHojaDePrueba) {
    const auto hoja = cards::hoja_prueba_calibracion(210, 297, "A4");
    // Crosses 0 and 3 are opposite corners, (10, 10) and (200, 287) on A4, so they are apart on
    // both axes. Two crosses on one edge would leave one scale undetermined.
    const PuntoMm a = hoja.cruces[0], b = hoja.cruces[3];
    // Arguments go in pairs, nominal then measured. In x, 10 prints at 11.3 and 200 at 197.5, so
    // the scale is 186.2 / 190 = 98 % and the shift is 11.3 − 9.8 = 1.5 mm.
    const Calibracion c =
        cards::calibracion_desde_medidas(a, imprimir(LASER, a), b, imprimir(LASER, b));
    EXPECT_NEAR(c.dx_mm, LASER.dx_mm, 1e-9);
    EXPECT_NEAR(c.dy_mm, LASER.dy_mm, 1e-9);
    EXPECT_NEAR(c.escala_x_pct, LASER.escala_x_pct, 1e-9);
    EXPECT_NEAR(c.escala_y_pct, LASER.escala_y_pct, 1e-9);

    // Both points share the same x, so the horizontal distance is zero and no x scale can be
    // worked out. ADD_FAILURE makes the test fail if nothing is thrown, and the catch checks the
    // exact wording.
    try {
        cards::calibracion_desde_medidas(a, a, {a.x, 200}, {a.x, 200});
        ADD_FAILURE();
    } catch (const ErrorHoja& e) {
        EXPECT_STREQ(e.what(), "Para calcular la calibración hacen falta dos cruces separadas en "
                               "horizontal y en vertical.");
    }
    // A measure read off the wrong cross gives an absurd scale: refused.
    EXPECT_THROW(cards::calibracion_desde_medidas(a, a, b, {b.x / 3, b.y}), ErrorHoja);
}

TEST(Calibracion, ValoresAbsurdosRechazados) {
    // The message quotes the name only when there is one, and writes decimals with a comma. NaN
    // has to be refused explicitly: it compares false with both limits, so a check for "below 50
    // or above 200" alone would let it through.
    const std::pair<Calibracion, std::string> casos[] = {
        {{"A", 60, 0, 100, 100},
         "La calibración «A» desplaza 60 mm: el desplazamiento debe estar entre −50 y 50 mm."},
        {{"", 0, -50.5, 100, 100},
         "La calibración desplaza -50,5 mm: el desplazamiento debe estar entre −50 y 50 mm."},
        {{"", 0, 0, 20, 100}, "La calibración escala al 20 %: la escala debe estar entre 50 y 200 %."},
        {{"", 0, 0, 100, std::nan("")},
         "La calibración escala al nan %: la escala debe estar entre 50 y 200 %."},
    };
    for (const auto& [c, mensaje] : casos) {
        try {
            cards::comprobar_calibracion(c);
            ADD_FAILURE() << mensaje;
        } catch (const ErrorHoja& e) {
            // The expected text is a std::string, so this compares contents and not pointers.
            EXPECT_EQ(e.what(), mensaje);
        }
    }
}

// Gives each test its own temporary folder with one INI file, so nothing stored by one test is
// seen by another.
class Ajustes : public ::testing::Test {
protected:
    // Must stay declared before ruta, whose initialiser uses it: members are initialised in
    // declaration order.
    pruebas::CarpetaTemporal tmp;
    QString ruta = cards::ruta_qt(tmp / "ajustes.ini");
    // Every call makes a new QSettings on the same file. QSettings writes pending changes when
    // destroyed, which is why tests that then read the file's raw text open it inside a block and
    // let the block end first.
    std::unique_ptr<QSettings> abrir() { return std::make_unique<QSettings>(ruta, QSettings::IniFormat); }
};

TEST_F(Ajustes, CalibracionesConNombrePersisten) {
    const Calibracion oficina{"Inkjet de la oficina", -0.4, 1.2, 100.5, 99.5};
    {
        auto a = abrir();
        EXPECT_TRUE(cards::leer_calibraciones(*a).empty());
        cards::guardar_calibracion(*a, LASER);
        cards::guardar_calibracion(*a, oficina);
        // The name is the key. Saving a second "Mi láser" overwrites the first one's values and
        // keeps its place ahead of the later entry, as the order checked below shows.
        cards::guardar_calibracion(*a, {"Mi láser", 2, 0, 100, 100});  // replaced in place
    }
    {
        auto a = abrir();
        const auto todas = cards::leer_calibraciones(*a);
        ASSERT_EQ(todas.size(), 2u);
        EXPECT_EQ(todas[0], (Calibracion{"Mi láser", 2, 0, 100, 100}));
        EXPECT_EQ(todas[1], oficina);
        EXPECT_EQ(cards::buscar_calibracion(*a, "Inkjet de la oficina"), oficina);
        cards::borrar_calibracion(*a, "Mi láser");
    }
    auto a = abrir();
    EXPECT_EQ(cards::leer_calibraciones(*a), std::vector<Calibracion>{oficina});
    EXPECT_EQ(cards::buscar_calibracion(*a, "Mi láser"), std::nullopt);
    // An entry without a name could not be found, replaced or deleted, so saving refuses it. The
    // range check also applies on saving: a scale of 0 % never reaches the file.
    EXPECT_THROW(cards::guardar_calibracion(*a, {"", 0, 0, 100, 100}), ErrorHoja);
    EXPECT_THROW(cards::guardar_calibracion(*a, {"Rota", 0, 0, 0, 100}), ErrorHoja);
}

TEST_F(Ajustes, UnaCalibracionEditadaAManoQueNoSirveSeIgnora) {
    // This is the layout of a QSettings array: entries numbered from 1, each key prefixed by its
    // number, and the count in size. The first entry gives only a name and dx_mm, so the rest take
    // their defaults; the second has a scale of 0 % and is dropped without losing the first.
    pruebas::escribir_archivo(tmp / "ajustes.ini",
                              "[calibraciones]\n1\\nombre=Buena\n1\\dx_mm=1\n"
                              "2\\nombre=Rota\n2\\escala_x_pct=0\nsize=2\n");
    auto a = abrir();
    const auto todas = cards::leer_calibraciones(*a);
    ASSERT_EQ(todas.size(), 1u);
    EXPECT_EQ(todas[0], (Calibracion{"Buena", 1, 0, 100, 100}));
}

TEST_F(Ajustes, LaEleccionSeRecuerdaYUnaTarjetaPorPaginaParaEmpezar) {
    auto a = abrir();
    // With nothing stored, reading gives the default choice, not an error.
    EXPECT_EQ(cards::leer_eleccion(*a), cards::EleccionImpresion{});
    EXPECT_FALSE(cards::leer_eleccion(*a).en_hoja);

    cards::EleccionImpresion e;
    // A field forgotten in saving or reading comes back as its default, so the comparison at the
    // end can only catch it if the value set here is a different one.
    e.en_hoja = true;
    e.papel = "Carta";
    e.orientacion = cards::Orientacion::horizontal;
    e.margen_mm = 6.5;
    e.separacion_mm = 2;
    e.etiquetas = "L7163";
    e.empezar_en = 4;
    e.marcas = cards::Marcas::contornos;
    e.duplex = cards::Duplex::borde_corto;
    e.calibracion = "Mi láser";
    cards::guardar_eleccion(*a, e);
    // The first QSettings is still open. Objects on the same file within one process see each
    // other's changes, so no block is needed here.
    EXPECT_EQ(cards::leer_eleccion(*abrir()), e);
}

// A duplex unit that shifts the back apart: its own offset, the front's
// scale, applied to back sheets only.
TEST(Calibracion, ElReversoTomaSuDesplazamientoYLaEscalaDelAnverso) {
    Calibracion c = LASER;
    EXPECT_EQ(c.de_reverso(), c);  // none of its own: the front's
    c.desplazamiento_reverso = PuntoMm{-2.5, 0.75};
    const Calibracion r = c.de_reverso();
    // The back's own offset replaces the front's and is not added to it: dx is −2.5, not 1.5 − 2.5
    // = −1.
    EXPECT_DOUBLE_EQ(r.dx_mm, -2.5);
    EXPECT_DOUBLE_EQ(r.dy_mm, 0.75);
    EXPECT_DOUBLE_EQ(r.escala_x_pct, LASER.escala_x_pct);
    EXPECT_DOUBLE_EQ(r.escala_y_pct, LASER.escala_y_pct);
    // The result is a plain calibration with no back offset left in it, so taking its back again
    // would change nothing.
    EXPECT_FALSE(r.desplazamiento_reverso.has_value());

    // Measured on the test sheet's back page: the top-left crosshair.
    const PuntoMm nominal{10, 10};
    const PuntoMm medido = imprimir(r, nominal);
    // One cross is enough because the scale is already known from the front. Here (10, 10) prints
    // at (7.3, 10.85); taking away the scaled nominal (9.8, 10.1) leaves (−2.5, 0.75).
    const PuntoMm d = cards::desplazamiento_reverso_desde_medida(LASER, nominal, medido);
    EXPECT_NEAR(d.x, -2.5, 1e-9);
    EXPECT_NEAR(d.y, 0.75, 1e-9);

    // The front offset is still within range, so only the back's 60 mm can cause the refusal.
    c.desplazamiento_reverso = PuntoMm{60, 0};
    try {
        cards::comprobar_calibracion(c);
        ADD_FAILURE();
    } catch (const ErrorHoja& e) {
        EXPECT_STREQ(e.what(), "La calibración «Mi láser» desplaza el reverso 60 mm: el desplazamiento debe estar "
                               "entre −50 y 50 mm.");
    }
    // Reading 80 mm for a cross at 10 gives an offset of 80 − 9.8 = 70.2 mm, beyond the 50 mm
    // limit.
    EXPECT_THROW(cards::desplazamiento_reverso_desde_medida(LASER, nominal, {80, 10}), ErrorHoja);
}

TEST_F(Ajustes, ElDesplazamientoDelReversoSeGuardaSoloSiLoHay) {
    // Without one, the file holds what it always held, and saving again
    // changes no byte.
    {
        auto a = abrir();
        cards::guardar_calibracion(*a, LASER);
    }
    // Read after the block has closed the settings, so the file on disk is complete.
    const std::string sin = pruebas::leer_archivo(tmp / "ajustes.ini");
    EXPECT_EQ(sin.find("reverso"), std::string::npos) << sin;
    {
        auto a = abrir();
        const auto leidas = cards::leer_calibraciones(*a);
        ASSERT_EQ(leidas.size(), 1u);
        EXPECT_FALSE(leidas[0].desplazamiento_reverso.has_value());
        cards::guardar_calibracion(*a, leidas[0]);
    }
    EXPECT_EQ(pruebas::leer_archivo(tmp / "ajustes.ini"), sin);

    Calibracion duplex = LASER;
    // A new name makes this a second entry; with LASER's name it would replace the first.
    duplex.nombre = "Dúplex";
    duplex.desplazamiento_reverso = PuntoMm{-1.25, 2};
    {
        auto a = abrir();
        cards::guardar_calibracion(*a, duplex);
    }
    const std::string con = pruebas::leer_archivo(tmp / "ajustes.ini");
    // Numbers in the file use a decimal point, unlike the comma of the messages. The prefix 2
    // shows the entry was added after LASER, whose own entry must still have no back offset.
    EXPECT_NE(con.find("2\\dx_reverso_mm=-1.25"), std::string::npos) << con;
    EXPECT_NE(con.find("2\\dy_reverso_mm=2"), std::string::npos) << con;
    EXPECT_EQ(con.find("1\\dx_reverso_mm"), std::string::npos) << con;
    auto a = abrir();
    const auto todas = cards::leer_calibraciones(*a);
    ASSERT_EQ(todas.size(), 2u);
    EXPECT_EQ(todas[0], LASER);
    EXPECT_EQ(todas[1], duplex);
}

// The orientation measured on: stored only when known, so older files are
// read and saved byte for byte; an unknown word makes the entry unusable.
TEST_F(Ajustes, LaOrientacionMedidaSeGuardaSoloSiLaHay) {
    {
        auto a = abrir();
        cards::guardar_calibracion(*a, LASER);
    }
    const std::string sin = pruebas::leer_archivo(tmp / "ajustes.ini");
    EXPECT_EQ(sin.find("orientacion"), std::string::npos) << sin;
    {
        auto a = abrir();
        const auto leidas = cards::leer_calibraciones(*a);
        ASSERT_EQ(leidas.size(), 1u);
        // A missing orientation reads as unknown, not as vertical or horizontal.
        EXPECT_EQ(leidas[0].orientacion_medida, std::nullopt);
        cards::guardar_calibracion(*a, leidas[0]);
    }
    EXPECT_EQ(pruebas::leer_archivo(tmp / "ajustes.ini"), sin);

    Calibracion apaisada = LASER;
    apaisada.nombre = "Apaisada";
    apaisada.orientacion_medida = cards::Orientacion::horizontal;
    Calibracion derecha = LASER;
    derecha.nombre = "Derecha";
    derecha.orientacion_medida = cards::Orientacion::vertical;
    {
        auto a = abrir();
        cards::guardar_calibracion(*a, apaisada);
        cards::guardar_calibracion(*a, derecha);
    }
    const std::string con = pruebas::leer_archivo(tmp / "ajustes.ini");
    EXPECT_NE(con.find("2\\orientacion=horizontal"), std::string::npos) << con;
    EXPECT_NE(con.find("3\\orientacion=vertical"), std::string::npos) << con;
    EXPECT_EQ(con.find("1\\orientacion"), std::string::npos) << con;
    {
        auto a = abrir();
        EXPECT_EQ(cards::leer_calibraciones(*a), (std::vector<Calibracion>{LASER, apaisada, derecha}));
    }
    // This replaces the whole file, so the three entries saved above are gone and numbering starts
    // again at 1.
    pruebas::escribir_archivo(tmp / "ajustes.ini",
                              "[calibraciones]\n1\\nombre=Buena\n1\\orientacion=horizontal\n"
                              "2\\nombre=Rara\n2\\orientacion=diagonal\nsize=2\n");
    auto a = abrir();
    const auto todas = cards::leer_calibraciones(*a);
    ASSERT_EQ(todas.size(), 1u);
    EXPECT_EQ(todas[0].nombre, "Buena");
    EXPECT_EQ(todas[0].orientacion_medida, cards::Orientacion::horizontal);
}

// A calibration measured on one orientation and used on the other is
// warned about; one of unknown orientation is not.
TEST(Calibracion, AvisoDeOrientacionCambiada) {
    // Width comes first, then height: a sheet wider than it is tall is horizontal.
    EXPECT_EQ(cards::orientacion_de_hoja(297, 210), cards::Orientacion::horizontal);
    EXPECT_EQ(cards::orientacion_de_hoja(210, 297), cards::Orientacion::vertical);
    // medida is the orientation the calibration was measured on, horizontal the way the cards are
    // printed, and aviso the full warning, or nullopt when none is due.
    struct Caso {
        const char* nombre;
        std::optional<cards::Orientacion> medida;
        bool horizontal;
        std::optional<std::string> aviso;
    };
    const Caso casos[] = {
        {"sin orientación", std::nullopt, true, std::nullopt},
        {"vertical en vertical", cards::Orientacion::vertical, false, std::nullopt},
        {"horizontal en horizontal", cards::Orientacion::horizontal, true, std::nullopt},
        {"horizontal en vertical", cards::Orientacion::horizontal, false,
         "La calibración «Mi láser» se midió en una hoja horizontal y las tarjetas se imprimen en vertical: "
         "puede que no caigan en su sitio. Imprima y mida la hoja de prueba en vertical."},
        {"vertical en horizontal", cards::Orientacion::vertical, true,
         "La calibración «Mi láser» se midió en una hoja vertical y las tarjetas se imprimen en horizontal: "
         "puede que no caigan en su sitio. Imprima y mida la hoja de prueba en horizontal."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Calibracion k = LASER;
        k.orientacion_medida = c.medida;
        EXPECT_EQ(cards::aviso_orientacion(k, c.horizontal), c.aviso);
    }
}

// The back page is the same sheet as seen on the back, told apart by its
// title and instructions.
TEST(HojaDePrueba, LaPaginaDelReversoLlevaSusInstrucciones) {
    const auto anverso = cards::hoja_prueba_calibracion(210, 297, "A4");
    const auto reverso = cards::hoja_prueba_calibracion(210, 297, "A4", cards::PaginaPrueba::reverso);
    // Equal crosses mean a back measurement can use the same nominal positions as the front.
    EXPECT_EQ(reverso.cruces, anverso.cruces);
    EXPECT_EQ(reverso.lineas.size(), anverso.lineas.size());
    // Matches a whole text and not part of one, so the front's title is not found inside the
    // back's.
    auto hay_texto = [&](const std::string& t) {
        for (const auto& x : reverso.textos)
            if (x.texto == t) return true;
        return false;
    };
    EXPECT_TRUE(hay_texto("Prueba de calibración, reverso — A4 (210 × 297 mm)"));
    EXPECT_TRUE(hay_texto("1. Imprima las dos páginas a doble cara, a tamaño real"));
    EXPECT_TRUE(hay_texto("3. Escriba lo que midió en «Reverso» de la calibración."));
    EXPECT_FALSE(hay_texto("Prueba de calibración — A4 (210 × 297 mm)"));
}

TEST(HojaDePrueba, ReglasCrucesConSuDistanciaEInstrucciones) {
    const auto h = cards::hoja_prueba_calibracion(210, 297, "A4");
    ASSERT_EQ(h.cruces.size(), 5u);
    // The order matters, since the calibration test picks crosses by index: top left, top right,
    // bottom left, bottom right, centre. Corners sit 10 mm in from the edges, so 210 − 10 = 200
    // and 297 − 10 = 287.
    const PuntoMm esperadas[] = {{10, 10}, {200, 10}, {10, 287}, {200, 287}, {105, 148.5}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(h.cruces[i].x, esperadas[i].x);
        EXPECT_DOUBLE_EQ(h.cruces[i].y, esperadas[i].y);
    }
    auto hay_texto = [&](const std::string& t) {
        for (const auto& x : h.textos)
            if (x.texto == t) return true;
        return false;
    };
    for (const char* cota : {"x 10 · y 10 mm", "x 200 · y 10 mm", "x 10 · y 287 mm", "x 200 · y 287 mm",
                             "x 105 · y 148,5 mm"})
        EXPECT_TRUE(hay_texto(cota)) << cota;
    EXPECT_TRUE(hay_texto("Prueba de calibración — A4 (210 × 297 mm)"));
    EXPECT_TRUE(hay_texto("1. Imprima esta hoja a tamaño real (100 %),"));
    EXPECT_TRUE(hay_texto("3. Escriba lo que midió en la calibración de VELCARTA:"));
    // A ruler tick every mm along both edges, then two lines per cross.
    EXPECT_EQ(h.lineas.size(), 211u + 298u + 10u);
    // The rulers count both ends, hence 211 ticks for 0 to 210 mm and 298 for 0 to 297 mm; five
    // crosses add 10 lines.
    EXPECT_TRUE(hay_texto("200"));  // the top ruler's last number
    EXPECT_TRUE(hay_texto("290"));  // the left ruler's
    // Lines may touch the edge, as the ruler ticks start there, and their ends may come in either
    // order, hence min and max.
    for (const auto& l : h.lineas) {
        EXPECT_GE(std::min(l.x1, l.x2), 0);
        EXPECT_LE(std::max(l.x1, l.x2), 210);
        EXPECT_GE(std::min(l.y1, l.y2), 0);
        EXPECT_LE(std::max(l.y1, l.y2), 297);
    }
    // Text positions must be strictly inside the sheet. Only the anchor point is checked, not how
    // far the text runs.
    for (const auto& t : h.textos) {
        EXPECT_GT(t.x, 0);
        EXPECT_LT(t.x, 210);
        EXPECT_GT(t.y, 0);
        EXPECT_LT(t.y, 297);
    }
}

}  // namespace
