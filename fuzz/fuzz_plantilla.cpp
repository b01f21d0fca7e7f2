// Any bytes as a template file: parsed, or refused with ErrorPlantilla; what
// parses and is written back reads back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plantilla.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cards::Perfil perfil;
    try {
        perfil = cards::parsear_plantilla(
            std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const cards::ErrorPlantilla&) {
        return 0;
    }
    std::string texto;
    try {
        texto = cards::serializar_plantilla(perfil, "\n");
    } catch (const cards::ErrorPlantilla&) {
        return 0;  // numbers the file form cannot hold
    }
    const cards::Perfil otra = cards::parsear_plantilla(texto);
    if (cards::serializar_plantilla(otra, "\n") != texto) __builtin_trap();
    return 0;
}
