#pragma once

#include <QString>

namespace app {

// `relative_path` ("resources/logo_velcarta.png") joined to the resource base
// folder: the folder of the executable when a `resources` folder stands beside
// it (the installed program), otherwise the current working directory. The
// rule itself lives in cards/ruta_recursos.h, shared with the batch command.
QString ruta_recurso(const QString& relative_path);

}  // namespace app
