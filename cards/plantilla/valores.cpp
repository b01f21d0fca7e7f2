/*
 * Turns JSON values into the C++ numbers, truth values and members that template readers ask for,
 * and words an ErrorPlantilla naming the key when a value does not fit. Numbers held as text pass
 * a hand-written check of their form before std::from_chars converts them, so the accepted syntax
 * is set here. a_real and a_entero try the conversion first and look at the form again only on
 * failure, to tell a number out of range from something that is no number. describir supplies the
 * offending value for those messages.
 */
#include "plantilla/valores.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "sistema/texto.h"

namespace cards {

namespace {

constexpr std::size_t LARGO_DESCRIPCION = 60;
constexpr std::string_view PUNTOS_SUSPENSIVOS = "...";

}  // namespace

std::string describir(const Plantilla& valor) {
    // dump() writes non-finite numbers as null.
    if (valor.is_number_float() && !std::isfinite(valor.get<double>()))
        return formatear_decimal(valor.get<double>());
    // Indent -1 keeps the dump on one line, and the replace handler swaps invalid UTF-8 for U+FFFD
    // instead of throwing, so building an error message does not fail on the very text it reports.
    std::string s = valor.dump(-1, ' ', false, Plantilla::error_handler_t::replace);
    if (s.size() > LARGO_DESCRIPCION) {
        // Cut before a whole UTF-8 sequence, never inside one.
        std::size_t corte = LARGO_DESCRIPCION - PUNTOS_SUSPENSIVOS.size();
        while (corte > 0 && (static_cast<unsigned char>(s[corte]) & 0xC0) == 0x80) --corte;
        // s[corte] is the first byte dropped. With a three-byte character at bytes 56 to 58, the
        // cut starts at 57, finds a continuation byte and steps back to 56; the result is 59 bytes
        // long with the dots.
        s.resize(corte);
        s += PUNTOS_SUSPENSIVOS;
    }
    return s;
}

namespace {

std::string nombrar(std::string_view clave) {
    return "'" + std::string(clave) + "'";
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
    // At least one digit on either side of the point: "5." and ".5" pass, while "." and "+" do
    // not.
    if (enteros + fraccion == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
        if (exp == 0) return false;
    }
    // Anything left over refuses the text: in "7,5" the scan stops at the comma.
    return i == s.size();
}

// For a text in decimal form that from_chars reports out of range: whether
// it is too small for a double (it then reads as zero) rather than too large.
bool es_diminuto(std::string_view s) {
    // front() needs a non-empty text, which holds because leer_decimal has already checked the
    // form.
    std::size_t i = (s.front() == '+' || s.front() == '-') ? 1 : 0;
    // Decimal exponent of the first significant digit, before the written one.
    bool visto = false, fraccion = false, primera_en_fraccion = false;
    long long enteros_tras = 0, ceros_fraccion = 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            fraccion = true;
        } else if (!visto) {
            if (s[i] != '0') {
                visto = true;
                primera_en_fraccion = fraccion;
            } else if (fraccion) {
                ++ceros_fraccion;
            }
        } else if (!fraccion) {
            ++enteros_tras;
        }
    }
    // Only zeros before the exponent: the value is zero whatever the exponent says.
    if (!visto) return true;
    long long exponente = 0;
    if (i < s.size()) {
        ++i;
        const bool negativo = s[i] == '-';
        if (s[i] == '+' || s[i] == '-') ++i;
        // Stops taking digits once the value reaches 100000, so an exponent of any length stays
        // below a million and cannot overflow.
        for (; i < s.size() && exponente < 100000; ++i) exponente = exponente * 10 + (s[i] - '0');
        if (negativo) exponente = -exponente;
    }
    // Power of ten of the first significant digit. "0.001e-400" has two zeros after the point,
    // giving -3 - 400 = -403, too small; "123e400" has two digits after the first, giving 2 + 400
    // = 402, too large.
    const long long posicion = primera_en_fraccion ? -(ceros_fraccion + 1) : enteros_tras;
    return posicion + exponente < 0;
}

bool forma_entera(std::string_view s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    return solo_digitos(s);
}

}  // namespace

std::optional<double> leer_decimal(std::string_view texto) {
    std::string_view s = recortar(texto);
    if (!forma_decimal(s)) return std::nullopt;
    // from_chars accepts a leading minus but not a plus. The form check has already refused a
    // second sign behind it.
    if (s.front() == '+') s.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars reports too large and too small with the same code and leaves v unchanged, so
    // es_diminuto has to tell them apart. The sign survives: "-1e-400" gives -0.0.
    if (r.ec == std::errc::result_out_of_range && es_diminuto(s))
        return s.front() == '-' ? -0.0 : 0.0;
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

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
    constexpr auto mayor = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    // The magnitude is read unsigned because the negative side reaches one further:
    // 9223372036854775808 is accepted only with a minus.
    if (u > mayor + (negativo ? 1ULL : 0ULL)) return std::nullopt;
    // The lowest value is returned directly, since its magnitude does not fit a long long and so
    // cannot be cast and then negated.
    if (negativo) return u == mayor + 1ULL ? std::numeric_limits<long long>::min()
                                         : -static_cast<long long>(u);
    return static_cast<long long>(u);
}

