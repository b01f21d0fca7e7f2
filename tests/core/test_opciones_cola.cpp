// The batch command's queue options.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "opciones_cli.h"
#include "opciones_cola.h"

namespace {

using app::OpcionesCola;
using Args = std::vector<std::string>;

// Reads arguments a test expects to be accepted. A refusal is recorded as a non-fatal failure
// showing its message, and an empty result comes back, so the caller's remaining expectations
// still run. Exceptions of other types pass through to gtest.
app::OpcionesColaLeidas leer(const Args& args) {
    try {
        return app::leer_opciones_cola(args);
    } catch (const cards::ErrorUso& e) {
        ADD_FAILURE() << e.what();
        return {};
    }
}

// The message of the error the arguments give, or empty.
std::string error_de(const std::function<void()>& leer_args) {
    // Turns a refusal into a value the tables can compare. Since accepted arguments give an empty
    // string, a case whose expected message has text also fails when nothing is refused.
    try {
        leer_args();
    } catch (const cards::ErrorUso& e) {
        return e.what();
    }
    return {};
}

// Queue options are mixed in among the positional arguments on purpose: the reader has to take out
// each option with its value and leave the others in their order. It doesn't know -o, so that
// stays in resto together with its file name.
TEST(OpcionesCola, EveryOptionAndTheRestLeftInOrder) {
    const auto r = leer({"log.adi", "--pendientes", "--incluir-n", "--sin-repetidas", "banda", "--responder", "--via", "b, D,-", "plantilla.json", "--desde",
                         "20240101", "--hasta", "20240229", "--bandas", "20m,40M", "--modos", "ft8,SSB", "-o",
                         "salida.pdf", "--indicativos", "lista.txt", "--orden", "ruta", "--resumen", "--enviadas",
                         "enviadas.adi", "--marcar-log", "--marcar-via", "d", "--informe"});
    EXPECT_EQ(r.resto, (Args{"log.adi", "plantilla.json", "-o", "salida.pdf"}));
    const OpcionesCola& o = r.opciones;
    EXPECT_TRUE(o.filtro.pendientes);
    EXPECT_TRUE(o.filtro.incluir_n);
    EXPECT_EQ(o.filtro.sin_repetidas, cards::Repetida::banda);
    EXPECT_TRUE(o.filtro.responder);
    // Lists are split at commas, trimmed and put in upper case: "b, D,-" gives B, D and -, where
    // the dash stands for contacts without a route.
    EXPECT_EQ(o.filtro.vias, (Args{"B", "D", "-"}));
    EXPECT_EQ(o.filtro.desde, "20240101");
    EXPECT_EQ(o.filtro.hasta, "20240229");
    EXPECT_EQ(o.filtro.bandas, (Args{"20M", "40M"}));
    EXPECT_EQ(o.filtro.modos, (Args{"FT8", "SSB"}));
    EXPECT_EQ(o.indicativos_archivo, "lista.txt");
    EXPECT_EQ(o.orden, cards::OrdenQsl::ruta);
    EXPECT_TRUE(o.resumen);
    EXPECT_EQ(o.enviadas, "enviadas.adi");
    EXPECT_TRUE(o.marcar_log);
    EXPECT_EQ(o.marcar_via, 'D');
    EXPECT_TRUE(o.informe);
}

// Fixes the defaults: a command line without queue options gives an empty filter, order by call
// sign and no extra output, and --por-qsl with its folder passes through untouched.
TEST(OpcionesCola, NoneGivenIsTodaysJob) {
    const auto r = leer({"log.adi", "p.json", "--por-qsl", "carpeta"});
    EXPECT_EQ(r.resto, (Args{"log.adi", "p.json", "--por-qsl", "carpeta"}));
    EXPECT_TRUE(r.opciones.filtro.vacio());
    EXPECT_EQ(r.opciones.orden, cards::OrdenQsl::indicativo);
    EXPECT_FALSE(r.opciones.resumen || r.opciones.marcar_log || r.opciones.informe);
    // These are tested for presence, so a default value given to one of them would fail here.
    EXPECT_FALSE(r.opciones.enviadas || r.opciones.marcar_via || r.opciones.indicativos_archivo);
    EXPECT_EQ(leer({"--orden", "dxcc"}).opciones.orden, cards::OrdenQsl::dxcc);
    EXPECT_EQ(leer({"--orden", "indicativo"}).opciones.orden, cards::OrdenQsl::indicativo);
    EXPECT_EQ(leer({"--sin-repetidas", "indicativo"}).opciones.filtro.sin_repetidas, cards::Repetida::indicativo);
    EXPECT_EQ(leer({"--sin-repetidas", "modo"}).opciones.filtro.sin_repetidas, cards::Repetida::modo);
    EXPECT_FALSE(leer({"--sin-repetidas", "modo"}).opciones.filtro.vacio());
}

TEST(OpcionesCola, InvalidValuesGiveTheMessage) {
    // Dates are checked against the calendar as well as for eight digits: 20240230 is refused,
    // while 20240229 is valid in a leap year. The dash is a route for --via but not for
    // --marcar-via. Keys of --sin-repetidas must match in case, so "Banda" is refused, although
    // routes accept lower case.
    const std::vector<std::pair<Args, std::string>> casos = {
        {{"--via", "B,X"}, "--via: «X» no es una vía; usa B, D, E, M o - (sin vía)"},
        {{"--via", "BD"}, "--via: «BD» no es una vía; usa B, D, E, M o - (sin vía)"},
        {{"--via", " , "}, "--via: falta la lista de vías"},
        {{"--via"}, "falta el valor de --via"},
        {{"--desde", "2024011"}, "--desde: «2024011» no es una fecha AAAAMMDD"},
        {{"--desde", "20240230"}, "--desde: «20240230» no es una fecha AAAAMMDD"},
        {{"--hasta", "2024-01-01"}, "--hasta: «2024-01-01» no es una fecha AAAAMMDD"},
        {{"--hasta", "20231301"}, "--hasta: «20231301» no es una fecha AAAAMMDD"},
        {{"--desde", "20240301", "--hasta", "20240229"}, "--desde 20240301 es posterior a --hasta 20240229"},
        {{"--bandas", ","}, "--bandas: falta la lista de bandas"},
        {{"--modos", ""}, "--modos: falta la lista de modos"},
        {{"--indicativos", ""}, "--indicativos: falta el archivo"},
        {{"--orden", "prefijo"}, "--orden: «prefijo» no es un orden; usa indicativo, ruta o dxcc"},
        {{"--orden"}, "falta el valor de --orden"},
        {{"--enviadas", ""}, "--enviadas: falta el archivo"},
        {{"--marcar-log", "--marcar-via", "-"}, "--marcar-via: «-» no es una vía; usa B, D, E o M"},
        {{"--marcar-log", "--marcar-via", "Bureau"}, "--marcar-via: «Bureau» no es una vía; usa B, D, E o M"},
        {{"--marcar-via", "B"}, "--marcar-via va con --enviadas o --marcar-log"},
        {{"--incluir-n"}, "--incluir-n va con --pendientes"},
        {{"--responder", "--incluir-n"}, "--incluir-n va con --pendientes"},
        {{"--sin-repetidas", "call"}, "--sin-repetidas: «call» no es una clave; usa indicativo, banda o modo"},
        {{"--sin-repetidas", "Banda"}, "--sin-repetidas: «Banda» no es una clave; usa indicativo, banda o modo"},
        {{"--sin-repetidas"}, "falta el valor de --sin-repetidas"},
        {{"--pendientes", "--pendientes"}, "--pendientes aparece dos veces"},
        {{"--bandas", "20M", "--bandas", "40M"}, "--bandas aparece dos veces"},
    };
    for (const auto& [args, mensaje] : casos) {
        SCOPED_TRACE(mensaje);
        // The result is dropped because the case is about the message. Capturing the structured
        // binding args in a lambda needs C++20.
        EXPECT_EQ(error_de([&] { app::leer_opciones_cola(args); }), mensaje);
    }
    // Valid edge values.
    EXPECT_EQ(leer({"--desde", "20240229", "--hasta", "20240229"}).opciones.filtro.hasta, "20240229");
    // --marcar-via is accepted with --enviadas alone, and " m " is trimmed and put in upper case.
    EXPECT_EQ(leer({"--enviadas", "e.adi", "--marcar-via", " m "}).opciones.marcar_via, 'M');
}

// All the options in one reading: the sheet options are read first, so help
// is shown only when they are right, and it goes before the queue options.
TEST(OpcionesCli, SheetOptionsThenHelpThenQueueOptions) {
    // Both groups of options are taken out of one command line, and resto keeps what neither group
    // claimed.
    const auto r = app::leer_opciones({"log.adi", "--hoja", "A4", "--pendientes", "p.json", "-o", "s.pdf"});
    EXPECT_FALSE(r.ayuda);
    EXPECT_TRUE(r.hoja.eleccion.has_value());
    EXPECT_TRUE(r.cola.filtro.pendientes);
    EXPECT_EQ(r.resto, (Args{"log.adi", "p.json", "-o", "s.pdf"}));

    // The last case carries a wrong --via, which the queue reader would refuse; getting help
    // instead proves that help is decided before that reader's checks.
    for (const Args& args : {Args{"--help"}, Args{"-h", "log.adi"}, Args{"--via", "X", "--help"}}) {
        SCOPED_TRACE(args.front());
        EXPECT_TRUE(app::leer_opciones(args).ayuda);
    }
    // The first case is the opposite: a wrong sheet option is reported even though --help is
    // present.
    const std::vector<std::pair<Args, std::string>> casos = {
        {{"--escala", "2", "--help"}, "--escala necesita --hoja o --etiquetas"},
        {{"--via", "X"}, "--via: «X» no es una vía; usa B, D, E, M o - (sin vía)"},
        {{"--hoja", "A4", "--orden"}, "falta el valor de --orden"},
    };
    for (const auto& [args, mensaje] : casos) {
        SCOPED_TRACE(mensaje);
        EXPECT_EQ(error_de([&] { app::leer_opciones(args); }), mensaje);
    }
}

}  // namespace
