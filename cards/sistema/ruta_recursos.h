#pragma once
// Where the files that ship with the program are found, for the GUI and the
// batch command alike.

#include <filesystem>
#include <string_view>

namespace cards {

// `relativa` ("resources/logo_velcarta.png") joined to the resource base
// folder: the executable's folder when a `resources` folder stands beside it
// (the installed program and the build tree), otherwise the current working
// directory.
std::filesystem::path ruta_recurso(std::string_view relativa);

// The user's own files beside the shipped ones (a label table, a newer
// country file): "velcarta" in the system's configuration folder; empty
// where the system names none.
std::filesystem::path carpeta_usuario();

}  // namespace cards
