#pragma once
// Reading the tags of an ADI log, <NAME:length:type>, <EOR> and <EOH>, from
// its bytes: the reader's innermost loop, so everything here is inline. The
// functions are static: each reading file gets its own copy, which the
// compiler inlines as freely as when they were local to one file.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "adif/nombres_campo.h"
#include "sistema/texto.h"

namespace cards::lectura {

// A '<' followed by more than this many name bytes is text, not a tag; this
// also bounds the work spent on each stray '<'.
inline constexpr std::size_t NOMBRE_MAXIMO = 128;
inline constexpr std::size_t DIGITOS_MAXIMOS = 32;
inline constexpr std::size_t TIPO_MAXIMO = 8;
// Lengths beyond this are taken as "to the end of the file".
inline constexpr std::uint64_t LONGITUD_SATURADA = std::uint64_t{1} << 62;
inline constexpr std::size_t NINGUNO = static_cast<std::size_t>(-1);

// Bytes of a tag's name: those that end it, and those that make it need
// upper-casing or decoding.
inline constexpr unsigned char FIN_DE_NOMBRE = 1;
inline constexpr unsigned char NO_MAYUSCULA = 2;
inline constexpr std::array<unsigned char, 256> EN_NOMBRE = [] {
    std::array<unsigned char, 256> t{};
    for (std::size_t c = 0; c < 0x20; ++c) t[c] = FIN_DE_NOMBRE;
    t[0x7F] = t['<'] = t['>'] = t[':'] = FIN_DE_NOMBRE;
    for (std::size_t c = 'a'; c <= 'z'; ++c) t[c] = NO_MAYUSCULA;
    for (std::size_t c = 0x80; c < 0x100; ++c) t[c] = NO_MAYUSCULA;
    return t;
}();

// First byte of d[k, fin) that is '<', CR or LF, or fin. alto tells whether a
// byte of 0x80 or more stands before it.
static inline std::size_t buscar_especial(std::string_view d, std::size_t k, std::size_t fin, bool& alto) {
    // Eight bytes at a time while none is '<', CR or LF; a word that holds
    // one is looked at byte by byte below.
    constexpr std::uint64_t UNOS = 0x0101010101010101u;
    constexpr std::uint64_t ALTOS = 0x8080808080808080u;
    const auto tiene_cero = [](std::uint64_t v) { return (v - UNOS) & ~v & ALTOS; };
    if constexpr (std::endian::native == std::endian::little) {
        // A short value: one word, its bytes past fin masked out. A borrow
        // only runs towards later bytes, so a '<', CR or LF past fin cannot
        // show up before it.
        if (k < fin && fin - k < 8 && d.size() - k >= 8) {
            std::uint64_t w;
            std::memcpy(&w, d.data() + k, 8);
            const std::uint64_t dentro = (std::uint64_t{1} << (8 * (fin - k))) - 1;
            if (((tiene_cero(w ^ (UNOS * '<')) | tiene_cero(w ^ (UNOS * '\r')) |
                  tiene_cero(w ^ (UNOS * '\n'))) &
                 dentro) == 0) {
                alto |= (w & dentro & ALTOS) != 0;
                return fin;
            }
        }
    }
    std::uint64_t altos = 0;
    for (; k + 8 <= fin; k += 8) {
        std::uint64_t w;
        std::memcpy(&w, d.data() + k, 8);
        if (tiene_cero(w ^ (UNOS * '<')) | tiene_cero(w ^ (UNOS * '\r')) |
            tiene_cero(w ^ (UNOS * '\n')))
            break;
        altos |= w;
    }
    alto |= (altos & ALTOS) != 0;
    for (; k < fin; ++k) {
        const auto c = static_cast<unsigned char>(d[k]);
        if (c == '<' || c == '\r' || c == '\n') return k;
        alto |= c >= 0x80;
    }
    return fin;
}

// End of a tag's name that starts at d[k]: the first control character, '<',
// '>' or ':', looking no further than fin. en_mayusculas tells whether the
// name is ASCII without lower case.
static inline std::size_t buscar_fin_de_nombre(std::string_view d, std::size_t k, std::size_t fin,
                                 bool& en_mayusculas) {
    unsigned char marcas = 0;
    for (; k < fin; ++k) {
        const unsigned char m = EN_NOMBRE[static_cast<unsigned char>(d[k])];
        if (m & FIN_DE_NOMBRE) break;
        marcas |= m;
    }
    en_mayusculas = (marcas & NO_MAYUSCULA) == 0;
    return k;
}

static inline bool es_alfanumerico(char c) {
    return es_digito_ascii(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Length of the well-formed UTF-8 sequence at d[k], or 0.
static inline std::size_t largo_utf8(std::string_view d, std::size_t k) {
    const auto b = static_cast<unsigned char>(d[k]);
    std::size_t largo = 0;
    if (b >= 0xC2 && b <= 0xDF)
        largo = 2;
    else if (b >= 0xE0 && b <= 0xEF)
        largo = 3;
    else if (b >= 0xF0 && b <= 0xF4)
        largo = 4;
    if (largo == 0 || k + largo > d.size()) return 0;
    return es_utf8_valido(d.substr(k, largo)) ? largo : 0;
}

enum class Clase : unsigned char { campo, fin_registro, fin_cabecera, otra };

struct Etiqueta {
    std::size_t nombre = 0;      // first byte of the trimmed name
    std::size_t nombre_fin = 0;  // just past it
    std::size_t fin = 0;         // just past '>'
    std::uint64_t longitud = 0;
    Clase clase = Clase::otra;
    bool en_mayusculas = false;  // the name is ASCII without lower case
};

static inline bool leer_resto_de_etiqueta(std::string_view d, std::size_t a, std::size_t b, std::size_t j,
                            Etiqueta& t);

// Reads the tag that opens at d[i] == '<': <NAME>, <NAME:digits> or
// <NAME:digits:type>, NAME being any run of bytes other than '<', '>', ':'
// and control characters. False when the '<' opens no such tag.
static inline bool leer_etiqueta(std::string_view d, std::size_t i, Etiqueta& t) {
    const std::size_t n = d.size();
    const std::size_t j = buscar_fin_de_nombre(d, i + 1, std::min(n, i + 1 + NOMBRE_MAXIMO),
                                               t.en_mayusculas);
    if (j >= n || (d[j] != '>' && d[j] != ':')) return false;
    std::size_t a = i + 1;
    std::size_t b = j;
    while (a < b && d[a] == ' ') ++a;
    while (b > a && d[b - 1] == ' ') --b;
    if (a == b) return false;
    return leer_resto_de_etiqueta(d, a, b, j, t);
}

// The rest of a tag whose name is d[a, b), d[j] being the ':' or '>' after it.
static inline bool leer_resto_de_etiqueta(std::string_view d, std::size_t a, std::size_t b, std::size_t j,
                            Etiqueta& t) {
    const std::size_t n = d.size();
    t.nombre = a;
    t.nombre_fin = b;
    const std::string_view nombre = d.substr(a, b - a);
    if (d[j] == '>') {
        t.fin = j + 1;
        t.longitud = 0;
        t.clase = igual_sin_caso_ascii(nombre, "EOR")   ? Clase::fin_registro
                  : igual_sin_caso_ascii(nombre, "EOH") ? Clase::fin_cabecera
                                                  : Clase::otra;
        return true;
    }
    std::size_t k = j + 1;
    std::uint64_t longitud = 0;
    const std::size_t tope = std::min(n, k + DIGITOS_MAXIMOS);
    while (k < tope && es_digito_ascii(d[k])) {
        longitud = std::min(longitud * 10 + static_cast<unsigned>(d[k] - '0'), LONGITUD_SATURADA);
        ++k;
    }
    if (k == j + 1 || k >= n) return false;
    if (d[k] == ':') {
        const std::size_t tipo = ++k;
        while (k < n && k - tipo <= TIPO_MAXIMO && es_alfanumerico(d[k])) ++k;
        if (k >= n || k - tipo > TIPO_MAXIMO) return false;
    }
    if (d[k] != '>') return false;
    t.fin = k + 1;
    t.longitud = longitud;
    t.clase = igual_sin_caso_ascii(nombre, "EOR")   ? Clase::fin_registro
              : igual_sin_caso_ascii(nombre, "EOH") ? Clase::fin_cabecera
                                              : Clase::campo;
    return true;
}

// The usual field tag, <NAME:digits> with up to four digits, whose name
// (`largo` bytes at d[p + 1], then ':') is one the reader expected: a field,
// for such names are only ever field names. False for anything else, which
// leer_resto_de_etiqueta then reads.
static inline bool leer_campo_previsto(std::string_view d, std::size_t p, std::size_t largo, Etiqueta& t) {
    const std::size_t digitos = p + 2 + largo;
    const std::size_t tope = std::min(d.size(), digitos + 4);
    std::size_t k = digitos;
    std::uint64_t longitud = 0;
    while (k < tope && es_digito_ascii(d[k])) longitud = longitud * 10 + static_cast<unsigned>(d[k++] - '0');
    if (k == digitos || k >= d.size() || d[k] != '>') return false;
    t.nombre = p + 1;
    t.nombre_fin = p + 1 + largo;
    t.fin = k + 1;
    t.longitud = longitud;
    t.clase = Clase::campo;
    return true;
}

// The names of the fields of the last records, by the field before them. A
// log's records usually name the same fields in the same order, some of them
// now and then left out; a field tag that starts with the name expected after
// the field before it and a ':' needs no look at each byte of its name. Only
// names that read the same either way are kept: upper case, no blanks around
// them.
class NombresPrevistos {
public:
    // Where the name expected first in a record is kept.
    static constexpr std::size_t PRIMERA = 0;
    // Where the name expected after a field named with `numero` is kept
    // (a place no name is kept at when the name has no number).
    static std::size_t tras(std::uint16_t numero) {
        return numero == nombres_campo::SIN_NUMERO ? PLAZAS : 1 + (numero & (PLAZAS - 2));
    }

    // Length of the name expected for the k-th field when the tag at d[p]
    // starts with it, else 0.
    std::size_t coincide(std::string_view d, std::size_t p, std::size_t k) const {
        if (k >= PLAZAS) return 0;
        const std::size_t largo = largos_[k];
        if (largo == 0 || d.size() - p <= largo + 1) return 0;
        if (d[p + 1 + largo] != ':') return 0;
        // Eight bytes at a time; the last word may overlap the one before.
        const char* a = d.data() + p + 1;
        const char* b = nombres_[k].data();
        if (largo < 8) {
            // Most names are 4 to 7 bytes: two words that may overlap.
            if (largo < 4) return std::memcmp(a, b, largo) == 0 ? largo : 0;
            std::uint32_t x1, y1, x2, y2;
            std::memcpy(&x1, a, 4);
            std::memcpy(&y1, b, 4);
            std::memcpy(&x2, a + largo - 4, 4);
            std::memcpy(&y2, b + largo - 4, 4);
            return ((x1 ^ y1) | (x2 ^ y2)) == 0 ? largo : 0;
        }
        std::uint64_t x, y, diferencia = 0;
        for (std::size_t j = 0; j + 8 < largo; j += 8) {
            std::memcpy(&x, a + j, 8);
            std::memcpy(&y, b + j, 8);
            diferencia |= x ^ y;
        }
        std::memcpy(&x, a + largo - 8, 8);
        std::memcpy(&y, b + largo - 8, 8);
        diferencia |= x ^ y;
        return diferencia == 0 ? largo : 0;
    }

    // The field tag at d[p], read as t, whose name has `numero` in the
    // registry, is now the one expected for the k-th field.
    void recordar(std::string_view d, std::size_t p, std::size_t k, const Etiqueta& t, std::uint16_t numero) {
        if (k >= PLAZAS) return;
        const std::size_t largo = t.nombre_fin - t.nombre;
        if (!t.en_mayusculas || t.nombre != p + 1 || largo > LARGO_MAXIMO ||
            d[t.nombre_fin] != ':') {
            largos_[k] = 0;
            return;
        }
        std::memcpy(nombres_[k].data(), d.data() + t.nombre, largo);
        largos_[k] = static_cast<unsigned char>(largo);
        numeros_[k] = numero;
    }

    // The registry's number of the name expected for the k-th field.
    std::uint16_t numero(std::size_t k) const { return numeros_[k]; }

private:
    // The first field's place and 64 more, by the low bits of a number.
    static constexpr std::size_t PLAZAS = 65;
    static constexpr std::size_t LARGO_MAXIMO = 32;
    std::array<std::array<char, LARGO_MAXIMO>, PLAZAS> nombres_{};
    std::array<unsigned char, PLAZAS> largos_{};
    std::array<std::uint16_t, PLAZAS> numeros_{};
};

}  // namespace cards::lectura
