// After a job that saved every card, the question "¿Marcar estas N QSOs como
// enviadas?" with a real job on a small log: each answer, and nothing written
// without one.

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "adif/adif_enviadas.h"
#include "adif/lector_adif.h"
#include "carpeta_temporal.h"
#include "dialogo_marcar.h"
#include "dialogos_guion.h"
#include "plantilla_prueba.h"
#include "plataforma_guion.h"
#include "sistema/rutas.h"
#include "trabajo_gui.h"

namespace {

namespace fs = std::filesystem;

// Runs a real PDF job on a three-QSO log in a temporary folder, then drives the question dialog
// that the completion callback leaves in pregunta. Answers are given by clicking buttons found by
// object name, and the outcome is read from the log, the number of files in the folder and the
// record of the scripted dialogs. trabajo() clears that record before it returns, so what a test
// finds there comes from the question itself. The three records differ in QSL_SENT (R, absent, Y),
// which is what the pending filter works on: it takes the first two.
constexpr char LOG[] =
    "Prueba <ADIF_VER:5>3.1.4 <EOH>\r\n"
    "<CALL:6>EA2BBB <QSO_DATE:8>20240102 <QSL_SENT:1>R <EOR>\r\n"
    "<CALL:6>EA1AAA <QSO_DATE:8>20240101 <EOR>\r\n"
    "<CALL:5>DL1XX <QSO_DATE:8>20240103 <QSL_SENT:1>Y <EOR>\r\n";

// One QSO per group, so the two pending QSOs make two cards and the counts shown to the user
// agree.
const std::string PLANTILLA = pruebas::plantilla_json(R"("qso_group_size": 1,)");

class MarcarGui : public ::testing::Test {
protected:
    pruebas::CarpetaTemporal tmp;
    pruebas::DialogosGuion dialogos;
    pruebas::PlataformaGuion plataforma;
    app::RegistroTrabajos registro;
    QPointer<QWidget> ventana;
    QPointer<QDialog> pregunta;
    // Built from tmp, which has to stay declared above it because members are initialized in
    // declaration order.
    fs::path log = tmp / "log.adi";

    void SetUp() override {
        pruebas::escribir_archivo(log, LOG);
        pruebas::escribir_archivo(tmp / "plantilla.json", PLANTILLA);
        ventana = new QWidget;
        ventana->show();
    }
    void TearDown() override {
        delete ventana;
        // The job holds pointers to dialogos, plataforma and registro, so the fixture waits for
        // the registry to report nothing running before these members are destroyed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !registro.hay_en_curso(); }, 10000));
    }

