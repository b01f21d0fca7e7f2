/*
 * Shows a PDF's pages in a scrolling window with page and zoom controls. cargar reads the whole
 * file, opens it and makes an empty label per page; then the state works in a fixed order: colocar
 * turns the zoom into a scale and places the labels, dibujar_visibles renders those near the view,
 * and actualizar_controles refreshes the bar. Scrolling, resizing and zooming lead back into those
 * steps. The scale is in logical pixels per point, and images are made at that scale times the
 * screen's pixel ratio. Page indices start at 0; only the texts and object names count from 1.
 */
#include "ventana_pdf.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "documento_pdf.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/error_sistema.h"
#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"
#include "tema.h"

namespace comun {

namespace {

constexpr int ANCHO_INICIAL = 900;
constexpr int ALTO_INICIAL = 720;
constexpr int ANCHO_MINIMO = 560;
constexpr int ALTO_MINIMO = 360;
constexpr double PUNTOS_POR_PULGADA = 72.0;
// A page never shrinks below this, in pixels per point, whatever the window.
constexpr double ESCALA_MINIMA = 0.05;
// The cap leaves room for the rounding up of a page's pixels.
constexpr double HOLGURA_MAX_PIXELES = 0.99;
// One notch of a mouse wheel, in QWheelEvent's eighths of a degree.
constexpr int PASO_RUEDA = 120;
constexpr char COLOR_ALREDEDOR[] = "#7e8081";
// The list's entries other than percentages.
constexpr int DATO_AJUSTAR_ANCHO = -1;
// Both are negative, so one integer per entry can stand either for a fit mode or for a percentage.
constexpr int DATO_AJUSTAR_PAGINA = -2;

QString texto_porcentaje(int porcentaje) { return QStringLiteral("%1 %").arg(porcentaje); }

}  // namespace

// Works out the mode's scale first, then caps it by the page's pixel count, then applies the
// minimum, which therefore wins over the cap and also replaces the negative scale of an area
// smaller than its margins. Without pages, or with pages of no size, the fit modes fall back on
// the percentage.
double escala_zoom(const Zoom& zoom, QSize area, int barra, const std::vector<QSizeF>& paginas_pt, double dpr) {
    double ancho_pt = 0, alto_pt = 0, alto_total_pt = 0, area_pt = 0;
    for (const QSizeF& p : paginas_pt) {
        ancho_pt = std::max(ancho_pt, p.width());
        alto_pt = std::max(alto_pt, p.height());
        alto_total_pt += p.height();
        area_pt = std::max(area_pt, p.width() * p.height());
    }
    const int huecos = static_cast<int>(paginas_pt.size()) + 1;
    // What fits in `ancho` pixels of width; the vertical bar takes its part
    // when the pages at that scale are taller than the area.
    const auto ajuste = [&](auto escala_para_ancho) {
        double escala = escala_para_ancho(area.width());
        if (alto_total_pt * escala + huecos * MARGEN_PAGINAS > area.height())
            escala = escala_para_ancho(area.width() - barra);
        // The second result stands even if the narrower pages would now fit the height: going back
        // to the full width would make them overflow and need the bar again.
        return escala;
    };
    double escala = zoom.porcentaje * PIXELES_POR_PUNTO_100 / 100.0;
    if (ancho_pt > 0 && alto_pt > 0) {
        const auto al_ancho = [&](int ancho) { return (ancho - 2.0 * MARGEN_PAGINAS) / ancho_pt; };
        const auto a_la_pagina = [&](int ancho) {
            return std::min(al_ancho(ancho), (area.height() - 2.0 * MARGEN_PAGINAS) / alto_pt);
        };
        if (zoom.modo == ModoZoom::ancho) escala = ajuste(al_ancho);
        if (zoom.modo == ModoZoom::pagina) escala = ajuste(a_la_pagina);
    }
    if (area_pt > 0 && dpr > 0) {
        // A page's image has area_pt * (scale * dpr)^2 pixels, so the largest scale is the root of
        // the allowed pixels per square point, divided by dpr. On a screen of ratio 2 the cap is
        // half that of ratio 1. The page of largest area sets it, since one scale serves the whole
        // document.
        const double tope = std::sqrt(paginas::MAX_PIXELES_PAGINA * HOLGURA_MAX_PIXELES / area_pt) / dpr;
        escala = std::min(escala, tope);
    }
    return std::max(escala, ESCALA_MINIMA);
}

double porcentaje_de_escala(double escala) { return escala / PIXELES_POR_PUNTO_100 * 100.0; }

// Finds the nearest step beyond the current percentage, which relies on PASOS_ZOOM being in
// ascending order. Going up from 99.7, a step of 100 counts as already reached, since it is not
// above 100.2, and the one after it is returned. With no step left the result is the end of the
// list, which actualizar_controles recognises as no progress and so disables the button.
int paso_zoom(double porcentaje, int direccion) {
    // Half a percent either way is the step itself.
    if (direccion > 0) {
        for (int paso : PASOS_ZOOM)
            if (paso > porcentaje + 0.5) return paso;
        return PASOS_ZOOM.back();
    }
    for (auto it = PASOS_ZOOM.rbegin(); it != PASOS_ZOOM.rend(); ++it)
        if (*it < porcentaje - 0.5) return *it;
    return PASOS_ZOOM.front();
}

// Stacks the pages from top to bottom, each centred in the width. That width is the area's or the
// widest page plus its margins, whichever is greater: in an area of 800 where every page fits, one
// 600 wide starts at x = 100. The total height ends one margin below the last page.
ColocacionPaginas colocar_paginas(const std::vector<QSize>& tamanos, int ancho_area) {
    int ancho = ancho_area;
    for (const QSize& t : tamanos) ancho = std::max(ancho, t.width() + 2 * MARGEN_PAGINAS);
    ColocacionPaginas r;
    int y = MARGEN_PAGINAS;
    for (const QSize& t : tamanos) {
        r.paginas.emplace_back(QPoint((ancho - t.width()) / 2, y), t);
        y += t.height() + MARGEN_PAGINAS;
    }
    r.total = QSize(ancho, y);
    return r;
}

// Returns the whole file, or throws ErrorArchivo with the path and the reason in its message. The
// limit is checked on the reported size, which avoids loading a huge file, and again on the bytes
// really read.
QByteArray leer_pdf_vista(const std::filesystem::path& ruta) {
    const auto fallo = [&](const std::string& motivo) {
        return cards::ErrorArchivo("No se pudo leer la vista previa PDF '" + cards::ruta_a_utf8(ruta) +
                                   "': " + motivo);
    };
    // Only a regular file is read: a pipe would wait for a writer.
    if (const std::string motivo = cards::motivo_no_regular(ruta); !motivo.empty()) throw fallo(motivo);
    QFile archivo(cards::ruta_qt(ruta));
    if (!archivo.open(QIODevice::ReadOnly))
        throw fallo(cards::texto_error_archivo(archivo, cards::ultimo_error_sistema()));
    const std::string demasiado_grande =
        "ocupa más de " + std::to_string(PDF_VISTA_MAX_BYTES >> 20) + " MB, el máximo de una vista previa.";
    if (static_cast<std::uintmax_t>(archivo.size()) > PDF_VISTA_MAX_BYTES) throw fallo(demasiado_grande);
    // Up to one byte past the cap: a file that grew meanwhile is still refused.
    const QByteArray bytes = archivo.read(static_cast<qint64>(PDF_VISTA_MAX_BYTES) + 1);
    if (archivo.error() != QFileDevice::NoError)
        throw fallo(cards::texto_error_archivo(archivo, cards::ultimo_error_sistema()));
    if (static_cast<std::uintmax_t>(bytes.size()) > PDF_VISTA_MAX_BYTES) throw fallo(demasiado_grande);
    return bytes;
}

// The window's data and the steps that act on it. paginas_pt, hojas and dibujada hold one entry
// per page of documento at the same index, and cargar replaces them together. The widgets belong
// to the window's tree, so the raw pointers here own nothing.
struct VentanaPdf::Estado {
    QWidget* ventana = nullptr;
    cards::Plataforma* plataforma = nullptr;
    std::filesystem::path ruta{};
    std::optional<paginas::DocumentoPdf> documento{};
    std::vector<QSizeF> paginas_pt{};
    Zoom zoom{};
    double escala = PIXELES_POR_PUNTO_100;
    int pagina = 0;
    int rueda = 0;              // eighths of a degree not yet a whole notch
    bool desplazando = false;   // the window itself is scrolling to a page
    bool colocando = false;

