#pragma once
// A value laid out in its box: split at its line breaks, wrapped at spaces
// within the width, each line shrunk to fit and, at the smallest size, cut
// with "…". Never wider than the box.

#include <string>
#include <string_view>
#include <vector>

#include "tarjeta/diseno_tarjeta.h"

namespace cards {

struct LineaAjustada {
    std::string texto;
    double tamano = 0;  // points
};

// The lines `valor` prints as in `campo` (one line, as it is, for a field
// that neither fits nor breaks lines). `salida` is refilled.
void ajustar_lineas(std::string_view valor, const CampoDiseno& campo, const MedirTexto& medir,
                    std::vector<LineaAjustada>& salida);

inline constexpr std::string_view PUNTOS_CORTE = "\xE2\x80\xA6";  // …

}  // namespace cards
