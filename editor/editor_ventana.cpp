#include "editor_ventana.h"

namespace editor {
QWidget* crear_perfil(QWidget*, const ContextoEditor&) { return nullptr; }
}  // namespace editor
