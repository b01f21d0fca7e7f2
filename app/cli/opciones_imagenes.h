#pragma once
// The batch command's options for per-card images: the folder, the format,
// the resolution and the JPEG quality. Read by one pure function so the
// command and its tests share it.

#include <optional>
#include <string>
#include <vector>

#include "error_uso.h"
#include "trabajo/formato_imagen.h"

namespace app {

struct OpcionesImagenesCli {
    std::optional<std::string> carpeta;  // --imagenes
    cards::OpcionesImagen imagen;
};

struct OpcionesImagenesLeidas {
    OpcionesImagenesCli opciones;
    // The arguments that are not image options, in their order.
    std::vector<std::string> resto;
};

// Takes the image options out of the command's arguments. A value out of
// range, an option given twice, --formato, --ppp or --calidad without
// --imagenes, or --calidad on PNG throws cards::ErrorUso with the message for
// exit status 2.
OpcionesImagenesLeidas leer_opciones_imagenes(const std::vector<std::string>& argumentos);

// The lines --help shows for them.
extern const char* const AYUDA_IMAGENES;

}  // namespace app
