// The job's GUI wrapper with a real job on a small log: the progress window,
// the worker, the end of the job; and the Qt dialogs handed to the GUI thread.

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "carpeta_temporal.h"
#include "dialogos_guion.h"
#include "dialogos_qt.h"
#include "pdf_leido.h"
#include "plataforma_guion.h"
#include "trabajo_gui.h"
#include "rutas.h"

namespace {

using namespace std::chrono_literals;

constexpr char LOG[] =
    "Prueba <ADIF_VER:5>3.1.4 <EOH>\n"
    "<CALL:6>EA2BBB <QSO_DATE:8>20240102 <TIME_ON:4>1300 <BAND:3>40M <MODE:2>CW <EOR>\n"
    "<CALL:6>EA1AAA <QSO_DATE:8>20240101 <TIME_ON:4>1200 <BAND:3>20M <MODE:3>SSB <EOR>\n";

std::string plantilla(const std::string& grupo) {
    return "{\"nombre\": \"Prueba\", \"tama\\u00f1o_mm\": [140.0, 90.0], \"fondo\": \"\","
           " \"imprimir_etiquetas\": false, \"posicion_etiqueta\": \"arriba\","
           " \"qso_group_size\": " + grupo + ", \"qso_spacing_mm\": 7.0,"
           " \"campos\": {\"CALL\": {\"x_mm\": 10.0, \"y_mm\": 20.0, \"font\": \"Helvetica\","
           " \"size\": 12}}}";
}

class TrabajoGui : public ::testing::Test {
protected:
    pruebas::CarpetaTemporal tmp;
    pruebas::DialogosGuion dialogos;
    pruebas::PlataformaGuion plataforma;
    app::RegistroTrabajos registro;
    QPointer<QWidget> ventana;
    std::string log_path = cards::ruta_a_utf8(tmp / "log.adi");
    std::string plantilla_path = cards::ruta_a_utf8(tmp / "plantilla.json");

    void SetUp() override {
        pruebas::escribir_archivo(log_path, LOG);
        pruebas::escribir_archivo(plantilla_path, plantilla("1"));
        ventana = new QWidget;
        ventana->setFixedSize(640, 460);
        ventana->move(100, 80);
        ventana->show();
    }
    void TearDown() override {
        delete ventana;
        // No worker may outlive the test that started it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !registro.hay_en_curso(); }, 10000));
    }

    app::EntornoTrabajo entorno() { return {&dialogos, &plataforma, true, &registro, {}}; }

