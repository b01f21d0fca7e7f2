#include "fuentes_vista.h"

#include <QFileInfo>

#include <string>

#include "pdf/escritor_pdf.h"
#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"

namespace editor {

namespace {

// Widths are measured at this size and scaled.
constexpr double TAMANO_MEDIDA_PT = 100;

}  // namespace

// Width in points of a text in a PDF font, as the PDF writer measures it
// (fallback fonts included). Measured at a size the writer takes and scaled,
// so that sizes it refuses are still shown. Throws for a font it refuses.
double ancho_pdf(std::string_view texto, std::string_view fuente, double tamano, const std::filesystem::path& carpeta) {
    return cards::ancho_texto_pdf(texto, fuente, TAMANO_MEDIDA_PT, carpeta) * tamano / TAMANO_MEDIDA_PT;
}

// The folder a relative font file path starts from: the template's, as for
// the PDF.
std::filesystem::path carpeta_fuentes(const DatosVista& datos) {
    if (datos.ruta_plantilla.isEmpty()) return {};
    return cards::ruta_desde_qt(QFileInfo(datos.ruta_plantilla).absolutePath());
}

}  // namespace editor
