// Fixed texts and lines in the editor, the preview with a log's first card,
// and the add-field list that offers every ADIF field.

#include <gmock/gmock.h>

#include <QAbstractSpinBox>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QGraphicsItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "adif/log_leido.h"
#include "editor_prueba.h"
#include "estado_editor.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/plantilla.h"
#include "tabla_campos.h"
#include "textos_lineas.h"
#include "vista_previa.h"

using pruebas::procesar;

namespace {

// A template in Save's form, with fixed texts and lines after the fields.
std::string con_fijos() {
    // Parsing and serialising again gives the text exactly as the editor writes it, so a test can
    // compare a saved file with it byte by byte. The second text leaves out its font and size on
    // purpose.
    const cards::Plantilla p = cards::parsear_plantilla(R"({
  "nombre": "Con textos",
  "tamaño_mm": [140.0, 90.0],
  "fondo": "",
  "imprimir_etiquetas": false,
  "posicion_etiqueta": "arriba",
  "qso_group_size": 2,
  "qso_spacing_mm": 7.0,
  "campos": {"CALL": {"x_mm": 60.0, "y_mm": 20.0, "font": "Helvetica-Bold", "size": 16}},
  "textos": [{"texto": "Confirmando QSO con", "x_mm": 10.0, "y_mm": 20.0, "font": "Times-Bold", "size": 12},
             {"texto": "73", "x_mm": 100.5, "y_mm": 80}],
  "lineas": [{"x1_mm": 10.0, "y1_mm": 24.0, "x2_mm": 130.0, "y2_mm": 24.0, "grosor_pt": 1.5}]
})");
    return cards::serializar_plantilla(p);
}

class Fijos : public pruebas::EditorPrueba {
protected:
    // Filters the scene by the role stored in each item. The ascending order puts the lowest item
    // first, so positions in the result follow the stacking.
    std::vector<QGraphicsItem*> items(const QString& rol) {
        std::vector<QGraphicsItem*> r;
        auto* vista = hijo<QGraphicsView>("preview_canvas");
        for (QGraphicsItem* i : vista->scene()->items(Qt::AscendingOrder))
            if (i->data(editor::DATO_ROL_ITEM).toString() == rol) r.push_back(i);
        return r;
    }
    // Items of the role that are not plain text items are skipped, so the list can be shorter than
    // what items() returns.
    QStringList textos_de(const QString& rol) {
        QStringList r;
        for (QGraphicsItem* i : items(rol))
            if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(i)) r << t->text();
        return r;
    }
    // Looks the state up on each call, so it follows the window when a test opens another editor.
    editor::EstadoEditor& estado() { return *editor::estado_de(ventana); }

    // Presses the button and searches the dialog under the editor window. A missing dialog or
    // table gives null after a recorded failure, so callers assert the result before using it.
    QTableWidget* abrir_ventana_fijos(const char* tabla) {
        pulsar("textos_lineas_btn");
        auto* dialogo = ventana->findChild<QWidget*>(QLatin1String(editor::NOMBRE_VENTANA_FIJOS));
        EXPECT_TRUE(dialogo && dialogo->isVisible());
        return dialogo ? dialogo->findChild<QTableWidget*>(QLatin1String(tabla)) : nullptr;
    }
};

