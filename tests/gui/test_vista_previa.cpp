// The editor's live preview (the scene's items) and its PDF preview (the
// record, the file left behind and what poppler reads back from it).
#include "medidas.h"
#include "vista_pdf.h"
#include "vista_previa.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "carpeta_temporal.h"
#include "dialogos_guion.h"
#include "lectura.h"
#include "pdf/escritor_pdf.h"
#include "pdf_leido.h"
#include "plataforma_guion.h"
#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"
#include "presentar_mensaje.h"

namespace {

namespace fs = std::filesystem;
using editor::CamposData;
using editor::DatosVista;
using Json = cards::Plantilla;

// Each argument is a Json value, so a test can put the wrong type under a key, such as a number as
// the name or a text as x_mm. All five keys are present in the result; a test that needs one
// missing writes its entry by hand.
Json campo(Json nombre, Json x, Json y, Json font = "Helvetica", Json size = 10) {
    return Json{{"nombre", nombre}, {"x_mm", x}, {"y_mm", y}, {"font", font}, {"size", size}};
}

QColor color_de(const QGraphicsSimpleTextItem* t) { return t->brush().color(); }

// An editor's values as texts, read the way the editor's variables read them.
struct Valores {
    // Measures left out stay empty texts, which the preview takes as a 210 × 148 mm card. A text
    // of blanks alone is a different case and counts as unreadable.
    explicit Valores(QString ancho_mm = {}, QString alto_mm = {})
        : ancho(std::move(ancho_mm)), alto(std::move(alto_mm)) {}

    QString ancho, alto;
    // Group and spacing need readable texts from the start, because an empty text here makes a
    // redraw throw, unlike an empty measure.
    QString grupo = QStringLiteral("1");
    QString espaciado = QStringLiteral("7.0");
    CamposData campos;

    // Takes a snapshot of the texts but only a pointer to the fields. After changing a text a test
    // calls this again; the result must not outlive this object.
    DatosVista datos() const {
        DatosVista d;
        d.ancho_texto = ancho;
        d.alto_texto = alto;
        // The readers hold copies of the texts and parse only when called, so an unreadable number
        // raises its error inside the redraw or the template building, not here. The box name
        // passed along ends up in the error message.
        d.leer_grupo = [g = grupo] { return editor::leer_entero_truncado(g, QString::fromUtf8(editor::CAJA_GRUPO)); };
        d.leer_espaciado = [e = espaciado] { return editor::leer_decimal(e, QString::fromUtf8(editor::CAJA_ESPACIADO)); };
        // A pointer, not a copy: fields added to this object later are seen through a DatosVista
        // already made.
        d.campos = &campos;
        return d;
    }
};

// A canvas with its own background cache, as one editor window holds them.
class Lienzo {
public:
    // The view is created without a parent, so the unique_ptr is its only owner.
    Lienzo() : vista_(editor::crear_lienzo_vista(nullptr)) {}

    // The same cache goes into each redraw of this canvas, which is what lets the decode counts be
    // checked across redraws. Passing false for imagenes plays the case of no image support.
    void redibujar(const DatosVista& d, bool imagenes = true) {
        editor::actualizar_lienzo_vista(vista_.get(), d, imagenes, *cache_);
    }
    QGraphicsView* vista() const { return vista_.get(); }
    editor::CacheFondoVista& cache() { return *cache_; }
    QSize pedido() const { return editor::tamano_pedido(vista_.get()); }

