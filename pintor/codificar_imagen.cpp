#include "codificar_imagen.h"

#include <QBuffer>
#include <QImageWriter>

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

namespace pintor {

namespace {

constexpr unsigned char FIRMA_PNG[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Level 1 with the Sub filter: a card of flat colours and text shrinks almost
// as much as at the default level, three times faster. zlib rather than
// libdeflate (as fast on a card's rows) because its streams can be split.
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
    anadir_32(v, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), v.data() + inicio, static_cast<uInt>(n + 4))));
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

// Rows [desde, hasta) filtered and deflated as raw data, with their Adler-32
// and length for the stream's checksum.
struct Trozo {
    std::vector<unsigned char> bytes;
    uLong adler = 0;
    z_off_t largo = 0;
};

// Each row: the filter's byte, then each sample minus the one a pixel to its
// left.
Trozo comprimir_filas(const QImage& imagen, int desde, int hasta, bool gris, bool ultimo) {
    const int ancho = imagen.width();
    const std::size_t por_fila = 1 + static_cast<std::size_t>(ancho) * (gris ? 1 : 3);
    std::vector<unsigned char> filas(por_fila * static_cast<std::size_t>(hasta - desde));
    for (int y = desde; y < hasta; ++y) {
        unsigned char* d = filas.data() + por_fila * static_cast<std::size_t>(y - desde);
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
    Trozo t;
    t.largo = static_cast<z_off_t>(filas.size());
    t.adler = adler32(adler32(0, nullptr, 0), filas.data(), static_cast<uInt>(filas.size()));
    z_stream z{};
    if (deflateInit2(&z, NIVEL_DEFLATE, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("No hay memoria suficiente para codificar la imagen.");
    t.bytes.resize(deflateBound(&z, static_cast<uLong>(filas.size())) + 16);
    z.next_in = filas.data();
    z.avail_in = static_cast<uInt>(filas.size());
    z.next_out = t.bytes.data();
    z.avail_out = static_cast<uInt>(t.bytes.size());
    const int r = deflate(&z, ultimo ? Z_FINISH : Z_SYNC_FLUSH);
    const bool bien = ultimo ? r == Z_STREAM_END : r == Z_OK && z.avail_in == 0;
    t.bytes.resize(t.bytes.size() - z.avail_out);
    deflateEnd(&z);
    if (!bien) throw std::runtime_error("No se pudo comprimir la imagen.");
    return t;
}

}  // namespace

std::vector<unsigned char> codificar_png(const QImage& origen, int ppp) {
    const QImage imagen = origen.format() == QImage::Format_RGB32 || origen.format() == QImage::Format_ARGB32
                              ? origen
                              : origen.convertToFormat(QImage::Format_RGB32);
    const int ancho = imagen.width();
    const int alto = imagen.height();
    const bool gris = todo_gris(imagen);

    // Two halves compressed at once, one on each core: the first ends on a
    // byte boundary, not as the last block, and the second follows it as a
    // stream of its own.
    const int mitad = alto / 2;
    Trozo arriba, abajo;
    std::exception_ptr fallo_arriba;
    std::thread hilo([&] {
        try {
            arriba = comprimir_filas(imagen, 0, mitad, gris, false);
        } catch (...) {
            fallo_arriba = std::current_exception();
        }
    });
    try {
        abajo = comprimir_filas(imagen, mitad, alto, gris, true);
    } catch (...) {
        hilo.join();
        throw;
    }
    hilo.join();
    if (fallo_arriba) std::rethrow_exception(fallo_arriba);

    std::vector<unsigned char> datos;
    datos.reserve(2 + arriba.bytes.size() + abajo.bytes.size() + 4);
    datos.push_back(0x78);  // deflate, 32 KB window
    datos.push_back(0x01);  // fastest, no dictionary; with the byte above a multiple of 31
    datos.insert(datos.end(), arriba.bytes.begin(), arriba.bytes.end());
    datos.insert(datos.end(), abajo.bytes.begin(), abajo.bytes.end());
    anadir_32(datos, static_cast<std::uint32_t>(adler32_combine(arriba.adler, abajo.adler, abajo.largo)));

    std::vector<unsigned char> png(std::begin(FIRMA_PNG), std::end(FIRMA_PNG));
    png.reserve(datos.size() + 128);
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
    anadir_trozo(png, "IDAT", datos.data(), datos.size());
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