TEST_F(Fijos, CargarYGuardarLosConservaByteAByte) {
    const std::string original = con_fijos();
    cargar(escribir_plantilla("con.json", original));
    ASSERT_EQ(dialogos.mostrados().back().tipo, "info");
    EXPECT_EQ(textos_de(QStringLiteral("texto_fijo")), (QStringList{"Confirmando QSO con", "73"}));
    ASSERT_EQ(items(QStringLiteral("linea")).size(), 1u);
    // The index stored in an item is its place in the template's own list, counted separately for
    // texts and lines: the only line has 0, and the second text has 1.
    EXPECT_EQ(items(QStringLiteral("linea"))[0]->data(editor::DATO_INDICE_ITEM).toInt(), 0);
    EXPECT_EQ(items(QStringLiteral("texto_fijo"))[1]->data(editor::DATO_INDICE_ITEM).toInt(), 1);
    // Under the fields: the fixed items are stacked below the field's value.
    auto* vista = hijo<QGraphicsView>("preview_canvas");
    // Lowest first, so a smaller position in this list means drawn underneath.
    const auto pila = vista->scene()->items(Qt::AscendingOrder);
    EXPECT_LT(pila.indexOf(items(QStringLiteral("texto_fijo"))[0]), pila.indexOf(items(QStringLiteral("valor"))[0]));

    // Save writes back to the file loaded.
    pulsar("guardar_btn");
    EXPECT_EQ(pruebas::leer_archivo(tmp / "con.json"), original);

    // A template without them comes back without them.
    cards::Plantilla sin = cards::parsear_plantilla(original);
    // The keys are removed, not left as empty lists, to show that saving does not add "textos" or
    // "lineas" to a template that never had them.
    sin.erase("textos");
    sin.erase("lineas");
    const std::string texto_sin = cards::serializar_plantilla(sin);
    cargar(escribir_plantilla("sin.json", texto_sin));
    EXPECT_TRUE(items(QStringLiteral("texto_fijo")).empty());
    EXPECT_TRUE(items(QStringLiteral("linea")).empty());
    pulsar("guardar_btn");
    EXPECT_EQ(pruebas::leer_archivo(tmp / "sin.json"), texto_sin);
}

TEST_F(Fijos, LaVentanaAnadeEditaYQuita) {
    QTableWidget* textos = abrir_ventana_fijos("textos_tabla");
    ASSERT_TRUE(textos);
    // Opening the window must not count as a change; only the added row does, as checked below.
    EXPECT_FALSE(editor::cambios_sin_guardar(ventana));
    pulsar("anadir_texto_btn");
    ASSERT_EQ(textos->rowCount(), 1);
    EXPECT_EQ(textos->item(0, 0)->text(), QStringLiteral("73"));
    EXPECT_TRUE(editor::cambios_sin_guardar(ventana));
    EXPECT_EQ(textos_de(QStringLiteral("texto_fijo")), QStringList{"73"});

    // Kept from before the edit, to show later that a larger x moves the drawn item to the right.
    const QPointF antes = items(QStringLiteral("texto_fijo"))[0]->pos();
    // Setting the text of a cell raises the table's change signal, as an edit by the user does, so
    // the document and the preview have to follow.
    textos->item(0, 0)->setText(QStringLiteral("PSE QSL TNX"));
    textos->item(0, 1)->setText(QStringLiteral("25"));
    procesar();
    EXPECT_EQ(estado().documento.valores().anverso.textos[0]["texto"], "PSE QSL TNX");
    EXPECT_EQ(estado().documento.valores().anverso.textos[0]["x_mm"], 25.0);
    EXPECT_EQ(textos_de(QStringLiteral("texto_fijo")), QStringList{"PSE QSL TNX"});
    EXPECT_GT(items(QStringLiteral("texto_fijo"))[0]->pos().x(), antes.x());

    // A value that is not a number is refused naming its column, and undone.
    textos->item(0, 4)->setText(QStringLiteral("grande"));
    procesar();
    // A copy of the latest dialog; the list can grow with the next refusal.
    const auto d = dialogos.mostrados().back();
    EXPECT_EQ(d.titulo, "Valor inválido");
    EXPECT_THAT(d.texto, ::testing::StartsWith("No es un número entero válido en 'Tamaño'"));
    // The refused text is rolled back in the cell and never reaches the document: both still hold
    // 10.
    EXPECT_EQ(textos->item(0, 4)->text(), QStringLiteral("10"));
    EXPECT_EQ(estado().documento.valores().anverso.textos[0]["size"], 10);

    // The same window holds both tables, so it does not have to be opened again.
    auto* lineas = ventana->findChild<QTableWidget*>(QStringLiteral("lineas_tabla"));
    pulsar("anadir_linea_btn");
    ASSERT_EQ(lineas->rowCount(), 1);
    EXPECT_EQ(items(QStringLiteral("linea")).size(), 1u);
    // Zero is a well-formed number, so this passes the number check and is stopped by the range
    // rule, with its own message.
    lineas->item(0, 4)->setText(QStringLiteral("0"));
    procesar();
    EXPECT_EQ(dialogos.mostrados().back().texto, "«Grosor (pt)»: el grosor debe ser mayor que 0.");

    // The remove button acts on the selected row, so the selection comes first.
    textos->selectRow(0);
    pulsar("quitar_texto_btn");
    EXPECT_EQ(textos->rowCount(), 0);
    EXPECT_TRUE(items(QStringLiteral("texto_fijo")).empty());
    EXPECT_TRUE(estado().documento.valores().anverso.textos.empty());
}

