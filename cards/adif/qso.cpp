#include "adif/qso.h"

#include <cstring>

namespace cards {

Qso::Qso(std::initializer_list<Campo> campos) {
    for (const auto& c : campos) set(c.first, c.second);
}

Qso Qso::de_campos_unicos(const std::vector<Campo>& campos) {
    std::size_t bytes = 0;
    for (const auto& c : campos) bytes += c.first.size() + c.second.size();
    Qso q;
    q.llenar(campos.size(), bytes, [&](std::size_t k) { return CampoVisto(campos[k].first, campos[k].second); });
    return q;
}

namespace {

std::size_t suma_de_tamanos(const std::vector<Qso::CampoVisto>& campos) {
    std::size_t bytes = 0;
    for (const auto& c : campos) bytes += c.first.size() + c.second.size();
    return bytes;
}

// The field whose name is `nombre` among n fields bounded by `limites` (of
// type L, 16 or 32 bits a bound) in text t; n when none. Names of the same
// length usually differ in their first byte: that is checked before the rest.
template <typename L>
std::size_t buscar_en(const char* limites, std::size_t n, const char* t, std::string_view nombre) {
    const std::size_t largo = nombre.size();
    const char primero = largo > 0 ? nombre[0] : '\0';
    std::size_t inicio = 0;
    for (std::size_t k = 0; k < n; ++k) {
        L l[2];
        std::memcpy(l, limites + k * sizeof l, sizeof l);
        if (l[0] - inicio == largo && (largo == 0 || (t[inicio] == primero &&
                                                      std::memcmp(t + inicio + 1, nombre.data() + 1, largo - 1) == 0)))
            return k;
        inicio = l[1];
    }
    return n;
}

// The field whose name has number `numero` among n fields bounded by
// `limites` (of type L, 16 or 32 bits a bound); n when none.
template <typename L>
std::size_t numero_en(const char* limites, std::size_t n, std::uint16_t numero) {
    for (std::size_t k = 0; k < n; ++k) {
        L l[2];
        std::memcpy(l, limites + k * sizeof l, sizeof l);
        if (l[0] == numero) return k;
    }
    return n;
}

}  // namespace

std::size_t Qso::buscar(std::string_view nombre) const {
    if (!bloque_) return 0;
    const Cabecera c = cabecera();
    const std::size_t n = c.campos();
    const char* limites = bloque() + sizeof(Cabecera);
    const bool anchos = c.ancho_limite() == sizeof(Limites);
    if (!c.en_texto()) {
        // A name the registry does not hold is in no numbered record.
        const std::uint16_t numero = nombres_campo::buscar(nombre);
        if (numero == nombres_campo::SIN_NUMERO) return n;
        return buscar_numero(numero);
    }
    const char* t = limites + n * c.ancho_limite();
    return anchos ? buscar_en<std::uint32_t>(limites, n, t, nombre) : buscar_en<std::uint16_t>(limites, n, t, nombre);
}

std::size_t Qso::buscar_numero(std::uint16_t numero) const {
    const Cabecera c = cabecera();
    const char* limites = bloque() + sizeof(Cabecera);
    return c.ancho_limite() == sizeof(Limites) ? numero_en<std::uint32_t>(limites, c.campos(), numero)
                                               : numero_en<std::uint16_t>(limites, c.campos(), numero);
}

std::string_view Qso::get(const NombreCampo& nombre) const {
    if (!bloque_) return {};
    // A name the registry holds is found by its number; one it could not
    // keep is only ever in records that hold their names.
    const std::size_t k = cabecera().en_texto()                          ? buscar(nombre.nombre())
                          : nombre.numero() != nombres_campo::SIN_NUMERO ? buscar_numero(nombre.numero())
                                                                         : size();
    return k == size() ? std::string_view() : campo(k).second;
}

std::string_view Qso::get(std::string_view nombre) const {
    const std::size_t k = buscar(nombre);
    if (k == size()) return {};
    return campo(k).second;
}

bool Qso::contiene(std::string_view nombre) const { return buscar(nombre) < size(); }

void Qso::set(std::string nombre, std::string valor) {
    const std::size_t k = buscar(nombre);
    if (k == size()) {
        anadir_unico(nombre, valor);
        return;
    }
    // The record is rebuilt with the new value in its place.
    std::vector<CampoVisto> campos(this->campos().begin(), this->campos().end());
    campos[k].second = valor;
    Qso nuevo;
    nuevo.llenar(campos.size(), suma_de_tamanos(campos), [&](std::size_t j) { return campos[j]; });
    std::swap(bloque_, nuevo.bloque_);
}

void Qso::anadir_unico(std::string_view nombre, std::string_view valor) {
    std::vector<CampoVisto> campos(this->campos().begin(), this->campos().end());
    campos.emplace_back(nombre, valor);
    Qso nuevo;
    nuevo.llenar(campos.size(), suma_de_tamanos(campos), [&](std::size_t j) { return campos[j]; });
    std::swap(bloque_, nuevo.bloque_);
}

std::size_t Qso::memoria() const { return tamano_del_bloque(); }

}  // namespace cards