    // Items in drawing order.
    std::vector<QGraphicsItem*> items(const QString& rol = {}) const {
        // The default role is an empty text and selects the whole scene; any other keeps the items
        // whose role data matches exactly.
        std::vector<QGraphicsItem*> r;
        // Ascending order is bottom to top, so an index in the result is also a stacking position.
        // Qt's own default is the reverse.
        for (QGraphicsItem* i : vista_->scene()->items(Qt::AscendingOrder))
            if (rol.isEmpty() || i->data(editor::DATO_ROL_ITEM).toString() == rol) r.push_back(i);
        return r;
    }
    // Compares whole texts and keeps the drawing order. The cast gives null for other item types,
    // so the card, the background and a QGraphicsTextItem notice are passed over.
    std::vector<QGraphicsSimpleTextItem*> textos(const QString& texto) const {
        std::vector<QGraphicsSimpleTextItem*> r;
        for (QGraphicsItem* i : items())
            if (auto* t = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(i); t && t->text() == texto)
                r.push_back(t);
        return r;
    }
    // For texts expected exactly once. A wrong count marks the test as failed without stopping it,
    // so the caller still has to check for null, which comes back when nothing matches; with
    // duplicates the lowest item is returned.
    QGraphicsSimpleTextItem* texto(const QString& texto) const {
        const auto r = textos(texto);
        EXPECT_EQ(r.size(), 1u) << texto.toStdString();
        return r.empty() ? nullptr : r.front();
    }
    // Null means that no background was drawn, or that the item with that role is not a pixmap.
    QGraphicsPixmapItem* fondo() const {
        const auto r = items(QStringLiteral("fondo"));
        return r.empty() ? nullptr : qgraphicsitem_cast<QGraphicsPixmapItem*>(r.front());
    }

private:
    std::unique_ptr<QGraphicsView> vista_;
    std::shared_ptr<editor::CacheFondoVista> cache_ = editor::crear_cache_fondo_vista();
};

constexpr double MM_PT = pruebas::PT_POR_MM;  // the exact millimetre of the label gaps
// Half a pixel is 0.25 mm on a card drawn at 2 px per mm.
constexpr double TOL_PX = 0.5;

// The baseline of a text item on the canvas, and its size in pixels: items
// hang from their top-left corner and are drawn at their scale.
double linea_base(const QGraphicsSimpleTextItem* t) {
    // The ascent is in the font's own unscaled pixels, while the position is already in scene
    // pixels, so only the ascent is multiplied. With an ascent of 90 and a scale of 0.2 the
    // baseline lies 18 px under the top.
    return t->pos().y() + QFontMetricsF(t->font()).ascent() * t->scale();
}
// Works only for fonts sized in pixels: Qt returns -1 here for a font whose size was set in
// points.
double pixeles(const QGraphicsSimpleTextItem* t) { return t->font().pixelSize() * t->scale(); }

// Width in points as the PDF writer measures it.
double ancho_pdf(const char* texto, const char* fuente, double tamano) {
    // The page size and the file name are there because the constructor asks for them; the writer
    // is used just to measure.
    cards::EscritorPdf medidor(100, 100, "sin_uso.pdf");
    return medidor.ancho_texto(texto, fuente, tamano);
}

// The face the canvas really draws with.
QString familia_real(const QGraphicsSimpleTextItem* t) { return QFontInfo(t->font()).family(); }

// Left half red, right half blue, so that a fitted copy shows which way it went.
void escribir_imagen(const fs::path& ruta, int ancho, int alto, const char* formato) {
    // A fatal assertion is allowed here because the function returns void. It leaves only this
    // helper, so the calling test goes on after a failed save, already marked as failed.
    QImage img(ancho, alto, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, ancho / 2, alto, Qt::red);
    // Subtracting the half instead of repeating it covers odd widths: 5 px are painted as 2 red
    // and 3 blue, with no unpainted column.
    p.fillRect(ancho / 2, 0, ancho - ancho / 2, alto, Qt::blue);
    // The painter has to let go of the image before it is saved.
    p.end();
    ASSERT_TRUE(img.save(QString::fromStdString(cards::ruta_a_utf8(ruta)), formato));
}

TEST(DummyQso, SonLosDieciochoParesDeLaMuestraEnOrden) {
    // The vectors are compared pair by pair, so a missing, extra or moved pair fails. Other tests
    // look for these values on the canvas and in the PDF, such as 20M, FT8 and DIRECT.
    const std::vector<cards::Qso::Campo> esperado{
        {"CALL", "QB3W/P"},      {"QSO_DATE", "20250101"},    {"TIME_ON", "1030"},
        {"BAND", "20M"},         {"FREQ", "14.074"},          {"MODE", "FT8"},
        {"RST_SENT", "599"},     {"RST_RCVD", "599"},         {"NAME", "JOHN DOE"},
        {"COUNTRY", "SPAIN"},    {"GRIDSQUARE", "IM76LP"},    {"QSL_SENT", "Y"},
        {"QSL_RCVD", "N"},       {"QSL_VIA", "DIRECT"},       {"MY_CALL", "QB3W"},
        {"MY_GRIDSQUARE", "IG00MM"}, {"QSLMSG", "TNX FOR QSO!"}, {"COMMENT", "TEST"}};
    EXPECT_EQ(editor::DUMMY_QSO().campos(), esperado);
}

TEST(VistaCanvas, NaceBlancoConBordeYPidiendo420Por300) {
    Lienzo l;
    EXPECT_EQ(l.vista()->objectName(), QStringLiteral("preview_canvas"));
    // Before the first redraw the view asks for the whole 420 × 300 box; a redraw then changes the
    // request to the card's own size.
    EXPECT_EQ(l.pedido(), QSize(420, 300));
    EXPECT_EQ(l.vista()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(l.vista()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

    // What a user sees: the border, the card and white around a small card.
    Valores v{QStringLiteral("90"), QStringLiteral("55")};
    l.redibujar(v.datos());
    // A 90 × 55 mm card takes 270 × 165 px, so this view leaves white to its right and below:
    // (100, 80) falls on the card and (400, 250) outside it.
    l.vista()->resize(440, 320);
    const QImage img = l.vista()->grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 0), QColor(0xd9, 0xde, 0xe3));
    EXPECT_EQ(img.pixelColor(100, 80), QColor(0xEA, 0xEF, 0xF5));
    EXPECT_EQ(img.pixelColor(400, 250), QColor(Qt::white));

    // A view that the layout makes smaller than the card cuts it at the right
    // and bottom; it never scrolls to the middle of the card.
    Lienzo pequeno;
    pequeno.vista()->resize(200, 120);
    pequeno.vista()->show();
    // The scroll position and the geometry are only settled once the window is really on screen,
    // so the small view has to be exposed before it is drawn and grabbed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pequeno.vista()));
    pequeno.redibujar(Valores{}.datos());
    // Lets the updates queued by the redraw be handled before the picture is taken.
    QCoreApplication::processEvents();
    const QImage cortada = pequeno.vista()->grab().toImage();
    // The card's outline at (1, 1) and its fill at (2, 2) show that the card's top-left corner
    // sits just inside the view's border, although its 420 × 296 px do not fit in 200 × 120.
    EXPECT_EQ(cortada.pixelColor(1, 1), QColor(0xD0, 0xD5, 0xDD));
    EXPECT_EQ(cortada.pixelColor(2, 2), QColor(0xEA, 0xEF, 0xF5));
}

struct CasoTamano {
    const char* ancho;
    const char* alto;
    QSize pixeles;
};

TEST(VistaCanvas, LaTarjetaCabeEn420Por300ConComoMucho3PixelesPorMm) {
    // The scale is the smallest of 420 / width, 300 / height and 3. For 100 × 150 mm that is
    // min(4.2, 2, 3) = 2, giving 200 × 300 px; for 140 × 90 mm it is min(3, 3.33, 3) = 3, giving
    // 420 × 270. Blanks around a number and exponents are accepted.
    const CasoTamano casos[] = {
        {"", "", {420, 296}},       // a new editor: 210 × 148 at 2.0
        {"90", "55", {270, 165}},   // the 3.0 cap
        {"140", "90", {420, 270}},
        {"100", "150", {200, 300}},
        {" 100.5 ", "0.5e2", {301, 150}},  // 301.5 cut toward zero
    };
    // One canvas serves all the cases, so each redraw must also remove the previous card and
    // replace the size asked for.
    Lienzo l;
    for (const CasoTamano& c : casos) {
        SCOPED_TRACE(std::string(c.ancho) + " x " + c.alto);
        Valores v{QString::fromUtf8(c.ancho), QString::fromUtf8(c.alto)};
        l.redibujar(v.datos());
        EXPECT_EQ(l.pedido(), c.pixeles);
        EXPECT_EQ(l.vista()->scene()->sceneRect(), QRectF(QPointF(0, 0), QSizeF(c.pixeles)));
        // Without fields or background only the card is drawn.
        const auto todos = l.items();
        // Fatal, because front() on an empty vector would be undefined behaviour.
        ASSERT_EQ(todos.size(), 1u);
        auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(todos.front());
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->data(editor::DATO_ROL_ITEM).toString(), QStringLiteral("tarjeta"));
        EXPECT_EQ(rect->pos(), QPointF(0, 0));
        EXPECT_EQ(rect->rect(), QRectF(QPointF(0, 0), QSizeF(c.pixeles)));
        EXPECT_EQ(rect->brush().color(), QColor(0xEA, 0xEF, 0xF5));
        EXPECT_EQ(rect->pen().color(), QColor(0xD0, 0xD5, 0xDD));
    }
}

TEST(VistaCanvas, UnaMedidaInservibleDejaSoloElAvisoRojoYElTamanoAnterior) {
    // A blank is not the same as an empty text, which would take the default. "inf" is refused
    // because a card needs a finite size, and so are zero and negative measures. With "0.2" the
    // scale is 3, and 0.6 px cut toward zero leaves a card 0 px wide.
    const std::pair<const char*, const char*> casos[] = {
        {"abc", ""}, {" ", ""}, {"", "12,5,0"}, {"", "inf"}, {"0", ""}, {"-90", "55"}, {"0.2", "55"},
    };
    for (const auto& [ancho, alto] : casos) {
        SCOPED_TRACE(std::string("'") + ancho + "' x '" + alto + "'");
        Lienzo l;
        Valores v{QStringLiteral("90"), QStringLiteral("55")};
        v.campos = {campo("CALL", 10, 10)};
        // A good redraw comes first, to set the 270 × 165 size that the failed one must keep and
        // to put a card and a value on the scene that it must remove.
        l.redibujar(v.datos());
        ASSERT_EQ(l.pedido(), QSize(270, 165));

        v.ancho = QString::fromUtf8(ancho);
        v.alto = QString::fromUtf8(alto);
        v.grupo = QStringLiteral("no se lee");  // the options are not even read
        // Reading this group would throw, so a quiet redraw proves that the measures are checked
        // before the options.
        ASSERT_NO_THROW(l.redibujar(v.datos()));
        const auto todos = l.items();
        ASSERT_EQ(todos.size(), 1u);
        // This notice is a simple text item and can be found by its text; the notice for an
        // unreadable option is of another type and is found by its role.
        auto* aviso = l.texto(QStringLiteral("Completa Ancho/Alto (mm)"));
        ASSERT_NE(aviso, nullptr);
        EXPECT_EQ(aviso->pos(), QPointF(10, 10));
        EXPECT_EQ(color_de(aviso), QColor(Qt::red));
        EXPECT_EQ(l.pedido(), QSize(270, 165));
    }
}

