#pragma once
// The names of the fourteen standard PDF fonts, which a template may name
// without any font installed.

#include <array>
#include <string_view>

namespace cards {

// The fourteen standard PDF fonts, drawn by the viewer. Any other font name
// is an installed family ("DejaVu Sans Bold") or a .ttf, .otf or .ttc file,
// embedded in the document.
inline constexpr std::array<std::string_view, 14> FUENTES_ESTANDAR = {
    "Helvetica",   "Helvetica-Bold",   "Helvetica-Oblique",   "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",     "Courier-Oblique",     "Courier-BoldOblique",
    "Times-Roman", "Times-Bold",       "Times-Italic",        "Times-BoldItalic",
    "Symbol",      "ZapfDingbats"};

}  // namespace cards