TEST_F(Fijos, LosSettersMuevenYLaTablaLosSigue) {
    cargar(escribir_plantilla("con.json", con_fijos()));
    QTableWidget* textos = abrir_ventana_fijos("textos_tabla");
    ASSERT_TRUE(textos);
    const QPointF antes = items(QStringLiteral("texto_fijo"))[0]->pos();
    editor::mover_texto_fijo(estado(), 0, 20.5, 30.0);
    EXPECT_EQ(textos->item(0, 1)->text(), QStringLiteral("20.5"));
    EXPECT_EQ(textos->item(0, 2)->text(), QStringLiteral("30.0"));
    EXPECT_TRUE(editor::cambios_sin_guardar(ventana));
    const QPointF despues = items(QStringLiteral("texto_fijo"))[0]->pos();
    // The template is 140 mm wide and the scene spans it, so this is the current scale. At a scene
    // width of 700 it would be 5 pixels per mm, and a move of 10.5 mm would be 52.5 pixels.
    const double px_por_mm = hijo<QGraphicsView>("preview_canvas")->scene()->sceneRect().width() / 140.0;
    // The text goes from x 10.0 to 20.5 and from y 20.0 to 30.0, hence 10.5 and 10.0 mm.
    EXPECT_NEAR(despues.x() - antes.x(), 10.5 * px_por_mm, 0.01);
    EXPECT_NEAR(despues.y() - antes.y(), 10.0 * px_por_mm, 0.01);

    // Takes an offset, unlike mover_texto_fijo(), which takes the new position. Both ends shift
    // alike: 10 - 2 = 8, 130 - 2 = 128 and 24 + 1.5 = 25.5.
    editor::mover_linea(estado(), 0, -2.0, 1.5);
    EXPECT_EQ(estado().documento.valores().anverso.lineas[0]["x1_mm"], 8.0);
    EXPECT_EQ(estado().documento.valores().anverso.lineas[0]["x2_mm"], 128.0);
    EXPECT_EQ(estado().documento.valores().anverso.lineas[0]["y2_mm"], 25.5);
    editor::mover_linea(estado(), 7, 1, 1);  // no such line: nothing happens
    EXPECT_EQ(estado().documento.valores().anverso.lineas.size(), 1u);
}

