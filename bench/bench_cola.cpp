// The QSL queue on a log of 100,000 QSOs: choosing and ordering what prints
// (what it adds to a job), and marking 10,000 records as sent in the log.
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "adif/adif_enviadas.h"
#include "adif/lector_adif.h"
#include "adif/marcar_log.h"
#include "cola/orden_qsl.h"
#include "cola/reglas_buro.h"
#include "cola/seleccion_qsl.h"
#include "generador_log.h"
#include "sistema/archivo_nuevo.h"
#include "cola/agrupar_qsos.h"

namespace {

constexpr std::size_t QSOS = 100000;
constexpr std::size_t MARCADOS = 10000;
constexpr long long POR_TARJETA = 3;

const std::vector<cards::Qso>& log_leido() {
    static const std::vector<cards::Qso> qsos = cards::leer_adif_texto(generar_log_adif(QSOS));
    return qsos;
}

// The generated log's records: each starts at the '<' after the previous <EOR>.
std::vector<cards::RangoRegistro> rangos(const std::string& log) {
    std::vector<cards::RangoRegistro> r;
    std::size_t p = log.find("<EOH>") + 5;
    for (;;) {
        const std::size_t inicio = log.find('<', p);
        const std::size_t eor = log.find("<EOR>", p);
        if (inicio == std::string::npos || eor == std::string::npos) break;
        r.push_back({inicio, eor + 5});
        p = eor + 5;
    }
    return r;
}

std::vector<cards::RangoRegistro> cada_decimo(const std::vector<cards::RangoRegistro>& todos) {
    std::vector<cards::RangoRegistro> r;
    for (std::size_t i = 0; i < todos.size() && r.size() < MARCADOS; i += todos.size() / MARCADOS) r.push_back(todos[i]);
    return r;
}

// The bureau's bundles from the country file and rules the program ships,
// read once before timing as the program reads them.
const cards::CriterioBuro* criterio() {
    static const cards::TablaEntidades paises = cards::cargar_tabla_entidades(VELCARTA_CTY_DAT, VELCARTA_CTY_CSV);
    static const cards::ReglasBuro reglas = cards::cargar_reglas_buro(VELCARTA_REGLAS_BURO, {});
    static const cards::CriterioBuro c{&paises, &reglas};
    return &c;
}

cards::FiltroQsl filtro_tipico() {
    cards::FiltroQsl f;
    f.pendientes = true;
    f.responder = true;
    f.bandas = {"20M", "40M", "15M", "10M"};
    f.modos = {"FT8", "FT4", "SSB", "CW"};
    return f;
}

// Filtering, taking the chosen records out and ordering the cards by route:
// what a queue adds to a job, whose reading and grouping are there anyway.
void BM_FiltrarYOrdenar(benchmark::State& state) {
    const cards::FiltroQsl filtro = filtro_tipico();
    criterio();
    std::size_t tarjetas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<cards::Qso> qsos = log_leido();
        state.ResumeTiming();
        const cards::SeleccionQsl s = cards::seleccionar_qsos(qsos, filtro);
        std::vector<cards::Qso> elegidas = cards::tomar_qsos(std::move(qsos), s.indices);
        state.PauseTiming();
        qsos = {};  // the records left out are freed with the log, as today
        std::vector<cards::Grupo> grupos = cards::agrupar_qsos(std::move(elegidas), POR_TARJETA);
        state.ResumeTiming();
        const auto paquetes = cards::ordenar_grupos(grupos, cards::OrdenQsl::ruta, criterio());
        benchmark::DoNotOptimize(paquetes.data());
        tarjetas = grupos.size();
        state.PauseTiming();
        grupos = {};
        state.ResumeTiming();
    }
    state.counters["tarjetas"] = static_cast<double>(tarjetas);
}
BENCHMARK(BM_FiltrarYOrdenar)->Unit(benchmark::kMillisecond);

