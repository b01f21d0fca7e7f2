// After a real job whose QSOs are marked as sent in the log itself, the main
// window reads the log again: "QSOs a imprimir" no longer offers them.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "carpeta_temporal.h"
#include "dialogo_qsos.h"
#include "dialogos_guion.h"
#include "plantilla_prueba.h"
#include "plataforma_guion.h"
#include "sistema/rutas.h"
#include "trabajo_gui.h"
#include "ventana_principal.h"

namespace {

namespace fs = std::filesystem;

// Two QSOs pending (R and no value), one already sent.
constexpr char LOG[] =
    "Prueba <ADIF_VER:5>3.1.4 <EOH>\r\n"
    "<CALL:6>EA2BBB <QSO_DATE:8>20240102 <QSL_SENT:1>R <EOR>\r\n"
    "<CALL:6>EA1AAA <QSO_DATE:8>20240101 <EOR>\r\n"
    "<CALL:5>DL1XX <QSO_DATE:8>20240103 <QSL_SENT:1>Y <EOR>\r\n";

// A group size of 1 keeps one QSO to a card, so the two pending QSOs are not merged. The fragment
// ends in a comma because more JSON members follow it.
const std::string PLANTILLA = pruebas::plantilla_json(R"("qso_group_size": 1,)");

// Runs the real window and the real PDF job over files in a temporary folder, with scripted
// dialogs in place of the user. The window's callbacks keep pointers to these members, so the
// window must go before they do, which TearDown sees to.
class ColaTrasMarcar : public ::testing::Test {
protected:
    pruebas::CarpetaTemporal tmp;
    pruebas::DialogosGuion dialogos;
    pruebas::PlataformaGuion plataforma;
    app::RegistroTrabajos registro;
    // Becomes null if the window is destroyed some other way, so the delete in TearDown cannot hit
    // a dead pointer.
    QPointer<QWidget> ventana;

    void SetUp() override {
        pruebas::escribir_archivo(tmp / "log.adi", LOG);
        pruebas::escribir_archivo(tmp / "plantilla.json", PLANTILLA);
        plataforma.trabajo = cards::ruta_a_utf8(tmp.ruta());
        app::EntornoTrabajo entorno{&dialogos, &plataforma, &registro, nullptr, {}};
        // Has to be set before the callback below is created: that lambda copies entorno, and a
        // later change would not reach the copy.
        entorno.tras_completar = app::preguntar_marcar_y_releer(dialogos);
        app::ContextoVentana contexto;
        contexto.dialogos = &dialogos;
        contexto.plataforma = &plataforma;
        // Resolves resources against the source tree, so the test does not depend on the folder it
        // is started from.
        contexto.recurso = [](const QString& relativo) {
            return QString::fromUtf8(VELCARTA_SOURCE_DIR) + QLatin1Char('/') + relativo;
        };
        // Captures entorno by value because it is a local of SetUp, while the callback runs much
        // later, when "generar_pdf_btn" is clicked. The pointers inside the copy lead to fixture
        // members, which still exist then.
        contexto.generar_pdf_desde_paths = [entorno](QWidget* v, const std::string& adif, const std::string& plantilla,
                                                     const std::optional<std::string>& pdf,
                                                     const std::optional<std::string>& carpeta, bool modo_qsl,
                                                     const cards::ColaQsl& cola,
                                                     std::shared_ptr<const cards::LogLeido> log) {
            app::generar_pdf_desde_paths(v, entorno, adif, plantilla, pdf, carpeta, modo_qsl, cola, std::move(log));
        };
        ventana = app::crear_ventana_principal(contexto);
        ventana->show();
    }
    // Deletes the window first, then keeps the event loop turning for up to 10 s until no job is
    // registered. A job still running after this would use dialogs, platform and registry that are
    // about to be destroyed.
    void TearDown() override {
        delete ventana;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !registro.hay_en_curso(); }, 10000));
    }

    // A missing button fails here by name. The ASSERT leaves this helper alone, and the calling
    // test carries on with its next line.
    void pulsar(QWidget* en, const char* nombre) {
        auto* b = en->findChild<QPushButton*>(QLatin1String(nombre));
        ASSERT_NE(b, nullptr) << nombre;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The rows "QSOs a imprimir" offers when opened again.
    int filas() {
        pulsar(ventana, "boton_qsos");
        QPointer<QDialog> d = ventana->findChild<QDialog*>(QStringLiteral("dialogo_qsos"));
        // -1 keeps "the dialog did not open" apart from 0, the count this test hopes for;
        // otherwise a dialog that failed to open would pass as an empty list.
        if (!d) return -1;
        // Counted before the dialog is cancelled, because its table goes away with it.
        const int n = d->findChild<QAbstractItemView*>(QStringLiteral("qsos_table"))->model()->rowCount();
        pulsar(d, "cancelar_btn");
        // Waits until the dialog is destroyed and not just hidden, so that a later search by the
        // same object name cannot find the old one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 2000));
        return n;
    }
};

