/*
 * Appends PDF tokens to a string the caller owns. Each anadir_ function adds at the end and leaves
 * earlier text alone, so an object or operator can be built up in one buffer, with the separating
 * spaces supplied by the caller. numero instead returns a new string.
 */
#include "pdf/sintaxis.h"

#include <charconv>

namespace cards::pdf {

void anadir_real(std::string& s, float val) {
    if (val > 32767.0f) val = 32767.0f;
    else if (val < -32767.0f) val = -32767.0f;
    if (val < 0) {
        s.push_back('-');
        val = -val;
    }
    // Rounded half a unit of the fifth decimal up, in float arithmetic: the
    // figures this program has always written.
    const auto entero = static_cast<std::int32_t>(val + 0.000005);
    auto fraccion = static_cast<std::int32_t>(static_cast<float>(val - static_cast<float>(entero) + 0.000005) *
                                              100000);
    fraccion %= 100000;
    char buf[16];
    char* p = std::to_chars(buf, buf + sizeof buf, entero).ptr;
    // Trailing zeros go first, and the fraction being above zero is what ends that loop. 12.5
    // gives 50000, cut to 5 with one digit left.
    if (fraccion > 0) {
        int cifras = 5;
        while (fraccion % 10 == 0) {
            fraccion /= 10;
            --cifras;
        }
        *p++ = '.';
        // Filled from the last digit back, so zeros after the point survive: 0.05 gives 5000, cut
        // to 5 with two digits left, written ".05".
        for (int i = cifras - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + fraccion % 10);
            fraccion /= 10;
        }
        p += cifras;
    }
    s.append(buf, p);
}

void anadir_entero(std::string& s, std::uint64_t v) {
    char buf[24];
    s.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void anadir_referencia(std::string& s, std::uint32_t numero) {
    anadir_entero(s, numero);
    s += " 0 R";
}

namespace {
bool escapar(unsigned char c) {
    switch (c) {
    case '\\': case '%': case '#': case '/': case '(': case ')':
    case '<': case '>': case '[': case ']': case '{': case '}': return true;
    default: return c < 0x20 || c > 0x7E;
    }
}
}  // namespace

void anadir_cadena(std::string& s, const char* p, std::size_t n) {
    s.push_back('(');
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned, since a negative char would break the range test and the shifts.
        const auto c = static_cast<unsigned char>(p[i]);
        if (escapar(c)) {
            // Always three digits, so a digit that follows in the text is not read as part of the
            // escape: 0xE9 becomes \351.
            const char esc[4] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                                 static_cast<char>('0' + (c & 7))};
            s.append(esc, 4);
        } else {
            s.push_back(static_cast<char>(c));
        }
    }
    s.push_back(')');
}

void anadir_hex(std::string& s, const unsigned char* p, std::size_t n) {
    static constexpr char DIGITOS[] = "0123456789ABCDEF";
    s.push_back('<');
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(DIGITOS[p[i] >> 4]);
        s.push_back(DIGITOS[p[i] & 15]);
    }
    s.push_back('>');
}

std::string numero(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace cards::pdf