// The dialog's refresh after a change: filter, order the rows, count cards.
void BM_DialogoRefresco(benchmark::State& state) {
    const auto& qsos = log_leido();
    const cards::FiltroQsl filtro = filtro_tipico();
    criterio();
    for (auto _ : state) {
        cards::SeleccionQsl s = cards::seleccionar_qsos(qsos, filtro);
        cards::ordenar_indices(qsos, s.indices, cards::OrdenQsl::ruta, criterio());
        benchmark::DoNotOptimize(cards::contar_tarjetas(qsos, s.indices, POR_TARJETA));
    }
}
BENCHMARK(BM_DialogoRefresco)->Unit(benchmark::kMillisecond);

// The repeat keys of the whole log: one pass over the cards sent into hash
// sets, one over the rest; the dialog does it once per log.
void BM_Repetidas(benchmark::State& state) {
    const auto& qsos = log_leido();
    std::size_t repetidas = 0;
    for (auto _ : state) {
        const std::vector<cards::Repetida> r = cards::repetidas(qsos);
        repetidas = static_cast<std::size_t>(std::count_if(r.begin(), r.end(), [](cards::Repetida x) {
            return x != cards::Repetida::no;
        }));
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["repetidas"] = static_cast<double>(repetidas);
}
BENCHMARK(BM_Repetidas)->Unit(benchmark::kMillisecond);

// Filtering with the repeats worked out inside, as the batch command does.
void BM_FiltrarSinRepetidas(benchmark::State& state) {
    const auto& qsos = log_leido();
    cards::FiltroQsl filtro = filtro_tipico();
    filtro.incluir_n = true;
    filtro.sin_repetidas = cards::Repetida::banda;
    for (auto _ : state) benchmark::DoNotOptimize(cards::seleccionar_qsos(qsos, filtro).repetidas_fuera);
}
BENCHMARK(BM_FiltrarSinRepetidas)->Unit(benchmark::kMillisecond);

void BM_MarcarEnMemoria(benchmark::State& state) {
    const std::string log = generar_log_adif(QSOS);
    const auto marcar = cada_decimo(rangos(log));
    const auto campos = cards::campos_marca({"20261217", 'B'});
    for (auto _ : state) benchmark::DoNotOptimize(cards::marcar_registros(log, marcar, campos).size());
    state.counters["MB_log"] = static_cast<double>(log.size()) / 1e6;
    state.counters["registros"] = static_cast<double>(marcar.size());
}
BENCHMARK(BM_MarcarEnMemoria)->Unit(benchmark::kMillisecond);

// The whole file step: read again and check, back up, replace.
void BM_MarcarArchivo(benchmark::State& state) {
    const std::string log = generar_log_adif(QSOS);
    const auto marcar = cada_decimo(rangos(log));
    const auto campos = cards::campos_marca({"20261217", 'B'});
    const auto carpeta = std::filesystem::temp_directory_path() / ("velcarta-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(carpeta);
    const auto ruta = carpeta / "log.adi";
    for (auto _ : state) {
        state.PauseTiming();
        cards::reemplazar_archivo(ruta, log);
        const cards::HuellaLog huella = cards::huella_log(ruta, log);
        state.ResumeTiming();
        const auto r = cards::marcar_log(ruta, huella, marcar, campos);
        state.PauseTiming();
        std::filesystem::remove(r.copia);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(carpeta);
}
BENCHMARK(BM_MarcarArchivo)->Unit(benchmark::kMillisecond)->UseRealTime();

// What every job adds after reading so that the log can be marked later: the
// log read again and its fingerprint taken.
void BM_HuellaAlLeer(benchmark::State& state) {
    const std::string log = generar_log_adif(QSOS);
    const auto carpeta = std::filesystem::temp_directory_path() / ("velcarta-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(carpeta);
    const auto ruta = carpeta / "log.adi";
    cards::reemplazar_archivo(ruta, log);
    for (auto _ : state) benchmark::DoNotOptimize(cards::examinar_log(ruta));
    state.counters["MB_log"] = static_cast<double>(log.size()) / 1e6;
    std::filesystem::remove_all(carpeta);
}
BENCHMARK(BM_HuellaAlLeer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
