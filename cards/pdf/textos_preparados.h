#pragma once
// Texts ready to draw, kept by font and text: field values repeat from card
// to card, and splitting them into runs and shaping them is the costly part.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/contenido.h"

namespace cards::pdf {

class CaraFuente;
class FuenteDocumento;

class TextosPreparados {
public:
    // A run ready to draw: codes of a standard font, or shaped glyphs of an
    // embedded one.
    struct TramoListo {
        int estandar = -1;
        std::uint32_t recurso = 0;
        std::string codigos;
        std::vector<Contenido::Glifo> glifos;
        float final = 0;
    };
    struct TextoListo {
        std::vector<TramoListo> tramos;
        std::u32string sin_glifo;
    };

    // The runs of `utf8` in the font set: standard font `fuente`, or `cara`
    // (and then `fuente` is -1). A face met for the first time is added to
    // `incrustadas`, the document's embedded fonts, whose k-th is resource
    // F(15+k), after the standard ones.
    const TextoListo& preparar(std::string_view utf8, int fuente, const std::shared_ptr<const CaraFuente>& cara,
                               std::vector<std::unique_ptr<FuenteDocumento>>& incrustadas);

private:
    // Texts that need runs or shaping, as they were prepared: field values
    // repeat from card to card, and shaping is the costly part.
    using Listos = std::unordered_map<std::string, TextoListo>;
    Listos listos_;
    std::string clave_;
    static constexpr std::size_t LISTOS_MAX = 16384;
    // The texts last found, by their key's hash: a text that comes back on
    // every card (a label, a band, a mode) is found here without walking the
    // table, whose nodes are spread over memory.
    struct Reciente {
        std::size_t hash = 0;
        const Listos::value_type* par = nullptr;
    };
    std::array<Reciente, 1024> recientes_{};
};

}  // namespace cards::pdf
