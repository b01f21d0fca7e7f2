/*
 * Finds the folders for shipped resources and for the user's own files, asking the system afresh
 * on each call, so a change of working directory can change the first answer.
 */
#include "sistema/ruta_recursos.h"

#include <system_error>

#include <QStandardPaths>
#include <QString>

#include "sistema/plataforma.h"
#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"

namespace cards {

std::filesystem::path ruta_recurso(std::string_view relativa) {
    std::error_code ec;
    std::filesystem::path base = carpeta_programa();
    if (base.empty() || !std::filesystem::is_directory(base / "resources", ec)) {
        base = std::filesystem::current_path(ec);
        // current_path gives an empty path on failure; "." keeps the result relative.
        if (ec) base = ".";
    }
    return base / ruta_desde_utf8(relativa);
}

std::filesystem::path carpeta_usuario() {
    const QString carpeta = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (carpeta.isEmpty()) return {};
    return ruta_desde_qt(carpeta) / "velcarta";
}

}  // namespace cards