TEST(VistaCampos, CallEnHelvetica10SobreTarjetaDe210x148ATamanoReal) {
    Lienzo l;
    Valores v;
    v.campos = {campo("CALL", 10, 10, "Helvetica", 10)};
    l.redibujar(v.datos());
    auto* call = l.texto(QStringLiteral("QB3W/P"));
    ASSERT_NE(call, nullptr);
    // 2 px per mm: 10 pt is 10 / 72 × 25.4 × 2 px high, and (10, 10) mm is (20, 20) px.
    EXPECT_NEAR(pixeles(call), 10 / MM_PT * 2, 0.01);
    EXPECT_NEAR(call->pos().x(), 20.0, TOL_PX);
    // The field's y_mm gives the baseline, not the top of the letters, so the item itself hangs
    // higher than 20 px by its scaled ascent.
    EXPECT_NEAR(linea_base(call), 20.0, TOL_PX);
    EXPECT_EQ(color_de(call), QColor(0x11, 0x18, 0x27));
    EXPECT_EQ(call->data(editor::DATO_ROL_ITEM).toString(), QStringLiteral("valor"));
    // Rows are counted from 0.
    EXPECT_EQ(call->data(editor::DATO_FILA_ITEM).toInt(), 0);
}

struct CasoCampo {
    const char* nombre_caso;
    // The whole entry is kept, so a case can leave out keys as well as change their values.
    Json entrada;
    QString texto;
    QStringList familias;  // faces with the PDF font's metrics, any of them
    bool negrita;
    bool cursiva;
    double puntos;  // the size drawn, in PDF points
};

TEST(VistaCampos, ValorCaraPesoInclinacionYTamanoDeCadaEntrada) {
    // Which of these faces is found depends on the fonts installed, so any family of the list will
    // do. The check uses the face Qt resolves, not the name that was asked for.
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"), QStringLiteral("Arial")};
    const QStringList serif{QStringLiteral("Liberation Serif"), QStringLiteral("Nimbus Roman"),
                            QStringLiteral("Times New Roman")};
    const QStringList mono{QStringLiteral("Liberation Mono"), QStringLiteral("Nimbus Mono PS"),
                           QStringLiteral("Courier New")};
    // Without font and size the entry is drawn as Helvetica at 10 points.
    Json sin_fuente_ni_tamano = {{"nombre", "BAND"}, {"x_mm", 10.0}, {"y_mm", 10.0}};
    // Dates and times are shown formatted, names are looked up without regard to case, and a field
    // that the sample lacks shows its name in angle brackets. Sizes are cut to whole points and
    // held at 1 or more: 14.9 becomes 14, and -8 becomes 1. Coordinates and sizes may also come as
    // numeric texts.
    const CasoCampo casos[] = {
        {"fecha", campo("QSO_DATE", 10, 10), "01/01/2025", sans, false, false, 10},
        {"hora", campo("TIME_ON", 10, 10), "10:30", sans, false, false, 10},
        {"Times-Roman", campo("MODE", 10, 10, "Times-Roman"), "FT8", serif, false, false, 10},
        {"Times-BoldItalic", campo("MODE", 10, 10, "Times-BoldItalic"), "FT8", serif, true, true, 10},
        {"Helvetica-BoldOblique", campo("MODE", 10, 10, "Helvetica-BoldOblique"), "FT8", sans, true, true, 10},
        {"Courier-Bold", campo("MODE", 10, 10, "Courier-Bold"), "FT8", mono, true, false, 10},
        {"nombre en minusculas", campo("call", 10, 10), "QB3W/P", sans, false, false, 10},
        {"campo sin muestra", campo("SOTA_REF", 10, 10), "<SOTA_REF>", sans, false, false, 10},
        {"sin font ni size", sin_fuente_ni_tamano, "20M", sans, false, false, 10},
        {"size decimal se corta", campo("MODE", 10, 10, "Courier", 14.9), "FT8", mono, false, false, 14},
        {"size como texto", campo("MODE", "10", "10", "Courier", "20"), "FT8", mono, false, false, 20},
        {"size diminuto", campo("MODE", 10, 10, "Courier", 1), "FT8", mono, false, false, 1},
        {"size negativo, el menor", campo("MODE", 10, 10, "Courier", -8), "FT8", mono, false, false, 1},
    };
    for (const CasoCampo& c : casos) {
        SCOPED_TRACE(c.nombre_caso);
        Lienzo l;
        Valores v;
        v.campos = {c.entrada};
        l.redibujar(v.datos());
        auto* t = l.texto(c.texto);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(c.familias.contains(familia_real(t))) << familia_real(t).toStdString();
        EXPECT_EQ(t->font().bold(), c.negrita);
        EXPECT_EQ(t->font().italic(), c.cursiva);
        // From points to canvas pixels at 2 px per mm: 14 points are 14 / 72 × 25.4 × 2 = 9.88 px.
        EXPECT_NEAR(pixeles(t), c.puntos / MM_PT * 2, 0.01);
    }
    // A name the PDF writer does not know is shown in that family.
    Lienzo l;
    Valores v;
    v.campos = {campo("MODE", 10, 10, "Segoe UI")};
    l.redibujar(v.datos());
    ASSERT_NE(l.texto(QStringLiteral("FT8")), nullptr);
    // Here the requested family is checked, not the resolved one, so the result does not depend on
    // Segoe UI being installed.
    EXPECT_EQ(l.texto(QStringLiteral("FT8"))->font().family(), QStringLiteral("Segoe UI"));
}

// A font the PDF embeds is drawn with its own face, by family or by file (a
// relative path starts from the template's folder), and is as wide on the
// canvas as in the PDF; the label on the left is placed with that width.
TEST(VistaCampos, LaFuenteIncrustadaSeVeConSuCaraYSuAnchoDelPdf) {
    // A serif file: a name the canvas did not understand would show the
    // default sans face.
    const auto serif = cards::archivo_de_fuente("DejaVu Serif");
    // Stops the test with the name of the package to install; going on would dereference an empty
    // result.
    ASSERT_TRUE(serif) << "fonts-dejavu-core";
    pruebas::CarpetaTemporal carpeta;
    fs::create_directories(carpeta.ruta() / "letras");
    // The copy gets a name unrelated to its family, so "DejaVu Serif" can only come from inside
    // the file.
    fs::copy_file(serif->ruta, carpeta.ruta() / "letras" / "propia.ttf");
    // This template is not written to disk: only its folder matters, as the starting point for
    // "letras/propia.ttf".
    const fs::path archivo_plantilla = carpeta.ruta() / "plantilla.json";

    struct Caso {
        const char* fuente;
        const char* familia;
        const char* estilo;  // the face's own style name
    };
    const Caso casos[] = {{"DejaVu Sans", "DejaVu Sans", "Book"},
                          {"dejavu sans bold", "DejaVu Sans", "Bold"},
                          {"letras/propia.ttf", "DejaVu Serif", "Book"}};
    cards::Qso qso = editor::DUMMY_QSO();
    // Cyrillic letters are outside the Latin encodings of the standard PDF fonts, so this name
    // depends on the embedded face for its glyphs.
    qso.set("NAME", "Дмитрий Ёлкин");
    // DatosVista holds only a pointer to this group, so it has to stay alive through the redraws.
    // Its values take the place of the sample's.
    const cards::Grupo log{qso};
    const double px_por_pt = 2 / MM_PT;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fuente);
        Lienzo l;
        Valores v;
        v.campos = {campo("NAME", 60, 20, c.fuente, 14)};
        DatosVista d = v.datos();
        d.ruta_plantilla = cards::ruta_qt(archivo_plantilla);
        d.qsos = &log;
        d.etiquetas = true;
        d.posicion = QStringLiteral("izquierda");
        l.redibujar(d);

        auto* valor = l.texto(QStringLiteral("Дмитрий Ёлкин"));
        ASSERT_NE(valor, nullptr);
        EXPECT_EQ(familia_real(valor), QString::fromUtf8(c.familia));
        EXPECT_EQ(QFontInfo(valor->font()).styleName(), QString::fromUtf8(c.estilo));
        const double ancho = cards::ancho_texto_pdf("Дмитрий Ёлкин", c.fuente, 14, carpeta.ruta());
        // The bounding box is unscaled, hence the factor. The tolerance is 0.5 % of the width
        // instead of a fixed number of pixels, since small differences per letter add up with the
        // length of the text.
        EXPECT_NEAR(valor->boundingRect().width() * valor->scale(), ancho * px_por_pt, ancho * px_por_pt * 0.005);
        EXPECT_NEAR(pixeles(valor), 14 * px_por_pt, 0.01);

        auto* etiqueta = l.texto(QStringLiteral("Nombre:"));
        ASSERT_NE(etiqueta, nullptr);
        const double ancho_etiqueta = cards::ancho_texto_pdf("Nombre:", c.fuente, 14, carpeta.ruta());
        // The label ends 2 mm before the value. With the value at 60 mm, or 120 px, the label's
        // right edge is at 116 px and its left edge is its own PDF width further back.
        EXPECT_NEAR(etiqueta->pos().x(), valor->pos().x() - (ancho_etiqueta + 2 * MM_PT) * px_por_pt, TOL_PX);
        EXPECT_NEAR(etiqueta->boundingRect().width() * etiqueta->scale(), ancho_etiqueta * px_por_pt,
                    ancho_etiqueta * px_por_pt * 0.005);
    }
}

