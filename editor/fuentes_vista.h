#pragma once
// The preview's fonts: the screen face drawn for each PDF font, and the
// widths the PDF writer gives its texts.

#include <filesystem>
#include <optional>
#include <string_view>

#include <QFont>

#include "fuentes_qt.h"
#include "vista_previa.h"

namespace editor {

// Screen fonts are made at this pixel size and their texts scaled to the
// card's, so a size is shown exactly whatever the screen's resolution.
using pintor::PIXELES_FUENTE_BASE;

// Width in points of a text in a PDF font, as the PDF writer measures it
// (fallback fonts included), at any size. Throws for a font it refuses.
double ancho_pdf(std::string_view texto, std::string_view fuente, double tamano, const std::filesystem::path& carpeta);

// The folder a relative font file path starts from: the template's, as for
// the PDF.
std::filesystem::path carpeta_fuentes(const DatosVista& datos);

// The screen font drawn for a PDF font: the face a printer gets
// (pintor::fuente_qt).
inline QFont fuente_pantalla(std::string_view fuente_pdf, const std::filesystem::path& carpeta) {
    return pintor::fuente_qt(fuente_pdf, carpeta);
}

}  // namespace editor
