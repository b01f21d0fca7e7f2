#include "codificar_imagen.h"

#include <QBuffer>
#include <QImageWriter>

#include <libdeflate.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace pintor {

namespace {

constexpr unsigned char FIRMA_PNG[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Level 1 with the Sub filter: a card of flat colours and text shrinks almost
// as much as at the default level, several times faster.
constexpr int NIVEL_DEFLATE = 1;
constexpr unsigned char FILTRO_SUB = 1;
constexpr double METROS_POR_PULGADA = 0.0254;

void anadir_32(std::vector<unsigned char>& v, std::uint32_t n) {
    v.push_back(static_cast<unsigned char>(n >> 24));
    v.push_back(static_cast<unsigned char>(n >> 16));
    v.push_back(static_cast<unsigned char>(n >> 8));
    v.push_back(static_cast<unsigned char>(n));
}

void anadir_trozo(std::vector<unsigned char>& v, const char (&tipo)[5], const unsigned char* datos, std::size_t n) {
    anadir_32(v, static_cast<std::uint32_t>(n));
    const std::size_t inicio = v.size();
    v.insert(v.end(), tipo, tipo + 4);
    if (n) v.insert(v.end(), datos, datos + n);
    anadir_32(v, libdeflate_crc32(0, v.data() + inicio, n + 4));
}

std::uint32_t pixeles_por_metro(int ppp) {
    return static_cast<std::uint32_t>(std::lround(ppp / METROS_POR_PULGADA));
}

bool todo_gris(const QImage& imagen) {
    for (int y = 0; y < imagen.height(); ++y) {
        const auto* fila = reinterpret_cast<const QRgb*>(imagen.constScanLine(y));
        for (int x = 0; x < imagen.width(); ++x) {
            const QRgb p = fila[x];
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) return false;
        }
    }
    return true;
}

struct BorrarCompresor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

std::vector<unsigned char> codificar_png(const QImage& origen, int ppp) {
    const QImage imagen = origen.format() == QImage::Format_RGB32 || origen.format() == QImage::Format_ARGB32
                              ? origen
                              : origen.convertToFormat(QImage::Format_RGB32);
    const int ancho = imagen.width();
    const int alto = imagen.height();
    const bool gris = todo_gris(imagen);
    const int por_pixel = gris ? 1 : 3;
    const std::size_t por_fila = 1 + static_cast<std::size_t>(ancho) * por_pixel;

    // Filtered rows: the filter's byte, then each sample minus the one a
    // pixel to its left.
    std::vector<unsigned char> filas(por_fila * static_cast<std::size_t>(alto));
    for (int y = 0; y < alto; ++y) {
        unsigned char* d = filas.data() + por_fila * static_cast<std::size_t>(y);
        *d++ = FILTRO_SUB;
        const auto* fila = reinterpret_cast<const QRgb*>(imagen.constScanLine(y));
        unsigned char r0 = 0, g0 = 0, b0 = 0;
        if (gris) {
            for (int x = 0; x < ancho; ++x) {
                const auto v = static_cast<unsigned char>(qRed(fila[x]));
                *d++ = static_cast<unsigned char>(v - r0);
                r0 = v;
            }
        } else {
            for (int x = 0; x < ancho; ++x) {
                const QRgb p = fila[x];
                const auto r = static_cast<unsigned char>(qRed(p));
                const auto g = static_cast<unsigned char>(qGreen(p));
                const auto b = static_cast<unsigned char>(qBlue(p));
                d[0] = static_cast<unsigned char>(r - r0);
                d[1] = static_cast<unsigned char>(g - g0);
                d[2] = static_cast<unsigned char>(b - b0);
                d += 3;
                r0 = r, g0 = g, b0 = b;
            }
        }
    }

    const std::unique_ptr<libdeflate_compressor, BorrarCompresor> compresor(libdeflate_alloc_compressor(NIVEL_DEFLATE));
    if (!compresor) throw std::runtime_error("No hay memoria suficiente para codificar la imagen.");
    std::vector<unsigned char> comprimido(libdeflate_zlib_compress_bound(compresor.get(), filas.size()));
    const std::size_t n = libdeflate_zlib_compress(compresor.get(), filas.data(), filas.size(), comprimido.data(),
                                                   comprimido.size());
    if (n == 0) throw std::runtime_error("No se pudo comprimir la imagen.");

    std::vector<unsigned char> png(std::begin(FIRMA_PNG), std::end(FIRMA_PNG));
    png.reserve(n + 128);
    std::vector<unsigned char> cabecera;
    anadir_32(cabecera, static_cast<std::uint32_t>(ancho));
    anadir_32(cabecera, static_cast<std::uint32_t>(alto));
    cabecera.push_back(8);              // bits per sample
    cabecera.push_back(gris ? 0 : 2);   // grey or RGB
    cabecera.push_back(0);              // deflate
    cabecera.push_back(0);              // adaptive filters
    cabecera.push_back(0);              // not interlaced
    anadir_trozo(png, "IHDR", cabecera.data(), cabecera.size());
    std::vector<unsigned char> fisico;
    anadir_32(fisico, pixeles_por_metro(ppp));
    anadir_32(fisico, pixeles_por_metro(ppp));
    fisico.push_back(1);  // the unit is the metre
    anadir_trozo(png, "pHYs", fisico.data(), fisico.size());
    anadir_trozo(png, "IDAT", comprimido.data(), n);
    anadir_trozo(png, "IEND", nullptr, 0);
    return png;
}

std::vector<unsigned char> codificar_jpeg(const QImage& origen, int ppp, int calidad) {
    QImage imagen = origen;
    // Qt's writer stores the density from the image's own.
    imagen.setDotsPerMeterX(static_cast<int>(pixeles_por_metro(ppp)));
    imagen.setDotsPerMeterY(static_cast<int>(pixeles_por_metro(ppp)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter escritor(&buffer, "jpeg");
    escritor.setQuality(calidad);
    if (!escritor.write(imagen))
        throw std::runtime_error("No se pudo codificar la imagen JPEG: " + escritor.errorString().toStdString());
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

std::vector<unsigned char> codificar_imagen(const QImage& imagen, const cards::OpcionesImagen& opciones) {
    return opciones.formato == cards::FormatoImagen::png ? codificar_png(imagen, opciones.ppp)
                                                         : codificar_jpeg(imagen, opciones.ppp, opciones.calidad);
}

}  // namespace pintor