TEST(VistaCampos, TresFilasConCallYQslViaSoloEnLaPrimeraYEtiquetasSoloEnLaPrimera) {
    Lienzo l;
    Valores v;
    v.grupo = QStringLiteral("3");
    v.espaciado = QStringLiteral("7.5");
    // BAND repeats in each of the three rows, while CALL and QSL_VIA are drawn once. With 7.5 mm
    // between rows, which is 15 px, the BAND baselines fall at 60, 75 and 90 px.
    v.campos = {campo("CALL", 10, 10), campo("BAND", 10, 30), campo("QSL_VIA", 60, 30)};
    DatosVista d = v.datos();
    d.etiquetas = true;
    l.redibujar(d);

    EXPECT_EQ(l.textos(QStringLiteral("QB3W/P")).size(), 1u);
    EXPECT_EQ(l.textos(QStringLiteral("DIRECT")).size(), 1u);
    const auto bandas = l.textos(QStringLiteral("20M"));
    ASSERT_EQ(bandas.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Items come in drawing order, so this also checks that the rows are drawn from the first
        // to the last.
        EXPECT_EQ(bandas[i]->data(editor::DATO_FILA_ITEM).toInt(), i);
        EXPECT_NEAR(linea_base(bandas[i]), 60.0 + i * 7.5 * 2.0, TOL_PX);
        EXPECT_NEAR(bandas[i]->pos().x(), 20.0, TOL_PX);
    }
    // Collected in drawing order, which has to follow the order of the fields.
    std::vector<QString> etiquetas;
    for (QGraphicsItem* i : l.items(QStringLiteral("etiqueta"))) {
        EXPECT_EQ(i->data(editor::DATO_FILA_ITEM).toInt(), 0);
        etiquetas.push_back(qgraphicsitem_cast<QGraphicsSimpleTextItem*>(i)->text());
    }
    const std::vector<QString> esperadas{QStringLiteral("Indicativo:"), QStringLiteral("Banda:"),
                                         QStringLiteral("QSL vía:")};
    EXPECT_EQ(etiquetas, esperadas);
}

TEST(VistaCampos, LaEtiquetaVaUnMilimetroEncimaOSuAnchoMasDosALaIzquierdaOEnNingunSitio) {
    // "abajo" stands for a position that the preview does not know: the value is still drawn, but
    // without a label.
    for (const char* posicion : {"arriba", "izquierda", "abajo"}) {
        SCOPED_TRACE(posicion);
        Lienzo l;
        Valores v;
        v.campos = {campo("CALL", 30, 20, "Helvetica", 12)};
        DatosVista d = v.datos();
        d.etiquetas = true;
        d.posicion = QString::fromUtf8(posicion);
        l.redibujar(d);

        auto* valor = l.texto(QStringLiteral("QB3W/P"));
        ASSERT_NE(valor, nullptr);
        if (d.posicion == QLatin1String("abajo")) {
            EXPECT_TRUE(l.items(QStringLiteral("etiqueta")).empty());  // as the PDF: no label
            continue;
        }
        auto* etiqueta = l.texto(QStringLiteral("Indicativo:"));
        ASSERT_NE(etiqueta, nullptr);
        // With the same font and scale on both items, their baselines and positions can be
        // compared directly.
        EXPECT_EQ(etiqueta->font(), valor->font());
        EXPECT_DOUBLE_EQ(etiqueta->scale(), valor->scale());
        EXPECT_EQ(color_de(etiqueta), QColor(0x3A, 0x6E, 0xA5));
        // The label has to come before the value in the stacking order, so that the value stays on
        // top where the two overlap.
        const auto orden = l.items();
        EXPECT_LT(std::find(orden.begin(), orden.end(), etiqueta),
                  std::find(orden.begin(), orden.end(), valor));

        // The PDF's gaps, in points, at 2 px per mm.
        const double px_por_pt = 2 / MM_PT;
        if (d.posicion == QLatin1String("arriba")) {
            EXPECT_NEAR(etiqueta->pos().x(), valor->pos().x(), TOL_PX);
            // Above means one font size plus 1 mm: (12 + 2.83) points are about 10.5 px, so with
            // the value's baseline at 40 px the label's is near 29.5.
            EXPECT_NEAR(linea_base(etiqueta), linea_base(valor) - (12 + MM_PT) * px_por_pt, TOL_PX);
        } else {
            // The label's width is taken from the PDF writer, not from the canvas font, so a
            // canvas that measured with its own font and drifted from the print would fail here.
            EXPECT_NEAR(etiqueta->pos().x(),
                        valor->pos().x() - (ancho_pdf("Indicativo:", "Helvetica", 12) + 2 * MM_PT) * px_por_pt,
                        TOL_PX);
            EXPECT_NEAR(linea_base(etiqueta), linea_base(valor), TOL_PX);
        }
    }
}

TEST(VistaCampos, SinEtiquetasNoHayEtiquetas) {
    Lienzo l;
    Valores v;
    v.campos = {campo("CALL", 10, 10), campo("BAND", 10, 20)};
    // The labels are not requested here, and their default in DatosVista is off.
    l.redibujar(v.datos());
    EXPECT_TRUE(l.items(QStringLiteral("etiqueta")).empty());
    EXPECT_EQ(l.items(QStringLiteral("valor")).size(), 2u);
}

