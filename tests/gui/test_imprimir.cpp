// Printing without a viewer: the job printed through the printing system
// into a PDF file (Qt's PDF engine stands in for a printer) and read back
// against VELCARTA's own PDF of the same job.

#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "carpeta_temporal.h"
#include "dialogos_guion.h"
#include "campos.h"
#include "hoja/eleccion_impresion.h"
#include "imprimir_vista.h"
#include "impresion_guion.h"
#include "pdf_leido.h"
#include "plantilla_prueba.h"
#include "plataforma_guion.h"
#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"
#include "sistema/texto.h"
#include "trabajo_gui.h"
#include "vista_pdf.h"

namespace {

constexpr double PUNTOS_POR_MM = 72 / 25.4;
// What "at actual size" allows: a fifth of a millimetre.
constexpr double TOLERANCIA_PT = 0.2 * PUNTOS_POR_MM;

constexpr char LOG[] =
    "Prueba <EOH>\n"
    "<CALL:6>EA2BBB <QSO_DATE:8>20240102 <TIME_ON:4>1300 <BAND:3>40M <MODE:2>CW <EOR>\n"
    "<CALL:6>EA1AAA <QSO_DATE:8>20240101 <TIME_ON:4>1200 <BAND:3>20M <MODE:3>SSB <EOR>\n"
    "<CALL:8>EA8/QB3W <QSO_DATE:8>20240103 <TIME_ON:4>0815 <BAND:3>20M <MODE:3>FT8 <EOR>\n";

// In fonts the install script provides, never the machine's default.
std::string plantilla() {
    cards::Plantilla campos = cards::Plantilla::object();
    campos["CALL"] = pruebas::colocacion(12, 20, "DejaVu Sans", 20);
    campos["QSO_DATE"] = pruebas::colocacion(10, 50, "DejaVu Sans", 10);
    campos["MODE"] = pruebas::colocacion(70, 50, "DejaVu Serif", 10);
    cards::Plantilla p = pruebas::plantilla_tarjeta(campos, {.por_tarjeta = 1});
    p["textos"] = cards::Plantilla::array({cards::Plantilla::object(
        {{"texto", "Confirmando QSO"}, {"x_mm", 10}, {"y_mm", 80}, {"fuente", "DejaVu Sans"}, {"size", 9}})});
    return p.dump();
}

std::string log_grande(std::size_t n) {
    std::string log = "Grande <EOH>\n";
    for (std::size_t i = 0; i < n; ++i) {
        const std::string call = "K" + std::to_string(100000 + i);
        log += "<CALL:" + std::to_string(call.size()) + ">" + call + " <QSO_DATE:8>20240101 <EOR>\n";
    }
    return log;
}

class Imprimir : public ::testing::Test {
protected:
    pruebas::CarpetaTemporal tmp;
    pruebas::DialogosGuion dialogos;
    pruebas::PlataformaGuion plataforma;
    app::RegistroTrabajos registro;
    QSettings ajustes{cards::ruta_qt(tmp / "impresion.ini"), QSettings::IniFormat};
    QPointer<QWidget> ventana;
    std::string log_path = cards::ruta_a_utf8(tmp / "log.adi");
    std::string plantilla_path = cards::ruta_a_utf8(tmp / "plantilla.json");
    std::filesystem::path impreso = tmp / "impreso.pdf";
    // The jobs that reached the question about marking the QSOs as sent.
    std::vector<std::shared_ptr<app::TrabajoTerminado>> terminados;

    void SetUp() override {
        pruebas::escribir_archivo(log_path, LOG);
        pruebas::escribir_archivo(plantilla_path, plantilla());
        ventana = new QWidget;
        ventana->setFixedSize(640, 460);
        ventana->show();
    }
    void TearDown() override {
        delete ventana;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !registro.hay_en_curso(); }, 20000));
    }

    app::EntornoTrabajo entorno() {
        app::EntornoTrabajo e{&dialogos, &plataforma, &registro, &ajustes, {}};
        e.tras_completar = [this](QWidget*, std::shared_ptr<app::TrabajoTerminado> hecho) {
            terminados.push_back(std::move(hecho));
        };
        return e;
    }
    static void esperar_fin(QWidget* progreso) {
        ASSERT_NE(progreso, nullptr);
        QSignalSpy fin(progreso, &QObject::destroyed);
        ASSERT_TRUE(fin.wait(60000));
    }
    QWidget* imprimir() {
        dialogos.responder_impresora(pruebas::imprimir_en_pdf(impreso));
        return app::imprimir_desde_paths(ventana, entorno(), log_path, plantilla_path);
    }
    std::string nombre_impreso() const { return cards::ruta_a_utf8(std::filesystem::path(impreso).make_preferred()); }
};