TEST_F(Fijos, VistaConElLogMuestraLaPrimeraTarjetaDelTrabajo) {
    // Sorted by call sign as the job sorts them: EA1AAA's first two QSOs.
    const auto log = tmp / "log.adi";
    // ZZ9ZZ comes first in the file but last by call sign, so a preview that took the file's order
    // would show the wrong card.
    pruebas::escribir_archivo(log, "<EOH>\n"
                                   "<CALL:5>ZZ9ZZ <BAND:3>20M <EOR>\n"
                                   "<CALL:6>EA1AAA <BAND:3>40M <EOR>\n"
                                   "<CALL:6>EA1AAA <BAND:3>15M <EOR>\n"
                                   "<CALL:6>EA1AAA <BAND:3>10M <EOR>\n");
    cargar(escribir_plantilla("p.json", R"({"nombre": "P", "tamaño_mm": [140, 90], "qso_group_size": 2,
        "campos": {"CALL": {"x_mm": 10, "y_mm": 10}, "BAND": {"x_mm": 10, "y_mm": 30}}})"));
    // Sample values, before any log is used: the call sign once, and the band once for each of the
    // two rows of the group.
    EXPECT_EQ(textos_de(QStringLiteral("valor")), (QStringList{"QB3W/P", "20M", "20M"}));

    // No log chosen in the main window: one is asked for.
    dialogos.limpiar();
    // The answer has to be queued before the click, because the file dialog is asked for while the
    // click is handled.
    dialogos.responder_ruta(cards::ruta_a_utf8(log));
    auto* marca = hijo<QCheckBox>("vista_con_log_check");
    QTest::mouseClick(marca, Qt::LeftButton);
    procesar();
    EXPECT_EQ(dialogos.unico().tipo, "abrir");
    EXPECT_TRUE(marca->isChecked());
    // With groups of two, the first card takes 40M and 15M; 10M is left for a second card.
    EXPECT_EQ(textos_de(QStringLiteral("valor")), (QStringList{"EA1AAA", "40M", "15M"}));
    // One row per QSO of the card: a larger group shows all three.
    auto* grupo = hijo<QAbstractSpinBox>("qso_group_size_spin");
    // Selecting first makes the typed digit replace the old value instead of joining it.
    grupo->selectAll();
    QTest::keyClicks(grupo, QStringLiteral("5"));
    // The group now has room for five, but the call sign has three QSOs, so three rows are drawn
    // and none is left as a sample.
    EXPECT_EQ(textos_de(QStringLiteral("valor")), (QStringList{"EA1AAA", "40M", "15M", "10M"}));

    QTest::mouseClick(marca, Qt::LeftButton);
    procesar();
    // Unticking goes back to the sample values, so the log does not stick to the preview.
    EXPECT_EQ(textos_de(QStringLiteral("valor")).front(), QStringLiteral("QB3W/P"));
}

TEST_F(Fijos, VistaConElLogUsaElDeLaVentanaPrincipal) {
    const auto log = tmp / "vacio.adi";
    // A header and nothing else: the log reads well and has no QSOs, which gives a notice instead
    // of a card.
    pruebas::escribir_archivo(log, "<EOH>\n");
    editor::ContextoEditor contexto;
    contexto.dialogos = &dialogos;
    contexto.plataforma = &plataforma;
    // The path is held by value in the callback, so it does not depend on this local variable.
    contexto.ruta_log = [log] { return cards::ruta_a_utf8(log); };
    QWidget* otro = editor::abrir_editor(&raiz, contexto);
    auto* marca = hijo<QCheckBox>("vista_con_log_check", otro);
    QTest::mouseClick(marca, Qt::LeftButton);
    procesar();
    const auto d = dialogos.unico();  // no file dialog
    EXPECT_EQ(d.titulo, "Vista con el log");
    EXPECT_EQ(d.texto, "El log no tiene QSOs.");
    // The box unticks itself when there is no card to show, so it never claims a preview that is
    // not there.
    EXPECT_FALSE(marca->isChecked());
}

// The main window's log, when it has one read, is used as it is: nothing is
// read or asked for. Without one the editor reads the main window's path.
TEST_F(Fijos, VistaConElLogTomaElLogLeidoDeLaVentanaPrincipal) {
    const auto plantilla = escribir_plantilla("p.json", R"({"nombre": "P", "tamaño_mm": [140, 90],
        "qso_group_size": 2, "campos": {"CALL": {"x_mm": 10, "y_mm": 10}, "BAND": {"x_mm": 10, "y_mm": 30}}})");
    const auto log = tmp / "log.adi";
    pruebas::escribir_archivo(log, "<EOH>\n<CALL:6>EA1AAA <BAND:3>40M <EOR>\n<CALL:6>EA1AAA <BAND:3>15M <EOR>\n");
    auto leido = std::make_shared<cards::LogLeido>();
    // No such file exists. An attempt to read the log again from its own path would fail and show.
    leido->ruta = tmp / "no_existe.adi";
    // Out of order on purpose: the log handed over is sorted for the preview as a file's would be,
    // so EA3BBB's card comes before ZZ9ZZ's.
    leido->qsos = {cards::Qso{{"CALL", "ZZ9ZZ"}, {"BAND", "6M"}}, cards::Qso{{"CALL", "EA3BBB"}, {"BAND", "2M"}},
                   cards::Qso{{"CALL", "EA3BBB"}, {"BAND", "70CM"}}};
    struct Caso {
        std::shared_ptr<const cards::LogLeido> de_la_ventana;
        QStringList valores;
    };
    // The expected values have no call sign in common, so each row proves which source was used.
    const Caso casos[] = {
        {leido, {"EA3BBB", "2M", "70CM"}},
        {nullptr, {"EA1AAA", "40M", "15M"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.de_la_ventana ? "con log leído" : "sin log leído");
        editor::ContextoEditor contexto;
        contexto.dialogos = &dialogos;
        contexto.plataforma = &plataforma;
        contexto.plantilla = cards::ruta_a_utf8(plantilla);
        // With a log at hand the path leads to a file that does not exist, so falling back to it
        // would bring up a dialog. Without one it leads to the real log.
        contexto.ruta_log = [&] { return cards::ruta_a_utf8(c.de_la_ventana ? tmp / "tampoco.adi" : log); };
        // Refers to the row in `casos`, which outlives every editor opened in the loop.
        contexto.log_de_la_ventana = [&c] { return c.de_la_ventana; };
        ventana = editor::abrir_editor(&raiz, contexto);
        // Clears what opening the editor may have shown, so the count below is about the click
        // alone.
        dialogos.limpiar();
        auto* marca = hijo<QCheckBox>("vista_con_log_check");
        QTest::mouseClick(marca, Qt::LeftButton);
        procesar();
        EXPECT_EQ(dialogos.cuantos(), 0u);
        EXPECT_TRUE(marca->isChecked());
        EXPECT_EQ(textos_de(QStringLiteral("valor")), c.valores);
        // Each round opens its own editor, so this one is closed before the next.
        ventana->close();
        procesar();
    }
}

