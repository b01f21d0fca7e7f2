// The QSL queue: which QSOs get a card, and the order of the cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "carpeta_temporal.h"
#include "cola/orden_qsl.h"
#include "cola/seleccion_qsl.h"
#include "sistema/archivo_nuevo.h"
#include "cola/agrupar_qsos.h"

namespace {

using cards::FiltroAplicado;
using cards::FiltroQsl;
using cards::OrdenQsl;
using cards::Qso;
namespace fs = std::filesystem;

// A small log covering every status, route, band and mode case; N numbers the
// records in log order.
std::vector<Qso> log_variado() {
    // Letter case varies on purpose ("r", "d", "40m", "g3abc"), and a missing value comes in two
    // forms: record 3 has an empty QSL_SENT, record 6 has none. Record 4's date has seven digits
    // and record 5 has no date, so both must drop out once a date limit is set. The expected lists
    // below are positions in this table, so add new rows at the end.
    const std::vector<std::vector<Qso::Campo>> filas = {
        {{"CALL", "EA4XX"}, {"QSL_SENT", "Y"}, {"QSL_RCVD", "Y"}, {"QSL_SENT_VIA", "B"}, {"QSO_DATE", "20240101"}, {"BAND", "20M"}, {"MODE", "SSB"}},
        {{"CALL", "DL1AA"}, {"QSL_SENT", "r"}, {"QSL_SENT_VIA", "d"}, {"QSO_DATE", "20240215"}, {"BAND", "40m"}, {"MODE", "CW"}},
        {{"CALL", "F5ZZ"}, {"QSL_SENT", "Q"}, {"QSO_DATE", "20240301"}, {"BAND", "20m"}, {"MODE", "MFSK"}, {"SUBMODE", "FT4"}},
        {{"CALL", "g3abc"}, {"QSL_SENT", ""}, {"QSL_RCVD", "y"}, {"QSL_SENT_VIA", "E"}, {"QSO_DATE", "20240331"}, {"BAND", "15M"}, {"MODE", "FT8"}},
        {{"CALL", "I2XYZ"}, {"QSL_SENT", "N"}, {"QSL_RCVD", "Y"}, {"QSL_SENT_VIA", "M"}, {"QSO_DATE", "2024041"}, {"BAND", "20M"}, {"MODE", "SSB"}},
        {{"CALL", "JA1AA"}, {"QSL_SENT", "I"}, {"QSL_RCVD", "N"}, {"BAND", "10M"}, {"MODE", "CW"}},
        {{"CALL", "K1ABC"}, {"QSO_DATE", "20240415"}, {"BAND", "20M"}, {"MODE", "FT8"}},
    };
    std::vector<Qso> r;
    for (const auto& f : filas) {
        Qso q = Qso::de_campos_unicos(f);
        // N is set before push_back, when r.size() is still this record's own position: the first
        // gets "0", the last "6".
        q.set("N", std::to_string(r.size()));
        r.push_back(q);
    }
    return r;
}

// One row of the filter test: quedan holds the positions in the log expected to survive filtro, in
// ascending order.
struct CasoFiltro {
    const char* nombre;
    FiltroQsl filtro;
    std::vector<std::size_t> quedan;
};

TEST(SeleccionQsl, EachFilterAndTheirCombinationsKeepLogOrder) {
    const auto qsos = log_variado();
    // Builds a filter from the defaults and lets the callback change a few fields, so each row of
    // the table states just what differs from "nothing chosen".
    const auto con = [](auto cambiar) {
        FiltroQsl f;
        cambiar(f);
        return f;
    };
    // The status options add to each other, while the remaining filters narrow the result.
    // Responder finds QSL_RCVD Y in records 0, 3 and 4 and drops 0, whose card is sent, giving {3,
    // 4}; joined with the pending {1, 2, 3, 6} that makes {1, 2, 3, 4, 6}. In the last row the
    // pending {1, 2, 3, 6}, the 20M records {0, 2, 4, 6} and those without a route {2, 5, 6} share
    // just {2, 6}. Record 5, with QSL_SENT I, is not pending even when N is included.
    const std::vector<CasoFiltro> casos = {
        {"nada elegido: todas", {}, {0, 1, 2, 3, 4, 5, 6}},
        {"pendientes: R, Q, vacío o ausente, sin caso", con([](FiltroQsl& f) { f.pendientes = true; }), {1, 2, 3, 6}},
        {"pendientes con N: también QSL_SENT N", con([](FiltroQsl& f) { f.pendientes = f.incluir_n = true; }), {1, 2, 3, 4, 6}},
        {"responder: recibida Y y la nuestra no Y", con([](FiltroQsl& f) { f.responder = true; }), {3, 4}},
        {"N sin pendientes no añade nada", con([](FiltroQsl& f) { f.responder = f.incluir_n = true; }), {3, 4}},
        {"pendientes y responder: la unión", con([](FiltroQsl& f) { f.pendientes = f.responder = true; }), {1, 2, 3, 4, 6}},
        {"vía B y D, letras sin caso", con([](FiltroQsl& f) { f.vias = {"b", "D"}; }), {0, 1}},
        {"sin vía", con([](FiltroQsl& f) { f.vias = {"-"}; }), {2, 5, 6}},
        {"fechas: ambos extremos incluidos; sin fecha válida, fuera",
         con([](FiltroQsl& f) { f.desde = "20240215"; f.hasta = "20240331"; }), {1, 2, 3}},
        {"solo desde", con([](FiltroQsl& f) { f.desde = "20240401"; }), {6}},
        {"bandas sin caso", con([](FiltroQsl& f) { f.bandas = {"20m"}; }), {0, 2, 4, 6}},
        {"modo por MODE o SUBMODE", con([](FiltroQsl& f) { f.modos = {"ft4", "CW"}; }), {1, 2, 5}},
        {"modo MFSK también por MODE", con([](FiltroQsl& f) { f.modos = {"MFSK"}; }), {2}},
        {"indicativos sin caso y con blancos", con([](FiltroQsl& f) { f.indicativos = {" G3ABC", "k1abc"}; }), {3, 6}},
        {"todo junto", con([](FiltroQsl& f) { f.pendientes = true; f.bandas = {"20M"}; f.vias = {"-"}; }), {2, 6}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto r = cards::seleccionar_qsos(qsos, c.filtro);
        EXPECT_EQ(r.indices, c.quedan);
        // Each case here leaves at least one QSO, so no filter may be blamed for an empty list.
        EXPECT_FALSE(r.vaciada_por.has_value());
    }
}

// Calls compare in Unicode upper case, trimmed: ASCII calls take a shorter
// way than the others, and both must agree.
TEST(SeleccionQsl, CallsMatchWhateverTheirCaseBlanksAndLetters) {
    const std::string larga(30, 'q');  // longer than any real call
    // The flag says whether the call must match the list in f. "straße" has to equal "STRASSE",
    // because the full Unicode upper case of ß is SS; a letter-by-letter conversion would miss it.
    // "DL1 AA" must fail, since trimming touches the ends and not a blank inside. "EA4X" and
    // "EA4XXX" rule out prefix matches in both directions.
    const std::vector<std::pair<std::string, bool>> casos = {
        {"ea4xx", true},      {" DL1AA\t", true},   {"éa1x", true},        {"ÉA1X", true},
        {"straße", true},     {larga, true},        {"EA4XXX", false},      {"EA4X", false},
        {"éa1xy", false},     {"", false},          {"DL1 AA", false},
    };
    FiltroQsl f;
    // The wanted calls carry odd case and blanks too ("dl1aa ", "Éa1X"), so the test fails unless
    // both the list and the log are normalised.
    f.indicativos = {"EA4XX", "dl1aa ", "Éa1X", "STRASSE", std::string(30, 'Q')};
    std::vector<Qso> qsos;
    for (const auto& [call, queda] : casos) qsos.push_back(Qso{{"CALL", call}});
    const auto r = cards::seleccionar_qsos(qsos, f);
    // Looks each position up on its own instead of comparing whole lists, so a failure names the
    // call concerned; the quotes in the message make its blanks visible.
    for (std::size_t i = 0; i < casos.size(); ++i)
        EXPECT_EQ(std::find(r.indices.begin(), r.indices.end(), i) != r.indices.end(), casos[i].second)
            << "'" << casos[i].first << "'";
}

TEST(SeleccionQsl, TellsWhichFilterEmptiedTheList) {
    const auto qsos = log_variado();
    struct Caso {
        FiltroQsl filtro;
        FiltroAplicado culpable;
        std::string mensaje;
    };
    // The pending status leaves records 1, 2, 3 and 6, and none of them is on 160M or 6M, so bands
    // take the blame and not status.
    FiltroQsl bandas;
    bandas.pendientes = true;
    bandas.bandas = {"160M", "6M"};
    FiltroQsl estado;  // the earliest filter that leaves nothing is named, not the later ones
    estado.responder = true;
    estado.vias = {"D"};
    estado.modos = {"JT65"};
    FiltroQsl fechas;
    fechas.hasta = "20231231";
    // Pins bands being applied before modes. Routes "-" and B leave 0, 2, 5 and 6; 20M then leaves
    // 0, 2 and 6, none of them CW, so modes empty the list. With modes first, record 5 (CW on 10M)
    // would survive until the band filter and bands would be named instead.
    FiltroQsl via;
    via.vias = {"-", "B"};
    via.modos = {"CW"};
    via.bandas = {"20M"};
    FiltroQsl indicativos;
    indicativos.indicativos = {"ZZ9ZZ"};
    const std::vector<Caso> casos = {
        {bandas, FiltroAplicado::bandas, "El filtro de bandas (160M, 6M) deja la lista sin QSOs."},
        {estado, FiltroAplicado::via, "El filtro de vía (D) deja la lista sin QSOs."},
        {fechas, FiltroAplicado::fechas, "El filtro de fechas (… a 20231231) deja la lista sin QSOs."},
        {via, FiltroAplicado::modos, "El filtro de modos (CW) deja la lista sin QSOs."},
        {indicativos, FiltroAplicado::indicativos, "El filtro de indicativos (1) deja la lista sin QSOs."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensaje);
        const auto r = cards::seleccionar_qsos(qsos, c.filtro);
        EXPECT_TRUE(r.indices.empty());
        // Has to be an ASSERT: the lines after it dereference the optional, which is undefined
        // behaviour when it is empty.
        ASSERT_TRUE(r.vaciada_por.has_value());
        EXPECT_EQ(*r.vaciada_por, c.culpable);
        EXPECT_EQ(cards::mensaje_sin_qsos(*r.vaciada_por, c.filtro), c.mensaje);
    }
    // The wording of the status filter depends on which options are on, so these messages are
    // asked for directly, without running a selection.
    FiltroQsl solo_estado;
    solo_estado.pendientes = true;
    solo_estado.responder = true;
    EXPECT_EQ(cards::mensaje_sin_qsos(FiltroAplicado::estado, solo_estado),
              "El filtro Pendientes y Responder deja la lista sin QSOs.");
    // The same filter is reused, so responder must be switched off first or the text would still
    // name both options.
    solo_estado.responder = false;
    solo_estado.incluir_n = true;
    EXPECT_EQ(cards::mensaje_sin_qsos(FiltroAplicado::estado, solo_estado),
              "El filtro Pendientes (también N) deja la lista sin QSOs.");
    FiltroQsl sin_via;
    // "-" is the filter's mark for QSOs without a route; the message must spell it out as "sin
    // vía" instead of showing the dash.
    sin_via.vias = {"-"};
    EXPECT_EQ(cards::mensaje_sin_qsos(FiltroAplicado::via, sin_via), "El filtro de vía (sin vía) deja la lista sin QSOs.");
    // An empty log was not emptied by any filter.
    EXPECT_FALSE(cards::seleccionar_qsos({}, bandas).vaciada_por.has_value());
}

TEST(SeleccionQsl, CallListsTypedOrReadFromAFile) {
    // One input mixes a UTF-8 byte order mark, CRLF and LF line ends, an empty line, blanks, a
    // comma, a semicolon and a tab; no empty entries may result and É must be upper-cased too. The
    // literal is split after \xBF because a hex escape takes in as many hex digits as follow, and
    // the "ea4" of the call would be read as part of it.
    EXPECT_EQ(cards::indicativos_de_texto("\xEF\xBB\xBF" "ea4xx\r\n\r\n  DL1AA  \nf5zz, g3abc;k1abc\tÉA1X"),
              (std::vector<std::string>{"EA4XX", "DL1AA", "F5ZZ", "G3ABC", "K1ABC", "ÉA1X"}));
    pruebas::CarpetaTemporal tmp;
    pruebas::escribir_archivo(tmp / "lista.txt", "EA4XX\r\nJA1AA\r\n");
    EXPECT_EQ(cards::leer_indicativos(tmp / "lista.txt"), (std::vector<std::string>{"EA4XX", "JA1AA"}));
    // A try block instead of EXPECT_THROW, because the text of the error is checked as well. FAIL
    // covers the case where nothing is thrown.
    try {
        cards::leer_indicativos(tmp.ruta());
        FAIL() << "a folder is not a list";
    } catch (const cards::ErrorArchivo& e) {
        EXPECT_EQ(std::string(e.what()), "No se pudo leer la lista de indicativos '" + tmp.ruta().string() +
                                             "': es una carpeta, no un archivo.");
    }
    EXPECT_THROW(cards::leer_indicativos(tmp / "no_existe.txt"), cards::ErrorArchivo);
}

using cards::Repetida;

// QSOs of a few calls with cards sent (QSL_SENT Y) and pending ones that
// repeat them by call, band or mode.
std::vector<Qso> log_repetidas() {
    // The sent cards are rows 0, 6, 10, 11 and 14, and the other rows are measured against them.
    // Some bands have to be derived from FREQ: 14.200 is in 20M and 7.074 in 40M. Row 14 is sent
    // without band or FREQ, so it can match others by call alone. The expected levels and
    // positions in the tests below follow this row order.
    const std::vector<std::vector<Qso::Campo>> filas = {
        {{"CALL", "EA4XX"}, {"QSL_SENT", "Y"}, {"BAND", "20M"}, {"MODE", "SSB"}},
        {{"CALL", "ea4xx"}, {"BAND", "20m"}, {"MODE", "ssb"}},
        {{"CALL", "EA4XX"}, {"QSL_SENT", "R"}, {"BAND", "40M"}, {"MODE", "SSB"}},
        {{"CALL", "EA4XX"}, {"FREQ", "14.200"}, {"MODE", "SSB"}},
        {{"CALL", "EA4XX"}, {"BAND", "20M"}, {"MODE", "CW"}},
        {{"CALL", "EA4XX"}, {"MODE", "SSB"}},
        {{"CALL", "DL1AA"}, {"QSL_SENT", "y"}, {"FREQ", "7.074"}, {"MODE", "FT8"}},
        {{"CALL", "DL1AA"}, {"QSL_SENT", "N"}, {"BAND", "40m"}, {"MODE", "FT8"}},
        {{"CALL", "DL1AA"}, {"BAND", "40M"}, {"MODE", "MFSK"}, {"SUBMODE", "FT4"}},
        {{"CALL", "F5ZZ"}, {"BAND", "20M"}, {"MODE", "SSB"}},
        {{"CALL", "EA4XX"}, {"QSL_SENT", "Y"}, {"BAND", "20M"}, {"MODE", "SSB"}},
        {{"CALL", "EA4ÑA"}, {"QSL_SENT", "Y"}, {"BAND", "20M"}, {"MODE", "SSB"}},
        {{"CALL", "ea4ña"}, {"BAND", "20M"}, {"MODE", "FT8"}},
        {{"CALL", "DL1AA"}, {"BAND", "40M"}},
        {{"CALL", "G3ABC"}, {"QSL_SENT", "Y"}, {"MODE", "SSB"}},
        {{"CALL", "G3ABC"}, {"BAND", "20M"}, {"MODE", "SSB"}},
    };
    std::vector<Qso> r;
    for (const auto& f : filas) r.push_back(Qso::de_campos_unicos(f));
    return r;
}

TEST(Repetidas, EachPendingQsoByTheFinestKeyASentCardShares) {
    const auto qsos = log_repetidas();
    // One entry per row of log_repetidas, in the same order. The level is the finest one reached
    // against a sent card of the same call: row 4 shares EA4XX and 20M with row 0 but is CW and
    // not SSB, so it stops at banda; row 2 is on 40M, where EA4XX has no sent card, so it stops at
    // indicativo.
    const std::pair<const char*, Repetida> esperado[] = {
        {"enviada: no es repetida de sí misma", Repetida::no},
        {"indicativo y banda sin caso", Repetida::modo},
        {"otra banda: solo el indicativo", Repetida::indicativo},
        {"banda sacada de FREQ", Repetida::modo},
        {"otro modo en la misma banda", Repetida::banda},
        {"sin banda ni FREQ: solo el indicativo", Repetida::indicativo},
        {"enviada, banda de FREQ", Repetida::no},
        {"N: la banda enviada sale de FREQ", Repetida::modo},
        {"SUBMODE FT4 no es FT8", Repetida::banda},
        {"indicativo sin tarjeta enviada", Repetida::no},
        {"enviada otra vez", Repetida::no},
        {"enviada, indicativo no ASCII", Repetida::no},
        {"indicativo no ASCII en minúsculas", Repetida::banda},
        {"sin modo: hasta la banda", Repetida::banda},
        {"enviada sin banda", Repetida::no},
        {"la enviada no tenía banda: solo el indicativo", Repetida::indicativo},
    };
    const std::vector<Repetida> r = cards::repetidas(qsos);
    // Stops the test on a size mismatch, since the loop indexes esperado with positions of r.
    ASSERT_EQ(r.size(), std::size(esperado));
    for (std::size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + ": " + esperado[i].first);
        EXPECT_EQ(r[i], esperado[i].second);
    }
    EXPECT_EQ(cards::repetidas({}), std::vector<Repetida>{});
}

TEST(Repetidas, TheFilterLeavesThemOutAndCountsThem) {
    const auto qsos = log_repetidas();
    // sin is the level from which repeats are left out (Repetida::no turns the filter off), quedan
    // the surviving positions and fuera the number of QSOs this filter removed.
    struct Caso {
        const char* nombre;
        bool pendientes;
        bool incluir_n;
        Repetida sin;
        std::vector<std::size_t> quedan;
        std::size_t fuera;
    };
    // Pending without N gives ten QSOs: 1, 2, 3, 4, 5, 8, 9, 12, 13 and 15. Level modo drops 1 and
    // 3; banda also drops 4, 8, 12 and 13, making 6; indicativo also drops 2, 5 and 15, making 9,
    // so just F5ZZ at 9 is left. A coarser level thus includes the finer ones. With N included,
    // row 7 is a further repeat by mode and the count goes from 2 to 3; without that option it is
    // not counted, as the status filter has already removed it.
    const Caso casos[] = {
        {"pendientes, sin repetidas por modo", true, false, Repetida::modo, {2, 4, 5, 8, 9, 12, 13, 15}, 2},
        {"por banda también quita las de modo", true, false, Repetida::banda, {2, 5, 9, 15}, 6},
        {"por indicativo: toda la que comparte indicativo", true, false, Repetida::indicativo, {9}, 9},
        {"con N: la N repetida cuenta", true, true, Repetida::modo, {2, 4, 5, 8, 9, 12, 13, 15}, 3},
        {"con N y sin filtro de repetidas", true, true, Repetida::no, {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 15}, 0},
        {"sin Pendientes: las enviadas quedan", false, false, Repetida::modo,
         {0, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}, 3},
    };
    const std::vector<Repetida> niveles = cards::repetidas(qsos);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        FiltroQsl f;
        f.pendientes = c.pendientes;
        f.incluir_n = c.incluir_n;
        f.sin_repetidas = c.sin;
        // Runs each case twice, without levels and with those already computed by repetidas, and
        // expects the same result from both. The cast is needed because a braced list in a range
        // for must have one element type, and nullptr and &niveles differ.
        for (const auto* dados : {static_cast<const std::vector<Repetida>*>(nullptr), &niveles}) {
            const auto r = cards::seleccionar_qsos(qsos, f, dados);
            EXPECT_EQ(r.indices, c.quedan);
            EXPECT_EQ(r.repetidas_fuera, c.fuera);
            EXPECT_FALSE(r.vaciada_por.has_value());
        }
    }
    // The pending QSOs of EA4XX are rows 1 to 5 and all share their call with a sent card, so the
    // repeats filter removes the five and must be the one named, although the status and call
    // filters ran as well.
    FiltroQsl todas;
    todas.pendientes = true;
    todas.indicativos = {"EA4XX"};
    todas.sin_repetidas = Repetida::indicativo;
    const auto r = cards::seleccionar_qsos(qsos, todas);
    EXPECT_TRUE(r.indices.empty());
    EXPECT_EQ(r.repetidas_fuera, 5u);
    ASSERT_EQ(r.vaciada_por, FiltroAplicado::repetidas);
    EXPECT_EQ(cards::mensaje_sin_qsos(*r.vaciada_por, todas),
              "El filtro Sin repetidas (indicativo) deja la lista sin QSOs.");
    EXPECT_EQ(cards::texto_repetidas_fuera(Repetida::banda, 1), "Sin repetidas (indicativo y banda): 1 QSO fuera.");
    // A count of 1234 checks both the plural and the dot as thousands separator.
    EXPECT_EQ(cards::texto_repetidas_fuera(Repetida::modo, 1234),
              "Sin repetidas (indicativo, banda y modo): 1.234 QSOs fuera.");
}

