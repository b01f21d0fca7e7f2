/*
 * Draws a sheet layout scaled into a small fixed-size widget and turns clicks on it back into
 * places. The layout, card count and fallback text handed to mostrar are the only state, and
 * painting, label and clicks all read them. Painting and clicking each build an Escala from the
 * current layout and widget size, so a click lands on the place drawn under it. A click changes
 * nothing here: the place goes to hueco_pulsado, and the picture moves only when mostrar is called
 * again.
 */
#include "miniatura_hoja.h"

#include <QColor>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

#include "hoja/calibracion.h"

namespace app {

namespace {

constexpr int MARGEN_MINIATURA_PX = 8;

// Sheet mm to widget pixels, the sheet centred and as large as fits.
struct Escala {
    double px_por_mm = 1, x0 = 0, y0 = 0;
    Escala(double ancho_mm, double alto_mm, QSize area) {
        // The margin is taken from both sides, and the tighter axis sets the scale. A 210 x 297 mm
        // sheet in 260 x 300 px gives min(244/210, 284/297) = 0.956 px per mm, so x0 is about 29.6
        // and y0 is 8.
        const double w = area.width() - 2 * MARGEN_MINIATURA_PX, alto = area.height() - 2 * MARGEN_MINIATURA_PX;
        px_por_mm = std::min(w / ancho_mm, alto / alto_mm);
        x0 = (area.width() - ancho_mm * px_por_mm) / 2;
        y0 = (area.height() - alto_mm * px_por_mm) / 2;
    }
    Escala(const cards::DisposicionHoja& h, QSize area) : Escala(h.ancho_mm, h.alto_mm, area) {}
    QPointF a_px(double x, double y) const { return {x0 + x * px_por_mm, y0 + y * px_por_mm}; }
    QRectF a_px(const cards::RectMm& r) const {
        return {a_px(r.x, r.y), QSizeF(r.ancho * px_por_mm, r.alto * px_por_mm)};
    }
    // Exact inverse of a_px. A click in the margin gives coordinates below zero or past the
    // sheet's edge.
    cards::PuntoMm a_mm(QPointF p) const { return {(p.x() - x0) / px_por_mm, (p.y() - y0) / px_por_mm}; }
};

}  // namespace

QPointF punto_miniatura(double ancho_hoja_mm, double alto_hoja_mm, QSize tamano, double x_mm, double y_mm) {
    return Escala(ancho_hoja_mm, alto_hoja_mm, tamano).a_px(x_mm, y_mm);
}

QString texto_hojas(std::size_t hojas) {
    return hojas == 1 ? QStringLiteral("1 hoja") : QStringLiteral("%1 hojas").arg(hojas);
}

QString MiniaturaHoja::rotulo() const {
    // An unknown count and a count of zero both give no label, so paintEvent draws no tab.
    if (!disposicion_ || !tarjetas_ || *tarjetas_ == 0) return {};
    return texto_hojas(disposicion_->hojas_para(*tarjetas_));
}

MiniaturaHoja::MiniaturaHoja(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("hoja_miniatura"));
    setFixedSize(ANCHO_MINIATURA, ALTO_MINIATURA);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Pulse en un hueco para empezar por él"));
}

void MiniaturaHoja::mostrar(std::optional<cards::DisposicionHoja> disposicion, std::optional<std::size_t> tarjetas,
                            const QString& texto) {
    disposicion_ = std::move(disposicion);
    tarjetas_ = tarjetas;
    texto_ = texto;
    update();
}

void MiniaturaHoja::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!disposicion_) {
        p.setPen(QColor(0x7e, 0x80, 0x81));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, texto_);
        return;
    }
    const cards::DisposicionHoja& h = *disposicion_;
    const Escala e(h, size());
    p.setPen(QPen(QColor(0x7e, 0x80, 0x81), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(e.a_px(0, 0), e.a_px(h.ancho_mm, h.alto_mm)));
    // With no count, a whole sheet's worth is enough to shade every place from the start onwards.
    const std::size_t en_la_primera = tarjetas_ ? *tarjetas_ : static_cast<std::size_t>(h.por_hoja());
    QFont letra = p.font();
    // A third of the first place's shorter side, but at least 7 px so the numbers stay readable on
    // crowded sheets. It reads huecos[0], so a layout needs at least one place.
    letra.setPixelSize(
        std::max(7, static_cast<int>(std::min(h.huecos[0].alto, h.huecos[0].ancho) * e.px_por_mm / 3)));
    p.setFont(letra);
    for (int i = 0; i < h.por_hoja(); ++i) {
        const QRectF r = e.a_px(h.huecos[static_cast<std::size_t>(i)]);
        // empezar_en counts from 1 and i from 0. Starting at 3 with 4 cards shades i = 2 to 5,
        // drawn as places 3 to 6. Earlier places come out negative, and must be ruled out before
        // the unsigned cast would make them huge.
        const int desde_inicio = i - (h.empezar_en - 1);
        const bool usada = desde_inicio >= 0 && static_cast<std::size_t>(desde_inicio) < en_la_primera;
        p.setBrush(usada ? QColor(0xd4, 0xe6, 0xfa) : QColor(0xee, 0xee, 0xee));
        p.setPen(i == h.empezar_en - 1 ? QPen(QColor(0xff, 0x75, 0x18), 2) : QPen(QColor(0x7e, 0x80, 0x81), 0.5));
        p.drawRect(r);
        p.setPen(QColor(0x37, 0x3a, 0x3c));
        p.drawText(r, Qt::AlignCenter, QString::number(i + 1));
    }
    p.setPen(QPen(Qt::black, 0.5));
    if (h.marcas == cards::Marcas::corte)
        for (const cards::SegmentoMm& m : cards::marcas_corte(h)) p.drawLine(e.a_px(m.x1, m.y1), e.a_px(m.x2, m.y2));
    // The count sits on a white tab at the foot, over whatever it covers.
    if (const QString r = rotulo(); !r.isEmpty()) {
        QFont negrita = font();
        negrita.setBold(true);
        p.setFont(negrita);
        // Measured after the bold font is set on the painter, so the box fits the text as drawn.
        // Only its size is used below.
        const QRectF caja = QRectF(p.fontMetrics().boundingRect(r)).adjusted(-4, -2, 4, 2);
        const QRectF sitio(QPointF(width() - caja.width() - 2, height() - caja.height() - 2), caja.size());
        p.setPen(QPen(QColor(0x7e, 0x80, 0x81), 1));
        p.setBrush(Qt::white);
        p.drawRect(sitio);
        p.setPen(QColor(0x37, 0x3a, 0x3c));
        p.drawText(sitio, Qt::AlignCenter, r);
    }
}

void MiniaturaHoja::mousePressEvent(QMouseEvent* evento) {
    // Without a layout there is no scale to invert, and an unset std::function would throw when
    // called.
    if (evento->button() != Qt::LeftButton || !disposicion_ || !hueco_pulsado) return;
    const cards::PuntoMm mm = Escala(*disposicion_, size()).a_mm(evento->position());
    if (const auto hueco = cards::hueco_en(*disposicion_, mm.x, mm.y)) hueco_pulsado(*hueco);
}

}  // namespace app
