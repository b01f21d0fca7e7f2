#pragma once
// QR codes: a text made into its matrix of modules by libqrencode, and the
// dark runs both the PDF and the editor's canvas draw.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace cards {

// How much of the code may be lost and still read: about 7, 15, 25 and 30 %.
enum class CorreccionQr { L, M, Q, H };

// The letter the template writes for a level ("M").
char letra_correccion(CorreccionQr correccion);
// The level of a letter, in either case; nothing for any other text.
std::optional<CorreccionQr> correccion_de_letra(std::string_view letra);

// The blank margin readers need around a code, in modules, on every side.
inline constexpr int ZONA_QUIETA_MODULOS = 4;

// The most bytes one code holds at each level (version 40, byte mode).
std::size_t capacidad_maxima_qr(CorreccionQr correccion);

// A code's modules, without the quiet zone.
struct MatrizQr {
    int lado = 0;                        // modules a side
    std::vector<unsigned char> modulos;  // lado × lado, row by row from the top; 1 is dark
    bool oscuro(int x, int y) const {
        return modulos[static_cast<std::size_t>(y) * static_cast<std::size_t>(lado) + static_cast<std::size_t>(x)] != 0;
    }
};

// A text that no code can hold, or a failure of libqrencode. what() says
// why, in the user's words.
class ErrorQr : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text's bytes as they are (UTF-8 goes as UTF-8, in byte mode), in the
// smallest version that holds them at that level. Throws ErrorQr for an empty
// text, one longer than capacidad_maxima_qr, or when libqrencode fails.
MatrizQr codificar_qr(std::string_view texto, CorreccionQr correccion);

// A run of dark modules on one row, in modules from the code's top-left
// corner (quiet zone not counted).
struct TramoQr {
    int fila = 0;
    int columna = 0;
    int largo = 0;
};
// Every row's dark runs, rows from the top, each row from the left: what is
// drawn, one filled rectangle a run.
std::vector<TramoQr> tramos_oscuros(const MatrizQr& matriz);

}  // namespace cards