    QScrollArea* area = nullptr;
    QWidget* contenido = nullptr;
    std::vector<QLabel*> hojas{};
    std::vector<double> dibujada{};  // pixels per inch of each page's image; 0 for none
    QLabel* texto_pagina = nullptr;
    QPushButton* anterior = nullptr;
    QPushButton* siguiente = nullptr;
    QPushButton* menos = nullptr;
    QPushButton* mas = nullptr;
    QComboBox* combo = nullptr;

    double dpr() const { return std::max(1.0, ventana->devicePixelRatioF()); }
    // Physical pixels per inch: a scale of 1 on a screen of ratio 2 gives 1 * 72 * 2 = 144.
    double ppp() const { return escala * PUNTOS_POR_PULGADA * dpr(); }

    // The pages sized and placed for the zoom and the view's size now.
    void colocar() {
        // Resizing the contents can show or hide a scroll bar, which resizes the viewport and
        // comes back through eventFilter; the flag keeps that from starting a second layout inside
        // the first.
        if (!documento || colocando) return;
        colocando = true;
        // The view's size as if no scroll bar were shown, so that the layout does not depend on
        // whether one is there now; the bar's width is taken off below when the pages need it.
        const QSize vista = area->maximumViewportSize();
        const int barra = area->verticalScrollBar()->sizeHint().width();
        escala = escala_zoom(zoom, vista, barra, paginas_pt, dpr());
        std::vector<QSize> tamanos;
        int alto = MARGEN_PAGINAS;
        for (int i = 0; i < documento->paginas(); ++i) {
            const QSize px = documento->tamano_pixeles(i, ppp());
            // From the image's pixels to logical ones, rounded up so that the label does not cut
            // the image: 1191 at a ratio of 2 need 596.
            tamanos.emplace_back(static_cast<int>(std::ceil(px.width() / dpr())),
                                 static_cast<int>(std::ceil(px.height() / dpr())));
            alto += tamanos.back().height() + MARGEN_PAGINAS;
        }
        const ColocacionPaginas c = colocar_paginas(tamanos, alto > vista.height() ? vista.width() - barra
                                                                                    : vista.width());
        contenido->resize(c.total);
        for (std::size_t i = 0; i < hojas.size(); ++i) {
            // An image made for another size is dropped and marked as undrawn. Nothing is rendered
            // here, so each caller goes on to dibujar_visibles, directly or through ir_a_pagina.
            if (hojas[i]->size() != c.paginas[i].size()) {
                hojas[i]->clear();
                dibujada[i] = 0;
            }
            hojas[i]->setGeometry(c.paginas[i]);
        }
        colocando = false;
    }

