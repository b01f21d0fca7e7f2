#pragma once
// An image file checked and decoded once, ready for any number of PDF
// documents to embed.

#include <cstddef>
#include <memory>
#include <vector>

namespace cards {

// An image checked in full and ready to embed: a JPEG goes in as its own
// bytes, a PNG as decoded 8-bit pixels with an alpha plane when it has
// transparency. Independent of any document, so one job can share it.
struct ImagenPdf {
    enum class Tipo { jpeg, pixeles };
    Tipo tipo = Tipo::jpeg;
    unsigned ancho = 0;
    unsigned alto = 0;
    unsigned componentes = 0;         // JPEG: 1 grey, 3 colour, 4 CMYK
    bool invertida = false;           // JPEG CMYK stored inverted (Adobe)
    bool gris = false;                // pixels: one grey byte each, else RGB
    std::vector<unsigned char> datos; // the JPEG file, or the pixel rows
    std::vector<unsigned char> alfa;  // one byte per pixel; empty when opaque
};

// Files larger than this are not taken as images.
inline constexpr std::size_t IMAGEN_MAX_BYTES = std::size_t{256} << 20;
inline constexpr unsigned long long IMAGEN_MAX_PIXELES = 64'000'000;

// The bytes of an image file ready to draw, or nullptr when they are not a
// complete JPEG or PNG that the writer can embed (truncated, damaged, another
// format, too large). Never throws for bad data.
std::shared_ptr<const ImagenPdf> preparar_imagen(std::vector<unsigned char> bytes);

}  // namespace cards
