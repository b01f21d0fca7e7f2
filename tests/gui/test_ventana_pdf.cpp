// "Vista previa PDF": the pages drawn from a PDF's bytes (paginas/), the
// zoom's arithmetic, and the window that shows them.
#include "ventana_pdf.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "carpeta_temporal.h"
#include "documento_pdf.h"
#include "hijo.h"
#include "pdf/escritor_pdf.h"
#include "plataforma_guion.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/rutas.h"

namespace {

namespace fs = std::filesystem;
using comun::ModoZoom;
using comun::Zoom;

// The test PDFs: pages of 300 × 200 points; page N has N black squares of
// 40 points in a row, the first at 20 points from the top left corner, and a
// thin diagonal line that only antialiasing draws in greys.
constexpr double ANCHO_PT = 300;
constexpr double ALTO_PT = 200;
constexpr double LADO_CUADRO = 40;
constexpr double ORIGEN_CUADRO = 20;
// The step of 60 is the 40 of a side plus a gap of 20, so square `i` spans 20 + 60i to 60 + 60i
// points across. Square 2 of page 3 runs from 140 to 180.
constexpr double PASO_CUADRO = 60;

// Returns the path it was given, so a test can write a PDF and pass it on in one expression.
fs::path escribir_pdf(const fs::path& ruta, int paginas) {
    cards::EscritorPdf pdf(ANCHO_PT, ALTO_PT, cards::ruta_a_utf8(ruta));
    for (int p = 1; p <= paginas; ++p) {
        std::vector<cards::EscritorPdf::Rectangulo> cuadros;
        // The writer counts y upwards from the bottom edge: 200 - 20 - 40 = 140 is the square's
        // lower side, which leaves its top at 180, 20 points below the page's top.
        for (int i = 0; i < p; ++i)
            cuadros.push_back({ORIGEN_CUADRO + i * PASO_CUADRO, ALTO_PT - ORIGEN_CUADRO - LADO_CUADRO, LADO_CUADRO,
                               LADO_CUADRO});
        pdf.rellenar_rectangulos(cuadros);
        // From (10, 10) to (290, 100), the line stays below the squares, which start at 140, so it
        // cannot darken the points that cuadro_negro reads.
        pdf.dibujar_linea(10, 10, ANCHO_PT - 10, ALTO_PT / 2, 0.7, 0);
        pdf.terminar_pagina();
    }
    // The file has to be complete before the path goes back, because callers read it straight
    // away.
    pdf.guardar();
    return ruta;
}

QByteArray bytes_de(const fs::path& ruta) { return QByteArray::fromStdString(pruebas::leer_archivo(ruta)); }

// Whether the square `i` (from 0) of a page drawn at `ppp` is black at its
// centre, and the page white between squares.
bool cuadro_negro(const QImage& imagen, int i, double ppp) {
    // A point is 1/72 inch, so `k` is pixels per point: 2 at 144 ppp.
    const double k = ppp / 72.0;
    // Image y runs down from the top, so no flip is needed here. Square 1 at 144 ppp: x = (20 + 60
    // + 20) * 2 = 200, y = (20 + 20) * 2 = 80.
    const QPoint centro(static_cast<int>((ORIGEN_CUADRO + i * PASO_CUADRO + LADO_CUADRO / 2) * k),
                        static_cast<int>((ORIGEN_CUADRO + LADO_CUADRO / 2) * k));
    // One pixel decides, and it must be exact opaque black. A null image has no such pixel and
    // gives false, so a page that was not found fails the check instead of crashing.
    return imagen.pixelColor(centro) == QColor(Qt::black);
}

// Any other widget, or null, gives an empty string, because qobject_cast of null is null. A
// missing child then shows up as a text mismatch.
std::string texto(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text().toStdString();
    if (auto* b = qobject_cast<const QPushButton*>(w)) return b->text().toStdString();
    return {};
}

TEST(EscalaZoom, CadaModoEnSuArea) {
    // Scales are in pixels per point: 96 pixels per inch over 72 points per inch is 4/3.
    const double por_100 = 96.0 / 72.0;
    const std::vector<QSizeF> una{{300, 200}}, dos{{300, 200}, {300, 200}}, enorme{{14400, 14400}};
    // The areas are picked around the margins of 12 on each side: 624 is 300 * 2 + 24, and 224 is
    // 200 + 24. Where a scroll bar is needed its 16 pixels come off the width too, leaving 584 /
    // 300. With an area of 624 × 300, scale 2 would need 424 of height, hence the bar.
    struct Caso {
        const char* nombre;
        Zoom zoom;
        QSize area;
        std::vector<QSizeF> paginas;
        // Device pixels per logical pixel. Doubling it halves the capped scale, since the limit
        // applies to the pixels really drawn.
        double dpr;
        double escala;
    } casos[] = {
        {"100 % is 96 pixels per inch", {ModoZoom::porcentaje, 100}, {624, 400}, una, 1, por_100},
        {"200 %", {ModoZoom::porcentaje, 200}, {624, 400}, una, 1, 2 * por_100},
        {"width, the page shorter than the area", {ModoZoom::ancho}, {624, 2000}, una, 1, 2.0},
        {"width, the page taller: the bar takes its part", {ModoZoom::ancho}, {624, 300}, una, 1, (624 - 16 - 24) / 300.0},
        {"whole page, the width decides", {ModoZoom::pagina}, {624, 2000}, una, 1, 2.0},
        {"whole page, the height decides", {ModoZoom::pagina}, {2000, 224}, una, 1, 1.0},
        {"whole page, two pages need the bar", {ModoZoom::pagina}, {624, 424}, dos, 1, (624 - 16 - 24) / 300.0},
        {"400 % of the largest page is capped", {ModoZoom::porcentaje, 400}, {624, 400}, enorme, 1,
         std::sqrt(paginas::MAX_PIXELES_PAGINA * 0.99) / 14400},
        {"the cap counts device pixels", {ModoZoom::porcentaje, 400}, {624, 400}, enorme, 2,
         std::sqrt(paginas::MAX_PIXELES_PAGINA * 0.99) / 14400 / 2},
        {"an area smaller than the margins", {ModoZoom::pagina}, {10, 10}, una, 1, 0.05},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The 16 is the scroll bar's width. In the last case 10 - 24 is negative, so the expected
        // 0.05 is a floor that keeps the scale positive.
        EXPECT_NEAR(comun::escala_zoom(c.zoom, c.area, 16, c.paginas, c.dpr), c.escala, 1e-9);
    }
    // The way back from scale to percentage: 4/3 * 1.5 is 2 pixels per point, which is 150 %.
    EXPECT_NEAR(comun::porcentaje_de_escala(por_100 * 1.5), 150.0, 1e-9);
}

// A percentage between steps moves to the neighbour on the asked side: 110 goes to 125 or 100. At
// either end it stays put, and a value outside the list comes back to the nearest end, as 10 to 25
// and 900 to 400.
TEST(PasoZoom, ElSiguientePasoDeLaLista) {
    struct Caso {
        double porcentaje;
        int direccion;
        int paso;
    } casos[] = {{100, +1, 125}, {100, -1, 75}, {110, +1, 125}, {110, -1, 100}, {100.3, +1, 125},
                 {99.7, -1, 75}, {400, +1, 400}, {25, -1, 25},   {10, +1, 25},   {900, -1, 400}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.porcentaje) + " " + std::to_string(c.direccion));
        EXPECT_EQ(comun::paso_zoom(c.porcentaje, c.direccion), c.paso);
    }
}

