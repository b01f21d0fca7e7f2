// The editor on both sides of the card: the switch "Anverso" / "Reverso",
// what each side shows and edits, the one history for both, and Load and Save
// of a template with a back side.

#include <QDir>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor_prueba.h"
#include "estado_editor.h"
#include "plantilla/plantilla.h"
#include "sistema/rutas_qt.h"
#include "textos_lineas.h"
#include "vista_pdf.h"
#include "vista_previa.h"

using pruebas::procesar;

namespace {

using Fila = std::vector<std::string>;
using Json = cards::Plantilla;
constexpr int COL_X = 1;
constexpr int SANGRIA_TITULO_PX = 8;

// The fixture in the file form of this system's line ends, as Save writes it.
std::string con_reverso() {
    std::string texto;
    for (char c : pruebas::leer_archivo(pruebas::dato("plantillas/con_reverso.json"))) {
        if (c == '\r') continue;
        if (c == '\n') texto += cards::FIN_LINEA_PLATAFORMA;
        else texto += c;
    }
    return texto;
}

class Reverso : public pruebas::EditorPrueba {
public:
    void SetUp() override {
        EditorPrueba::SetUp();
        activar();
    }

    // The fixture in the templates' folder, its back's background "../fondo.jpg"
    // beside that folder.
    std::filesystem::path cargar_con_reverso() {
        std::filesystem::create_directories(plantillas());
        pruebas::escribir_archivo(tmp / "fondo.jpg", pruebas::leer_archivo(pruebas::dato("fondo.jpg")));
        const auto ruta = plantillas() / "con_reverso.json";
        pruebas::escribir_archivo(ruta, con_reverso());
        cargar(ruta);
        EXPECT_EQ(dialogos.mostrados().back().tipo, "info");
        dialogos.limpiar();
        return ruta;
    }

    editor::EstadoEditor& estado() { return *editor::estado_de(ventana); }
    QPushButton* boton_lado(editor::Lado lado) {
        return hijo<QPushButton>(lado == editor::Lado::anverso ? "anverso_btn" : "reverso_btn");
    }
    void mostrar(editor::Lado lado) {
        QTest::mouseClick(boton_lado(lado), Qt::LeftButton);
        procesar();
    }
    // The side the switch shows, and that the document agrees.
    editor::Lado lado_elegido() {
        const bool reverso = boton_lado(editor::Lado::reverso)->isChecked();
        EXPECT_NE(reverso, boton_lado(editor::Lado::anverso)->isChecked());
        const editor::Lado lado = reverso ? editor::Lado::reverso : editor::Lado::anverso;
        EXPECT_EQ(estado().documento.lado(), lado);
        return lado;
    }

    // The canvas's texts of one role, in drawing order.
    QStringList textos_lienzo(const char* rol) {
        QStringList r;
        for (QGraphicsItem* i : lienzo()->scene()->items(Qt::AscendingOrder))
            if (i->data(editor::DATO_ROL_ITEM).toString() == QLatin1String(rol))
                if (auto* t = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(i)) r << t->text();
        return r;
    }
    int items_lienzo(const char* rol) {
        int n = 0;
        for (QGraphicsItem* i : lienzo()->scene()->items())
            n += i->data(editor::DATO_ROL_ITEM).toString() == QLatin1String(rol);
        return n;
    }

    // Types a value into a cell of the table and commits it with Return.
    void escribir_celda(int fila, int columna, const QString& texto) {
        clic_celda(fila, columna);
        auto* linea = qobject_cast<QLineEdit*>(editor_celda());
        ASSERT_TRUE(linea);
        teclear(linea, texto);
        QTest::keyClick(linea, Qt::Key_Return);
        procesar();
    }

    std::pair<std::string, std::string> xy(int fila) {
        return {tabla()->topLevelItem(fila)->text(COL_X).toStdString(),
                tabla()->topLevelItem(fila)->text(COL_X + 1).toStdString()};
    }
    bool cambios() { return editor::cambios_sin_guardar(ventana); }
};

TEST_F(Reverso, ElSelectorMuestraCadaLadoConLoSuyo) {
    using editor::Lado;
    for (Lado lado : {Lado::anverso, Lado::reverso}) {
        auto* b = boton_lado(lado);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->text(), lado == Lado::anverso ? QStringLiteral("Anverso") : QStringLiteral("Reverso"));
        EXPECT_TRUE(b->isCheckable());
        // On the preview's card, which keeps its place in the grid.
        EXPECT_EQ(b->parentWidget()->parentWidget(), lienzo()->parentWidget());
    }
    EXPECT_EQ(lado_elegido(), Lado::anverso);
    cargar_con_reverso();
    pulsar("textos_lineas_btn");
    auto* fijos = ventana->findChild<QWidget*>(QLatin1String(editor::NOMBRE_VENTANA_FIJOS));
    ASSERT_TRUE(fijos);
    auto* textos = fijos->findChild<QTableWidget*>(QStringLiteral("textos_tabla"));
    auto* lineas = fijos->findChild<QTableWidget*>(QStringLiteral("lineas_tabla"));
    auto* combo = hijo<QComboBox>("campo_combobox");