    QWidget* empezar(const std::optional<std::string>& pdf, const std::optional<std::string>& carpeta,
                     bool modo_qsl) {
        return app::generar_pdf_desde_paths(ventana, entorno(), log_path, plantilla_path, pdf,
                                            carpeta, modo_qsl);
    }
    // Waits until the job has ended: its progress window is deleted then.
    static void esperar_fin(QWidget* progreso) {
        ASSERT_NE(progreso, nullptr);
        QSignalSpy fin(progreso, &QObject::destroyed);
        ASSERT_TRUE(fin.wait(20000));
    }
};

TEST_F(TrabajoGui, VentanaDeProgresoModalCentradaYTrabajoCompleto) {
    const std::string salida = cards::ruta_a_utf8(tmp / "salida.pdf");
    QWidget* progreso = empezar(salida, std::nullopt, false);
    ASSERT_NE(progreso, nullptr);

    EXPECT_TRUE(progreso->isVisible());
    EXPECT_TRUE(progreso->isWindow());
    EXPECT_EQ(progreso->parentWidget(), ventana.data());
    EXPECT_EQ(progreso->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(progreso->windowTitle(), QStringLiteral("Generando PDF..."));
    EXPECT_EQ(progreso->size(), QSize(360, 110));
    EXPECT_EQ(progreso->pos(), ventana->geometry().topLeft() + QPoint(140, 140));
    auto* texto = progreso->findChild<QLabel*>(QStringLiteral("progreso_texto"));
    auto* barra = progreso->findChild<QProgressBar*>(QStringLiteral("progreso_barra"));
    ASSERT_TRUE(texto && barra);
    EXPECT_EQ(texto->text(), QStringLiteral("Creando tarjetas QSL, por favor espera..."));
    EXPECT_EQ(texto->geometry().topLeft(), QPoint(12, 15));
    EXPECT_EQ(texto->width(), 360 - 24);
    EXPECT_EQ(barra->minimum(), 0);
    EXPECT_EQ(barra->maximum(), 0);  // indeterminate: the style keeps it moving
    EXPECT_EQ(barra->width(), 300);
    EXPECT_EQ(barra->x(), 30);
    EXPECT_EQ(barra->y(), texto->geometry().bottom() + 1 + 8);
    // No other window takes input meanwhile.
    EXPECT_EQ(QApplication::activeModalWidget(), progreso);

    esperar_fin(progreso);
    EXPECT_EQ(pruebas::leer_pdf(salida).paginas.size(), 2u);
    const auto fin = dialogos.unico();
    EXPECT_EQ(fin.tipo, "info");
    EXPECT_EQ(fin.titulo, "Completado");
    EXPECT_EQ(fin.texto, "PDF generado correctamente.");
    EXPECT_EQ(fin.hilo, std::this_thread::get_id());
    EXPECT_EQ(plataforma.salidas_abiertas(), std::vector<std::string>{salida});
    // The drawing and the pause ran on the worker.
    ASSERT_EQ(plataforma.hilos_de_pausa().size(), 1u);
    EXPECT_NE(plataforma.hilos_de_pausa()[0], std::this_thread::get_id());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(TrabajoGui, PorQslEscribeUnPdfPorTarjetaYAbreLaCarpeta) {
    const std::string carpeta = cards::ruta_a_utf8(tmp / "qsl");
    std::filesystem::create_directory(carpeta);
    esperar_fin(empezar(std::nullopt, carpeta, true));
    EXPECT_TRUE(std::filesystem::exists(tmp / "qsl" / "EA1AAA.pdf"));
    EXPECT_TRUE(std::filesystem::exists(tmp / "qsl" / "EA2BBB.pdf"));
    EXPECT_EQ(dialogos.unico().titulo, "Completado");
    EXPECT_EQ(plataforma.salidas_abiertas(), std::vector<std::string>{carpeta});
}

TEST_F(TrabajoGui, PlantillaSinCamposMuestraErrorPdfYNadaMas) {
    pruebas::escribir_archivo(plantilla_path, "{\"nombre\": \"incompleta\"}");
    esperar_fin(empezar(cards::ruta_a_utf8(tmp / "salida.pdf"), std::nullopt, false));
    const auto error = dialogos.unico();
    EXPECT_EQ(error.tipo, "error");
    EXPECT_EQ(error.titulo, "Error PDF");
    EXPECT_NE(error.hilo, std::this_thread::get_id());  // asked by the worker
    EXPECT_TRUE(plataforma.salidas_abiertas().empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A background that is set and not found: the job ends well and says so in
// one more line of its completion message.
TEST_F(TrabajoGui, FondoNoEncontradoSeDiceAlAcabar) {
    std::string texto = plantilla("1");
    const std::string sin_fondo = "\"fondo\": \"\"";
    texto.replace(texto.find(sin_fondo), sin_fondo.size(), "\"fondo\": \"examples/no_esta.jpg\"");
    pruebas::escribir_archivo(plantilla_path, texto);
    esperar_fin(empezar((tmp / "salida.pdf").string(), std::nullopt, false));
    const auto fin = dialogos.unico();
    EXPECT_EQ(fin.titulo, "Completado");
    EXPECT_EQ(fin.texto, "PDF generado correctamente.\n\nNo se encontró o no se pudo leer el fondo de la "
                         "plantilla, \"examples/no_esta.jpg\": las tarjetas no lo llevan.");
}

// A font the PDF writer refuses, in per-card mode: one dialog, no file.
TEST_F(TrabajoGui, FuenteRechazadaPorTarjetaEsUnSoloDialogo) {
    std::string texto = plantilla("1");
    texto.replace(texto.find("Helvetica"), 9, "Segoe UI");
    pruebas::escribir_archivo(plantilla_path, texto);
    const std::string carpeta = (tmp / "qsl").string();
    std::filesystem::create_directory(carpeta);
    esperar_fin(empezar(std::nullopt, carpeta, true));
    const auto error = dialogos.unico();
    EXPECT_EQ(error.titulo, "Error PDF");
    EXPECT_NE(error.texto.find("Segoe UI"), std::string::npos) << error.texto;
    EXPECT_TRUE(std::filesystem::is_empty(carpeta));
    EXPECT_TRUE(plataforma.salidas_abiertas().empty());
}

TEST_F(TrabajoGui, FalloDelTrabajadorCierraElProgresoYSeDiceEnDialogoYEnStderr) {
    pruebas::escribir_archivo(plantilla_path, plantilla("\"dos\""));
    testing::internal::CaptureStderr();
    esperar_fin(empezar(cards::ruta_a_utf8(tmp / "salida.pdf"), std::nullopt, false));
    const std::string consola = testing::internal::GetCapturedStderr();
    EXPECT_EQ(consola.rfind("[Error] ", 0), 0u) << consola;
    const auto d = dialogos.unico();
    EXPECT_EQ(d.tipo, "error");
    EXPECT_EQ(d.titulo, "Error");
    EXPECT_FALSE(d.texto.empty());
    EXPECT_NE(consola.find(d.texto), std::string::npos) << consola;
    EXPECT_TRUE(plataforma.salidas_abiertas().empty());
    EXPECT_FALSE(std::filesystem::exists(tmp / "salida.pdf"));
}

TEST_F(TrabajoGui, ComprobacionFallidaNoAbreVentanaNiHilo) {
    log_path = cards::ruta_a_utf8(tmp / "no_existe.adi");
    EXPECT_EQ(empezar(cards::ruta_a_utf8(tmp / "salida.pdf"), std::nullopt, false), nullptr);
    const auto aviso = dialogos.unico();
    EXPECT_EQ(aviso.titulo, "Faltan archivos");
    EXPECT_EQ(ventana->findChild<QWidget*>(QStringLiteral("progreso_pdf")), nullptr);
    EXPECT_FALSE(registro.hay_en_curso());
}

// Closing the main window while the worker runs abandons the job: the
// windows go, the worker finishes on its own data, and nothing more is shown.
TEST_F(TrabajoGui, CerrarLaVentanaPrincipalAbandonaElTrabajo) {
    auto liberar = std::make_shared<std::promise<void>>();
    std::shared_future<void> liberado = liberar->get_future().share();
    plataforma.al_pausar = [liberado] { liberado.wait(); };

    QPointer<QWidget> progreso = empezar(cards::ruta_a_utf8(tmp / "salida.pdf"), std::nullopt, false);
    ASSERT_TRUE(progreso);
    ASSERT_TRUE(QTest::qWaitFor([&] { return plataforma.pausas().size() == 1; }, 20000));
    delete ventana;
    EXPECT_TRUE(progreso.isNull());
    EXPECT_TRUE(registro.hay_en_curso());

    liberar->set_value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !registro.hay_en_curso(); }, 10000));
    QTest::qWait(50);  // room for a queued end of job that must not come
    EXPECT_EQ(dialogos.cuantos(), 0u);
    EXPECT_TRUE(plataforma.salidas_abiertas().empty());
}

// Runs `accion` on the modal widget as soon as one appears.
void al_aparecer_modal(std::function<void(QWidget*)> accion) {
    auto* sondeo = new QTimer;
    QObject::connect(sondeo, &QTimer::timeout, sondeo, [sondeo, accion] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            sondeo->stop();
            sondeo->deleteLater();
            accion(modal);
        }
    });
    sondeo->start(5);
}

