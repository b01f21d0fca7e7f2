// The print dialog with real widgets: the default for a new user, the summary
// and the miniature, a click on the miniature choosing the start, label stock,
// refusals, calibrations, and the choice remembered in a scratch settings file.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "carpeta_temporal.h"
#include "dialogo_hoja.h"
#include "dialogos_guion.h"
#include "fila_hoja.h"
#include "hijo.h"
#include "hoja/calibracion.h"
#include "hoja/eleccion_impresion.h"
#include "miniatura_hoja.h"
#include "pdf_leido.h"
#include "sistema/rutas_qt.h"

namespace {

using pruebas::hijo;

// Tests adjust contexto first and then call abrir(), which builds the dialog from it and from the
// scratch settings. The default job is ten cards of 140 × 90 mm, the figures behind most of the
// summaries expected below.
class DialogoHoja : public ::testing::Test {
protected:
    pruebas::CarpetaTemporal tmp;
    // Declared after tmp so that it is destroyed first, while the folder of its file still exists.
    QSettings ajustes{cards::ruta_qt(tmp / "ajustes.ini"), QSettings::IniFormat};
    app::ContextoDialogoHoja contexto;
    QPointer<QDialog> dialogo;

    void SetUp() override {
        contexto.ajustes = &ajustes;
        contexto.existencias = cards::cargar_existencias(
            std::filesystem::path(VELCARTA_SOURCE_DIR) / "resources" / "etiquetas.json", std::nullopt);
        contexto.tarjeta_ancho_mm = 140;
        contexto.tarjeta_alto_mm = 90;
        contexto.tarjetas = 10;
    }
    void TearDown() override { delete dialogo; }

