#pragma once
// Text helpers shared by the core: everything is UTF-8 in memory.

#include <string>
#include <string_view>

namespace cards {

// Unicode upper case (full case mapping, "ß" becomes "SS"); ASCII fast path.
std::string mayusculas(std::string_view utf8);

// Whether the bytes are well-formed UTF-8.
bool es_utf8_valido(std::string_view bytes);

// Decodes UTF-8 into code points; ill-formed bytes become U+FFFD.
std::u32string a_utf32(std::string_view utf8);
std::string a_utf8(std::u32string_view texto);
void anadir_utf8(std::string& destino, char32_t cp);

// Windows-1252: the character of a byte (the five bytes it leaves undefined
// keep their own code points, like ISO-8859-1), and the byte of a character,
// or -1 when the code page lacks it (control characters included).
char32_t desde_cp1252(unsigned char byte);
int a_cp1252(char32_t cp);


// A zero asking for its slashed form: U+0030 U+FE00, Unicode's variation
// sequence for it. Where a font has no such form the slashed zero is "Ø".
inline constexpr std::string_view CERO_CON_BARRA = "0\xEF\xB8\x80";
inline constexpr char32_t SELECTOR_CERO_CON_BARRA = 0xFE00;
inline constexpr std::string_view CERO_TACHADO_RESPALDO = "\xC3\x98";
// The text with every such zero as "Ø", for what cannot draw the form.
std::string ceros_con_barra_como_o(std::string_view utf8);

// Whitespace in Python's sense of str.strip() for the ASCII range: space,
// tab, LF, VT, FF, CR.
inline bool es_blanco_ascii(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// An ASCII letter in upper case; any other byte as it is.
inline char mayuscula_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool es_digito_ascii(char c) { return c >= '0' && c <= '9'; }
inline char minuscula_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool es_letra_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Whether `texto` holds `minusculas` (lower case) at `desde`, in any case.
inline bool sigue_sin_caso_ascii(std::string_view texto, std::size_t desde, std::string_view minusculas) {
    if (desde > texto.size() || texto.size() - desde < minusculas.size()) return false;
    for (std::size_t i = 0; i < minusculas.size(); ++i)
        if (minuscula_ascii(texto[desde + i]) != minusculas[i]) return false;
    return true;
}

// Equal but for the case of ASCII letters; for ADIF's names and enumerations
// and Windows' device names, which are ASCII, without allocating. Inline: the
// reader asks it of every tag it reads in full.
inline bool igual_sin_caso_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (mayuscula_ascii(a[i]) != mayuscula_ascii(b[i])) return false;
    return true;
}

// Without the whitespace around it. Inline: the queue's filters trim several
// values of every record of a log.
inline std::string_view recortar(std::string_view s) {
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && es_blanco_ascii(s[a])) ++a;
    while (b > a && es_blanco_ascii(s[b - 1])) --b;
    return s.substr(a, b - a);
}

}  // namespace cards
