#pragma once
// The canvas's background image, kept decoded between redraws.

#include <cstddef>

#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace editor {

// Background image scaled for the canvas, kept between redraws so that an
// unchanged file is not decoded again; also holds `imagen_fondo_vista`.
// A file counts as changed when its path, size or modification time differs.
class CacheFondoVista {
public:
    // The image stretched over a card of `destino` pixels, as the PDF draws
    // it, or a null pixmap when the file cannot be read or the card is empty.
    QPixmap fondo_sobre_tarjeta(const QString& ruta, QSize destino);

    // The scaled image the canvas shows now (null when none).
    const QPixmap& imagen_fondo_vista() const { return escalada_; }
    // How many times an image file has been decoded.
    std::size_t decodificaciones() const { return decodificaciones_; }

private:
    struct Archivo {
        QString ruta;
        qint64 bytes = -1;
        QDateTime modificado;
        friend bool operator==(const Archivo&, const Archivo&) = default;
    };
    void decodificar(const Archivo& archivo);

    // The decoded file, reduced to a few times the canvas so that a new card
    // size rescales it without decoding the file again.
    Archivo archivo_{};
    bool leido_ = false;
    QSize original_{};
    QImage reducida_{};
    // The last scaled image, for the card size it was made for.
    QSize destino_{};
    QPixmap escalada_{};
    std::size_t decodificaciones_ = 0;
};
}  // namespace editor