// A page's words sorted by text and place, so that two readings pair up
// whatever order poppler reads them in.
std::vector<pruebas::TextoLeido> palabras(const pruebas::PaginaLeida& pagina) {
    std::vector<pruebas::TextoLeido> p = pagina.textos;
    std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) {
        return std::tie(a.texto, a.y, a.x) < std::tie(b.texto, b.y, b.x);
    });
    return p;
}

// Each page at the paper's size and each word where the job's own PDF puts
// it (its left end and baseline), within TOLERANCIA_PT.
void comparar(const pruebas::PdfLeido& impreso, const pruebas::PdfLeido& propio) {
    ASSERT_EQ(impreso.paginas.size(), propio.paginas.size());
    for (std::size_t i = 0; i < propio.paginas.size(); ++i) {
        SCOPED_TRACE("página " + std::to_string(i + 1));
        const pruebas::PaginaLeida& a = impreso.paginas[i];
        const pruebas::PaginaLeida& b = propio.paginas[i];
        EXPECT_NEAR(a.ancho, b.ancho, TOLERANCIA_PT);
        EXPECT_NEAR(a.alto, b.alto, TOLERANCIA_PT);
        const auto pa = palabras(a);
        const auto pb = palabras(b);
        ASSERT_EQ(pa.size(), pb.size()) << a.texto_en_orden << " | " << b.texto_en_orden;
        ASSERT_FALSE(pb.empty());
        for (std::size_t k = 0; k < pb.size(); ++k) {
            SCOPED_TRACE(pb[k].texto);
            EXPECT_EQ(pa[k].texto, pb[k].texto);
            EXPECT_NEAR(pa[k].x, pb[k].x, TOLERANCIA_PT);
            EXPECT_NEAR(pa[k].y, pb[k].y, TOLERANCIA_PT);
        }
    }
}

struct CasoImpresion {
    const char* nombre;
    bool en_hoja;
    std::size_t paginas;
    double ancho_mm, alto_mm;  // the paper
};

// (a) one card a page at the card's size; (b) an A4 sheet (landscape for
// these cards) with cut marks, a start position and a calibration.
const CasoImpresion CASOS[] = {
    {"tarjetas", false, 3, 140, 90},
    {"hoja A4 con marcas, inicio y calibración", true, 2, 297, 210},
};

TEST_F(Imprimir, ElImpresoEsElPdfDelMismoTrabajo) {
    for (const CasoImpresion& caso : CASOS) {
        SCOPED_TRACE(caso.nombre);
        cards::EleccionImpresion e;
        e.en_hoja = caso.en_hoja;
        e.papel = "A4";
        e.marcas = cards::Marcas::corte;
        e.empezar_en = 4;
        e.calibracion_propia = cards::Calibracion{"Láser", 1.5, -2.0, 101.0, 99.0};
        cards::guardar_eleccion(ajustes, e);
        std::filesystem::remove(impreso);
        dialogos.limpiar();
        terminados.clear();

        const std::size_t abiertas = plataforma.salidas_abiertas().size();
        esperar_fin(imprimir());
        ASSERT_EQ(dialogos.mostrados().size(), 2u);
        EXPECT_EQ(dialogos.mostrados()[0].tipo, "imprimir");
        const auto fin = dialogos.mostrados()[1];
        EXPECT_EQ(fin.tipo, "info");
        EXPECT_EQ(fin.titulo, "Completado");
        // The sheet's note may follow, as after a PDF.
        const std::string completado =
            "Impresión enviada correctamente.\n\n3 tarjetas a la impresora \"" + nombre_impreso() + "\".";
        EXPECT_EQ(fin.texto.substr(0, completado.size()), completado);
        // Nothing to open; the marking question comes after as after a PDF.
        EXPECT_EQ(plataforma.salidas_abiertas().size(), abiertas);
        ASSERT_EQ(terminados.size(), 1u);
        EXPECT_EQ(terminados[0]->resultado.indices.size(), 3u);
        EXPECT_TRUE(terminados[0]->resultado.completo());

        const std::string propio = cards::ruta_a_utf8(tmp / "propio.pdf");
        dialogos.limpiar();
        // The print moved the next free label on: the same start again.
        cards::guardar_eleccion(ajustes, e);
        esperar_fin(app::generar_pdf_desde_paths(ventana, entorno(), log_path, plantilla_path, propio, std::nullopt,
                                                 false));
        const pruebas::PdfLeido leido_propio = pruebas::leer_pdf(propio);
        ASSERT_EQ(leido_propio.paginas.size(), caso.paginas);
        EXPECT_NEAR(leido_propio.paginas[0].ancho, caso.ancho_mm * PUNTOS_POR_MM, 0.01);
        EXPECT_NEAR(leido_propio.paginas[0].alto, caso.alto_mm * PUNTOS_POR_MM, 0.01);
        comparar(pruebas::leer_pdf(impreso), leido_propio);
    }
}

