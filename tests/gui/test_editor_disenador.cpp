// The editor as a card designer: fields dragged and nudged on the live
// preview, the selection shared by the card and the table, undo and redo of
// every committed change, the decimal comma and the boxes checked as typed.

#include <QCheckBox>
#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTableWidget>

#include "arrastre.h"
#include "editor_prueba.h"
#include "estado_editor.h"
#include "plantilla/plantilla.h"
#include "sistema/rutas_qt.h"
#include "vista_previa.h"

using pruebas::procesar;

namespace {

constexpr int COL_X = 1;
constexpr int COL_Y = 2;
using XY = std::pair<std::string, std::string>;

class Disenador : public pruebas::EditorPrueba {
public:
    // A card of 100 × 50 mm, which the canvas shows at 3 px per millimetre,
    // with CALL and BAND one above the other.
    void SetUp() override {
        EditorPrueba::SetUp();
        cargar(escribir_plantilla("d.json", R"({"nombre": "D", "tamaño_mm": [100.0, 50.0], "campos": {
            "CALL": {"x_mm": 10.0, "y_mm": 10.0, "font": "Helvetica", "size": 10},
            "BAND": {"x_mm": 10.0, "y_mm": 30.0, "font": "Helvetica", "size": 10}}})"));
        dialogos.limpiar();
        ASSERT_DOUBLE_EQ(editor::escala_lienzo(lienzo()), 3.0);
    }

    std::pair<std::string, std::string> xy(int fila) {
        return {tabla()->topLevelItem(fila)->text(COL_X).toStdString(),
                tabla()->topLevelItem(fila)->text(COL_Y).toStdString()};
    }

    bool cambios() { return editor::cambios_sin_guardar(ventana); }
    int filas_seleccionadas() { return static_cast<int>(tabla()->selectedItems().size()); }
    QGraphicsItem* marco_seleccion() {
        for (QGraphicsItem* i : lienzo()->scene()->items())
            if (i->data(editor::DATO_ROL_ITEM).toString() == QLatin1String("seleccion")) return i;
        return nullptr;
    }
    void deshacer() { pulsar("deshacer_btn"); }
    void rehacer() { pulsar("rehacer_btn"); }
};

TEST_F(Disenador, ArrastrarUnCampoMueveSusCoordenadasYEsUnPaso) {
    ASSERT_NE(item_campo(0), nullptr);
    EXPECT_EQ(xy(0), XY("10.0", "10.0"));
    // 3 px per mm: 31 px right and 14 px down are 10.3 and 4.7 mm.
    arrastrar(centro(item_campo(0)), QPoint(31, 14));
    EXPECT_EQ(xy(0), XY("20.3", "14.7"));
    EXPECT_EQ(xy(1), XY("10.0", "30.0"));
    EXPECT_TRUE(cambios());
    // The table's row follows the field picked up.
    ASSERT_NE(tabla()->currentItem(), nullptr);
    EXPECT_EQ(tabla()->indexOfTopLevelItem(tabla()->currentItem()), 0);

    // The whole drag is one step.
    deshacer();
    EXPECT_EQ(xy(0), XY("10.0", "10.0"));
    rehacer();
    EXPECT_EQ(xy(0), XY("20.3", "14.7"));

    // Ctrl snaps to 0.5 mm; a field is never dragged off the top-left edges.
    arrastrar(centro(item_campo(0)), QPoint(5, -100), Qt::ControlModifier);
    EXPECT_EQ(xy(0), XY("22.0", "0.0"));

    teclear(entrada("nombre_entry"), QStringLiteral("D"));
    pulsar("guardar_btn");
    const auto campo = cards::leer_plantilla(tmp / "d.json")["campos"]["CALL"];
    EXPECT_TRUE(campo["x_mm"].is_number_float());
    EXPECT_EQ(campo["x_mm"], 22.0);
    EXPECT_EQ(campo["y_mm"], 0.0);
}