TEST(SeleccionQsl, TakesTheChosenRecordsOut) {
    auto qsos = log_variado();
    // The log is moved in, so qsos must not be read after this call. The N values of the result
    // show that positions, and their order, were respected.
    const auto elegidas = cards::tomar_qsos(std::move(qsos), {1, 4, 6});
    ASSERT_EQ(elegidas.size(), 3u);
    EXPECT_EQ(elegidas[0].get("N"), "1");
    EXPECT_EQ(elegidas[2].get("N"), "6");
}

TEST(OrdenQsl, PrefixOfACall) {
    // The prefix ends at the first digit that follows a letter: "9A1AA" gives "9A1", not "9", and
    // "E51ABC" gives "E5". A leading part such as "EA8/" wins and keeps its slash, whereas an
    // ending such as /P or /MM does not count. With no digit the whole call is returned, and empty
    // input gives an empty prefix. The result is trimmed and in upper case.
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"DL1XX", "DL1"},  {"9A1AA", "9A1"}, {"3DA0X", "3DA0"}, {"EA8/QB3W", "EA8/"},
        {"ea4ab", "EA4"},  {"EA4AB/P", "EA4"}, {"EA8/EA4AB/P", "EA8/"}, {"KH6/W1AW", "KH6/"},
        {"W1AW/MM", "W1"}, {"VK9/DL1XX", "VK9/"}, {"4U1ITU", "4U1"}, {"E51ABC", "E5"},
        {"ABC", "ABC"},    {"", ""},          {" g3abc ", "G3"},
    };
    for (const auto& [call, prefijo] : casos) EXPECT_EQ(cards::prefijo_indicativo(call), prefijo) << call;
}

