// Any bytes as a template file: parsed, or refused with ErrorPlantilla. What
// parses is what nlohmann's own parse gives for the same text, and what is
// written back reads back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plantilla/plantilla.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view texto(reinterpret_cast<const char*>(data), size);
    cards::Plantilla plantilla;
    try {
        plantilla = cards::parsear_plantilla(texto);
    } catch (const cards::ErrorPlantilla&) {
        return 0;
    }
    // Our parser builds the record itself; the plain parse is the reference.
    if (cards::Plantilla::parse(texto) != plantilla) __builtin_trap();

    std::string escrito;
    try {
        escrito = cards::serializar_plantilla(plantilla, "\n");
    } catch (const cards::ErrorPlantilla&) {
        return 0;  // text that is not UTF-8 inside strings escaped as \u
    }
    const cards::Plantilla otra = cards::parsear_plantilla(escrito);
    if (otra != plantilla || cards::serializar_plantilla(otra, "\n") != escrito) __builtin_trap();
    return 0;
}
