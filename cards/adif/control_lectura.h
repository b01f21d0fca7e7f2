#pragma once
// How a reading of a log reports how far it got and is stopped from another
// thread: the program's progress bar and its cancel button.

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace cards {

// `progreso` gets the bytes handled and the bytes in all, from the thread that
// reads (the one that called), never going back; `cancelar` stops the reading,
// which then throws LecturaCancelada.
struct ControlLectura {
    std::function<void(std::uint64_t hecho, std::uint64_t total)> progreso;
    const std::atomic<bool>* cancelar = nullptr;
};

class LecturaCancelada : public std::runtime_error {
public:
    LecturaCancelada() : std::runtime_error("Lectura cancelada") {}
};

}  // namespace cards
