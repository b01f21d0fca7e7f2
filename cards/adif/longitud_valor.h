#pragma once
// Where the value after a field tag ends, when its declared length may count
// bytes, characters or line breaks otherwise than the log holds them. The
// functions here are static, as in etiquetas_adi.h.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "adif/etiquetas_adi.h"
#include "sistema/texto.h"

namespace cards::lectura {

// --- Where a value ends -------------------------------------------------------
//
// Writers disagree on what a length counts: UTF-8 bytes, characters, or
// single-byte code-page bytes, with a line break counted as written, as one,
// or as two (CR LF counted, then the file rewritten with LF). Each reading of
// the length gives a candidate end; the one that lands where the value
// visibly ends wins. A value never swallows a field tag, <EOR> or <EOH> that
// follows, yet may hold a whole tag with its value when its length covers both.

// A declared length that would make a value hold more field tags than this is
// wrong; the limit also keeps every value's look-ahead short.
inline constexpr std::size_t ETIQUETAS_DENTRO_MAXIMAS = 8;
// How far past a value we look for the next tag when judging where it ends.
inline constexpr std::size_t BLANCOS_MIRADOS = 256;

// Whether position c falls inside a CR LF or a UTF-8 character.
static inline bool parte_un_caracter(std::string_view d, std::size_t s, std::size_t c) {
    if (c <= s || c >= d.size()) return false;
    if (d[c - 1] == '\r' && d[c] == '\n') return true;
    if ((static_cast<unsigned char>(d[c]) & 0xC0) != 0x80) return false;
    for (std::size_t atras = 1; atras <= 3 && atras <= c - s; ++atras) {
        if ((static_cast<unsigned char>(d[c - atras]) & 0xC0) == 0x80) continue;
        return largo_utf8(d, c - atras) > atras;
    }
    return false;
}

struct Tramo {
    std::size_t fin = 0;        // the value is [s, fin)
    std::size_t siguiente = 0;  // where reading goes on
    bool llano = false;         // valid UTF-8 without CR: the bytes are the text
};

// What follows a value ending at c: 3 only blanks before the next tag or the
// end, 2 a blank and then text, 1 text glued to the value.
static inline int lo_que_sigue(std::string_view d, std::size_t c) {
    const std::size_t n = d.size();
    std::size_t k = c;
    const std::size_t limite = std::min(n, c + BLANCOS_MIRADOS);
    while (k < limite && es_blanco_ascii(d[k])) ++k;
    if (k == n) return 3;
    if (k == limite) return 2;
    Etiqueta t;
    if (d[k] == '<' && leer_etiqueta(d, k, t)) return 3;
    return k > c ? 2 : 1;
}

// The value at d[s] of declared length L that reads do not agree on; `crudo`
// is where L bytes end.
Tramo tramo_dudoso(std::string_view d, std::size_t s, std::uint64_t L, std::size_t crudo);

// The value at d[s] of declared length L: plain values are settled here,
// the rest weighed by tramo_dudoso.
static inline Tramo tramo_del_valor(std::string_view d, std::size_t s, std::uint64_t L) {
    const std::size_t crudo =
        s + static_cast<std::size_t>(std::min<std::uint64_t>(L, d.size() - s));
    bool alto = false;
    if (buscar_especial(d, s, crudo, alto) == crudo) {
        // Plain ASCII on one line with no '<': every reading of L agrees.
        if (!alto) return {crudo, crudo, true};
        // Other text whose declared bytes end right before the next tag: no
        // other reading can fit better.
        if (!parte_un_caracter(d, s, crudo) && lo_que_sigue(d, crudo) == 3)
            return {crudo, crudo, es_utf8_valido(d.substr(s, crudo - s))};
    }
    return tramo_dudoso(d, s, L, crudo);
}

}  // namespace cards::lectura
