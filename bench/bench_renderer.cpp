// The card renderer on a large job: 140 × 90 mm cards, 10 fields with labels
// above, 3 QSOs per card, a 1600 × 1000 JPEG background.
//
//   build/bench/bench_renderer --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Targets: 10 000 cards in one PDF under 0.4 s and 150 MB peak; 1 000
// one-card PDFs under 0.6 s; the same 10 000 cards on 2 500 A4 sheets within
// 20 % of the time of 10 000 card pages:
//
//   build/bench/bench_renderer --benchmark_filter=PaginasOHojas --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// "pico_MB" is the process's peak resident size
// and "dibujo_MB" how far drawing and saving took it above what the cards'
// QSOs already held (neither is measured on Windows); run one benchmark per
// process to read them:
//
//   build/bench/bench_renderer --benchmark_filter=DocumentoUnico/10000
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "tarjeta/dibujo_tarjetas.h"

namespace {

// A failure stops the benchmark: it would measure nothing.
void dibujar(const std::vector<cards::Grupo>& grupos, const cards::Plantilla& plantilla, const std::string& ruta,
             const cards::OpcionesDibujo& opciones = {}) {
    if (const auto fallo = cards::dibujar_pdf(grupos, plantilla, ruta, opciones))
        throw std::runtime_error(fallo->titulo + ": " + fallo->texto);
}

cards::Plantilla archivo_plantilla() {
    const std::filesystem::path fondo = std::filesystem::path(VELCARTA_BENCH_DIR) / "fondo_1600x1000.jpg";
    cards::Plantilla p;
    p["nombre"] = "Benchmark";
    p["tamaño_mm"] = {140.0, 90.0};
    p["fondo"] = fondo.string();
    p["imprimir_etiquetas"] = true;
    p["posicion_etiqueta"] = "arriba";
    p["qso_group_size"] = 3;
    p["qso_spacing_mm"] = 7.0;
    const char* campos[] = {"CALL", "QSO_DATE", "TIME_ON", "BAND",    "FREQ",
                            "MODE", "RST_SENT", "RST_RCVD", "QSL_VIA", "MY_CALL"};
    const char* fuentes[] = {"Helvetica-Bold", "Helvetica", "Times-Roman", "Courier"};
    int i = 0;
    for (const char* c : campos) {
        p["campos"][c] = {{"x_mm", 8.0 + (i % 3) * 44.0},
                          {"y_mm", 20.0 + (i / 3) * 12.0},
                          {"font", fuentes[i % 4]},
                          {"size", 9 + i % 4}};
        ++i;
    }
    return p;
}

std::vector<cards::Grupo> grupos(std::size_t n) {
    std::mt19937 rng(42);
    const char* bandas[] = {"20M", "40M", "80M", "15M", "10M"};
    const char* modos[] = {"SSB", "CW", "FT8", "RTTY"};
    std::vector<cards::Grupo> g(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string call = "EA" + std::to_string(i % 10) + "X" + std::to_string(i);
        for (int q = 0; q < 3; ++q) {
            cards::Qso qso;
            qso.set("CALL", call);
            qso.set("QSO_DATE", "2025" + std::to_string(1010 + rng() % 200));
            qso.set("TIME_ON", std::to_string(100000 + rng() % 130000));
            qso.set("BAND", bandas[rng() % 5]);
            qso.set("FREQ", "14.2" + std::to_string(rng() % 100));
            qso.set("MODE", modos[rng() % 4]);
            qso.set("RST_SENT", "59");
            qso.set("RST_RCVD", "57");
            qso.set("QSL_VIA", "EA4BUR");
            qso.set("MY_CALL", "EA4ZZZ");
            g[i].push_back(std::move(qso));
        }
    }
    return g;
}

std::filesystem::path carpeta_salida() {
    std::random_device rd;
    auto p = std::filesystem::temp_directory_path() / ("velcarta-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(p);
    return p;
}

// Resident memory now, in MB (0 where not measured).
double memoria_actual() {
#ifndef _WIN32
    std::ifstream statm("/proc/self/statm");
    double paginas_total = 0, residentes = 0;
    if (!(statm >> paginas_total >> residentes)) return 0;
    return residentes * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

void pico_memoria(benchmark::State& state, double antes_mb = -1) {
#ifndef _WIN32
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    const double pico = static_cast<double>(uso.ru_maxrss) / 1024.0;  // kB on Linux
    state.counters["pico_MB"] = pico;
    if (antes_mb >= 0) state.counters["dibujo_MB"] = pico - antes_mb;
#else
    (void)state;
    (void)antes_mb;
#endif
}

void BM_DocumentoUnico(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto g = grupos(n);
    const auto plantilla = archivo_plantilla();
    const auto carpeta = carpeta_salida();
    const std::string ruta = (carpeta / "tarjetas.pdf").string();
    const double antes = memoria_actual();
    for (auto _ : state) {
        dibujar(g, plantilla, ruta);
    }
    state.counters["MB_pdf"] = static_cast<double>(std::filesystem::file_size(ruta)) / 1e6;
    pico_memoria(state, antes);
    std::filesystem::remove_all(carpeta);
}
// Real time: a long document is compressed on a second thread. 100 000
// cards show that drawing does not take more memory for more pages.
BENCHMARK(BM_DocumentoUnico)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10 000 cards as card pages (argument 0) against the same cards four to an
// A4 sheet with cut marks (1): 2 500 pages, each card moved to its slot and
// clipped, the background still stored once. CPU time counts every thread
// (the compressor's too), which holds better than wall time on a busy machine.
void BM_PaginasOHojas(benchmark::State& state) {
    const bool en_hojas = state.range(0) == 1;
    const auto g = grupos(10'000);
    const auto plantilla = archivo_plantilla();
    const auto carpeta = carpeta_salida();
    const std::string ruta = (carpeta / "hojas.pdf").string();
    cards::OpcionesDibujo op;
    if (en_hojas) {
        cards::OpcionesHoja hoja;
        hoja.papel = cards::leer_papel("A4");
        hoja.marcas = cards::Marcas::corte;
        op.hoja = cards::ImpresionResuelta{hoja, {}};
    }
    for (auto _ : state) {
        dibujar(g, plantilla, ruta, op);
    }
    state.counters["MB_pdf"] = static_cast<double>(std::filesystem::file_size(ruta)) / 1e6;
    std::ifstream f(ruta, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    double imagenes = 0;
    for (auto i = bytes.find("/Subtype /Image"); i != std::string::npos; i = bytes.find("/Subtype /Image", i + 1))
        ++imagenes;
    state.counters["imagenes"] = imagenes;
    std::filesystem::remove_all(carpeta);
}
BENCHMARK(BM_PaginasOHojas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Per-card mode: one renderer call and one file per card, sharing one
// background cache as a job does.
void BM_TarjetaPorArchivo(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto g = grupos(n);
    const auto plantilla = archivo_plantilla();
    const auto carpeta = carpeta_salida();
    std::vector<std::string> rutas;
    for (std::size_t i = 0; i < n; ++i) rutas.push_back((carpeta / ("QSL_" + std::to_string(i) + ".pdf")).string());
    for (auto _ : state) {
        cards::OpcionesDibujo op;
        op.fondos = cards::crear_cache_fondos();
        for (std::size_t i = 0; i < n; ++i)
            dibujar({g[i]}, plantilla, rutas[i], op);
    }
    pico_memoria(state);
    std::filesystem::remove_all(carpeta);
}
BENCHMARK(BM_TarjetaPorArchivo)->Arg(1'000)->Unit(benchmark::kMillisecond);

// The same cards with a NAME field, one name in ten Chinese or Japanese:
// argument 0 keeps the standard fonts (the CJK names go to a fallback font),
// 1 sets every field in DejaVu Sans, embedded and shaped.
void BM_Nombres(benchmark::State& state) {
    const bool incrustada = state.range(0) == 1;
    auto g = grupos(10'000);
    const char* latinos[] = {"José", "Marie", "Hans", "Giovanni", "Łukasz", "Pieter", "Søren", "Ana"};
    const char* cjk[] = {"山田太郎", "王小明", "佐藤花子", "李伟"};
    std::size_t k = 0;
    for (auto& grupo : g)
        for (auto& qso : grupo) {
            qso.set("NAME", k % 10 == 9 ? cjk[(k / 10) % 4] : latinos[k % 8]);
            ++k;
        }
    auto plantilla = archivo_plantilla();
    plantilla["campos"]["NAME"] = {{"x_mm", 96.0}, {"y_mm", 56.0}, {"font", "Helvetica"}, {"size", 10}};
    if (incrustada)
        for (auto& [clave, campo] : plantilla["campos"].items()) campo["font"] = "DejaVu Sans";
    const auto carpeta = carpeta_salida();
    const std::string ruta = (carpeta / "tarjetas.pdf").string();
    for (auto _ : state) {
        dibujar(g, plantilla, ruta);
    }
    state.counters["MB_pdf"] = static_cast<double>(std::filesystem::file_size(ruta)) / 1e6;
    std::filesystem::remove_all(carpeta);
}
BENCHMARK(BM_Nombres)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
