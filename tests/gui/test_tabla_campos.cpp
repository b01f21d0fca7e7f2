// The field table: its columns, the reference text, the offer and adding,
// removal through "✖", and the in-place editors with their validation.

#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QWheelEvent>

#include <functional>

#include "editor_prueba.h"
#include "lectura.h"
#include "pdf/escritor_pdf.h"
#include "tabla_campos.h"

using pruebas::procesar;
using Fila = std::vector<std::string>;

namespace {

// Positions of the cells after the field name. The name sits in column 0, which the tests write as
// a plain 0; the column with the "✖" comes last.
constexpr int COL_X = 1, COL_Y = 2, COL_FUENTE = 3, COL_TAMANO = 4, COL_DEL = 5;

// Common ground for the window tests. Widgets are looked up on each call instead of being kept in
// members, because some tests replace `ventana` halfway and a kept pointer would then refer to the
// old window.
class Tabla : public pruebas::EditorPrueba {
protected:
    void SetUp() override {
        EditorPrueba::SetUp();
        // Several tests read `QApplication::focusWidget()`, which is null while the application
        // has no active window. For the same reason the tests that call `abrir()` again repeat
        // this step after it.
        activar();
    }

    QComboBox* combo() { return hijo<QComboBox>("campo_combobox"); }
    // Reads the items in their order, so a test can compare the whole offer with the full list of
    // names, not just its contents.
    QStringList oferta() {
        QStringList r;
        for (int i = 0; i < combo()->count(); ++i) r << combo()->itemText(i);
        return r;
    }
    // What the drop-down shows: its item, or the choice kept when nothing is offered.
    QString eleccion() { return combo()->currentIndex() >= 0 ? combo()->currentText() : combo()->placeholderText(); }

    // Takes the JSON object of the fields as raw text and wraps it in a 100 x 60 mm template.
    // Clearing the dialogs afterwards matters: loading ends with an "info" dialog, which would
    // otherwise be counted by later `unico()` and `cuantos()` checks. A failed ASSERT in here
    // leaves this helper but not the test that called it.
    void cargar_campos(const std::string& campos) {
        cargar(escribir_plantilla("campos.json", R"({"nombre": "T", "tamaño_mm": [100, 60], "campos": )" +
                                                     campos + "}"));
        ASSERT_EQ(dialogos.mostrados().back().tipo, "info");
        dialogos.limpiar();
    }

    // Opens the editor of a cell, types over its text and presses a key.
    void editar(int fila, int columna, const QString& texto, Qt::Key tecla = Qt::Key_Return) {
        clic_celda(fila, columna);
        // The cast gives null when no editor is open and also for the font column, whose editor is
        // a combo box, so this helper serves the two coordinates and the size.
        auto* linea = qobject_cast<QLineEdit*>(editor_celda());
        ASSERT_TRUE(linea);
        teclear(linea, texto);
        // The key decides the outcome: Return confirms the text and Escape drops it. Events are
        // then processed, so that the caller finds the editor already closed.
        QTest::keyClick(linea, tecla);
        procesar();
    }

