#pragma once
// A text cut into runs by the font that draws them: the chosen font where it
// can show the characters, else the first fallback font that can. A text in a
// standard font stays in it for every character Windows-1252 (or its own
// encoding) holds.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fuentes_incrustadas.h"

namespace cards::pdf {

struct Tramo {
    int estandar = -1;                        // a standard font, or
    std::shared_ptr<const CaraFuente> cara;   // an embedded one
    std::u32string texto;
};

// The runs of the UTF-8 text in the chosen font (a standard index, or `cara`
// when that is -1). A character no font has is drawn as "?" in the chosen
// font and added to `sin_glifo` (controls never are: they are not drawn).
std::vector<Tramo> cortar_en_tramos(std::string_view utf8, int estandar, const std::shared_ptr<const CaraFuente>& cara,
                                    std::u32string* sin_glifo);

// Width of the runs in thousandths of the size.
double ancho_tramos(const std::vector<Tramo>& tramos);


}  // namespace cards::pdf
