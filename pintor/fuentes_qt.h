#pragma once
// The Qt face drawn for each PDF font.

#include <filesystem>
#include <string_view>

#include <QFont>

namespace pintor {

// Qt fonts are made at this pixel size and their texts scaled to the card's,
// so a size is drawn exactly whatever the device's resolution.
inline constexpr int PIXELES_FUENTE_BASE = 100;

// The face drawn for a PDF font: one with the same metrics, weight and slant
// ("Times-BoldItalic" in Liberation Serif or Times New Roman, bold and
// italic), the embedded font's own face, or for a name the PDF writer does
// not know that family. Its pixel size is PIXELES_FUENTE_BASE.
QFont fuente_qt(std::string_view fuente_pdf, const std::filesystem::path& carpeta);

}  // namespace pintor
