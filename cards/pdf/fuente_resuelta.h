#pragma once
// A font name as the writer draws it: one of the standard fonts, or a face
// of an installed family or a font file, to embed.

#include <filesystem>
#include <memory>
#include <string_view>

namespace cards::pdf {

class CaraFuente;

// A font name as the writer draws it: a standard font, or a face to embed.
struct FuenteResuelta {
    int estandar = -1;
    std::shared_ptr<const pdf::CaraFuente> cara;
};

// The font a template names, from `carpeta` for a relative file path.
// Throws ErrorPdf for a name that matches nothing or a face not usable.
FuenteResuelta resolver_fuente(std::string_view nombre, const std::filesystem::path& carpeta);

// Width in points of the text as dibujar_texto draws it.
double medir(std::string_view texto, const FuenteResuelta& f, double tamano);

}  // namespace cards::pdf