// Cancelling the print dialog prints nothing and runs nothing.
TEST_F(Imprimir, CancelarElDialogoNoImprime) {
    dialogos.responder_impresora({});
    EXPECT_EQ(app::imprimir_desde_paths(ventana, entorno(), log_path, plantilla_path), nullptr);
    EXPECT_EQ(dialogos.unico().tipo, "imprimir");
    EXPECT_FALSE(std::filesystem::exists(impreso));
    EXPECT_FALSE(registro.hay_en_curso());
}

// The checks come before the printer is chosen: a job that cannot run does
// not ask for one.
TEST_F(Imprimir, SinArchivosNoPideImpresora) {
    log_path = cards::ruta_a_utf8(tmp / "no_existe.adi");
    EXPECT_EQ(app::imprimir_desde_paths(ventana, entorno(), log_path, plantilla_path), nullptr);
    const auto aviso = dialogos.unico();
    EXPECT_EQ(aviso.titulo, "Faltan archivos");
}

// "Cancelar" during the print: the pages drawn so far go out, the user is
// told how many of how many, and nothing is asked about marking.
TEST_F(Imprimir, CancelarEnviaLasPaginasHechas) {
    pruebas::escribir_archivo(log_path, log_grande(3000));
    QWidget* progreso = imprimir();
    ASSERT_NE(progreso, nullptr);
    EXPECT_EQ(progreso->windowTitle(), QStringLiteral("Imprimiendo..."));
    QTest::mouseClick(progreso->findChild<QPushButton*>(QStringLiteral("progreso_cancelar")), Qt::LeftButton);
    esperar_fin(progreso);

    const std::size_t paginas = pruebas::leer_pdf(impreso).paginas.size();
    EXPECT_GT(paginas, 0u);
    EXPECT_LT(paginas, 3000u);
    const auto fin = dialogos.mostrados().back();
    EXPECT_EQ(fin.titulo, "Cancelado");
    EXPECT_EQ(fin.texto, "Impresión cancelada: se enviaron " + cards::con_miles(paginas) +
                             " de 3.000 tarjetas a la impresora \"" + nombre_impreso() + "\".");
    EXPECT_TRUE(terminados.empty());
}

// The editor's "Imprimir…": the sample card "⟲ Vista previa PDF" renders,
// printed at the card's size with every word where the preview puts it.
TEST_F(Imprimir, ElEditorImprimeLaVistaPreviaPdf) {
    editor::CamposData campos;
    campos.push_back(cards::Plantilla::object(
        {{"nombre", "CALL"}, {"x_mm", 12.0}, {"y_mm", 20.0}, {"font", "DejaVu Sans"}, {"size", 18}}));
    campos.push_back(cards::Plantilla::object(
        {{"nombre", "QSO_DATE"}, {"x_mm", 10.0}, {"y_mm", 50.0}, {"font", "DejaVu Serif"}, {"size", 10}}));
    editor::DatosVista datos;
    datos.ancho_texto = QStringLiteral("150");
    datos.alto_texto = QStringLiteral("100");
    datos.leer_grupo = [] { return 2LL; };
    datos.leer_espaciado = [] { return 7.0; };
    datos.etiquetas = true;
    datos.campos = &campos;

    dialogos.responder_impresora(pruebas::imprimir_en_pdf(impreso));
    editor::imprimir_vista(datos, dialogos);
    EXPECT_EQ(dialogos.unico().tipo, "imprimir");

    const std::string propio = cards::ruta_a_utf8(tmp / "vista.pdf");
    const cards::Plantilla plantilla = editor::plantilla_de_vista(datos);
    ASSERT_FALSE(cards::dibujar_pdf(editor::grupos_de_vista(datos, plantilla), plantilla, propio));
    const pruebas::PdfLeido leido_propio = pruebas::leer_pdf(propio);
    ASSERT_EQ(leido_propio.paginas.size(), 1u);
    EXPECT_NEAR(leido_propio.paginas[0].ancho, 150 * PUNTOS_POR_MM, 0.01);
    comparar(pruebas::leer_pdf(impreso), leido_propio);

    // Cancelling the dialog prints nothing.
    std::filesystem::remove(impreso);
    dialogos.limpiar();
    dialogos.responder_impresora({});
    editor::imprimir_vista(datos, dialogos);
    EXPECT_EQ(dialogos.unico().tipo, "imprimir");
    EXPECT_FALSE(std::filesystem::exists(impreso));
}

}  // namespace
