// The batch command's QSL queue: which QSOs print and in which order, the
// bureau's summary, the ADIF of the cards sent and the log marked in place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QByteArray>
#include <QtGlobal>

#include "adif/adif_enviadas.h"
#include "adif/lector_adif.h"
#include "carpeta_temporal.h"
#include "corpus.h"
#include "ejecutar.h"
#include "pdf_leido.h"
#include "sistema/rutas.h"

namespace {

namespace fs = std::filesystem;
using pruebas::CarpetaTemporal;
using pruebas::Ejecucion;
using pruebas::escribir_archivo;
using pruebas::leer_archivo;
using testing::HasSubstr;

// The command is run as a separate process, so these tests see only what a user would: exit
// status, output and files.
const fs::path CLI = VELCARTA_CLI;

// One QSO per call, so that every QSO is a card of its own.
const std::string LOG =
    "Log de prueba\r\n<ADIF_VER:5>3.1.4\r\n<EOH>\r\n"
    "<CALL:5>EA4XX <QSO_DATE:8>20240105 <BAND:3>20M <MODE:3>SSB <QSL_SENT:1>N <QSL_RCVD:1>Y <QSL_SENT_VIA:1>B <DXCC:3>281 <EOR>\r\n"
    "<CALL:6>DL1ABC <QSO_DATE:8>20240210 <BAND:3>40M <MODE:4>MFSK <SUBMODE:3>FT4 <QSL_SENT:1>r <QSL_SENT_VIA:1>B <DXCC:3>230 <EOR>\r\n"
    "<CALL:5>9A1AA <QSO_DATE:8>20240315 <BAND:3>20m <MODE:3>FT8 <QSL_SENT_VIA:1>D <EOR>\r\n"
    "<CALL:6>3DA0XY <QSO_DATE:8>20240420 <BAND:3>15M <MODE:2>CW <QSL_SENT:1>Q <QSL_SENT_VIA:1>b <DXCC:3>468 <EOR>\r\n"
    "<CALL:5>K1ABC <QSO_DATE:8>20240501 <BAND:3>20M <MODE:3>FT8 <QSL_SENT:1>Y <QSL_RCVD:1>Y <DXCC:3>291 <EOR>\r\n"
    "<CALL:8>EA8/QB3W <QSO_DATE:8>20240601 <BAND:3>10M <MODE:3>SSB <QSL_SENT:1>Y <QSL_SENT_VIA:1>E <EOR>\r\n"
    "<CALL:4>F5ZZ <QSL_VIA:5>DL1XX <QSO_DATE:8>20240702 <BAND:3>40M <MODE:2>CW <QSL_SENT:1>I <QSL_RCVD:1>Y <QSL_SENT_VIA:1>M <DXCC:3>227 <EOR>\r\n";
// In log order, which differs from the order of printing. The manager DL1XX is left out on purpose
// of the lookup: F5ZZ's page is recognised by its own call.
const std::vector<std::string> CALLS = {"EA4XX", "DL1ABC", "9A1AA", "3DA0XY", "K1ABC", "EA8/QB3W", "F5ZZ"};

// The command reads the user's configuration folder (bureau rules, country
// file) from tmp/config, never the user's own (on Linux; Windows has no such
// variable).
class CliCola : public ::testing::Test {
protected:
    // Declared first because log and pdf are built from it. Every file a test writes lives in this
    // folder, and each test gets a new one.
    CarpetaTemporal tmp;
    // Not const, so a test can point the command at another log. The space in the name also checks
    // that a path goes through as one argument.
    fs::path log = tmp / "mi log.adi";
    fs::path pdf = tmp / "tarjetas.pdf";
    const fs::path plantilla = pruebas::dato("plantillas/por_defecto.json");
    // Taken when the fixture is built, before SetUp changes the variable, so TearDown can put the
    // earlier value back.
    QByteArray config_antes = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override {
        escribir_archivo(log, LOG);
        // The command inherits this process's environment, so setting the variable here is enough
        // to redirect its configuration folder. It has to happen before the command is run.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(cards::ruta_a_utf8(tmp / "config")));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", config_antes); }

    // Builds the command line as log, template, the PDF output if wanted, then the test's options.
    // Pass con_salida = false for modes that replace -o with another kind of output.
    Ejecucion cli(std::vector<std::string> extra, bool con_salida = true) {
        std::vector<std::string> args = {cards::ruta_a_utf8(log), cards::ruta_a_utf8(plantilla)};
        if (con_salida) {
            args.push_back("-o");
            args.push_back(cards::ruta_a_utf8(pdf));
        }
        args.insert(args.end(), extra.begin(), extra.end());
        return pruebas::ejecutar(CLI, args);
    }
    // The call on each page of the PDF, in print order ("" for a page without one).
    std::vector<std::string> calls_por_pagina() {
        std::vector<std::string> r;
        // Reads the PDF left by the last run, so cli() must have succeeded first; a failed run
        // could leave an earlier PDF in place.
        for (const auto& p : pruebas::leer_pdf(pdf).paginas) {
            std::string hallado;
            // If a page shows several known calls, the longest wins. The search is case sensitive,
            // so a card printed as "k1abc" counts as a page without a call, and so does the
            // summary page.
            for (const auto& c : CALLS)
                if (p.texto_en_orden.find(c) != std::string::npos && c.size() > hallado.size()) hallado = c;
            r.push_back(hallado);
        }
        return r;
    }
};

TEST_F(CliCola, FiltersChooseTheQsosBeforeGrouping) {
    // Lower case, a blank line, spaces around a call and CRLF line ends must all be tolerated: the
    // list still selects EA4XX and K1ABC.
    escribir_archivo(tmp / "indicativos.txt", "k1abc\r\n\r\n  ea4xx \r\n");
    struct Caso {
        // Via, band and mode are matched without regard to case, and "-" in --via stands for QSOs
        // with no via. Both ends of the date range are included. FT4 is found in SUBMODE, where
        // the log has MODE as MFSK.
        std::vector<std::string> opciones;
        std::vector<std::string> calls;  // in print order (by call)
    };
    const Caso casos[] = {
        {{}, {"3DA0XY", "9A1AA", "DL1ABC", "EA4XX", "EA8/QB3W", "F5ZZ", "K1ABC"}},
        {{"--pendientes"}, {"3DA0XY", "9A1AA", "DL1ABC"}},
        {{"--responder"}, {"EA4XX", "F5ZZ"}},
        {{"--pendientes", "--responder"}, {"3DA0XY", "9A1AA", "DL1ABC", "EA4XX", "F5ZZ"}},
        {{"--via", "b"}, {"3DA0XY", "DL1ABC", "EA4XX"}},
        {{"--via", "D,-"}, {"9A1AA", "K1ABC"}},
        {{"--desde", "20240210", "--hasta", "20240420"}, {"3DA0XY", "9A1AA", "DL1ABC"}},
        {{"--bandas", "20m"}, {"9A1AA", "EA4XX", "K1ABC"}},
        {{"--modos", "ft4,cw"}, {"3DA0XY", "DL1ABC", "F5ZZ"}},
        {{"--indicativos", cards::ruta_a_utf8(tmp / "indicativos.txt")}, {"EA4XX", "K1ABC"}},
        {{"--pendientes", "--via", "B", "--bandas", "40M"}, {"DL1ABC"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.opciones));
        const Ejecucion r = cli(c.opciones);
        ASSERT_TRUE(r.termino);
        // Checked with the command's stderr attached, so a failing case shows the reason it gave.
        EXPECT_EQ(r.estado, 0) << r.errores;
        EXPECT_EQ(calls_por_pagina(), c.calls);
    }
}

// Cards sent to EA4XX (20M SSB), DL1ABC (its band only in FREQ) and k1abc;
// pending QSOs repeat them by mode, band or call. F5ZZ's QSO is N.
const std::string LOG_REPETIDAS =
    "<ADIF_VER:5>3.1.4 <EOH>\r\n"
    "<CALL:5>EA4XX <BAND:3>20M <MODE:3>SSB <QSL_SENT:1>Y <EOR>\r\n"
    "<CALL:5>EA4XX <BAND:3>20M <MODE:3>SSB <EOR>\r\n"
    "<CALL:5>EA4XX <BAND:3>40M <MODE:3>SSB <QSL_SENT:1>R <EOR>\r\n"
    "<CALL:6>DL1ABC <FREQ:5>7.074 <MODE:3>FT8 <QSL_SENT:1>Y <EOR>\r\n"
    "<CALL:6>DL1ABC <BAND:3>40m <MODE:3>FT8 <QSL_SENT:1>N <EOR>\r\n"
    "<CALL:6>DL1ABC <BAND:3>40M <MODE:4>MFSK <SUBMODE:3>FT4 <EOR>\r\n"
    "<CALL:5>9A1AA <BAND:3>20M <MODE:3>FT8 <EOR>\r\n"
    "<CALL:5>K1ABC <FREQ:6>14.074 <MODE:3>FT8 <EOR>\r\n"
    "<CALL:5>k1abc <BAND:3>20m <MODE:3>FT8 <QSL_SENT:1>Y <EOR>\r\n"
    "<CALL:4>F5ZZ <BAND:3>15M <MODE:2>CW <QSL_SENT:1>N <EOR>\r\n";

TEST_F(CliCola, LeavesOutRepeatsAndKeepsNOnRequest) {
    // Replaces the log that SetUp wrote.
    escribir_archivo(log, LOG_REPETIDAS);
    struct Caso {
        std::vector<std::string> opciones;
        std::vector<std::string> calls;
        std::string linea;  // the count on stderr, or "" for none
    };
    // Five QSOs are pending at first. By mode, EA4XX on 20M and K1ABC on 20M repeat sent cards: 2
    // out. By band, DL1ABC's FT4 on 40M also goes, since 7.074 counts as 40M: 3 out. By call,
    // EA4XX on 40M goes too: 4 out. The order of the options does not matter, nor whether the sent
    // card comes later in the log.
    const Caso casos[] = {
        {{"--pendientes"}, {"9A1AA", "DL1ABC", "EA4XX", "K1ABC"}, ""},
        {{"--pendientes", "--sin-repetidas", "modo"}, {"9A1AA", "DL1ABC", "EA4XX"},
         "Sin repetidas (indicativo, banda y modo): 2 QSOs fuera.\n"},
        {{"--pendientes", "--sin-repetidas", "banda"}, {"9A1AA", "EA4XX"},
         "Sin repetidas (indicativo y banda): 3 QSOs fuera.\n"},
        {{"--sin-repetidas", "indicativo", "--pendientes"}, {"9A1AA"}, "Sin repetidas (indicativo): 4 QSOs fuera.\n"},
        {{"--pendientes", "--incluir-n"}, {"9A1AA", "DL1ABC", "EA4XX", "F5ZZ", "K1ABC"}, ""},
        {{"--pendientes", "--incluir-n", "--sin-repetidas", "modo"}, {"9A1AA", "DL1ABC", "EA4XX", "F5ZZ"},
         "Sin repetidas (indicativo, banda y modo): 3 QSOs fuera.\n"},
        // Without Pendientes the cards sent print as ever: they repeat nothing
        // (k1abc's prints as the log writes it).
        {{"--sin-repetidas", "banda"}, {"9A1AA", "DL1ABC", "EA4XX", "F5ZZ", ""},
         "Sin repetidas (indicativo y banda): 4 QSOs fuera.\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.opciones));
        const Ejecucion r = cli(c.opciones);
        ASSERT_TRUE(r.termino);
        ASSERT_EQ(r.estado, 0) << r.errores;
        EXPECT_EQ(calls_por_pagina(), c.calls);
        // A case with no expected line must not mention the filter at all, not even with a count
        // of zero.
        if (c.linea.empty()) EXPECT_THAT(r.errores, testing::Not(HasSubstr("Sin repetidas")));
        else EXPECT_THAT(r.errores, HasSubstr(c.linea));
    }
    // Removes the PDF of the last case, so the check below tells whether this run wrote one.
    fs::remove(pdf);
    // Both pending SSB QSOs are with EA4XX, already sent a card, so nothing is left. The command
    // then names the filter that emptied the list, exits with 1 and writes no PDF.
    const Ejecucion vacia = cli({"--pendientes", "--modos", "SSB", "--sin-repetidas", "indicativo"});
    EXPECT_EQ(vacia.estado, 1);
    EXPECT_THAT(vacia.errores, testing::StartsWith("Sin QSOs: El filtro Sin repetidas (indicativo) deja la lista sin QSOs."));
    EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(CliCola, OrdersAndTheBundleSummary) {
    // The summary is both printed on stderr and added as a last page, the one with no call in the
    // list below.
    Ejecucion r = cli({"--orden", "ruta", "--resumen"});
    ASSERT_TRUE(r.termino);
    ASSERT_EQ(r.estado, 0) << r.errores;
    // By the route call's entity, the US by call area: F5ZZ goes by its
    // manager DL1XX, after DL1ABC.
    EXPECT_EQ(calls_por_pagina(), (std::vector<std::string>{"3DA0XY", "9A1AA", "DL1ABC", "F5ZZ", "EA4XX", "EA8/QB3W",
                                                            "K1ABC", ""}));
    // Cards are counted by route, not by the call worked: F5ZZ goes under DL, which makes two
    // there, and France has no bundle. That is why 7 cards make only 6 bundles.
    const std::string resumen =
        "Resumen para el buró (7 tarjetas en 6 paquetes):\n"
        "  3DA  1 tarjeta\n"
        "  9A   1 tarjeta\n"
        "  DL   2 tarjetas\n"
        "  EA   1 tarjeta\n"
        "  EA8  1 tarjeta\n"
        "  K1   1 tarjeta\n";
    EXPECT_THAT(r.errores, HasSubstr(resumen));
    // The scratch configuration folder holds no rules file, and its absence is not worth a
    // warning.
    EXPECT_THAT(r.errores, testing::Not(HasSubstr("Aviso")));
    const auto paginas = pruebas::leer_pdf(pdf).paginas;
    EXPECT_THAT(paginas.back().texto_en_orden, HasSubstr("Resumen para el buró (7 tarjetas en 6 paquetes): 3DA 1 tarjeta"));

    // By entity: the log's DXCC, else the call (9A1AA, EA8/QB3W); F5ZZ is
    // France whatever its manager.
    r = cli({"--orden", "dxcc"});
    ASSERT_EQ(r.estado, 0) << r.errores;
    // No page without a call at the end this time: without --resumen the summary goes to stderr
    // only.
    EXPECT_EQ(calls_por_pagina(), (std::vector<std::string>{"3DA0XY", "9A1AA", "DL1ABC", "EA4XX", "EA8/QB3W", "F5ZZ", "K1ABC"}));
    // Here each card counts under the entity worked, so 7 cards make 7 bundles. Names are padded
    // to the longest one to line up the counts.
    EXPECT_THAT(r.errores, HasSubstr("Resumen para el buró (7 tarjetas en 7 paquetes):\n"
                                     "  3DA Kingdom of Eswatini     1 tarjeta\n"
                                     "  9A Croatia                  1 tarjeta\n"
                                     "  DL Fed. Rep. of Germany     1 tarjeta\n"
                                     "  EA Spain                    1 tarjeta\n"
                                     "  EA8 Canary Islands          1 tarjeta\n"
                                     "  F France                    1 tarjeta\n"
                                     "  K United States of America  1 tarjeta\n"));

    // By call, the default, says nothing of bundles.
    r = cli({});
    ASSERT_EQ(r.estado, 0) << r.errores;
    EXPECT_THAT(r.errores, testing::Not(HasSubstr("Resumen")));
}

// The bureau's rules: the shipped ones, a user's file that replaces one
// entity's rule and adds another, and a broken one left out with a warning.
TEST_F(CliCola, TheBureausRulesAndTheUsersOwn) {
    // W1AW and F5ZZZ, by its manager K1ABC, both go to K1, and N0XYZ to K0. KH6ABC is an entity
    // apart from K, and Q1ABC belongs to none but still gets its card and a bundle.
    escribir_archivo(log,
                     "<EOH>\n"
                     "<CALL:4>W1AW <EOR>\n<CALL:5>N0XYZ <EOR>\n<CALL:6>KH6ABC <EOR>\n<CALL:5>Q1ABC <EOR>\n"
                     "<CALL:5>F5ZZZ <QSL_VIA:5>K1ABC <EOR>\n<CALL:6>DL1ABC <EOR>\n<CALL:5>DK5AB <EOR>\n");
    struct Caso {
        const char* caso;
        const char* reglas;  // the user's file; nullptr: none
        std::string errores;
    };
    // The place where the command looks for the user's rules, below the folder set in SetUp.
    const fs::path propias = tmp / "config" / "velcarta" / "reglas_buro.json";
    // With K by prefix, K1 and K0 join into one bundle of 3; with DL by area, DL1ABC and DK5AB
    // split into DL1 and DL5. KH6 has no rule in the user's file and is unaffected. The broken
    // file must give the same bundles as the shipped rules.
    const Caso casos[] = {
        {"las incluidas", nullptr,
         "Resumen para el buró (7 tarjetas en 5 paquetes):\n"
         "  DL           2 tarjetas\n"
         "  K1           2 tarjetas\n"
         "  K0           1 tarjeta\n"
         "  KH6          1 tarjeta\n"
         "  Sin entidad  1 tarjeta\n"},
        {"las del usuario", R"({"reglas": [{"entidad": "K", "regla": "prefijo"}, {"entidad": "DL", "regla": "area"}]})",
         "Resumen para el buró (7 tarjetas en 5 paquetes):\n"
         "  DL1          1 tarjeta\n"
         "  DL5          1 tarjeta\n"
         "  K            3 tarjetas\n"
         "  KH6          1 tarjeta\n"
         "  Sin entidad  1 tarjeta\n"},
        {"un archivo roto", R"({"reglas": [{"entidad": "K", "regla": "distrito"}]})",
         "Aviso: No se usa el archivo de reglas del buró de la carpeta de configuración: El archivo de reglas del "
         "buró " + cards::ruta_a_utf8(propias) + ", entrada 1 (K): «regla» debe ser \"prefijo\" o \"area\".\n"
         "Resumen para el buró (7 tarjetas en 5 paquetes):\n"
         "  DL           2 tarjetas\n"
         "  K1           2 tarjetas\n"
         "  K0           1 tarjeta\n"
         "  KH6          1 tarjeta\n"
         "  Sin entidad  1 tarjeta\n"},
    };
    // The case without a user's file has to run first: nothing deletes the file between cases,
    // each later one only overwrites it.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        if (c.reglas) {
            fs::create_directories(propias.parent_path());
            escribir_archivo(propias, c.reglas);
        }
        const Ejecucion r = cli({"--orden", "ruta"});
        ASSERT_TRUE(r.termino);
        ASSERT_EQ(r.estado, 0) << r.errores;
        // The warning and the summary are matched as one piece, so the warning must come right
        // before the summary. The status is 0 even with the broken file.
        EXPECT_THAT(r.errores, HasSubstr(c.errores));
    }
}

TEST_F(CliCola, AdifOfTheCardsSent) {
    const fs::path enviadas = tmp / "enviadas.adi";
    // The via is given in lower case and must be written as B.
    const Ejecucion r = cli({"--pendientes", "--enviadas", cards::ruta_a_utf8(enviadas), "--marcar-via", "b"});
    ASSERT_TRUE(r.termino);
    ASSERT_EQ(r.estado, 0) << r.errores;
    EXPECT_THAT(r.errores, HasSubstr("ADIF de tarjetas enviadas: " + cards::ruta_a_utf8(enviadas) + " (3 QSOs)"));
    EXPECT_EQ(leer_archivo(log), LOG) << "the log is only read";

    const auto leidas = cards::leer_adif(enviadas);
    const auto log_leido = cards::leer_adif(log);
    ASSERT_EQ(leidas.size(), 3u);
    // Positions of DL1ABC, 9A1AA and 3DA0XY in the log. The cards print in the opposite order, by
    // call, but the ADIF does not follow the printing.
    const std::size_t en_log[] = {1, 2, 3};  // in log order
    for (std::size_t k = 0; k < 3; ++k) {
        // Starts from the QSO as logged and changes just the three marking fields, so the
        // comparison also fails if any other field is lost. Existing values are replaced: 9A1AA's
        // via D becomes B.
        cards::Qso esperada = log_leido[en_log[k]];
        esperada.set("QSL_SENT", "Y");
        esperada.set("QSLSDATE", cards::fecha_utc());
        esperada.set("QSL_SENT_VIA", "B");
        EXPECT_EQ(leidas[k], esperada) << k;
    }
}

TEST_F(CliCola, MarksTheLogByteForByteAfterABackup) {
    // Without --marcar-via the via is left as the log has it, so only the status and the date
    // change.
    const Ejecucion r = cli({"--responder", "--marcar-log"});
    ASSERT_TRUE(r.termino);
    ASSERT_EQ(r.estado, 0) << r.errores;
    const std::string hoy = cards::fecha_utc();
    std::string esperado = LOG;
    // Replaces the first match, so each fragment must be specific enough to hit the intended
    // record. A fragment that is not found fails the test, although the ASSERT leaves only the
    // lambda.
    const auto marcar = [&](const std::string& registro, const std::string& nuevo) {
        const std::size_t p = esperado.find(registro);
        ASSERT_NE(p, std::string::npos) << registro;
        esperado.replace(p, registro.size(), nuevo);
    };
    // An existing QSL_SENT is changed where it stands. QSLSDATE, which the record lacks, goes
    // after its last field, before <EOR>.
    marcar("<CALL:5>EA4XX <QSO_DATE:8>20240105 <BAND:3>20M <MODE:3>SSB <QSL_SENT:1>N",
           "<CALL:5>EA4XX <QSO_DATE:8>20240105 <BAND:3>20M <MODE:3>SSB <QSL_SENT:1>Y");
    marcar("<DXCC:3>281 <EOR>", "<DXCC:3>281 <QSLSDATE:8>" + hoy + " <EOR>");
    marcar("<QSL_SENT:1>I", "<QSL_SENT:1>Y");
    marcar("<DXCC:3>227 <EOR>", "<DXCC:3>227 <QSLSDATE:8>" + hoy + " <EOR>");
    EXPECT_EQ(leer_archivo(log), esperado);

    // The backup beside the log holds it as it was, and is named.
    std::vector<fs::path> copias;
    // The rest of the backup's name varies, so it is looked for by its fixed start. Exactly one
    // must exist.
    for (const auto& e : fs::directory_iterator(tmp.ruta()))
        if (e.path().filename().string().starts_with("mi log.copia-")) copias.push_back(e.path());
    ASSERT_EQ(copias.size(), 1u);
    EXPECT_EQ(leer_archivo(copias[0]), LOG);
    EXPECT_THAT(r.errores, HasSubstr("Log marcado: 2 QSOs como enviadas; copia de seguridad: " + cards::ruta_a_utf8(copias[0])));
}

// The corpus's CRLF log with Windows-1252 values and lengths in characters.
TEST_F(CliCola, MarksARealLogKeepingEveryOtherByte) {
    const auto corpus = pruebas::carpeta_corpus();
    // The corpus is optional; without it the test ends here and passes.
    if (!corpus) return;
    const fs::path real = *corpus / "n3fjp-aclog-mixed-eol.adi";
    const std::string original = leer_archivo(real);
    // Works on a copy, so the corpus file itself is never marked.
    escribir_archivo(log, original);
    // With no filter, every record in the log is marked.
    const Ejecucion r = cli({"--marcar-log", "--marcar-via", "D"});
    ASSERT_TRUE(r.termino);
    ASSERT_EQ(r.estado, 0) << r.errores;
    // Parsed from the original text, so the offsets in origen() refer to original and not to the
    // marked file.
    const auto antes = cards::leer_adif_texto(original);
    const auto despues = cards::leer_adif(log);
    ASSERT_EQ(despues.size(), antes.size());
    for (std::size_t i = 0; i < antes.size(); ++i) {
        cards::Qso esperada = antes[i];
        for (const auto& [nombre, valor] : cards::campos_marca({cards::fecha_utc(), 'D'})) esperada.set(nombre, valor);
        EXPECT_EQ(despues[i], esperada) << i;
    }
    // Every byte outside the records is kept.
    const std::string marcado = leer_archivo(log);
    EXPECT_EQ(marcado.substr(0, antes.front().origen().desde), original.substr(0, antes.front().origen().desde));
    // Marking changes the length of the file, so the original offset of the tail no longer
    // applies. The tail is instead taken by its length, counted back from the end of the marked
    // text.
    EXPECT_EQ(marcado.substr(marcado.size() - (original.size() - antes.back().origen().hasta)),
              original.substr(antes.back().origen().hasta));
}

TEST_F(CliCola, AdxLogsAreNotMarkedAndNothingIsDrawn) {
    const std::string adx =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ADX><HEADER></HEADER><RECORDS>\n"
        "<RECORD><CALL>EA4XX</CALL><QSO_DATE>20240105</QSO_DATE></RECORD>\n</RECORDS></ADX>\n";
    // cli() passes whatever this member holds, so the runs below use the ADX file.
    log = tmp / "log.adx";
    escribir_archivo(log, adx);
    const Ejecucion r = cli({"--marcar-log"});
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.estado, 1);
    EXPECT_THAT(r.errores, HasSubstr("No se puede marcar el log: Los logs ADX todavía no se pueden marcar en el propio archivo."));
    // The refusal comes before any drawing: cards already printed from a log that cannot be marked
    // would stay pending in it.
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(leer_archivo(log), adx);

