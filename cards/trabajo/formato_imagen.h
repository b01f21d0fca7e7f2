#pragma once
// Per-card images: the formats a card may be written in, and how it is
// asked for. The core names the files and decides what may be written; the
// painting and the encoding are the shell's (pintor/).

#include <string_view>

namespace cards {

enum class FormatoImagen { png, jpeg };

struct OpcionesImagen {
    FormatoImagen formato = FormatoImagen::png;
    int ppp = 300;       // pixels per inch, stored in the file
    int calidad = 90;    // JPEG only, 1–100
};

inline constexpr int PPP_MIN = 72;
inline constexpr int PPP_MAX = 1200;
inline constexpr int CALIDAD_MIN = 1;
inline constexpr int CALIDAD_MAX = 100;

// ".png", ".jpg".
constexpr std::string_view extension_imagen(FormatoImagen formato) {
    return formato == FormatoImagen::png ? ".png" : ".jpg";
}
// "PNG", "JPEG", as messages name them.
constexpr std::string_view nombre_formato(FormatoImagen formato) {
    return formato == FormatoImagen::png ? "PNG" : "JPEG";
}

}  // namespace cards
