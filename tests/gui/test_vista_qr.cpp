// The QR code on the editor's canvas: drawn from the same matrix as the PDF
// (the canvas rendered and decoded reads the same text), moved like a field,
// and kept through Load and Save.
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor_prueba.h"
#include "lectura.h"
#include "plantilla/plantilla.h"
#include "qr/campo_qr.h"
#include "qr/codigo_qr.h"
#include "qr_leido.h"
#include "vista_previa.h"

namespace {

using editor::CamposData;
using editor::DatosVista;
using Json = cards::Plantilla;
using pruebas::procesar;

// A card of 100 × 50 mm, which the canvas shows at 3 px per millimetre.
constexpr double PX_POR_MM = 3;

struct Lienzo {
    std::unique_ptr<QGraphicsView> vista{editor::crear_lienzo_vista(nullptr)};
    std::shared_ptr<editor::CacheFondoVista> cache = editor::crear_cache_fondo_vista();
    CamposData campos;
    cards::Grupo qsos;

    void dibujar() {
        DatosVista d;
        d.ancho_texto = QStringLiteral("100");
        d.alto_texto = QStringLiteral("50");
        d.leer_grupo = [] { return 1LL; };
        d.leer_espaciado = [] { return 7.0; };
        d.campos = &campos;
        d.qsos = &qsos;
        editor::actualizar_lienzo_vista(vista.get(), d, true, *cache);
    }
    QGraphicsItem* item(const QString& rol) const {
        for (QGraphicsItem* i : vista->scene()->items())
            if (i->data(editor::DATO_ROL_ITEM).toString() == rol) return i;
        return nullptr;
    }
    std::size_t cuantos(const QString& rol) const {
        std::size_t n = 0;
        for (QGraphicsItem* i : vista->scene()->items()) n += i->data(editor::DATO_ROL_ITEM).toString() == rol;
        return n;
    }
    // The scene drawn four times larger, white under everything, then read
    // as a phone would.
    std::vector<std::string> leer() const {
        const QRectF escena = vista->scene()->sceneRect();
        QImage imagen((escena.size() * 4).toSize(), QImage::Format_Grayscale8);
        imagen.fill(Qt::white);
        QPainter pintor(&imagen);
        vista->scene()->render(&pintor, QRectF(QPointF(0, 0), imagen.size()), escena);
        pintor.end();
        pruebas::PaginaRenderizada pagina;
        pagina.ancho = imagen.width();
        pagina.alto = imagen.height();
        for (int y = 0; y < imagen.height(); ++y)
            pagina.grises.insert(pagina.grises.end(), imagen.constScanLine(y), imagen.constScanLine(y) + imagen.width());
        return pruebas::leer_qr(pagina);
    }
};

Json entrada_qr(double x, double y, double lado, const char* contenido) {
    return Json{{"nombre", "QR"},       {"x_mm", x},     {"y_mm", y},        {"font", "Helvetica"},
                {"size", 10},           {"lado_mm", lado}, {"correccion", "M"}, {"contenido", contenido}};
}

// The square at the template's place and side, moved as field 1, its dark
// runs where the PDF puts them, and the sample's call read back from it.
TEST(VistaQr, ElCodigoVaEnSuSitioYSeLeeComoEnElPdf) {
    Lienzo l;
    l.campos = {Json{{"nombre", "CALL"}, {"x_mm", 5}, {"y_mm", 40}, {"font", "Helvetica"}, {"size", 10}},
                entrada_qr(10, 5, 20, "{CALL} {BAND}")};
    l.dibujar();
    ASSERT_EQ(l.cuantos(QStringLiteral("qr")), 1u);
    auto* qr = qgraphicsitem_cast<QGraphicsRectItem*>(l.item(QStringLiteral("qr")));
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->pos(), QPointF(10 * PX_POR_MM, 5 * PX_POR_MM));
    EXPECT_EQ(qr->rect(), QRectF(0, 0, 20 * PX_POR_MM, 20 * PX_POR_MM));
    EXPECT_EQ(qr->data(editor::DATO_TIPO_ARRASTRE).toString(), QLatin1String(editor::TIPO_CAMPO));
    EXPECT_EQ(qr->data(editor::DATO_CLAVE_ITEM).toString(), QStringLiteral("1"));
    // The QR entry is no text: only CALL's value is.
    EXPECT_EQ(l.cuantos(QStringLiteral("valor")), 1u);

    auto* modulos = qgraphicsitem_cast<QGraphicsPathItem*>(l.item(QStringLiteral("modulos_qr")));
    ASSERT_NE(modulos, nullptr);
    EXPECT_EQ(modulos->parentItem(), qr);
    const std::string texto = "QB3W/P 20M";
    const int n = cards::codificar_qr(texto, cards::CorreccionQr::M).lado;
    const double modulo = 20 * PX_POR_MM / (n + 8);
    const QRectF caja = modulos->path().boundingRect();
    EXPECT_NEAR(caja.left(), 4 * modulo, 1e-6);
    EXPECT_NEAR(caja.top(), 4 * modulo, 1e-6);
    EXPECT_NEAR(caja.right(), (n + 4) * modulo, 1e-6);
    EXPECT_NEAR(caja.bottom(), (n + 4) * modulo, 1e-6);
    EXPECT_EQ(l.leer(), std::vector<std::string>{texto});