// The canvas shows what prints: every text where the renderer puts it, at
// its size, scaled to the canvas (2 px per mm on a 210 × 148 mm card).
TEST(VistaCampos, CadaTextoDondeLoImprimeElPdfEscalado) {
    for (const char* posicion : {"arriba", "izquierda"}) {
        SCOPED_TRACE(posicion);
        Valores v;
        v.grupo = QStringLiteral("2");
        v.espaciado = QStringLiteral("6.5");
        v.campos = {campo("CALL", 60, 15, "Helvetica-Bold", 16), campo("QSO_DATE", 40, 60, "Times-Roman", 11),
                    campo("TIME_ON", 75, 60, "Courier", 9), campo("BAND", 110, 60, "Helvetica-Oblique", 10),
                    campo("QSLMSG", 40, 120, "Times-BoldItalic", 12)};
        DatosVista d = v.datos();
        d.etiquetas = true;
        d.posicion = QString::fromUtf8(posicion);
        Lienzo l;
        l.redibujar(d);

        pruebas::CarpetaTemporal dir;
        pruebas::DialogosGuion dialogos;
        const fs::path pdf = dir / "tarjeta.pdf";
        // The template is built from the same data as the canvas, so the expected positions are
        // read from the printed page and not written into the test.
        const cards::Plantilla plantilla = editor::plantilla_de_vista(d);
        // Two copies of the sample match the group of 2 that the canvas draws.
        ASSERT_TRUE(comun::generar_pdf_con_dialogos({cards::Grupo(2, editor::DUMMY_QSO())}, plantilla, pdf.string(), dialogos));
        const auto leido = pruebas::leer_pdf(pdf);
        ASSERT_EQ(leido.paginas.size(), 1u);
        const auto& pagina = leido.paginas[0];

        const double px_por_pt = 2.0 / cards::MM_A_PT;
        std::size_t comparados = 0;
        for (QGraphicsItem* i : l.items()) {
            auto* t = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(i);
            // The cast also gives null for the card. Texts with blanks, such as the QSLMSG value,
            // are left out because they come back from the PDF in pieces.
            if (!t || t->text().contains(QLatin1Char(' '))) continue;  // poppler reads words
            std::vector<const pruebas::TextoLeido*> iguales;
            for (const auto& w : pagina.textos)
                if (QString::fromStdString(w.texto) == t->text()) iguales.push_back(&w);
            const int fila = t->data(editor::DATO_FILA_ITEM).toInt();
            ASSERT_GT(iguales.size(), static_cast<std::size_t>(0)) << t->text().toStdString();
            // Rows of the same text go down the card in order.
            std::sort(iguales.begin(), iguales.end(), [](auto* a, auto* b) { return a->y > b->y; });
            // The matches are sorted from the top of the page, so the row number picks the right
            // one. The minimum keeps the index in range when the page has fewer copies than the
            // canvas; the position checks then tell whether the match is right.
            const pruebas::TextoLeido& w = *iguales[std::min<std::size_t>(fila, iguales.size() - 1)];
            SCOPED_TRACE(t->text().toStdString());
            EXPECT_NEAR(t->pos().x(), w.x * px_por_pt, TOL_PX);
            // PDF heights grow upward from the bottom edge and canvas heights grow downward, so
            // the y read is subtracted from the page height before scaling.
            EXPECT_NEAR(linea_base(t), (pagina.alto - w.y) * px_por_pt, TOL_PX);
            EXPECT_NEAR(pixeles(t), w.tamano * px_por_pt, TOL_PX);
            ++comparados;
        }
        // Keeps the loop from passing without having compared enough. The values alone give seven,
        // one call and two each of date, time and band, so labels must have been compared too.
        EXPECT_GE(comparados, 10u);
    }
}

// Fitted and multiline values: the canvas shows the lines and sizes the PDF
// prints, where it prints them.
TEST(VistaCampos, LoAjustadoYLasVariasLineasComoEnElPdf) {
    Valores v;
    Json call = campo("CALL", 10, 15, "Helvetica-Bold", 16);
    // Too narrow for this call at 16 points. The text shrinks to 60 % of its size, 9.6 points, and
    // as that still does not fit it is cut with an ellipsis.
    call["ancho_max_mm"] = 20;
    Json direccion = campo("ADDRESS", 10, 40);
    // The value is split at its line break and then wrapped at 11 mm, which leaves one word per
    // line. "Valladolid" is wider than that by itself and has to shrink below 10 points.
    direccion["multilinea"] = true;
    direccion["ancho_max_mm"] = 11;
    Json mensaje = campo("QSLMSG", 60, 40, "Times-Roman", 12);
    mensaje["ancho_max_mm"] = 15;
    // An explicit minimum replaces the 60 % rule: the message stops at 10 points, not at 7.2, and
    // is cut there.
    mensaje["size_min"] = 10;
    v.campos = {call, direccion, mensaje};
    const cards::Grupo log{cards::Qso{{"CALL", "EA1ABCDEFG/P"},
                                      {"ADDRESS", "Calle Mayor 1\r\n28001 Valladolid"},
                                      {"QSLMSG", "GRACIAS-POR-EL-QSO-73"}}};
    DatosVista d = v.datos();
    d.qsos = &log;
    Lienzo l;
    l.redibujar(d);

    pruebas::CarpetaTemporal dir;
    pruebas::DialogosGuion dialogos;
    const fs::path pdf = dir / "tarjeta.pdf";
    ASSERT_TRUE(comun::generar_pdf_con_dialogos({log}, editor::plantilla_de_vista(d), pdf.string(), dialogos));
    const auto leido = pruebas::leer_pdf(pdf);
    ASSERT_EQ(leido.paginas.size(), 1u);
    const auto& pagina = leido.paginas[0];
    // Every word on a line of its own, the long one shrunk; the call and the
    // message cut at their smallest sizes.
    std::vector<std::string> impresos;
    for (const auto& w : pagina.textos) impresos.push_back(w.texto);
    for (const char* palabra : {"Calle", "Mayor", "1", "28001", "Valladolid"})
        EXPECT_NE(std::find(impresos.begin(), impresos.end(), palabra), impresos.end()) << palabra;
    const double px_por_pt = 2.0 / cards::MM_A_PT;
    std::size_t comparados = 0;
    for (QGraphicsItem* i : l.items(QStringLiteral("valor"))) {
        auto* t = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(i);
        ASSERT_NE(t, nullptr);
        // A search by text is enough because no word is repeated on this page. It also requires
        // each canvas line to be a single word, since that is how the page is read back.
        const pruebas::TextoLeido* w = pruebas::buscar(pagina, t->text().toStdString());
        ASSERT_NE(w, nullptr) << t->text().toStdString();
        SCOPED_TRACE(t->text().toStdString());
        EXPECT_NEAR(t->pos().x(), w->x * px_por_pt, TOL_PX);
        EXPECT_NEAR(linea_base(t), (pagina.alto - w->y) * px_por_pt, TOL_PX);
        EXPECT_NEAR(pixeles(t), w->tamano * px_por_pt, TOL_PX);
        ++comparados;
    }
    // Closes the comparison in the other direction: the page holds no word that the canvas lacks.
    EXPECT_EQ(comparados, pagina.textos.size());
    EXPECT_LT(pruebas::uno(pagina, "Valladolid").tamano, 10.0);
    EXPECT_DOUBLE_EQ(pruebas::uno(pagina, "EA1ABCD\u2026").tamano, 16 * 0.6);
    EXPECT_DOUBLE_EQ(pruebas::uno(pagina, "GRACI\u2026").tamano, 10.0);
}

TEST(VistaFondo, UnFondoRelativoSeBuscaJuntoALaPlantilla) {
    pruebas::CarpetaTemporal dir;
    fs::create_directories(dir / "plantillas" / "img");
    escribir_imagen(dir / "plantillas" / "img" / "fondo.png", 40, 20, "PNG");
    Lienzo l;
    Valores v;
    v.campos = {campo("CALL", 10, 10)};
    DatosVista d = v.datos();
    // Without a template path the image is not found, and the redraw simply goes on without a
    // background.
    d.fondo = QStringLiteral("img/fondo.png");
    l.redibujar(d);
    EXPECT_EQ(l.fondo(), nullptr);  // not in the current folder
    // The template file does not exist; its path is used only for the folder that holds img.
    d.ruta_plantilla = QString::fromStdString((dir / "plantillas" / "t.json").string());
    l.redibujar(d);
    EXPECT_NE(l.fondo(), nullptr);
}

struct CasoFilas {
    const char* grupo;
    const char* espaciado;
    // There is one entry per expected row, so the size of the vector is also the expected number
    // of rows.
    std::vector<double> desplazamientos_px;  // of the BAND rows, from the first
};