    bool cambios() { return editor::cambios_sin_guardar(ventana); }
};

TEST_F(Tabla, ColumnasEncabezadosYAnchos) {
    QTreeWidget* t = tabla();
    ASSERT_EQ(t->columnCount(), 6);
    const QStringList encabezados{QStringLiteral("Campo ADIF"), QStringLiteral("X"), QStringLiteral("Y"),
                                  QStringLiteral("Fuente"), QStringLiteral("Tamaño"), QStringLiteral(" ")};
    const int anchos[] = {160, 70, 70, 180, 90, 35};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(t->headerItem()->text(c), encabezados[c]);
        EXPECT_EQ(t->columnWidth(c), anchos[c]);
    }
    EXPECT_EQ(t->headerItem()->textAlignment(0), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(t->headerItem()->textAlignment(COL_DEL), int(Qt::AlignCenter));
    EXPECT_EQ(t->selectionMode(), QAbstractItemView::SingleSelection);
    // A new window starts without rows; the alignment of the cells can be checked only after
    // adding one.
    EXPECT_EQ(t->topLevelItemCount(), 0);

    anadir(QStringLiteral("CALL"));
    const QTreeWidgetItem* fila = t->topLevelItem(0);
    for (int c : {COL_X, COL_Y, COL_TAMANO, COL_DEL}) EXPECT_EQ(fila->textAlignment(c), int(Qt::AlignCenter));
    // Only the horizontal bits are compared, and only centring is refused. A cell with no
    // alignment set reads 0 and passes, just as an explicit left alignment would.
    for (int c : {0, COL_FUENTE}) EXPECT_NE(fila->textAlignment(c) & Qt::AlignHorizontal_Mask, int(Qt::AlignHCenter));
}

TEST_F(Tabla, TextoDeReferencia) {
    auto* info = hijo<QPlainTextEdit>("info_text");
    EXPECT_TRUE(info->isReadOnly());
    EXPECT_EQ(info->lineWrapMode(), QPlainTextEdit::NoWrap);
    // It lists every field that can be added, so it scrolls.
    EXPECT_EQ(info->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(info->font().family(), QStringLiteral("Consolas"));
    // Empty parts are skipped so that a line break at the end does not count as one more field;
    // the line count must equal the number of names that can be added.
    const QStringList lineas = info->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), editor::campos_adif_disponibles().size());
    // First the sixteen described fields.
    EXPECT_EQ(lineas.front(), QStringLiteral("CALL         Indicativo del corresponsal"));
    // Names are padded to 12 characters and followed by one space. CALL gets 8 + 1 spaces, while
    // MY_GRIDSQUARE, with 13 characters, is neither cut nor joined to its description.
    EXPECT_TRUE(lineas.contains(QStringLiteral("MY_GRIDSQUARE Tu locator")));
    EXPECT_TRUE(lineas.contains(QStringLiteral("QSL_VIA      QSL vía / manager")));
    EXPECT_EQ(lineas[15], QStringLiteral("COMMENT      Comentario"));
    // Then every other one by its name: the offered ones, the card's own
    // names, the rest of the ADIF list.
    EXPECT_EQ(lineas[16], QStringLiteral("NAME"));
    EXPECT_EQ(lineas[17], QStringLiteral("COUNTRY"));
    EXPECT_EQ(lineas[18], QStringLiteral("PSE_TNX"));
    EXPECT_EQ(lineas[19], QStringLiteral("TARJETA"));
    EXPECT_EQ(lineas[20], QStringLiteral("QR"));
    EXPECT_EQ(lineas[21], QStringLiteral("ADDRESS"));
    EXPECT_EQ(lineas.back(), QStringLiteral("WWFF_REF"));
}

TEST_F(Tabla, AnadirQuitaDeLaOfertaYRechazaDuplicados) {
    // With no rows the offer is the complete list in its own order, and its first name is the one
    // chosen.
    EXPECT_EQ(oferta(), editor::campos_adif_disponibles());
    EXPECT_EQ(eleccion(), QStringLiteral("CALL"));
    EXPECT_FALSE(cambios());

    anadir(QStringLiteral("CALL"));
    // The values of a newly added field: 10.0 for both coordinates, with a decimal, and a whole 10
    // for the size.
    EXPECT_EQ(filas(), (std::vector<Fila>{{"CALL", "10.0", "10.0", "Helvetica", "10", "✖"}}));
    EXPECT_FALSE(oferta().contains(QStringLiteral("CALL")));
    EXPECT_EQ(oferta().size(), editor::campos_adif_disponibles().size() - 1);
    // The name just added has left the offer, so the choice moves to the first one remaining.
    EXPECT_EQ(eleccion(), QStringLiteral("QSO_DATE"));
    EXPECT_TRUE(cambios());
    EXPECT_EQ(dialogos.cuantos(), 0u);

    // The offer never holds a present name: a duplicate is typed.
    for (int i = 0; i < 17; ++i) anadir(editor::campos_adif_disponibles()[i + 1]);
    // The loop added the names at indices 1 to 17, which makes 18 rows with CALL. The first name
    // still offered is therefore the one at index 18, PSE_TNX.
    EXPECT_EQ(tabla()->topLevelItemCount(), 18);
    EXPECT_EQ(oferta().size(), editor::campos_adif_disponibles().size() - 18);
    EXPECT_EQ(eleccion(), QStringLiteral("PSE_TNX"));
    combo()->lineEdit()->clear();
    // The text goes straight into the combo's line edit, since a name already in the table can no
    // longer be picked from the list.
    QTest::keyClicks(combo()->lineEdit(), QStringLiteral("COMMENT"));
    pulsar("anadir_campo_btn");
    const auto d = dialogos.unico();
    EXPECT_EQ(d.tipo, "aviso");
    EXPECT_EQ(d.titulo, "Duplicado");
    EXPECT_EQ(d.texto, "'COMMENT' ya está añadido.");
    EXPECT_EQ(tabla()->topLevelItemCount(), 18);
}

