// "QSOs a imprimir" with real widgets: filters change what will print, a tick
// leaves a QSO out, and a log of 100,000 QSOs loads and filters.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "carpeta_temporal.h"
#include "dialogo_qsos.h"
#include "dialogos_guion.h"
#include "modelo_qsos.h"
#include "hijo.h"

namespace {

using app::EleccionQsos;
using cards::Qso;

// The five QSOs carry the statuses Y, R, none, Q and N in turn, so Pendientes keeps indices 1, 2
// and 3. Two share the call DL1AA, which is what makes the number of cards depend on the group
// size. The tests name these positions in excluidas and indices, so an entry inserted or moved
// here changes their expected numbers.
std::vector<Qso> log_pequeno() {
    return {
        {{"CALL", "EA4XX"}, {"QSO_DATE", "20240105"}, {"TIME_ON", "1234"}, {"BAND", "20M"}, {"MODE", "SSB"}, {"QSL_SENT", "Y"}},
        {{"CALL", "DL1AA"}, {"QSO_DATE", "20240210"}, {"TIME_ON", "080000"}, {"BAND", "40m"}, {"MODE", "MFSK"}, {"SUBMODE", "FT4"}, {"QSL_SENT", "R"}, {"QSL_SENT_VIA", "b"}},
        {{"CALL", "DL1AA"}, {"QSO_DATE", "20240211"}, {"BAND", "20M"}, {"MODE", "CW"}},
        {{"CALL", "F5ZZ"}, {"QSO_DATE", "20240301"}, {"BAND", "15M"}, {"MODE", "FT8"}, {"QSL_SENT", "Q"}, {"QSL_SENT_VIA", "D"}},
        {{"CALL", "G3AB"}, {"QSO_DATE", "20240401"}, {"BAND", "20M"}, {"MODE", "FT8"}, {"QSL_SENT", "N"}},
    };
}

// Each test gets its own log, scripted dialogs and recorded choice. A test that needs another log
// replaces qsos before abrir, and abrir comes before the widget helpers, since they look inside
// the open dialog.
class DialogoQsos : public ::testing::Test {
protected:
    std::vector<Qso> qsos = log_pequeno();
    pruebas::DialogosGuion dialogos;
    // Filled by the aceptar callback alone, so an empty value after Cancelar shows that no choice
    // was handed over.
    std::optional<EleccionQsos> elegida;
    // A QPointer turns null when its dialog is deleted, so a test can delete one and open another,
    // and TearDown can still delete it: deleting null does nothing.
    QPointer<QDialog> dialogo;

    // show() returns at once instead of running a modal loop, which lets the test go on and drive
    // the widgets. A dialog opened earlier is not deleted here, so a test that opens two deletes
    // the first itself before its pointer is overwritten.
    void abrir(EleccionQsos inicial = {}, long long tamano = 1) {
        app::ContextoDialogoQsos c;
        c.qsos = &qsos;
        c.tamano_grupo = tamano;
        c.dialogos = &dialogos;
        c.inicial = std::move(inicial);
        c.aceptar = [this](const EleccionQsos& e) { elegida = e; };
        dialogo = app::crear_dialogo_qsos(nullptr, c);
        dialogo->show();
    }
    // Runs before the fixture's members are destroyed, so the dialog goes while qsos and dialogos,
    // whose addresses it was given, still exist.
    void TearDown() override { delete dialogo; }

