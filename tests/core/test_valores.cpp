/*
 * Checks how text and Plantilla values become numbers or truth values, and how members of an
 * object are looked up. The two text readers signal bad input with an empty optional, while a_real
 * and a_entero throw ErrorPlantilla with a message that names the key passed in. The conversion
 * tests loop over tables of rows; the lookup test uses one small object. Expected messages are
 * compared whole, so a change in wording, quoting or number formatting breaks these tests.
 */
#include "plantilla/valores.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using cards::ErrorPlantilla;
using cards::Plantilla;

constexpr long long MAYOR = std::numeric_limits<long long>::max();
constexpr long long MENOR = std::numeric_limits<long long>::min();

TEST(LeerDecimal, Tabla) {
    struct Caso {
        const char* texto;
        std::optional<double> valor;
    };
    // Underflow and overflow differ here: "1e-400" reads as zero, but "1e309" gives no value.
    // Blanks are accepted around the number, not inside it.
    const Caso casos[] = {
        {"7.5", 7.5},
        {"  7.5 ", 7.5},
        {"\t-3\r\n", -3.0},
        {"+2", 2.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E-2", 0.01},
        {"210", 210.0},
        {"5e-324", std::numeric_limits<double>::denorm_min()},
        {"1e-400", 0.0},       // too small for a double: zero
        {"-0.00e-999", -0.0},
        {"1e308", 1e308},
        {"1e309", std::nullopt},  // too large: not finite
        {"1,5", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"nan", std::nullopt},
        {"Infinity", std::nullopt},
        {"0x10", std::nullopt},
        {"1 2", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {".", std::nullopt},
        {"1e", std::nullopt},
        {"e5", std::nullopt},
        {"1_000", std::nullopt},
        {"diez", std::nullopt},
    };
    for (const Caso& c : casos) {
        // Adds the row's text to any failure, since the assertions below are shared by the whole
        // table.
        SCOPED_TRACE(c.texto);
        const auto v = cards::leer_decimal(c.texto);
        // ASSERT leaves the test on a mismatch, so the dereference of c.valor below never meets an
        // empty optional.
        ASSERT_EQ(v.has_value(), c.valor.has_value());
        if (v) {
            EXPECT_EQ(*v, *c.valor);
            // 0.0 == -0.0 holds, so the equality check alone would miss a lost sign. The
            // "-0.00e-999" row needs this line.
            EXPECT_EQ(std::signbit(*v), std::signbit(*c.valor));
        }
    }
}

TEST(LeerEntero, Tabla) {
    struct Caso {
        const char* texto;
        std::optional<long long> valor;
    };
    // The limits of long long are accepted and one step beyond either is not. Text with a fraction
    // or exponent is refused even when its value is whole, as in "10.0" and "1e3".
    const Caso casos[] = {
        {"10", 10},
        {" -7 ", -7},
        {"+3", 3},
        {"007", 7},
        {"9223372036854775807", MAYOR},
        {"-9223372036854775808", MENOR},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"10.0", std::nullopt},
        {"10.9", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x1", std::nullopt},
        {"1 0", std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // Comparing the optionals covers both presence and value, so a failed read cannot pass for
        // a zero.
        EXPECT_EQ(cards::leer_entero(c.texto), c.valor);
    }
}

// A value as the file holds it, and the number or the message the reader gets.
template <typename Numero>
struct CasoConversion {
    const char* nombre;
    Plantilla valor;
    // Ignored when mensaje is set; such rows hold 0 as filler.
    Numero numero;
    const char* mensaje;  // nullptr when the conversion succeeds
};

// Catches only ErrorPlantilla; another exception type escapes and fails the test. The text is
// copied into the returned string before the exception object goes away.
std::string mensaje_de(const auto& f) {
    try {
        f();
    } catch (const ErrorPlantilla& e) {
        return e.what();
    }
    // Matches none of the expected messages, so a call that wrongly succeeds shows up as a
    // readable mismatch.
    return "(sin error)";
}

TEST(AReal, Tabla) {
    const double inf = std::numeric_limits<double>::infinity();
    // The 2^64-1 row compares exactly because the integer and the literal both round to the double
    // 2^64. Text "1e400" is reported as out of range, whereas text "inf" is not a number at all
    // and an infinity held in memory is "no finito".
    const CasoConversion<double> casos[] = {
        {"entero", 10, 10.0, nullptr},
        {"decimal", 12.5, 12.5, nullptr},
        {"texto decimal", "  7.5 ", 7.5, nullptr},
        {"texto entero", "10", 10.0, nullptr},
        {"entero enorme", 18446744073709551615ULL, 18446744073709551615.0, nullptr},
        {"palabra", "diez", 0, "El valor de 'x_mm' no es un número: \"diez\"."},
        {"coma decimal", "1,5", 0, "El valor de 'x_mm' no es un número: \"1,5\"."},
        {"inf en texto", "inf", 0, "El valor de 'x_mm' no es un número: \"inf\"."},
        {"nan en texto", "nan", 0, "El valor de 'x_mm' no es un número: \"nan\"."},
        {"texto desbordado", "1e400", 0, "El valor de 'x_mm' está fuera de rango: \"1e400\"."},
        {"infinito en memoria", inf, 0, "El valor de 'x_mm' no es un número finito: inf."},
        {"booleano", true, 0, "El valor de 'x_mm' no es un número: true."},
        {"nulo", nullptr, 0, "El valor de 'x_mm' no es un número: null."},
        {"lista", Plantilla::array({1}), 0, "El valor de 'x_mm' no es un número: [1]."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.mensaje)
            EXPECT_EQ(mensaje_de([&] { cards::a_real(c.valor, "x_mm"); }), c.mensaje);
        else
            EXPECT_EQ(cards::a_real(c.valor, "x_mm"), c.numero);
    }
}

TEST(AEntero, Tabla) {
    // A decimal held as a number is cut toward zero (-10.9 gives -10), but the text "10.9" is
    // refused. The range is lopsided for doubles: -2^63 is exactly MENOR and passes, while 2^63 is
    // one above MAYOR and fails. MAYOR converted to double rounds up to 2^63, so a "<= MAYOR" test
    // done in doubles would let that row through.
    const CasoConversion<long long> casos[] = {
        {"entero", 14, 14, nullptr},
        {"negativo", -3, -3, nullptr},
        {"decimal se corta", 10.9, 10, nullptr},
        {"negativo se corta hacia cero", -10.9, -10, nullptr},
        {"texto entero con blancos", " 12 ", 12, nullptr},
        {"límite con signo", MAYOR, MAYOR, nullptr},
        {"-2^63 decimal", -9223372036854775808.0, MENOR, nullptr},
        {"texto decimal", "10.9", 0, "El valor de 'size' no es un número entero: \"10.9\"."},
        {"texto 10.0", "10.0", 0, "El valor de 'size' no es un número entero: \"10.0\"."},
        {"palabra", "diez", 0, "El valor de 'size' no es un número entero: \"diez\"."},
        {"1e308", 1e308, 0, "El valor de 'size' está fuera de rango: 1e+308."},
        {"2^63 decimal", 9223372036854775808.0, 0,
         "El valor de 'size' está fuera de rango: 9.223372036854776e+18."},
        {"sin signo enorme", 18446744073709551615ULL, 0,
         "El valor de 'size' está fuera de rango: 18446744073709551615."},
        {"texto enorme", "99999999999999999999", 0,
         "El valor de 'size' está fuera de rango: \"99999999999999999999\"."},
        {"nan", std::nan(""), 0, "El valor de 'size' no es un número finito: nan."},
        {"booleano", false, 0, "El valor de 'size' no es un número entero: false."},
        {"objeto", Plantilla{{"a", 1}}, 0, "El valor de 'size' no es un número entero: {\"a\":1}."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.mensaje)
            EXPECT_EQ(mensaje_de([&] { cards::a_entero(c.valor, "size"); }), c.mensaje);
        else
            EXPECT_EQ(cards::a_entero(c.valor, "size"), c.numero);
    }
    // A long value is cut in the message without splitting a character.
    const Plantilla largo = std::string(55, 'a') + "ñññ";
    // The opening quote and 55 letters make 56 bytes, and each ñ takes two in UTF-8, so a cut at
    // byte 57 would split the first one. Of the four dots, three mark the cut and the last ends
    // the sentence.
    EXPECT_EQ(mensaje_de([&] { cards::a_entero(largo, "size"); }),
              "El valor de 'size' no es un número entero: \"" + std::string(55, 'a') + "....");
}

TEST(EsVerdadero, Tabla) {
    // Zeros, null, the empty string and empty containers count as false. Content is not
    // interpreted: the texts "0" and "false" are true, as is a list holding only 0, and NaN is
    // true as well.
    const struct {
        Plantilla valor;
        bool verdadero;
    } casos[] = {
        {false, false}, {0, false}, {0u, false}, {0.0, false}, {-0.0, false},
        {"", false}, {nullptr, false}, {Plantilla::array(), false}, {Plantilla::object(), false},
        {true, true}, {1, true}, {-1, true}, {0.5, true}, {std::nan(""), true},
        {"0", true}, {"false", true}, {Plantilla::array({0}), true}, {Plantilla{{"a", false}}, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor.dump());
        EXPECT_EQ(cards::es_verdadero(c.valor), c.verdadero);
    }
}

TEST(BuscarYRequerir, NombranLaClave) {
    const Plantilla campo = {{"x_mm", 10}, {"font", "Helvetica"}};
    // Stops here on null, because the next line dereferences the result.
    ASSERT_NE(cards::buscar(campo, "x_mm"), nullptr);
    EXPECT_EQ(*cards::buscar(campo, "x_mm"), 10);
    // For buscar a missing key is an ordinary result, not an error; requerir throws for the same
    // situation.
    EXPECT_EQ(cards::buscar(campo, "size"), nullptr);
    // Comparing addresses proves that requerir hands back the element inside campo and not a copy.
    EXPECT_EQ(&cards::requerir(campo, "font"), &campo["font"]);
    EXPECT_EQ(mensaje_de([&] { cards::requerir(campo, "y_mm"); }), "Falta la clave 'y_mm'.");
    // A value that is not an object makes even buscar throw, so nullptr can only mean an absent
    // key.
    EXPECT_EQ(mensaje_de([&] { cards::buscar(Plantilla::array({1, 2}), "campos"); }),
              "No se puede leer 'campos': se esperaba un objeto JSON y se encontró [1,2].");
    // With a non-object, requerir must report the wrong type rather than "Falta la clave".
    EXPECT_EQ(mensaje_de([&] { cards::requerir("diez", "x_mm"); }),
              "No se puede leer 'x_mm': se esperaba un objeto JSON y se encontró \"diez\".");
}

}  // namespace