double a_real(const Plantilla& valor, std::string_view clave) {
    if (valor.is_number()) {
        const double v = valor.get<double>();
        if (!std::isfinite(v))
            throw ErrorPlantilla("El valor de " + nombrar(clave) + " no es un número finito: " +
                                 describir(valor) + ".");
        return v;
    }
    if (valor.is_string()) {
        const std::string& texto = valor.get_ref<const std::string&>();
        if (auto v = leer_decimal(texto)) return *v;
        // leer_decimal gives nothing both for bad syntax and for overflow. "1e999" still has the
        // decimal form and is reported as out of range; "abc" falls through to the last message.
        if (forma_decimal(recortar(texto)))
            throw ErrorPlantilla("El valor de " + nombrar(clave) + " está fuera de rango: " +
                                 describir(valor) + ".");
    }
    throw ErrorPlantilla("El valor de " + nombrar(clave) + " no es un número: " +
                         describir(valor) + ".");
}

long long a_entero(const Plantilla& valor, std::string_view clave) {
    const auto fuera_de_rango = [&] {
        return ErrorPlantilla("El valor de " + nombrar(clave) + " está fuera de rango: " +
                              describir(valor) + ".");
    };
    // Must come before the is_number_integer test, which is also true for unsigned values; there,
    // anything above the long long maximum would be converted without a check.
    if (valor.is_number_unsigned()) {
        if (valor.get<unsigned long long>() >
            static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            throw fuera_de_rango();
        return valor.get<long long>();
    }
    if (valor.is_number_integer()) return valor.get<long long>();
    if (valor.is_number_float()) {
        // Cutting comes before the range check, so -2.9 gives -2. Infinity and NaN pass through
        // trunc unchanged and are caught next.
        const double v = std::trunc(valor.get<double>());
        if (!std::isfinite(v))
            throw ErrorPlantilla("El valor de " + nombrar(clave) + " no es un número finito: " +
                                 describir(valor) + ".");
        // -2^63 is a long long, 2^63 is not; both are exact doubles.
        constexpr double limite = 9223372036854775808.0;
        if (v < -limite || v >= limite) throw fuera_de_rango();
        return static_cast<long long>(v);
    }
    if (valor.is_string()) {
        const std::string& texto = valor.get_ref<const std::string&>();
        if (auto v = leer_entero(texto)) return *v;
        // A whole number that leer_entero refused can only be too large. "10.0" lacks this form
        // and gets the message below.
        if (forma_entera(recortar(texto))) throw fuera_de_rango();
    }
    throw ErrorPlantilla("El valor de " + nombrar(clave) + " no es un número entero: " +
                         describir(valor) + ".");
}

bool es_verdadero(const Plantilla& valor) {
    switch (valor.type()) {
    case Plantilla::value_t::null: return false;
    case Plantilla::value_t::boolean: return valor.get<bool>();
    case Plantilla::value_t::number_integer: return valor.get<long long>() != 0;
    case Plantilla::value_t::number_unsigned: return valor.get<unsigned long long>() != 0;
    case Plantilla::value_t::number_float: return valor.get<double>() != 0.0;
    // Only the empty string is false: "0" and "false" are true.
    case Plantilla::value_t::string: return !valor.get_ref<const std::string&>().empty();
    case Plantilla::value_t::array:
    case Plantilla::value_t::object: return !valor.empty();
    default: return true;
    }
}

const Plantilla* buscar(const Plantilla& objeto, std::string_view clave) {
    if (!objeto.is_object())
        throw ErrorPlantilla("No se puede leer " + nombrar(clave) +
                             ": se esperaba un objeto JSON y se encontró " + describir(objeto) +
                             ".");
    const auto it = objeto.find(std::string(clave));
    // The pointer leads into `objeto` itself. An ordered_json object keeps its members in a
    // vector, so adding or removing one may leave the pointer dangling.
    return it == objeto.end() ? nullptr : &*it;
}

const Plantilla& requerir(const Plantilla& objeto, std::string_view clave) {
    if (const Plantilla* v = buscar(objeto, clave)) return *v;
    throw ErrorPlantilla("Falta la clave " + nombrar(clave) + ".");
}

}  // namespace cards