    template <typename W>
    W* w(const char* nombre) {
        return pruebas::hijo<W>(dialogo, nombre);
    }
    QString cuentas() { return w<QLabel>("cuentas_label")->text(); }
    QAbstractItemModel* modelo() { return w<QTableView>("qsos_table")->model(); }
    // Reads the display text through the view's model, so the result follows the current filters
    // and order, with unticked rows included.
    QStringList columna(int c) {
        QStringList r;
        for (int i = 0; i < modelo()->rowCount(); ++i) r << modelo()->index(i, c).data().toString();
        return r;
    }
};

TEST_F(DialogoQsos, ShowsEveryQsoInPrintOrderWithCounts) {
    abrir({}, 1);
    EXPECT_EQ(dialogo->windowTitle(), QStringLiteral("QSOs a imprimir"));
    EXPECT_EQ(cuentas(), QStringLiteral("5 QSOs \u00b7 5 tarjetas"));
    // The default order is by call, so table rows and log positions differ: EA4XX is index 0 in
    // the log but row 2 here.
    EXPECT_EQ(columna(0), (QStringList{"DL1AA", "DL1AA", "EA4XX", "F5ZZ", "G3AB"}));
    QStringList cabeceras;
    for (int c = 0; c < modelo()->columnCount(); ++c) cabeceras << modelo()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(cabeceras, (QStringList{"Indicativo", "Fecha", "Hora", "Banda", "Modo", "Estado", "Vía", "Repetida"}));
    // DL1AA's FT4 QSO: the date, the time, the band in capitals, the submode, status and route.
    QStringList fila;
    for (int c = 0; c < modelo()->columnCount(); ++c) fila << modelo()->index(0, c).data().toString();
    EXPECT_EQ(fila, (QStringList{"DL1AA", "2024-02-10", "08:00", "40M", "FT4", "R", "B", ""}));
    delete dialogo;
    // With two QSOs per card DL1AA's pair shares one, which gives 1 + 1 + 1 + 1 = 4 cards instead
    // of 5.
    abrir({}, 2);
    EXPECT_EQ(cuentas(), QStringLiteral("5 QSOs \u00b7 4 tarjetas"));
}

TEST_F(DialogoQsos, FiltersChangeTheListAndTheCounts) {
    abrir();
    w<QCheckBox>("pendientes_check")->setChecked(true);
    // R, Q and a missing QSL_SENT count as pending; EA4XX (Y) and G3AB (N) drop out.
    EXPECT_EQ(columna(0), (QStringList{"DL1AA", "DL1AA", "F5ZZ"}));
    EXPECT_EQ(cuentas(), QStringLiteral("3 QSOs \u00b7 3 tarjetas"));
    w<QCheckBox>("via_b_check")->setChecked(true);
    w<QCheckBox>("via_sin_check")->setChecked(true);
    // The route boxes add up: B keeps the FT4 QSO, the "sin" box keeps the CW one, which has no
    // route, and F5ZZ's D matches neither.
    EXPECT_EQ(columna(0), (QStringList{"DL1AA", "DL1AA"}));
    QTest::keyClicks(w<QLineEdit>("bandas_entry"), "20m");
    EXPECT_EQ(columna(1), (QStringList{"2024-02-11"}));
    EXPECT_EQ(cuentas(), QStringLiteral("1 QSO \u00b7 1 tarjeta"));

    // A filter that leaves nothing says which one, and nothing can be accepted.
    QTest::keyClicks(w<QLineEdit>("modos_entry"), "RTTY");
    EXPECT_EQ(modelo()->rowCount(), 0);
    EXPECT_EQ(cuentas(), QStringLiteral("El filtro de modos (RTTY) deja la lista sin QSOs."));
    EXPECT_FALSE(w<QPushButton>("aceptar_btn")->isEnabled());
    w<QLineEdit>("modos_entry")->clear();
    EXPECT_TRUE(w<QPushButton>("aceptar_btn")->isEnabled());

    // A date that is not one is shown and ignored; a valid one filters.
    w<QLineEdit>("bandas_entry")->clear();
    w<QCheckBox>("pendientes_check")->setChecked(false);
    w<QCheckBox>("via_b_check")->setChecked(false);
    w<QCheckBox>("via_sin_check")->setChecked(false);
    // Seven digits are not a full date, so all five rows stay and the box is given a style. The
    // "1" typed next completes 20240211, an inclusive limit: DL1AA's QSO of that day stays and the
    // one of the day before goes.
    QTest::keyClicks(w<QLineEdit>("desde_entry"), "2024021");
    EXPECT_EQ(modelo()->rowCount(), 5);
    EXPECT_FALSE(w<QLineEdit>("desde_entry")->styleSheet().isEmpty());
    QTest::keyClicks(w<QLineEdit>("desde_entry"), "1");
    EXPECT_EQ(columna(0), (QStringList{"DL1AA", "F5ZZ", "G3AB"}));
    EXPECT_TRUE(w<QLineEdit>("desde_entry")->styleSheet().isEmpty());

    // Calls match whatever their case, and the result keeps the print order, not the order typed.
    QTest::keyClicks(w<QLineEdit>("indicativos_entry"), "g3ab, f5zz");
    EXPECT_EQ(columna(0), (QStringList{"F5ZZ", "G3AB"}));
}

TEST_F(DialogoQsos, UntickedQsosAreLeftOutOfTheChoice) {
    abrir({}, 3);
    EXPECT_EQ(cuentas(), QStringLiteral("5 QSOs \u00b7 4 tarjetas"));
    // Untick EA4XX (row 2).
    const QModelIndex ea4xx = modelo()->index(2, 0);
    ASSERT_EQ(ea4xx.data().toString(), QStringLiteral("EA4XX"));
    EXPECT_TRUE(modelo()->setData(ea4xx, Qt::Unchecked, Qt::CheckStateRole));
    // DL1AA's two QSOs fit on one card, so without EA4XX there are three: DL1AA, F5ZZ and G3AB.
    EXPECT_EQ(cuentas(), QStringLiteral("4 QSOs \u00b7 3 tarjetas"));
    EXPECT_EQ(modelo()->rowCount(), 5) << "the row stays, unticked";
    EXPECT_EQ(ea4xx.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    // The tick survives a change of filter that hides the row and shows it again.
    w<QComboBox>("orden_combo")->setCurrentIndex(1);
    QTest::keyClicks(w<QLineEdit>("bandas_entry"), "40M");
    w<QLineEdit>("bandas_entry")->clear();
    EXPECT_EQ(cuentas(), QStringLiteral("4 QSOs \u00b7 3 tarjetas"));

    QTest::mouseClick(w<QPushButton>("aceptar_btn"), Qt::LeftButton);
    ASSERT_TRUE(elegida.has_value());
    // Exclusions are positions in qsos, not table rows, so they still point at the same QSO after
    // the order changes: EA4XX was unticked at row 2 and is reported as 0.
    EXPECT_EQ(elegida->excluidas, std::vector<std::size_t>{0});
    EXPECT_EQ(elegida->orden, cards::OrdenQsl::ruta);
    // By route: DL1AA (DL1), F5ZZ (F5), G3AB (G3).
    EXPECT_EQ(elegida->indices, (std::vector<std::size_t>{1, 2, 3, 4}));
}

TEST_F(DialogoQsos, ReopensWithTheEarlierChoiceAndReadsCallsFromAFile) {
    EleccionQsos antes;
    antes.filtro.responder = true;
    antes.filtro.vias = {"D"};
    antes.filtro.desde = "20240101";
    antes.orden = cards::OrdenQsl::dxcc;
    // Index 3 is F5ZZ, the one QSO in the log with route D.
    antes.excluidas = {3};
    abrir(antes);
    EXPECT_TRUE(w<QCheckBox>("responder_check")->isChecked());
    EXPECT_TRUE(w<QCheckBox>("via_d_check")->isChecked());
    EXPECT_FALSE(w<QCheckBox>("via_b_check")->isChecked());
    EXPECT_EQ(w<QLineEdit>("desde_entry")->text(), QStringLiteral("20240101"));
    EXPECT_EQ(w<QComboBox>("orden_combo")->currentText(), QStringLiteral("Por entidad DXCC"));
    // Route D and the start date still apply, and F5ZZ alone meets both. Its row is listed but
    // unticked, so the label counts zero instead of naming a filter that empties the list.
    w<QCheckBox>("responder_check")->setChecked(false);
    EXPECT_EQ(cuentas(), QStringLiteral("0 QSOs \u00b7 0 tarjetas")) << "F5ZZ is unticked";

    pruebas::CarpetaTemporal tmp;
    pruebas::escribir_archivo(tmp / "calls.txt", "ea4xx\r\ng3ab\r\n");
    // Neither call in the file has a route, so with D still ticked the list would be empty.
    w<QCheckBox>("via_d_check")->setChecked(false);
    // The answer is queued before the click, because the button asks for the path while the click
    // is being handled.
    dialogos.responder_ruta((tmp / "calls.txt").string());
    QTest::mouseClick(w<QPushButton>("indicativos_archivo_btn"), Qt::LeftButton);
    EXPECT_EQ(w<QLineEdit>("indicativos_entry")->text(), QStringLiteral("EA4XX G3AB"));
    EXPECT_EQ(columna(0), (QStringList{"EA4XX", "G3AB"}));

    // A folder cannot be read as a list of calls: an error is shown and the box keeps the calls it
    // had.
    dialogos.responder_ruta(tmp.ruta().string());
    QTest::mouseClick(w<QPushButton>("indicativos_archivo_btn"), Qt::LeftButton);
    EXPECT_EQ(dialogos.mostrados().back().tipo, "error");
    EXPECT_EQ(w<QLineEdit>("indicativos_entry")->text(), QStringLiteral("EA4XX G3AB"));
    QTest::mouseClick(w<QPushButton>("cancelar_btn"), Qt::LeftButton);
    EXPECT_FALSE(elegida.has_value());
}

// Cards sent to EA4XX (20M SSB) and DL1AA (its band only in FREQ).
std::vector<Qso> log_repetidas() {
    // Index 1 repeats index 0 in call, band and mode, despite its lower case; index 2 repeats it
    // in call only. Index 4 repeats index 3, since 7.074 MHz lies in the 40M band. Index 5 repeats
    // nothing.
    return {
        {{"CALL", "EA4XX"}, {"BAND", "20M"}, {"MODE", "SSB"}, {"QSL_SENT", "Y"}},
        {{"CALL", "ea4xx"}, {"BAND", "20M"}, {"MODE", "SSB"}, {"QSL_SENT", "R"}},
        {{"CALL", "EA4XX"}, {"BAND", "40M"}, {"MODE", "SSB"}},
        {{"CALL", "DL1AA"}, {"FREQ", "7.074"}, {"MODE", "FT8"}, {"QSL_SENT", "Y"}},
        {{"CALL", "DL1AA"}, {"BAND", "40M"}, {"MODE", "FT8"}, {"QSL_SENT", "N"}},
        {{"CALL", "G3AB"}, {"BAND", "20M"}, {"MODE", "CW"}},
    };
}

TEST_F(DialogoQsos, RepeatsShownLeftOutAndCountedAndNKeptOnRequest) {
    qsos = log_repetidas();
    abrir();
    const int repetida = app::ModeloQsos::repetida;
    EXPECT_EQ(modelo()->headerData(repetida, Qt::Horizontal).toString(), QStringLiteral("Repetida"));
    // By call: DL1AA's two, EA4XX's three, G3AB.
    EXPECT_EQ(columna(repetida), (QStringList{"", "Sí: modo", "", "Sí: modo", "Sí: indicativo", ""}));
    EXPECT_EQ(modelo()->index(1, repetida).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Ya se envió una tarjeta a este indicativo en esta banda y modo."));

    auto* pendientes = w<QCheckBox>("pendientes_check");
    auto* incluir_n = w<QCheckBox>("incluir_n_check");
    auto* sin_repetidas = w<QCheckBox>("sin_repetidas_check");
    auto* clave = w<QComboBox>("repetidas_combo");
    EXPECT_EQ(incluir_n->text(), QStringLiteral("También N"));
    EXPECT_EQ(incluir_n->toolTip(),
              QStringLiteral("Con Pendientes, también QSL_SENT N. ADIF dice que N es «no enviar», pero algunos "
                             "programas de log escriben N para «aún no enviada»."));
    EXPECT_FALSE(incluir_n->isEnabled()) << "N only widens Pendientes";
    EXPECT_FALSE(clave->isEnabled());
    EXPECT_EQ(clave->count(), 3);
    EXPECT_EQ(clave->itemText(2), QStringLiteral("Indicativo, banda y modo"));

    pendientes->setChecked(true);
    EXPECT_TRUE(incluir_n->isEnabled());
    EXPECT_EQ(columna(0), (QStringList{"ea4xx", "EA4XX", "G3AB"}));
    incluir_n->setChecked(true);
    // N adds index 4 to the pending 1, 2 and 5.
    EXPECT_EQ(columna(0), (QStringList{"DL1AA", "ea4xx", "EA4XX", "G3AB"}));
    EXPECT_EQ(cuentas(), QStringLiteral("4 QSOs \u00b7 4 tarjetas"));

    // The order matters: the loop ends on combo index 1, banda, which the counts and the accepted
    // filter further down rely on. Of the four QSOs listed, matching by call drops 4, 1 and 2 and
    // leaves G3AB; by band, or by band and mode, only 4 and 1 go.
    const std::pair<int, QString> niveles[] = {
        {0, QStringLiteral("1 QSO \u00b7 1 tarjeta \u00b7 3 repetidas fuera")},
        {2, QStringLiteral("2 QSOs \u00b7 2 tarjetas \u00b7 2 repetidas fuera")},
        {1, QStringLiteral("2 QSOs \u00b7 2 tarjetas \u00b7 2 repetidas fuera")},
    };
    sin_repetidas->setChecked(true);
    EXPECT_TRUE(clave->isEnabled());
    for (const auto& [nivel, texto] : niveles) {
        SCOPED_TRACE(nivel);
        clave->setCurrentIndex(nivel);
        EXPECT_EQ(cuentas(), texto);
    }
    EXPECT_EQ(columna(0), (QStringList{"EA4XX", "G3AB"}));
    pendientes->setChecked(false);
    EXPECT_FALSE(incluir_n->isEnabled());
    // All six QSOs are candidates again, sent ones included, and repeats 1 and 4 are still left
    // out: 6 - 2 = 4.
    EXPECT_EQ(cuentas(), QStringLiteral("4 QSOs \u00b7 4 tarjetas \u00b7 2 repetidas fuera"));

    QTest::mouseClick(w<QPushButton>("aceptar_btn"), Qt::LeftButton);
    ASSERT_TRUE(elegida.has_value());
    EXPECT_EQ(elegida->filtro.sin_repetidas, cards::Repetida::banda);
    EXPECT_FALSE(elegida->filtro.incluir_n) << "without Pendientes, N is not asked for";
    EXPECT_EQ(elegida->indices, (std::vector<std::size_t>{3, 0, 2, 5}));

    // The widget pointers fetched above die with this dialog, so the checks after reopening look
    // each widget up again.
    delete dialogo;
    EleccionQsos antes;
    antes.filtro.pendientes = antes.filtro.incluir_n = true;
    antes.filtro.sin_repetidas = cards::Repetida::modo;
    abrir(antes);
    EXPECT_TRUE(w<QCheckBox>("incluir_n_check")->isChecked());
    EXPECT_TRUE(w<QCheckBox>("sin_repetidas_check")->isChecked());
    EXPECT_EQ(w<QComboBox>("repetidas_combo")->currentText(), QStringLiteral("Indicativo, banda y modo"));
    EXPECT_EQ(cuentas(), QStringLiteral("2 QSOs \u00b7 2 tarjetas \u00b7 2 repetidas fuera"));
}

TEST_F(DialogoQsos, AHundredThousandRowsLoadScrollAndFilter) {
    const char* bandas[] = {"20M", "40M", "15M", "10M"};
    qsos.clear();
    // Calls 0 to 9999 get four QSOs and calls 10000 to 29999 get three. At three per card that is
    // 10,000 × 2 + 20,000 × 1 = 40,000 cards.
    for (int i = 0; i < 100000; ++i)
        qsos.push_back({{"CALL", "EA1A" + std::to_string(i % 30000)},
                        {"QSO_DATE", "20240101"}, {"BAND", bandas[i % 4]}, {"MODE", "FT8"},
                        {"QSL_SENT", i % 2 ? "Y" : "R"}});
    abrir({}, 3);
    EXPECT_EQ(modelo()->rowCount(), 100000);
    EXPECT_EQ(cuentas(), QStringLiteral("100.000 QSOs \u00b7 40.000 tarjetas"));
    QTableView* tabla = w<QTableView>("qsos_table");
    tabla->scrollToBottom();
    // Lets pending layout and scroll events run before the scroll bar is read.
    QTest::qWait(10);
    EXPECT_EQ(tabla->verticalScrollBar()->value(), tabla->verticalScrollBar()->maximum());
    w<QCheckBox>("pendientes_check")->setChecked(true);
    QTest::keyClicks(w<QLineEdit>("bandas_entry"), "20M");
    // 20M falls on multiples of 4, which are even and so have status R: Pendientes removes none of
    // them.
    EXPECT_EQ(modelo()->rowCount(), 25000);
    // 30000 is a multiple of 4, so these rows hold 7,500 calls: 2,500 with four QSOs and 5,000
    // with three, or 5,000 + 5,000 cards.
    EXPECT_EQ(cuentas(), QStringLiteral("25.000 QSOs \u00b7 10.000 tarjetas"));
}

}  // namespace
