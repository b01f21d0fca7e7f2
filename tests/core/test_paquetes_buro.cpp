// The bureau's bundles: the bundle of each route call and of each entity in
// the country file and the rule table the program ships, the order of the
// bundles and their counts, a user's rule file and broken rule files.
//
// The shipped files are found as the program finds them, in resources/ beside
// the program: ctest runs this test in the program's build folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "carpeta_temporal.h"
#include "cola/agrupar_qsos.h"
#include "cola/orden_qsl.h"
#include "cola/reglas_buro.h"
#include "sistema/ruta_recursos.h"

namespace {

namespace fs = std::filesystem;
using cards::CriterioBuro;
using cards::ErrorReglasBuro;
using cards::OrdenQsl;
using cards::Qso;
using cards::ReglasBuro;
using cards::TablaEntidades;
using pruebas::CarpetaTemporal;
using pruebas::escribir_archivo;
using pruebas::u8;

// Loads the country table on the first call and shares it between tests. The static lives until
// the program ends, so pointers to it stay valid. If loading throws, the static is left
// uninitialised and the next call tries again.
const TablaEntidades& paises() {
    static const TablaEntidades tabla = cards::cargar_tabla_entidades(cards::ruta_recurso("resources/cty.dat"),
                                                                      cards::ruta_recurso("resources/cty.csv"));
    return tabla;
}

const ReglasBuro& reglas_incluidas() {
    // The empty second path means there is no user file, so these are the shipped rules alone.
    // Other tests compare against them to see that nothing was added or replaced.
    static const ReglasBuro reglas = cards::cargar_reglas_buro(cards::ruta_recurso("resources/reglas_buro.json"), {});
    return reglas;
}

// Joins the two shared tables by address. That is sound because both are function statics that
// outlive any criterion made here.
CriterioBuro incluido() { return {&paises(), &reglas_incluidas()}; }

Qso qso(std::vector<Qso::Campo> campos) { return Qso::de_campos_unicos(campos); }

// Each contact goes through two steps: indicativo_ruta picks the call the card travels to, and
// paquete_ruta turns it into a bundle. For F5ZZZ with QSL_VIA k1abc, the first gives the manager's
// call and the second K1. An entity with the area rule gets its main prefix plus the area digit,
// so VA3XX becomes VE3 and 7K1ABC becomes JA1, not JA7. W3LPL/5 takes the digit after the bar.
// Entities without that rule keep the prefix alone, as DL1ABC does with DL.
TEST(PaquetesBuro, ElPaqueteDeCadaIndicativoDeRuta) {
    const struct {
        const char* caso;
        Qso q;
        const char* paquete;
    } casos[] = {
        {"EE. UU. por distrito: W", qso({{"CALL", "W1AW"}}), "K1"},
        {"K", qso({{"CALL", "K5ABC"}}), "K5"},
        {"N, distrito 0", qso({{"CALL", "N0XYZ"}}), "K0"},
        {"AA", qso({{"CALL", "AA2BB"}}), "K2"},
        {"minúsculas y blancos", qso({{"CALL", " w1aw "}}), "K1"},
        {"sufijo /P", qso({{"CALL", "W1AW/P"}}), "K1"},
        {"cambio de distrito tras la barra", qso({{"CALL", "W3LPL/5"}}), "K5"},
        {"Hawái aparte", qso({{"CALL", "KH6ABC"}}), "KH6"},
        {"Hawái con otro prefijo", qso({{"CALL", "AH6XX"}}), "KH6"},
        {"un W en Hawái, lugar delante", qso({{"CALL", "KH6/W1AW"}}), "KH6"},
        {"un W en Hawái, lugar detrás", qso({{"CALL", "W1AW/KH6"}}), "KH6"},
        {"Alaska", qso({{"CALL", "KL7XX"}}), "KL"},
        {"Puerto Rico", qso({{"CALL", "KP4AA"}}), "KP4"},
        {"Canadá por área", qso({{"CALL", "VE3ABC"}}), "VE3"},
        {"Canadá, otro prefijo", qso({{"CALL", "VA3XX"}}), "VE3"},
        {"un W en Canadá", qso({{"CALL", "VE3/W1AW"}}), "VE3"},
        {"Australia por área", qso({{"CALL", "VK2ABC"}}), "VK2"},
        {"Japón por área", qso({{"CALL", "JA1ABC"}}), "JA1"},
        {"Japón, prefijo que empieza por cifra", qso({{"CALL", "7K1ABC"}}), "JA1"},
        {"Japón, área 0", qso({{"CALL", "JA0XX"}}), "JA0"},
        {"otra entidad: su prefijo principal", qso({{"CALL", "DL1ABC"}}), "DL"},
        {"lugar delante de la llamada", qso({{"CALL", "EA8/QB3W"}}), "EA8"},
        {"mánager en QSL_VIA", qso({{"CALL", "F5ZZZ"}, {"QSL_VIA", "k1abc"}}), "K1"},
        {"mánager de otra entidad", qso({{"CALL", "W1AW"}, {"QSL_VIA", "EA8AB"}}), "EA8"},
        {"un indicativo que el archivo de países no conoce", qso({{"CALL", "Q1ABC"}}), "Sin entidad"},
        {"móvil marítimo", qso({{"CALL", "EA4XX/MM"}}), "Sin entidad"},
        {"sin indicativo", qso({{"BAND", "20M"}}), "Sin entidad"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(cards::paquete_ruta(cards::indicativo_ruta(c.q), &paises(), reglas_incluidas()).nombre, c.paquete);
    }
}

// A DXCC number in the log comes first, with blanks trimmed: " 281 " gives Spain even with an odd
// call sign. Text such as "DL", or a number the country file lacks such as 999, falls back to the
// call sign. If that gives nothing either, the card goes to "Sin entidad".
TEST(PaquetesBuro, ElPaqueteDeCadaEntidad) {
    const struct {
        const char* caso;
        Qso q;
        const char* paquete;
    } casos[] = {
        {"por el indicativo", qso({{"CALL", "EA8AB"}}), "EA8 Canary Islands"},
        {"Hawái es su propia entidad", qso({{"CALL", "KH6ABC"}}), "KH6 Hawaii"},
        {"el DXCC del log manda sobre el indicativo", qso({{"CALL", "W1AW"}, {"DXCC", "29"}}), "EA8 Canary Islands"},
        {"DXCC con un indicativo raro", qso({{"CALL", "XX9ZZZ/MM"}, {"DXCC", " 281 "}}), "EA Spain"},
        {"DXCC que no es un número: el indicativo", qso({{"CALL", "DL1ABC"}, {"DXCC", "DL"}}),
         "DL Fed. Rep. of Germany"},
        {"DXCC que el archivo no tiene: el indicativo", qso({{"CALL", "JA1ABC"}, {"DXCC", "999"}}), "JA Japan"},
        {"ni DXCC ni indicativo conocido", qso({{"CALL", "Q1ABC"}}), "Sin entidad"},
        {"DXCC 0, móvil marítimo", qso({{"CALL", "EA4XX/MM"}, {"DXCC", "0"}}), "Sin entidad"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // No rule table is passed: areas don't divide entity bundles, and the manager plays no
        // part.
        EXPECT_EQ(cards::paquete_entidad(c.q, &paises()).nombre, c.paquete);
    }
}

// Reduces the bundles to name and card count, so that a whole list can be compared in one
// expectation and printed when it differs.
std::vector<std::pair<std::string, std::size_t>> como_pares(const std::vector<cards::Paquete>& p) {
    std::vector<std::pair<std::string, std::size_t>> r;
    for (const auto& x : p) r.emplace_back(x.nombre, x.tarjetas);
    return r;
}

// Shows the order of the groups by the call sign of their first contact. It relies on groups not
// being empty, since front() on an empty one is undefined behaviour.
std::vector<std::string> calls_de(const std::vector<cards::Grupo>& grupos) {
    std::vector<std::string> r;
    for (const auto& g : grupos) r.emplace_back(g.front().get("CALL"));
    return r;
}

// A bureau's log, in log order.
std::vector<Qso> log_buro() {
    // The positions matter, because the index lists in the tests below refer to them. W1AW is at 1
    // and 9, to show grouping and stable order. F5ZZZ at 7 has a manager in another country, and
    // EA4XX at 10 has a DXCC that disagrees with its call sign, so these two land in different
    // bundles by route and by entity.
    return {
        qso({{"CALL", "N0XYZ"}}),   qso({{"CALL", "W1AW"}}),      qso({{"CALL", "Q1ABC"}}),
        qso({{"CALL", "VE3ABC"}}),  qso({{"CALL", "KH6ABC"}}),    qso({{"CALL", "K5ABC"}}),
        qso({{"CALL", "DL1ABC"}}),  qso({{"CALL", "F5ZZZ"}, {"QSL_VIA", "K1ABC"}}),
        qso({{"CALL", "JA1ABC"}}),  qso({{"CALL", "W1AW"}}),      qso({{"CALL", "EA4XX"}, {"DXCC", "29"}}),
    };
}

TEST(PaquetesBuro, PorRutaLosPaquetesEnOrdenConSusTarjetas) {
    const CriterioBuro criterio = incluido();
    // With one contact per card, the eleven contacts give eleven groups, and W1AW appears twice.
    auto grupos = cards::agrupar_qsos(log_buro(), 1);
    // Sorts the groups in place and returns the bundles in the same order, so both results have to
    // be checked.
    const auto paquetes = cards::ordenar_grupos(grupos, OrdenQsl::ruta, &criterio);
    // By main prefix, the areas 1 … 9 then 0, "Sin entidad" last; in a
    // bundle, by route call: F5ZZZ goes as its manager K1ABC, before W1AW.
    EXPECT_EQ(calls_de(grupos), (std::vector<std::string>{"DL1ABC", "EA4XX", "JA1ABC", "F5ZZZ", "W1AW", "W1AW",
                                                          "K5ABC", "N0XYZ", "KH6ABC", "VE3ABC", "Q1ABC"}));
    // The counts add up to the heading: 1+1+1+3+1+1+1+1+1 = 11 cards in 9 bundles. K1 holds three:
    // F5ZZZ through its manager and W1AW twice. Names are padded to the width of the longest, "Sin
    // entidad", and the word for cards is singular when the count is 1.
    EXPECT_EQ(cards::resumen_texto(paquetes),
              "Resumen para el buró (11 tarjetas en 9 paquetes):\n"
              "  DL           1 tarjeta\n"
              "  EA           1 tarjeta\n"
              "  JA1          1 tarjeta\n"
              "  K1           3 tarjetas\n"
              "  K5           1 tarjeta\n"
              "  K0           1 tarjeta\n"
              "  KH6          1 tarjeta\n"
              "  VE3          1 tarjeta\n"
              "  Sin entidad  1 tarjeta\n");

    // The dialog lists single QSOs in the job's order.
    const auto qsos = log_buro();
    // One index per contact of log_buro; a contact added there needs its index here and in the
    // entity test too.
    std::vector<std::size_t> indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    cards::ordenar_indices(qsos, indices, OrdenQsl::ruta, &criterio);
    std::vector<std::string> en_dialogo;
    for (std::size_t i : indices) en_dialogo.emplace_back(qsos[i].get("CALL"));
    // The two lists can be compared one to one just because the job was grouped with one contact
    // per card.
    EXPECT_EQ(en_dialogo, calls_de(grupos));
    // Four contacts come before it: 6, 10, 8 and 7. Both W1AW contacts compare equal, so 1 has to
    // stay ahead of 9.
    EXPECT_EQ(indices[4], 1u) << "W1AW's QSOs in log order";
}

TEST(PaquetesBuro, PorEntidadLosPaquetesEnOrdenConSusTarjetas) {
    const CriterioBuro criterio = incluido();
    // With two contacts per card, the two of W1AW share one, so eleven contacts make ten groups.
    auto grupos = cards::agrupar_qsos(log_buro(), 2);
    const auto paquetes = cards::ordenar_grupos(grupos, OrdenQsl::dxcc, &criterio);
    // EA4XX's log says Canary Islands; F5ZZZ is France whatever its manager.
    EXPECT_EQ(calls_de(grupos), (std::vector<std::string>{"DL1ABC", "EA4XX", "F5ZZZ", "JA1ABC", "K5ABC", "N0XYZ",
                                                          "W1AW", "KH6ABC", "VE3ABC", "Q1ABC"}));
    // Counts are cards, not contacts: the K bundle has four contacts, K5ABC, N0XYZ and W1AW twice,
    // but three cards.
    EXPECT_EQ(como_pares(paquetes), (std::vector<std::pair<std::string, std::size_t>>{
                                        {"DL Fed. Rep. of Germany", 1},
                                        {"EA8 Canary Islands", 1},
                                        {"F France", 1},
                                        {"JA Japan", 1},
                                        {"K United States of America", 3},
                                        {"KH6 Hawaii", 1},
                                        {"VE Canada", 1},
                                        {"Sin entidad", 1}}));

    const auto qsos = log_buro();
    std::vector<std::size_t> indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    cards::ordenar_indices(qsos, indices, OrdenQsl::dxcc, &criterio);
    // Contacts are sorted one by one here, so both W1AW entries appear, 1 before 9. Inside the K
    // bundle the call sign decides and not the district: K5ABC (5), N0XYZ (0), then W1AW (1, 9).
    EXPECT_EQ(indices, (std::vector<std::size_t>{6, 10, 7, 8, 5, 0, 1, 9, 4, 3, 2}));
}

// With a default criterion there is no country table, so the bundle is the call's own prefix up to
// its digit. W1AW goes to W1 instead of K1, and K1 holds just F5ZZZ, by its manager. Q1ABC gets a
// bundle of its own, as nothing can tell that its entity is unknown.
TEST(PaquetesBuro, SinArchivoDePaisesPorElPrefijoDelIndicativo) {
    const CriterioBuro sin_paises;
    auto grupos = cards::agrupar_qsos(log_buro(), 9);
    const auto paquetes = cards::ordenar_grupos(grupos, OrdenQsl::ruta, &sin_paises);
    EXPECT_EQ(como_pares(paquetes), (std::vector<std::pair<std::string, std::size_t>>{
                                        {"DL1", 1}, {"EA4", 1}, {"JA1", 1}, {"K1", 1}, {"K5", 1},
                                        {"KH6", 1}, {"N0", 1}, {"Q1", 1}, {"VE3", 1}, {"W1", 1}}));
}

// The user's file is laid over the shipped one entity by entity. K changes from areas to a single
// bundle, DL gains areas, and VE keeps its shipped rule, which the VE3ABC case confirms.
TEST(ReglasBuro, ElArchivoDelUsuarioAnadeYReemplaza) {
    CarpetaTemporal tmp;
    escribir_archivo(tmp / "reglas_buro.json",
                     R"({"reglas": [
                           {"entidad": "K", "regla": "prefijo", "nota": "un solo paquete"},
                           {"entidad": "DL", "regla": "area"}]})");
    const ReglasBuro reglas =
        cards::cargar_reglas_buro(cards::ruta_recurso("resources/reglas_buro.json"), tmp / "reglas_buro.json");
    // A fatal check, because the next line reads through the pointer.
    ASSERT_NE(cards::regla_de(reglas, "K"), nullptr);
    EXPECT_EQ(cards::regla_de(reglas, "K")->nota, "un solo paquete");
    EXPECT_EQ(reglas.size(), reglas_incluidas().size() + 1) << "K replaced in place, DL added";
    const struct {
        const char* indicativo;
        const char* paquete;
    } casos[] = {{"W1AW", "K"}, {"N0XYZ", "K"}, {"DL1ABC", "DL1"}, {"DK5AB", "DL5"}, {"VE3ABC", "VE3"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.indicativo);
        EXPECT_EQ(cards::paquete_ruta(c.indicativo, &paises(), reglas).nombre, c.paquete);
    }
    // A file that does not exist adds nothing.
    EXPECT_EQ(cards::cargar_reglas_buro(cards::ruta_recurso("resources/reglas_buro.json"), tmp / "no.json"),
              reglas_incluidas());
}

// Messages give the entry's position counted from 1, and add the entity in brackets once it has
// been read. Repeating K inside one file is an error, whereas K in the user's file over the
// shipped K is the normal way to replace it.
TEST(ReglasBuro, UnArchivoRotoSeRechazaConSuMensaje) {
    CarpetaTemporal tmp;
    const fs::path archivo = tmp / "reglas_buro.json";
    // The part shared by the expected messages. It holds because each case is written to the same
    // path.
    const std::string de = "El archivo de reglas del buró " + u8(archivo);
    const struct {
        const char* caso;
        const char* texto;
        std::string mensaje;
    } casos[] = {
        {"no es JSON", "{\"reglas\": [", de + " no es JSON válido."},
        {"sin lista", R"({"reglas": {}})", de + " no tiene la lista \"reglas\"."},
        {"entrada que no es un objeto", R"({"reglas": ["K"]})", de + ", entrada 1: no es un objeto."},
        {"sin entidad", R"({"reglas": [{"regla": "area"}]})",
         de + ", entrada 1: falta el texto «entidad» (el prefijo principal)."},
        {"entidad que no es texto", R"({"reglas": [{"entidad": 291, "regla": "area"}]})",
         de + ", entrada 1: «entidad» debe ser un texto."},
        {"regla desconocida", R"({"reglas": [{"entidad": "VE", "regla": "area"}, {"entidad": "K", "regla": "zona"}]})",
         de + ", entrada 2 (K): «regla» debe ser \"prefijo\" o \"area\"."},
        {"sin regla", R"({"reglas": [{"entidad": "K"}]})", de + ", entrada 1 (K): «regla» debe ser \"prefijo\" o \"area\"."},
        {"clave desconocida", R"({"reglas": [{"entidad": "K", "regla": "area", "digito": 1}]})",
         de + ", entrada 1 (K): clave desconocida «digito»."},
        {"nota que no es texto", R"({"reglas": [{"entidad": "K", "regla": "area", "nota": 1}]})",
         de + ", entrada 1 (K): «nota» debe ser un texto."},
        {"entidad repetida", R"({"reglas": [{"entidad": "K", "regla": "area"}, {"entidad": "K", "regla": "prefijo"}]})",
         de + " repite la entidad K."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        escribir_archivo(archivo, c.texto);
        try {
            // The shipped file goes first and is valid, as the other tests load it, so the refusal
            // has to come from the second one.
            cards::cargar_reglas_buro(cards::ruta_recurso("resources/reglas_buro.json"), archivo);
            ADD_FAILURE() << "se leyó";
        } catch (const ErrorReglasBuro& e) {
            EXPECT_EQ(e.what(), c.mensaje);
        }
    }
}

TEST(ReglasBuro, LosArchivosSeLeenConLimiteYElProgramaSigueSinElRoto) {
    CarpetaTemporal tmp;
    fs::create_directory(tmp / "carpeta");
    escribir_archivo(tmp / "grande.json", "");
    // Grows the empty file to one byte over 1 MiB without writing the contents from here. The file
    // has to exist first, which is why it is created empty on the line above.
    fs::resize_file(tmp / "grande.json", 1024 * 1024 + 1);
    const struct {
        const char* caso;
        fs::path archivo;
        std::string mensaje;
    } casos[] = {
        {"una carpeta", tmp / "carpeta",
         "No se pudo leer el archivo de reglas del buró " + u8(tmp / "carpeta") + ": es una carpeta, no un archivo."},
        {"demasiado grande", tmp / "grande.json",
         "El archivo de reglas del buró " + u8(tmp / "grande.json") + " es demasiado grande."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        try {
            // The bad path goes in the place of the shipped file here and in the place of the
            // user's file further down; the reason given has to be the same in both.
            cards::cargar_reglas_buro(c.archivo, {});
            ADD_FAILURE() << "se leyó";
        } catch (const ErrorReglasBuro& e) {
            EXPECT_EQ(e.what(), c.mensaje);
        }
        // The program goes on with the shipped rules and says why.
        const cards::ReglasBuroPrograma p =
            cards::elegir_reglas_buro(cards::ruta_recurso("resources/reglas_buro.json"), c.archivo);
        // A bad user file is dropped whole: the rules equal the shipped ones, and
        // elegir_reglas_buro returns the reason in aviso instead of throwing.
        EXPECT_EQ(p.reglas, reglas_incluidas());
        EXPECT_EQ(p.aviso, "No se usa el archivo de reglas del buró de la carpeta de configuración: " + c.mensaje);
    }
    // A shipped file that cannot be read leaves no rules: a bundle per entity.
    const cards::ReglasBuroPrograma p = cards::elegir_reglas_buro(tmp / "no.json", {});
    // A missing file is an error in the first place but not in the second, where it just adds
    // nothing. Here aviso is the bare message, without the opening words about the configuration
    // folder, because the user's file is not to blame.
    EXPECT_TRUE(p.reglas.empty());
    EXPECT_EQ(p.aviso, "No se pudo leer el archivo de reglas del buró " + u8(tmp / "no.json") + ": no existe.");
}

}  // namespace
