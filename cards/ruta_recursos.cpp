/*
 * Locates bundled resource files under the program's folder, or under the current directory when
 * that folder is unknown or has no "resources" subfolder.
 */
#include "ruta_recursos.h"

#include <string>
#include <system_error>

#include "existencias_etiquetas.h"
#include "plataforma.h"
#include "rutas.h"

namespace cards {

std::filesystem::path ruta_recurso(std::string_view relativa) {
    std::error_code ec;
    std::filesystem::path base = carpeta_programa();
    if (base.empty() || !std::filesystem::is_directory(base / "resources", ec)) {
        base = std::filesystem::current_path(ec);
        // Even without a current directory, the result stays a usable relative path.
        if (ec) base = ".";
    }
    return base / ruta_desde_utf8(relativa);
}

std::filesystem::path ruta_existencias_incluidas() {
    return ruta_recurso("resources/" + std::string(ARCHIVO_EXISTENCIAS));
}

}  // namespace cards