TEST(ColocarPaginas, UnaBajoOtraCentradas) {
    const std::vector<QSize> tamanos{{200, 100}, {300, 50}};
    const comun::ColocacionPaginas ancha = comun::colocar_paginas(tamanos, 400);
    // Each page is centred on its own: (400 - 200) / 2 = 100 and (400 - 300) / 2 = 50. Downwards,
    // 12 + 100 + 12 = 124 starts the second page, and 124 + 50 + 12 = 186 is the total height.
    EXPECT_EQ(ancha.paginas, (std::vector<QRect>{{100, 12, 200, 100}, {50, 124, 300, 50}}));
    EXPECT_EQ(ancha.total, QSize(400, 186));
    // An area narrower than the pages: the widest with its margins sets the width.
    const comun::ColocacionPaginas estrecha = comun::colocar_paginas(tamanos, 100);
    // The width becomes 300 + 2 * 12 = 324, so the narrower page sits at (324 - 200) / 2 = 62. The
    // heights do not depend on the area.
    EXPECT_EQ(estrecha.paginas, (std::vector<QRect>{{62, 12, 200, 100}, {12, 124, 300, 50}}));
    EXPECT_EQ(estrecha.total, QSize(324, 186));
}

TEST(DocumentoPdf, PaginasTamanosEImagenesSuavizadas) {
    pruebas::CarpetaTemporal tmp;
    const paginas::DocumentoPdf documento(bytes_de(escribir_pdf(tmp / "dos.pdf", 2)));
    ASSERT_EQ(documento.paginas(), 2);
    // The document numbers its pages from 0, while the squares count from 1: page `p` here has p +
    // 1 of them.
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(documento.tamano_pt(p), QSizeF(ANCHO_PT, ALTO_PT));
        struct Resolucion {
            double ppp;
            QSize pixeles;
        };
        // 300 points at 100 ppp are 416.67 pixels: rounded up.
        for (const Resolucion& r : {Resolucion{72, {300, 200}}, Resolucion{144, {600, 400}},
                                    Resolucion{100, {417, 278}}}) {
            SCOPED_TRACE(r.ppp);
            // The announced size and the drawn size are both checked against the same value, since
            // a layout made from the first must fit the second.
            EXPECT_EQ(documento.tamano_pixeles(p, r.ppp), r.pixeles);
            const QImage imagen = documento.dibujar(p, r.ppp);
            EXPECT_EQ(imagen.size(), r.pixeles);
            // Page N has N squares, then white.
            for (int i = 0; i < 3; ++i) EXPECT_EQ(cuadro_negro(imagen, i, r.ppp), i <= p) << i;
            // A pixel by the top right corner, away from squares and line, shows that the
            // background is painted white rather than left transparent or black.
            EXPECT_EQ(imagen.pixelColor(r.pixeles.width() - 2, 1), QColor(Qt::white));
        }
    }
    // The diagonal line shows in greys between black and white.
    const QImage imagen = documento.dibujar(0, 72);
    // At 72 ppp a point is a pixel, so the squares' edges at 20 and 60 fall on pixel borders and
    // the greys have to come from the line.
    int grises = 0;
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x) {
            // The bounds leave out near black and near white, so small rounding differences in a
            // renderer do not count as antialiasing.
            const int g = qGray(imagen.pixel(x, y));
            if (g > 30 && g < 225) ++grises;
        }
    // The line crosses about 280 columns, so 50 is a loose minimum that does not depend on the
    // exact smoothing.
    EXPECT_GT(grises, 50);
    // Index 2 is one past the last of two pages, and -1 is the other side of the range.
    EXPECT_THROW((void)documento.tamano_pt(2), std::out_of_range);
    EXPECT_THROW((void)documento.dibujar(-1, 72), std::out_of_range);
}