    struct Caso {
        Lado lado;
        std::vector<Fila> filas;
        QString fondo;
        QStringList valores;  // on the canvas, sample values
        QStringList textos;
        int lineas;
        bool con_imagen;
        QString titulo_fijos;
    };
    const Caso casos[] = {
        {Lado::anverso,
         {Fila{"CALL", "10.0", "20.0", "Helvetica-Bold", "22", "✖"},
          Fila{"QSO_DATE", "10.0", "50.0", "Helvetica", "10", "✖"}, Fila{"BAND", "45.0", "50.0", "Helvetica", "10", "✖"},
          Fila{"MODE", "70.0", "50.0", "Helvetica", "10", "✖"}},
         QString(),
         {QStringLiteral("QB3W/P"), QStringLiteral("01/01/2025"), QStringLiteral("01/01/2025"), QStringLiteral("20M"),
          QStringLiteral("20M"), QStringLiteral("FT8"), QStringLiteral("FT8")},
         {QStringLiteral("QSL")},
         0,
         false,
         QStringLiteral("Textos y líneas")},
        {Lado::reverso,
         {Fila{"CALL", "75.0", "25.0", "Helvetica-Bold", "16", "✖"}, Fila{"QSL_VIA", "75.0", "40.0", "Helvetica", "11", "✖"}},
         QStringLiteral("../fondo.jpg"),
         {QStringLiteral("QB3W/P"), QStringLiteral("DIRECT")},
         {QStringLiteral("PSE QSL TNX")},
         1,
         true,
         QStringLiteral("Textos y líneas (reverso)")},
        // The front again, as it was.
        {Lado::anverso,
         {Fila{"CALL", "10.0", "20.0", "Helvetica-Bold", "22", "✖"},
          Fila{"QSO_DATE", "10.0", "50.0", "Helvetica", "10", "✖"}, Fila{"BAND", "45.0", "50.0", "Helvetica", "10", "✖"},
          Fila{"MODE", "70.0", "50.0", "Helvetica", "10", "✖"}},
         QString(),
         {QStringLiteral("QB3W/P"), QStringLiteral("01/01/2025"), QStringLiteral("01/01/2025"), QStringLiteral("20M"),
          QStringLiteral("20M"), QStringLiteral("FT8"), QStringLiteral("FT8")},
         {QStringLiteral("QSL")},
         0,
         false,
         QStringLiteral("Textos y líneas")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lado == Lado::anverso ? "anverso" : "reverso");
        mostrar(c.lado);
        EXPECT_EQ(lado_elegido(), c.lado);
        EXPECT_EQ(filas(), c.filas);
        EXPECT_EQ(hijo<QLabel>("fondo_label")->text(), c.fondo);
        EXPECT_FALSE(hijo<QLabel>("fondo_no_encontrado_label")->isVisibleTo(ventana));
        QStringList valores = textos_lienzo("valor");
        valores.sort();
        QStringList esperados = c.valores;
        esperados.sort();
        EXPECT_EQ(valores, esperados);
        EXPECT_EQ(textos_lienzo("texto_fijo"), c.textos);
        EXPECT_EQ(items_lienzo("linea"), c.lineas);
        EXPECT_EQ(items_lienzo("fondo"), c.con_imagen ? 1 : 0);
        EXPECT_EQ(fijos->windowTitle(), c.titulo_fijos);
        ASSERT_EQ(textos->rowCount(), 1);
        EXPECT_EQ(textos->item(0, 0)->text(), c.textos.front());
        EXPECT_EQ(lineas->rowCount(), c.lineas);
        // The offer leaves out the fields of the side shown only.
        EXPECT_LT(combo->findText(QStringLiteral("CALL")), 0);
        EXPECT_EQ(combo->findText(QStringLiteral("QSO_DATE")) >= 0, c.lado == Lado::reverso);
        // Showing a side changes nothing of the template.
        EXPECT_FALSE(cambios());
    }
}

