/*
 * Converts text between UTF-8, UTF-32 and Windows-1252, and changes its case. The validity check
 * and the decoder share one strict sequence reader, so they agree on which bytes are ill-formed.
 * Nothing is kept between calls, and callers learn of bad input from the result: false, U+FFFD or
 * -1.
 */
#include "sistema/texto.h"

#include <array>

#include <QString>
#include <QStringDecoder>

namespace cards {

std::string mayusculas(std::string_view utf8) {
    bool ascii = true;
    for (unsigned char c : utf8) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    }
    // ASCII letters change in place, byte for byte; a single byte from 0x80 up sends the whole
    // text through UTF-16 instead, where its length may change.
    if (ascii) {
        std::string r(utf8);
        for (char& c : r)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return r;
    }
    // QString::fromUtf8 drops a U+FEFF at the start as a byte-order mark; in
    // a name or a value it is a character like any other.
    QStringDecoder a_utf16(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                        QStringConverter::Flag::Stateless);
    const QString texto = a_utf16(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    const QByteArray u = texto.toUpper().toUtf8();
    return std::string(u.constData(), static_cast<std::size_t>(u.size()));
}

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is ill-formed.
std::size_t secuencia_utf8(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t n = 0;
    char32_t minimo = 0;
    // Leads start at C2 because C0 and C1 could only begin overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
        minimo = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
        minimo = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
        minimo = 0x10000;
    } else {
        return 0;
    }
    // Checked before any continuation byte is read, so a sequence cut off by the end of the text
    // counts as ill-formed.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Well-placed bits can still spell a forbidden value: E0 80 80 is an overlong zero, ED A0 80
    // the surrogate U+D800, F4 90 80 80 lies past U+10FFFF.
    if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

bool es_utf8_valido(std::string_view bytes) {
    std::size_t i = 0;
    char32_t cp = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = secuencia_utf8(bytes, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::u32string a_utf32(std::string_view utf8) {
    std::u32string r;
    r.reserve(utf8.size());
    std::size_t i = 0;
    char32_t cp = 0;
    while (i < utf8.size()) {
        const std::size_t n = secuencia_utf8(utf8, i, cp);
        if (n == 0) {
            r.push_back(0xFFFD);
            // Only one byte is skipped, so a good character right after a broken sequence
            // survives: E2 82 41 gives U+FFFD twice, then "A".
            ++i;
        } else {
            r.push_back(cp);
            i += n;
        }
    }
    return r;
}

void anadir_utf8(std::string& d, char32_t cp) {
    if (cp < 0x80) {
        d.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // U+00E9 splits into 3 and 0x29, written as C3 A9.
        d.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        d.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        d.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        d.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        d.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        d.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        d.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        d.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        d.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string a_utf8(std::u32string_view texto) {
    std::string r;
    r.reserve(texto.size());
    for (char32_t cp : texto) anadir_utf8(r, cp);
    return r;
}

namespace {

// Windows-1252 for 0x80..0x9F.
constexpr std::array<char16_t, 32> CP1252_80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
// The five undefined bytes: no character maps to them.
constexpr bool cp1252_indefinido(unsigned b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

}  // namespace

char32_t desde_cp1252(unsigned char byte) {
    return (byte >= 0x80 && byte < 0xA0) ? char32_t{CP1252_80[byte - 0x80]} : char32_t{byte};
}

int a_cp1252(char32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
    if (cp >= 0xA0 && cp <= 0xFF) return static_cast<int>(cp);
    // Undefined bytes are passed over, so U+0081 gives -1 even though desde_cp1252(0x81) returns
    // it.
    for (unsigned b = 0x80; b < 0xA0; ++b)
        if (!cp1252_indefinido(b) && CP1252_80[b - 0x80] == cp) return static_cast<int>(b);
    return -1;
}

std::string ceros_con_barra_como_o(std::string_view utf8) {
    std::string r;
    r.reserve(utf8.size());
    std::size_t i = 0;
    for (std::size_t j = utf8.find(CERO_CON_BARRA); j != std::string_view::npos; j = utf8.find(CERO_CON_BARRA, i)) {
        r.append(utf8.substr(i, j - i)).append(CERO_TACHADO_RESPALDO);
        // Skips zero and selector together, four bytes replaced by two; a zero without the
        // selector is copied unchanged.
        i = j + CERO_CON_BARRA.size();
    }
    // The tail after the last match, or the whole text when there was none.
    r.append(utf8.substr(i));
    return r;
}

}  // namespace cards
