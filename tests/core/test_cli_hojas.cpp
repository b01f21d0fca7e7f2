// The batch command on sheets: cards on paper and labels, the calibration by
// values and by saved name, the test sheet, the label list, and the options it
// refuses. Calibrations are read from a scratch configuration folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QtGlobal>

#include <filesystem>
#include <string>
#include <vector>

#include "carpeta_temporal.h"
#include "ejecutar.h"
#include "hoja/calibracion.h"
#include "medidas.h"
#include "pdf_leido.h"
#include "sistema/rutas_qt.h"

namespace {

namespace fs = std::filesystem;
using pruebas::CarpetaTemporal;
using pruebas::Ejecucion;
using testing::HasSubstr;

using pruebas::TOL;
constexpr double PT = pruebas::PT_POR_MM;
// 140 × 90 mm, CALL at (10, 20) mm in Helvetica-Bold 18, three QSOs a card.
const fs::path PLANTILLA = pruebas::dato("plantillas/por_defecto.json");

class CliHojas : public testing::Test {
protected:
    CarpetaTemporal tmp;
    fs::path log = tmp / "log.adi";
    fs::path pdf = tmp / "hojas.pdf";
    QByteArray config_antes = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override {
        // The batch command looks for calibrations under here, never in the
        // user's own settings.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((tmp / "config").string()));
        std::string adif = "<EOH>\n";
        for (const char* call : {"AA1A", "BB2B", "CC3C", "DD4D", "EE5E"})
            adif += "<CALL:4>" + std::string(call) + "<QSO_DATE:8>20250101<TIME_ON:4>1200<BAND:3>20M<MODE:2>CW<EOR>\n";
        pruebas::escribir_archivo(log, adif);
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", config_antes); }

    Ejecucion cli(std::vector<std::string> argumentos) { return pruebas::ejecutar(VELCARTA_CLI, argumentos); }
    Ejecucion trabajo(std::vector<std::string> hoja) {
        std::vector<std::string> a{log.string(), PLANTILLA.string(), "-o", pdf.string()};
        a.insert(a.end(), hoja.begin(), hoja.end());
        return cli(a);
    }
    // Where the first card's call is drawn.
    std::pair<double, double> primera_call() {
        const auto leido = pruebas::leer_pdf(pdf);
        if (const auto* t = pruebas::buscar(leido.paginas.at(0), "AA1A")) return {t->x, t->y};
        ADD_FAILURE() << "AA1A no está";
        return {};
    }
};

TEST_F(CliHojas, TarjetasEnHojasA4) {
    const Ejecucion r = trabajo({"--hoja", "A4", "--marcas-corte"});
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.estado, 0) << r.errores;
    const auto leido = pruebas::leer_pdf(pdf);
    ASSERT_EQ(leido.paginas.size(), 2u);  // five cards, four a sheet
    EXPECT_NEAR(leido.paginas[0].ancho, 297 * PT, TOL);
    EXPECT_NEAR(leido.paginas[0].alto, 210 * PT, TOL);
    const auto [x, y] = primera_call();
    EXPECT_NEAR(x, (8.5 + 10) * PT, TOL);
    EXPECT_NEAR(y, (210 - 15 - 20) * PT, TOL);
}

// Offsets typed or saved under a name give the same sheet.
TEST_F(CliHojas, CalibracionPorValoresYPorNombre) {
    ASSERT_EQ(trabajo({"--hoja", "A4", "--desplazamiento", "2;-1,5", "--escala", "100,100"}).estado, 0);
    const auto [x, y] = primera_call();
    EXPECT_NEAR(x, (8.5 + 10 - 2) * PT, TOL);
    EXPECT_NEAR(y, (210 - (15 + 20 + 1.5)) * PT, TOL);

    {
        QSettings ajustes(cards::ruta_qt(tmp / "config" / "VELCARTA" / "VELCARTA.conf"), QSettings::IniFormat);
        cards::guardar_calibracion(ajustes, {"Mi láser", 2, -1.5, 100, 100});
    }
    const Ejecucion r = trabajo({"--hoja", "A4", "--calibracion", "Mi láser"});
    ASSERT_EQ(r.estado, 0) << r.errores;
    const auto [xn, yn] = primera_call();
    EXPECT_NEAR(xn, x, TOL);
    EXPECT_NEAR(yn, y, TOL);
}

// A job on sheets tells and saves the first free label; `--empezar-en
// siguiente` starts there (at 1 before any job). Five cards, four a sheet.
TEST_F(CliHojas, EmpezarEnLaSiguienteEtiquetaLibre) {
    const auto guardada = [&] {
        QSettings ajustes(cards::ruta_qt(tmp / "config" / "VELCARTA" / "VELCARTA.conf"), QSettings::IniFormat);
        return ajustes.value(QStringLiteral("impresion/empezar_en")).toInt();
    };
    struct Paso {
        const char* nombre;
        double x_mm, y_mm;  // where the first card's call lands
        const char* linea;
        int guardada;
    };
    const Paso pasos[] = {
        {"sin nada guardado, desde la 1", 8.5 + 10, 210 - 15 - 20, "Próxima etiqueta libre: 2\n", 2},
        {"desde la 2 que dejó el anterior", 8.5 + 140 + 10, 210 - 15 - 20, "Próxima etiqueta libre: 3\n", 3},
        {"desde la 3", 8.5 + 10, 210 - 15 - 90 - 20, "Próxima etiqueta libre: 4\n", 4},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.nombre);
        const Ejecucion r = trabajo({"--hoja", "A4", "--empezar-en", "siguiente"});
        ASSERT_TRUE(r.termino);
        ASSERT_EQ(r.estado, 0) << r.errores;
        EXPECT_THAT(r.errores, HasSubstr(p.linea));
        EXPECT_EQ(guardada(), p.guardada);
        const auto [x, y] = primera_call();
        EXPECT_NEAR(x, p.x_mm * PT, TOL);
        EXPECT_NEAR(y, p.y_mm * PT, TOL);
    }
    // A job that fails moves nothing on.
    const Ejecucion fallo = trabajo({"--hoja", "A4", "--empezar-en", "9"});
    EXPECT_EQ(fallo.estado, 1);
    EXPECT_THAT(fallo.errores, testing::Not(HasSubstr("Próxima etiqueta libre")));
    EXPECT_EQ(guardada(), 4);
}