// The switch sits on the preview card's title line, right of the title and
// inside the card, at the window's first size and at its smallest; the
// canvas below keeps its place.
TEST_F(Reverso, ElSelectorVaEnLaLineaDelTitulo) {
    auto* selector = hijo<QWidget>("lado_selector");
    ASSERT_TRUE(selector);
    auto* tarjeta = qobject_cast<QGroupBox*>(selector->parentWidget());
    ASSERT_TRUE(tarjeta);
    EXPECT_EQ(tarjeta->title(), QStringLiteral("Vista previa (escala aproximada)"));
    for (const QSize tamano : {QSize(1200, 760), QSize(1050, 700)}) {
        SCOPED_TRACE(tamano.width());
        ventana->resize(tamano);
        procesar();
        ASSERT_EQ(ventana->size(), tamano);
        // The title starts some pixels in from the card's left edge.
        const int fin_titulo = SANGRIA_TITULO_PX + tarjeta->fontMetrics().horizontalAdvance(tarjeta->title());
        const QRect caja = selector->geometry();
        EXPECT_GT(caja.left(), fin_titulo);
        EXPECT_LE(caja.right(), tarjeta->width());
        EXPECT_LT(caja.bottom(), lienzo()->geometry().top());
        EXPECT_TRUE(selector->isVisible());
    }
}

// Every edit goes to the side shown; one history undoes them in order, and
// an undo or redo of a step of the other side shows that side first.
TEST_F(Reverso, EdicionYArrastreEnElReversoSeDeshacenEnSuLado) {
    using editor::Lado;
    using XY = std::pair<std::string, std::string>;
    cargar_con_reverso();
    const editor::CaraPlantilla anverso = estado().documento.valores().anverso;
    mostrar(Lado::reverso);

    escribir_celda(1, COL_X, QStringLiteral("80"));
    EXPECT_EQ(xy(1), XY("80.0", "40.0"));
    // The canvas shows 140 × 90 mm at 3 px per mm: 30 px right and 15 down are 10 and 5 mm.
    ASSERT_DOUBLE_EQ(editor::escala_lienzo(lienzo()), 3.0);
    ASSERT_TRUE(item_campo(0));
    arrastrar(centro(item_campo(0)), QPoint(30, 15));
    EXPECT_EQ(xy(0), XY("85.0", "30.0"));
    anadir(QStringLiteral("QSO_DATE"));
    EXPECT_EQ(tabla()->topLevelItemCount(), 3);
    EXPECT_TRUE(cambios());
    EXPECT_EQ(estado().documento.valores().anverso, anverso);

    // A value typed on the back and left by a click on the switch stays on the back.
    clic_celda(0, COL_X + 1);
    auto* linea = qobject_cast<QLineEdit*>(editor_celda());
    ASSERT_TRUE(linea);
    teclear(linea, QStringLiteral("33"));
    mostrar(Lado::anverso);
    EXPECT_EQ(estado().documento.valores().reverso.campos.at(0)["y_mm"], 33.0);
    EXPECT_EQ(estado().documento.valores().anverso, anverso);
    EXPECT_EQ(tabla()->topLevelItemCount(), 4);

    struct Paso {
        const char* que;
        bool atras;
        XY call;  // the back's CALL and QSL_VIA
        XY qsl_via;
        int campos_reverso;
    };
    const Paso pasos[] = {
        {"deshacer el y tecleado", true, {"85.0", "30.0"}, {"80.0", "40.0"}, 3},
        {"deshacer el campo añadido", true, {"85.0", "30.0"}, {"80.0", "40.0"}, 2},
        {"deshacer el arrastre", true, {"75.0", "25.0"}, {"80.0", "40.0"}, 2},
        {"deshacer la celda", true, {"75.0", "25.0"}, {"75.0", "40.0"}, 2},
        {"rehacer la celda", false, {"75.0", "25.0"}, {"80.0", "40.0"}, 2},
        {"rehacer el arrastre", false, {"85.0", "30.0"}, {"80.0", "40.0"}, 2},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.que);
        // Each from the front: the step shows the back.
        mostrar(Lado::anverso);
        pulsar(p.atras ? "deshacer_btn" : "rehacer_btn");
        EXPECT_EQ(lado_elegido(), Lado::reverso);
        ASSERT_EQ(tabla()->topLevelItemCount(), p.campos_reverso);
        EXPECT_EQ(xy(0), p.call);
        EXPECT_EQ(xy(1), p.qsl_via);
        EXPECT_EQ(estado().documento.valores().anverso, anverso);
        // The change mark follows the back too: only the loaded state is unchanged.
        EXPECT_EQ(cambios(), std::string(p.que) != "deshacer la celda");
    }
}