// Names each card by the call of its first QSO, which is enough because a card holds QSOs of one
// call. Every group must have at least one QSO, as front() on an empty one is undefined.
std::vector<std::string> calls_de(const std::vector<cards::Grupo>& grupos) {
    std::vector<std::string> r;
    for (const auto& g : grupos) r.emplace_back(g.front().get("CALL"));
    return r;
}

// Turns the bundles into plain pairs so that a whole list can be compared, and printed on failure,
// with one EXPECT_EQ.
std::vector<std::pair<std::string, std::size_t>> como_pares(const std::vector<cards::Paquete>& p) {
    std::vector<std::pair<std::string, std::size_t>> r;
    for (const auto& x : p) r.emplace_back(x.nombre, x.tarjetas);
    return r;
}

// Without a country file the bureau's bundles are the route call's prefix
// (the country file's bundles are in test_paquetes_buro.cpp).
const cards::CriterioBuro SIN_PAISES;

// Cards of the bureau: route call QSL_VIA else CALL, by prefix then route call.
std::vector<Qso> log_buro() {
    // DL1XX has four QSOs (N 1, 3, 4 and 8) and the other five calls one each, so two QSOs per
    // card make 7 cards. The log is not in call order, which lets the tests see the sorting. Just
    // the last DL1XX QSO carries a DXCC.
    return {
        {{"CALL", "EA8/QB3W"}, {"N", "0"}},
        {{"CALL", "DL1XX"}, {"N", "1"}},
        {{"CALL", "9A1AA"}, {"QSL_VIA", "dl1zz"}, {"N", "2"}},
        {{"CALL", "DL1XX"}, {"N", "3"}},
        {{"CALL", "DL1XX"}, {"N", "4"}},
        {{"CALL", "3DA0X"}, {"DXCC", "468"}, {"N", "5"}},
        {{"CALL", "DK5AB"}, {"DXCC", "230"}, {"N", "6"}},
        {{"CALL", "DL10A"}, {"DXCC", "230"}, {"N", "7"}},
        {{"CALL", "DL1XX"}, {"DXCC", "230"}, {"N", "8"}},
    };
}