    // The pages in view and a view's height around it drawn, the rest let go.
    void dibujar_visibles() {
        if (!documento) return;
        const int alto = area->viewport()->height();
        // With the bar at 1000 and a view 700 high, pages touching the range 300 to 2400 keep
        // their images: one view above, the view itself and one below.
        const int desde = area->verticalScrollBar()->value() - alto;
        const int hasta = area->verticalScrollBar()->value() + 2 * alto;
        const double ppp_ahora = ppp();
        for (std::size_t i = 0; i < hojas.size(); ++i) {
            QLabel* hoja = hojas[i];
            const bool cerca = hoja->geometry().bottom() >= desde && hoja->geometry().top() <= hasta;
            if (!cerca) {
                if (dibujada[i] != 0) hoja->clear();
                dibujada[i] = 0;
                continue;
            }
            // Exact comparison of doubles works because both sides come from ppp(): the same scale
            // and pixel ratio give the same value, and a change in either one causes a new
            // drawing.
            if (dibujada[i] == ppp_ahora) continue;
            try {
                QImage imagen = documento->dibujar(static_cast<int>(i), ppp_ahora);
                // Without this the pixmap would show at its physical size, twice too large on a
                // screen of ratio 2.
                imagen.setDevicePixelRatio(dpr());
                hoja->setPixmap(QPixmap::fromImage(std::move(imagen)));
            } catch (const std::exception& ex) {
                // Said on the page itself; the other pages still show.
                hoja->setText(QString::fromUtf8(ex.what()));
            }
            // Set after a failure too, so that a page that cannot be drawn is not tried again at
            // every scroll, only at another resolution or after leaving the kept range.
            dibujada[i] = ppp_ahora;
        }
    }

