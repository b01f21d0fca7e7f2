#include "pintor_impresora.h"

#include <QDir>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "textos_qt.h"

namespace comun {

namespace {

constexpr double MM_POR_PUNTO = 25.4 / 72;
constexpr double PUNTOS_POR_PULGADA = 72;

}  // namespace

void fijar_papel(QPrinter& impresora, double ancho_pt, double alto_pt) {
    // Millimetres, not points: QPageSize keeps a size in points rounded to
    // whole points. Given upright and turned by the orientation, as the
    // printing system expects a landscape sheet.
    const double ancho_mm = ancho_pt * MM_POR_PUNTO;
    const double alto_mm = alto_pt * MM_POR_PUNTO;
    const QPageSize papel(QSizeF(std::min(ancho_mm, alto_mm), std::max(ancho_mm, alto_mm)), QPageSize::Millimeter,
                          QString(), QPageSize::ExactMatch);
    impresora.setFullPage(true);
    impresora.setPageSize(papel);
    impresora.setPageOrientation(ancho_mm > alto_mm ? QPageLayout::Landscape : QPageLayout::Portrait);
    impresora.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

std::string nombre_impresora(const QPrinter& impresora) {
    if (!impresora.printerName().isEmpty()) return impresora.printerName().toStdString();
    return QDir::toNativeSeparators(impresora.outputFileName()).toStdString();
}

PintorImpresora::PintorImpresora(std::shared_ptr<QPrinter> impresora, double ancho_pt, double alto_pt)
    : PintorQt(ancho_pt, alto_pt), impresora_(std::move(impresora)) {
    fijar_papel(*impresora_, ancho_pt, alto_pt);
}

PintorImpresora::~PintorImpresora() {
    // A print left half way (the drawing threw) still goes out whole as far
    // as it got: the printing system has had its pages.
    if (painter_.isActive()) painter_.end();
}

QPainter& PintorImpresora::empezar_pagina(std::size_t indice, double& pixeles_por_punto) {
    if (indice == 0) {
        if (!painter_.begin(impresora_.get()))
            throw std::runtime_error("No se pudo empezar a imprimir en " + nombre_impresora(*impresora_) + ".");
    } else if (!impresora_->newPage()) {
        throw std::runtime_error("La impresora no admitió una página más.");
    }
    // Full page: the device's origin is the paper's corner.
    pixeles_por_punto = impresora_->resolution() / PUNTOS_POR_PULGADA;
    return painter_;
}

void PintorImpresora::cerrar_pagina(QPainter&, std::size_t) {}

void PintorImpresora::guardar() {
    if (painter_.isActive() && !painter_.end())
        throw std::runtime_error("La impresora no aceptó el trabajo.");
}

}  // namespace comun