    // Drops the previous dialog and builds a new one, so whatever a second call shows has come
    // from the settings or from contexto, not from old widgets. Pointers to children of the
    // earlier dialog are dead after this.
    QDialog* abrir() {
        delete dialogo;
        dialogo = app::crear_dialogo_hoja(nullptr, contexto);
        dialogo->show();
        // Once the window is exposed the miniature has its real size, which pulsar_hueco needs to
        // turn millimetres into a point to click.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialogo));
        return dialogo;
    }
    QString resumen() { return hijo<QLabel>(dialogo, "hoja_resumen_label")->text(); }
    // Matches the start of the entry, so "Otro tamaño" selects "Otro tamaño (mm)". An entry that
    // is missing fails with the text looked for, before an index of -1 could clear the combo.
    void elegir(const char* combo, const QString& texto) {
        auto* c = hijo<QComboBox>(dialogo, combo);
        const int i = c->findText(texto, Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << texto.toStdString();
        c->setCurrentIndex(i);
    }
    // Clicks the middle of slot `hueco` (from 0) of the sheet on show.
    void pulsar_hueco(const cards::DisposicionHoja& h, int hueco) {
        // Takes the middle of the slot in millimetres and converts it with app::punto_miniatura
        // for the widget's current size. Aiming at the middle leaves room for the rounding to
        // whole pixels.
        auto* m = hijo<QWidget>(dialogo, "hoja_miniatura");
        const cards::RectMm& r = h.huecos[static_cast<std::size_t>(hueco)];
        const QPointF p = app::punto_miniatura(h.ancho_mm, h.alto_mm, m->size(), r.x + r.ancho / 2, r.y + r.alto / 2);
        QTest::mouseClick(m, Qt::LeftButton, {}, p.toPoint());
    }
};

// The settings file is empty here, so these are the dialog's own defaults. The margin already
// shows 5 mm although it stays disabled until a sheet is chosen.
TEST_F(DialogoHoja, UnUsuarioNuevoTieneUnaTarjetaPorPagina) {
    abrir();
    EXPECT_EQ(hijo<QComboBox>(dialogo, "hoja_papel_combo")->currentText(), QStringLiteral("Una tarjeta por página"));
    EXPECT_EQ(resumen(), QStringLiteral("Cada tarjeta en una página de su propio tamaño."));
    EXPECT_FALSE(hijo<QSpinBox>(dialogo, "hoja_empezar_spin")->isEnabled());
    EXPECT_FALSE(hijo<QDoubleSpinBox>(dialogo, "hoja_margen_spin")->isEnabled());
    EXPECT_DOUBLE_EQ(hijo<QDoubleSpinBox>(dialogo, "hoja_margen_spin")->value(), 5.0);
    EXPECT_TRUE(hijo<QPushButton>(dialogo, "hoja_aceptar_boton")->isEnabled());
    QTest::mouseClick(hijo<QPushButton>(dialogo, "hoja_aceptar_boton"), Qt::LeftButton);
    EXPECT_FALSE(cards::leer_eleccion(ajustes).en_hoja);
}

TEST_F(DialogoHoja, LaMiniaturaEligeElInicioYLaEleccionSeRecuerda) {
    abrir();
    elegir("hoja_papel_combo", QStringLiteral("A4"));
    // With a 5 mm margin, A4 turned sideways leaves 287 × 200 mm, enough for 2 × 140 by 2 × 90.
    // Upright it leaves 200 × 287, one across and three down, so sideways wins by 4 to 3. Ten
    // cards at four a sheet need 3 sheets.
    EXPECT_EQ(resumen(), QStringLiteral("4 por hoja (2 × 2, horizontal). 10 tarjetas: 3 hojas."));
    // Works out the same layout outside the dialog, from the same paper and card size and default
    // options, to know where the slots lie.
    cards::OpcionesHoja o;
    o.papel = cards::leer_papel("A4");
    const auto h = cards::disponer_hoja(o, 140, 90);
    // Slot 3 counted from 0 is start 4 counted from 1. The first sheet then takes one card and the
    // other nine need three more, hence 4 sheets below.
    pulsar_hueco(h, 3);
    EXPECT_EQ(hijo<QSpinBox>(dialogo, "hoja_empezar_spin")->value(), 4);
    EXPECT_EQ(resumen(), QStringLiteral("4 por hoja (2 × 2, horizontal). 10 tarjetas: 4 hojas."));
    pulsar_hueco(h, 1);
    EXPECT_EQ(hijo<QSpinBox>(dialogo, "hoja_empezar_spin")->value(), 2);
    // A click off every slot changes nothing.
    QTest::mouseClick(hijo<QWidget>(dialogo, "hoja_miniatura"), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(hijo<QSpinBox>(dialogo, "hoja_empezar_spin")->value(), 2);
    elegir("hoja_marcas_combo", QStringLiteral("Marcas de corte"));
    // The gap still fits: 2 × 140 + 2.5 = 282.5 of 287 mm, and 182.5 of 200. The grid stays 2 × 2,
    // so start 2 remains valid.
    hijo<QDoubleSpinBox>(dialogo, "hoja_separacion_spin")->setValue(2.5);
    QTest::mouseClick(hijo<QPushButton>(dialogo, "hoja_aceptar_boton"), Qt::LeftButton);

    cards::EleccionImpresion esperada;
    esperada.en_hoja = true;
    esperada.papel = "A4";
    esperada.empezar_en = 2;
    esperada.separacion_mm = 2.5;
    esperada.marcas = cards::Marcas::corte;
    // Compares the whole choice, so a field not set above must have been saved with its default
    // value.
    EXPECT_EQ(cards::leer_eleccion(ajustes), esperada);

    // A new dialog on the same settings: what it shows must have been read back.
    abrir();
    EXPECT_EQ(hijo<QComboBox>(dialogo, "hoja_papel_combo")->currentText(), QStringLiteral("A4"));
    EXPECT_EQ(hijo<QSpinBox>(dialogo, "hoja_empezar_spin")->value(), 2);
    EXPECT_DOUBLE_EQ(hijo<QDoubleSpinBox>(dialogo, "hoja_separacion_spin")->value(), 2.5);
    EXPECT_EQ(hijo<QComboBox>(dialogo, "hoja_marcas_combo")->currentText(), QStringLiteral("Marcas de corte"));
}

// The row of the main window passes the job's cards to the dialog, whose
// miniature tells the sheets they need; after a job the row shows the saved
// start again.
TEST_F(DialogoHoja, LaFilaPasaLasTarjetasALaMiniatura) {
    // Saved before the row is created, so the dialog opened from it starts on A4 without the test
    // choosing a paper.
    cards::EleccionImpresion e;
    e.en_hoja = true;
    e.papel = "A4";
    cards::guardar_eleccion(ajustes, e);
    pruebas::DialogosGuion dialogos;
    QWidget ventana;
    QWidget* fila = app::crear_fila_hoja(&ventana, &ventana, &ajustes, &dialogos, [] { return std::string(); },
                                         [](long long qsos_por_tarjeta) -> std::optional<std::size_t> {
                                             // The row asks how many cards the job has for a given
                                             // grouping; with the default template grouping that
                                             // is one QSO to a card.
                                             EXPECT_EQ(qsos_por_tarjeta, 1);
                                             return 10;
                                         });
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    QTest::mouseClick(hijo<QPushButton>(fila, "boton_hoja"), Qt::LeftButton);
    // Stored in the fixture's pointer so that TearDown also deletes the dialog if an ASSERT ends
    // the test early.
    dialogo = ventana.findChild<QDialog*>();
    ASSERT_TRUE(dialogo);
    // hijo finds the child as a plain QWidget; the cast gives access to rotulo() and yields null
    // if the child is of another class.
    auto* miniatura = dynamic_cast<app::MiniaturaHoja*>(hijo<QWidget>(dialogo, "hoja_miniatura"));
    ASSERT_TRUE(miniatura);
    // Ten bureau-size cards, four a sheet of A4.
    EXPECT_EQ(miniatura->rotulo(), QStringLiteral("3 hojas"));
    // Starting at 4 leaves three places empty, so 3 + 10 = 13 places at four a sheet make 4
    // sheets.
    hijo<QSpinBox>(dialogo, "hoja_empezar_spin")->setValue(4);
    EXPECT_EQ(miniatura->rotulo(), QStringLiteral("4 hojas"));
    EXPECT_EQ(app::texto_hojas(1), QStringLiteral("1 hoja"));
    // Rejecting does not save, so the start of 4 just tried must not turn up in the row's label.
    dialogo->reject();
    delete dialogo;

    // Writes straight to the settings, behind the row's back, which is why the row has to be
    // refreshed before its label is read. The paper must survive this, as the last check confirms.
    cards::guardar_proxima_etiqueta(ajustes, 3);
    app::refrescar_fila_hoja(&ventana);
    EXPECT_EQ(hijo<QLabel>(fila, "hoja_eleccion_label")->toolTip(), QStringLiteral("A4 · desde la 3"));
    EXPECT_EQ(cards::leer_eleccion(ajustes).papel, "A4");
}

TEST_F(DialogoHoja, OtroTamanoSeGuardaComoMedida) {
    abrir();
    elegir("hoja_papel_combo", QStringLiteral("Otro tamaño"));
    hijo<QDoubleSpinBox>(dialogo, "hoja_ancho_spin")->setValue(300);
    hijo<QDoubleSpinBox>(dialogo, "hoja_alto_spin")->setValue(200);
    // Less the 5 mm margins, 300 × 200 leaves 290 × 190 mm, and two by two cards take 280 × 180.
    EXPECT_EQ(resumen(), QStringLiteral("4 por hoja (2 × 2, horizontal). 10 tarjetas: 3 hojas."));
    QTest::mouseClick(hijo<QPushButton>(dialogo, "hoja_aceptar_boton"), Qt::LeftButton);
    EXPECT_EQ(cards::leer_eleccion(ajustes).papel, "300x200");
    abrir();
    EXPECT_EQ(hijo<QComboBox>(dialogo, "hoja_papel_combo")->currentText(), QStringLiteral("Otro tamaño (mm)"));
    // The saved text keeps the sides as typed, 300x200, but the reopened dialog shows the shorter
    // one as the width.
    EXPECT_DOUBLE_EQ(hijo<QDoubleSpinBox>(dialogo, "hoja_ancho_spin")->value(), 200);
    EXPECT_DOUBLE_EQ(hijo<QDoubleSpinBox>(dialogo, "hoja_alto_spin")->value(), 300);

    // A paper saved by another of its names shows as the list names it.
    cards::EleccionImpresion carta;
    carta.en_hoja = true;
    carta.papel = "Letter";
    // Goes straight to the settings because the dialog's list offers this paper as "Carta", not
    // under the name stored here.
    cards::guardar_eleccion(ajustes, carta);
    abrir();
    EXPECT_EQ(hijo<QComboBox>(dialogo, "hoja_papel_combo")->currentText(), QStringLiteral("Carta"));
    // Letter is 215.9 × 279.4 mm, or 205.9 × 269.4 inside the margins. Two cards fit either way,
    // one across and two down, and the tie goes to the upright sheet.
    EXPECT_EQ(resumen(), QStringLiteral("2 por hoja (1 × 2, vertical). 10 tarjetas: 5 hojas."));
}

// Label stock brings its own paper and grid: 3 × 70 = 210 and 8 × 37 = 296 mm fill an A4 sheet, so
// there is no room for a margin and both margin and paper are locked.
TEST_F(DialogoHoja, EtiquetasFijanLaRejillaYUnaTarjetaMayorSeRechaza) {
    contexto.tarjeta_ancho_mm = 70;
    contexto.tarjeta_alto_mm = 37;
    contexto.tarjetas = 30;
    abrir();
    elegir("hoja_etiquetas_combo", QStringLiteral("A4-70x37-3x8"));
    // Thirty cards at 24 a sheet need a second sheet.
    EXPECT_EQ(resumen(), QStringLiteral("24 por hoja (3 × 8, vertical). 30 tarjetas: 2 hojas."));
    EXPECT_FALSE(hijo<QDoubleSpinBox>(dialogo, "hoja_margen_spin")->isEnabled());
    EXPECT_FALSE(hijo<QComboBox>(dialogo, "hoja_papel_combo")->isEnabled());
    EXPECT_EQ(hijo<QComboBox>(dialogo, "hoja_papel_combo")->currentText(), QStringLiteral("A4"));
    // The start cannot go past the last label of the sheet.
    EXPECT_EQ(hijo<QSpinBox>(dialogo, "hoja_empezar_spin")->maximum(), 24);

    // The new size takes effect through the next abrir(). The first dialog was never accepted, so
    // nothing of it is in the settings.
    contexto.tarjeta_ancho_mm = 140;
    contexto.tarjeta_alto_mm = 90;
    abrir();
    elegir("hoja_etiquetas_combo", QStringLiteral("A4-70x37-3x8"));
    // A refusal takes the place of the summary and names both sizes, and the accept button is
    // disabled so that the choice cannot be saved.
    EXPECT_EQ(resumen(), QStringLiteral("La tarjeta de la plantilla (140 × 90 mm) es mayor que las etiquetas "
                                        "A4-70x37-3x8 (70 × 37 mm)."));
    EXPECT_FALSE(hijo<QPushButton>(dialogo, "hoja_aceptar_boton")->isEnabled());
    // Cancelling keeps the last choice.
    QTest::mouseClick(dialogo->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_FALSE(cards::leer_eleccion(ajustes).en_hoja);
}

// Plays a printer with a known error, types in what it would have printed, and expects the editor
// to work that error out again and save it under a name.
TEST_F(DialogoHoja, UnaCalibracionNuevaDesdeLoMedido) {
    abrir();
    elegir("hoja_papel_combo", QStringLiteral("A4"));
    QTest::mouseClick(hijo<QPushButton>(dialogo, "hoja_calibracion_nueva_boton"), Qt::LeftButton);
    QPointer<QDialog> editor = dialogo->findChild<QDialog*>(QStringLiteral("dialogo_calibracion"));
    ASSERT_NE(editor, nullptr);
    // The test sheet is A4 landscape here: crosses at (10, 10) and (287, 200).
    const cards::Calibracion impresora{"", 1.0, -0.5, 99.0, 101.0};
    // Measured = scale × drawn + offset. In x, 10 prints at 0.99 × 10 + 1 = 10.9 and 287 at
    // 285.13. Going back, (285.13 − 10.9) / (287 − 10) = 0.99, and 10.9 − 9.9 = 1 mm. Two crosses
    // are needed because one alone cannot tell scale from offset.
    auto medido = [&](double x, double y) {
        return cards::PuntoMm{impresora.escala_x_pct / 100 * x + impresora.dx_mm,
                              impresora.escala_y_pct / 100 * y + impresora.dy_mm};
    };
    hijo<QDoubleSpinBox>(editor, "calibracion_medida_a_x_spin")->setValue(medido(10, 10).x);
    hijo<QDoubleSpinBox>(editor, "calibracion_medida_a_y_spin")->setValue(medido(10, 10).y);
    hijo<QDoubleSpinBox>(editor, "calibracion_medida_b_x_spin")->setValue(medido(287, 200).x);
    hijo<QDoubleSpinBox>(editor, "calibracion_medida_b_y_spin")->setValue(medido(287, 200).y);
    QTest::mouseClick(hijo<QPushButton>(editor, "calibracion_calcular_boton"), Qt::LeftButton);
    // The tolerance allows for the rounding of the spin boxes to their number of decimals.
    EXPECT_NEAR(hijo<QDoubleSpinBox>(editor, "calibracion_escala_x_spin")->value(), 99.0, 0.01);
    EXPECT_NEAR(hijo<QDoubleSpinBox>(editor, "calibracion_dy_spin")->value(), -0.5, 0.01);

    // No name: refused with a message, the editor stays.
    QTest::mouseClick(hijo<QPushButton>(editor, "calibracion_guardar_boton"), Qt::LeftButton);
    EXPECT_EQ(hijo<QLabel>(editor, "calibracion_error_label")->text(),
              QStringLiteral("La calibración necesita un nombre."));
    // The calculated values must have outlived the refusal: they are not typed again before this
    // second save.
    hijo<QLineEdit>(editor, "calibracion_nombre_entry")->setText(QStringLiteral("Mi láser"));
    QTest::mouseClick(hijo<QPushButton>(editor, "calibracion_guardar_boton"), Qt::LeftButton);
    // isNull() comes first because the editor may already be destroyed; it may also be hidden and
    // still waiting to be deleted.
    EXPECT_TRUE(editor.isNull() || !editor->isVisible());

    // The dialog picks the calibration just saved, without the user looking for it in the list.
    EXPECT_EQ(hijo<QComboBox>(dialogo, "hoja_calibracion_combo")->currentText(), QStringLiteral("Mi láser"));
    const auto guardada = cards::buscar_calibracion(ajustes, "Mi láser");
    ASSERT_TRUE(guardada.has_value());
    EXPECT_NEAR(guardada->dx_mm, 1.0, 0.01);
    EXPECT_NEAR(guardada->escala_y_pct, 101.0, 0.01);
    QTest::mouseClick(hijo<QPushButton>(dialogo, "hoja_aceptar_boton"), Qt::LeftButton);
    // The print choice stores the name alone; the figures are kept apart and found by that name.
    EXPECT_EQ(cards::leer_eleccion(ajustes).calibracion, "Mi láser");
}

// "Dúplex" matters only for a template with a back side: disabled otherwise,
// and the edge chosen is remembered for the job.
TEST_F(DialogoHoja, ElDuplexSoloConReverso) {
    // Needs two conditions, a template with a back and a sheet to print on. The first dialog has
    // just the sheet, the second starts with just the back and then gets both.
    abrir();
    elegir("hoja_papel_combo", QStringLiteral("A4"));
    auto* duplex = hijo<QComboBox>(dialogo, "hoja_duplex_combo");
    EXPECT_FALSE(duplex->isEnabled());
    EXPECT_FALSE(duplex->toolTip().isEmpty());

    contexto.reverso = true;
    abrir();
    // Looked up again because abrir() deleted the dialog that owned the earlier combo.
    duplex = hijo<QComboBox>(dialogo, "hoja_duplex_combo");
    EXPECT_FALSE(duplex->isEnabled());  // one card per page: no sheet to turn over
    elegir("hoja_papel_combo", QStringLiteral("A4"));
    ASSERT_TRUE(duplex->isEnabled());
    EXPECT_EQ(duplex->currentText(), QStringLiteral("Borde largo"));
    EXPECT_EQ(resumen(), QStringLiteral("4 por hoja (2 × 2, horizontal). 10 tarjetas: 3 hojas. Con reverso: a doble "
                                        "cara, volteando por el borde largo."));
    elegir("hoja_duplex_combo", QStringLiteral("Borde corto"));
    EXPECT_EQ(resumen(), QStringLiteral("4 por hoja (2 × 2, horizontal). 10 tarjetas: 3 hojas. Con reverso: a doble "
                                        "cara, volteando por el borde corto."));
    QTest::mouseClick(hijo<QPushButton>(dialogo, "hoja_aceptar_boton"), Qt::LeftButton);
    // The edge travels with the saved choice, and the dialog opened next must start from it and
    // not from "Borde largo".
    EXPECT_EQ(cards::leer_eleccion(ajustes).duplex, cards::Duplex::borde_corto);
    abrir();
    EXPECT_EQ(hijo<QComboBox>(dialogo, "hoja_duplex_combo")->currentText(), QStringLiteral("Borde corto"));
}

// The back's own offset, worked out from the back page's top-left cross
// with the front's scale, is saved with the calibration; unticked, none is.
TEST_F(DialogoHoja, ElDesplazamientoDelReversoSeGuardaConLaCalibracion) {
    // First saves a calibration with its own offset for the back, then edits it to take that
    // offset away, to see that both states reach the settings.
    abrir();
    elegir("hoja_papel_combo", QStringLiteral("A4"));
    QTest::mouseClick(hijo<QPushButton>(dialogo, "hoja_calibracion_nueva_boton"), Qt::LeftButton);
    QPointer<QDialog> editor = dialogo->findChild<QDialog*>(QStringLiteral("dialogo_calibracion"));
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(hijo<QLabel>(editor, "calibracion_reverso_ayuda_label")->text().isEmpty());
    auto* propio = hijo<QCheckBox>(editor, "calibracion_reverso_check");
    auto* calcular = hijo<QPushButton>(editor, "calibracion_calcular_reverso_boton");
    EXPECT_FALSE(propio->isChecked());
    EXPECT_FALSE(calcular->isEnabled());
    // A front scale other than 100 makes the scale matter: had the calculation ignored it, the
    // offset in x would come out as 7.9 − 10 = −2.1, outside the tolerance below.
    hijo<QDoubleSpinBox>(editor, "calibracion_escala_x_spin")->setValue(99);
    propio->setChecked(true);
    ASSERT_TRUE(calcular->isEnabled());
    // Cross at (10, 10) on the back, measured 2 mm left and 1 mm lower.
    hijo<QDoubleSpinBox>(editor, "calibracion_medida_reverso_x_spin")->setValue(0.99 * 10 - 2);
    hijo<QDoubleSpinBox>(editor, "calibracion_medida_reverso_y_spin")->setValue(10 + 1);
    QTest::mouseClick(calcular, Qt::LeftButton);
    // The cross was measured at 0.99 × 10 − 2 = 7.9. Its place by scale alone is 9.9, which leaves
    // −2. In y the scale is still 100, so 11 − 10 = 1.
    EXPECT_NEAR(hijo<QDoubleSpinBox>(editor, "calibracion_dx_reverso_spin")->value(), -2, 0.01);
    EXPECT_NEAR(hijo<QDoubleSpinBox>(editor, "calibracion_dy_reverso_spin")->value(), 1, 0.01);
    hijo<QLineEdit>(editor, "calibracion_nombre_entry")->setText(QStringLiteral("Dúplex"));
    QTest::mouseClick(hijo<QPushButton>(editor, "calibracion_guardar_boton"), Qt::LeftButton);
    const auto guardada = cards::buscar_calibracion(ajustes, "Dúplex");
    ASSERT_TRUE(guardada.has_value());
    // ASSERT because the two lines that follow read through the optional.
    ASSERT_TRUE(guardada->desplazamiento_reverso.has_value());
    EXPECT_NEAR(guardada->desplazamiento_reverso->x, -2, 0.01);
    EXPECT_NEAR(guardada->desplazamiento_reverso->y, 1, 0.01);

    // Edited again and unticked: the back takes the front's offset.
    QTest::mouseClick(hijo<QPushButton>(dialogo, "hoja_calibracion_editar_boton"), Qt::LeftButton);
    // The first editor closed when it was saved, so this finds the new one, opened on the
    // calibration selected in the combo.
    editor = dialogo->findChild<QDialog*>(QStringLiteral("dialogo_calibracion"));
    ASSERT_NE(editor, nullptr);
    // Must be ticked for the next step to mean anything: unticking a box that was already clear
    // would prove nothing about removing the offset.
    ASSERT_TRUE(hijo<QCheckBox>(editor, "calibracion_reverso_check")->isChecked());
    hijo<QCheckBox>(editor, "calibracion_reverso_check")->setChecked(false);
    QTest::mouseClick(hijo<QPushButton>(editor, "calibracion_guardar_boton"), Qt::LeftButton);
    // Absent is not the same as an offset of 0, 0: absent means that the back follows the front.
    EXPECT_FALSE(cards::buscar_calibracion(ajustes, "Dúplex")->desplazamiento_reverso.has_value());
}

}  // namespace

// "Hoja de prueba…" writes the test sheet of the paper as chosen and turned,
// and says where; with one card per page there is no paper to test.
TEST_F(DialogoHoja, HojaDePruebaDelPapelElegido) {
    pruebas::DialogosGuion dialogos;
    // The dialog asks for the file and reports the result through these scripted dialogs; it takes
    // the pointer from contexto, so it must be set before abrir().
    contexto.dialogos = &dialogos;
    abrir();
    auto* prueba = hijo<QPushButton>(dialogo, "hoja_prueba_boton");
    EXPECT_FALSE(prueba->isEnabled());
    elegir("hoja_papel_combo", QStringLiteral("A4"));
    ASSERT_TRUE(prueba->isEnabled());
    const auto ruta = tmp / "prueba.pdf";
    // Queued first, because the click below asks for the path while it is being handled. The PDF
    // is read right after it, so the writing must also finish within the click.
    dialogos.responder_ruta(cards::ruta_a_utf8(ruta));
    QTest::mouseClick(prueba, Qt::LeftButton);
    const pruebas::PdfLeido pdf = pruebas::leer_pdf(ruta);
    ASSERT_EQ(pdf.paginas.size(), 1u);
    // 140 x 90 mm cards sit two by two on A4 turned landscape.
    EXPECT_NEAR(pdf.paginas[0].ancho, 297 * 72 / 25.4, 0.01);
    // PDF sizes are in points, 72 to the inch of 25.4 mm: 210 mm is 595.28 points and 297 mm is
    // 841.89.
    EXPECT_NEAR(pdf.paginas[0].alto, 210 * 72 / 25.4, 0.01);
    const auto mostrados = dialogos.mostrados();
    // Exactly two also means that no error was shown. ASSERT because the next lines read the
    // second entry.
    ASSERT_EQ(mostrados.size(), 2u);  // the chooser, then where it went
    EXPECT_EQ(mostrados[1].titulo, "Hoja de prueba");
    // Looks for the file name alone, since the folder in the message may be written in another
    // form than in the test.
    EXPECT_NE(mostrados[1].texto.find("prueba.pdf"), std::string::npos);
}
