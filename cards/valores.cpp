/*
 * Turns JSON values and text into the numbers, truth values and members that callers need. The two
 * leer_ functions answer nullopt for text they can't read in full; a_real and a_entero use them
 * for JSON strings and throw ErrorPlantilla naming the key, as a missing value has no sensible
 * substitute there. buscar reports an absent key with a null pointer, and requerir builds on it to
 * make absence an error.
 */
#include "valores.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "texto.h"

namespace cards {

namespace {

// Keeps error messages short: JSON text of up to 60 bytes stays whole, and a longer one becomes
// its first 57 bytes plus three dots, again 60.
std::string describir(const Perfil& valor) {
    std::string s = valor.dump();
    if (s.size() > 60) s = s.substr(0, 57) + "...";
    return s;
}

bool solo_digitos(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// [+-]digits[.digits][(e|E)[+-]digits], or the same with only a fraction.
bool forma_decimal(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t enteros = 0, fraccion = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++enteros;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++fraccion;
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, while ".", "+" and empty
    // text stop here.
    if (enteros + fraccion == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
        if (exp == 0) return false;
    }
    // Anything left over fails the whole text: "12a" stops at 2 of 3 characters.
    return i == s.size();
}

}  // namespace

std::optional<double> leer_decimal(std::string_view texto) {
    std::string_view s = recortar(texto);
    // Checked first because from_chars would also take "inf" and "nan". It also guarantees that
    // front() below has a character to look at.
    if (!forma_decimal(s)) return std::nullopt;
    // from_chars accepts a leading minus but not a plus.
    if (s.front() == '+') s.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // A well-formed text can still exceed a double: "1e999" gives an out-of-range error and so
    // nullopt.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The sign is taken off by hand and the magnitude read as unsigned, so that the lowest long long,
// whose magnitude doesn't fit in a long long, can be read too. A second sign, as in "--5", fails
// the digit check.
std::optional<long long> leer_entero(std::string_view texto) {
    std::string_view s = recortar(texto);
    bool negativo = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negativo = s.front() == '-';
        s.remove_prefix(1);
    }
    if (!solo_digitos(s)) return std::nullopt;
    unsigned long long u = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), u);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    constexpr auto max = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    // Negative numbers reach one further: 9223372036854775808 is refused, -9223372036854775808 is
    // accepted.
    if (u > max + (negativo ? 1ULL : 0ULL)) return std::nullopt;
    // That lowest value is returned directly, since its magnitude can't be negated as a long long.
    if (negativo) return u == max + 1ULL ? std::numeric_limits<long long>::min()
                                         : -static_cast<long long>(u);
    return static_cast<long long>(u);
}

// Accepts any finite JSON number, or a string holding one, so "1e3" gives 1000. Booleans, null,
// arrays and objects throw.
double a_real(const Perfil& valor, std::string_view clave) {
    if (valor.is_number()) {
        const double v = valor.get<double>();
        if (!std::isfinite(v))
            throw ErrorPlantilla("El valor de '" + std::string(clave) + "' no es un número finito.");
        return v;
    }
    if (valor.is_string()) {
        if (auto v = leer_decimal(valor.get_ref<const std::string&>())) return *v;
    }
    throw ErrorPlantilla("El valor de '" + std::string(clave) + "' no es un número: " +
                         describir(valor) + ".");
}

long long a_entero(const Perfil& valor, std::string_view clave) {
    if (valor.is_number_integer()) {
        // is_number_integer is also true for unsigned values, which may lie above the signed range
        // and would change value in the conversion.
        if (valor.is_number_unsigned() &&
            valor.get<unsigned long long>() >
                static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            throw ErrorPlantilla("El valor de '" + std::string(clave) + "' es demasiado grande.");
        return valor.get<long long>();
    }
    if (valor.is_number_float()) {
        // Fractions are dropped towards zero: 2.9 gives 2 and -2.9 gives -2. The string "2.9" is
        // refused instead, as leer_entero takes digits only.
        const double v = std::trunc(valor.get<double>());
        // The limit sits a little under 2^63 (about 9.223e18), so the cast below always has a
        // representable result.
        if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
            throw ErrorPlantilla("El valor de '" + std::string(clave) +
                                 "' está fuera de rango: " + describir(valor) + ".");
        return static_cast<long long>(v);
    }
    if (valor.is_string()) {
        if (auto v = leer_entero(valor.get_ref<const std::string&>())) return *v;
    }
    throw ErrorPlantilla("El valor de '" + std::string(clave) + "' no es un número entero: " +
                         describir(valor) + ".");
}

// Zero, null and empty strings, arrays or objects count as false. Strings are judged by length
// alone, so "0" and "false" are true.
bool es_verdadero(const Perfil& valor) {
    switch (valor.type()) {
    case Perfil::value_t::null: return false;
    case Perfil::value_t::boolean: return valor.get<bool>();
    case Perfil::value_t::number_integer: return valor.get<long long>() != 0;
    case Perfil::value_t::number_unsigned: return valor.get<unsigned long long>() != 0;
    case Perfil::value_t::number_float: return valor.get<double>() != 0.0;
    case Perfil::value_t::string: return !valor.get_ref<const std::string&>().empty();
    case Perfil::value_t::array:
    case Perfil::value_t::object: return !valor.empty();
    default: return true;
    }
}

// The pointer leads into `objeto` itself and lasts only as long as that member does. A key present
// with a JSON null gives a non-null pointer, unlike an absent key.
const Perfil* buscar(const Perfil& objeto, std::string_view clave) {
    if (!objeto.is_object())
        throw ErrorPlantilla("Se esperaba un objeto JSON y se encontró: " + describir(objeto) + ".");
    const auto it = objeto.find(std::string(clave));
    return it == objeto.end() ? nullptr : &*it;
}

const Perfil& requerir(const Perfil& objeto, std::string_view clave) {
    if (const Perfil* v = buscar(objeto, clave)) return *v;
    throw ErrorPlantilla("Falta la clave '" + std::string(clave) + "'.");
}

}  // namespace cards
