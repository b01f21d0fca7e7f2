#pragma once
// The drawing of the PDF into images, one a page, each handed on as soon as
// it is finished so that memory holds one page at a time.

#include <functional>

#include "pintor_qt.h"

namespace pintor {

class PintorImagenes : public PintorQt {
public:
    // Each finished page, painted at `ppp` pixels per inch, with its index
    // from 0. `guardar` does nothing more: every page has been handed on.
    using Entrega = std::function<void(QImage&& imagen, std::size_t indice)>;
    PintorImagenes(double ancho_pt, double alto_pt, double ppp, Entrega entrega);

    void guardar() override;

protected:
    QPainter& empezar_pagina(std::size_t indice, double& pixeles_por_punto) override;
    void cerrar_pagina(QPainter& painter, std::size_t indice) override;

private:
    double ppp_;
    Entrega entrega_;
    QImage imagen_;
    QPainter painter_;
};

}  // namespace pintor