TEST(OrdenQsl, ByCallIsTheGroupingOrderUntouched) {
    auto grupos = cards::agrupar_qsos(log_buro(), 2);
    // Taken before ordering, because ordenar_grupos rearranges grupos in place.
    const auto antes = calls_de(grupos);
    const auto paquetes = cards::ordenar_grupos(grupos, OrdenQsl::indicativo);
    EXPECT_EQ(calls_de(grupos), antes);
    // DL10A's prefix is DL1 too: up to the first digit after a letter.
    EXPECT_EQ(como_pares(paquetes), (std::vector<std::pair<std::string, std::size_t>>{
                                        {"3DA0", 1}, {"9A1", 1}, {"DK5", 1}, {"DL1", 3}, {"EA8/", 1}}));
}

TEST(OrdenQsl, ByRouteOrdersCardsWithoutRegrouping) {
    auto grupos = cards::agrupar_qsos(log_buro(), 2);
    const auto paquetes = cards::ordenar_grupos(grupos, OrdenQsl::ruta, &SIN_PAISES);
    // 9A1AA goes by its manager DL1ZZ, after DL1XX; DL1XX's four QSOs stay
    // on two cards in log order.
    EXPECT_EQ(calls_de(grupos), (std::vector<std::string>{"3DA0X", "DK5AB", "DL10A", "DL1XX", "DL1XX", "9A1AA", "EA8/QB3W"}));
    // Checks how DL1XX was split: positions 3 and 4 are its two cards, the first starting with N 1
    // and the second ending with N 8.
    EXPECT_EQ(grupos[3].size(), 2u);
    EXPECT_EQ(grupos[3][0].get("N"), "1");
    EXPECT_EQ(grupos[4][1].get("N"), "8");
    // Bundle DL1 has four cards: DL10A, the two of DL1XX and 9A1AA through its manager. In call
    // order 9A1AA had a bundle of its own.
    EXPECT_EQ(como_pares(paquetes), (std::vector<std::pair<std::string, std::size_t>>{
                                        {"3DA0", 1}, {"DK5", 1}, {"DL1", 4}, {"EA8/", 1}}));
    // Names are padded to the longest one so the counts line up, and "tarjeta" is singular for a
    // count of 1.
    EXPECT_EQ(cards::resumen_texto(paquetes),
              "Resumen para el buró (7 tarjetas en 4 paquetes):\n"
              "  3DA0  1 tarjeta\n"
              "  DK5   1 tarjeta\n"
              "  DL1   4 tarjetas\n"
              "  EA8/  1 tarjeta\n");
}

