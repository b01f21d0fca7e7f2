/*
 * Turns the bytes of a JPEG or PNG into an ImagenPdf, and separately writes such an image as PDF
 * objects. preparar_imagen picks the path by the PNG signature: a PNG is decoded through libpng
 * into pixels plus an alpha plane, while anything else must pass a walk over its JPEG markers and
 * is kept byte for byte. escribir_imagen sends JPEG bytes straight out and deflates pixels first,
 * with the alpha plane written before the image that refers to it. The two halves meet only in the
 * ImagenPdf, which writing does not change.
 */
#include "pdf/imagenes.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pdf/compresor.h"
#include "pdf/error_pdf.h"
#include "pdf/estructura.h"
#include "pdf/imagen_pdf.h"
#include "pdf/salida.h"
#include "pdf/sintaxis.h"

namespace cards {

namespace {

// What the PDF needs from a JPEG's frame header.
struct CabeceraJpeg {
    unsigned marcador = 0;  // the first start-of-frame marker
    unsigned precision = 0;
    unsigned ancho = 0, alto = 0;
    unsigned componentes = 0;
    bool adobe = false;     // an Adobe APP14 segment: CMYK is stored inverted
};

// A JPEG read marker by marker up to its end-of-image marker, so that a file
// cut short is refused rather than embedded, noting its frame header.
bool jpeg_completo(const unsigned char* p, std::size_t n, CabeceraJpeg& cab) {
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
    std::size_t i = 2;
    bool cuadro = false, barrido = false;
    while (true) {
        // Each turn must start on 0xFF. Repeated 0xFF bytes before the marker code are legal fill
        // and are skipped.
        if (i >= n || p[i] != 0xFF) return false;
        while (i < n && p[i] == 0xFF) ++i;
        if (i >= n) return false;
        const unsigned m = p[i++];
        if (m == 0xD9) return cuadro && barrido;
        // These markers carry no length field, so reading one here would lose the position of the
        // next marker.
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
        if (m == 0x00 || i + 2 > n) return false;
        // The big-endian length counts its own two bytes but not the marker: 00 11 is 17, and
        // adding 17 to i lands just past the segment. A length running beyond the data means a
        // truncated file.
        const std::size_t largo = (std::size_t{p[i]} << 8) | p[i + 1];
        if (largo < 2 || largo > n - i) return false;
        // C4, C8 and CC lie in the frame range but are not frame headers. The fields read below
        // reach p[i + 7], hence the minimum of 8.
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC && !cuadro) {
            if (largo < 8) return false;
            cuadro = true;
            cab.marcador = m;
            cab.precision = p[i + 2];
            cab.alto = (unsigned{p[i + 3]} << 8) | p[i + 4];
            cab.ancho = (unsigned{p[i + 5]} << 8) | p[i + 6];
            cab.componentes = p[i + 7];
        }
        if (m == 0xEE && largo >= 7 && std::memcmp(p + i + 2, "Adobe", 5) == 0) cab.adobe = true;
        i += largo;
        if (m != 0xDA) continue;
        if (!cuadro) return false;
        // Entropy-coded data: runs until a marker that is not a stuffed byte
        // or a restart marker.
        while (true) {
            // When the scan header ends exactly at n, the search covers zero bytes, finds nothing
            // and the file is refused.
            const void* ff = std::memchr(p + i, 0xFF, n - i);
            if (!ff) return false;
            i = static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - p);
            if (i + 1 >= n) return false;
            const unsigned b = p[i + 1];
            if (b == 0x00 || (b >= 0xD0 && b <= 0xD7)) {
                i += 2;
                continue;
            }
            // Fill byte: advancing by one lets the second 0xFF be tested as the start of a marker.
            if (b == 0xFF) {
                ++i;
                continue;
            }
            break;
        }
        // i still points at the marker's 0xFF, so the outer loop reads it next. Progressive files
        // bring their further scans this way.
        barrido = true;
    }
}

// Baseline, extended and progressive Huffman JPEGs of 8 bits in grey, YCbCr
// or CMYK: what every PDF viewer decodes. Lossless, hierarchical and
// arithmetic-coded files are refused.
bool jpeg_admitido(const CabeceraJpeg& c) {
    const bool marcador = c.marcador == 0xC0 || c.marcador == 0xC1 || c.marcador == 0xC2;
    const bool componentes = c.componentes == 1 || c.componentes == 3 || c.componentes == 4;
    // The writer declares 8 bits per component for every image, so no other precision can pass.
    // The pixel limit is inclusive: 8000 x 8000 is exactly 64,000,000 and is accepted.
    return marcador && componentes && c.precision == 8 && c.ancho > 0 && c.alto > 0 &&
           static_cast<unsigned long long>(c.ancho) * c.alto <= IMAGEN_MAX_PIXELES;
}