TEST_F(Disenador, LaEtiquetaArrastraSuCampo) {
    QTest::mouseClick(hijo<QCheckBox>("imprimir_etiquetas_check"), Qt::LeftButton);
    procesar();
    QGraphicsItem* etiqueta = item_campo(1, "etiqueta");
    ASSERT_NE(etiqueta, nullptr);
    const QPointF antes = item_campo(1)->pos();
    arrastrar(centro(etiqueta), QPoint(-15, 30));
    EXPECT_EQ(xy(1), XY("5.0", "40.0"));
    EXPECT_EQ(item_campo(1)->pos() - antes, QPointF(-15, 30));
}

TEST_F(Disenador, UnClicSinMoverSoloSelecciona) {
    QTest::mouseClick(lienzo()->viewport(), Qt::LeftButton, {}, centro(item_campo(1)));
    procesar();
    EXPECT_FALSE(cambios());
    EXPECT_EQ(xy(1), XY("10.0", "30.0"));
    EXPECT_EQ(tabla()->indexOfTopLevelItem(tabla()->currentItem()), 1);
    ASSERT_NE(marco_seleccion(), nullptr);
    EXPECT_TRUE(marco_seleccion()->sceneBoundingRect().contains(item_campo(1)->sceneBoundingRect()));

    // A click on the card away from any field clears the selection.
    QTest::mouseClick(lienzo()->viewport(), Qt::LeftButton, {}, en_vista(QPointF(290, 140)));
    procesar();
    EXPECT_EQ(marco_seleccion(), nullptr);
    EXPECT_EQ(filas_seleccionadas(), 0);
}

TEST_F(Disenador, ElegirUnaFilaSeleccionaSuCampoEnLaTarjeta) {
    clic_celda(0, 0);
    ASSERT_NE(marco_seleccion(), nullptr);
    EXPECT_TRUE(marco_seleccion()->sceneBoundingRect().contains(item_campo(0)->sceneBoundingRect()));
    EXPECT_FALSE(marco_seleccion()->sceneBoundingRect().contains(item_campo(1)->sceneBoundingRect()));
    // The arrows then nudge it, once the card has the keyboard.
    activar();
    lienzo()->setFocus();
    QTest::keyClick(lienzo(), Qt::Key_Right);
    EXPECT_EQ(xy(0), XY("10.1", "10.0"));
}

