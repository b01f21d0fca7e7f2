#pragma once
// The batch command's options, read in one place: the sheet options, the
// request for help, the queue options, and what is left for the command
// itself (the log, the template and the output).

#include <string>
#include <vector>

#include "error_uso.h"
#include "opciones_cola.h"
#include "opciones_hoja.h"

namespace app {

struct OpcionesCli {
    cards::OpcionesHojaCli hoja;
    // -h or --help among the arguments that are not sheet options: the
    // queue options are not read then.
    bool ayuda = false;
    OpcionesCola cola;
    // The arguments that are no option of the sheet or the queue, in order.
    std::vector<std::string> resto;
};

// Reads `argumentos` (without the program's name). Throws cards::ErrorUso
// with the message for exit status 2: a sheet option's first, so that help
// is shown only when they are right.
OpcionesCli leer_opciones(const std::vector<std::string>& argumentos);

}  // namespace app
