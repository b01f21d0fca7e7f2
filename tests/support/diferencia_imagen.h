#pragma once
// How far an image painted by the program is from poppler's rendering of the
// same page.

#include <QImage>

#include "qr_leido.h"

namespace pruebas {

// Mean absolute difference of the grey levels of 8 × 8 pixel blocks (0–255):
// two renderers' antialiasing and hinting of the same drawing fade out, a
// text moved by a millimetre does not. Both must have the same size.
double diferencia_bloques(const QImage& imagen, const PaginaRenderizada& pagina);

// The image as a page poppler could have rendered, for leer_qr.
PaginaRenderizada como_pagina(const QImage& imagen, double ppp);

}  // namespace pruebas
