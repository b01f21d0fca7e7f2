#pragma once
// Installed fonts: a family name, with an optional style ("DejaVu Sans Bold"),
// found with fontconfig on Linux and in the fonts folders (system and
// per-user) on Windows. The family must match, case ignored: a name nothing
// carries finds nothing rather than some other font.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cards::pdf {

// A font file and the face inside it (collections hold several).
struct ArchivoFuente {
    std::filesystem::path ruta;
    unsigned cara = 0;
};

std::optional<ArchivoFuente> buscar_fuente_instalada(std::string_view nombre);

// Every installed family, sorted, each once.
std::vector<std::string> familias_instaladas();

// "Bold Italic" and "bolditalic" are the same style.
bool mismo_nombre(std::string_view a, std::string_view b);

}  // namespace cards::pdf