// Input cursor and decoded output of one PNG. pos never exceeds largo, which keeps the subtraction
// in leer_png from wrapping.
struct LecturaPng {
    const unsigned char* datos = nullptr;
    std::size_t largo = 0;
    std::size_t pos = 0;
    std::vector<unsigned char> pixeles;
    std::vector<png_bytep> filas;
    png_uint_32 ancho = 0, alto = 0;
    int canales = 0;
};

void leer_png(png_structp png, png_bytep destino, png_size_t n) {
    auto* l = static_cast<LecturaPng*>(png_get_io_ptr(png));
    // png_error does not return: it reaches error_png and jumps back to decodificar_png, so the
    // copy never reads past the input.
    if (n > l->largo - l->pos) png_error(png, "truncado");
    std::memcpy(destino, l->datos + l->pos, n);
    l->pos += n;
}

// libpng reports through these; returning from the error one would abort.
void error_png(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void aviso_png(png_structp, png_const_charp) {}

// Decodes to 8-bit grey, grey+alpha, RGB or RGBA. Only trivially destructible
// locals live here: everything else is in `l`, owned by the caller, so the
// long jump of a libpng error skips no destructor.
bool decodificar_png(LecturaPng& l) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_png, aviso_png);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Any later libpng error lands here with a nonzero value. It must be set before the first call
    // that can fail, and png and info must not be reassigned afterwards, or their values here
    // would be indeterminate.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Limits each side only; 100000 x 100000 would still be far too many pixels, so the product is
    // checked once the size is known.
    png_set_user_limits(png, 100000, 100000);
    png_set_read_fn(png, &l, leer_png);
    png_read_info(png, info);
    // Palettes become RGB, grey below 8 bits becomes 8, and a transparency chunk becomes an alpha
    // channel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    // Must follow the transformations: the values read next then describe the output, so a palette
    // file with transparency reports 4 channels, not 1.
    png_read_update_info(png, info);
    l.ancho = png_get_image_width(png, info);
    l.alto = png_get_image_height(png, info);
    l.canales = png_get_channels(png, info);
    const std::size_t por_fila = png_get_rowbytes(png, info);
    // Rows must be tightly packed, as imagen_png steps through them without padding: 100 RGBA
    // pixels make 400 bytes. With the pixel limit, the buffer stays within 256,000,000 bytes.
    const bool cabe = static_cast<unsigned long long>(l.ancho) * l.alto <= IMAGEN_MAX_PIXELES &&
                      png_get_bit_depth(png, info) == 8 && l.canales >= 1 && l.canales <= 4 &&
                      por_fila == std::size_t{l.ancho} * static_cast<std::size_t>(l.canales);
    bool memoria = cabe;
    if (cabe) {
        // Caught here because libpng's structures still have to be released before leaving.
        try {
            l.pixeles.resize(por_fila * l.alto);
            l.filas.resize(l.alto);
        } catch (const std::bad_alloc&) {
            memoria = false;
        }
    }
    if (!memoria) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // The pointers look into pixeles, which must not be resized until the image has been read.
    for (png_uint_32 y = 0; y < l.alto; ++y) l.filas[y] = l.pixeles.data() + por_fila * y;
    png_read_image(png, l.filas.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

std::shared_ptr<const ImagenPdf> imagen_png(const std::vector<unsigned char>& bytes) {
    LecturaPng l;
    l.datos = bytes.data();
    l.largo = bytes.size();
    if (!decodificar_png(l)) return nullptr;
    auto img = std::make_shared<ImagenPdf>();
    img->tipo = ImagenPdf::Tipo::pixeles;
    img->ancho = l.ancho;
    img->alto = l.alto;
    const std::size_t n = std::size_t{l.ancho} * l.alto;
    // libpng's channel counts are 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA.
    const bool con_alfa = l.canales == 2 || l.canales == 4;
    img->gris = l.canales <= 2;
    if (!con_alfa) {
        img->datos = std::move(l.pixeles);
        return img;
    }
    // Split colour and alpha: the PDF takes transparency as a soft mask.
    const std::size_t color = img->gris ? 1 : 3;
    // A 100 x 50 RGBA image has 20000 bytes, split into 15000 of colour and 5000 of alpha.
    img->datos.resize(n * color);
    img->alfa.resize(n);
    bool opaca = true;
    const unsigned char* s = l.pixeles.data();
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t c = 0; c < color; ++c) img->datos[k * color + c] = s[c];
        img->alfa[k] = s[color];
        opaca = opaca && s[color] == 0xFF;
        s += color + 1;
    }
    // A fully opaque plane is dropped, so no soft mask is written for it.
    if (opaca) img->alfa.clear();
    return img;
}

}  // namespace

