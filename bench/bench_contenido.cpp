// What the card says, at its cost: 10,000 cards of 3 QSOs, 140 × 90 mm,
// eleven fields with labels, drawn once plainly and once with dates and times
// formatted, the frequency to three decimals, the name fitted to 30 mm, the
// country from the country file and a QR code of the card's QSOs.
//
//   build/bench/bench_contenido --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// Target: the last at most 1.5 times the first. The middle one is the same
// without the QR code: libqrencode's choice of mask (it scores all eight)
// is most of a code's cost.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "entidad/entidades.h"
#include "tarjeta/dibujo_tarjetas.h"

namespace {

constexpr std::size_t TARJETAS = 10000;

enum class Contenido { sencillo, sin_qr, completo };

cards::Plantilla plantilla(Contenido contenido) {
    const bool con_contenido = contenido != Contenido::sencillo;
    cards::Plantilla p;
    p["nombre"] = "Benchmark";
    p["tamaño_mm"] = {140.0, 90.0};
    p["imprimir_etiquetas"] = true;
    p["posicion_etiqueta"] = "arriba";
    p["qso_group_size"] = 3;
    p["qso_spacing_mm"] = 7.0;
    const char* campos[] = {"CALL", "QSO_DATE", "TIME_ON", "BAND",    "FREQ",  "MODE",
                            "RST_SENT", "RST_RCVD", "QSL_VIA", "NAME", "COUNTRY"};
    int i = 0;
    for (const char* c : campos) {
        p["campos"][c] = {{"x_mm", 8.0 + (i % 3) * 44.0}, {"y_mm", 20.0 + (i / 3) * 12.0}, {"size", 9 + i % 4}};
        ++i;
    }
    if (con_contenido) {
        p["campos"]["QSO_DATE"]["formato"] = "DD-MMM-AAAA";
        p["campos"]["TIME_ON"]["formato"] = "HH:MM:SS";
        p["campos"]["FREQ"]["decimales"] = 3;
        p["campos"]["NAME"]["ancho_max_mm"] = 30;
        p["campos"]["NAME"]["una_vez"] = true;
        if (contenido == Contenido::completo) p["campos"]["QR"] = {{"x_mm", 112.0}, {"y_mm", 62.0}, {"lado_mm", 24.0}};
    }
    return p;
}

// Each card's QSOs: the log has COUNTRY on the plain run's QSOs, and not on
// the other's, which looks it up.
std::vector<cards::Grupo> grupos(bool con_pais) {
    std::mt19937 rng(42);
    const char* prefijos[] = {"EA", "DL", "W", "JA", "VK", "UA9", "PY", "ZS"};
    const char* bandas[] = {"20M", "40M", "80M", "15M", "10M"};
    std::vector<cards::Grupo> g(TARJETAS);
    for (std::size_t i = 0; i < TARJETAS; ++i) {
        const std::string call = std::string(prefijos[i % 8]) + std::to_string(i % 10) + "X" + std::to_string(i);
        for (int q = 0; q < 3; ++q) {
            cards::Qso qso;
            qso.set("CALL", call);
            qso.set("QSO_DATE", "2025" + std::to_string(1010 + rng() % 200));
            qso.set("TIME_ON", std::to_string(100000 + rng() % 130000));
            qso.set("BAND", bandas[rng() % 5]);
            qso.set("FREQ", "14.2" + std::to_string(rng() % 10000));
            qso.set("MODE", "SSB");
            qso.set("RST_SENT", "59");
            qso.set("RST_RCVD", "57");
            qso.set("QSL_VIA", "EA4BUR");
            qso.set("NAME", "Juan Antonio Fernández de la Vega");
            if (con_pais) qso.set("COUNTRY", "Spain");
            g[i].push_back(std::move(qso));
        }
    }
    return g;
}

void dibujar(benchmark::State& state, Contenido contenido) {
    const auto g = grupos(contenido == Contenido::sencillo);
    const auto p = plantilla(contenido);
    cards::OpcionesDibujo op;
    op.entidades = std::make_shared<const cards::TablaEntidades>(
        cards::cargar_tabla_entidades(VELCARTA_CTY_DAT, VELCARTA_CTY_CSV));
    std::random_device rd;
    const auto carpeta = std::filesystem::temp_directory_path() / ("velcarta-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(carpeta);
    const std::string ruta = (carpeta / "tarjetas.pdf").string();
    for (auto _ : state)
        if (const auto fallo = cards::dibujar_pdf(g, p, ruta, op)) throw std::runtime_error(fallo->texto);
    state.counters["MB_pdf"] = static_cast<double>(std::filesystem::file_size(ruta)) / 1e6;
    std::filesystem::remove_all(carpeta);
}

void BM_TarjetasSencillas(benchmark::State& state) { dibujar(state, Contenido::sencillo); }
void BM_TarjetasConContenidoSinQr(benchmark::State& state) { dibujar(state, Contenido::sin_qr); }
void BM_TarjetasConContenido(benchmark::State& state) { dibujar(state, Contenido::completo); }

BENCHMARK(BM_TarjetasSencillas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarjetasConContenidoSinQr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarjetasConContenido)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
