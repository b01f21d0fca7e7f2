#include "qso.h"

namespace cards {

Qso::Qso(std::initializer_list<Campo> campos) {
    for (const auto& c : campos) set(c.first, c.second);
}

std::string_view Qso::get(std::string_view nombre) const {
    for (const auto& c : campos_)
        if (c.first == nombre) return c.second;
    return {};
}

bool Qso::contiene(std::string_view nombre) const {
    for (const auto& c : campos_)
        if (c.first == nombre) return true;
    return false;
}

void Qso::set(std::string nombre, std::string valor) {
    for (auto& c : campos_) {
        if (c.first == nombre) {
            c.second = std::move(valor);
            return;
        }
    }
    campos_.emplace_back(std::move(nombre), std::move(valor));
}

}  // namespace cards