    // The page across the middle of the view.
    int pagina_en_medio() const {
        const int medio = area->verticalScrollBar()->value() + area->viewport()->height() / 2;
        int r = 0;
        // Tops rise with the index, so the last match is the page sought. Taking off half a margin
        // shares the gap between two pages equally. Without pages the result is 0.
        for (std::size_t i = 0; i < hojas.size(); ++i)
            if (hojas[i]->geometry().top() - MARGEN_PAGINAS / 2 <= medio) r = static_cast<int>(i);
        return r;
    }

    void actualizar_controles() {
        const int n = documento ? documento->paginas() : 0;
        texto_pagina->setText(QStringLiteral("Página %1 de %2").arg(n ? pagina + 1 : 0).arg(n));
        anterior->setEnabled(pagina > 0);
        siguiente->setEnabled(pagina + 1 < n);
        const double porcentaje = porcentaje_de_escala(escala);
        menos->setEnabled(n && paso_zoom(porcentaje, -1) < porcentaje - 0.5);
        mas->setEnabled(n && paso_zoom(porcentaje, +1) > porcentaje + 0.5);
        const int dato = zoom.modo == ModoZoom::ancho    ? DATO_AJUSTAR_ANCHO
                         : zoom.modo == ModoZoom::pagina ? DATO_AJUSTAR_PAGINA
                                                         : zoom.porcentaje;
        int indice = combo->findData(dato);
        if (indice < 0) {
            // A percentage not in the list (set by a caller) shows as itself.
            combo->addItem(texto_porcentaje(dato), dato);
            indice = combo->count() - 1;
        }
        // Otherwise the new index would emit currentIndexChanged, whose handler sets the zoom and
        // ends up back here.
        const bool antes = combo->blockSignals(true);
        combo->setCurrentIndex(indice);
        combo->blockSignals(antes);
        combo->setToolTip(QStringLiteral("Zoom: %1 (Ctrl+rueda del ratón)")
                              .arg(texto_porcentaje(static_cast<int>(std::lround(porcentaje)))));
    }

    void ir_a_pagina(int n) {
        if (!documento) return;
        pagina = std::clamp(n, 0, documento->paginas() - 1);
        // Near the end the bar may not reach far enough to bring the page to the top, and
        // al_desplazar would then replace the page asked for by the one in the middle; the flag
        // makes it leave pagina alone.
        desplazando = true;
        area->verticalScrollBar()->setValue(hojas[static_cast<std::size_t>(pagina)]->y() - MARGEN_PAGINAS);
        desplazando = false;
        // Called here as well, because setValue emits nothing when the bar already has that value.
        dibujar_visibles();
        actualizar_controles();
    }

    void poner_zoom(Zoom z) {
        zoom = z;
        colocar();
        // The old scroll position means another place at the new scale, so the view moves to the
        // top of the current page.
        ir_a_pagina(pagina);
    }