TEST_F(Fijos, LaListaOfreceTodoAdifYAdmiteNombresPropios) {
    const QStringList& todos = editor::campos_adif_disponibles();
    for (const char* campo : {"SAT_NAME", "PROP_MODE", "TX_PWR", "STATE", "CNTY", "CQZ", "ITUZ", "DXCC", "CONT",
                              "IOTA", "SOTA_REF", "POTA_REF", "WWFF_REF", "MY_SOTA_REF", "SUBMODE", "FREQ_RX",
                              "BAND_RX", "QSLSDATE", "QSLRDATE", "LOTW_QSL_SENT", "EQSL_QSL_RCVD", "CONTEST_ID",
                              "SRX", "STX"})
        EXPECT_TRUE(todos.contains(QLatin1String(campo))) << campo;
    // The eighteen first, in their order; each name once.
    for (std::size_t i = 0; i < cards::CAMPOS_OFRECIDOS.size(); ++i)
        EXPECT_EQ(todos[static_cast<int>(i)].toStdString(), cards::CAMPOS_OFRECIDOS[i]);
    // A set drops repeated names, so equal sizes mean there are none.
    EXPECT_EQ(todos.size(), QSet<QString>(todos.begin(), todos.end()).size());

    // Typed to search: any part, any case.
    auto* combo = hijo<QComboBox>("campo_combobox");
    ASSERT_TRUE(combo->isEditable());
    // Text already in the box would become part of the search.
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("sota"));
    procesar();
    QStringList sugeridos;
    // This model holds only the entries that match what was typed, not the full list.
    QAbstractItemModel* m = combo->completer()->completionModel();
    for (int i = 0; i < m->rowCount(); ++i) sugeridos << m->index(i, 0).data().toString();
    // Lower case finds both names, and one of them has the match in its middle, which a search by
    // prefix would miss.
    EXPECT_EQ(sugeridos, (QStringList{"MY_SOTA_REF", "SOTA_REF"}));

    // A name outside the list is added as typed.
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("APP_MILOG_PREMIO"));
    pulsar("anadir_campo_btn");
    // One row only: the typed name was taken whole and not exchanged for a suggestion.
    ASSERT_EQ(tabla()->topLevelItemCount(), 1);
    EXPECT_EQ(tabla()->topLevelItem(0)->text(0), QStringLiteral("APP_MILOG_PREMIO"));

    // The reference lists them all and scrolls.
    auto* info = hijo<QPlainTextEdit>("info_text");
    EXPECT_EQ(info->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    for (const QString& campo : todos) EXPECT_TRUE(info->toPlainText().contains(campo)) << campo.toStdString();
}

}  // namespace
