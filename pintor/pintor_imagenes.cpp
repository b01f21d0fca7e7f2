#include "pintor_imagenes.h"

#include <utility>

namespace pintor {

PintorImagenes::PintorImagenes(double ancho_pt, double alto_pt, double ppp, Entrega entrega)
    : PintorQt(ancho_pt, alto_pt), ppp_(ppp), entrega_(std::move(entrega)) {}

QPainter& PintorImagenes::empezar_pagina(std::size_t, double& pixeles_por_punto) {
    imagen_ = imagen_en_blanco(ancho_pt(), alto_pt(), ppp_);
    // The image's own width over the page's, so that rounding to whole
    // pixels does not shift the far edge.
    pixeles_por_punto = imagen_.width() / ancho_pt();
    painter_.begin(&imagen_);
    return painter_;
}

void PintorImagenes::cerrar_pagina(QPainter& painter, std::size_t indice) {
    painter.end();
    if (entrega_) entrega_(std::move(imagen_), indice);
    imagen_ = QImage();
}

void PintorImagenes::guardar() {}

}  // namespace pintor
