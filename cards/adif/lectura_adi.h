#pragma once
// The ADI reading loop: the records of a log from its bytes, a long log read
// in parts by several threads at once.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "adif/control_lectura.h"
#include "adif/informe_lectura.h"
#include "adif/qso.h"

namespace cards::lectura {

// How far the reading of an ADI log got, counted by every thread that reads
// it, and whether it must stop. Only the thread that called reports: the
// progress callback runs where its caller expects it.
class Avance {
public:
    // A thread counts what it read, and looks whether to stop, every this
    // many bytes: often enough for a progress bar and a prompt stop, seldom
    // enough to cost nothing.
    static constexpr std::size_t PASO = std::size_t{1} << 20;

    Avance(const ControlLectura& control, std::uint64_t total)
        : control_(control), total_(total), llamante_(std::this_thread::get_id()) {}

    // The reading starts: reports nothing read yet.
    void empezar() {
        informar(0);
        mirar();
    }

    // `bytes` more were read. Throws when the reading must stop.
    void sumar(std::size_t bytes) {
        const std::uint64_t hecho = hecho_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
        mirar();
        if (control_.progreso && std::this_thread::get_id() == llamante_) {
            informar(hecho);
            mirar();
        }
    }

    // `bytes` read before the records, counted with the next ones.
    void contar(std::size_t bytes) { hecho_.fetch_add(bytes, std::memory_order_relaxed); }

    // Everything was read.
    void terminar() { informar(total_); }

    // A thread failed: the others stop at their next count, throwing Parada.
    void parar() { parar_.store(true, std::memory_order_relaxed); }
    struct Parada {};

private:
    void mirar() const {
        if (control_.cancelar && control_.cancelar->load(std::memory_order_relaxed)) throw LecturaCancelada();
        if (parar_.load(std::memory_order_relaxed)) throw Parada();
    }
    // A part read again after the join counts twice: never past the total,
    // never back.
    void informar(std::uint64_t hecho) {
        hecho = std::min(hecho, total_);
        if (!control_.progreso || (informado_ && hecho <= *informado_)) return;
        informado_ = hecho;
        control_.progreso(hecho, total_);
    }

    const ControlLectura& control_;
    const std::uint64_t total_;
    const std::thread::id llamante_;
    std::atomic<std::uint64_t> hecho_{0};
    std::atomic<bool> parar_{false};
    std::optional<std::uint64_t> informado_;  // by the calling thread only
};

// Reads an ADI log; `informe` gets what was repaired, with offsets in d.
// With `soltar`, d is a mapping of the log file whose pages are given back
// as they are read. With `avance`, every thread counts into it and all stop
// when one fails.
std::vector<Qso> leer_adi(std::string_view d, InformeLectura& informe, bool soltar = false,
                          Avance* avance = nullptr);

}  // namespace cards::lectura