// Follows the user's path: load log and template, keep the pending QSOs, generate, mark as sent,
// then open the list again. Scripted answers are queued before the click that asks for them, since
// the question comes up during the click.
TEST_F(ColaTrasMarcar, LasQsosMarcadasDejanDeEstarPendientes) {
    dialogos.responder_ruta(cards::ruta_a_utf8(tmp / "log.adi"));
    pulsar(ventana, "elegir_adi_btn");
    // The log is read after the click has returned, so the test must wait before it opens a list
    // that depends on it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app::leyendo_log(ventana); }, 10000));
    dialogos.responder_ruta(cards::ruta_a_utf8(tmp / "plantilla.json"));
    pulsar(ventana, "cargar_plantilla_btn");
    // Kept to compare at the end: reading the log again must leave this label as the first reading
    // did.
    const QString lectura_antes = ventana->findChild<QLabel*>(QStringLiteral("lectura_label"))->text();

    // Only the pending QSOs.
    pulsar(ventana, "boton_qsos");
    QPointer<QDialog> d = ventana->findChild<QDialog*>(QStringLiteral("dialogo_qsos"));
    ASSERT_TRUE(d);
    // Of the three QSOs in LOG, EA2BBB has R and EA1AAA has no value, so both stay; DL1XX has Y
    // and drops out. That gives the 2 rows expected below.
    QTest::mouseClick(d->findChild<QCheckBox*>(QStringLiteral("pendientes_check")), Qt::LeftButton);
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("cuentas_label"))->text(), app::texto_cuentas(2, 2));
    EXPECT_EQ(d->findChild<QAbstractItemView*>(QStringLiteral("qsos_table"))->model()->rowCount(), 2);
    pulsar(d, "aceptar_btn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 2000));

    dialogos.responder_ruta(cards::ruta_a_utf8(tmp / "t.pdf"));
    pulsar(ventana, "generar_pdf_btn");
    QPointer<QDialog> pregunta;
    // The lambda stores what it finds in pregunta and tests it in one go, so the dialog is at hand
    // once the wait ends. The limit is 20 s because the whole PDF job has to finish first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !(pregunta = ventana->findChild<QDialog*>(QStringLiteral("dialogo_marcar"))).isNull(); }, 20000));
    // Forgets the dialogs recorded so far, so that unico() below sees just the message that
    // follows the marking.
    dialogos.limpiar();
    pulsar(pregunta, "marcar_log_btn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pregunta.isNull(); }, 2000));
    ASSERT_EQ(dialogos.unico().titulo, "Tarjetas enviadas");

    // The filter stays; the two marked QSOs are no longer pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app::leyendo_log(ventana); }, 10000));
    // 0 needs two things at once: the marks were read back from the file, and the pending filter
    // is still on. With the old data there would be 2 rows, and without the filter all 3 QSOs.
    EXPECT_EQ(filas(), 0);
    // Guards the comparison that follows, which would also hold if the label were empty both
    // times.
    EXPECT_FALSE(ventana->findChild<QLabel*>(QStringLiteral("lectura_label"))->text().isEmpty());
    EXPECT_EQ(ventana->findChild<QLabel*>(QStringLiteral("lectura_label"))->text(), lectura_antes);
}

}  // namespace
