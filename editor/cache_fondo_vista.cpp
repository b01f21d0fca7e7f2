/*
 * Turns a background file into a pixmap of the card's size in two cached stages. Each request
 * compares path, size and time with the file last read and decodes only on a difference, then
 * rescales the reduced image only when the card size differs from the last one.
 */
#include "cache_fondo_vista.h"

#include "vista_previa.h"

#include <QFileInfo>
#include <QImageReader>

#include <utility>

namespace editor {

namespace {

// A large background is kept decoded at this many times the largest canvas, so
// that a new card size is a quick rescale and the fitted image stays sharp.
constexpr int FACTOR_REDUCCION_FONDO = 2;

}  // namespace

QPixmap CacheFondoVista::fondo_sobre_tarjeta(const QString& ruta, QSize destino) {
    const QFileInfo info(ruta);
    const Archivo archivo{info.absoluteFilePath(), info.size(), info.lastModified()};
    if (!leido_ || !(archivo == archivo_)) {
        decodificar(archivo);
        // Without this, a new file shown at the same card size would match destino_ below and
        // return the null pixmap.
        destino_ = QSize();
        escalada_ = QPixmap();
    }
    if (destino == destino_) return escalada_;
    destino_ = destino;
    escalada_ = QPixmap();
    if (reducida_.isNull() || original_.isEmpty()) return escalada_;

    if (destino.isEmpty()) return escalada_;
    escalada_ = QPixmap::fromImage(
        reducida_.size() == destino
            ? reducida_
            : reducida_.scaled(destino, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return escalada_;
}

void CacheFondoVista::decodificar(const Archivo& archivo) {
    archivo_ = archivo;
    // Set before reading, so a file that fails to decode is remembered as a null image and not
    // tried again until it changes.
    leido_ = true;
    original_ = QSize();
    reducida_ = QImage();
    ++decodificaciones_;

    QImageReader lector(archivo.ruta);
    lector.setAutoTransform(false);  // as the PDF draws it
    QSize original = lector.size();
    const QSize limite(MAX_CANVAS_WIDTH * FACTOR_REDUCCION_FONDO,
                       MAX_CANVAS_HEIGHT * FACTOR_REDUCCION_FONDO);
    // With a limit of 2000 x 1600, an 8000 x 4000 image is read at 2000 x 1000; a 10000 x 1 strip
    // would come out 0 high, hence the floor of one pixel.
    if (original.isValid() && (original.width() > limite.width() || original.height() > limite.height()))
        lector.setScaledSize(original.scaled(limite, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage imagen = lector.read();
    if (imagen.isNull()) return;
    if (!original.isValid()) original = imagen.size();
    original_ = original;
    reducida_ = std::move(imagen);
}

std::shared_ptr<CacheFondoVista> crear_cache_fondo_vista() {
    return std::make_shared<CacheFondoVista>();
}

}  // namespace editor
