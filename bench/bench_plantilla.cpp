// Reading a template file of many fields: each object keeps a hash index of
// its keys while it is read, so the time grows linearly with the fields.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "plantilla/plantilla.h"

namespace {

std::string plantilla_de(std::int64_t campos) {
    std::string texto = "{\n  \"tama\\u00f1o_mm\": [\n    140.0,\n    90.0\n  ],\n  \"campos\": {\n";
    for (std::int64_t i = 0; i < campos; ++i) {
        if (i > 0) texto += ",\n";
        texto += "    \"F" + std::to_string(i) +
                 "\": {\n      \"x_mm\": 10.0,\n      \"y_mm\": 20.0,\n      \"font\": \"Helvetica\",\n"
                 "      \"size\": 10\n    }";
    }
    return texto + "\n  }\n}";
}

void BM_ParsearPlantilla(benchmark::State& state) {
    const std::string texto = plantilla_de(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(cards::parsear_plantilla(texto));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(texto.size()));
    state.counters["MB"] = static_cast<double>(texto.size()) / 1e6;
}
BENCHMARK(BM_ParsearPlantilla)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
