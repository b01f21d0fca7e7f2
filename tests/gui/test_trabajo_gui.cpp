// The job's GUI wrapper with a real job on a small log: the progress window,
// the worker, the end of the job; and the Qt dialogs handed to the GUI thread.

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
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
#include <variant>

#include "adif/informe_lectura.h"
#include "carpeta_temporal.h"
#include "dialogos_guion.h"
#include "dialogos_qt.h"
#include "hoja/eleccion_impresion.h"
#include "pdf_leido.h"
#include "plataforma_guion.h"
#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"
#include "trabajo_gui.h"

namespace {

using namespace std::chrono_literals;

// The later call sign is written first, so an output that reads EA1AAA and then EA2BBB has been
// sorted by the job.
constexpr char LOG[] =
    "Prueba <ADIF_VER:5>3.1.4 <EOH>\n"
    "<CALL:6>EA2BBB <QSO_DATE:8>20240102 <TIME_ON:4>1300 <BAND:3>40M <MODE:2>CW <EOR>\n"
    "<CALL:6>EA1AAA <QSO_DATE:8>20240101 <TIME_ON:4>1200 <BAND:3>20M <MODE:3>SSB <EOR>\n";

// The group size is pasted in as raw JSON, so a test can pass a number such as "1" or "0", or a
// quoted string that is the wrong type. The escaped letter in the size key becomes "ñ" when the
// JSON is parsed.
std::string plantilla(const std::string& grupo) {
    return "{\"nombre\": \"Prueba\", \"tama\\u00f1o_mm\": [140.0, 90.0], \"fondo\": \"\","
           " \"imprimir_etiquetas\": false, \"posicion_etiqueta\": \"arriba\","
           " \"qso_group_size\": " + grupo + ", \"qso_spacing_mm\": 7.0,"
           " \"campos\": {\"CALL\": {\"x_mm\": 10.0, \"y_mm\": 20.0, \"font\": \"Helvetica\","
           " \"size\": 12}}}";
}

// Tests change the files or paths, start a job with empezar(), and wait for it with esperar_fin().
// Jobs get pointers to the scripted dialogs, the platform and the registry kept here, which is why
// the fixture must outlast them.
class TrabajoGui : public ::testing::Test {
protected:
    pruebas::CarpetaTemporal tmp;
    pruebas::DialogosGuion dialogos;
    pruebas::PlataformaGuion plataforma;
    // Still reports a job after its windows are gone, so it is the way to know whether a worker is
    // running.
    app::RegistroTrabajos registro;
    // Turns null by itself when a test deletes the window, and TearDown() then deletes a null
    // pointer, which does nothing.
    QPointer<QWidget> ventana;
    // Both paths are built from tmp, so they must stay below it. They are plain members so that a
    // test can point them elsewhere before it calls empezar().
    std::string log_path = cards::ruta_a_utf8(tmp / "log.adi");
    std::string plantilla_path = cards::ruta_a_utf8(tmp / "plantilla.json");

    void SetUp() override {
        pruebas::escribir_archivo(log_path, LOG);
        pruebas::escribir_archivo(plantilla_path, plantilla("1"));
        ventana = new QWidget;
        // Fixed size and position, because the progress window's place is checked against them in
        // pixels.
        ventana->setFixedSize(640, 460);
        ventana->move(100, 80);
        ventana->show();
    }
    // The window goes first, which drops whatever job is still showing. The wait then keeps events
    // running for up to ten seconds.
    void TearDown() override {
        delete ventana;
        // No worker may outlive the test that started it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !registro.hay_en_curso(); }, 10000));
    }

    app::EntornoTrabajo entorno() { return {&dialogos, &plataforma, &registro, nullptr, {}}; }