TEST_F(CliHojas, HojaDePruebaSoloConPapel) {
    struct Caso {
        std::vector<std::string> papel;
        double ancho, alto;
    };
    const Caso casos[] = {{{"--hoja", "A4"}, 210, 297},
                          {{"--hoja", "Carta", "--orientacion", "horizontal"}, 279.4, 215.9},
                          {{"--etiquetas", "l7160"}, 210, 297}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.papel[1]);
        std::vector<std::string> a = c.papel;
        a.insert(a.end(), {"--prueba-calibracion", pdf.string()});
        const Ejecucion r = cli(a);
        ASSERT_EQ(r.estado, 0) << r.errores;
        EXPECT_THAT(r.salida, HasSubstr(pdf.string()));
        const auto leido = pruebas::leer_pdf(pdf);
        ASSERT_EQ(leido.paginas.size(), 1u);
        EXPECT_NEAR(leido.paginas[0].ancho, c.ancho * PT, TOL);
        EXPECT_NEAR(leido.paginas[0].alto, c.alto * PT, TOL);
        EXPECT_THAT(leido.paginas[0].texto_en_orden, HasSubstr("Imprima esta hoja a tamaño real"));
    }
}

TEST_F(CliHojas, ListaDeEtiquetasYAyuda) {
    const Ejecucion lista = cli({"--etiquetas", "lista"});
    EXPECT_EQ(lista.estado, 0) << lista.errores;
    EXPECT_THAT(lista.salida, HasSubstr("A4-70x37-3x8"));
    EXPECT_THAT(lista.salida, HasSubstr("Avery L7160"));
    const Ejecucion ayuda = cli({"--help"});
    EXPECT_EQ(ayuda.estado, 0);
    for (const char* opcion : {"--hoja", "--etiquetas lista", "--marcas-corte", "--prueba-calibracion", "--por-qsl"})
        EXPECT_THAT(ayuda.salida, HasSubstr(opcion));
}

// Wrong arguments end with 2 before anything is read; a card that does not
// fit the sheet is a failure of the job (1); neither writes a file.
TEST_F(CliHojas, RechazosSinArchivo) {
    struct Caso {
        std::vector<std::string> argumentos;
        int estado;
        const char* dice;
    };
    const std::string l = log.string(), p = PLANTILLA.string(), o = pdf.string();
    const Caso casos[] = {
        {{l, p, "-o", o, "--margen", "3"}, 2, "--margen necesita --hoja o --etiquetas"},
        {{l, p, "--por-qsl", (tmp / "qsl").string(), "--hoja", "A4"}, 2, "no va con --por-qsl"},
        {{l, p, "-o", o, "--etiquetas", "no-existe"}, 2, "no-existe"},
        {{l, p, "-o", o, "--hoja", "A4", "--calibracion", "Nadie"}, 2, "Nadie"},
        {{"--prueba-calibracion", o}, 2, "necesita --hoja o --etiquetas"},
        {{"--hoja", "A4", "--prueba-calibracion", o, "--escala", "99,99"}, 2, "sin calibración"},
        {{l, p, "-o", o, "--hoja", "100x100"}, 1, "Hoja no válida: La tarjeta (140 × 90 mm) no cabe"},
        {{l, p, "-o", o, "--etiquetas", "3474"}, 1, "es mayor que las etiquetas A4-70x37-3x8"},
        {{l, p, "-o", o, "--hoja", "A4", "--empezar-en", "5"}, 1, "pasa del final de la hoja"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dice);
        const Ejecucion r = cli(c.argumentos);
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, c.estado);
        EXPECT_THAT(r.errores, HasSubstr(c.dice));
        EXPECT_FALSE(fs::exists(pdf));
    }
}

}  // namespace