TEST(DocumentoPdf, LoQueNoEsUnPdfSeDice) {
    // Nothing at all, a PDF header with no document behind it, and the start of another format
    // must all end in the same message.
    for (const char* bytes : {"", "%PDF-1.4\nno es un PDF", "GIF89a"}) {
        SCOPED_TRACE(bytes);
        try {
            // The braces matter: with parentheses this line would declare a function taking a
            // QByteArray, and nothing would be constructed.
            paginas::DocumentoPdf documento{QByteArray(bytes)};
            // Reached when the constructor does not throw. Without it, accepting bad bytes would
            // pass unnoticed.
            ADD_FAILURE() << "aceptado";
        } catch (const paginas::ErrorPdf& e) {
            EXPECT_STREQ(e.what(), "El archivo no es un PDF que se pueda mostrar.");
        }
    }
}

TEST(DocumentoPdf, UnaPaginaDemasiadoGrandeNoSeDibuja) {
    pruebas::CarpetaTemporal tmp;
    // Opening must succeed: the limit concerns one drawing at one resolution, not the document.
    const paginas::DocumentoPdf documento(bytes_de(escribir_pdf(tmp / "una.pdf", 1)));
    // 300 × 200 points at 3000 ppp: 12,500 × 8,334 pixels, past the cap.
    try {
        (void)documento.dibujar(0, 3000);
        ADD_FAILURE() << "dibujada";
    } catch (const paginas::ErrorPdf& e) {
        EXPECT_STREQ(e.what(), "La página es demasiado grande para dibujarla a este tamaño.");
    }
}