    // Returns the progress window, or null when the job is stopped before it starts. The paths are
    // read at the moment of the call.
    QWidget* empezar(const std::optional<std::string>& pdf, const std::optional<std::string>& carpeta,
                     bool modo_qsl) {
        return app::generar_pdf_desde_paths(ventana, entorno(), log_path, plantilla_path, pdf,
                                            carpeta, modo_qsl);
    }
    // Waits until the job has ended: its progress window is deleted then.
    static void esperar_fin(QWidget* progreso) {
        ASSERT_NE(progreso, nullptr);
        // The spy has to be connected while the window still exists. That holds when this is
        // called without going through the event loop after the start, since the window is deleted
        // from that loop.
        QSignalSpy fin(progreso, &QObject::destroyed);
        // The wait runs the event loop, which the worker needs to deliver its end. A failed
        // assertion leaves this helper only, and the test goes on.
        ASSERT_TRUE(fin.wait(20000));
    }
};

TEST_F(TrabajoGui, VentanaDeProgresoModalCentradaYTrabajoCompleto) {
    const std::string salida = cards::ruta_a_utf8(tmp / "salida.pdf");
    QWidget* progreso = empezar(salida, std::nullopt, false);
    // From here to esperar_fin() nothing returns to the event loop, so even a job that ends
    // quickly cannot take the window away during the checks.
    ASSERT_NE(progreso, nullptr);

    EXPECT_TRUE(progreso->isVisible());
    EXPECT_TRUE(progreso->isWindow());
    EXPECT_EQ(progreso->parentWidget(), ventana.data());
    EXPECT_EQ(progreso->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(progreso->windowTitle(), QStringLiteral("Generando PDF..."));
    EXPECT_EQ(progreso->size(), QSize(360, 130));
    // Across, the offset is half of the spare width: (640 - 360) / 2 = 140.
    EXPECT_EQ(progreso->pos(), ventana->geometry().topLeft() + QPoint(140, 140));
    auto* texto = progreso->findChild<QLabel*>(QStringLiteral("progreso_texto"));
    auto* barra = progreso->findChild<QProgressBar*>(QStringLiteral("progreso_barra"));
    ASSERT_TRUE(texto && barra);
    EXPECT_EQ(texto->text(), QStringLiteral("Creando tarjetas QSL, por favor espera..."));
    EXPECT_EQ(texto->geometry().topLeft(), QPoint(12, 15));
    // The label keeps the 12 pixels of its left margin on the right as well.
    EXPECT_EQ(texto->width(), 360 - 24);
    EXPECT_EQ(barra->minimum(), 0);
    EXPECT_EQ(barra->maximum(), 0);  // indeterminate: the style keeps it moving
    EXPECT_EQ(barra->width(), 300);
    EXPECT_EQ(barra->x(), 30);
    // QRect's bottom is the last row inside the rectangle, so one more is the first row below it;
    // the other 8 are the gap.
    EXPECT_EQ(barra->y(), texto->geometry().bottom() + 1 + 8);
    // Below the bar: the count, empty until the cards are counted, and the
    // way to stop.
    auto* cuenta = progreso->findChild<QLabel*>(QStringLiteral("progreso_cuenta"));
    auto* cancelar = progreso->findChild<QPushButton*>(QStringLiteral("progreso_cancelar"));
    ASSERT_TRUE(cuenta && cancelar);
    EXPECT_EQ(cancelar->text(), QStringLiteral("Cancelar"));
    EXPECT_TRUE(cancelar->isEnabled());
    EXPECT_GT(cancelar->y(), barra->geometry().bottom());
    EXPECT_TRUE(progreso->rect().contains(cancelar->geometry()));
    // Compares the middle lines, because the label and the button need not be equally high.
    EXPECT_EQ(cuenta->y() + cuenta->height() / 2, cancelar->y() + cancelar->height() / 2);
    // No other window takes input meanwhile.
    EXPECT_EQ(QApplication::activeModalWidget(), progreso);

    esperar_fin(progreso);
    // Two QSOs in groups of one, so two cards and a page for each.
    EXPECT_EQ(pruebas::leer_pdf(salida).paginas.size(), 2u);
    const auto fin = dialogos.unico();
    EXPECT_EQ(fin.tipo, "info");
    EXPECT_EQ(fin.titulo, "Completado");
    EXPECT_EQ(fin.texto, "PDF generado correctamente.\n\n2 tarjetas en " + salida + ".");
    // The scripted dialogs note the calling thread: the completion message comes from the GUI
    // thread, unlike errors met while drawing.
    EXPECT_EQ(fin.hilo, std::this_thread::get_id());
    EXPECT_EQ(plataforma.salidas_abiertas(), std::vector<std::string>{salida});
    // The drawing and the pause ran on the worker.
    ASSERT_EQ(plataforma.hilos_de_pausa().size(), 1u);
    EXPECT_NE(plataforma.hilos_de_pausa()[0], std::this_thread::get_id());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The print choice saved in the dialog: the cards go on sheets in one
// document; a choice that no longer resolves stops the job with its reason.
TEST_F(TrabajoGui, LaHojaElegidaSeUsaEnElDocumento) {
    // An INI file in the temporary folder keeps the test away from the user's stored settings.
    QSettings ajustes(cards::ruta_qt(tmp / "impresion.ini"), QSettings::IniFormat);
    cards::EleccionImpresion e;
    e.en_hoja = true;
    e.papel = "A4";
    cards::guardar_eleccion(ajustes, e);
    app::EntornoTrabajo con_hoja = entorno();
    con_hoja.ajustes_impresion = &ajustes;
    const std::string salida = cards::ruta_a_utf8(tmp / "hojas.pdf");
    esperar_fin(app::generar_pdf_desde_paths(ventana, con_hoja, log_path, plantilla_path, salida, std::nullopt, false));
    const auto leido = pruebas::leer_pdf(salida);
    ASSERT_EQ(leido.paginas.size(), 1u);  // two cards on one sheet
    // The long side of an A4 sheet in points: 297 * 72 / 25.4 = 841.89, so the sheet lies on its
    // side.
    EXPECT_NEAR(leido.paginas[0].ancho, 297 * 72 / 25.4, 0.01);
    EXPECT_EQ(leido.paginas[0].texto_en_orden, "EA1AAA EA2BBB");

    // unico() is for a single dialog, so the completion message of the first job has to go.
    dialogos.limpiar();
    e.papel = "B99";
    cards::guardar_eleccion(ajustes, e);
    // The unknown paper can be saved and is found out when the job starts; null means no progress
    // window was made.
    EXPECT_EQ(app::generar_pdf_desde_paths(ventana, con_hoja, log_path, plantilla_path, salida, std::nullopt, false),
              nullptr);
    const auto error = dialogos.unico();
    EXPECT_EQ(error.titulo, "Hoja no válida");
    EXPECT_NE(error.texto.find("B99"), std::string::npos);
}

TEST_F(TrabajoGui, PorQslEscribeUnPdfPorTarjetaYAbreLaCarpeta) {
    const std::string carpeta = cards::ruta_a_utf8(tmp / "qsl");
    // The folder is created by the test; the job only writes into it.
    std::filesystem::create_directory(carpeta);
    esperar_fin(empezar(std::nullopt, carpeta, true));
    EXPECT_TRUE(std::filesystem::exists(tmp / "qsl" / "EA1AAA.pdf"));
    EXPECT_TRUE(std::filesystem::exists(tmp / "qsl" / "EA2BBB.pdf"));
    const auto fin = dialogos.unico();
    EXPECT_EQ(fin.titulo, "Completado");
    EXPECT_EQ(fin.texto, "PDF generado correctamente.\n\n2 tarjetas, un PDF por tarjeta, en " + carpeta + ".");
    // With many files, the folder is opened once instead of each card.
    EXPECT_EQ(plataforma.salidas_abiertas(), std::vector<std::string>{carpeta});
}

// The third output on the worker: the pintor paints there, off the GUI thread.
TEST_F(TrabajoGui, ImagenesPorTarjetaEnElTrabajador) {
    const std::string carpeta = cards::ruta_a_utf8(tmp / "qsl");
    std::filesystem::create_directory(carpeta);
    cards::OpcionesImagen imagen;
    imagen.formato = cards::FormatoImagen::jpeg;
    imagen.ppp = 100;
    esperar_fin(app::generar_imagenes_desde_paths(ventana, entorno(), log_path, plantilla_path, carpeta, imagen));
    for (const char* nombre : {"EA1AAA.jpg", "EA2BBB.jpg"}) {
        SCOPED_TRACE(nombre);
        const QImage leida(QString::fromStdString(cards::ruta_a_utf8(tmp / "qsl" / nombre)));
        ASSERT_FALSE(leida.isNull());
        // 140 / 25.4 * 100 is 551.18, which gives 551 whole pixels.
        EXPECT_EQ(leida.width(), 551);  // 140 mm at 100 ppp
    }
    const auto fin = dialogos.unico();
    EXPECT_EQ(fin.titulo, "Completado");
    EXPECT_EQ(fin.texto,
              "Imágenes generadas correctamente.\n\n2 tarjetas, una imagen por tarjeta, en " + carpeta + ".");
    EXPECT_EQ(plataforma.salidas_abiertas(), std::vector<std::string>{carpeta});
}

TEST_F(TrabajoGui, PlantillaSinCamposMuestraErrorPdfYNadaMas) {
    // Valid JSON without fields gets past the checks made before the start, so the failure comes
    // up on the worker, with the progress window already open.
    pruebas::escribir_archivo(plantilla_path, "{\"nombre\": \"incompleta\"}");
    esperar_fin(empezar(cards::ruta_a_utf8(tmp / "salida.pdf"), std::nullopt, false));
    const auto error = dialogos.unico();
    EXPECT_EQ(error.tipo, "error");
    EXPECT_EQ(error.titulo, "Error PDF");
    EXPECT_NE(error.hilo, std::this_thread::get_id());  // asked by the worker
    // A failed job opens nothing, and its error is the only dialog.
    EXPECT_TRUE(plataforma.salidas_abiertas().empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A background that is set and not found: the job ends well and says so in
// one more line of its completion message.
TEST_F(TrabajoGui, FondoNoEncontradoSeDiceAlAcabar) {
    std::string texto = plantilla("1");
    const std::string sin_fondo = "\"fondo\": \"\"";
    // The text to replace must match what plantilla() writes, spaces included; otherwise find()
    // gives npos and replace() throws.
    texto.replace(texto.find(sin_fondo), sin_fondo.size(), "\"fondo\": \"examples/no_esta.jpg\"");
    pruebas::escribir_archivo(plantilla_path, texto);
    esperar_fin(empezar((tmp / "salida.pdf").string(), std::nullopt, false));
    const auto fin = dialogos.unico();
    EXPECT_EQ(fin.titulo, "Completado");
    EXPECT_EQ(fin.texto, "PDF generado correctamente.\n\n2 tarjetas en " + (tmp / "salida.pdf").string() +
                             ".\n\nNo se encontró o no se pudo leer el fondo de la "
                         "plantilla, \"examples/no_esta.jpg\": las tarjetas no lo llevan.");
}

// A font the PDF writer refuses, in per-card mode: one dialog, no file.
TEST_F(TrabajoGui, FuenteRechazadaPorTarjetaEsUnSoloDialogo) {
    std::string texto = plantilla("1");
    // The 9 is the length of "Helvetica"; the quotes around the name stay.
    texto.replace(texto.find("Helvetica"), 9, "Segoe UI");
    pruebas::escribir_archivo(plantilla_path, texto);
    const std::string carpeta = (tmp / "qsl").string();
    std::filesystem::create_directory(carpeta);
    esperar_fin(empezar(std::nullopt, carpeta, true));
    // There are two cards with the same font, and still one dialog: the job stops instead of
    // failing again for each card.
    const auto error = dialogos.unico();
    EXPECT_EQ(error.titulo, "Error PDF");
    EXPECT_NE(error.texto.find("Segoe UI"), std::string::npos) << error.texto;
    // Also shows that no partial file was left for the first card.
    EXPECT_TRUE(std::filesystem::is_empty(carpeta));
    EXPECT_TRUE(plataforma.salidas_abiertas().empty());
}

TEST_F(TrabajoGui, FalloDelTrabajadorCierraElProgresoYSeDiceEnDialogoYEnStderr) {
    // A string where a number belongs. The start still succeeds, so this failure is raised inside
    // the worker.
    pruebas::escribir_archivo(plantilla_path, plantilla("\"dos\""));
    // Capturing begins before the job and ends after it, so it covers anything printed from either
    // thread.
    testing::internal::CaptureStderr();
    esperar_fin(empezar(cards::ruta_a_utf8(tmp / "salida.pdf"), std::nullopt, false));
    const std::string consola = testing::internal::GetCapturedStderr();
    // rfind() from position 0 can only match at the start, so this tests a prefix.
    EXPECT_EQ(consola.rfind("[Error] ", 0), 0u) << consola;
    const auto d = dialogos.unico();
    EXPECT_EQ(d.tipo, "error");
    EXPECT_EQ(d.titulo, "Error");
    EXPECT_FALSE(d.texto.empty());
    // The console line and the dialog must carry the same reason.
    EXPECT_NE(consola.find(d.texto), std::string::npos) << consola;
    EXPECT_TRUE(plataforma.salidas_abiertas().empty());
    EXPECT_FALSE(std::filesystem::exists(tmp / "salida.pdf"));
}

// A log of `n` QSOs, each with a call sign of its own: one card each.
std::string log_grande(std::size_t n) {
    // Each call sign is a K and six digits, seven characters for up to 900000 QSOs: K100000,
    // K100001 and so on. Equal lengths make sorting by text the same as sorting by number.
    std::string log = "Grande <EOH>\n";
    for (std::size_t i = 0; i < n; ++i) {
        const std::string call = "K" + std::to_string(100000 + i);
        log += "<CALL:" + std::to_string(call.size()) + ">" + call + " <QSO_DATE:8>20240101 <EOR>\n";
    }
    return log;
}

// Cancel while the count runs, in per-card mode: the files made stay, every
// one a whole PDF, and the end says how many of how many went where.
TEST_F(TrabajoGui, CancelarPorQslDejaLasTarjetasHechas) {
    // Enough cards for the job to be still drawing when the button is pressed.
    pruebas::escribir_archivo(log_path, log_grande(3000));
    const std::string carpeta = cards::ruta_a_utf8(tmp / "qsl");
    std::filesystem::create_directory(carpeta);
    QWidget* progreso = empezar(std::nullopt, carpeta, true);
    ASSERT_NE(progreso, nullptr);
    auto* cuenta = progreso->findChild<QLabel*>(QStringLiteral("progreso_cuenta"));
    auto* barra = progreso->findChild<QProgressBar*>(QStringLiteral("progreso_barra"));
    auto* cancelar = progreso->findChild<QPushButton*>(QStringLiteral("progreso_cancelar"));
    auto* texto = progreso->findChild<QLabel*>(QStringLiteral("progreso_texto"));
    ASSERT_TRUE(cuenta && barra && cancelar && texto);
    // The count arrives through the event loop, so it is waited for. Once it shows, the job has
    // counted the cards.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cuenta->text().isEmpty(); }, 20000));
    // Accepts a count with dots between thousands, such as "7 / 3.000 tarjetas" or "1.250 / 3.000
    // tarjetas", and refuses "1250".
    const QRegularExpression forma(QStringLiteral("^(\\d{1,3}(\\.\\d{3})*) / 3\\.000 tarjetas$"));
    EXPECT_TRUE(forma.match(cuenta->text()).hasMatch()) << cuenta->text().toStdString();
    // The bar started with the range 0 to 0; knowing the total gives it a real one.
    EXPECT_EQ(barra->maximum(), 3000);

    QTest::mouseClick(cancelar, Qt::LeftButton);
    // The button goes off within the click itself, before the worker has noticed, so the job
    // cannot be cancelled twice.
    EXPECT_FALSE(cancelar->isEnabled());
    EXPECT_EQ(texto->text(), QStringLiteral("Cancelando tras la tarjeta en curso..."));
    esperar_fin(progreso);

    std::vector<std::filesystem::path> hechas;
    for (const auto& e : std::filesystem::directory_iterator(carpeta)) hechas.push_back(e.path());
    // Both bounds matter: zero files would mean the finished cards were lost, and 3000 that the
    // cancel came to nothing.
    ASSERT_GT(hechas.size(), 0u);
    ASSERT_LT(hechas.size(), 3000u);
    for (const auto& archivo : hechas) {
        SCOPED_TRACE(archivo.string());
        // A card cut off halfway would not read back as a document of one page.
        EXPECT_EQ(pruebas::leer_pdf(archivo).paginas.size(), 1u);
    }
    const auto fin = dialogos.unico();
    EXPECT_EQ(fin.tipo, "info");
    EXPECT_EQ(fin.titulo, "Cancelado");
    // The number told is compared with the files counted in the folder, not with the progress
    // label.
    EXPECT_EQ(fin.texto, "Generación cancelada: se guardaron " + cards::con_miles(hechas.size()) +
                             " de 3.000 tarjetas, un PDF por tarjeta, en " + carpeta + ".");
    EXPECT_TRUE(plataforma.salidas_abiertas().empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// In single-document mode the document is saved with the pages drawn until
// the cancel; closing the window cancels as the button does.
TEST_F(TrabajoGui, CancelarUnSoloPdfGuardaLasPaginasHechas) {
    // Many more than in the per-card test, since pages in one document are drawn faster than files
    // are written.
    pruebas::escribir_archivo(log_path, log_grande(20000));
    const std::string salida = cards::ruta_a_utf8(tmp / "salida.pdf");
    // Both ways must lead to the same end. close() returns false when the window refuses to close,
    // which it does here because closing only asks for the cancel.
    const std::pair<const char*, std::function<void(QWidget*)>> formas[] = {
        {"boton", [](QWidget* p) {
             QTest::mouseClick(p->findChild<QPushButton*>(QStringLiteral("progreso_cancelar")), Qt::LeftButton);
         }},
        {"cerrar", [](QWidget* p) { EXPECT_FALSE(p->close()); }},
    };
    for (const auto& [nombre, cancelar] : formas) {
        SCOPED_TRACE(nombre);
        // The second round must not pass by reading the document of the first.
        std::filesystem::remove(salida);
        QWidget* progreso = empezar(salida, std::nullopt, false);
        ASSERT_NE(progreso, nullptr);
        // Cancels right after the start, before this thread has handled any progress; the document
        // must still have at least one page.
        cancelar(progreso);
        EXPECT_TRUE(progreso->isVisible());  // until the worker has stopped
        esperar_fin(progreso);

        // Read from the saved file, and then required in the message, so the count told is the
        // count of pages really there.
        const std::size_t paginas = pruebas::leer_pdf(salida).paginas.size();
        EXPECT_GT(paginas, 0u);
        EXPECT_LT(paginas, 20000u);
        const auto fin = dialogos.unico();
        EXPECT_EQ(fin.titulo, "Cancelado");
        EXPECT_EQ(fin.texto, "Generación cancelada: se guardaron " + cards::con_miles(paginas) +
                                 " de 20.000 tarjetas en " + salida + ".");
        dialogos.limpiar();
    }
    // After a cancel the saved document is not opened, in either round.
    EXPECT_TRUE(plataforma.salidas_abiertas().empty());
}

TEST_F(TrabajoGui, ComprobacionFallidaNoAbreVentanaNiHilo) {
    // Changed before the start, so the check that the files exist fails in the GUI thread and
    // there is no job to wait for.
    log_path = cards::ruta_a_utf8(tmp / "no_existe.adi");
    EXPECT_EQ(empezar(cards::ruta_a_utf8(tmp / "salida.pdf"), std::nullopt, false), nullptr);
    const auto aviso = dialogos.unico();
    EXPECT_EQ(aviso.titulo, "Faltan archivos");
    EXPECT_EQ(ventana->findChild<QWidget*>(QStringLiteral("progreso_pdf")), nullptr);
    EXPECT_FALSE(registro.hay_en_curso());
}

// Without a document the user is asked where to save it, once the files are
// found and before the log is read; cancelling stops the job quietly.
TEST_F(TrabajoGui, SinDocumentoPreguntaDondeGuardarlo) {
    // An empty answer stands for the user cancelling the save dialog. That dialog is then the only
    // one: a cancelled question brings no message.
    dialogos.responder_ruta(std::nullopt);
    EXPECT_EQ(empezar(std::nullopt, std::nullopt, false), nullptr);
    const auto d = dialogos.unico();
    EXPECT_EQ(d.tipo, "guardar");
    EXPECT_EQ(d.titulo, "Guardar PDF como");
    EXPECT_EQ(d.extension, ".pdf");
    EXPECT_EQ(d.tipos, (std::vector<comun::TipoArchivo>{{"Archivos PDF", "*.pdf"}, {"Todos los archivos", "*.*"}}));
    EXPECT_EQ(ventana->findChild<QWidget*>(QStringLiteral("progreso_pdf")), nullptr);

    // Missing files are told first, with no question.
    dialogos.limpiar();
    // Kept because two wrong paths are tried before the real log is needed again.
    const std::string log = log_path;
    log_path = cards::ruta_a_utf8(tmp / "no_existe.adi");
    EXPECT_EQ(empezar(std::nullopt, std::nullopt, false), nullptr);
    // The single dialog is the notice, so the save question was not reached.
    EXPECT_EQ(dialogos.unico().titulo, "Faltan archivos");
    EXPECT_EQ(dialogos.respuestas_pendientes(), 0u);

    // A log that cannot be read is told after the question.
    dialogos.limpiar();
    // A folder with the name of a log exists, so it passes the check for missing files, but it
    // cannot be read as one. That separates the two failures.
    std::filesystem::create_directory(tmp / "carpeta.adi");
    log_path = cards::ruta_a_utf8(tmp / "carpeta.adi");
    dialogos.responder_ruta(cards::ruta_a_utf8(tmp / "no_se_escribe.pdf"));
    EXPECT_EQ(empezar(std::nullopt, std::nullopt, false), nullptr);
    ASSERT_EQ(dialogos.cuantos(), 2u);
    EXPECT_EQ(dialogos.mostrados()[0].tipo, "guardar");
    // The order of the dialogs is the point: the question first, then the reading error.
    EXPECT_TRUE(dialogos.mostrados()[1].texto.starts_with("No se pudo leer el ADIF.\n\n"));

    dialogos.limpiar();
    log_path = log;
    const std::string elegido = cards::ruta_a_utf8(tmp / "elegido.pdf");
    dialogos.responder_ruta(elegido);
    esperar_fin(empezar(std::nullopt, std::nullopt, false));
    EXPECT_EQ(pruebas::leer_pdf(elegido).paginas.size(), 2u);
    // The chosen path is both where the document is written and what is opened at the end.
    EXPECT_EQ(plataforma.salidas_abiertas(), std::vector<std::string>{elegido});
}

// The log the window read is the job's: the file is not read again, and the
// window keeps its log as it was.
TEST_F(TrabajoGui, ElLogYaLeidoNoSeVuelveALeer) {
    auto leido = cards::leer_log_trabajo(log_path, true);
    // Reading can also give another alternative, so this comes before the std::get below, which
    // would throw.
    ASSERT_TRUE(std::holds_alternative<cards::LogLeido>(leido));
    const auto log = std::make_shared<const cards::LogLeido>(std::get<cards::LogLeido>(std::move(leido)));
    // The file now has no QSOs. A job that read it again could not make two pages.
    pruebas::escribir_archivo(log_path, "solo cabecera <EOH>\n");
    const std::string salida = cards::ruta_a_utf8(tmp / "salida.pdf");
    esperar_fin(app::generar_pdf_desde_paths(ventana, entorno(), log_path, plantilla_path, salida, std::nullopt,
                                             false, {}, log));
    EXPECT_EQ(pruebas::leer_pdf(salida).paginas.size(), 2u);
    EXPECT_EQ(dialogos.unico().titulo, "Completado");
    // The log is shared as const, so the job has to sort and group without taking the QSOs out of
    // it.
    EXPECT_EQ(log->qsos.size(), 2u);
}

// A destination that is a file the job reads is refused before any window
// or worker: one error dialog, every file as it was.
TEST_F(TrabajoGui, DestinoQueEsUnaEntradaSeRechazaSinEscribir) {
    const std::filesystem::path fondo = tmp / "fondo.png";
    const std::filesystem::path fuente = tmp / "letra.ttf";
    // The content does not matter: the refusal depends on which file the destination is, and it
    // comes before either file would be used.
    pruebas::escribir_archivo(fondo, "no es una imagen");
    pruebas::escribir_archivo(fuente, "no es una fuente");
    std::string texto = plantilla("1");
    // Changes `texto` in place, so each call works on the result of the one before. The old text
    // must be present, or replace() throws.
    const auto cambiar = [&texto](const std::string& de, const std::string& a) {
        texto.replace(texto.find(de), de.size(), a);
    };
    // Relative names: the refusals below show that they are looked up in the template's folder.
    cambiar("\"fondo\": \"\"", "\"fondo\": \"fondo.png\"");
    cambiar("\"Helvetica\"", "\"letra.ttf\"");
    pruebas::escribir_archivo(plantilla_path, texto);
    const struct {
        std::string destino;
        const char* motivo;
    } casos[] = {
        {log_path, "La salida no puede ser el log ni la plantilla: "},
        {plantilla_path, "La salida no puede ser el log ni la plantilla: "},
        {cards::ruta_a_utf8(fondo), "La salida no puede ser el fondo de la plantilla: "},
        {cards::ruta_a_utf8(fuente), "La salida no puede ser una fuente de la plantilla: "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.destino);
        // Each case expects exactly one dialog of its own.
        dialogos.limpiar();
        EXPECT_EQ(empezar(c.destino, std::nullopt, false), nullptr);
        const auto error = dialogos.unico();
        EXPECT_EQ(error.tipo, "error");
        EXPECT_EQ(error.titulo, "Destino inválido");
        EXPECT_EQ(error.texto, c.motivo + c.destino + ".");
        EXPECT_EQ(ventana->findChild<QWidget*>(QStringLiteral("progreso_pdf")), nullptr);
    }
    // Compared with the content written at the start, to show that no refused destination was
    // opened for writing and emptied.
    EXPECT_EQ(pruebas::leer_archivo(log_path), LOG);
    EXPECT_EQ(pruebas::leer_archivo(plantilla_path), texto);
    EXPECT_EQ(pruebas::leer_archivo(fondo), "no es una imagen");
    EXPECT_EQ(pruebas::leer_archivo(fuente), "no es una fuente");
    EXPECT_FALSE(registro.hay_en_curso());
}

// A group size below one prints nothing: "Sin QSOs" and no file, the old
// document left as it was.
TEST_F(TrabajoGui, GrupoDeCeroEsSinQsosYNoEscribeNada) {
    const std::filesystem::path salida = tmp / "salida.pdf";
    // Stands for a document from an earlier job. It would be lost if the output were opened before
    // the cards were counted.
    pruebas::escribir_archivo(salida, "%PDF-1.4 anterior");
    pruebas::escribir_archivo(plantilla_path, plantilla("0"));
    // Null: an empty job is found before the start, so neither a window nor a worker is made.
    EXPECT_EQ(empezar(cards::ruta_a_utf8(salida), std::nullopt, false), nullptr);
    const auto aviso = dialogos.unico();
    EXPECT_EQ(aviso.titulo, "Sin QSOs");
    EXPECT_EQ(aviso.texto, "La plantilla tiene qso_group_size 0: ninguna QSO cabe en una tarjeta.");
    EXPECT_EQ(pruebas::leer_archivo(salida), "%PDF-1.4 anterior");
    EXPECT_FALSE(registro.hay_en_curso());
}

// Closing the main window while the worker runs abandons the job: the
// windows go, the worker finishes on its own data, and nothing more is shown.
TEST_F(TrabajoGui, CerrarLaVentanaPrincipalAbandonaElTrabajo) {
    // Holds the worker until the test lets it go. If an assertion below ends the test early,
    // destroying the promise also makes the future ready, so the worker is not left waiting in
    // TearDown().
    auto liberar = std::make_shared<std::promise<void>>();
    std::shared_future<void> liberado = liberar->get_future().share();
    // Runs on the worker at its pause, which stops the job at a known point. The future is
    // captured by value, so it does not depend on this function's variables.
    plataforma.al_pausar = [liberado] { liberado.wait(); };

    // A QPointer, because the window is deleted here together with its parent and the test must be
    // able to see that.
    QPointer<QWidget> progreso = empezar(cards::ruta_a_utf8(tmp / "salida.pdf"), std::nullopt, false);
    ASSERT_TRUE(progreso);
    // Without this wait the window might go before the worker has reached its pause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return plataforma.pausas().size() == 1; }, 20000));
    delete ventana;
    EXPECT_TRUE(progreso.isNull());
    // The windows are gone and the worker is still held, so the registry must still count it.
    EXPECT_TRUE(registro.hay_en_curso());

    // The order matters: released before the window was deleted, the job could end normally and
    // show its message.
    liberar->set_value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !registro.hay_en_curso(); }, 10000));
    QTest::qWait(50);  // room for a queued end of job that must not come
    EXPECT_EQ(dialogos.cuantos(), 0u);
    EXPECT_TRUE(plataforma.salidas_abiertas().empty());
}

// Runs `accion` on the modal widget as soon as one appears.
void al_aparecer_modal(std::function<void(QWidget*)> accion) {
    // Asks every 5 ms whether a modal widget is active. The call that opens a dialog blocks its
    // caller, but the dialog's own event loop keeps timers running, so this has to be set up
    // before the dialog is opened.
    auto* sondeo = new QTimer;
    QObject::connect(sondeo, &QTimer::timeout, sondeo, [sondeo, accion] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the action runs, since the action may process events and a second
            // timeout would call it again. The timer is deleted later because it is still inside
            // its own signal.
            sondeo->stop();
            sondeo->deleteLater();
            accion(modal);
        }
    });
    sondeo->start(5);
}

// One way of leaving the question box, and the answer that pregunta() must give for it.
struct CasoPregunta {
    const char* nombre;
    std::function<void(QMessageBox*)> contestar;
    comun::Respuesta esperada;
};

TEST(DialogosQt, PreguntaDesdeUnTrabajadorSeMuestraEnElHiloGui) {
    comun::DialogosQt dialogos;
    // Makes an action that clicks the button with the given label. It keeps only the pointer,
    // which is enough for the string literals used here.
    const auto boton = [](const char* texto) {
        return [texto](QMessageBox* caja) {
            for (QAbstractButton* b : caja->buttons())
                if (b->text() == QString::fromUtf8(texto)) b->click();
        };
    };
    // Escape and closing the box must count as cancelling, so that leaving the question without an
    // answer is never taken as a yes or a no.
    const CasoPregunta casos[] = {
        {"si", boton("Sí"), comun::Respuesta::si},
        {"no", boton("No"), comun::Respuesta::no},
        {"cancelar", boton("Cancelar"), comun::Respuesta::cancelar},
        {"escape", [](QMessageBox* c) { QTest::keyClick(c, Qt::Key_Escape); },
         comun::Respuesta::cancelar},
        {"cerrar", [](QMessageBox* c) { c->close(); }, comun::Respuesta::cancelar},
    };
    for (const CasoPregunta& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        QStringList botones;
        QString titulo, texto;
        // The captured variables belong to this round of the loop. The box appears and is answered
        // during the wait below, while they still exist.
        al_aparecer_modal([&](QWidget* modal) {
            auto* caja = qobject_cast<QMessageBox*>(modal);
            // Leaves only this lambda when it fails; the box would then stay open and the wait
            // below would run out.
            ASSERT_NE(caja, nullptr);
            titulo = caja->windowTitle();
            texto = caja->text();
            for (QAbstractButton* b : caja->buttons()) botones << b->text();
            // Comes last because answering closes the box, and its texts have to be read before
            // that.
            caso.contestar(caja);
        });
        // The async policy forces a separate thread; a deferred call would run in this one and not
        // test the hand-over.
        auto respuesta = std::async(std::launch::async, [&] {
            return dialogos.pregunta("Cambios sin guardar", "¿Guardar los cambios?");
        });
        // The GUI thread has to keep handling events to show the box for the worker. Calling get()
        // straight away would block it, and both threads would wait for each other. The wait of 0
        // ms only asks whether the answer is there.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return respuesta.wait_for(0ms) == std::future_status::ready; }, 10000));
        EXPECT_EQ(respuesta.get(), caso.esperada);
        EXPECT_EQ(titulo, QStringLiteral("Cambios sin guardar"));
        EXPECT_EQ(texto, QStringLiteral("¿Guardar los cambios?"));
        // The order of the buttons depends on the platform's style, so only their labels are
        // compared.
        botones.sort();
        EXPECT_EQ(botones, (QStringList{QStringLiteral("Cancelar"), QStringLiteral("No"),
                                        QStringLiteral("Sí")}));
    }
}

TEST(DialogosQt, EnElHiloGuiSeLlamaDirectamente) {
    comun::DialogosQt dialogos;
    QString titulo;
    // Prepared first, because info() does not return until its box is closed.
    al_aparecer_modal([&](QWidget* modal) {
        titulo = modal->windowTitle();
        modal->close();
    });
    dialogos.info("Completado", "PDF generado correctamente.");  // would deadlock if queued
    EXPECT_EQ(titulo, QStringLiteral("Completado"));
}

TEST(DialogosQt, GuardarAbreEnLaCarpetaConTiposYExtensionPorDefecto) {
    pruebas::CarpetaTemporal tmp;
    comun::DialogosQt dialogos;
    QString titulo, carpeta, sufijo;
    QStringList filtros;
    al_aparecer_modal([&](QWidget* modal) {
        auto* dialogo = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialogo, nullptr);
        titulo = dialogo->windowTitle();
        carpeta = dialogo->directory().absolutePath();
        filtros = dialogo->nameFilters();
        sufijo = dialogo->defaultSuffix();
        // The name is given without an extension, so the ".pdf" in the returned path must come
        // from the default suffix.
        dialogo->selectFile(QStringLiteral("tarjetas"));
        // accept() is protected in QFileDialog and public in QDialog. It is virtual, so the call
        // through the base still runs the file dialog's version.
        static_cast<QDialog*>(dialogo)->accept();  // as the Save button does
    });
    const auto ruta = dialogos.guardar_archivo("Guardar PDF como", cards::ruta_a_utf8(tmp.ruta()), ".pdf",
                                               {{"PDF", "*.pdf"}, {"Todos", "*.*"}});
    // Passed through QDir like the dialog's own folder, so both sides have the same separators and
    // form.
    const QString esperada = QDir(QString::fromStdString(cards::ruta_a_utf8(tmp.ruta()))).absolutePath();
    EXPECT_EQ(titulo, QStringLiteral("Guardar PDF como"));
    EXPECT_EQ(carpeta, esperada);
    // Each pair of description and pattern becomes one filter in Qt's form, with the pattern in
    // brackets.
    EXPECT_EQ(filtros, (QStringList{QStringLiteral("PDF (*.pdf)"), QStringLiteral("Todos (*.*)")}));
    // Qt keeps the suffix without its dot, although ".pdf" was passed in.
    EXPECT_EQ(sufijo, QStringLiteral("pdf"));
    ASSERT_TRUE(ruta.has_value());
    EXPECT_EQ(QString::fromStdString(*ruta), esperada + QStringLiteral("/tarjetas.pdf"));
}

}  // namespace