// Checks the rules of the offer on plain data, without a window.
TEST(OfertaDeCampos, CompararEnMayusculasYMantenerLaEleccion) {
    editor::CamposData campos;
    for (const char* nombre : {"call", "Band", "MI_CAMPO"}) {
        editor::CampoEntrada e = editor::CampoEntrada::object();
        e["nombre"] = nombre;
        campos.push_back(e);
    }
    const QStringList oferta = editor::campos_ofrecidos(campos);
    // Three fields but only two names fewer: "call" and "Band" match offered names once case is
    // ignored, while MI_CAMPO is not in the list and takes nothing away.
    EXPECT_EQ(oferta.size(), editor::campos_adif_disponibles().size() - 2);
    EXPECT_EQ(oferta.front(), QStringLiteral("QSO_DATE"));
    EXPECT_FALSE(oferta.contains(QStringLiteral("BAND")));

    // The three outcomes in turn: a choice still on offer is kept, one that has gone gives way to
    // the first offered, and with an empty offer the old choice stays. The last case is why
    // `eleccion()` falls back to the placeholder text.
    EXPECT_EQ(editor::eleccion_tras_oferta(oferta, QStringLiteral("MODE")), QStringLiteral("MODE"));
    EXPECT_EQ(editor::eleccion_tras_oferta(oferta, QStringLiteral("CALL")), QStringLiteral("QSO_DATE"));
    EXPECT_EQ(editor::eleccion_tras_oferta({}, QStringLiteral("CALL")), QStringLiteral("CALL"));
}

TEST_F(Tabla, CamposCargadosEnOtraCajaONoOfrecidos) {
    cargar_campos(R"({"call": {"x_mm": 1, "y_mm": 2}, "MI_CAMPO": {"x_mm": 3, "y_mm": 4}})");
    // The name "call" is shown in capitals, and whole coordinates from the file appear as they
    // were written, "1" and not "1.0". A decimal is added only to a coordinate that is edited, as
    // the "5.0" below shows.
    EXPECT_EQ(filas(), (std::vector<Fila>{{"CALL", "1", "2", "Helvetica", "10", "✖"},
                                          {"MI_CAMPO", "3", "4", "Helvetica", "10", "✖"}}));
    EXPECT_FALSE(oferta().contains(QStringLiteral("CALL")));
    EXPECT_FALSE(oferta().contains(QStringLiteral("MI_CAMPO")));
    EXPECT_EQ(oferta().size(), editor::campos_adif_disponibles().size() - 1);

    // The unknown field is edited and removed like any other.
    editar(1, COL_X, QStringLiteral("5"));
    EXPECT_EQ(tabla()->topLevelItem(1)->text(COL_X), QStringLiteral("5.0"));
    clic_celda(1, COL_DEL);
    EXPECT_EQ(filas(), (std::vector<Fila>{{"CALL", "1", "2", "Helvetica", "10", "✖"}}));
    // Removing a field returns its name to the offer only if the name belongs to the list.
    // MI_CAMPO does not, so the offer keeps the size it had before the removal.
    EXPECT_FALSE(oferta().contains(QStringLiteral("MI_CAMPO")));
    EXPECT_EQ(oferta().size(), editor::campos_adif_disponibles().size() - 1);
}

TEST_F(Tabla, DuplicadoSinDistinguirMayusculas) {
    // The eighteen offered fields, CALL written in lower case; "Call" typed.
    std::string campos = R"({"call": {"x_mm": 1, "y_mm": 2})";
    // Starts at 1 because index 0, CALL, is already there in lower case. The string stays an open
    // JSON object until the closing brace is added in the call below.
    for (int i = 1; i < 18; ++i)
        campos += ", \"" + editor::campos_adif_disponibles()[i].toStdString() + R"(": {"x_mm": 1, "y_mm": 2})";
    cargar_campos(campos + "}");
    EXPECT_FALSE(oferta().contains(QStringLiteral("CALL")));
    EXPECT_EQ(eleccion(), QStringLiteral("PSE_TNX"));
    combo()->lineEdit()->clear();
    QTest::keyClicks(combo()->lineEdit(), QStringLiteral("Call"));
    pulsar("anadir_campo_btn");
    const auto d = dialogos.unico();
    EXPECT_EQ(d.titulo, "Duplicado");
    // The comparison ignores case, but the message quotes the name as it was typed.
    EXPECT_EQ(d.texto, "'Call' ya está añadido.");
    EXPECT_EQ(tabla()->topLevelItemCount(), 18);
    // The fields came from a file and the refused one changed nothing, so there is still nothing
    // to save.
    EXPECT_FALSE(cambios());
}

