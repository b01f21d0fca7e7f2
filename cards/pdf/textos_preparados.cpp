/*
 * Turns a text into drawable runs once and returns the stored result when the same font and text
 * come back. A lookup tries a small direct-mapped array first, then the full table, and only then
 * cuts and shapes. Stored runs hold resource numbers taken from positions in `incrustadas`, so
 * every call needs the same list, with its order kept.
 */
#include "pdf/textos_preparados.h"

#include <functional>
#include <utility>

#include "pdf/fuentes_estandar.h"
#include "pdf/fuentes_estandar_pdf.h"
#include "pdf/fuentes_incrustadas.h"
#include "pdf/tramos.h"
#include "sistema/texto.h"

namespace cards::pdf {

// The reference lasts until a later call empties the table, so use it before preparing another
// text.
const TextosPreparados::TextoListo& TextosPreparados::preparar(std::string_view utf8, int fuente,
                                                               const std::shared_ptr<const CaraFuente>& cara,
                                                               std::vector<std::unique_ptr<FuenteDocumento>>& incrustadas) {
    clave_.assign(reinterpret_cast<const char*>(&fuente), sizeof fuente);
    const CaraFuente* p = cara.get();
    clave_.append(reinterpret_cast<const char*>(&p), sizeof p);
    clave_.append(utf8);
    const std::size_t hash = std::hash<std::string>{}(clave_);
    Reciente& reciente = recientes_[hash % recientes_.size()];
    // Different texts can share a slot, so the whole key is compared after the hash.
    if (reciente.par && reciente.hash == hash && reciente.par->first == clave_) return reciente.par->second;
    if (auto it = listos_.find(clave_); it != listos_.end()) {
        reciente = {hash, &*it};
        return it->second;
    }
    if (listos_.size() >= LISTOS_MAX) {
        // Both go together: the recent entries point into the table's nodes.
        listos_.clear();
        recientes_.fill({});
    }
    TextoListo listo;
    std::string u;
    for (const auto& t : cortar_en_tramos(utf8, fuente, cara, &listo.sin_glifo)) {
        TramoListo r;
        if (t.cara) {
            std::size_t k = 0;
            while (k < incrustadas.size() && &incrustadas[k]->cara() != t.cara.get()) ++k;
            if (k == incrustadas.size()) incrustadas.push_back(std::make_unique<FuenteDocumento>(t.cara));
            incrustadas[k]->preparar(t.texto, r.glifos, r.final);
            // Resource numbers start at 1 and the standard fonts come first: with 14 of them, the
            // first embedded face is 15.
            r.recurso = static_cast<std::uint32_t>(FUENTES_ESTANDAR.size() + k + 1);
        } else {
            u.clear();
            for (char32_t ch : t.texto) anadir_utf8(u, ch);
            convertir_estandar(u, t.estandar, r.codigos);
            r.estandar = t.estandar;
        }
        listo.tramos.push_back(std::move(r));
    }
    // Growing an unordered_map does not move its nodes, so this address stays good until the table
    // is cleared.
    const auto& par = *listos_.emplace(clave_, std::move(listo)).first;
    reciente = {hash, &par};
    return par.second;
}

}  // namespace cards::pdf
