#pragma once
// The preview's fonts: the screen face drawn for each PDF font, and the
// widths the PDF writer gives its texts.

#include <filesystem>
#include <optional>
#include <string_view>

#include <QFont>

#include "vista_previa.h"

namespace editor {

// Screen fonts are made at this pixel size and their texts scaled to the
// card's, so a size is shown exactly whatever the screen's resolution.
inline constexpr int PIXELES_FUENTE_BASE = 100;

// Width in points of a text in a PDF font, as the PDF writer measures it
// (fallback fonts included), at any size. Throws for a font it refuses.
double ancho_pdf(std::string_view texto, std::string_view fuente, double tamano, const std::filesystem::path& carpeta);

// The folder a relative font file path starts from: the template's, as for
// the PDF.
std::filesystem::path carpeta_fuentes(const DatosVista& datos);

// The screen font drawn for a PDF font: a face with the same metrics, weight
// and slant ("Times-BoldItalic" in Liberation Serif or Times New Roman, bold
// and italic), the embedded font's own face, or for a name the PDF writer
// does not know that family. Its pixel size is PIXELES_FUENTE_BASE.
QFont fuente_pantalla(std::string_view fuente_pdf, const std::filesystem::path& carpeta);

}  // namespace editor