TEST_F(Tabla, AspaQuitaLaFilaSinPreguntar) {
    cargar_campos(R"({"CALL": {"x_mm": 1, "y_mm": 2}, "BAND": {"x_mm": 3, "y_mm": 4}, "MODE": {"x_mm": 5, "y_mm": 6}})");
    // Loading must leave the window without pending changes; otherwise the check after the removal
    // would prove nothing.
    ASSERT_FALSE(cambios());

    clic_celda(1, COL_DEL);
    EXPECT_EQ(filas(), (std::vector<Fila>{{"CALL", "1", "2", "Helvetica", "10", "✖"},
                                          {"MODE", "5", "6", "Helvetica", "10", "✖"}}));
    EXPECT_TRUE(oferta().contains(QStringLiteral("BAND")));
    EXPECT_TRUE(cambios());
    // The click landed on a row that no longer exists, and the selection must not jump to the row
    // that took its place.
    EXPECT_TRUE(tabla()->selectedItems().isEmpty());
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

TEST_F(Tabla, AspaConUnEditorAbiertoEnOtraFilaDescartaLoTecleado) {
    anadir(QStringLiteral("CALL"));
    anadir(QStringLiteral("BAND"));
    clic_celda(0, COL_X);
    ASSERT_TRUE(editor_celda());
    // Leaves unconfirmed text in the editor of row 0. Moving the focus to another widget would
    // commit it, so the removal has to discard the editor before that can happen.
    QTest::keyClicks(editor_celda(), QStringLiteral("99"));
    clic_celda(1, COL_DEL);
    EXPECT_EQ(editor_celda(), nullptr);
    // Row 0 still shows 10.0: neither the typed digits nor an error about them came through.
    EXPECT_EQ(filas(), (std::vector<Fila>{{"CALL", "10.0", "10.0", "Helvetica", "10", "✖"}}));
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

TEST_F(Tabla, EditorSobreLaCeldaConservaElFocoHastaConfirmar) {
    cargar_campos(R"({"CALL": {"x_mm": 10.0, "y_mm": 10.0}, "BAND": {"x_mm": 10.0, "y_mm": 10.0}})");
    clic_celda(1, COL_X);
    // Let the table's own handling of the click and any zero timers run.
    QTest::qWait(30);
    procesar();
    QWidget* w = editor_celda();
    ASSERT_TRUE(w);
    // The cell's rectangle in viewport coordinates. The editor is moved one pixel right and down,
    // and is at least 10 wide and 25 high, so in a row 20 pixels high it would reach over the row
    // below.
    const QRect caja = tabla()->visualRect(tabla()->model()->index(1, COL_X));
    EXPECT_EQ(w->geometry(), QRect(caja.x() + 1, caja.y() + 1, std::max(caja.width(), 10),
                                   std::max(caja.height(), 25)));
    // The viewport has to be the parent, because the geometry compared above is relative to it and
    // not to the tree widget with its header.
    EXPECT_EQ(w->parentWidget(), tabla()->viewport());
    EXPECT_EQ(qobject_cast<QLineEdit*>(w)->text(), QStringLiteral("10.0"));
    EXPECT_EQ(QApplication::focusWidget(), w);
    // Nothing committed yet, and the clicked row is selected.
    EXPECT_FALSE(cambios());
    EXPECT_EQ(tabla()->selectedItems(), QList<QTreeWidgetItem*>{tabla()->topLevelItem(1)});

    qobject_cast<QLineEdit*>(w)->selectAll();
    QTest::keyClicks(w, QStringLiteral("15"));
    QTest::keyClick(w, Qt::Key_Return);
    procesar();
    EXPECT_EQ(editor_celda(), nullptr);
    EXPECT_EQ(tabla()->topLevelItem(1)->text(COL_X), QStringLiteral("15.0"));
    // Confirming leaves the edited row both selected and current, so keyboard work can go on from
    // there.
    EXPECT_EQ(tabla()->selectedItems(), QList<QTreeWidgetItem*>{tabla()->topLevelItem(1)});
    EXPECT_EQ(tabla()->currentItem(), tabla()->topLevelItem(1));
    EXPECT_TRUE(cambios());
    EXPECT_EQ(dialogos.cuantos(), 0u);

    // The stored value is a decimal number.
    teclear(entrada("nombre_entry"), QStringLiteral("T"));
    pulsar("guardar_btn");
    const auto plantilla = cards::leer_plantilla(tmp / "campos.json");
    // The type is checked apart from the value: comparing numbers alone would also accept an
    // integer 15, although the text typed was "15".
    EXPECT_TRUE(plantilla["campos"]["BAND"]["x_mm"].is_number_float());
    EXPECT_EQ(plantilla["campos"]["BAND"]["x_mm"], 15.0);
}

// The messages name the box as the column's heading reads.
std::string decimal(const char* t, const char* caja = "X") {
    // Runs the reader itself and returns its error message, so the expected texts below follow the
    // reader's wording for "inf", "nan" or an empty box instead of repeating it.
    return pruebas::mensaje_de([&] { editor::leer_decimal(QString::fromUtf8(t), QString::fromUtf8(caja)); });
}
std::string entero(const char* t) {
    // The same for whole numbers, with the box name fixed because the size is the one integer
    // column.
    return pruebas::mensaje_de([&] { editor::leer_entero(QString::fromUtf8(t), QStringLiteral("Tamaño")); });
}

TEST_F(Tabla, ValidacionDeLoTecleado) {
    struct Caso {
        int columna;
        const char* texto;
        const char* muestra;  // the cell afterwards
        std::string error;    // "Valor inválido" text, empty when accepted
    };
    // Coordinates may be 0 but not negative; the size must be a whole number above 0, so even
    // "10.0" is refused. Spaces around a number are ignored and a comma counts as the decimal
    // point: " 90,25 " is shown as "90.25". A second comma makes the text invalid, and the message
    // quotes it as typed.
    const std::vector<Caso> casos{
        {COL_X, "-0.5", "10.0", "Coordenada negativa."},
        {COL_Y, "-0.5", "10.0", "Coordenada negativa."},
        {COL_X, "0", "0.0", ""},
        {COL_Y, " 12.25 ", "12.25", ""},
        {COL_X, "1,5", "1.5", ""},
        {COL_Y, " 90,25 ", "90.25", ""},
        {COL_X, "1,5,0", "10.0", "No es un número decimal válido en 'X': '1,5,0'"},
        {COL_X, "inf", "10.0", decimal("inf")},
        {COL_Y, "nan", "10.0", decimal("nan", "Y")},
        {COL_X, "", "10.0", decimal("")},
        {COL_TAMANO, "0", "10", "Tamaño inválido."},
        {COL_TAMANO, "-3", "10", "Tamaño inválido."},
        {COL_TAMANO, "10.0", "10", entero("10.0")},
        {COL_TAMANO, "abc", "10", entero("abc")},
        {COL_TAMANO, " 12 ", "12", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.texto) + " en la columna " + std::to_string(c.columna));
        // Every case gets a window of its own, so that a change accepted in one case cannot make
        // `cambios()` true in the next.
        ventana = abrir();
        activar();
        cargar_campos(R"({"CALL": {"x_mm": 10.0, "y_mm": 10.0}})");
        editar(0, c.columna, QString::fromUtf8(c.texto));
        // A refused text leaves the loaded value in the cell, and the editor closes in either
        // case; it does not stay open for another try.
        EXPECT_EQ(tabla()->topLevelItem(0)->text(c.columna), QString::fromUtf8(c.muestra));
        EXPECT_EQ(editor_celda(), nullptr);
        if (c.error.empty()) {
            EXPECT_EQ(dialogos.cuantos(), 0u);
            EXPECT_TRUE(cambios());
        } else {
            const auto d = dialogos.unico();
            EXPECT_EQ(d.tipo, "error");
            EXPECT_EQ(d.titulo, "Valor inválido");
            EXPECT_EQ(d.texto, c.error);
            EXPECT_FALSE(cambios());
        }
        // A later focus change commits nothing more.
        entrada("nombre_entry")->setFocus();
        procesar();
        // A refused case still has its one dialog on record here. Losing the focus also commits,
        // so an editor left behind would validate the same text again and raise a second one.
        EXPECT_LE(dialogos.cuantos(), 1u);
        ventana->hide();
        dialogos.limpiar();
    }
}

TEST_F(Tabla, TamanoCargadoConDecimalesNoSeConfirmaSinCambiarlo) {
    cargar_campos(R"({"CALL": {"x_mm": 1, "y_mm": 2, "size": 10.5}})");
    EXPECT_EQ(tabla()->topLevelItem(0)->text(COL_TAMANO), QStringLiteral("10.5"));
    clic_celda(0, COL_TAMANO);
    ASSERT_TRUE(editor_celda());
    // Return validates the text even when nothing was typed. The loaded 10.5 is shown unrounded,
    // but it is not a whole number, so confirming it fails and the cell stays as it was.
    QTest::keyClick(editor_celda(), Qt::Key_Return);
    procesar();
    const auto d = dialogos.unico();
    EXPECT_EQ(d.titulo, "Valor inválido");
    EXPECT_EQ(d.texto, entero("10.5"));
    EXPECT_EQ(tabla()->topLevelItem(0)->text(COL_TAMANO), QStringLiteral("10.5"));
}

TEST_F(Tabla, EscapeYClicsEnLaTablaCierranSinConfirmar) {
    cargar_campos(R"({"CALL": {"x_mm": 10.0, "y_mm": 10.0}, "BAND": {"x_mm": 10.0, "y_mm": 10.0}})");
    // One copy of the rows serves the whole test: whichever way an editor is closed below, the
    // table must still equal it at the end.
    const auto antes = filas();

    editar(0, COL_X, QStringLiteral("77"), Qt::Key_Escape);
    EXPECT_EQ(editor_celda(), nullptr);

    // Another cell: the open editor goes, a new one opens there.
    clic_celda(0, COL_Y);
    // This text is dropped by the click on the other cell. A click inside the table cancels,
    // whereas a click on a widget outside it confirms.
    QTest::keyClicks(editor_celda(), QStringLiteral("77"));
    clic_celda(1, COL_TAMANO);
    QTest::qWait(20);
    procesar();
    ASSERT_TRUE(editor_celda());
    // The file gives no size for BAND, so the new editor starts from the default 10, with no trace
    // of the 77 typed in the previous one.
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor_celda())->text(), QStringLiteral("10"));
    EXPECT_EQ(QApplication::focusWidget(), editor_celda());

    // The name column: closes it; the row gets selected.
    clic_celda(0, 0);
    EXPECT_EQ(editor_celda(), nullptr);
    EXPECT_EQ(tabla()->selectedItems(), QList<QTreeWidgetItem*>{tabla()->topLevelItem(0)});

    // The empty area below the rows and a heading.
    clic_celda(1, COL_X);
    // Three pixels above the lower edge of the viewport, well below the two rows, so the click
    // meets no item.
    QTest::mouseClick(tabla()->viewport(), Qt::LeftButton, {},
                      QPoint(celda(1, COL_X).center().x(), tabla()->viewport()->height() - 3));
    procesar();
    EXPECT_EQ(editor_celda(), nullptr);
    clic_celda(1, COL_X);
    auto* cabecera = tabla()->header();
    // The header has a viewport of its own, and the click must go there to count as one on the
    // heading. It falls five pixels inside the font column.
    QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {},
                      QPoint(cabecera->sectionViewportPosition(COL_FUENTE) + 5, cabecera->height() / 2));
    procesar();
    EXPECT_EQ(editor_celda(), nullptr);

    // Focus changes may be handled late. Waiting before the final checks gives a delayed commit
    // the chance to show itself.
    QTest::qWait(20);
    procesar();
    EXPECT_EQ(filas(), antes);
    EXPECT_FALSE(cambios());
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

