// The entity of 100,000 calls looked up in the country file the program ships
// (cty.dat and cty.csv of the Debian package hamradio-files): plain calls of
// many countries, portable calls with a location before or after, area
// changes, ignored suffixes, exact calls and maritime mobiles, in lower and
// upper case. Reading the file once is timed too.
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "entidad/entidades.h"

namespace {

constexpr std::size_t LLAMADAS = 100000;

// Prefixes of many entities; each is made into calls of several shapes.
constexpr const char* PREFIJOS[] = {"K",  "W",   "N",  "AA", "VE", "XE", "PY", "LU", "CE", "HK", "EA", "EA8", "CT",
                                    "F",  "G",   "GM", "EI", "ON", "PA", "DL", "OE", "HB", "I",  "IT9", "SV", "OH",
                                    "SM", "LA",  "OZ", "SP", "OK", "HA", "YO", "LZ", "UA", "UA9", "UR", "JA", "BY",
                                    "HL", "VK",  "ZL", "ZS", "5Z", "9J", "VU", "4X", "A6", "KH6", "KL7", "VP8", "TF"};
constexpr const char* LUGARES[] = {"KH6", "EA8", "VP2E", "DL", "F", "CT3", "ZF", "KP4", "VK9X", "OH0"};
constexpr const char* SUFIJOS[] = {"/P", "/M", "/QRP", "/MM", "/5", "/1", "/LH", "/AM"};
constexpr const char* EXACTOS[] = {"KC4AAA", "VP8DJB", "4U1VIC", "N2NL/MM", "3D2AG/P", "KC4USB"};

std::vector<std::string> llamadas() {
    std::mt19937 azar(20230502);
    const auto uno = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(azar); };
    const auto letras = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>('A' + uno(26));
        return s;
    };
    std::vector<std::string> r;
    r.reserve(LLAMADAS);
    while (r.size() < LLAMADAS) {
        std::string base = PREFIJOS[uno(std::size(PREFIJOS))];
        if (base.back() < '0' || base.back() > '9') base += static_cast<char>('0' + uno(10));
        base += letras(1 + static_cast<int>(uno(3)));
        switch (uno(10)) {
            case 0: r.push_back(std::string(LUGARES[uno(std::size(LUGARES))]) + "/" + base); break;
            case 1: r.push_back(base + "/" + LUGARES[uno(std::size(LUGARES))]); break;
            case 2: r.push_back(base + SUFIJOS[uno(std::size(SUFIJOS))]); break;
            case 3: r.push_back(EXACTOS[uno(std::size(EXACTOS))]); break;
            case 4:
                for (char& c : base) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                r.push_back(base);
                break;
            default: r.push_back(base);
        }
    }
    return r;
}

void BM_LeerArchivo(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(cards::cargar_tabla_entidades(VELCARTA_CTY_DAT, VELCARTA_CTY_CSV).entidades());
}
BENCHMARK(BM_LeerArchivo)->Unit(benchmark::kMillisecond);

// One iteration looks every call up once.
void BM_Buscar100000(benchmark::State& state) {
    const cards::TablaEntidades tabla = cards::cargar_tabla_entidades(VELCARTA_CTY_DAT, VELCARTA_CTY_CSV);
    const std::vector<std::string> todas = llamadas();
    std::size_t halladas = 0;
    for (auto _ : state) {
        halladas = 0;
        for (const std::string& llamada : todas) {
            const auto e = tabla.buscar(llamada);
            halladas += e.has_value();
            benchmark::DoNotOptimize(e);
        }
    }
    state.counters["con_entidad"] = static_cast<double>(halladas);
}
BENCHMARK(BM_Buscar100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
