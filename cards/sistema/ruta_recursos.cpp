#include "sistema/ruta_recursos.h"

#include <system_error>

#include "sistema/plataforma.h"
#include "sistema/rutas.h"

namespace cards {

std::filesystem::path ruta_recurso(std::string_view relativa) {
    std::error_code ec;
    std::filesystem::path base = carpeta_programa();
    if (base.empty() || !std::filesystem::is_directory(base / "resources", ec)) {
        base = std::filesystem::current_path(ec);
        if (ec) base = ".";
    }
    return base / ruta_desde_utf8(relativa);
}

}  // namespace cards