TEST_F(Tabla, PerderElFocoConfirma) {
    anadir(QStringLiteral("CALL"));
    clic_celda(0, COL_Y);
    // Lets the editor take the focus first; without it, the later click would cause no loss of
    // focus and nothing would be confirmed.
    QTest::qWait(20);
    auto* linea = qobject_cast<QLineEdit*>(editor_celda());
    ASSERT_TRUE(linea);
    linea->selectAll();
    QTest::keyClicks(linea, QStringLiteral("20"));
    QTest::mouseClick(entrada("nombre_entry"), Qt::LeftButton);
    procesar();
    EXPECT_EQ(editor_celda(), nullptr);
    EXPECT_EQ(tabla()->topLevelItem(0)->text(COL_Y), QStringLiteral("20.0"));
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

TEST_F(Tabla, LaListaDeFuentesConfirmaAlElegir) {
    cargar_campos(R"({"CALL": {"x_mm": 1, "y_mm": 2, "font": "Fantasia"}})");
    clic_celda(0, COL_FUENTE);
    QTest::qWait(20);
    // A `QPointer` turns null when the combo is destroyed, so the later asserts can tell a list
    // that survived from one that closed too early, without touching a dead object.
    QPointer<QComboBox> lista = qobject_cast<QComboBox*>(editor_celda());
    ASSERT_TRUE(lista);
    // The standard names first, then this machine's installed families.
    QStringList ofrecidas;
    // A `string_view` need not end in a null character, hence the conversion with an explicit
    // length.
    for (std::string_view f : cards::FUENTES_ESTANDAR) ofrecidas << QString::fromUtf8(f.data(), f.size());
    // A family already in the list is skipped, so an installed font that shares a standard name
    // appears once, in its standard place.
    for (const std::string& f : cards::familias_instaladas())
        if (!ofrecidas.contains(QString::fromStdString(f))) ofrecidas << QString::fromStdString(f);
    QStringList en_lista;
    for (int i = 0; i < lista->count(); ++i) en_lista << lista->itemText(i);
    EXPECT_EQ(en_lista, ofrecidas);
    EXPECT_EQ(lista->maxVisibleItems(), 12);
    EXPECT_FALSE(lista->isEditable());
    // A name not in the list is shown all the same.
    EXPECT_EQ(lista->currentIndex(), -1);
    EXPECT_EQ(lista->placeholderText(), QStringLiteral("Fantasia"));
    EXPECT_EQ(QApplication::focusWidget(), lista);

    // Opening the list moves the focus into it: that is no commit.
    lista->showPopup();
    QTest::qWait(30);
    procesar();
    ASSERT_TRUE(lista);
    ASSERT_TRUE(lista->view()->isVisible());
    EXPECT_EQ(editor_celda(), lista.data());
    EXPECT_FALSE(cambios());

    QAbstractItemView* vista = lista->view();
    // The row is given by index, so this check depends on the order of the standard names.
    const QRect fila = vista->visualRect(vista->model()->index(9, 0));  // Times-Bold
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, fila.center());
    procesar();
    EXPECT_EQ(editor_celda(), nullptr);
    EXPECT_EQ(tabla()->topLevelItem(0)->text(COL_FUENTE), QStringLiteral("Times-Bold"));
    EXPECT_TRUE(cambios());
    EXPECT_EQ(dialogos.cuantos(), 0u);

    // Return keeps the name on show, even one outside the list; the
    // template holds what it held, so nothing is left to save.
    cargar_campos(R"({"CALL": {"x_mm": 1, "y_mm": 2, "font": "Fantasia"}})");
    clic_celda(0, COL_FUENTE);
    QTest::keyClick(editor_celda(), Qt::Key_Return);
    procesar();
    EXPECT_EQ(tabla()->topLevelItem(0)->text(COL_FUENTE), QStringLiteral("Fantasia"));
    EXPECT_FALSE(cambios());
}

