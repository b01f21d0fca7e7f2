#pragma once
// A painted card encoded as a PNG or JPEG file, its resolution stored in it
// (pHYs, JFIF density) so that it prints at the card's size.

#include <QImage>

#include <vector>

#include "trabajo/formato_imagen.h"

namespace pintor {

// 8-bit RGB (grey when every pixel is grey), each row filtered by its
// left neighbour and compressed fast, the two halves of the image at once on
// two threads. Throws std::runtime_error when it cannot.
std::vector<unsigned char> codificar_png(const QImage& imagen, int ppp);

// Baseline JPEG at `calidad` (1–100). Throws std::runtime_error.
std::vector<unsigned char> codificar_jpeg(const QImage& imagen, int ppp, int calidad);

std::vector<unsigned char> codificar_imagen(const QImage& imagen, const cards::OpcionesImagen& opciones);

}  // namespace pintor
