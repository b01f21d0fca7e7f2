/*
 * Rewrites the text of dates, times and numbers for printing. Dates and times first try a path for
 * plain ASCII digits, then one that decodes UTF-8 and takes digits of other scripts; the two must
 * agree on every format, so a new one goes into both. A value that can't be read as expected is
 * handed back as received instead of failing. No state is kept between calls.
 */
#include "tarjeta/formato_valor.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <optional>
#include <charconv>
#include <cmath>

#include "plantilla/valores.h"
#include "sistema/texto.h"

namespace cards {

namespace {

// A decimal digit in Unicode's sense (general category Nd).
bool es_digito(char32_t c) { return c < 0x80 ? (c >= U'0' && c <= U'9') : QChar::isDigit(c); }
// Meaningful only after es_digito has accepted the character.
int valor_digito(char32_t c) { return c < 0x80 ? static_cast<int>(c - U'0') : QChar::digitValue(c); }

// The first `n` characters of a value when they are decimal digits, each as
// its UTF-8 text, with their values; `resto` tells how many characters follow.
template <std::size_t N>
struct Digitos {
    // A position that was not read stays empty; formatear_hora tells from this whether there are
    // seconds.
    std::array<std::string, N> texto;
    std::array<int, N> valor{};
    std::size_t resto = 0;
};

// Past the ASCII fast paths: digits of any script, one code point each.
template <std::size_t N>
bool leer_digitos(std::string_view valor, std::size_t exigidos, Digitos<N>& d) {
    // Decoded first so that positions count characters, not bytes. With N = 6 and exigidos = 4,
    // "1432Z" succeeds with four digits and resto 1, while "143Z" fails.
    const std::u32string s = a_utf32(valor);
    if (s.size() < exigidos) return false;
    const std::size_t n = std::min(s.size(), N);
    for (std::size_t i = 0; i < n; ++i) {
        if (!es_digito(s[i])) {
            if (i < exigidos) return false;
            d.resto = s.size() - i;
            return true;
        }
        d.texto[i].clear();
        anadir_utf8(d.texto[i], s[i]);
        d.valor[i] = valor_digito(s[i]);
    }
    d.resto = s.size() - n;
    return true;
}

// English abbreviations whatever the program's language, indexed by month minus one.
constexpr std::array<std::string_view, 12> MESES = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Eight ASCII digits, the way nearly every log writes a date: formatted
// without building each digit apart.
std::optional<std::string> fecha_ascii(std::string_view s, std::string_view formato) {
    // No result means "not eight ASCII digits", and the caller goes on to the slower path. Eight
    // digits of another script take more than eight bytes and leave here too.
    if (s.size() != 8) return std::nullopt;
    for (char c : s)
        if (!es_digito_ascii(c)) return std::nullopt;
    const std::string_view anio = s.substr(0, 4), mes = s.substr(4, 2), dia = s.substr(6, 2);
    std::string r;
    // The longest layout, "05-MAR-2024", has 11 characters.
    r.reserve(11);
    const auto unir = [&r](std::string_view a, char sep1, std::string_view b, char sep2, std::string_view c) {
        r.append(a).append(1, sep1).append(b).append(1, sep2).append(c);
    };
    if (formato == "AAAA-MM-DD") unir(anio, '-', mes, '-', dia);
    else if (formato == "MM/DD/AAAA") unir(mes, '/', dia, '/', anio);
    else if (formato == "DD.MM.AAAA") unir(dia, '.', mes, '.', anio);
    else if (formato == "AAAAMMDD") r.assign(s);
    else if (formato == "DD-MMM-AAAA") {
        const int m = (mes[0] - '0') * 10 + (mes[1] - '0');
        // Only this format needs a real month, to look up its name. The others just rearrange
        // digits: "20241305" prints as "05/13/2024" in the default layout.
        if (m < 1 || m > 12) return std::string(s);
        unir(dia, '-', MESES[static_cast<std::size_t>(m - 1)], '-', anio);
    } else unir(dia, '/', mes, '/', anio);
    return r;
}

}  // namespace

std::string formatear_fecha(std::string_view yyyymmdd, std::string_view formato) {
    if (auto r = fecha_ascii(yyyymmdd, formato)) return std::move(*r);
    Digitos<8> d;
    // A date must be exactly eight digits; resto catches anything after them.
    if (!leer_digitos(yyyymmdd, 8, d) || d.resto != 0) return std::string(yyyymmdd);
    const auto& t = d.texto;
    const std::string anio = t[0] + t[1] + t[2] + t[3];
    const std::string mes = t[4] + t[5];
    const std::string dia = t[6] + t[7];
    if (formato == "AAAA-MM-DD") return anio + "-" + mes + "-" + dia;
    if (formato == "MM/DD/AAAA") return mes + "/" + dia + "/" + anio;
    if (formato == "DD.MM.AAAA") return dia + "." + mes + "." + anio;
    if (formato == "AAAAMMDD") return std::string(yyyymmdd);
    if (formato == "DD-MMM-AAAA") {
        // Taken from the digits' values, as their text may not be ASCII. The day and year keep
        // their own script around the Latin month name.
        const int m = d.valor[4] * 10 + d.valor[5];
        if (m < 1 || m > 12) return std::string(yyyymmdd);
        return dia + "-" + std::string(MESES[static_cast<std::size_t>(m - 1)]) + "-" + anio;
    }
    // Any format not named above, the empty one included, ends in day/month/year.
    return dia + "/" + mes + "/" + anio;
}

// "143205" gives "14:32:05" for HH:MM:SS, "1432" for HHMM and "14:32" for any other format.
std::string formatear_hora(std::string_view hhmm_or_hhmmss, std::string_view formato) {
    const std::string_view s = hhmm_or_hhmmss;
    // Four or six ASCII digits, as logs write times.
    if ((s.size() == 4 || s.size() == 6) && std::all_of(s.begin(), s.end(), es_digito_ascii)) {
        std::string r;
        r.reserve(8);
        if (formato == "HHMM") return r.append(s.substr(0, 4));
        r.append(s.substr(0, 2)).append(1, ':').append(s.substr(2, 2));
        if (formato == "HH:MM:SS" && s.size() == 6) r.append(1, ':').append(s.substr(4, 2));
        return r;
    }
    Digitos<6> d;
    // Unlike a date, a time may have something after its first four digits: "1432Z" and "14320"
    // both print as "14:32".
    if (!leer_digitos(hhmm_or_hhmmss, 4, d)) return std::string(hhmm_or_hhmmss);
    const auto& t = d.texto;
    const std::string hh = t[0] + t[1];
    const std::string mm = t[2] + t[3];
    if (formato == "HHMM") return hh + mm;
    // Seconds only where the log has six digits.
    if (formato == "HH:MM:SS" && !t[5].empty()) return hh + ":" + mm + ":" + t[4] + t[5];
    return hh + ":" + mm;
}

// Rounds on the decimal text itself, halves away from zero, because a double can't hold most
// decimal fractions exactly. "14.0745" to 3 decimals: the digit after "074" is 5, so it gives
// "14.075". `decimales` must be 0 or more; the -1 of a field without the option must not get here.
std::string formatear_decimales(std::string_view valor, int decimales) {
    std::string_view s = recortar(valor);
    if (!leer_decimal(s)) return std::string(valor);
    bool negativo = false;
    // The sign is set aside so that rounding works on the magnitude: "-2.5" to 0 decimals gives
    // "-3".
    if (s.front() == '+' || s.front() == '-') {
        negativo = s.front() == '-';
        s.remove_prefix(1);
    }
    const std::size_t punto = s.find('.');
    if (s.find_first_of("eE") != std::string_view::npos) {
        // Scientific notation: through a double, which is exact enough for
        // what a log writes this way.
        const double v = *leer_decimal(valor);
        // Room for the largest double's 309 whole digits and a fair number of decimals; if the
        // text still doesn't fit, the value is returned as it came.
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimales);
        if (r.ec != std::errc()) return std::string(valor);
        std::string texto(buf, r.ptr);
        // A negative number that rounded to nothing loses its sign, so "-0.00" prints as "0.00".
        if (texto.find_first_not_of("-0.") == std::string::npos && !texto.empty() && texto[0] == '-')
            texto.erase(0, 1);
        return texto;
    }
    std::string entero(s.substr(0, punto));
    std::string fraccion(punto == std::string_view::npos ? std::string_view{} : s.substr(punto + 1));
    if (entero.empty()) entero = "0";
    const bool sube = fraccion.size() > static_cast<std::size_t>(decimales) &&
                      fraccion[static_cast<std::size_t>(decimales)] >= '5';
    // Cuts or pads with zeros, "7.1" to 3 decimals becoming "7.100". The rounding digit has to be
    // read before this, which drops it.
    fraccion.resize(static_cast<std::size_t>(decimales), '0');
    if (sube) {
        // Carry from the last kept decimal into the whole part.
        std::string digitos = entero + fraccion;
        std::size_t i = digitos.size();
        // Nines turn to zero and pass the carry left until another digit takes it. "9.996" to 2
        // decimals: "999" becomes "000", then "1000" with the new leading 1.
        while (i > 0) {
            --i;
            if (digitos[i] == '9') {
                digitos[i] = '0';
            } else {
                ++digitos[i];
                break;
            }
            if (i == 0) digitos.insert(digitos.begin(), '1');
        }
        // Split by counting from the right, since the carry may have lengthened the whole part:
        // "1000" gives "10" and "00".
        entero = digitos.substr(0, digitos.size() - fraccion.size());
        fraccion = digitos.substr(digitos.size() - fraccion.size());
    }
    // Leading zeros of the whole part go, one stays.
    const std::size_t primero = entero.find_first_not_of('0');
    entero = primero == std::string::npos ? "0" : entero.substr(primero);
    // Judged after rounding: "-0.004" to 2 decimals prints as "0.00", without a minus.
    const bool cero = entero == "0" && fraccion.find_first_not_of('0') == std::string::npos;
    std::string r = (negativo && !cero) ? "-" : "";
    r += entero;
    if (decimales > 0) r += "." + fraccion;
    return r;
}

void tachar_ceros(std::string& texto) {
    std::size_t i = texto.find('0');
    while (i != std::string::npos) {
        texto.replace(i, 1, CERO_CON_BARRA);
        // Goes on after the inserted text, so a zero within the replacement itself would not be
        // replaced again.
        i = texto.find('0', i + CERO_CON_BARRA.size());
    }
}

}  // namespace cards