TEST(LeerPdfVista, SoloUnArchivoNormalYAcotado) {
    pruebas::CarpetaTemporal tmp;
    // The space and the ñ check that the path survives its conversions, both when writing and when
    // reading.
    const fs::path pdf = escribir_pdf(tmp / "vista ñ.pdf", 1);
    EXPECT_EQ(comun::leer_pdf_vista(pdf), bytes_de(pdf));

    const fs::path grande = tmp / "grande.pdf";
    pruebas::escribir_archivo(grande, "%PDF");
    // One byte over the limit is enough to be refused, and growing the file this way avoids
    // filling 256 MB.
    fs::resize_file(grande, comun::PDF_VISTA_MAX_BYTES + 1);  // sparse: nothing is written
    // The extension does not make it a file: the reader has to look at what the path is.
    fs::create_directory(tmp / "carpeta.pdf");
    struct Caso {
        fs::path ruta;
        const char* motivo;
    } casos[] = {
        {tmp / "carpeta.pdf", "es una carpeta, no un archivo."},
        {grande, "ocupa más de 256 MB, el máximo de una vista previa."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.motivo);
        try {
            (void)comun::leer_pdf_vista(c.ruta);
            ADD_FAILURE() << "leído";
        } catch (const cards::ErrorArchivo& e) {
            // The whole message is compared, so the path in UTF-8 and the reason are both part of
            // what the reader promises.
            EXPECT_EQ(std::string(e.what()),
                      "No se pudo leer la vista previa PDF '" + cards::ruta_a_utf8(c.ruta) + "': " + c.motivo);
        }
    }
}

// A window over a scripted platform, owned by a stand-in for the editor.
class Ventana : public ::testing::Test {
public:
    // If the preview cannot be shown the exception passes through, and procesar is not run.
    comun::VentanaPdf* mostrar(const fs::path& ruta) {
        comun::VentanaPdf* v = comun::mostrar_vista_pdf(&dueno, ruta, plataforma);
        procesar();
        return v;
    }

    // processEvents alone does not deliver deleteLater requests made at this level, so they are
    // sent by hand between two passes. The second pass handles whatever the deletions posted.
    static void procesar() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // The preview windows `dueno` owns (the class has no meta-object of its own).
    std::size_t ventanas() const {
        std::size_t n = 0;
        // Each match adds 1. Hidden windows count too, because they remain children until they are
        // destroyed.
        for (QObject* h : dueno.children()) n += dynamic_cast<comun::VentanaPdf*>(h) != nullptr;
        return n;
    }

    // QWidget is enough for isEnabled or size; name the class when its own methods are needed.
    template <typename T = QWidget>
    T* hijo(const QWidget* ventana, const char* nombre) {
        return pruebas::hijo<T>(ventana, nombre);
    }

    // A disabled button ignores the click, which the tests use to press past the last page or the
    // top zoom. Events are processed even if the button is not found.
    void pulsar(const QWidget* ventana, const char* boton) {
        if (auto* b = hijo<QPushButton>(ventana, boton)) QTest::mouseClick(b, Qt::LeftButton);
        procesar();
    }

    // The image page `n` (from 1) shows.
    QImage imagen(const QWidget* ventana, int n) {
        auto* hoja = hijo<QLabel>(ventana, ("pagina_" + std::to_string(n)).c_str());
        // The null image has size 0 × 0, so a missing page fails the size comparison.
        return hoja ? hoja->pixmap().toImage() : QImage();
    }

    // The size page `n` shows at the window's scale.
    static QSize esperado(const comun::VentanaPdf* ventana) {
        // Sizes round up, and the 1e-6 keeps floating point noise from adding a pixel: 300 points
        // at 4/3 must give 400, not 401. The 200 points of height give 266.67, so 267. These are
        // logical pixels, equal to the image's at a device pixel ratio of 1.
        const auto px = [&](double pt) { return static_cast<int>(std::ceil(pt * ventana->escala() - 1e-6)); };
        return QSize(px(ANCHO_PT), px(ALTO_PT));
    }