std::shared_ptr<const ImagenPdf> preparar_imagen(std::vector<unsigned char> bytes) {
    if (bytes.size() > IMAGEN_MAX_BYTES) return nullptr;
    static constexpr unsigned char FIRMA_PNG[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= sizeof FIRMA_PNG && std::memcmp(bytes.data(), FIRMA_PNG, sizeof FIRMA_PNG) == 0) {
        // Covers the allocations of imagen_png itself; those of the decoding buffers are handled
        // inside decodificar_png.
        try {
            return imagen_png(bytes);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    CabeceraJpeg cabecera;
    if (!jpeg_completo(bytes.data(), bytes.size(), cabecera) || !jpeg_admitido(cabecera)) return nullptr;
    auto img = std::make_shared<ImagenPdf>();
    img->tipo = ImagenPdf::Tipo::jpeg;
    img->ancho = cabecera.ancho;
    img->alto = cabecera.alto;
    img->componentes = cabecera.componentes;
    img->invertida = cabecera.componentes == 4 && cabecera.adobe;
    // The header fields were copied out beforehand, so the file's bytes can be moved instead of
    // duplicated.
    img->datos = std::move(bytes);
    return img;
}

namespace pdf {

namespace {

// Writes one image XObject; its stream's length goes as an object of its own
// after the stream.
std::uint32_t escribir_xobjeto(Estructura& est, Salida& salida, unsigned ancho, unsigned alto,
                               std::string_view espacio, std::string_view filtro, std::string_view extra,
                               const unsigned char* datos, std::size_t n, std::uint32_t mascara) {
    // Both numbers are taken first because the dictionary refers to the length object before that
    // object is written.
    const std::uint32_t numero = est.nuevo_numero();
    const std::uint32_t largo = est.nuevo_numero();
    std::string c;
    est.empezar_objeto(salida, numero, c);
    c += "<<\012/Type /XObject\012/Subtype /Image\012/Width ";
    anadir_entero(c, ancho);
    c += "\012/Height ";
    anadir_entero(c, alto);
    c += "\012/ColorSpace /";
    c += espacio;
    c += "\012/BitsPerComponent 8\012";
    c += extra;
    // 0 stands for no mask, as object number 0 is never a real object in a PDF.
    if (mascara != 0) {
        c += "/SMask ";
        anadir_referencia(c, mascara);
        c += '\012';
    }
    c += "/Filter /";
    c += filtro;
    c += "\012/Length ";
    anadir_referencia(c, largo);
    c += "\012>>\012stream\015\012";
    salida.escribir(c);
    salida.escribir(datos, n);
    salida.escribir("\012endstream\012endobj\012");
    est.empezar_objeto(salida, largo, c);
    // Counts only the data: the line ends after "stream" and before "endstream" are not part of
    // it.
    anadir_entero(c, n);
    c += "\012endobj\012";
    salida.escribir(c);
    return numero;
}

std::uint32_t escribir_pixeles(Estructura& est, Salida& salida, Compresor& compresor, unsigned ancho,
                               unsigned alto, std::string_view espacio, const std::vector<unsigned char>& pixeles,
                               std::uint32_t mascara) {
    std::vector<unsigned char> comprimido;
    const std::string_view crudo(reinterpret_cast<const char*>(pixeles.data()), pixeles.size());
    if (!compresor.deflactar(crudo, comprimido))
        throw ErrorPdf("No se pudo cargar la imagen: no hay memoria suficiente.");
    return escribir_xobjeto(est, salida, ancho, alto, espacio, "FlateDecode", {}, comprimido.data(),
                            comprimido.size(), mascara);
}

}  // namespace

std::uint32_t escribir_imagen(const ImagenPdf& img, Estructura& est, Salida& salida, Compresor& compresor) {
    if (img.tipo == ImagenPdf::Tipo::jpeg) {
        const std::string_view espacio =
            img.componentes == 1 ? "DeviceGray" : img.componentes == 4 ? "DeviceCMYK" : "DeviceRGB";
        // The Decode array has one "1 0" pair for each of the four CMYK components, turning the
        // stored values back over.
        return escribir_xobjeto(est, salida, img.ancho, img.alto, espacio, "DCTDecode",
                                img.invertida ? "/Decode [ 1 0 1 0 1 0 1 0 ]\012" : "", img.datos.data(),
                                img.datos.size(), 0);
    }
    // The mask goes first because the image's dictionary needs its number; it is itself a grey
    // image without a mask.
    const std::uint32_t mascara =
        img.alfa.empty() ? 0 : escribir_pixeles(est, salida, compresor, img.ancho, img.alto, "DeviceGray", img.alfa, 0);
    return escribir_pixeles(est, salida, compresor, img.ancho, img.alto, img.gris ? "DeviceGray" : "DeviceRGB",
                            img.datos, mascara);
}

}  // namespace pdf

}  // namespace cards
