/*
 * Checks names against the rules Windows sets, with the same result on every system.
 * motivo_nombre_no_valido looks for a forbidden character first, then a device name, then a bad
 * last character, and gives only the first reason found.
 */
#include "sistema/nombres_archivo.h"

#include "sistema/texto.h"

namespace cards {

bool caracter_prohibido(char c) {
    // Where char is signed, the bytes of accented letters in UTF-8 are negative and would pass for
    // control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || CARACTERES_PROHIBIDOS.find(c) != std::string_view::npos;
}

bool es_nombre_de_dispositivo(std::string_view nombre) {
    // "nul.tar.gz" gives "nul"; without a dot, find returns npos and the whole name is taken.
    const std::string_view base = nombre.substr(0, nombre.find('.'));
    for (const std::string_view dispositivo : {"CON", "PRN", "AUX", "NUL"})
        if (igual_sin_caso_ascii(base, dispositivo)) return true;
    return base.size() == 4 && (igual_sin_caso_ascii(base.substr(0, 3), "COM") || igual_sin_caso_ascii(base.substr(0, 3), "LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

std::string motivo_nombre_no_valido(std::string_view nombre) {
    for (const char c : nombre) {
        if (!caracter_prohibido(c)) continue;
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "contiene un carácter de control.";
        // Every forbidden character is ASCII, so one byte is a whole character and the text stays
        // valid UTF-8.
        return "contiene «" + std::string(1, c) + "».";
    }
    if (es_nombre_de_dispositivo(nombre))
        return "«" + std::string(nombre.substr(0, nombre.find('.'))) + "» es el nombre de un dispositivo en Windows.";
    if (!nombre.empty() && nombre.back() == '.') return "acaba en punto, que Windows quita.";
    if (!nombre.empty() && nombre.back() == ' ') return "acaba en espacio, que Windows quita.";
    return {};
}

}  // namespace cards