    // `angulo` is in eighths of a degree, so 120 is one notch of an ordinary wheel; positive turns
    // up.
    void rueda(const comun::VentanaPdf* ventana, int angulo, Qt::KeyboardModifiers teclas) {
        // A scroll area takes its wheel events through the viewport, so the event goes there and
        // not to the area itself.
        QWidget* vista = hijo<QScrollArea>(ventana, "paginas_area")->viewport();
        const QPointF punto(vista->width() / 2.0, vista->height() / 2.0);
        // The pixel delta is left empty so that the angle is the sole measure of the movement.
        QWheelEvent evento(punto, vista->mapToGlobal(punto), QPoint(), QPoint(0, angulo), Qt::NoButton, teclas,
                           Qt::NoScrollPhase, false);
        QApplication::sendEvent(vista, &evento);
        procesar();
    }

    // The order of these members matters: they are destroyed from last to first, so `dueno` takes
    // its windows with it while the platform they were given still exists, and the folder goes
    // last.
    pruebas::CarpetaTemporal tmp;
    pruebas::PlataformaGuion plataforma;
    QWidget dueno;
};

TEST_F(Ventana, MuestraCadaPaginaYSeRecorre) {
    const fs::path ruta = escribir_pdf(tmp / "dos.pdf", 2);
    comun::VentanaPdf* v = mostrar(ruta);
    // An ASSERT, because everything after it dereferences `v`.
    ASSERT_TRUE(v);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Vista previa PDF"));
    // A parent normally embeds a widget; here it gives ownership while the preview stays a
    // separate window that does not block the editor.
    EXPECT_TRUE(v->isWindow());
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->parentWidget(), &dueno);
    EXPECT_EQ(v->windowModality(), Qt::NonModal);
    EXPECT_EQ(v->paginas(), 2);
    EXPECT_EQ(v->zoom().modo, ModoZoom::pagina);
    EXPECT_EQ(texto(hijo(v, "abrir_visor_btn")), "Abrir en el visor del sistema");
    EXPECT_EQ(hijo<QComboBox>(v, "zoom_combo")->currentText(), QStringLiteral("Ajustar a la página"));

    struct Paso {
        const char* boton;
        const char* pagina;
        bool anterior, siguiente;
    };
    EXPECT_EQ(texto(hijo(v, "pagina_label")), "Página 1 de 2");
    // The second press of "next" comes on the last page, where the button is already disabled, and
    // must change nothing.
    for (const Paso& p : {Paso{"pagina_siguiente_btn", "Página 2 de 2", true, false},
                          Paso{"pagina_siguiente_btn", "Página 2 de 2", true, false},
                          Paso{"pagina_anterior_btn", "Página 1 de 2", false, true}}) {
        SCOPED_TRACE(p.pagina);
        pulsar(v, p.boton);
        EXPECT_EQ(texto(hijo(v, "pagina_label")), p.pagina);
        EXPECT_EQ(hijo(v, "pagina_anterior_btn")->isEnabled(), p.anterior);
        EXPECT_EQ(hijo(v, "pagina_siguiente_btn")->isEnabled(), p.siguiente);
    }

    // Every page is there, at the scale of the zoom, each its own.
    const double ppp = v->escala() * 72.0;
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const QImage pagina = imagen(v, n);
        EXPECT_EQ(pagina.size(), esperado(v));
        EXPECT_EQ(hijo(v, ("pagina_" + std::to_string(n)).c_str())->size(), esperado(v));
        // Square n - 1 is present and square n absent only on page n, so this pair tells the pages
        // apart: page 1 has square 0 but not square 1.
        EXPECT_TRUE(cuadro_negro(pagina, n - 1, ppp));
        EXPECT_FALSE(cuadro_negro(pagina, n, ppp));
    }
    // The whole page fits the view.
    const QWidget* vista = hijo<QScrollArea>(v, "paginas_area")->viewport();
    // Being no taller than the view less both margins means one page can be seen without
    // scrolling.
    EXPECT_LE(esperado(v).height(), vista->height() - 2 * comun::MARGEN_PAGINAS);
}