struct CasoPregunta {
    const char* nombre;
    std::function<void(QMessageBox*)> contestar;
    cards::Respuesta esperada;
};

TEST(DialogosQt, PreguntaDesdeUnTrabajadorSeMuestraEnElHiloGui) {
    app::DialogosQt dialogos;
    const auto boton = [](const char* texto) {
        return [texto](QMessageBox* caja) {
            for (QAbstractButton* b : caja->buttons())
                if (b->text() == QString::fromUtf8(texto)) b->click();
        };
    };
    const CasoPregunta casos[] = {
        {"si", boton("Sí"), cards::Respuesta::si},
        {"no", boton("No"), cards::Respuesta::no},
        {"cancelar", boton("Cancelar"), cards::Respuesta::cancelar},
        {"escape", [](QMessageBox* c) { QTest::keyClick(c, Qt::Key_Escape); },
         cards::Respuesta::cancelar},
        {"cerrar", [](QMessageBox* c) { c->close(); }, cards::Respuesta::cancelar},
    };
    for (const CasoPregunta& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        QStringList botones;
        QString titulo, texto;
        al_aparecer_modal([&](QWidget* modal) {
            auto* caja = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(caja, nullptr);
            titulo = caja->windowTitle();
            texto = caja->text();
            for (QAbstractButton* b : caja->buttons()) botones << b->text();
            caso.contestar(caja);
        });
        auto respuesta = std::async(std::launch::async, [&] {
            return dialogos.pregunta("Cambios sin guardar", "¿Guardar los cambios?");
        });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return respuesta.wait_for(0ms) == std::future_status::ready; }, 10000));
        EXPECT_EQ(respuesta.get(), caso.esperada);
        EXPECT_EQ(titulo, QStringLiteral("Cambios sin guardar"));
        EXPECT_EQ(texto, QStringLiteral("¿Guardar los cambios?"));
        botones.sort();
        EXPECT_EQ(botones, (QStringList{QStringLiteral("Cancelar"), QStringLiteral("No"),
                                        QStringLiteral("Sí")}));
    }
}

