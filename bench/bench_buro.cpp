// The bureau's orders on a made-up log of 100,000 QSOs (about 33,000
// distinct calls of 24 prefixes, a quarter with a manager, some portable):
// the country file and the rule table the program ships, each distinct
// route call (or call) looked up once per order. The files are read before
// timing, as the program reads them once.
#include <numeric>
#include <vector>

#include <benchmark/benchmark.h>

#include "adif/lector_adif.h"
#include "cola/agrupar_qsos.h"
#include "cola/orden_qsl.h"
#include "cola/reglas_buro.h"
#include "generador_log.h"

namespace {

constexpr std::size_t QSOS = 100000;

const std::vector<cards::Qso>& log_leido() {
    static const std::vector<cards::Qso> qsos = cards::leer_adif_texto(generar_log_adif(QSOS));
    return qsos;
}

const cards::CriterioBuro& criterio() {
    static const cards::TablaEntidades paises = cards::cargar_tabla_entidades(VELCARTA_CTY_DAT, VELCARTA_CTY_CSV);
    static const cards::ReglasBuro reglas = cards::cargar_reglas_buro(VELCARTA_REGLAS_BURO, {});
    static const cards::CriterioBuro c{&paises, &reglas};
    return c;
}

// The dialog's order of single QSOs: every QSO placed, then sorted.
void BM_OrdenarQsos(benchmark::State& state, cards::OrdenQsl orden) {
    const auto& qsos = log_leido();
    const cards::CriterioBuro& c = criterio();
    std::vector<std::size_t> todas(qsos.size());
    std::iota(todas.begin(), todas.end(), std::size_t{0});
    for (auto _ : state) {
        std::vector<std::size_t> indices = todas;
        cards::ordenar_indices(qsos, indices, orden, &c);
        benchmark::DoNotOptimize(indices.data());
    }
}
BENCHMARK_CAPTURE(BM_OrdenarQsos, ruta, cards::OrdenQsl::ruta)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrdenarQsos, dxcc, cards::OrdenQsl::dxcc)->Unit(benchmark::kMillisecond);

// The job's order: a card per QSO (the worst case), bundles counted.
void BM_OrdenarTarjetas(benchmark::State& state, cards::OrdenQsl orden) {
    const cards::CriterioBuro& c = criterio();
    std::size_t paquetes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<cards::Qso> qsos = log_leido();
        std::vector<cards::Grupo> grupos = cards::agrupar_qsos(std::move(qsos), 1);
        state.ResumeTiming();
        paquetes = cards::ordenar_grupos(grupos, orden, &c).size();
        state.PauseTiming();
        grupos = {};
        state.ResumeTiming();
    }
    state.counters["paquetes"] = static_cast<double>(paquetes);
}
BENCHMARK_CAPTURE(BM_OrdenarTarjetas, ruta, cards::OrdenQsl::ruta)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrdenarTarjetas, dxcc, cards::OrdenQsl::dxcc)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