    void ampliar(int direccion) {
        if (!documento) return;
        // Starts from the scale on screen and not from zoom.porcentaje: with the width fitted at
        // 137 %, zooming in goes to the first step above 137.5 and leaves the fit mode.
        poner_zoom({ModoZoom::porcentaje, paso_zoom(porcentaje_de_escala(escala), direccion)});
    }

    void al_desplazar() {
        dibujar_visibles();
        if (desplazando) return;
        pagina = pagina_en_medio();
        actualizar_controles();
    }
};

VentanaPdf::VentanaPdf(cards::Plataforma& plataforma, QWidget* dueno)
    : QWidget(dueno, Qt::Window), e_(std::make_unique<Estado>()) {
    Estado& e = *e_;
    e.ventana = this;
    e.plataforma = &plataforma;
    setObjectName(QLatin1String(NOMBRE_VENTANA_PDF));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(TITULO_VENTANA_PDF));
    resize(ANCHO_INICIAL, ALTO_INICIAL);
    setMinimumSize(ANCHO_MINIMO, ALTO_MINIMO);

    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);

    auto* barra = new QWidget(this);
    auto* fila = new QHBoxLayout(barra);
    fila->setContentsMargins(8, 6, 8, 6);
    e.anterior = boton(QStringLiteral("◀"), "pagina_anterior_btn", "secondary", barra);
    e.anterior->setToolTip(QStringLiteral("Página anterior"));
    e.texto_pagina = new QLabel(barra);
    e.texto_pagina->setObjectName(QStringLiteral("pagina_label"));
    e.siguiente = boton(QStringLiteral("▶"), "pagina_siguiente_btn", "secondary", barra);
    e.siguiente->setToolTip(QStringLiteral("Página siguiente"));
    e.menos = boton(QStringLiteral("−"), "zoom_menos_btn", "secondary", barra);
    e.menos->setToolTip(QStringLiteral("Reducir (Ctrl+-)"));
    e.combo = new QComboBox(barra);
    e.combo->setObjectName(QStringLiteral("zoom_combo"));
    e.combo->addItem(QString::fromUtf8(TEXTO_AJUSTAR_ANCHO), DATO_AJUSTAR_ANCHO);
    e.combo->addItem(QString::fromUtf8(TEXTO_AJUSTAR_PAGINA), DATO_AJUSTAR_PAGINA);
    for (int paso : PASOS_ZOOM) e.combo->addItem(texto_porcentaje(paso), paso);
    e.mas = boton(QStringLiteral("+"), "zoom_mas_btn", "secondary", barra);
    e.mas->setToolTip(QStringLiteral("Ampliar (Ctrl++)"));
    auto* abrir = boton(QString::fromUtf8(TEXTO_ABRIR_VISOR), "abrir_visor_btn", "info", barra);
    abrir->setToolTip(QStringLiteral("Abre este PDF en el programa que el sistema tiene para los PDF"));
    fila->addWidget(e.anterior);
    fila->addWidget(e.texto_pagina);
    fila->addWidget(e.siguiente);
    fila->addSpacing(16);
    fila->addWidget(e.menos);
    fila->addWidget(e.combo);
    fila->addWidget(e.mas);
    fila->addStretch(1);
    fila->addWidget(abrir);
    columna->addWidget(barra);

    e.area = new QScrollArea(this);
    e.area->setObjectName(QStringLiteral("paginas_area"));
    e.area->setFrameShape(QFrame::NoFrame);
    // colocar sets the size of the contents itself; a resizable widget would be stretched by the
    // area.
    e.area->setWidgetResizable(false);
    QPalette gris = e.area->palette();
    gris.setColor(QPalette::Window, QColor(QLatin1String(COLOR_ALREDEDOR)));
    e.area->setPalette(gris);
    e.area->setBackgroundRole(QPalette::Window);
    e.contenido = new QWidget;
    e.contenido->setObjectName(QStringLiteral("paginas_contenido"));
    e.contenido->setPalette(gris);
    e.contenido->setAutoFillBackground(true);
    e.area->setWidget(e.contenido);
    // Wheel and resize events of the visible area reach the viewport, not this window, so
    // eventFilter has to pick them up there.
    e.area->viewport()->installEventFilter(this);
    columna->addWidget(e.area, 1);

    connect(e.anterior, &QPushButton::clicked, this, [&e] { e.ir_a_pagina(e.pagina - 1); });
    connect(e.siguiente, &QPushButton::clicked, this, [&e] { e.ir_a_pagina(e.pagina + 1); });
    connect(e.menos, &QPushButton::clicked, this, [&e] { e.ampliar(-1); });
    connect(e.mas, &QPushButton::clicked, this, [&e] { e.ampliar(+1); });
    // Connected only after the list is filled, since adding the first entry already selects it and
    // would set the zoom. The fit modes carry the previous percentage along unchanged.
    connect(e.combo, &QComboBox::currentIndexChanged, this, [&e](int indice) {
        const int dato = e.combo->itemData(indice).toInt();
        e.poner_zoom(dato == DATO_AJUSTAR_ANCHO    ? Zoom{ModoZoom::ancho, e.zoom.porcentaje}
                     : dato == DATO_AJUSTAR_PAGINA ? Zoom{ModoZoom::pagina, e.zoom.porcentaje}
                                                   : Zoom{ModoZoom::porcentaje, dato});
    });
    connect(abrir, &QPushButton::clicked, this, [&e] {
        // As the button did before the preview had a window: the system's
        // viewer, whose failures the platform ignores.
        try {
            e.plataforma->abrir_vista_previa(cards::ruta_a_utf8(e.ruta));
        } catch (...) {
        }
    });
    connect(e.area->verticalScrollBar(), &QScrollBar::valueChanged, this, [&e] { e.al_desplazar(); });

    // Ctrl++ with or without Shift (Ctrl+= where + needs Shift), Ctrl+-, and
    // Ctrl+0 for the printed size.
    struct Atajo {
        QKeyCombination teclas;
        int direccion;
    };
    for (const Atajo& a : {Atajo{Qt::CTRL | Qt::Key_Plus, +1}, Atajo{Qt::CTRL | Qt::Key_Equal, +1},
                           Atajo{Qt::CTRL | Qt::Key_Minus, -1}, Atajo{Qt::CTRL | Qt::Key_0, 0}}) {
        auto* atajo = new QShortcut(QKeySequence(a.teclas), this);
        // A copy for the handler to keep, because the loop's list is gone by the time a key is
        // pressed.
        const int direccion = a.direccion;
        connect(atajo, &QShortcut::activated, this, [&e, direccion] {
            if (direccion == 0) e.poner_zoom({ModoZoom::porcentaje, 100});
            else e.ampliar(direccion);
        });
    }
    e.actualizar_controles();
    // The arrows and Page Up / Page Down scroll the pages from the start.
    e.area->setFocus();
}