// Load keeps the back side and Save writes it back as it was: the members
// the editor edits in their order, and one it does not know.
TEST_F(Reverso, CargarYGuardarConReversoDevuelveElMismoArchivo) {
    const auto ruta = cargar_con_reverso();
    EXPECT_EQ(hijo<QLabel>("archivo_label")->toolTip(), QDir::toNativeSeparators(cards::ruta_qt(ruta)));
    mostrar(editor::Lado::reverso);  // shown but not changed
    pulsar("guardar_btn");
    EXPECT_EQ(dialogos.unico().tipo, "info");
    EXPECT_EQ(pruebas::leer_archivo(ruta), con_reverso());
    EXPECT_FALSE(cambios());

    // And again through a new window: what was saved loads the same.
    ventana->close();
    procesar();
    ventana = abrir();
    dialogos.limpiar();
    cargar(ruta);
    pulsar("guardar_btn");
    EXPECT_EQ(pruebas::leer_archivo(ruta), con_reverso());
}

// A template with a front only saves no `reverso`, also after the back was
// shown or something put on it was taken off again; something on the back
// writes only what it has.
TEST_F(Reverso, ReversoSoloCuandoTieneAlgo) {
    using editor::Lado;
    struct Caso {
        const char* nombre;
        std::function<void(Reverso&)> en_el_reverso;
        Json reverso;  // null for none
    };
    const Json call = Json::parse(R"({"x_mm": 10.0, "y_mm": 10.0, "font": "Helvetica", "size": 10})");
    const Caso casos[] = {
        {"solo mirado", [](Reverso&) {}, nullptr},
        {"campo añadido y quitado",
         [](Reverso& t) {
             t.anadir(QStringLiteral("BAND"));
             t.clic_celda(0, 5);
         },
         nullptr},
        {"un campo", [](Reverso& t) { t.anadir(QStringLiteral("BAND")); }, Json{{"campos", {{"BAND", call}}}}},
        {"un fondo",
         [](Reverso& t) {
             t.dialogos.responder_ruta(std::string("C:/QSL/reverso.png"));
             t.pulsar("buscar_fondo_btn");
         },
         Json{{"fondo", "C:/QSL/reverso.png"}}},
        {"un texto",
         [](Reverso& t) {
             t.pulsar("textos_lineas_btn");
             auto* fijos = t.ventana->findChild<QWidget*>(QLatin1String(editor::NOMBRE_VENTANA_FIJOS));
             ASSERT_TRUE(fijos);
             QTest::mouseClick(fijos->findChild<QPushButton*>(QStringLiteral("anadir_texto_btn")), Qt::LeftButton);
             procesar();
             fijos->close();
         },
         Json{{"textos", Json::array({editor::texto_fijo_nuevo()})}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ventana = abrir();
        teclear(entrada("nombre_entry"), QString::fromUtf8(c.nombre));
        anadir(QStringLiteral("CALL"));
        mostrar(Lado::reverso);
        c.en_el_reverso(*this);
        mostrar(Lado::anverso);
        dialogos.limpiar();
        pulsar("guardar_btn");
        EXPECT_EQ(dialogos.unico().tipo, "info");
        const Json guardada = cards::leer_plantilla(plantillas() / cards::ruta_desde_utf8(std::string(c.nombre) + ".json"));
        EXPECT_EQ(guardada["campos"], Json({{"CALL", call}}));
        if (c.reverso.is_null()) {
            EXPECT_FALSE(guardada.contains("reverso")) << guardada.dump();
        } else {
            ASSERT_TRUE(guardada.contains("reverso"));
            EXPECT_EQ(guardada["reverso"].dump(), c.reverso.dump());
            // The last member of the record.
            EXPECT_EQ((--guardada.end()).key(), "reverso");
        }
        ventana->hide();
    }
}

// The PDF preview's record has the back side as Save writes it, so that the
// preview shows both sides; a front-only template's has none.
TEST_F(Reverso, LaVistaPreviaPdfLlevaElReverso) {
    anadir(QStringLiteral("CALL"));
    EXPECT_FALSE(editor::plantilla_de_vista(editor::datos_vista(estado())).contains("reverso"));

    cargar_con_reverso();
    mostrar(editor::Lado::reverso);
    const Json vista = editor::plantilla_de_vista(editor::datos_vista(estado()));
    const Json archivo = cards::parsear_plantilla(con_reverso());
    EXPECT_EQ(vista["campos"], archivo["campos"]);  // the front stays the front
    EXPECT_EQ(vista["reverso"].dump(), archivo["reverso"].dump());
}

}  // namespace