TEST(VistaCampos, GrupoYEspaciadoComoLosLeeElEditor) {
    // The group is cut to a whole number and is at least 1, so "2.5" gives two rows 7 mm, or 14
    // px, apart. The spacing is used as it stands, zero and negative values included, unlike in
    // the template for the PDF, where 0 becomes 7.
    const CasoFilas casos[] = {
        {"0", "7", {0}},
        {"-3", "7", {0}},
        {"2.5", "7", {0, 14}},
        {" 3 ", "0", {0, 0, 0}},    // spacing 0 piles the rows up
        {"3", "-5", {0, -10, -20}},  // negative spacing climbs
    };
    for (const CasoFilas& c : casos) {
        SCOPED_TRACE(std::string(c.grupo) + " / " + c.espaciado);
        Lienzo l;
        Valores v;
        v.grupo = QString::fromUtf8(c.grupo);
        v.espaciado = QString::fromUtf8(c.espaciado);
        v.campos = {campo("BAND", 10, 50)};
        l.redibujar(v.datos());
        const auto bandas = l.textos(QStringLiteral("20M"));
        ASSERT_EQ(bandas.size(), c.desplazamientos_px.size());
        // Rows share font and scale, so the ascent cancels out in the difference and a very small
        // tolerance is enough.
        for (std::size_t i = 0; i < bandas.size(); ++i)
            EXPECT_NEAR(bandas[i]->pos().y() - bandas[0]->pos().y(), c.desplazamientos_px[i], 1e-9);
    }
}

TEST(VistaCampos, UnGrupoEnormeNoDibujaMasFilasDeLasQueCabenEnElLienzo) {
    Lienzo l;
    Valores v;
    // Without a limit this would create a hundred million items, so the number of rows must be
    // capped before the drawing loop.
    v.grupo = QStringLiteral("100000000");
    v.campos = {campo("BAND", 10, 10)};
    l.redibujar(v.datos());
    EXPECT_EQ(static_cast<long long>(l.textos(QStringLiteral("20M")).size()), editor::MAX_FILAS_PREVIEW);
}

TEST(VistaCampos, UnaEntradaInservibleSeOmiteSinTocarLasDemas) {
    // These two entries are written by hand because campo() fills in all five keys.
    Json sin_nombre = {{"x_mm", 10}, {"y_mm", 10}, {"font", "Helvetica"}, {"size", 10}};
    Json sin_y = {{"nombre", "MODE"}, {"x_mm", 10}, {"font", "Helvetica"}, {"size", 10}};
    Lienzo l;
    Valores v;
    // With two rows, an entry that is unusable must be left out of both, while BAND still appears
    // in each.
    v.grupo = QStringLiteral("2");
    // The entry with 1e308 has a valid finite number, but at 2 px per mm it becomes 2e308, past
    // the largest double, so it can only be refused after scaling. The usable entry comes last,
    // which shows that the loop carries on after each omission.
    v.campos = {
        campo("MODE", "diez", 10),           // coordinate not a number
        campo("MODE", 10, 10, "Helvetica", "grande"),  // size not a number
        campo("MODE", 10, 10, "Helvetica", "10.5"),    // size text not whole
        campo("MODE", 10, 10, 12),            // font not a text
        campo("MODE", 1e308, 10),             // off every scale
        campo(7, 10, 10),                     // name not a text
        sin_nombre,
        sin_y,
        Json::array({1, 2}),
        campo("BAND", 10, 20),
    };
    ASSERT_NO_THROW(l.redibujar(v.datos()));
    EXPECT_TRUE(l.textos(QStringLiteral("FT8")).empty());
    EXPECT_EQ(l.textos(QStringLiteral("20M")).size(), 2u);
    EXPECT_EQ(l.items(QStringLiteral("valor")).size(), 2u);
}

// The reason is written on the card, over the card and background.
TEST(VistaFondo, OpcionIlegibleTerminaTrasTarjetaYFondoYPasaElFallo) {
    pruebas::CarpetaTemporal dir;
    escribir_imagen(dir / "fondo.png", 200, 100, "PNG");
    for (const char* cual : {"grupo", "espaciado"}) {
        SCOPED_TRACE(cual);
        Lienzo l;
        // One option is emptied at a time; the other keeps its readable default, so the message
        // can only come from the one under test.
        Valores v;
        (std::string(cual) == "grupo" ? v.grupo : v.espaciado) = QStringLiteral("");
        v.campos = {campo("CALL", 10, 10)};
        DatosVista d = v.datos();
        d.fondo = QString::fromStdString(cards::ruta_a_utf8(dir / "fondo.png"));
        // This marker stays in place if nothing is thrown, and the comparison below then fails
        // with a readable text.
        std::string motivo = "(no falló)";
        try {
            // The redraw both draws and throws: the scene has to be complete up to the notice
            // before the exception leaves, because the checks below look at it afterwards.
            l.redibujar(d);
        } catch (const std::invalid_argument& e) {
            motivo = e.what();
        }
        EXPECT_EQ(motivo, std::string("No es un número ") + (std::string(cual) == "grupo" ? "entero" : "decimal") +
                              " válido en '" +
                              (std::string(cual) == "grupo" ? editor::CAJA_GRUPO : editor::CAJA_ESPACIADO) + "': ''");
        // Card, background and notice. The field is missing because the options are read before
        // any field is drawn.
        EXPECT_EQ(l.items().size(), 3u);
        EXPECT_EQ(l.items(QStringLiteral("tarjeta")).size(), 1u);
        EXPECT_NE(l.fondo(), nullptr);
        const auto avisos = l.items(QStringLiteral("aviso"));
        ASSERT_EQ(avisos.size(), 1u);
        // The notice is a QGraphicsTextItem, which textos() does not find, so it is reached
        // through its role.
        auto* aviso = dynamic_cast<QGraphicsTextItem*>(avisos.front());
        ASSERT_NE(aviso, nullptr);
        EXPECT_EQ(aviso->toPlainText().toStdString(), motivo);
        EXPECT_EQ(aviso->defaultTextColor(), QColor(Qt::red));
    }
}

TEST(VistaFondo, SinSoporteDeImagenesLaNotaVaEnElCentroYLosCamposSiguen) {
    Lienzo l;
    Valores v;
    v.campos = {campo("CALL", 10, 10)};
    DatosVista d = v.datos();
    d.fondo = QStringLiteral("no-existe-ni-hace-falta.jpg");
    // The file does not exist, yet the note appears: without image support the path is not even
    // tried.
    l.redibujar(d, /*imagenes=*/false);

    const auto notas = l.items(QStringLiteral("nota_fondo"));
    ASSERT_EQ(notas.size(), 1u);
    auto* nota = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(notas.front());
    ASSERT_NE(nota, nullptr);
    EXPECT_EQ(nota->text(), QStringLiteral("(Instale el componente de imágenes para ver el fondo)"));
    EXPECT_EQ(nota->font().family(), QStringLiteral("Segoe UI"));
    // This font is sized in points, so it does not follow the scale of the card as the field texts
    // do.
    EXPECT_EQ(nota->font().pointSize(), 9);
    EXPECT_TRUE(nota->font().italic());
    EXPECT_EQ(color_de(nota), QColor(Qt::darkRed));
    const QPointF centro = nota->sceneBoundingRect().center();
    // The middle of the 420 × 296 px card. These figures match the card's 210 × 148 mm only
    // because the scale is 2.
    EXPECT_NEAR(centro.x(), 210, 1.0);
    EXPECT_NEAR(centro.y(), 148, 1.0);
    EXPECT_NE(l.texto(QStringLiteral("QB3W/P")), nullptr);
    EXPECT_EQ(l.fondo(), nullptr);
    // The missing image support has to be noticed before the cache is asked to decode anything.
    EXPECT_EQ(l.cache().decodificaciones(), 0u);
}