TEST_F(Ventana, ElZoomCambiaElTamanoDeLaImagen) {
    comun::VentanaPdf* v = mostrar(escribir_pdf(tmp / "una.pdf", 1));
    auto* combo = hijo<QComboBox>(v, "zoom_combo");
    // An entry that is not in the list gives index -1, which clears the selection, so the
    // comparison of currentText that follows would fail.
    const auto elegir = [&](const char* entrada) {
        combo->setCurrentIndex(combo->findText(QString::fromUtf8(entrada)));
        procesar();
    };
    // Focus for the shortcuts, as a click on the window would give it.
    v->windowHandle()->requestActivate();
    // Activation is asynchronous and shortcuts reach the active window, so the key steps below
    // cannot run until this holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == v; }));

    struct Paso {
        const char* que;
        std::function<void()> hacer;
        const char* zoom;  // the list's entry after it
        double porcentaje;
    };
    // Each step starts from the zoom the previous one left, so the order cannot change. Two
    // notches down go from 125 through 100 to 75, and the two halves of 60 add up to one notch of
    // 120.
    const Paso pasos[] = {
        {"100 % chosen", [&] { elegir("100 %"); }, "100 %", 100},
        {"the + button", [&] { pulsar(v, "zoom_mas_btn"); }, "125 %", 125},
        {"the − button", [&] { pulsar(v, "zoom_menos_btn"); }, "100 %", 100},
        {"Ctrl+wheel up", [&] { rueda(v, 120, Qt::ControlModifier); }, "125 %", 125},
        {"Ctrl+wheel down twice", [&] { rueda(v, -240, Qt::ControlModifier); }, "75 %", 75},
        {"half a notch does nothing yet", [&] { rueda(v, 60, Qt::ControlModifier); }, "75 %", 75},
        {"the other half", [&] { rueda(v, 60, Qt::ControlModifier); }, "100 %", 100},
        {"the wheel without Ctrl scrolls", [&] { rueda(v, 120, Qt::NoModifier); }, "100 %", 100},
        {"Ctrl++", [&] { QTest::keyClick(v, Qt::Key_Plus, Qt::ControlModifier); procesar(); }, "125 %", 125},
        {"Ctrl+-", [&] { QTest::keyClick(v, Qt::Key_Minus, Qt::ControlModifier); procesar(); }, "100 %", 100},
        {"400 %", [&] { elegir("400 %"); }, "400 %", 400},
        {"+ at the top stays", [&] { pulsar(v, "zoom_mas_btn"); }, "400 %", 400},
        {"Ctrl+0: the printed size", [&] { QTest::keyClick(v, Qt::Key_0, Qt::ControlModifier); procesar(); }, "100 %", 100},
        {"25 %", [&] { elegir("25 %"); }, "25 %", 25},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.que);
        p.hacer();
        EXPECT_EQ(combo->currentText().toStdString(), p.zoom);
        // The scale is derived from the percentage apart from the list's text: 125 % is 1.25 *
        // 4/3, about 1.667 pixels per point.
        EXPECT_NEAR(v->escala(), p.porcentaje / 100.0 * 96.0 / 72.0, 1e-9);
        EXPECT_EQ(imagen(v, 1).size(), esperado(v));
        // The buttons go off at the ends of the range, 400 and 25, where another step would have
        // no effect.
        EXPECT_EQ(hijo(v, "zoom_mas_btn")->isEnabled(), p.porcentaje < 400);
        EXPECT_EQ(hijo(v, "zoom_menos_btn")->isEnabled(), p.porcentaje > 25);
    }

    // Fit to width: the page fills the view between the margins.
    elegir("Ajustar al ancho");
    EXPECT_EQ(v->zoom().modo, ModoZoom::ancho);
    const QWidget* vista = hijo<QScrollArea>(v, "paginas_area")->viewport();
    // One pixel of tolerance, because the page's width is rounded up to a whole pixel.
    EXPECT_NEAR(imagen(v, 1).width(), vista->width() - 2 * comun::MARGEN_PAGINAS, 1);
    // Ctrl++ from a fitted zoom goes to the step above what shows.
    const double antes = comun::porcentaje_de_escala(v->escala());
    // The percentage was taken before this key press, since the press changes the scale it is
    // computed from.
    QTest::keyClick(v, Qt::Key_Plus, Qt::ControlModifier);
    procesar();
    // The mode changes as well: after a step the zoom is a fixed percentage and no longer follows
    // the view's width.
    EXPECT_EQ(v->zoom(), (Zoom{ModoZoom::porcentaje, comun::paso_zoom(antes, +1)}));
}

