// Per-card images against per-card PDFs: 1,000 cards of the example template
// (its 1654 × 1063 JPEG background) and the example log's QSOs, one a card,
// each through the whole job into a file of its own.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_imagenes --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// Target: the PNGs at 300 ppp within 10 times the time of the PDFs.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "adif/log_leido.h"
#include "sistema/plataforma.h"
#include "sistema/rutas.h"
#include "tarjetas_imagen.h"
#include "trabajo/trabajo.h"

namespace {

namespace fs = std::filesystem;

const fs::path EJEMPLOS = fs::path(VELCARTA_SOURCE_DIR) / "examples";

constexpr std::size_t TARJETAS = 1'000;

// No pause at the end of the job.
class SinPausa : public cards::PlataformaSistema {
public:
    void abrir_salida(const std::string&) override {}
    void pausa(std::chrono::milliseconds) override {}
};

// The example log's QSOs repeated, each with a call of its own: one card each.
cards::LogLeido log_de(std::size_t n) {
    cards::LogLeido ejemplo = cards::leer_log(EJEMPLOS / "log_ejemplo.adi", false);
    cards::LogLeido log = ejemplo;
    log.qsos.clear();
    for (std::size_t i = 0; i < n; ++i) {
        cards::Qso q = ejemplo.qsos[i % ejemplo.qsos.size()];
        q.set("CALL", std::string(q.get("CALL")) + "/" + std::to_string(i));
        log.qsos.push_back(std::move(q));
    }
    return log;
}

// Argument 0: one-card PDFs; 1: PNG at 300 ppp; 2: JPEG at 300 ppp, quality 90.
void BM_TarjetaPorArchivo(benchmark::State& state) {
    const auto modo = state.range(0);
    const fs::path carpeta = fs::temp_directory_path() / ("velcarta_bench_imagenes_" + std::to_string(modo));
    const cards::LogLeido log = log_de(TARJETAS);
    SinPausa plataforma;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(carpeta);
        fs::create_directories(carpeta);
        auto preparado = cards::preparar_trabajo(log, cards::ruta_a_utf8(EJEMPLOS / "plantilla_ejemplo.json"),
                                                 std::nullopt, cards::ruta_a_utf8(carpeta), true);
        if (auto* m = std::get_if<cards::Mensaje>(&preparado)) throw std::runtime_error(m->texto);
        auto& trabajo = std::get<cards::TrabajoPdf>(preparado);
        cards::OpcionesTrabajo opciones;
        if (modo > 0) {
            cards::OpcionesImagen imagen;
            imagen.formato = modo == 1 ? cards::FormatoImagen::png : cards::FormatoImagen::jpeg;
            trabajo.imagenes = imagen.formato;
            opciones.lienzo_imagenes = pintor::fabrica_imagenes(imagen);
        }
        state.ResumeTiming();
        const cards::ResultadoTrabajo r = cards::generar(trabajo, plataforma, opciones);
        if (!r.completo() || r.tarjetas.size() != TARJETAS) throw std::runtime_error("tarjetas sin guardar");
    }
    std::uintmax_t bytes = 0;
    for (const auto& e : fs::directory_iterator(carpeta)) bytes += e.file_size();
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    fs::remove_all(carpeta);
}
BENCHMARK(BM_TarjetaPorArchivo)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Fonts and painting need Qt Gui.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