TEST(VistaFondo, LaImagenSeEstiraSobreLaTarjetaComoEnElPdf) {
    // The proportions are 4:1, 2:1 and 1:3, all different from the card's 420:296, so an image
    // fitted with its own proportions kept would not have the expected size.
    const std::pair<const char*, QSize> casos[] = {
        {"ancha.jpg", {2000, 500}},  // reduced
        {"pequena.png", {100, 50}},  // enlarged
        {"alta.png", {200, 600}},
    };
    pruebas::CarpetaTemporal dir;
    for (const auto& [archivo, tamano] : casos) {
        SCOPED_TRACE(archivo);
        // The format follows the file's extension, so the content and the name agree.
        escribir_imagen(dir / archivo, tamano.width(), tamano.height(), QString::fromUtf8(archivo).endsWith(QLatin1String("jpg")) ? "JPG" : "PNG");
        Lienzo l;
        Valores v;
        v.campos = {campo("CALL", 10, 10)};
        DatosVista d = v.datos();
        d.fondo = QString::fromStdString(cards::ruta_a_utf8(dir / archivo));
        l.redibujar(d);

        auto* fondo = l.fondo();
        ASSERT_NE(fondo, nullptr);
        EXPECT_EQ(fondo->pixmap().size(), QSize(420, 296));  // the whole card
        EXPECT_EQ(fondo->pos(), QPointF(0, 0));
        // Equal keys mean that the item shares the pixmap held by the cache and does not carry a
        // copy of its own.
        EXPECT_EQ(l.cache().imagen_fondo_vista().cacheKey(), fondo->pixmap().cacheKey());
        // Drawn over the card and under the fields.
        const auto orden = l.items();
        // Card, background and the single value, from bottom to top.
        ASSERT_EQ(orden.size(), 3u);
        EXPECT_EQ(orden[1], fondo);
        // Not mirrored or rotated: red on the left, blue on the right.
        const QImage img = fondo->pixmap().toImage();
        const int medio = img.height() / 2;
        // Thresholds are used because JPEG compression and scaling change the exact colours. The
        // samples are taken close to the side edges, far from the seam between red and blue.
        EXPECT_GT(img.pixelColor(2, medio).red(), 200);
        EXPECT_GT(img.pixelColor(img.width() - 3, medio).blue(), 200);
    }
}

TEST(VistaFondo, ArchivoAusenteOIlegibleSeOmiteEnSilencio) {
    pruebas::CarpetaTemporal dir;
    // Together with a name that does not exist, these give the three failures: no file, content
    // that is not an image, and no content at all.
    pruebas::escribir_archivo(dir / "roto.png", "esto no es un PNG");
    pruebas::escribir_archivo(dir / "vacio.jpg", "");
    for (const char* nombre : {"falta.jpg", "roto.png", "vacio.jpg"}) {
        SCOPED_TRACE(nombre);
        Lienzo l;
        Valores v;
        v.campos = {campo("CALL", 10, 10)};
        DatosVista d = v.datos();
        d.fondo = QString::fromStdString(cards::ruta_a_utf8(dir / nombre));
        ASSERT_NO_THROW(l.redibujar(d));
        EXPECT_EQ(l.fondo(), nullptr);
        // The note is kept for missing image support; a file that cannot be read leaves no trace
        // on the canvas.
        EXPECT_TRUE(l.items(QStringLiteral("nota_fondo")).empty());
        EXPECT_NE(l.texto(QStringLiteral("QB3W/P")), nullptr);
    }
}

TEST(VistaFondo, UnFondoSinCambiosNoSeDecodificaOtraVezYUnoCambiadoSi) {
    pruebas::CarpetaTemporal dir;
    const fs::path ruta = dir / "fondo.jpg";
    escribir_imagen(ruta, 1600, 1200, "JPG");
    Lienzo l;
    Valores v;
    v.campos = {campo("CALL", 10, 10)};
    DatosVista d = v.datos();
    d.fondo = QString::fromStdString(cards::ruta_a_utf8(ruta));

    // The first pass decodes the file and the other two must be served from the cache.
    for (int i = 0; i < 3; ++i) l.redibujar(d);
    EXPECT_EQ(l.cache().decodificaciones(), 1u);
    EXPECT_EQ(l.fondo()->pixmap().size(), QSize(420, 296));

    // Typing a new card size rescales what is held.
    d.ancho_texto = QStringLiteral("90");
    d.alto_texto = QStringLiteral("55");
    l.redibujar(d);
    EXPECT_EQ(l.cache().decodificaciones(), 1u);
    EXPECT_EQ(l.fondo()->pixmap().size(), QSize(270, 165));

    // A file replaced under the same name is read again.
    d.ancho_texto.clear();
    d.alto_texto.clear();
    escribir_imagen(ruta, 800, 800, "JPG");
    // A rewrite within the clock resolution of the file system could leave the same time stamp, so
    // it is moved 5 seconds ahead to make the change certain to show.
    fs::last_write_time(ruta, fs::last_write_time(ruta) + std::chrono::seconds(5));
    l.redibujar(d);
    EXPECT_EQ(l.cache().decodificaciones(), 2u);
    EXPECT_EQ(l.fondo()->pixmap().size(), QSize(420, 296));
}

// The PDF preview.

// A scripted platform whose temporary folder is a fresh one.
struct Plataforma : pruebas::PlataformaGuion {
    // The folder is not owned here: the CarpetaTemporal it comes from has to outlive the use of
    // this platform.
    explicit Plataforma(const fs::path& carpeta) { temporal = cards::ruta_a_utf8(carpeta); }
    // Returns the previews opened and, on each call, also checks that nothing was opened as a
    // finished output.
    std::vector<std::string> abiertos() const {
        EXPECT_TRUE(salidas_abiertas().empty());
        return vistas_previas_abiertas();
    }
};

std::vector<fs::path> archivos_en(const fs::path& carpeta) {
    std::vector<fs::path> r;
    for (const auto& e : fs::directory_iterator(carpeta)) r.push_back(e.path());
    // A directory iterator gives no particular order, so the paths are sorted to make comparisons
    // repeatable.
    std::sort(r.begin(), r.end());
    return r;
}

TEST(PlantillaDeVista, ClavesEnOrdenConSusSustituciones) {
    Valores v;
    // Group 0 becomes 1 and spacing 0 becomes 7.0, while a name of blanks becomes PREVIEW and
    // empty measures become 210 × 148.
    v.grupo = QStringLiteral("0");
    v.espaciado = QStringLiteral("0");
    // Each entry's name turns into its key, in the case it was typed, and the rest stays under it.
    // The text "12.5" and the size 14.7 are passed on without conversion or cutting.
    v.campos = {campo("call", 10.0, "12.5", "Times-Bold", 14.7),
                campo("BAND", 10, 30)};
    DatosVista d = v.datos();
    d.nombre = QStringLiteral("  \t ");
    d.fondo = QStringLiteral("C:/QSL/fondo ñ.jpg");
    d.etiquetas = true;
    d.posicion = QStringLiteral("izquierda");

    const Json esperado = Json::parse(R"({
        "nombre": "PREVIEW",
        "tamaño_mm": [210.0, 148.0],
        "fondo": "C:/QSL/fondo ñ.jpg",
        "imprimir_etiquetas": true,
        "posicion_etiqueta": "izquierda",
        "qso_group_size": 1,
        "qso_spacing_mm": 7.0,
        "campos": {
          "call": {"x_mm": 10.0, "y_mm": "12.5", "font": "Times-Bold", "size": 14.7},
          "BAND": {"x_mm": 10, "y_mm": 30, "font": "Helvetica", "size": 10}
        }})");
    const Json plantilla = editor::plantilla_de_vista(d);
    // The written texts are compared, not the objects, because then the order of the keys counts
    // and 10 differs from 10.0, which compare as equal numbers.
    EXPECT_EQ(plantilla.dump(), esperado.dump());
    // Values keep the JSON type they stand in: 10 stays an integer.
    EXPECT_TRUE(plantilla["campos"]["BAND"]["x_mm"].is_number_integer());
}

