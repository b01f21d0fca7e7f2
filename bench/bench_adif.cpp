// Reading a log of 100,000 QSOs (about 30 MB) from memory.
#include <atomic>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "adif/lector_adif.h"
#include "generador_log.h"

namespace {

// Heap bytes the records hold, the vector of them included.
std::size_t memoria_de(const std::vector<cards::Qso>& qsos) {
    std::size_t total = qsos.capacity() * sizeof(cards::Qso);
    for (const auto& q : qsos) total += q.memoria();
    return total;
}

void BM_LeerAdif(benchmark::State& state) {
    const std::string log = generar_log_adif(static_cast<std::size_t>(state.range(0)));
    std::size_t registros = 0;
    std::size_t memoria = 0;
    for (auto _ : state) {
        std::vector<cards::Qso> qsos = cards::leer_adif_texto(log);
        state.PauseTiming();
        registros = qsos.size();
        memoria = memoria_de(qsos);
        qsos = {};  // freeing the records is not part of reading them
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(log.size()));
    state.counters["qsos"] = static_cast<double>(registros);
    state.counters["MB_log"] = static_cast<double>(log.size()) / 1e6;
    state.counters["MB_registros"] = static_cast<double>(memoria) / 1e6;
}
// Real time: a long log is read by two threads.
BENCHMARK(BM_LeerAdif)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same log read with a progress report and a cancel flag, as the
// program reads it: counting what was read must cost nothing noticeable.
void BM_LeerAdifConProgreso(benchmark::State& state) {
    const std::string log = generar_log_adif(static_cast<std::size_t>(state.range(0)));
    const std::atomic<bool> cancelar{false};
    std::size_t avisos = 0;
    cards::ControlLectura control;
    control.progreso = [&avisos](std::uint64_t, std::uint64_t) { ++avisos; };
    control.cancelar = &cancelar;
    for (auto _ : state) {
        std::vector<cards::Qso> qsos = cards::leer_adif_texto(log, nullptr, &control);
        state.PauseTiming();
        qsos = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(log.size()));
    state.counters["avisos"] = static_cast<double>(avisos) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LeerAdifConProgreso)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
