// Any bytes as a log: the reader reads what it can and never fails, and what
// it gives keeps its promises: names in upper case, names and values UTF-8,
// no CR left in a value, nothing much bigger than the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "adif/lector_adif.h"
#include "sistema/texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto qsos = cards::leer_adif_texto(
        std::string_view(reinterpret_cast<const char*>(data), size));
    std::size_t total = 0;
    for (const auto& q : qsos) {
        if (q.empty()) __builtin_trap();
        for (const auto& [nombre, valor] : q.campos()) {
            if (nombre.empty() || !cards::es_utf8_valido(nombre) || !cards::es_utf8_valido(valor))
                __builtin_trap();
            if (cards::mayusculas(nombre) != nombre) __builtin_trap();
            if (valor.find('\r') != std::string_view::npos) __builtin_trap();
            total += nombre.size() + valor.size();
        }
    }
    // Every byte read comes from the input; decoding Windows-1252 or UTF-16
    // at most triples it.
    if (total > 4 * size + 64) __builtin_trap();
    return 0;
}
