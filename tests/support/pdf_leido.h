#pragma once
// A PDF read back with poppler: pages, their sizes and the text on them.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pruebas {

struct TextoLeido {
    std::string texto;   // UTF-8
    double x = 0;        // left end of the baseline, PDF points from the left
    double y = 0;        // baseline, PDF points from the bottom
    double ancho = 0;
    std::string fuente;  // font name as the PDF holds it ("Helvetica-Bold")
    double tamano = 0;
};

struct PaginaLeida {
    double ancho = 0;  // points
    double alto = 0;
    std::vector<TextoLeido> textos;  // one per word, in poppler's reading order
    std::string texto_en_orden;      // its words in drawing order, one blank apart
};

struct PdfLeido {
    std::vector<PaginaLeida> paginas;
};

// Reads a PDF; fails the test (and returns an empty document) when poppler
// cannot open it.
PdfLeido leer_pdf(const std::filesystem::path& ruta);

// The words `texto` on the page, in reading order.
std::vector<const TextoLeido*> todos(const PaginaLeida& pagina, std::string_view texto);
// The first word `texto` on the page, or nullptr.
const TextoLeido* buscar(const PaginaLeida& pagina, std::string_view texto);
// The one word `texto` on the page; fails the test (and gives an empty word)
// when it is not there or stands more than once.
const TextoLeido& uno(const PaginaLeida& pagina, std::string_view texto);

struct ColorLeido {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const ColorLeido&, const ColorLeido&) = default;
};
// The colour of the rendered page at a point (PDF points from the bottom
// left); fails the test when the page cannot be rendered.
ColorLeido color_en(const std::filesystem::path& ruta, int pagina, double x, double y);

// Every compressed stream of the file (page contents among them), inflated,
// one after another: what the pages draw besides text.
std::string flujos_descomprimidos(const std::filesystem::path& ruta);

}  // namespace pruebas
