#include "documento_pdf.h"

#include <cmath>
#include <string>

#include <poppler-qt6.h>

namespace paginas {

namespace {

constexpr double PUNTOS_POR_PULGADA = 72.0;
// Sizes a hair over a whole pixel from rounding alone are that pixel.
constexpr double HOLGURA_PIXEL = 1e-6;

int pixeles(double puntos, double ppp) {
    const double p = std::ceil(puntos * ppp / PUNTOS_POR_PULGADA - HOLGURA_PIXEL);
    // Beyond any page the cap lets through; kept in int's range either way.
    return p < 1.0 ? 1 : p > 1e9 ? 1'000'000'000 : static_cast<int>(p);
}

}  // namespace

DocumentoPdf::DocumentoPdf(const QByteArray& bytes) : documento_(Poppler::Document::loadFromData(bytes)) {
    if (!documento_) throw ErrorPdf(TEXTO_PDF_ILEGIBLE);
    if (documento_->isLocked()) throw ErrorPdf(TEXTO_PDF_PROTEGIDO);
    const int paginas = documento_->numPages();
    if (paginas < 1) throw ErrorPdf(TEXTO_PDF_SIN_PAGINAS);
    for (int i = 0; i < paginas; ++i) {
        const std::unique_ptr<Poppler::Page> p = documento_->page(i);
        if (!p) throw ErrorPdf(TEXTO_PAGINA_NO_DIBUJADA);
        tamanos_pt_.push_back(p->pageSizeF());
    }
    documento_->setRenderHint(Poppler::Document::Antialiasing, true);
    documento_->setRenderHint(Poppler::Document::TextAntialiasing, true);
}

DocumentoPdf::~DocumentoPdf() = default;
DocumentoPdf::DocumentoPdf(DocumentoPdf&&) noexcept = default;
DocumentoPdf& DocumentoPdf::operator=(DocumentoPdf&&) noexcept = default;

int DocumentoPdf::paginas() const { return static_cast<int>(tamanos_pt_.size()); }

QSizeF DocumentoPdf::tamano_pt(int pagina) const {
    if (pagina < 0 || pagina >= paginas())
        throw std::out_of_range("El PDF no tiene la página " + std::to_string(pagina + 1) + ".");
    return tamanos_pt_[static_cast<std::size_t>(pagina)];
}

QSize DocumentoPdf::tamano_pixeles(int pagina, double ppp) const {
    const QSizeF pt = tamano_pt(pagina);
    return QSize(pixeles(pt.width(), ppp), pixeles(pt.height(), ppp));
}

QImage DocumentoPdf::dibujar(int pagina, double ppp) const {
    const QSize tamano = tamano_pixeles(pagina, ppp);
    if (static_cast<std::int64_t>(tamano.width()) * tamano.height() > MAX_PIXELES_PAGINA)
        throw ErrorPdf(TEXTO_PAGINA_DEMASIADO_GRANDE);
    const std::unique_ptr<Poppler::Page> p = documento_->page(pagina);
    if (!p) throw ErrorPdf(TEXTO_PAGINA_NO_DIBUJADA);
    // The slice is the whole page at our rounding, so the image's size is
    // known before it is drawn.
    QImage imagen = p->renderToImage(ppp, ppp, 0, 0, tamano.width(), tamano.height());
    if (imagen.isNull()) throw ErrorPdf(TEXTO_PAGINA_NO_DIBUJADA);
    return imagen;
}

}  // namespace paginas
