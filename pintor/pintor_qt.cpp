#include "pintor_qt.h"

#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "pdf/escritor_pdf.h"
#include "sistema/texto.h"
#include "fuentes_qt.h"

namespace pintor {

namespace {

constexpr double PUNTOS_POR_PULGADA = 72;

QColor gris_qt(double gris) {
    const int v = static_cast<int>(std::lround(std::clamp(gris, 0.0, 1.0) * 255));
    return QColor(v, v, v);
}

// The image as Qt draws it: a JPEG decoded from its bytes, pixels as stored,
// with their alpha plane when they have one.
QImage imagen_qt(const cards::ImagenPdf& imagen) {
    if (imagen.tipo == cards::ImagenPdf::Tipo::jpeg)
        return QImage::fromData(imagen.datos.data(), static_cast<int>(imagen.datos.size()), "JPEG");
    const int ancho = static_cast<int>(imagen.ancho);
    const int alto = static_cast<int>(imagen.alto);
    const int por_pixel = imagen.gris ? 1 : 3;
    QImage pixeles(imagen.datos.data(), ancho, alto, ancho * por_pixel,
                   imagen.gris ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (imagen.alfa.empty()) return pixeles.copy();
    QImage con_alfa = pixeles.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < alto; ++y) {
        auto* fila = reinterpret_cast<QRgb*>(con_alfa.scanLine(y));
        const unsigned char* alfa = imagen.alfa.data() + static_cast<std::size_t>(y) * imagen.ancho;
        for (int x = 0; x < ancho; ++x) fila[x] = qRgba(qRed(fila[x]), qGreen(fila[x]), qBlue(fila[x]), alfa[x]);
    }
    return con_alfa;
}

}  // namespace

class CacheImagenesQt {
public:
    QImage decodificada(const std::shared_ptr<const cards::ImagenPdf>& imagen) {
        const std::lock_guard<std::mutex> bloqueo(mutex_);
        for (const Entrada& e : entradas_)
            if (e.origen == imagen && e.tamano.isEmpty()) return e.imagen;
        return guardar(imagen, QSize(), imagen_qt(*imagen));
    }
    // The image stretched to `tamano` pixels with smooth scaling.
    QImage escalada(const std::shared_ptr<const cards::ImagenPdf>& imagen, const QImage& decodificada, QSize tamano) {
        const std::lock_guard<std::mutex> bloqueo(mutex_);
        for (const Entrada& e : entradas_)
            if (e.origen == imagen && e.tamano == tamano) return e.imagen;
        QImage escalada = decodificada.scaled(tamano, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Drawn as a plain copy of pixels when it has no transparency.
        escalada = escalada.convertToFormat(escalada.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                       : QImage::Format_RGB32);
        return guardar(imagen, tamano, std::move(escalada));
    }

private:
    // A job draws one or two images at one or two sizes: the oldest go.
    static constexpr std::size_t ENTRADAS_MAX = 8;
    struct Entrada {
        std::shared_ptr<const cards::ImagenPdf> origen;  // held, so that its address is not reused
        QSize tamano;  // empty: as decoded
        QImage imagen;
    };
    QImage guardar(const std::shared_ptr<const cards::ImagenPdf>& origen, QSize tamano, QImage imagen) {
        if (entradas_.size() >= ENTRADAS_MAX) entradas_.erase(entradas_.begin());
        entradas_.push_back({origen, tamano, imagen});
        return imagen;
    }
    std::mutex mutex_;
    std::vector<Entrada> entradas_;
};

std::shared_ptr<CacheImagenesQt> crear_cache_imagenes_qt() { return std::make_shared<CacheImagenesQt>(); }

PintorQt::PintorQt(double ancho_pt, double alto_pt) : ancho_pt_(ancho_pt), alto_pt_(alto_pt) {}

PintorQt::~PintorQt() = default;

QPainter& PintorQt::pagina() {
    if (painter_) return *painter_;
    double pixeles_por_punto = 1;
    painter_ = &empezar_pagina(terminadas_, pixeles_por_punto);
    painter_->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                             QPainter::SmoothPixmapTransform);
    // PDF points from the bottom-left corner, y upwards, after the
    // calibration; the device counts from the top-left corner downwards.
    const QTransform dispositivo(pixeles_por_punto, 0, 0, -pixeles_por_punto, 0, alto_pt_ * pixeles_por_punto);
    painter_->setWorldTransform(calibracion_ * dispositivo);
    painter_->save();
    return *painter_;
}

cards::Lienzo::Imagen PintorQt::cargar_imagen(std::shared_ptr<const cards::ImagenPdf> imagen) {
    imagenes_.push_back(!imagen ? QImage() : cache_ ? cache_->decodificada(imagen) : imagen_qt(*imagen));
    origenes_.push_back(std::move(imagen));
    return Imagen{imagenes_.size() - 1};
}

void PintorQt::dibujar_imagen(Imagen imagen, double x, double y, double ancho, double alto) {
    if (imagen.indice >= imagenes_.size() || imagenes_[imagen.indice].isNull()) return;
    QPainter& p = pagina();
    p.save();
    // Upright on the device: scaled once for the job and copied onto whole
    // pixels.
    const QTransform& t = p.worldTransform();
    if (cache_ && t.type() <= QTransform::TxScale) {
        const QRectF destino = t.mapRect(QRectF(x, y, ancho, alto));
        const QSize tamano(static_cast<int>(std::lround(destino.width())), static_cast<int>(std::lround(destino.height())));
        if (!tamano.isEmpty()) {
            const QImage escalada = cache_->escalada(origenes_[imagen.indice], imagenes_[imagen.indice], tamano);
            p.resetTransform();
            p.drawImage(QPoint(static_cast<int>(std::lround(destino.left())), static_cast<int>(std::lround(destino.top()))),
                        escalada);
            p.restore();
            return;
        }
    }
    // Images stand upright: their first row is their top.
    p.translate(x, y + alto);
    p.scale(1, -1);
    p.drawImage(QRectF(0, 0, ancho, alto), imagenes_[imagen.indice]);
    p.restore();
}

void PintorQt::dibujar_linea(double x1, double y1, double x2, double y2, double grosor, double gris) {
    QPainter& p = pagina();
    p.setPen(QPen(gris_qt(gris), grosor, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void PintorQt::dibujar_rectangulo(double x, double y, double ancho, double alto, double grosor, double gris) {
    QPainter& p = pagina();
    p.setPen(QPen(gris_qt(gris), grosor, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(x, y, ancho, alto));
}

void PintorQt::rellenar_celdas(double x, double y, double celda, std::span<const TramoCeldas> tramos) {
    if (tramos.empty()) return;
    // One shape, so that neighbouring cells show no seam.
    QPainterPath camino;
    camino.setFillRule(Qt::WindingFill);
    for (const TramoCeldas& t : tramos)
        camino.addRect(QRectF(x + t.columna * celda, y - (t.fila + 1) * celda, t.largo * celda, celda));
    // Cells snapped to whole pixels, as PDF renderers fill them: sharp edges
    // that a reader takes at once.
    QPainter& p = pagina();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(camino, Qt::black);
    p.restore();
}

void PintorQt::recortar(double x, double y, double ancho, double alto) {
    QPainter& p = pagina();
    p.save();
    p.setClipRect(QRectF(x, y, ancho, alto), p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    ++recortes_;
}

void PintorQt::quitar_recorte() {
    if (recortes_ == 0 || !painter_) return;
    painter_->restore();
    --recortes_;
}

void PintorQt::transformar_paginas(double escala_x, double escala_y, double dx, double dy) {
    calibracion_ = QTransform(escala_x, 0, 0, escala_y, dx, dy);
}

void PintorQt::fijar_carpeta_fuentes(std::filesystem::path carpeta) { carpeta_fuentes_ = std::move(carpeta); }

const std::filesystem::path& PintorQt::carpeta_fuentes() const { return carpeta_fuentes_; }

void PintorQt::fijar_fuente(std::string_view nombre, double tamano) {
    // The PDF's refusals hold here too.
    cards::EscritorPdf::comprobar_fuente(nombre, tamano, carpeta_fuentes_);
    auto it = fuentes_.find(nombre);
    if (it == fuentes_.end()) {
        QFont f = fuente_qt(nombre, carpeta_fuentes_);
        // Advances as the PDF's: no hinting, no kerning.
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setKerning(false);
        it = fuentes_.emplace(std::string(nombre), f).first;
    }
    fuente_ = it->second;
    tamano_ = tamano;
}

double PintorQt::ancho_texto(std::string_view texto, std::string_view fuente, double tamano) {
    return cards::ancho_texto_pdf(texto, fuente, tamano, carpeta_fuentes_);
}

void PintorQt::dibujar_texto(double x, double y, std::string_view texto) {
    QPainter& p = pagina();
    p.save();
    p.translate(x, y);
    // The font is made at PIXELES_FUENTE_BASE and drawn upright.
    const double escala = tamano_ / PIXELES_FUENTE_BASE;
    p.scale(escala, -escala);
    p.setFont(fuente_);
    p.setPen(Qt::black);
    // Qt cannot switch a font's own slashed zero on: the ham's Ø stands in.
    p.drawText(QPointF(0, 0), QString::fromStdString(cards::ceros_con_barra_como_o(texto)));
    p.restore();
}

const std::u32string& PintorQt::sin_glifo() const { return sin_glifo_; }

void PintorQt::terminar_pagina() {
    QPainter& p = pagina();
    while (recortes_ > 0) quitar_recorte();
    p.restore();
    cerrar_pagina(p, terminadas_);
    painter_ = nullptr;
    ++terminadas_;
}

std::size_t PintorQt::paginas_terminadas() const { return terminadas_; }

QImage imagen_en_blanco(double ancho_pt, double alto_pt, double ppp) {
    const int ancho = std::max(1, static_cast<int>(std::lround(ancho_pt / PUNTOS_POR_PULGADA * ppp)));
    const int alto = std::max(1, static_cast<int>(std::lround(alto_pt / PUNTOS_POR_PULGADA * ppp)));
    QImage imagen(ancho, alto, QImage::Format_RGB32);
    imagen.fill(Qt::white);
    const int puntos_por_metro = static_cast<int>(std::lround(ppp / 0.0254));
    imagen.setDotsPerMeterX(puntos_por_metro);
    imagen.setDotsPerMeterY(puntos_por_metro);
    return imagen;
}

}  // namespace pintor
