#pragma once
// The editor's names for the program's settings, which the program and the
// editor share.

#include "ajustes_programa.h"

namespace editor {

using Ajustes = comun::AjustesPrograma;
using comun::CarpetaRecordada;

}  // namespace editor
