#include "pdf_leido.h"

// Filled in with the renderer's tests.
namespace pruebas {
PdfLeido leer_pdf(const std::filesystem::path&) { return {}; }
}  // namespace pruebas
