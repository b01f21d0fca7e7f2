// Any bytes as a log: the reader reads what it can and never fails.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "adif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto qsos = cards::leer_adif_texto(
        std::string_view(reinterpret_cast<const char*>(data), size));
    std::size_t total = 0;
    for (const auto& q : qsos)
        for (const auto& [nombre, valor] : q.campos()) total += nombre.size() + valor.size();
    // Every byte read comes from the input; a record cannot outgrow it much.
    if (total > 4 * size + 64) __builtin_trap();
    return 0;
}
