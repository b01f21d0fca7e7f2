#include "adif/nombres_campo.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace cards::nombres_campo {

namespace {

// Bounds that keep a hostile log (millions of invented names) from growing
// the registry without end: past them its names live in its records.
constexpr std::size_t NOMBRES_MAXIMOS = 32768;
constexpr std::size_t LARGO_MAXIMO = 255;
constexpr std::size_t RANURAS = 2 * NOMBRES_MAXIMOS;  // a power of two, half empty at most
constexpr std::size_t TROZO_TEXTO = 64 * 1024;

struct Entrada {
    const char* texto;
    std::uint32_t largo;
};

std::uint64_t dispersion(std::string_view s) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    std::size_t k = 0;
    for (; k + 8 <= s.size(); k += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + k, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    std::uint64_t w = 0;
    if (k < s.size()) std::memcpy(&w, s.data() + k, s.size() - k);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

// Lookups read the slots without a lock: a slot holds number + 1 once the
// entry it names is complete (stored with release, read with acquire).
// Additions take the lock.
struct Registro {
    std::array<std::atomic<std::uint16_t>, RANURAS> ranuras{};
    std::array<Entrada, NOMBRES_MAXIMOS> entradas{};
    std::size_t cuantos = 0;                       // under the lock
    std::vector<std::unique_ptr<char[]>> textos;  // under the lock
    std::size_t libre = 0;                         // bytes left in textos.back()

    // The slot holding `nombre`, or the empty slot where it would go.
    std::size_t ranura(std::string_view nombre, std::uint16_t& valor) const {
        std::size_t r = static_cast<std::size_t>(dispersion(nombre)) & (RANURAS - 1);
        for (;;) {
            valor = ranuras[r].load(std::memory_order_acquire);
            if (valor == 0) return r;
            const Entrada& e = entradas[valor - 1];
            if (e.largo == nombre.size() && std::memcmp(e.texto, nombre.data(), nombre.size()) == 0) return r;
            r = (r + 1) & (RANURAS - 1);
        }
    }

    const char* guardar(std::string_view nombre) {
        if (textos.empty() || libre < nombre.size()) {
            textos.push_back(std::make_unique<char[]>(TROZO_TEXTO));
            libre = TROZO_TEXTO;
        }
        char* destino = textos.back().get() + (TROZO_TEXTO - libre);
        std::memcpy(destino, nombre.data(), nombre.size());
        libre -= nombre.size();
        return destino;
    }
};

// Static storage starts zeroed: the tables take memory only as they fill.
constinit Registro registro_global;

Registro& registro() { return registro_global; }

// Apart from the registry: a mutex cannot be built at compile time everywhere.
std::mutex& cerrojo() {
    static std::mutex m;
    return m;
}

}  // namespace

std::uint16_t buscar(std::string_view nombre) {
    if (nombre.size() > LARGO_MAXIMO) return SIN_NUMERO;
    std::uint16_t valor = 0;
    registro().ranura(nombre, valor);
    return valor == 0 ? SIN_NUMERO : static_cast<std::uint16_t>(valor - 1);
}

std::uint16_t numero(std::string_view nombre) {
    if (nombre.size() > LARGO_MAXIMO) return SIN_NUMERO;
    Registro& r = registro();
    std::uint16_t valor = 0;
    r.ranura(nombre, valor);
    if (valor != 0) return static_cast<std::uint16_t>(valor - 1);
    const std::lock_guard<std::mutex> bloqueo(cerrojo());
    // Another thread may have added it meanwhile.
    const std::size_t libre = r.ranura(nombre, valor);
    if (valor != 0) return static_cast<std::uint16_t>(valor - 1);
    const std::size_t n = r.cuantos;
    if (n == NOMBRES_MAXIMOS) return SIN_NUMERO;
    r.entradas[n] = {r.guardar(nombre), static_cast<std::uint32_t>(nombre.size())};
    r.cuantos = n + 1;
    r.ranuras[libre].store(static_cast<std::uint16_t>(n + 1), std::memory_order_release);
    return static_cast<std::uint16_t>(n);
}

std::string_view nombre(std::uint16_t numero) {
    const Entrada& e = registro().entradas[numero];
    return {e.texto, e.largo};
}

}  // namespace cards::nombres_campo
