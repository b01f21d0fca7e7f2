#include "tarjeta/formato_valor.h"

#include <QChar>

#include <array>
#include <charconv>
#include <cmath>

#include "plantilla/valores.h"
#include "sistema/texto.h"

namespace cards {

namespace {

// A decimal digit in Unicode's sense (general category Nd).
bool es_digito(char32_t c) { return c < 0x80 ? (c >= U'0' && c <= U'9') : QChar::isDigit(c); }
int valor_digito(char32_t c) { return c < 0x80 ? static_cast<int>(c - U'0') : QChar::digitValue(c); }

bool ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The first `n` characters of a value when they are decimal digits, each as
// its UTF-8 text, with their values; `resto` tells how many characters follow.
template <std::size_t N>
struct Digitos {
    std::array<std::string, N> texto;
    std::array<int, N> valor{};
    std::size_t resto = 0;
};

template <std::size_t N>
bool leer_digitos(std::string_view valor, std::size_t exigidos, Digitos<N>& d) {
    if (ascii(valor)) {
        if (valor.size() < exigidos) return false;
        const std::size_t n = std::min(valor.size(), N);
        for (std::size_t i = 0; i < n; ++i) {
            if (!es_digito_ascii(valor[i])) {
                if (i < exigidos) return false;
                d.resto = valor.size() - i;
                return true;
            }
            d.texto[i].assign(1, valor[i]);
            d.valor[i] = valor[i] - '0';
        }
        d.resto = valor.size() - n;
        return true;
    }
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

constexpr std::array<std::string_view, 12> MESES = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

}  // namespace

std::string formatear_fecha(std::string_view yyyymmdd, std::string_view formato) {
    Digitos<8> d;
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
        const int m = d.valor[4] * 10 + d.valor[5];
        if (m < 1 || m > 12) return std::string(yyyymmdd);
        return dia + "-" + std::string(MESES[static_cast<std::size_t>(m - 1)]) + "-" + anio;
    }
    return dia + "/" + mes + "/" + anio;
}

std::string formatear_hora(std::string_view hhmm_or_hhmmss, std::string_view formato) {
    Digitos<6> d;
    if (!leer_digitos(hhmm_or_hhmmss, 4, d)) return std::string(hhmm_or_hhmmss);
    const auto& t = d.texto;
    const std::string hh = t[0] + t[1];
    const std::string mm = t[2] + t[3];
    if (formato == "HHMM") return hh + mm;
    // Seconds only where the log has six digits.
    if (formato == "HH:MM:SS" && !t[5].empty()) return hh + ":" + mm + ":" + t[4] + t[5];
    return hh + ":" + mm;
}

std::string formatear_decimales(std::string_view valor, int decimales) {
    std::string_view s = recortar(valor);
    if (!leer_decimal(s)) return std::string(valor);
    bool negativo = false;
    if (s.front() == '+' || s.front() == '-') {
        negativo = s.front() == '-';
        s.remove_prefix(1);
    }
    const std::size_t punto = s.find('.');
    if (s.find_first_of("eE") != std::string_view::npos) {
        // Scientific notation: through a double, which is exact enough for
        // what a log writes this way.
        const double v = *leer_decimal(valor);
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimales);
        if (r.ec != std::errc()) return std::string(valor);
        std::string texto(buf, r.ptr);
        if (texto.find_first_not_of("-0.") == std::string::npos && !texto.empty() && texto[0] == '-')
            texto.erase(0, 1);
        return texto;
    }
    std::string entero(s.substr(0, punto));
    std::string fraccion(punto == std::string_view::npos ? std::string_view{} : s.substr(punto + 1));
    if (entero.empty()) entero = "0";
    const bool sube = fraccion.size() > static_cast<std::size_t>(decimales) &&
                      fraccion[static_cast<std::size_t>(decimales)] >= '5';
    fraccion.resize(static_cast<std::size_t>(decimales), '0');
    if (sube) {
        // Carry from the last kept decimal into the whole part.
        std::string digitos = entero + fraccion;
        std::size_t i = digitos.size();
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
        entero = digitos.substr(0, digitos.size() - fraccion.size());
        fraccion = digitos.substr(digitos.size() - fraccion.size());
    }
    // Leading zeros of the whole part go, one stays.
    const std::size_t primero = entero.find_first_not_of('0');
    entero = primero == std::string::npos ? "0" : entero.substr(primero);
    const bool cero = entero == "0" && fraccion.find_first_not_of('0') == std::string::npos;
    std::string r = (negativo && !cero) ? "-" : "";
    r += entero;
    if (decimales > 0) r += "." + fraccion;
    return r;
}

void tachar_ceros(std::string& texto) {
    constexpr std::string_view CERO_TACHADO = "\xC3\x98";  // Ø
    std::size_t i = texto.find('0');
    while (i != std::string::npos) {
        texto.replace(i, 1, CERO_TACHADO);
        i = texto.find('0', i + CERO_TACHADO.size());
    }
}

}  // namespace cards
