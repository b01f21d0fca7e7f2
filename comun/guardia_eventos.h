#pragma once
// One guard for the work of an event handler, in the program and the
// editor: an exception must not leave a Qt event handler (Qt would end the
// program), and a failure the user does not see is a failure reported as
// success. The console line is for whoever runs the program from a terminal;
// on Windows no one sees it, so the user is told through the dialogs.

#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "dialogos.h"

namespace comun {

inline constexpr const char* TITULO_FALLO_INESPERADO = "Error inesperado";

// Tells the user that `que` ("Guardar la plantilla") could not be done and
// why. Never throws: it runs where nothing may escape.
inline void avisar_fallo(comun::Dialogos* dialogos, const std::string& que, const std::string& motivo) noexcept {
    try {
        std::cerr << "[VELCARTA] " << que << ": " << motivo << std::endl;
        if (dialogos) dialogos->error(TITULO_FALLO_INESPERADO, "No se pudo completar: " + que + ".\n\n" + motivo);
    } catch (...) {
    }
}

// Runs the work of one event; a failure ends that event only, is shown to
// the user, and the window stays usable. Returns whether the work finished.
template <typename F>
bool sin_escapar(comun::Dialogos* dialogos, const std::string& que, F&& trabajo) noexcept {
    try {
        trabajo();
        return true;
    } catch (const std::bad_alloc&) {
        avisar_fallo(dialogos, que, "No hay memoria suficiente.");
    } catch (const std::exception& e) {
        avisar_fallo(dialogos, que, e.what());
    } catch (...) {
        avisar_fallo(dialogos, que, "Error desconocido.");
    }
    return false;
}

}  // namespace comun