    // With a log, its first card fills the content, a line per QSO.
    l.qsos = {cards::Qso{{"CALL", "EA4XYZ"}, {"BAND", "40M"}}, cards::Qso{{"CALL", "EA4XYZ"}, {"BAND", "20M"}}};
    l.dibujar();
    EXPECT_EQ(l.leer(), std::vector<std::string>{"EA4XYZ 40M\nEA4XYZ 20M"});
}

// A code that cannot be printed is a grey square of its side with a note.
TEST(VistaQr, UnContenidoQueNoCabeEsUnCuadroGrisConSuNota) {
    const struct Caso {
        const char* nombre;
        double lado;
        const char* contenido;
        QString nota;
    } casos[] = {
        {"no cabe", 5, "{CALL} {QSO_DATE} {TIME_ON} {BAND} {MODE} {RST_SENT}", QStringLiteral("QR: no cabe")},
        {"vacío", 20, "{NOTES}", QStringLiteral("QR vacío")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Lienzo l;
        l.campos = {entrada_qr(30, 10, c.lado, c.contenido)};
        l.dibujar();
        auto* qr = qgraphicsitem_cast<QGraphicsRectItem*>(l.item(QStringLiteral("qr")));
        ASSERT_NE(qr, nullptr);
        EXPECT_EQ(qr->pos(), QPointF(30 * PX_POR_MM, 10 * PX_POR_MM));
        EXPECT_EQ(qr->rect(), QRectF(0, 0, c.lado * PX_POR_MM, c.lado * PX_POR_MM));
        EXPECT_EQ(qr->brush().color(), QColor(0xB8, 0xBE, 0xC6));
        EXPECT_EQ(l.item(QStringLiteral("modulos_qr")), nullptr);
        auto* nota = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(l.item(QStringLiteral("nota_qr")));
        ASSERT_NE(nota, nullptr);
        EXPECT_EQ(nota->text(), c.nota);
        EXPECT_EQ(nota->parentItem(), qr);
    }
}

class EditorQr : public pruebas::EditorPrueba {
public:
    QGraphicsItem* item_qr() {
        for (QGraphicsItem* i : lienzo()->scene()->items())
            if (i->data(editor::DATO_ROL_ITEM).toString() == QLatin1String("qr")) return i;
        return nullptr;
    }
};

// Loaded from a file, dragged by its quiet zone like a field, and saved with
// its own members as they were.
TEST_F(EditorQr, SeArrastraComoUnCampoYGuardarConservaSusMiembros) {
    const auto ruta = escribir_plantilla("qr.json", R"({"nombre": "Q", "tamaño_mm": [100.0, 50.0], "campos": {
        "CALL": {"x_mm": 10.0, "y_mm": 10.0, "font": "Helvetica", "size": 10},
        "qr": {"x_mm": 60.0, "y_mm": 10.0, "lado_mm": 25, "correccion": "Q", "contenido": "https://qrz.com/db/{CALL}"}}})");
    cargar(ruta);
    dialogos.limpiar();
    ASSERT_DOUBLE_EQ(editor::escala_lienzo(lienzo()), PX_POR_MM);
    QGraphicsItem* qr = item_qr();
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->pos(), QPointF(60 * PX_POR_MM, 10 * PX_POR_MM));

    // A point of the quiet zone, 1 mm in from the corner; 30 px right and
    // 15 px down are 10 and 5 mm.
    QWidget* vp = lienzo()->viewport();
    const QPoint desde = lienzo()->mapFromScene(qr->pos() + QPointF(PX_POR_MM, PX_POR_MM));
    QTest::mousePress(vp, Qt::LeftButton, {}, desde);
    for (int paso = 1; paso <= 3; ++paso) {
        const QPointF punto = desde + QPointF(30, 15) * paso / 3.0;
        QMouseEvent mover(QEvent::MouseMove, punto, vp->mapToGlobal(punto), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &mover);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, desde + QPoint(30, 15));
    procesar();
    EXPECT_EQ(tabla()->topLevelItem(1)->text(1).toStdString(), "70.0");
    EXPECT_EQ(tabla()->topLevelItem(1)->text(2).toStdString(), "15.0");
    ASSERT_NE(item_qr(), nullptr);
    EXPECT_EQ(item_qr()->pos(), QPointF(70 * PX_POR_MM, 15 * PX_POR_MM));

    pulsar("guardar_btn");
    EXPECT_EQ(dialogos.unico().tipo, "info");
    const Json guardada = cards::leer_plantilla(ruta);
    EXPECT_EQ(guardada["campos"]["qr"]["x_mm"], 70.0);
    EXPECT_EQ(guardada["campos"]["qr"]["y_mm"], 15.0);
    EXPECT_EQ(guardada["campos"]["qr"]["lado_mm"], 25);
    EXPECT_EQ(guardada["campos"]["qr"]["correccion"], "Q");
    EXPECT_EQ(guardada["campos"]["qr"]["contenido"], "https://qrz.com/db/{CALL}");
}

}  // namespace