TEST(PlantillaDeVista, LoEscritoPasaTalCual) {
    Valores v{QStringLiteral(" 90 "), QStringLiteral("55.5")};
    // The group is cut to 2, but a negative spacing is kept: only zero is replaced. Of the name
    // only the outer blanks are removed.
    v.grupo = QStringLiteral("2.5");
    v.espaciado = QStringLiteral("-2.5");
    v.campos = {campo("CALL", 10, 10)};
    DatosVista d = v.datos();
    d.nombre = QStringLiteral("  Tarjeta estándar ");
    const Json plantilla = editor::plantilla_de_vista(d);
    EXPECT_EQ(plantilla["nombre"], "Tarjeta estándar");
    EXPECT_EQ(plantilla["tamaño_mm"], Json::array({90.0, 55.5}));
    EXPECT_EQ(plantilla["qso_group_size"], 2);
    EXPECT_EQ(plantilla["qso_spacing_mm"], -2.5);
}

TEST(GenerarVistaPdf, SinCamposSoloElDialogo) {
    pruebas::CarpetaTemporal tmp;
    pruebas::DialogosGuion dialogos;
    Plataforma plataforma(tmp.ruta());
    Valores v;
    // An empty field list is caught before any file is created, so the dialog is the only effect.
    EXPECT_EQ(editor::generar_pdf_vista(v.datos(), dialogos, plataforma), std::nullopt);
    const auto d = dialogos.unico();
    EXPECT_EQ(d.tipo, "aviso");
    EXPECT_EQ(d.titulo, "Vista previa");
    EXPECT_EQ(d.texto, "Añade al menos un campo.");
    EXPECT_TRUE(archivos_en(tmp.ruta()).empty());
    EXPECT_TRUE(plataforma.abiertos().empty());
}

TEST(GenerarVistaPdf, UnNumeroIlegibleTerminaSinArchivoConElMotivoEnDialogoYConsola) {
    // Each case has one unreadable text, so that one must be the reason reported. An empty measure
    // is accepted, but an empty group or spacing is not.
    struct Caso {
        const char* ancho;
        const char* alto;
        const char* grupo;
        const char* espaciado;
    } casos[] = {
        {"abc", "", "1", "7"}, {"", " ", "1", "7"}, {"", "", "", "7"}, {"", "", "1", ""}, {"", "", "x", "7"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.ancho) + "|" + c.alto + "|" + c.grupo + "|" + c.espaciado);
        pruebas::CarpetaTemporal tmp;
        pruebas::DialogosGuion dialogos;
        Plataforma plataforma(tmp.ruta());
        Valores v{QString::fromUtf8(c.ancho), QString::fromUtf8(c.alto)};
        v.grupo = QString::fromUtf8(c.grupo);
        v.espaciado = QString::fromUtf8(c.espaciado);
        v.campos = {campo("CALL", 10, 10)};
        // Only one capture of stderr can be active at a time, so each pass must collect its text
        // before the next one starts.
        testing::internal::CaptureStderr();
        EXPECT_EQ(editor::generar_pdf_vista(v.datos(), dialogos, plataforma), std::nullopt);
        const std::string consola = testing::internal::GetCapturedStderr();
        // One line break means that the failure is logged once and on a single line.
        EXPECT_EQ(std::count(consola.begin(), consola.end(), '\n'), 1) << consola;
        EXPECT_NE(consola.find("No es un número"), std::string::npos) << consola;
        const auto d = dialogos.unico();
        EXPECT_EQ(d.tipo, "error");
        EXPECT_EQ(d.titulo, "Vista previa");
        // The console line may carry more around it, but it has to contain the dialog's whole
        // text.
        EXPECT_NE(consola.find(d.texto), std::string::npos) << d.texto;
        // A search limited to position 0 tests that the text begins this way.
        EXPECT_EQ(d.texto.rfind("No es un número", 0), 0u) << d.texto;
        EXPECT_NE(d.texto.find(" válido en '"), std::string::npos) << d.texto;
        EXPECT_TRUE(archivos_en(tmp.ruta()).empty());
        EXPECT_TRUE(plataforma.abiertos().empty());
    }
}

// The file is made and left for the preview window; nothing opens it.
TEST(GenerarVistaPdf, CuatroCopiasDeLaMuestraEnUnaPaginaQueSeQueda) {
    pruebas::CarpetaTemporal tmp;
    pruebas::DialogosGuion dialogos;
    Plataforma plataforma(tmp.ruta());
    Valores v{QStringLiteral("140"), QStringLiteral("90")};
    v.grupo = QStringLiteral("4");
    v.espaciado = QStringLiteral("0");  // the PDF spaces the rows 7 mm apart anyway
    v.campos = {campo("CALL", 10, 10), campo("BAND", 10, 30), campo("QSL_VIA", 60, 30)};

    const std::optional<std::string> hecho = editor::generar_pdf_vista(v.datos(), dialogos, plataforma);
    EXPECT_EQ(dialogos.cuantos(), 0u);
    ASSERT_TRUE(hecho);
    EXPECT_TRUE(plataforma.abiertos().empty());
    const fs::path ruta = cards::ruta_desde_utf8(*hecho);
    EXPECT_EQ(ruta.parent_path(), tmp.ruta());
    EXPECT_EQ(ruta.extension(), ".pdf");
    // The folder holds just this file, so no working file is left beside it.
    EXPECT_EQ(archivos_en(tmp.ruta()), std::vector<fs::path>{ruta});

    const pruebas::PdfLeido pdf = pruebas::leer_pdf(ruta);
    ASSERT_EQ(pdf.paginas.size(), 1u);
    const pruebas::PaginaLeida& pagina = pdf.paginas.front();
    // In points, 140 mm are 396.85 and 90 mm are 255.12.
    EXPECT_NEAR(pagina.ancho, cards::mm_a_pt(140), 0.01);
    EXPECT_NEAR(pagina.alto, cards::mm_a_pt(90), 0.01);
    std::vector<double> bandas;
    int calls = 0, vias = 0;
    for (const auto& t : pagina.textos) {
        if (t.texto == "QB3W/P") ++calls;
        if (t.texto == "DIRECT") ++vias;
        // Heights are kept in the order in which the page gives its texts, and the check below
        // counts on that being from the first row to the last.
        if (t.texto == "20M") bandas.push_back(t.y);
    }
    // The call and the QSL route print once for the whole group, although four contacts go into
    // it.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(vias, 1);
    ASSERT_EQ(bandas.size(), 4u);
    // PDF heights fall from row to row, so the earlier one minus the later one is positive: 7 mm
    // are 19.84 points, even though the spacing typed was 0.
    for (std::size_t i = 1; i < bandas.size(); ++i)
        EXPECT_NEAR(bandas[i - 1] - bandas[i], cards::mm_a_pt(7.0), 0.01);

    // A second preview gets a fresh file; the first one stays.
    const std::optional<std::string> otro = editor::generar_pdf_vista(v.datos(), dialogos, plataforma);
    ASSERT_TRUE(otro);
    // A new name for each preview keeps a later one from overwriting a file that an open preview
    // window may still be showing.
    EXPECT_NE(*otro, *hecho);
    EXPECT_EQ(archivos_en(tmp.ruta()).size(), 2u);
    EXPECT_TRUE(plataforma.abiertos().empty());
}

TEST(GenerarVistaPdf, SiElRendererFallaNoSeAbreNada) {
    pruebas::CarpetaTemporal tmp;
    pruebas::DialogosGuion dialogos;
    Plataforma plataforma(tmp.ruta());
    Valores v;
    // All the numbers are readable here, so the template is built and the failure comes from the
    // PDF step, which is why the dialog has the title "Error PDF" and not "Vista previa".
    v.campos = {campo("CALL", 10, 10, "Fuente-Inventada")};
    EXPECT_EQ(editor::generar_pdf_vista(v.datos(), dialogos, plataforma), std::nullopt);
    EXPECT_EQ(dialogos.unico().titulo, "Error PDF");
    EXPECT_TRUE(plataforma.abiertos().empty());
}

}  // namespace
