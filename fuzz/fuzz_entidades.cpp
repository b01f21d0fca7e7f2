// A country file from the input, then calls looked up in it: a malformed
// file is ErrorEntidades, never a crash; every lookup of a table read gives
// an entity or none. The input's first line is the calls to look up, one
// blank apart; the rest is cty.dat.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "entidad/entidades.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view todo(reinterpret_cast<const char*>(data), size);
    const std::size_t fin = todo.find('\n');
    const std::string_view indicativos = todo.substr(0, fin);
    const std::string_view cty = fin == std::string_view::npos ? std::string_view{} : todo.substr(fin + 1);
    try {
        const cards::TablaEntidades tabla = cards::TablaEntidades::leer(cty);
        for (std::size_t i = 0; i <= indicativos.size();) {
            const std::size_t j = std::min(indicativos.find(' ', i), indicativos.size());
            (void)tabla.buscar(indicativos.substr(i, j - i));
            i = j + 1;
        }
    } catch (const cards::ErrorEntidades&) {
        // A file that is no country file says so.
    }
    return 0;
}
