#pragma once
// The batch command's options, read in one place: the entity of a call, the
// sheet options, the request for help, the queue options, and what is left
// for the command itself (the log, the template and the output).

#include <optional>
#include <string>
#include <vector>

#include "error_uso.h"
#include "opciones_cola.h"
#include "opciones_hoja.h"
#include "opciones_imagenes.h"

namespace app {

struct OpcionesCli {
    // --entidad CALL: the entity of one call, alone; nothing else is read.
    std::optional<std::string> entidad;
    cards::OpcionesHojaCli hoja;
    // -h or --help among the arguments that are not sheet options: the
    // queue options are not read then.
    bool ayuda = false;
    OpcionesCola cola;
    OpcionesImagenesCli imagenes;
    // The arguments that are no option of the sheet, the queue or the
    // images, in order.
    std::vector<std::string> resto;
};

// Reads `argumentos` (without the program's name). Throws cards::ErrorUso
// with the message for exit status 2: --entidad's first (it goes alone), then
// a sheet option's, so that help is shown only when they are right.
OpcionesCli leer_opciones(const std::vector<std::string>& argumentos);

}  // namespace app
