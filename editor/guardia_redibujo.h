#pragma once
// The guard of the editor's redraws. A redraw runs on every key press and
// every move of a drag: a failure that repeats must not open a message box
// at each one. The first failure is shown; the next ones only go to the
// console, until a redraw finishes again.

#include <string>
#include <utility>

#include "guardia_eventos.h"
#include "dialogos.h"

namespace editor {

class GuardiaRedibujo {
public:
    // Runs `trabajo` under the shared guard; returns whether it finished.
    template <typename F>
    bool intentar(comun::Dialogos* dialogos, const std::string& que, F&& trabajo) noexcept {
        const bool hecho = comun::sin_escapar(avisado_ ? nullptr : dialogos, que, std::forward<F>(trabajo));
        avisado_ = !hecho;
        return hecho;
    }

private:
    bool avisado_ = false;  // a failure was shown and no redraw finished since
};

}  // namespace editor
