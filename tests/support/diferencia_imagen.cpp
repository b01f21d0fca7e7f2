/*
 * Compares a painted image with a rendered page through grey levels, and turns an image into such
 * a page.
 */
#include "diferencia_imagen.h"

#include <cstdlib>

namespace pruebas {

double diferencia_bloques(const QImage& imagen, const PaginaRenderizada& pagina) {
    constexpr int BLOQUE = 8;
    const QImage gris = imagen.convertToFormat(QImage::Format_Grayscale8);
    double suma = 0;
    int bloques = 0;
    // Only whole blocks count: on a page 20 pixels wide, the last 4 columns are ignored.
    for (int by = 0; by + BLOQUE <= pagina.alto; by += BLOQUE)
        for (int bx = 0; bx + BLOQUE <= pagina.ancho; bx += BLOQUE) {
            int a = 0, b = 0;
            for (int y = by; y < by + BLOQUE; ++y)
                for (int x = bx; x < bx + BLOQUE; ++x) {
                    a += gris.constScanLine(y)[x];
                    b += pagina.gris(x, y);
                }
            // Subtracting the sums lets opposite differences within a block cancel out; sums 640
            // apart add 10.
            suma += std::abs(a - b) / double(BLOQUE * BLOQUE);
            ++bloques;
        }
    return bloques ? suma / bloques : 0;
}

PaginaRenderizada como_pagina(const QImage& imagen, double ppp) {
    PaginaRenderizada pagina{imagen.width(), imagen.height(), ppp, {}};
    const QImage gris = imagen.convertToFormat(QImage::Format_Grayscale8);
    // Copied row by row because QImage may pad its scan lines.
    for (int y = 0; y < gris.height(); ++y)
        pagina.grises.insert(pagina.grises.end(), gris.constScanLine(y), gris.constScanLine(y) + gris.width());
    return pagina;
}

}  // namespace pruebas
