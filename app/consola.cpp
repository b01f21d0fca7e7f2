/*
 * Writes a console line by length, so the view needs no terminator.
 */
#include "consola.h"

namespace app {

void escribir_linea(std::FILE* flujo, std::string_view linea) {
    std::fwrite(linea.data(), 1, linea.size(), flujo);
    std::fputc('\n', flujo);
    std::fflush(flujo);
}

}  // namespace app
