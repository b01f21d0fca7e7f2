/*
 * Renders a PDF page into a tightly packed grey buffer, from which the other functions decode QR
 * codes or measure the dark area. A page that could not be rendered stays empty, and both readers
 * then find nothing in it. The resolution travels with the pixels because the measurement needs it
 * to get back to millimetres.
 */
#include "qr_leido.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

// Only the bytes are read here; zxing-cpp 1.4 warns about text()'s type
// unless told to take the UTF-8 one.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include "carpeta_temporal.h"
#include "sistema/rutas.h"

namespace pruebas {

namespace {

constexpr double MM_POR_PULGADA = 25.4;
constexpr unsigned char MITAD_GRIS = 128;

void callar(const std::string&, void*) {}

}  // namespace

PaginaRenderizada renderizar_pagina(const std::filesystem::path& pdf, int pagina, double ppp) {
    PaginaRenderizada r;
    poppler::set_debug_error_function(callar, nullptr);
    // poppler opens files by a narrow name: the bytes are read here.
    const std::string bytes = leer_archivo(pdf);
    poppler::byte_array datos(bytes.begin(), bytes.end());
    const std::unique_ptr<poppler::document> doc(poppler::document::load_from_data(&datos));
    // A document that does not open and a page that does not exist both end as a null page,
    // reported by one failure below.
    const std::unique_ptr<poppler::page> p(doc ? doc->create_page(pagina) : nullptr);
    if (!p) {
        ADD_FAILURE() << "poppler no puede abrir la página " << pagina << " de " << cards::ruta_a_utf8(pdf);
        return r;
    }
    poppler::page_renderer pr;
    pr.set_image_format(poppler::image::format_gray8);
    const poppler::image img = pr.render_page(p.get(), ppp, ppp);
    if (!img.is_valid()) {
        ADD_FAILURE() << "poppler no puede dibujar la página " << pagina;
        return r;
    }
    r.ancho = img.width();
    r.alto = img.height();
    r.ppp = ppp;
    r.grises.resize(static_cast<std::size_t>(r.ancho) * static_cast<std::size_t>(r.alto));
    for (int y = 0; y < r.alto; ++y) {
        // Copied row by row because the image's rows may be padded, while gris() counts on exactly
        // `ancho` bytes per row.
        const char* fila = img.const_data() + static_cast<std::ptrdiff_t>(y) * img.bytes_per_row();
        std::copy(fila, fila + r.ancho, r.grises.begin() + static_cast<std::ptrdiff_t>(y) * r.ancho);
    }
    return r;
}

std::vector<std::string> leer_qr(const PaginaRenderizada& pagina) {
    std::vector<std::string> textos;
    if (pagina.grises.empty()) return textos;
    // The view only points at the page's pixels, so the page has to stay alive until the decoding
    // is done.
    const ZXing::ImageView imagen(pagina.grises.data(), pagina.ancho, pagina.alto, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints pistas;
    pistas.setFormats(ZXing::BarcodeFormat::QRCode);
    pistas.setTryHarder(true);
    for (const ZXing::Result& r : ZXing::ReadBarcodes(imagen, pistas))
        if (r.isValid()) textos.emplace_back(r.bytes().begin(), r.bytes().end());
    return textos;
}

std::vector<std::string> leer_qr(const std::filesystem::path& pdf, int pagina, double ppp) {
    return leer_qr(renderizar_pagina(pdf, pagina, ppp));
}

std::optional<CajaMm> caja_oscura(const PaginaRenderizada& pagina) {
    // The box starts inside out, so the first dark pixel sets all four sides; x1 still at -1
    // afterwards means there was none.
    int x0 = pagina.ancho, y0 = pagina.alto, x1 = -1, y1 = -1;
    for (int y = 0; y < pagina.alto; ++y)
        for (int x = 0; x < pagina.ancho; ++x)
            if (pagina.gris(x, y) < MITAD_GRIS) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return std::nullopt;
    // Pixel edges: the last dark pixel ends one pixel further.
    const double mm = MM_POR_PULGADA / pagina.ppp;
    // At 254 pixels per inch a pixel is 0.1 mm: dark columns 10 to 19 give 1.0 to 2.0 mm, where
    // without the added pixel the box would end at 1.9.
    return CajaMm{x0 * mm, y0 * mm, (x1 + 1) * mm, (y1 + 1) * mm};
}

}  // namespace pruebas
