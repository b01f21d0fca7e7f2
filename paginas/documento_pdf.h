#pragma once
// A PDF held in memory and its pages drawn into images, for the windows that
// show a PDF the program made. Poppler does the drawing; its headers stay in
// documento_pdf.cpp.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>

namespace Poppler {
class Document;
}

namespace paginas {

// The most pixels one page's image may have: 40 million, 160 MB in memory.
// A window showing pages keeps its zoom below this.
inline constexpr std::int64_t MAX_PIXELES_PAGINA = 40'000'000;

// A PDF that cannot be shown, or a page that cannot be drawn; what() is the
// text the user sees.
class ErrorPdf : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* TEXTO_PDF_ILEGIBLE = "El archivo no es un PDF que se pueda mostrar.";
inline constexpr const char* TEXTO_PDF_PROTEGIDO = "El PDF está protegido con contraseña.";
inline constexpr const char* TEXTO_PDF_SIN_PAGINAS = "El PDF no tiene páginas.";
inline constexpr const char* TEXTO_PAGINA_DEMASIADO_GRANDE =
    "La página es demasiado grande para dibujarla a este tamaño.";
inline constexpr const char* TEXTO_PAGINA_NO_DIBUJADA = "No se pudo dibujar la página.";

class DocumentoPdf {
public:
    // Reads the PDF in `bytes`. The document keeps its own copy of them, so
    // the file they came from may be replaced or removed. Throws ErrorPdf
    // (TEXTO_PDF_ILEGIBLE, TEXTO_PDF_PROTEGIDO, TEXTO_PDF_SIN_PAGINAS, and
    // TEXTO_PAGINA_NO_DIBUJADA for a page poppler cannot read).
    explicit DocumentoPdf(const QByteArray& bytes);
    ~DocumentoPdf();
    DocumentoPdf(DocumentoPdf&&) noexcept;
    DocumentoPdf& operator=(DocumentoPdf&&) noexcept;
    DocumentoPdf(const DocumentoPdf&) = delete;
    DocumentoPdf& operator=(const DocumentoPdf&) = delete;

    // At least 1.
    int paginas() const;
    // Page `pagina` (from 0) as it shows, in points (1/72 in): its crop box,
    // turned when the page is rotated; read once, when the PDF is read.
    // std::out_of_range for a page it lacks.
    QSizeF tamano_pt(int pagina) const;
    // The size of the image dibujar makes at `ppp` pixels per inch: the
    // page's size in pixels, rounded up, at least 1 by 1.
    QSize tamano_pixeles(int pagina, double ppp) const;
    // Page `pagina` (from 0) at `ppp` pixels per inch, on white, with
    // antialiased text and graphics; exactly tamano_pixeles(pagina, ppp).
    // Throws ErrorPdf (TEXTO_PAGINA_DEMASIADO_GRANDE beyond
    // MAX_PIXELES_PAGINA, TEXTO_PAGINA_NO_DIBUJADA), std::out_of_range for a
    // page it lacks.
    QImage dibujar(int pagina, double ppp) const;

private:
    std::unique_ptr<Poppler::Document> documento_;
    std::vector<QSizeF> tamanos_pt_;
};

}  // namespace paginas