    // Runs a job to its end with the question wired as the program wires it.
    void trabajo(const cards::ColaQsl& cola = {}, bool preguntar = true) {
        app::EntornoTrabajo entorno{&dialogos, &plataforma, &registro, nullptr, {}};
        // Without this callback the job ends with its own message and pregunta stays null.
        if (preguntar)
            entorno.tras_completar = [this](QWidget* v, std::shared_ptr<app::TrabajoTerminado> hecho) {
                pregunta = app::preguntar_marcar_enviadas(v, dialogos, std::move(hecho));
            };
        QWidget* progreso = app::generar_pdf_desde_paths(ventana, entorno, cards::ruta_a_utf8(log),
                                                         cards::ruta_a_utf8(tmp / "plantilla.json"),
                                                         cards::ruta_a_utf8(tmp / "t.pdf"), std::nullopt, false, cola);
        // An ASSERT here leaves trabajo() but not the calling test, which is why tests check
        // pregunta themselves before using it.
        ASSERT_NE(progreso, nullptr);
        // The destruction of the progress window stands for the end of the job; wait() runs the
        // event loop until then, for up to 20 seconds.
        QSignalSpy fin(progreso, &QObject::destroyed);
        ASSERT_TRUE(fin.wait(20000));
        EXPECT_EQ(dialogos.mostrados().front().titulo, "Completado");
        dialogos.limpiar();
    }
    template <typename W>
    W* en_pregunta(const char* nombre) {
        // A closed dialog and an unknown name both give null and a recorded failure that prints
        // the name looked for.
        W* w = pregunta ? pregunta->findChild<W*>(QLatin1String(nombre)) : nullptr;
        EXPECT_NE(w, nullptr) << nombre;
        return w;
    }
    void pulsar(const char* nombre) { QTest::mouseClick(en_pregunta<QPushButton>(nombre), Qt::LeftButton); }
    std::size_t archivos() const {
        // Counts the direct entries of the folder, without going into subfolders.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(tmp.ruta()), fs::directory_iterator()));
    }
};

TEST_F(MarcarGui, AsksAfterTheJobAndCancelWritesNothing) {
    cards::ColaQsl cola;
    cola.filtro.pendientes = true;
    trabajo(cola);
    ASSERT_TRUE(pregunta);
    EXPECT_TRUE(pregunta->isVisible());
    EXPECT_EQ(pregunta->parentWidget(), ventana.data());
    EXPECT_EQ(pregunta->windowTitle(), QStringLiteral("Tarjetas enviadas"));
    EXPECT_TRUE(en_pregunta<QLabel>("marcar_pregunta")->text().startsWith(QStringLiteral("¿Marcar estas 2 QSOs como enviadas?")));
    EXPECT_EQ(en_pregunta<QPushButton>("marcar_adif_btn")->text(), QStringLiteral("ADIF aparte…"));
    EXPECT_EQ(en_pregunta<QPushButton>("marcar_log_btn")->text(), QStringLiteral("En el propio log"));
    EXPECT_EQ(pregunta->findChild<QPlainTextEdit*>(QStringLiteral("resumen_buro")), nullptr) << "by call: no bundles";
    pulsar("marcar_cancelar_btn");
    EXPECT_TRUE(QTest::qWaitFor([&] { return pregunta.isNull(); }, 2000));
    EXPECT_EQ(pruebas::leer_archivo(log), LOG);
    EXPECT_EQ(archivos(), 3u) << "log, template and cards only";
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

TEST_F(MarcarGui, AdifApartWithTheChosenRoute) {
    trabajo();
    en_pregunta<QComboBox>("marcar_via_combo")->setCurrentIndex(2);  // D (directa)
    // A cancelled chooser keeps the question open.
    dialogos.responder_ruta(std::nullopt);
    pulsar("marcar_adif_btn");
    EXPECT_TRUE(pregunta && pregunta->isVisible());

    const fs::path enviadas = tmp / "enviadas.adi";
    dialogos.responder_ruta(cards::ruta_a_utf8(enviadas));
    pulsar("marcar_adif_btn");
    EXPECT_TRUE(QTest::qWaitFor([&] { return pregunta.isNull(); }, 2000));
    const auto leidas = cards::leer_adif(enviadas);
    // The default queue has no pending filter, so all three QSOs are exported, including DL1XX,
    // which was already Y in the log. The route chosen in the combo goes into each of them.
    ASSERT_EQ(leidas.size(), 3u);
    for (const auto& q : leidas) {
        EXPECT_EQ(q.get("QSL_SENT"), "Y");
        EXPECT_EQ(q.get("QSL_SENT_VIA"), "D");
        EXPECT_EQ(q.get("QSLSDATE"), cards::fecha_utc());
    }
    EXPECT_EQ(pruebas::leer_archivo(log), LOG);
    // The record keeps the order of appearance: index 0 is the cancelled chooser, 1 the accepted
    // one and 2 the final message that gives the path.
    const auto dichos = dialogos.mostrados();
    ASSERT_EQ(dichos.size(), 3u);  // two choosers, then where it went
    EXPECT_EQ(dichos[0].titulo, "Guardar ADIF de tarjetas enviadas");
    EXPECT_EQ(dichos[0].carpeta_inicial, cards::ruta_a_utf8(tmp.ruta()));
    EXPECT_EQ(dichos[2].titulo, "Tarjetas enviadas");
    EXPECT_NE(dichos[2].texto.find(cards::ruta_a_utf8(enviadas)), std::string::npos) << dichos[2].texto;
}

TEST_F(MarcarGui, InTheLogItselfWithItsBackup) {
    cards::ColaQsl cola;
    cola.filtro.pendientes = true;
    cola.orden = cards::OrdenQsl::ruta;
    trabajo(cola);
    EXPECT_TRUE(en_pregunta<QPlainTextEdit>("resumen_buro")->toPlainText().startsWith(
        QStringLiteral("Resumen para el buró (2 tarjetas en 2 paquetes):")));
    pulsar("marcar_log_btn");
    EXPECT_TRUE(QTest::qWaitFor([&] { return pregunta.isNull(); }, 2000));
    const auto releido = cards::leer_adif(log);
    ASSERT_EQ(releido.size(), 3u);
    // The file keeps its record order, so 0 is EA2BBB (was R) and 1 is EA1AAA (had no QSL_SENT):
    // the two the pending filter took. Record 2 was already Y, so its missing QSLSDATE is what
    // shows it was left alone.
    EXPECT_EQ(releido[0].get("QSL_SENT"), "Y");
    EXPECT_EQ(releido[1].get("QSL_SENT"), "Y");
    EXPECT_EQ(releido[0].get("QSL_SENT_VIA"), "B") << "sorted for the bureau: its route offered";
    EXPECT_EQ(releido[2].get("QSLSDATE"), "") << "not chosen, not marked";
    const auto dicho = dialogos.unico();
    EXPECT_EQ(dicho.titulo, "Tarjetas enviadas");
    EXPECT_NE(dicho.texto.find("log.copia-"), std::string::npos) << dicho.texto;
    EXPECT_EQ(archivos(), 4u) << "the backup beside the log";
}

// The route offered: none by call, the bureau's when sorted for it.
TEST_F(MarcarGui, TheRouteOfferedFollowsTheJob) {
    struct Caso {
        const char* nombre;
        cards::OrdenQsl orden;
        const char* via;
    };
    const Caso casos[] = {{"por indicativo", cards::OrdenQsl::indicativo, "Sin vía"},
                          {"por ruta", cards::OrdenQsl::ruta, "B (buró)"}};
    // Each round runs a whole job again on the same log and the same PDF path; cancelling leaves
    // the log as it was, so the rounds start alike.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        cards::ColaQsl cola;
        cola.orden = c.orden;
        trabajo(cola);
        ASSERT_TRUE(pregunta);
        EXPECT_EQ(en_pregunta<QComboBox>("marcar_via_combo")->currentText(), QString::fromUtf8(c.via));
        pulsar("marcar_cancelar_btn");
        EXPECT_TRUE(QTest::qWaitFor([&] { return pregunta.isNull(); }, 2000));
    }
}

TEST_F(MarcarGui, AChangedLogIsToldAndTheQuestionStays) {
    trabajo();
    const std::string cambiado = std::string(LOG) + "<CALL:4>K1AB <EOR>\r\n";
    // The job has already read the log when the fourth record is added. Marking is then refused
    // with a message, the question stays open and the file keeps the added record.
    pruebas::escribir_archivo(log, cambiado);
    pulsar("marcar_log_btn");
    EXPECT_EQ(dialogos.unico().titulo, "No se pudo marcar el log");
    EXPECT_TRUE(pregunta && pregunta->isVisible());
    EXPECT_EQ(pruebas::leer_archivo(log), cambiado);
    pulsar("marcar_cancelar_btn");
}

TEST_F(MarcarGui, NoQuestionUnlessTheProgramAsksForIt) {
    // trabajo() still checks the "Completado" message here, so the job is known to have finished
    // before the dialog is looked for.
    trabajo({}, false);
    EXPECT_EQ(ventana->findChild<QDialog*>(QStringLiteral("dialogo_marcar")), nullptr);
}

}  // namespace