TEST(OrdenQsl, ByEntityOfTheLogsDxccElseOfTheCall) {
    const fs::path paises = pruebas::dato("entidades");
    const cards::TablaEntidades tabla = cards::cargar_tabla_entidades(paises / "cty.dat", paises / "cty.csv");
    // criterio keeps a pointer to tabla, so the table must be declared first and outlive it.
    const cards::CriterioBuro criterio{&tabla, nullptr};
    auto grupos = cards::agrupar_qsos(log_buro(), 3);
    const auto paquetes = cards::ordenar_grupos(grupos, OrdenQsl::dxcc, &criterio);
    // This small country file knows neither 3DA0 (DXCC 468) nor 9A, nor
    // DK5AB's 230 (no DXCC number for Germany) or prefix: those fall back to
    // the call and find nothing. DL1XX's first card has no DXCC and goes by
    // its call.
    EXPECT_EQ(calls_de(grupos), (std::vector<std::string>{"DL10A", "DL1XX", "DL1XX", "EA8/QB3W", "3DA0X", "9A1AA", "DK5AB"}));
    // "Sin entidad" comes after the named entities, and its three cards are still counted, so the
    // bundles add up to all 7 cards.
    EXPECT_EQ(como_pares(paquetes), (std::vector<std::pair<std::string, std::size_t>>{
                                        {"DL Fed. Rep. of Germany", 3}, {"EA8 Canary Islands", 1}, {"Sin entidad", 3}}));
}

