/*
 * Wraps libqrencode: codificar_qr checks the text against the capacity table, has the library
 * build the code and copies it into a MatrizQr that no longer depends on library memory.
 * tramos_oscuros then reduces that matrix to horizontal runs for drawing. The other functions map
 * a correction level to its letter, its capacity and the library's constant, so a new level must
 * be added to each of them.
 */
#include "qr/codigo_qr.h"

#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include <qrencode.h>

namespace cards {

namespace {

// The code is allocated by libqrencode and must go back through QRcode_free. Holding it in a
// unique_ptr frees it on the throwing paths too.
struct LiberarQr {
    void operator()(QRcode* codigo) const { QRcode_free(codigo); }
};
using CodigoQr = std::unique_ptr<QRcode, LiberarQr>;

QRecLevel nivel(CorreccionQr correccion) {
    switch (correccion) {
    case CorreccionQr::L: return QR_ECLEVEL_L;
    case CorreccionQr::M: return QR_ECLEVEL_M;
    case CorreccionQr::Q: return QR_ECLEVEL_Q;
    case CorreccionQr::H: return QR_ECLEVEL_H;
    }
    // Reached just by a value outside the enumerators; letra_correccion falls back to M as well,
    // so the two agree.
    return QR_ECLEVEL_M;
}

}  // namespace

char letra_correccion(CorreccionQr correccion) {
    switch (correccion) {
    case CorreccionQr::L: return 'L';
    case CorreccionQr::M: return 'M';
    case CorreccionQr::Q: return 'Q';
    case CorreccionQr::H: return 'H';
    }
    return 'M';
}

std::optional<CorreccionQr> correccion_de_letra(std::string_view letra) {
    if (letra.size() != 1) return std::nullopt;
    switch (letra[0]) {
    case 'L': case 'l': return CorreccionQr::L;
    case 'M': case 'm': return CorreccionQr::M;
    case 'Q': case 'q': return CorreccionQr::Q;
    case 'H': case 'h': return CorreccionQr::H;
    default: return std::nullopt;
    }
}

std::size_t capacidad_maxima_qr(CorreccionQr correccion) {
    switch (correccion) {
    case CorreccionQr::L: return 2953;
    case CorreccionQr::M: return 2331;
    case CorreccionQr::Q: return 1663;
    case CorreccionQr::H: return 1273;
    }
    // A capacity of 0 makes codificar_qr refuse any text for a value outside the enumerators.
    return 0;
}

MatrizQr codificar_qr(std::string_view texto, CorreccionQr correccion) {
    if (texto.empty()) throw ErrorQr("No hay nada que codificar: el texto está vacío.");
    const std::size_t capacidad = capacidad_maxima_qr(correccion);
    if (texto.size() > capacidad)
        throw ErrorQr(std::to_string(texto.size()) + " bytes no caben en un código QR: como mucho caben " +
                      std::to_string(capacidad) + " con corrección " + letra_correccion(correccion) + ".");
    // Byte mode for the whole text: the bytes go as they are, NUL included.
    errno = 0;
    // Version 0 lets the library pick the smallest one that fits. The capacity check above keeps
    // the size well within int.
    const CodigoQr codigo(QRcode_encodeData(static_cast<int>(texto.size()),
                                            reinterpret_cast<const unsigned char*>(texto.data()), 0,
                                            nivel(correccion)));
    if (!codigo) {
        // errno was cleared before the call, so ENOMEM here comes from this encoding and not from
        // an older failure.
        if (errno == ENOMEM) throw std::bad_alloc();
        throw ErrorQr("libqrencode no pudo codificar el texto (" + std::to_string(texto.size()) + " bytes).");
    }
    MatrizQr m;
    m.lado = codigo->width;
    const std::size_t n = static_cast<std::size_t>(m.lado) * static_cast<std::size_t>(m.lado);
    m.modulos.resize(n);
    // libqrencode keeps other facts of each module in the upper bits.
    for (std::size_t i = 0; i < n; ++i) m.modulos[i] = codigo->data[i] & 1;
    return m;
}

std::vector<TramoQr> tramos_oscuros(const MatrizQr& matriz) {
    std::vector<TramoQr> tramos;
    for (int y = 0; y < matriz.lado; ++y) {
        // No increment in the header: x moves on by one light module or by a whole dark run. A row
        // 1 1 0 1 gives runs {y, 0, 2} and {y, 3, 1}, and the bound on x ends a run at the row's
        // edge.
        for (int x = 0; x < matriz.lado;) {
            if (!matriz.oscuro(x, y)) {
                ++x;
                continue;
            }
            const int desde = x;
            while (x < matriz.lado && matriz.oscuro(x, y)) ++x;
            tramos.push_back({y, desde, x - desde});
        }
    }
    return tramos;
}

}  // namespace cards