// On the closed list the arrows, End, a letter and the wheel move the choice
// without committing; Return commits what is chosen then.
TEST_F(Tabla, LaListaDeFuentesNoConfirmaConFlechasNiFin) {
    cargar_campos(R"({"CALL": {"x_mm": 1, "y_mm": 2, "font": "Helvetica"}})");
    clic_celda(0, COL_FUENTE);
    QTest::qWait(20);
    QPointer<QComboBox> lista = qobject_cast<QComboBox*>(editor_celda());
    ASSERT_TRUE(lista);
    // Kept as named strings because the steps below store their `c_str()` pointers, which must
    // stay valid until the loop ends. The last names depend on the fonts installed, so they are
    // read from the list.
    const std::string ultima = lista->itemText(lista->count() - 1).toStdString();
    const std::string penultima = lista->itemText(lista->count() - 2).toStdString();
    struct Paso {
        const char* nombre;
        std::function<void()> hacer;
        const char* fuente;
    };
    // The steps build on one another and their order matters. From Helvetica, Down gives the
    // second name, End the last, Up the one before it and Home the first again; T then jumps to
    // Times-Roman and the wheel moves one further, to Times-Bold.
    const Paso pasos[] = {
        {"abajo", [&] { QTest::keyClick(lista, Qt::Key_Down); }, "Helvetica-Bold"},
        {"fin", [&] { QTest::keyClick(lista, Qt::Key_End); }, ultima.c_str()},
        {"arriba", [&] { QTest::keyClick(lista, Qt::Key_Up); }, penultima.c_str()},
        {"inicio", [&] { QTest::keyClick(lista, Qt::Key_Home); }, "Helvetica"},
        {"letra", [&] { QTest::keyClick(lista, Qt::Key_T); }, "Times-Roman"},
        {"rueda", [&] {
             // A vertical delta of -120 is one notch of the wheel towards the user, which moves a
             // closed combo to its next item. The event is built by hand and sent directly, so it
             // has been handled when `sendEvent` returns.
             QWheelEvent rueda(QPointF(5, 5), lista->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(lista, &rueda);
         }, "Times-Bold"},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.nombre);
        p.hacer();
        procesar();
        ASSERT_TRUE(lista);
        EXPECT_EQ(editor_celda(), lista.data());
        EXPECT_EQ(lista->currentText(), QString::fromUtf8(p.fuente));
        // The list shows the new choice while the cell keeps the old font; the two agree again
        // only after Return.
        EXPECT_EQ(tabla()->topLevelItem(0)->text(COL_FUENTE), QStringLiteral("Helvetica"));
        EXPECT_FALSE(cambios());
    }
    QTest::keyClick(lista, Qt::Key_Return);
    procesar();
    EXPECT_EQ(editor_celda(), nullptr);
    EXPECT_EQ(tabla()->topLevelItem(0)->text(COL_FUENTE), QStringLiteral("Times-Bold"));
    EXPECT_TRUE(cambios());
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

// A field added below the rows in sight is scrolled to and selected.
TEST_F(Tabla, ElCampoAnadidoQuedaALaVistaYSeleccionado) {
    const QStringList todos = editor::campos_adif_disponibles();
    for (const QString& campo : todos) {
        SCOPED_TRACE(campo.toStdString());
        anadir(campo);
        // New rows go to the end, so the last one must be the field just added.
        QTreeWidgetItem* ultima = tabla()->topLevelItem(tabla()->topLevelItemCount() - 1);
        EXPECT_EQ(ultima->text(0), campo);
        EXPECT_EQ(tabla()->selectedItems(), QList<QTreeWidgetItem*>{ultima});
        EXPECT_EQ(tabla()->currentItem(), ultima);
        // The whole row must lie inside the viewport, not just its upper edge. Adding every
        // available name takes the table well past the rows that fit.
        EXPECT_TRUE(tabla()->viewport()->rect().contains(tabla()->visualItemRect(ultima)));
    }
    // The table really needed scrolling.
    EXPECT_FALSE(tabla()->viewport()->rect().contains(tabla()->visualItemRect(tabla()->topLevelItem(0))));
}

TEST_F(Tabla, FalloDelRedibujoTrasGuardarElValorNoEsDelValor) {
    anadir(QStringLiteral("CALL"));
    // The preview cannot read the group size: the commit's redraw says so on
    // the card, and the value stays without a dialog.
    teclear(caja_grupo(), QStringLiteral("abc"));
    // Drops whatever the invalid group size may have raised, so the count below concerns the
    // commit alone.
    dialogos.limpiar();
    editar(0, COL_X, QStringLiteral("20"));
    EXPECT_EQ(dialogos.cuantos(), 0u);
    EXPECT_EQ(tabla()->topLevelItem(0)->text(COL_X), QStringLiteral("20.0"));
    EXPECT_TRUE(cambios());
}

TEST_F(Tabla, CerrarLaVentanaConUnEditorAbiertoNoConfirma) {
    cargar_campos(R"({"CALL": {"x_mm": 1, "y_mm": 2}})");
    clic_celda(0, COL_X);
    QTest::keyClicks(editor_celda(), QStringLiteral("5"));
    EXPECT_TRUE(ventana->close());  // unchanged: no question, and the typing is dropped
    procesar();
    // Closing must destroy the window and not merely hide it. The pointer can be checked after
    // `procesar()`, once any deferred deletion has run.
    EXPECT_TRUE(ventana.isNull());
    EXPECT_EQ(dialogos.cuantos(), 0u);

    // The main window going away takes an editor with an open cell editor.
    ventana = abrir();
    activar();
    cargar_campos(R"({"CALL": {"x_mm": 1, "y_mm": 2}})");
    clic_celda(0, COL_FUENTE);
    ASSERT_TRUE(editor_celda());
    // Deletes the window directly, without the closing steps, while the font list is open. Tearing
    // down the editor can take its focus away, and that must not end in a commit or a dialog.
    delete ventana.data();
    procesar();
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

TEST_F(Tabla, SuprimirNoQuitaNada) {
    anadir(QStringLiteral("CALL"));
    tabla()->setFocus();
    // The row must be current and the table must have the focus; otherwise the key would not reach
    // it and the test would pass for the wrong reason.
    tabla()->setCurrentItem(tabla()->topLevelItem(0));
    QTest::keyClick(tabla(), Qt::Key_Delete);
    procesar();
    EXPECT_EQ(tabla()->topLevelItemCount(), 1);
}

// The column is given by a lower-case key, not by its heading, and it decides the type:
// coordinates become decimals even from "15" or "0", and the size becomes an integer.
TEST(ValorDeCelda, ValidaSegunLaColumna) {
    EXPECT_EQ(editor::validar_valor_celda(QStringLiteral("x"), QStringLiteral("15")), cards::Plantilla(15.0));
    EXPECT_TRUE(editor::validar_valor_celda(QStringLiteral("y"), QStringLiteral("0")).is_number_float());
    EXPECT_TRUE(editor::validar_valor_celda(QStringLiteral("tamaño"), QStringLiteral("12")).is_number_integer());
    // A font name passes as it is, with its outer spaces and without being looked up in the list,
    // which is how an unknown font can stay in a cell.
    EXPECT_EQ(editor::validar_valor_celda(QStringLiteral("fuente"), QStringLiteral(" cualquier cosa ")),
              cards::Plantilla(" cualquier cosa "));
}

}  // namespace
