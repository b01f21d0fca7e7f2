#include "plantilla/numeros.h"

#include <optional>

#include <gtest/gtest.h>

namespace {

// Either mark is the decimal one; a second mark makes the text unreadable
// instead of a thousands separator that would multiply the value.
TEST(LeerNumeroTecleado, Tabla) {
    struct Caso {
        const char* texto;
        std::optional<double> valor;
    };
    const Caso casos[] = {
        {"11,2", 11.2},
        {"9.5", 9.5},
        {" -0,25 ", -0.25},
        {",5", 0.5},
        {"12,", 12.0},
        {"210", 210.0},
        {"1,2,3", std::nullopt},
        {"1.234,5", std::nullopt},
        {"1,234.5", std::nullopt},
        {"", std::nullopt},
        {",", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"11 2", std::nullopt},
        {"diez", std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(cards::leer_numero_tecleado(c.texto), c.valor);
    }
}

// What a spin box lets through while the number is being typed.
TEST(EmpiezaNumeroTecleado, Tabla) {
    for (const char* vale : {"", "-", "+", "12", "12,", ",", "-0.5", "3,25"}) {
        SCOPED_TRACE(vale);
        EXPECT_TRUE(cards::empieza_numero_tecleado(vale));
    }
    for (const char* no : {"1,2,3", "1.2.", "1,2.3", "a", "1e3", "--1", "1-", " 1"}) {
        SCOPED_TRACE(no);
        EXPECT_FALSE(cards::empieza_numero_tecleado(no));
    }
}

}  // namespace
