#pragma once
// One line on the console, and the guard that keeps a failure inside an event
// handler from leaving it: the window stays usable.

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

namespace app {

// Writes `linea` and a line end to `flujo` (stdout or stderr) and flushes it,
// so that the line is not lost if the program ends abruptly afterwards.
void escribir_linea(std::FILE* flujo, std::string_view linea);

// Runs `manejador`; a failure it lets through is written to stderr as
// "[Error] <donde>: <reason>" and goes no further.
template <class Manejador>
void sin_fallos(std::string_view donde, Manejador&& manejador) noexcept {
    try {
        manejador();
    } catch (const std::exception& e) {
        escribir_linea(stderr, "[Error] " + std::string(donde) + ": " + e.what());
    } catch (...) {
        escribir_linea(stderr, "[Error] " + std::string(donde) + ": fallo desconocido");
    }
}

// Like sin_fallos, and `avisar` is then given the reason too: what follows a
// user's own action must also reach a dialog, since a GUI program on Windows
// has no console.
template <class Manejador, class Aviso>
void sin_fallos(std::string_view donde, Manejador&& manejador, Aviso&& avisar) noexcept {
    std::string motivo;
    sin_fallos(donde, [&] {
        try {
            manejador();
        } catch (const std::exception& e) {
            motivo = e.what();
            throw;
        }
    });
    if (!motivo.empty()) sin_fallos(donde, [&] { avisar(motivo); });
}

}  // namespace app