VentanaPdf::~VentanaPdf() {
    // The children outlive the state their handlers reach: cut them off first.
    for (QObject* hijo : findChildren<QObject*>()) hijo->disconnect(this);
    // The filter is not a connection, so disconnect does not cover it, and it too reaches the
    // state.
    e_->area->viewport()->removeEventFilter(this);
}

// Serves the first load and later ones alike: the zoom and the current page are kept, the page
// being clamped when the new PDF is shorter.
void VentanaPdf::cargar(const std::filesystem::path& ruta) {
    Estado& e = *e_;
    // Everything read first: a PDF that cannot be shown changes nothing.
    paginas::DocumentoPdf documento(leer_pdf_vista(ruta));
    std::vector<QSizeF> paginas_pt;
    for (int i = 0; i < documento.paginas(); ++i) paginas_pt.push_back(documento.tamano_pt(i));

    for (QLabel* hoja : e.hojas) delete hoja;
    e.hojas.clear();
    e.documento = std::move(documento);
    e.paginas_pt = std::move(paginas_pt);
    e.ruta = ruta;
    e.dibujada.assign(e.paginas_pt.size(), 0.0);
    for (std::size_t i = 0; i < e.paginas_pt.size(); ++i) {
        auto* hoja = new QLabel(e.contenido);
        hoja->setObjectName(QStringLiteral("pagina_%1").arg(i + 1));
        hoja->setAlignment(Qt::AlignCenter);
        hoja->setWordWrap(true);
        QPalette blanco = hoja->palette();
        blanco.setColor(QPalette::Window, Qt::white);
        hoja->setPalette(blanco);
        hoja->setAutoFillBackground(true);
        // A child added to a parent already on screen stays hidden until it is shown, which
        // matters when an open window loads another PDF.
        hoja->show();
        e.hojas.push_back(hoja);
    }
    setWindowFilePath(cards::ruta_qt(ruta));
    // The labels need their places first: ir_a_pagina scrolls to the y of the page's label.
    e.colocar();
    e.ir_a_pagina(e.pagina);
}