TEST_F(Disenador, LasFlechasMuevenElCampoElegido) {
    activar();
    QTest::mouseClick(lienzo()->viewport(), Qt::LeftButton, {}, centro(item_campo(0)));
    procesar();
    ASSERT_TRUE(lienzo()->hasFocus());
    struct Caso {
        Qt::Key tecla;
        Qt::KeyboardModifiers teclas;
        const char* x;
        const char* y;
    };
    for (const Caso& c : {Caso{Qt::Key_Right, {}, "10.1", "10.0"}, Caso{Qt::Key_Down, {}, "10.1", "10.1"},
                          Caso{Qt::Key_Left, Qt::ShiftModifier, "9.1", "10.1"},
                          Caso{Qt::Key_Up, Qt::ShiftModifier, "9.1", "9.1"}}) {
        SCOPED_TRACE(c.x + std::string(" ") + c.y);
        QTest::keyClick(lienzo(), c.tecla, c.teclas);
        EXPECT_EQ(xy(0), XY(c.x, c.y));
        // The row and the frame stay with the field.
        EXPECT_EQ(tabla()->indexOfTopLevelItem(tabla()->currentItem()), 0);
        EXPECT_NE(marco_seleccion(), nullptr);
    }
    // Each press is a step of its own.
    deshacer();
    deshacer();
    EXPECT_EQ(xy(0), XY("10.1", "10.1"));
    // Nothing moves past the card's top edge.
    for (int i = 0; i < 12; ++i) QTest::keyClick(lienzo(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(xy(0).second, "0.0");
}

// Fixed texts and lines are placed on the card as fields are: dragged in
// 0.1 mm steps (0.5 mm with Ctrl), nudged by the arrows, one step of the
// history each; a line moves whole, and the "Textos y líneas" window follows.
TEST_F(Disenador, TextosYLineasFijosSeArrastranComoLosCampos) {
    cargar(escribir_plantilla("f.json", R"({"nombre": "F", "tamaño_mm": [100.0, 50.0],
        "campos": {"CALL": {"x_mm": 10.0, "y_mm": 10.0}},
        "textos": [{"texto": "73", "x_mm": 60.0, "y_mm": 40.0, "font": "Helvetica", "size": 12}],
        "lineas": [{"x1_mm": 10.0, "y1_mm": 20.0, "x2_mm": 90.0, "y2_mm": 20.0, "grosor_pt": 1.0}]})"));
    dialogos.limpiar();
    editor::EstadoEditor& e = *editor::estado_de(ventana);
    const auto item = [&](const char* rol) -> QGraphicsItem* {
        for (QGraphicsItem* i : lienzo()->scene()->items())
            if (i->data(editor::DATO_TIPO_ARRASTRE).toString() == QLatin1String(rol) &&
                i->data(editor::DATO_CLAVE_ITEM).toString() == QLatin1String("0"))
                return i;
        return nullptr;
    };
    const auto texto_xy = [&] {
        const cards::Plantilla& t = e.documento.valores().anverso.textos[0];
        return XY(t["x_mm"].dump(), t["y_mm"].dump());
    };
    const auto linea = [&] {
        std::vector<double> v;
        for (const char* k : {"x1_mm", "y1_mm", "x2_mm", "y2_mm"})
            v.push_back(e.documento.valores().anverso.lineas[0][k].get<double>());
        return v;
    };
    pulsar("textos_lineas_btn");
    auto* tabla_textos = ventana->findChild<QTableWidget*>(QStringLiteral("textos_tabla"));
    auto* tabla_lineas = ventana->findChild<QTableWidget*>(QStringLiteral("lineas_tabla"));
    ASSERT_TRUE(tabla_textos && tabla_lineas);
    ASSERT_TRUE(item(editor::TIPO_TEXTO_FIJO) && item(editor::TIPO_LINEA));

    // 3 px per mm: 31 px right and 14 px down are 10.3 and 4.7 mm.
    arrastrar(centro(item(editor::TIPO_TEXTO_FIJO)), QPoint(31, 14));
    EXPECT_EQ(texto_xy(), XY("70.3", "44.7"));
    EXPECT_EQ(tabla_textos->item(0, 1)->text(), QStringLiteral("70.3"));
    EXPECT_EQ(tabla_textos->item(0, 2)->text(), QStringLiteral("44.7"));
    EXPECT_EQ(filas_seleccionadas(), 0);  // no field is chosen
    ASSERT_NE(marco_seleccion(), nullptr);
    EXPECT_TRUE(marco_seleccion()->sceneBoundingRect().contains(item(editor::TIPO_TEXTO_FIJO)->sceneBoundingRect()));
    EXPECT_EQ(xy(0), XY("10.0", "10.0"));
    deshacer();
    EXPECT_EQ(texto_xy(), XY("60.0", "40.0"));
    EXPECT_EQ(tabla_textos->item(0, 1)->text(), QStringLiteral("60.0"));
    EXPECT_FALSE(cambios());
    // Ctrl snaps to 0.5 mm; the baseline is not dragged above the card.
    arrastrar(centro(item(editor::TIPO_TEXTO_FIJO)), QPoint(5, -200), Qt::ControlModifier);
    EXPECT_EQ(texto_xy(), XY("61.5", "0.0"));

    // A thin line is picked up a couple of pixels off it, and moves whole.
    const QPointF antes = item(editor::TIPO_LINEA)->pos();
    arrastrar(centro(item(editor::TIPO_LINEA)) + QPoint(0, 2), QPoint(-15, 30));
    EXPECT_EQ(linea(), (std::vector<double>{5.0, 30.0, 85.0, 30.0}));
    EXPECT_EQ(item(editor::TIPO_LINEA)->pos() - antes, QPointF(-15, 30));
    EXPECT_EQ(tabla_lineas->item(0, 2)->text(), QStringLiteral("85.0"));
    // The arrows nudge the line picked up, each press a step.
    activar();
    lienzo()->setFocus();
    QTest::keyClick(lienzo(), Qt::Key_Right);
    QTest::keyClick(lienzo(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(linea(), (std::vector<double>{5.1, 31.0, 85.1, 31.0}));
    deshacer();
    EXPECT_EQ(linea(), (std::vector<double>{5.1, 30.0, 85.1, 30.0}));
    deshacer();
    deshacer();
    EXPECT_EQ(linea(), (std::vector<double>{10.0, 20.0, 90.0, 20.0}));
    // Dragged far to the left, the line stops with its left end on the edge.
    arrastrar(centro(item(editor::TIPO_LINEA)), QPoint(-300, 0));
    EXPECT_EQ(linea(), (std::vector<double>{0.0, 20.0, 80.0, 20.0}));

    teclear(entrada("nombre_entry"), QStringLiteral("F"));
    pulsar("guardar_btn");
    const auto guardada = cards::leer_plantilla(tmp / "f.json");
    EXPECT_EQ(guardada["textos"][0]["x_mm"], 61.5);
    EXPECT_EQ(guardada["lineas"][0]["x2_mm"], 80.0);
}

// A fingerprint of what the window shows of the template.
struct Vista {
    std::vector<std::vector<std::string>> filas;
    std::string ancho, alto, grupo, espaciado, fondo;
    bool etiquetas = false, izquierda = false;
    friend bool operator==(const Vista&, const Vista&) = default;
};

class Historial : public Disenador {
public:
    Vista vista() {
        return {filas(),
                entrada("ancho_entry")->text().toStdString(),
                entrada("alto_entry")->text().toStdString(),
                caja_grupo()->text().toStdString(),
                entrada("qso_spacing_entry")->text().toStdString(),
                hijo<QLabel>("fondo_label")->text().toStdString(),
                hijo<QCheckBox>("imprimir_etiquetas_check")->isChecked(),
                hijo<QRadioButton>("posicion_izquierda_radio")->isChecked()};
    }
    void confirmar_entrada(const char* nombre, const QString& texto) {
        teclear(entrada(nombre), texto);
        QTest::keyClick(entrada(nombre), Qt::Key_Return);
    }
};

// Every kind of committed change is one step: undone, the window shows what
// it showed before and the template counts as saved again; redone, the change.
TEST_F(Historial, CadaCambioSeDeshaceYSeRehace) {
    struct Caso {
        const char* nombre;
        std::function<void(Historial&)> cambio;
    };
    const std::vector<Caso> casos{
        {"campo añadido", [](Historial& t) { t.anadir(QStringLiteral("MODE")); }},
        {"campo quitado", [](Historial& t) { t.clic_celda(0, 5); }},
        {"celda editada",
         [](Historial& t) {
             t.clic_celda(1, COL_Y);
             auto* celda = qobject_cast<QLineEdit*>(t.editor_celda());
             ASSERT_NE(celda, nullptr);
             teclear(celda, QStringLiteral("33,5"));
             QTest::keyClick(celda, Qt::Key_Return);
             procesar();
         }},
        {"ancho con Intro", [](Historial& t) { t.confirmar_entrada("ancho_entry", QStringLiteral("140")); }},
        {"espaciado con Intro", [](Historial& t) { t.confirmar_entrada("qso_spacing_entry", QStringLiteral("5")); }},
        {"grupo con Intro", [](Historial& t) {
             teclear(t.caja_grupo(), QStringLiteral("3"));
             QTest::keyClick(t.caja_grupo(), Qt::Key_Return);
         }},
        {"flecha del grupo", [](Historial& t) { t.hijo<QAbstractSpinBox>("qso_group_size_spin")->stepBy(2); }},
        {"casilla de etiquetas",
         [](Historial& t) { QTest::mouseClick(t.hijo<QCheckBox>("imprimir_etiquetas_check"), Qt::LeftButton); }},
        {"posición",
         [](Historial& t) { QTest::mouseClick(t.hijo<QRadioButton>("posicion_izquierda_radio"), Qt::LeftButton); }},
        {"fondo elegido",
         [](Historial& t) {
             t.dialogos.responder_ruta("/qsl/fondo.jpg");
             t.pulsar("buscar_fondo_btn");
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        SetUp();
        teclear(entrada("nombre_entry"), QStringLiteral("H"));
        pulsar("guardar_btn");
        dialogos.limpiar();
        ASSERT_FALSE(cambios());
        const Vista antes = vista();

        c.cambio(*this);
        procesar();
        const Vista despues = vista();
        ASSERT_FALSE(despues == antes);
        EXPECT_TRUE(cambios());

        deshacer();
        EXPECT_TRUE(vista() == antes);
        EXPECT_FALSE(cambios());
        EXPECT_FALSE(hijo<QPushButton>("deshacer_btn")->isEnabled());
        rehacer();
        EXPECT_TRUE(vista() == despues);
        EXPECT_TRUE(cambios());
        EXPECT_EQ(dialogos.cuantos(), c.nombre == std::string("fondo elegido") ? 1u : 0u);
        ventana->hide();
        dialogos.limpiar();
    }
}

TEST_F(Historial, TeclasDeDeshacerYRehacer) {
    activar();
    const Vista inicio = vista();
    anadir(QStringLiteral("MODE"));
    const Vista con_mode = vista();
    lienzo()->setFocus();
    QTest::keyClick(lienzo(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(vista() == inicio);
    QTest::keyClick(lienzo(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(vista() == con_mode);
    QTest::keyClick(lienzo(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(lienzo(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(vista() == con_mode);
}

// Typing is committed when the box is left; an undo takes the typed text
// back as a whole. A new change after an undo drops what could be redone.
TEST_F(Historial, LoTecleadoEsUnPasoAlSalirDeLaCaja) {
    activar();
    entrada("ancho_entry")->setFocus();
    teclear(entrada("ancho_entry"), QStringLiteral("120"));
    EXPECT_TRUE(cambios());  // not committed yet, but a change all the same
    deshacer();              // the button takes the focus: the text is committed, then undone
    EXPECT_EQ(entrada("ancho_entry")->text(), QStringLiteral("100.0"));
    EXPECT_FALSE(cambios());
    EXPECT_TRUE(hijo<QPushButton>("rehacer_btn")->isEnabled());
    anadir(QStringLiteral("MODE"));
    EXPECT_FALSE(hijo<QPushButton>("rehacer_btn")->isEnabled());
    deshacer();
    EXPECT_FALSE(cambios());
}

// Load and Save set the saved state: undoing back to it leaves the template
// unchanged, and closing asks nothing.
TEST_F(Historial, VolverALoCargadoNoDejaCambios) {
    const auto ruta = escribir_plantilla(
        "c.json", R"({"nombre": "C", "tamaño_mm": [100, 50], "campos": {"CALL": {"x_mm": 10, "y_mm": 10}}})");
    cargar(ruta);
    dialogos.limpiar();
    EXPECT_FALSE(hijo<QPushButton>("deshacer_btn")->isEnabled());  // a Load starts a new history
    EXPECT_EQ(hijo<QLabel>("archivo_label")->toolTip(), QDir::toNativeSeparators(cards::ruta_qt(ruta)));
    arrastrar(centro(item_campo(0)), QPoint(30, 0));
    EXPECT_EQ(xy(0).first, "20.0");
    EXPECT_TRUE(cambios());
    deshacer();
    // The loaded value, with the type the file gave it.
    EXPECT_EQ(xy(0).first, "10");
    EXPECT_FALSE(cambios());
    EXPECT_TRUE(ventana->close());
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

TEST_F(Historial, DeshacerTrasGuardarVuelveAMarcarCambios) {
    teclear(entrada("nombre_entry"), QStringLiteral("S"));
    QTest::mouseClick(hijo<QCheckBox>("imprimir_etiquetas_check"), Qt::LeftButton);
    pulsar("guardar_btn");
    EXPECT_FALSE(cambios());
    deshacer();
    EXPECT_TRUE(cambios());
    rehacer();
    EXPECT_FALSE(cambios());
}

// The decimal comma is taken wherever a number is typed; the file stores a
// JSON number.
TEST_F(Disenador, ComaDecimal) {
    teclear(entrada("nombre_entry"), QStringLiteral("Coma"));
    teclear(entrada("ancho_entry"), QStringLiteral("90,5"));
    teclear(caja_grupo(), QStringLiteral("2,9"));
    teclear(entrada("qso_spacing_entry"), QStringLiteral("6,25"));
    for (const char* nombre : {"ancho_entry", "qso_spacing_entry"})
        EXPECT_FALSE(entrada(nombre)->property("invalida").toBool()) << nombre;
    pulsar("guardar_btn");
    EXPECT_EQ(dialogos.unico().tipo, "info");
    const auto plantilla = cards::leer_plantilla(tmp / "d.json");
    EXPECT_EQ(plantilla["tamaño_mm"].dump(), "[90.5,50.0]");
    EXPECT_EQ(plantilla["qso_group_size"].dump(), "2");
    EXPECT_EQ(plantilla["qso_spacing_mm"].dump(), "6.25");
}

// The number boxes say as the user types whether Save would take them.
TEST_F(Disenador, LasCajasSeComprueban) {
    struct Caso {
        const char* caja;
        const char* texto;
        const char* motivo;  // tooltip; empty when valid
    };
    for (const Caso& c : {
             Caso{"ancho_entry", "0", "El valor de 'Ancho (mm)' debe estar entre 1 y 1000 mm."},
             Caso{"ancho_entry", "abc", "No es un número decimal válido en 'Ancho (mm)': 'abc'"},
             Caso{"ancho_entry", "", ""},
             Caso{"alto_entry", "1001", "El valor de 'Alto (mm)' debe estar entre 1 y 1000 mm."},
             Caso{"alto_entry", "1000", ""},
             Caso{"qso_spacing_entry", "-1", "El valor de 'Espaciado QSO (mm)' debe estar entre 0 y 1000 mm."},
             Caso{"qso_spacing_entry", "0", ""},
         }) {
        SCOPED_TRACE(std::string(c.caja) + " " + c.texto);
        teclear(entrada(c.caja), QString::fromUtf8(c.texto));
        EXPECT_EQ(entrada(c.caja)->property("invalida").toBool(), *c.motivo != '\0');
        EXPECT_EQ(entrada(c.caja)->toolTip().toStdString(), c.motivo);
        EXPECT_EQ(entrada(c.caja)->styleSheet().contains(QStringLiteral("border")), *c.motivo != '\0');
    }
    auto* grupo = hijo<QAbstractSpinBox>("qso_group_size_spin");
    teclear(caja_grupo(), QStringLiteral("99999"));
    EXPECT_TRUE(grupo->property("invalida").toBool());
    EXPECT_EQ(grupo->toolTip(), QStringLiteral("El valor de 'Nº de QSOs por QSL' debe estar entre 1 y 100."));
}

// Letters in the group size: the PDF preview says why it makes nothing.
TEST_F(Disenador, VistaPreviaPdfConLetrasDaElMotivo) {
    teclear(caja_grupo(), QStringLiteral("dos"));
    pulsar("vista_previa_pdf_btn");
    const auto d = dialogos.unico();
    EXPECT_EQ(d.tipo, "error");
    EXPECT_EQ(d.titulo, "Vista previa");
    EXPECT_EQ(d.texto, "No es un número entero válido en 'Nº de QSOs por QSL': 'dos'");
    EXPECT_TRUE(plataforma.vistas_previas.empty());
}

TEST(AjustarPosicion, DecimasYMediosSinNegativos) {
    struct Caso {
        QPointF mm;
        double paso;
        QPointF esperado;
    };
    for (const Caso& c : {Caso{{12.34, 7.05}, 0.1, {12.3, 7.1}}, Caso{{12.26, 7.24}, 0.5, {12.5, 7.0}},
                          Caso{{-0.04, -3}, 0.1, {0, 0}}, Caso{{0.1 + 0.2, 1}, 0.1, {0.3, 1}}}) {
        SCOPED_TRACE(c.mm.x());
        const QPointF r = editor::ajustar_posicion(c.mm, c.paso);
        EXPECT_EQ(r.x(), c.esperado.x());
        EXPECT_EQ(r.y(), c.esperado.y());
    }
}

}  // namespace