TEST(OrdenQsl, SingleQsosInPrintOrderAndCardCounts) {
    const auto qsos = log_buro();
    std::vector<std::size_t> indices = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // Orders single QSOs the way the cards would print: 1, 3, 4 and 8 are all DL1XX and stay in
    // log order, and 2 follows them because its route is DL1ZZ.
    cards::ordenar_indices(qsos, indices, OrdenQsl::ruta, &SIN_PAISES);
    EXPECT_EQ(indices, (std::vector<std::size_t>{5, 6, 7, 1, 3, 4, 8, 2, 0}));
    // A partial selection, given out of log order. 8, 4 and 1 have the same call and must keep the
    // order they came in, so the sort has to be stable; 0 (EA8/QB3W) goes last.
    indices = {8, 0, 4, 1};
    cards::ordenar_indices(qsos, indices, OrdenQsl::indicativo);
    EXPECT_EQ(indices, (std::vector<std::size_t>{8, 4, 1, 0}));

    const std::vector<std::size_t> todas = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // Counting must agree with real grouping without building the cards. DL1XX's four QSOs need 4,
    // 2, 2 and 1 cards for these sizes, plus five for the other calls: 9, 7, 7 and 6 in all.
    for (long long tamano : {1LL, 2LL, 3LL, 4LL}) {
        auto copia = log_buro();
        EXPECT_EQ(cards::contar_tarjetas(qsos, todas, tamano), cards::agrupar_qsos(copia, tamano).size()) << tamano;
    }
    // A card size of 0 yields no cards instead of dividing by zero.
    EXPECT_EQ(cards::contar_tarjetas(qsos, todas, 0), 0u);
}

