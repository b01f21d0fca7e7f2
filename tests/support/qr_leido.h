#pragma once
// QR codes read back from a PDF: a page rendered with poppler and decoded with
// zxing-cpp, as a phone would read the printed card.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pruebas {

// A page rendered in grey levels, rows from the top; 0 is black.
struct PaginaRenderizada {
    int ancho = 0;
    int alto = 0;
    double ppp = 0;  // pixels per inch
    std::vector<unsigned char> grises;
    unsigned char gris(int x, int y) const {
        return grises[static_cast<std::size_t>(y) * static_cast<std::size_t>(ancho) + static_cast<std::size_t>(x)];
    }
};

// Renders a page (from 0); fails the test (and gives an empty page) when
// poppler cannot.
PaginaRenderizada renderizar_pagina(const std::filesystem::path& pdf, int pagina, double ppp);

// The bytes every QR code on the page holds (UTF-8 text as it is), in the
// order zxing finds them.
std::vector<std::string> leer_qr(const PaginaRenderizada& pagina);
std::vector<std::string> leer_qr(const std::filesystem::path& pdf, int pagina = 0, double ppp = 300);

// A box in millimetres from the page's top-left corner.
struct CajaMm {
    double izquierda = 0, arriba = 0, derecha = 0, abajo = 0;
};
// The box around every dark pixel (grey below half) of the page; nothing on
// a blank page.
std::optional<CajaMm> caja_oscura(const PaginaRenderizada& pagina);

}  // namespace pruebas
