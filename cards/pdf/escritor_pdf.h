#pragma once
// The PDF writer: the few operations the card renderer needs, written by the
// parts in pdf/. Text is UTF-8 here and converted to each font's encoding
// inside. After the first failure the document is dropped and every further
// call throws the same error.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/error_pdf.h"
#include "pdf/fuentes_estandar_pdf.h"
#include "pdf/imagen_pdf.h"
#include "pdf/lienzo.h"

namespace cards {

// Limits in points: a page side as PDF viewers take it, and the largest
// letter size the writer accepts.
inline constexpr double PAGINA_MIN_PT = 3;
inline constexpr double PAGINA_MAX_PT = 14400;
inline constexpr double LETRA_MAX_PT = 600;

class EscritorPdf : public Lienzo {
public:
    // Begins a document for ruta_utf8 whose pages all measure ancho × alto
    // points. Throws ErrorPdf for sizes outside what a PDF page may measure.
    // Each finished page goes into a temporary file beside ruta_utf8 (opened
    // when the first page ends), so memory does not grow with the pages.
    EscritorPdf(double ancho_pt, double alto_pt, std::string ruta_utf8);
    ~EscritorPdf() override;
    EscritorPdf(const EscritorPdf&) = delete;
    EscritorPdf& operator=(const EscritorPdf&) = delete;

    // An image embedded once in this document and drawn on any page.
    Imagen cargar_imagen(const ImagenPdf& imagen);
    // The same, sharing the bytes: the document reads a JPEG from `imagen`
    // when it is saved instead of copying it, so it keeps it until then.
    Imagen cargar_imagen(std::shared_ptr<const ImagenPdf> imagen) override;
    // Draws the image stretched over the rectangle, under what comes later.
    void dibujar_imagen(Imagen imagen, double x, double y, double ancho, double alto) override;

    // A straight line, and a rectangle's outline, `grosor` points wide in a
    // grey from 0 (black) to 1 (white).
    void dibujar_linea(double x1, double y1, double x2, double y2, double grosor, double gris) override;
    void dibujar_rectangulo(double x, double y, double ancho, double alto, double grosor, double gris) override;
    // Rectangles filled black as one shape, a QR code's dark runs: one path
    // of every rectangle, filled once. None draws nothing.
    struct Rectangulo {
        double x = 0, y = 0, ancho = 0, alto = 0;
    };
    void rellenar_rectangulos(std::span<const Rectangulo> rectangulos);
    // The same on a grid of square cells `celda` points a side whose top-left
    // corner is (x, y): each run is `largo` cells of row `fila` (counted from
    // the top) from column `columna`. Written in cells, a run costs a few
    // bytes and every edge meets its neighbour's exactly.
    void rellenar_celdas(double x, double y, double celda, std::span<const TramoCeldas> tramos) override;
    // What is drawn next shows only inside the rectangle, until
    // quitar_recorte(); clippings nest, and a page's end removes them all.
    void recortar(double x, double y, double ancho, double alto) override;
    void quitar_recorte() override;
    // The content of every page begun from now on is scaled by `escala`
    // (above 0) and then moved by (dx, dy) points: one card drawn at another
    // size or place on the sheet.
    void transformar_paginas(double escala, double dx, double dy);
    // The same with a scale of its own across and up: a printer calibration
    // (text sizes stretch alike).
    void transformar_paginas(double escala_x, double escala_y, double dx, double dy) override;

    // The folder a relative font file path starts from (the template's).
    void fijar_carpeta_fuentes(std::filesystem::path carpeta) override;
    const std::filesystem::path& carpeta_fuentes() const override;
    // Later text is drawn in this font and size. Throws for an unknown name
    // and for sizes not above 0 or above 600.
    void fijar_fuente(std::string_view nombre, double tamano) override;
    // The same checks without touching the document.
    static void comprobar_fuente(std::string_view nombre, double tamano, const std::filesystem::path& carpeta = {});
    // Width in points of the text in that font and size, drawn as
    // dibujar_texto draws it (fallback fonts included).
    double ancho_texto(std::string_view texto, std::string_view fuente, double tamano) override;
    // Draws the text left-aligned on the baseline starting at (x, y).
    void dibujar_texto(double x, double y, std::string_view texto) override;
    // The characters of the last text drawn that its font cannot show,
    // each once: they were printed as "?".
    const std::u32string& sin_glifo() const override;
    // Finishes the current page (an empty one if nothing was drawn on it).
    void terminar_pagina() override;
    std::size_t paginas_terminadas() const override;

    // Completes the document and puts it in place of any file at its path,
    // only once it is whole. On any failure the old file is left as it was,
    // the temporary one is removed and ErrorPdf carries the system's reason.
    void guardar() override;

    struct Estado;

private:
    std::unique_ptr<Estado> e_;
};

// Width in points of the text in that font and size, as a document draws it;
// needs no document (the editor's preview measures with it). Throws ErrorPdf
// for an unknown font or a size out of range.
double ancho_texto_pdf(std::string_view texto, std::string_view fuente, double tamano,
                       const std::filesystem::path& carpeta = {});

// The file and face a font name embeds, with the family and style the face's
// own names give, so that a screen can draw the same face; nothing for a
// standard font or a name that matches nothing.
struct ArchivoFuentePdf {
    std::filesystem::path ruta;
    unsigned cara = 0;  // in a collection
    std::string familia;
    std::string estilo;
};
std::optional<ArchivoFuentePdf> archivo_de_fuente(std::string_view nombre, const std::filesystem::path& carpeta = {});

// The families of the installed fonts a template may name, sorted.
std::vector<std::string> familias_instaladas();

// Text converted to Windows-1252, the encoding of the twelve text fonts; a
// character it lacks becomes "?". Exposed for tests.
std::string a_win_ansi(std::string_view utf8);

}  // namespace cards