    // The ADIF of the cards sent works for them.
    const Ejecucion aparte = cli({"--enviadas", cards::ruta_a_utf8(tmp / "enviadas.adi")});
    EXPECT_EQ(aparte.estado, 0) << aparte.errores;
    EXPECT_EQ(cards::leer_adif(tmp / "enviadas.adi").size(), 1u);
}

TEST_F(CliCola, ExitStatusesAndMessages) {
    struct Caso {
        std::vector<std::string> opciones;
        int estado;
        std::string mensaje;
    };
    // Status 2 is for a command line that is wrong in itself, 1 for a valid one that ends with no
    // QSOs. "20241345" has eight digits but no month 13, and 20240101 is before the first QSO.
    const Caso casos[] = {
        {{"--via", "X"}, 2, "velcarta-cli: --via: «X» no es una vía; usa B, D, E, M o - (sin vía)"},
        {{"--desde", "20241345"}, 2, "velcarta-cli: --desde: «20241345» no es una fecha AAAAMMDD"},
        {{"--orden", "prefijo"}, 2, "velcarta-cli: --orden: «prefijo» no es un orden; usa indicativo, ruta o dxcc"},
        {{"--marcar-via", "B"}, 2, "velcarta-cli: --marcar-via va con --enviadas o --marcar-log"},
        {{"--pendientes", "--pendientes"}, 2, "velcarta-cli: --pendientes aparece dos veces"},
        {{"--incluir-n"}, 2, "velcarta-cli: --incluir-n va con --pendientes"},
        {{"--responder", "--incluir-n"}, 2, "velcarta-cli: --incluir-n va con --pendientes"},
        {{"--sin-repetidas", "llamada"}, 2,
         "velcarta-cli: --sin-repetidas: «llamada» no es una clave; usa indicativo, banda o modo"},
        {{"--indicativos", "no-existe.txt"}, 2, "velcarta-cli: --indicativos: No se pudo leer la lista de indicativos"},
        {{"--enviadas", "LOG"}, 2, "velcarta-cli: la salida no puede ser el log ni la plantilla"},
        {{"--bandas", "160M"}, 1, "Sin QSOs: El filtro de bandas (160M) deja la lista sin QSOs."},
        {{"--pendientes", "--hasta", "20240101"}, 1, "Sin QSOs: El filtro de fechas (… a 20240101) deja la lista sin QSOs."},
    };
    // Taken by value because the LOG placeholder is replaced by the real path, known only once the
    // fixture exists.
    for (Caso c : casos) {
        for (auto& o : c.opciones)
            if (o == "LOG") o = cards::ruta_a_utf8(log);
        SCOPED_TRACE(testing::PrintToString(c.opciones));
        const Ejecucion r = cli(c.opciones);
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, c.estado);
        EXPECT_THAT(r.errores, testing::StartsWith(c.mensaje));
        // No case here may write a PDF, so one left by any of them would also show in the
        // following ones.
        EXPECT_FALSE(fs::exists(pdf));
    }
    // Runs without -o, since --por-qsl takes its place, and the summary needs the single PDF that
    // -o makes.
    const Ejecucion por_qsl = cli({"--por-qsl", cards::ruta_a_utf8(tmp / "salida"), "--resumen"}, false);
    EXPECT_EQ(por_qsl.estado, 2);
    EXPECT_THAT(por_qsl.errores, HasSubstr("--resumen va con -o"));
    // Holds after all the cases, including the one that names the log itself as the ADIF to write.
    EXPECT_EQ(leer_archivo(log), LOG);
}

TEST_F(CliCola, HelpAndTheReadersReport) {
    // Help needs neither log nor template, and goes to standard output, while reports and errors
    // go to stderr.
    const Ejecucion ayuda = pruebas::ejecutar(CLI, {"--help"});
    EXPECT_EQ(ayuda.estado, 0);
    for (const char* linea : {"--pendientes", "--incluir-n", "--sin-repetidas indicativo|banda|modo",
                              "--orden indicativo|ruta|dxcc", "--marcar-via B|D|E|M", "--informe",
                              "Estado de salida: 0"})
        EXPECT_THAT(ayuda.salida, HasSubstr(linea));

    const Ejecucion r = cli({"--informe"});
    ASSERT_EQ(r.estado, 0) << r.errores;
    EXPECT_THAT(r.errores, HasSubstr("Lectura del log: 7 QSOs"));
}

}  // namespace