// Grouping, counting cards and the dialog's order share one call key: upper
// case, not trimmed, so a call written with blanks is its own card everywhere.
TEST(OrdenQsl, OneCallKeyForGroupingCountingAndOrdering) {
    std::vector<Qso> qsos;
    // Six calls but five keys: "EA4XX" and "ea4xx" become the same one, while a leading blank, a
    // trailing blank, a lone blank and an empty call each keep their own.
    for (const char* c : {"EA4XX", " ea4xx", "EA4XX ", " ", "", "ea4xx"}) {
        qsos.emplace_back();
        qsos.back().set("CALL", c);
    }
    EXPECT_EQ(cards::clave_indicativo(qsos[1]), " EA4XX");
    std::vector<std::size_t> indices = {0, 1, 2, 3, 4, 5};
    auto copia = qsos;
    // Nine per card is more than there are QSOs, so no call is split and the number of groups
    // equals the number of distinct keys.
    const auto grupos = cards::agrupar_qsos(copia, 9);
    EXPECT_EQ(cards::contar_tarjetas(qsos, indices, 9), grupos.size());
    EXPECT_EQ(grupos.size(), 5u);
    cards::ordenar_indices(qsos, indices, OrdenQsl::indicativo);
    std::vector<std::string> en_orden, agrupadas;
    for (std::size_t i : indices) en_orden.emplace_back(qsos[i].get("CALL"));
    for (const auto& g : grupos)
        for (const auto& q : g) agrupadas.emplace_back(q.get("CALL"));
    // Compares the calls as written, not their keys, so it also checks that "EA4XX" stays ahead of
    // the later "ea4xx" in both orders.
    EXPECT_EQ(en_orden, agrupadas);
}

TEST(OrdenQsl, NamesOfTheOrders) {
    EXPECT_EQ(cards::orden_por_nombre("indicativo"), OrdenQsl::indicativo);
    EXPECT_EQ(cards::orden_por_nombre("ruta"), OrdenQsl::ruta);
    EXPECT_EQ(cards::orden_por_nombre("dxcc"), OrdenQsl::dxcc);
    // Names must match exactly, case included; an unknown one gives an empty optional and not a
    // default order.
    EXPECT_FALSE(cards::orden_por_nombre("DXCC").has_value());
}

}  // namespace
