#pragma once
// Images into the document: a JPEG passes through as its own bytes
// (/DCTDecode), decoded pixels are deflated, and transparency goes as a soft
// mask. Checking and decoding the files is preparar_imagen's (imagen_pdf.h).

#include <cstdint>

namespace cards {
struct ImagenPdf;
}

namespace cards::pdf {

class Estructura;
class Salida;
class Compresor;

// Writes the image's objects; the number of the image XObject.
std::uint32_t escribir_imagen(const ImagenPdf& imagen, Estructura& estructura, Salida& salida,
                              Compresor& compresor);

}  // namespace cards::pdf
