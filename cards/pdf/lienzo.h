#pragma once
// What cards and sheets are drawn on: pages of a fixed size in points, the
// origin at the bottom-left corner and y upwards as in PDF. The PDF writer is
// one; the program paints the same drawing on a printer or into images.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "pdf/imagen_pdf.h"

namespace cards {

class Lienzo {
public:
    virtual ~Lienzo() = default;

    // An image taken once and drawn on any page.
    struct Imagen {
        std::size_t indice = 0;
    };
    // The lienzo keeps the image until it is saved.
    virtual Imagen cargar_imagen(std::shared_ptr<const ImagenPdf> imagen) = 0;
    // Draws the image stretched over the rectangle, under what comes later.
    virtual void dibujar_imagen(Imagen imagen, double x, double y, double ancho, double alto) = 0;

    // A straight line, and a rectangle's outline, `grosor` points wide in a
    // grey from 0 (black) to 1 (white).
    virtual void dibujar_linea(double x1, double y1, double x2, double y2, double grosor, double gris) = 0;
    virtual void dibujar_rectangulo(double x, double y, double ancho, double alto, double grosor, double gris) = 0;
    // Cells of a grid of squares `celda` points a side whose top-left corner
    // is (x, y), filled black: each run is `largo` cells of row `fila`
    // (counted from the top) from column `columna`. A QR code's dark runs.
    struct TramoCeldas {
        int columna = 0, fila = 0, largo = 0;
    };
    virtual void rellenar_celdas(double x, double y, double celda, std::span<const TramoCeldas> tramos) = 0;
    // What is drawn next shows only inside the rectangle, until
    // quitar_recorte(); clippings nest, and a page's end removes them all.
    virtual void recortar(double x, double y, double ancho, double alto) = 0;
    virtual void quitar_recorte() = 0;
    // The content of every page begun from now on is scaled across and up
    // (both above 0) and then moved by (dx, dy) points: a printer's
    // calibration (text sizes stretch alike).
    virtual void transformar_paginas(double escala_x, double escala_y, double dx, double dy) = 0;

    // The folder a relative font file path starts from (the template's).
    virtual void fijar_carpeta_fuentes(std::filesystem::path carpeta) = 0;
    virtual const std::filesystem::path& carpeta_fuentes() const = 0;
    // Later text is drawn in this font and size. Throws for an unknown name
    // and for sizes not above 0 or above 600.
    virtual void fijar_fuente(std::string_view nombre, double tamano) = 0;
    // Width in points of the text in that font and size as the PDF draws it
    // (fallback fonts included): every lienzo lays out as the PDF does.
    virtual double ancho_texto(std::string_view texto, std::string_view fuente, double tamano) = 0;
    // Draws the text left-aligned on the baseline starting at (x, y).
    virtual void dibujar_texto(double x, double y, std::string_view texto) = 0;
    // The characters of the last text drawn that its font cannot show, each
    // once.
    virtual const std::u32string& sin_glifo() const = 0;

    // Finishes the current page (an empty one if nothing was drawn on it).
    virtual void terminar_pagina() = 0;
    virtual std::size_t paginas_terminadas() const = 0;
    // Completes what was drawn: a file is put in place only once it is whole.
    virtual void guardar() = 0;
};

}  // namespace cards
