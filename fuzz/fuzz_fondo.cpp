// Any bytes as a background image: refused (nullptr) or embedded in a page
// and saved. A damaged JPEG or PNG must never crash the JPEG header reader,
// libpng or the writer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/escritor_pdf.h"

namespace {

std::string salida() {
    static const std::string ruta =
        (std::filesystem::temp_directory_path() / "velcarta-fuzz-fondo.pdf").string();
    return ruta;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto imagen = cards::preparar_imagen(std::vector<unsigned char>(data, data + size));
    if (!imagen) return 0;
    try {
        cards::EscritorPdf escritor(100, 60, salida());
        const auto img = escritor.cargar_imagen(*imagen);
        escritor.dibujar_imagen(img, 0, 0, 100, 60);
        escritor.terminar_pagina();
        escritor.guardar();
    } catch (const cards::ErrorPdf&) {
        // An image that preparar_imagen accepted must embed.
        __builtin_trap();
    }
    return 0;
}
