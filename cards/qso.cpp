/*
 * Stores a record's fields as one string of names and values back to back, with a list of end
 * offsets to cut it up. Lookups go through buscar, and writes must keep text and offsets in step:
 * CALL=EA1, BAND=40M is "CALLEA1BAND40M" with {4, 7} and {11, 14}.
 */
#include "qso.h"

#include <cstring>

namespace cards {

Qso::Qso(std::initializer_list<Campo> campos) {
    // Going through set means a repeated name keeps its first place and takes the last value.
    for (const auto& c : campos) set(c.first, c.second);
}

Qso Qso::de_campos_unicos(const std::vector<Campo>& campos) {
    std::size_t bytes = 0;
    for (const auto& c : campos) bytes += c.first.size() + c.second.size();
    Qso q;
    // Sizes are summed first so that the appends below do not reallocate.
    q.reserve(campos.size(), bytes);
    for (const auto& c : campos) q.anadir_unico(c.first, c.second);
    return q;
}

std::size_t Qso::buscar(std::string_view nombre) const {
    const char* t = texto_.data();
    std::size_t inicio = 0;
    for (std::size_t k = 0; k < limites_.size(); ++k) {
        const Limites& l = limites_[k];
        // Lengths are compared first, so memcmp stays within the stored name.
        if (l.fin_nombre - inicio == nombre.size() &&
            std::memcmp(t + inicio, nombre.data(), nombre.size()) == 0)
            return k;
        inicio = l.fin_valor;
    }
    // The field count stands for "not found"; callers test for it before indexing.
    return limites_.size();
}

std::string_view Qso::get(std::string_view nombre) const {
    const std::size_t k = buscar(nombre);
    // A missing field and one with an empty value read the same here; contiene tells them apart.
    if (k == limites_.size()) return {};
    const Limites& l = limites_[k];
    return std::string_view(texto_).substr(l.fin_nombre, l.fin_valor - l.fin_nombre);
}

bool Qso::contiene(std::string_view nombre) const { return buscar(nombre) < limites_.size(); }

void Qso::set(std::string nombre, std::string valor) {
    const std::size_t k = buscar(nombre);
    if (k == limites_.size()) {
        anadir_unico(nombre, valor);
        return;
    }
    // The value is replaced in place; the fields after it move.
    Limites& l = limites_[k];
    const std::size_t viejo = l.fin_valor - l.fin_nombre;
    texto_.replace(l.fin_nombre, viejo, valor);
    // Setting CALL to EA1ABC in the example above turns {4, 7}, {11, 14} into {4, 10}, {14, 17}.
    // Field k keeps its fin_nombre, as its name does not move.
    for (std::size_t j = k; j < limites_.size(); ++j) {
        limites_[j].fin_valor = static_cast<std::uint32_t>(limites_[j].fin_valor - viejo + valor.size());
        if (j > k)
            limites_[j].fin_nombre = static_cast<std::uint32_t>(limites_[j].fin_nombre - viejo + valor.size());
    }
}

void Qso::anadir_unico(std::string_view nombre, std::string_view valor) {
    texto_.append(nombre);
    const std::size_t fin_nombre = texto_.size();
    texto_.append(valor);
    limites_.push_back({static_cast<std::uint32_t>(fin_nombre), static_cast<std::uint32_t>(texto_.size())});
}

std::size_t Qso::memoria() const {
    // Text short enough for the string's own buffer takes no heap.
    const char* propio = reinterpret_cast<const char*>(&texto_);
    const bool dentro = texto_.data() >= propio && texto_.data() < propio + sizeof texto_;
    const std::size_t texto = dentro ? 0 : texto_.capacity() + 1;
    return texto + limites_.capacity() * sizeof(Limites);
}

}  // namespace cards
