#pragma once
// The template editor window.

#include <QWidget>

#include "dialogos.h"
#include "plataforma.h"

namespace editor {

// What an editor window needs from the program around it.
struct ContextoEditor {
    cards::Dialogos* dialogos = nullptr;
    cards::Plataforma* plataforma = nullptr;
    bool pdf_writer_available = true;  // PDF_WRITER_AVAILABLE
    bool images_available = true;      // IMAGES_AVAILABLE
};

// Builds and shows one editor window owned by `root`; it is not modal. The
// window deletes itself when closed. Returned for tests.
QWidget* crear_perfil(QWidget* root, const ContextoEditor& contexto);

}  // namespace editor