const std::filesystem::path& VentanaPdf::ruta() const { return e_->ruta; }
int VentanaPdf::paginas() const { return e_->documento ? e_->documento->paginas() : 0; }
int VentanaPdf::pagina_actual() const { return e_->pagina; }
void VentanaPdf::ir_a_pagina(int pagina) { e_->ir_a_pagina(pagina); }
Zoom VentanaPdf::zoom() const { return e_->zoom; }
void VentanaPdf::poner_zoom(Zoom zoom) { e_->poner_zoom(zoom); }
double VentanaPdf::escala() const { return e_->escala; }

// Returning true consumes the event, so Ctrl+wheel does not scroll as well; returning false lets
// the area handle it as usual, which the resize events need.
bool VentanaPdf::eventFilter(QObject* objeto, QEvent* evento) {
    Estado& e = *e_;
    if (objeto != e.area->viewport()) return QWidget::eventFilter(objeto, evento);
    if (evento->type() == QEvent::Wheel) {
        auto* rueda = static_cast<QWheelEvent*>(evento);
        if (!(rueda->modifiers() & Qt::ControlModifier)) return false;
        // Touchpads send fractions of a notch: a step once they add up to one.
        e.rueda += rueda->angleDelta().y();
        // Three events of 50 add up to 150: one step, with 30 kept for the next. It is a loop
        // because a single event can bring several notches.
        while (e.rueda >= PASO_RUEDA) {
            e.rueda -= PASO_RUEDA;
            e.ampliar(+1);
        }
        while (e.rueda <= -PASO_RUEDA) {
            e.rueda += PASO_RUEDA;
            e.ampliar(-1);
        }
        return true;
    }
    if (evento->type() == QEvent::Resize && !e.colocando) {
        e.colocar();
        e.dibujar_visibles();
        e.actualizar_controles();
    }
    return false;
}

// Reuses a visible window of `dueno`, or makes one; with a null `dueno` each call makes its own.
// If cargar throws, `nueva` destroys the window just made, while a reused one keeps its document,
// and the exception goes on to the caller.
VentanaPdf* mostrar_vista_pdf(QWidget* dueno, const std::filesystem::path& ruta, cards::Plataforma& plataforma) {
    VentanaPdf* ventana = nullptr;
    // A window being closed is on its way out; a new one takes its place.
    if (dueno)
        for (QObject* hijo : dueno->children())
            if (auto* v = dynamic_cast<VentanaPdf*>(hijo); v && v->isVisible()) ventana = v;
    std::unique_ptr<VentanaPdf> nueva;
    if (!ventana) {
        nueva = std::make_unique<VentanaPdf>(plataforma, dueno);
        ventana = nueva.get();
    }
    ventana->cargar(ruta);
    (void)nueva.release();  // owned by `dueno` now, or by itself when closed
    // A minimized window still counts as visible for Qt, so the search above can find one, and it
    // has to be restored to be seen.
    if (ventana->isMinimized()) ventana->showNormal();
    else ventana->show();
    ventana->raise();
    ventana->activateWindow();
    return ventana;
}

}  // namespace comun