TEST(DialogosQt, EnElHiloGuiSeLlamaDirectamente) {
    app::DialogosQt dialogos;
    QString titulo;
    al_aparecer_modal([&](QWidget* modal) {
        titulo = modal->windowTitle();
        modal->close();
    });
    dialogos.info("Completado", "PDF generado correctamente.");  // would deadlock if queued
    EXPECT_EQ(titulo, QStringLiteral("Completado"));
}

TEST(DialogosQt, GuardarAbreEnLaCarpetaConTiposYExtensionPorDefecto) {
    pruebas::CarpetaTemporal tmp;
    app::DialogosQt dialogos;
    QString titulo, carpeta, sufijo;
    QStringList filtros;
    al_aparecer_modal([&](QWidget* modal) {
        auto* dialogo = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialogo, nullptr);
        titulo = dialogo->windowTitle();
        carpeta = dialogo->directory().absolutePath();
        filtros = dialogo->nameFilters();
        sufijo = dialogo->defaultSuffix();
        dialogo->selectFile(QStringLiteral("tarjetas"));
        static_cast<QDialog*>(dialogo)->accept();  // as the Save button does
    });
    const auto ruta = dialogos.guardar_archivo("Guardar PDF como", cards::ruta_a_utf8(tmp.ruta()), ".pdf",
                                               {{"PDF", "*.pdf"}, {"Todos", "*.*"}});
    const QString esperada = QDir(QString::fromStdString(cards::ruta_a_utf8(tmp.ruta()))).absolutePath();
    EXPECT_EQ(titulo, QStringLiteral("Guardar PDF como"));
    EXPECT_EQ(carpeta, esperada);
    EXPECT_EQ(filtros, (QStringList{QStringLiteral("PDF (*.pdf)"), QStringLiteral("Todos (*.*)")}));
    EXPECT_EQ(sufijo, QStringLiteral("pdf"));
    ASSERT_TRUE(ruta.has_value());
    EXPECT_EQ(QString::fromStdString(*ruta), esperada + QStringLiteral("/tarjetas.pdf"));
}

}  // namespace