// The PDF is read whole: the file may change or go and the pages still draw.
TEST_F(Ventana, NoRetieneElArchivo) {
    const fs::path ruta = escribir_pdf(tmp / "dos.pdf", 2);
    comun::VentanaPdf* v = mostrar(ruta);
    pruebas::escribir_archivo(ruta, "ya no es un PDF");
    // A new scale forces a fresh drawing, so the page cannot simply be the earlier image still on
    // screen.
    v->poner_zoom({ModoZoom::porcentaje, 150});
    procesar();
    const QImage pagina = imagen(v, 1);
    EXPECT_EQ(pagina.size(), esperado(v));
    EXPECT_TRUE(cuadro_negro(pagina, 0, v->escala() * 72));
    // Where the system refuses to remove an open file, this also shows that the window holds none.
    fs::remove(ruta);
    EXPECT_FALSE(fs::exists(ruta));
}

TEST_F(Ventana, SeReutilizaYRecargaConservandoZoomYPagina) {
    comun::VentanaPdf* v = mostrar(escribir_pdf(tmp / "a.pdf", 2));
    v->poner_zoom({ModoZoom::porcentaje, 150});
    // Counted from 0, so this is the page the label calls 2.
    v->ir_a_pagina(1);
    procesar();

    const fs::path tres = escribir_pdf(tmp / "b.pdf", 3);
    // The same pointer comes back: a second preview for the same owner loads into the window
    // already open.
    EXPECT_EQ(mostrar(tres), v);
    EXPECT_EQ(ventanas(), 1u);
    EXPECT_EQ(v->ruta(), tres);
    EXPECT_EQ(v->paginas(), 3);
    EXPECT_EQ(v->zoom(), (Zoom{ModoZoom::porcentaje, 150}));
    EXPECT_EQ(texto(hijo(v, "pagina_label")), "Página 2 de 3");
    // Page 2 of the new file looks like page 2 of the old one, so page 3 with its third square is
    // what proves the reload.
    EXPECT_TRUE(cuadro_negro(imagen(v, 2), 1, v->escala() * 72));
    EXPECT_TRUE(cuadro_negro(imagen(v, 3), 2, v->escala() * 72));

    // A PDF that cannot be shown leaves the window as it was.
    const fs::path roto = tmp / "roto.pdf";
    pruebas::escribir_archivo(roto, "%PDF-1.4 roto");
    // The header alone gets the file past reading, and the failure comes from opening the
    // document. Path and page count must change only once that has worked.
    EXPECT_THROW(mostrar(roto), paginas::ErrorPdf);
    EXPECT_EQ(v->ruta(), tres);
    EXPECT_EQ(v->paginas(), 3);

    // Closed, it goes; the next preview makes a new one.
    QPointer<comun::VentanaPdf> cerrada = v;
    // Closing asks for a deferred deletion, which procesar carries out. From then on `v` dangles,
    // and the QPointer is what can still be asked.
    EXPECT_TRUE(v->close());
    procesar();
    EXPECT_TRUE(cerrada.isNull());
    // It is not compared with `v`, because a new object may land on the freed address. The default
    // zoom shows that it is new.
    comun::VentanaPdf* nueva = mostrar(tres);
    EXPECT_EQ(nueva->paginas(), 3);
    EXPECT_EQ(nueva->zoom().modo, ModoZoom::pagina);
}

// A window made for a PDF that cannot be shown is not left behind.
TEST_F(Ventana, SinVentanaSiElPrimerPdfNoSeMuestra) {
    fs::create_directory(tmp / "carpeta.pdf");
    EXPECT_THROW(mostrar(tmp / "carpeta.pdf"), cards::ErrorArchivo);
    // The throw skipped procesar, so a window merely waiting for deferred deletion would still be
    // counted here.
    EXPECT_EQ(ventanas(), 0u);
}

TEST_F(Ventana, AbrirEnElVisorDelSistema) {
    const fs::path ruta = escribir_pdf(tmp / "vista ñ.pdf", 1);
    comun::VentanaPdf* v = mostrar(ruta);
    // Showing the preview must not open the system viewer by itself; that takes the button.
    EXPECT_TRUE(plataforma.vistas_previas_abiertas().empty());
    pulsar(v, "abrir_visor_btn");
    // Exactly one opening, with the full path in UTF-8, ñ included.
    EXPECT_EQ(plataforma.vistas_previas_abiertas(), std::vector<std::string>{cards::ruta_a_utf8(ruta)});
    // The platform records previews and outputs apart, and this button must use the first.
    EXPECT_TRUE(plataforma.salidas_abiertas().empty());
}

}  // namespace
