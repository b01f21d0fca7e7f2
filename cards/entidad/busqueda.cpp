// Looking up a call sign in the table: exact calls, suffixes, call areas,
// locations and the longest prefix, in that order (see entidades.h).

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "entidad/entidades.h"
#include "sistema/texto.h"

namespace cards {

namespace {

// More parts than this is no call sign.
constexpr std::size_t PARTES_MAXIMAS = 8;

// Suffixes that say how or where the station works, not its entity: one
// letter (/P portable, /M mobile, /A, /B, /J...), QRP power and lighthouses.
// LH is also a Norwegian prefix, but after the call it always means a
// lighthouse: a station in Norway signs LA/call.
bool sufijo_ignorado(std::string_view parte) {
    if (parte.size() == 1) return !es_digito_ascii(parte[0]);
    return parte == "QRP" || parte == "QRPP" || parte == "LH";
}

// Maritime and aeronautical mobile: in no entity.
bool sufijo_sin_entidad(std::string_view parte) { return parte == "MM" || parte == "AM"; }

bool es_letra(char c) { return c >= 'A' && c <= 'Z'; }

// Shaped like a whole call: a digit with letters after it ("QB3W", "2E0ABC"),
// unlike a location prefix ("EA8", "KH6", "DL").
bool forma_de_indicativo(std::string_view s) {
    return s.size() >= 3 && es_letra(s.back()) && std::any_of(s.begin(), s.end(), es_digito_ascii);
}

// W3LPL with area 5 is W5LPL: the digit that ends the prefix is replaced (the
// last digit: the suffix is letters). A call without a digit takes it at its end.
std::string en_area(std::string_view llamada, char digito) {
    std::string r(llamada);
    const auto i = r.find_last_of("0123456789");
    if (i == std::string::npos)
        r += digito;
    else
        r[i] = digito;
    return r;
}

// FNV-1a: short keys, cheap to hash.
std::uint64_t huella(std::string_view s) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// Bits of the filter per key: about 3 % of absent keys get through.
constexpr std::size_t BITS_POR_CLAVE = 16;

}  // namespace

void TablaEntidades::Filtro::preparar(std::size_t claves) {
    std::size_t bits = 64;
    while (bits < claves * BITS_POR_CLAVE) bits *= 2;
    bits_.assign(bits / 64, 0);
    mascara_ = bits - 1;
}

// Two bits per key, from the two halves of its hash.
void TablaEntidades::Filtro::anadir(std::string_view clave) {
    const std::uint64_t h = huella(clave);
    for (const std::uint64_t b : {h & mascara_, (h >> 32) & mascara_}) bits_[b / 64] |= std::uint64_t{1} << (b % 64);
}

bool TablaEntidades::Filtro::puede_estar(std::string_view clave) const {
    if (bits_.empty()) return false;
    const std::uint64_t h = huella(clave);
    const std::uint64_t a = h & mascara_;
    const std::uint64_t b = (h >> 32) & mascara_;
    return (bits_[a / 64] >> (a % 64) & 1) && (bits_[b / 64] >> (b % 64) & 1);
}

const TablaEntidades::Coincidencia* TablaEntidades::prefijo_mas_largo(std::string_view texto) const {
    for (std::size_t n = std::min(texto.size(), largo_maximo_); n > 0; --n) {
        const std::string_view prefijo = texto.substr(0, n);
        if (!filtro_prefijos_.puede_estar(prefijo)) continue;
        if (const auto i = prefijos_.find(prefijo); i != prefijos_.end()) return &i->second;
    }
    return nullptr;
}

const TablaEntidades::Coincidencia* TablaEntidades::exacto(std::string_view indicativo) const {
    if (!filtro_exactos_.puede_estar(indicativo)) return nullptr;
    const auto i = exactos_.find(indicativo);
    return i == exactos_.end() ? nullptr : &i->second;
}

std::optional<Entidad> TablaEntidades::entidad(const Coincidencia* c) const {
    if (!c) return std::nullopt;
    Entidad e = entidades_[c->entidad];
    if (c->cq) e.cq = c->cq;
    if (c->itu) e.itu = c->itu;
    if (c->continente[0]) e.continente.assign(c->continente, 2);
    return e;
}

std::optional<Entidad> TablaEntidades::por_dxcc(int dxcc) const {
    // A few hundred entities: a scan costs less than keeping an index, and
    // callers that ask often (the bureau's order) remember the answer.
    if (dxcc <= 0) return std::nullopt;
    for (const Entidad& e : entidades_)
        if (e.dxcc == dxcc) return e;
    return std::nullopt;
}

std::optional<Entidad> TablaEntidades::buscar(std::string_view indicativo) const {
    std::string llamada(recortar(indicativo));
    for (char& c : llamada) c = mayuscula_ascii(c);
    if (llamada.empty()) return std::nullopt;
    if (const Coincidencia* c = exacto(llamada)) return entidad(c);

    // The parts between slashes; empty ones ("W1AW//P") do not count.
    std::array<std::string_view, PARTES_MAXIMAS> partes;
    std::size_t n = 0;
    const std::string_view todo = llamada;
    for (std::size_t inicio = 0; inicio <= todo.size();) {
        std::size_t barra = todo.find('/', inicio);
        if (barra == std::string_view::npos) barra = todo.size();
        if (barra > inicio) {
            if (n == PARTES_MAXIMAS) return std::nullopt;
            partes[n++] = todo.substr(inicio, barra - inicio);
        }
        inicio = barra + 1;
    }
    if (n == 0) return std::nullopt;
    if (n == 1) return entidad(prefijo_mas_largo(partes[0]));

    // What follows the first part: suffixes, an area digit or a location.
    std::array<std::string_view, PARTES_MAXIMAS> quedan;
    std::size_t m = 0;
    quedan[m++] = partes[0];
    for (std::size_t i = 1; i < n; ++i) {
        if (sufijo_sin_entidad(partes[i])) return std::nullopt;
        if (!sufijo_ignorado(partes[i])) quedan[m++] = partes[i];
    }
    if (m < n) {
        std::string reducida(quedan[0]);
        for (std::size_t i = 1; i < m; ++i) (reducida += '/') += quedan[i];
        if (const Coincidencia* c = exacto(reducida)) return entidad(c);
    }

    // The call itself and the places it names; the last lone digit is the area.
    std::array<std::string_view, PARTES_MAXIMAS> lugares;
    std::size_t k = 0;
    char area = 0;
    for (std::size_t i = 0; i < m; ++i) {
        if (i > 0 && quedan[i].size() == 1 && es_digito_ascii(quedan[i][0]))
            area = quedan[i][0];
        else
            lugares[k++] = quedan[i];
    }
    if (k == 1) return entidad(area ? prefijo_mas_largo(en_area(lugares[0], area)) : prefijo_mas_largo(lugares[0]));

    // Several parts: the location is the one the file lists as a prefix, else
    // the one not shaped like a call, else the shortest, else the first (where
    // a location is usually written).
    std::size_t elegido = 0;
    const auto mejor = [&](std::string_view a, std::string_view b) {
        const bool prefijo_a = filtro_prefijos_.puede_estar(a) && prefijos_.find(a) != prefijos_.end();
        const bool prefijo_b = filtro_prefijos_.puede_estar(b) && prefijos_.find(b) != prefijos_.end();
        if (prefijo_a != prefijo_b) return prefijo_a;
        const bool forma_a = forma_de_indicativo(a);
        const bool forma_b = forma_de_indicativo(b);
        if (forma_a != forma_b) return !forma_a;
        return a.size() < b.size();
    };
    for (std::size_t i = 1; i < k; ++i)
        if (mejor(lugares[i], lugares[elegido])) elegido = i;
    return entidad(prefijo_mas_largo(lugares[elegido]));
}

}  // namespace cards
