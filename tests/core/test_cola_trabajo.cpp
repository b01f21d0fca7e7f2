// The QSL queue inside the job: the choice before grouping, the order after
// it, the bureau's page, and recording what the written cards sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adif/lector_adif.h"
#include "carpeta_temporal.h"
#include "mensajes_vistos.h"
#include "pdf_leido.h"
#include "plantilla_prueba.h"
#include "sistema/rutas.h"
#include "trabajo/envio_qsl.h"
#include "trabajo/trabajo.h"

namespace {

namespace fs = std::filesystem;
using cards::ColaQsl;
using cards::OrdenQsl;
using cards::Qso;
using pruebas::CarpetaTemporal;
using pruebas::MensajesVistos;
using pruebas::escribir_archivo;
using pruebas::leer_archivo;

// Both overrides are empty, so a run of generar with this platform opens nothing on the desktop
// and spends no time in pauses.
class SinPausas : public cards::PlataformaSistema {
public:
    void abrir_salida(const std::string&) override {}
    void pausa(std::chrono::milliseconds) override {}
};

// Six QSOs, one call each but DL1XX; routes, statuses and managers mixed.
const std::string LOG =
    "Log de prueba\r\n<EOH>\r\n"
    "<CALL:5>EA4XX <QSL_SENT:1>N <QSL_SENT_VIA:1>B <QSO_DATE:8>20240105 <EOR>\r\n"
    "<CALL:5>DL1XX <QSL_SENT:1>R <QSL_SENT_VIA:1>b <QSO_DATE:8>20240210 <EOR>\r\n"
    "<CALL:5>9A1AA <QSL_VIA:5>DL1ZZ <QSL_SENT_VIA:1>B <QSO_DATE:8>20240315 <EOR>\r\n"
    "<CALL:5>F5ZZZ <QSL_SENT:1>Q <QSL_SENT_VIA:1>D <QSO_DATE:8>20240420 <EOR>\r\n"
    "<CALL:5>DL1XX <QSL_SENT_VIA:1>B <QSO_DATE:8>20240501 <EOR>\r\n"
    "<CALL:5>3DA0X <QSL_SENT_VIA:1>B <QSO_DATE:8>20240601 <EOR>\r\n";

// gtest builds a new fixture for each test, so the folder and the collected messages start empty
// every time. The helpers write log.adi and plantilla.json into that one folder under fixed names,
// and the tests rely on those names when they read the results back.
class ColaTrabajo : public ::testing::Test {
protected:
    CarpetaTemporal tmp;
    MensajesVistos mensajes;
    SinPausas plataforma;

    std::string ruta(const std::string& nombre) { return cards::ruta_a_utf8(tmp / nombre); }
    // Each call overwrites log.adi, so calling preparar again in the same test puts the log back
    // to its first contents.
    std::string log(const std::string& contenido = LOG) {
        escribir_archivo(tmp / "log.adi", contenido);
        return ruta("log.adi");
    }
    // The fragment brings its own trailing comma because it is spliced in as one member among
    // others of the JSON object.
    std::string plantilla(int por_tarjeta = 1) {
        escribir_archivo(tmp / "plantilla.json",
                         pruebas::plantilla_json("\"qso_group_size\": " + std::to_string(por_tarjeta) + ","));
        return ruta("plantilla.json");
    }
    // Exactly one of the two outputs is set: t.pdf for a single PDF, or the folder salida when
    // each card gets its own file. An empty result means the job was refused, and the reason is
    // then in mensajes. Creating salida is harmless when a test has already made it.
    std::optional<cards::TrabajoPdf> preparar(const ColaQsl& cola, bool por_qsl = false, int por_tarjeta = 1) {
        if (por_qsl) fs::create_directories(tmp / "salida");
        return pruebas::preparado(cards::preparar_trabajo(log(), plantilla(por_tarjeta), por_qsl ? std::nullopt : std::optional(ruta("t.pdf")),
                                       por_qsl ? std::optional(ruta("salida")) : std::nullopt, por_qsl,
                                       cola), mensajes);
    }
    // Turns the result into one list of log positions per card, in printing order: {{1, 4}, {2}}
    // means a first card with records 1 and 4 and a second with record 2.
    static std::vector<std::vector<std::size_t>> tarjetas(const cards::ResultadoTrabajo& r) {
        std::vector<std::vector<std::size_t>> v;
        for (std::size_t k = 0; k < r.tarjetas.size(); ++k) {
            const auto q = r.qsos_de(k);
            v.emplace_back(q.begin(), q.end());
        }
        return v;
    }
};

TEST_F(ColaTrabajo, ChoiceBeforeGroupingOrderAfterAndTheLogGivenBack) {
    ColaQsl cola;
    // Record 1 holds its route as a lower-case b and must still pass, so the comparison ignores
    // case.
    cola.filtro.vias = {"B"};       // F5ZZZ (D) out
    // The numbers are positions in the log, not in the filtered list: after the filter 3DA0X is
    // the fifth of five records, at position 4, yet it is named by 5.
    cola.excluidas = {5};           // 3DA0X left out by hand
    cola.orden = OrdenQsl::ruta;
    cola.pagina_resumen = true;
    const fs::path paises = pruebas::dato("entidades");
    const cards::TablaEntidades tabla = cards::cargar_tabla_entidades(paises / "cty.dat", paises / "cty.csv");
    // cola points to criterio and criterio to tabla, so both must stay in scope until generar has
    // finished with the job.
    const cards::CriterioBuro criterio{&tabla, nullptr};
    cola.criterio = &criterio;
    auto trabajo = preparar(cola, false, 2);
    ASSERT_TRUE(trabajo);
    // The selection stays in log order; the sorting by route shows only in the cards.
    EXPECT_EQ(trabajo->seleccion, (std::vector<std::size_t>{0, 1, 2, 4}));
    const auto r = pruebas::generado(cards::generar(*trabajo, plataforma), mensajes);
    ASSERT_TRUE(r.completo()) << r.error_plantilla;
    // By the route call's entity: DL (DL1XX's two QSOs on one card, then
    // 9A1AA via DL1ZZ), then EA.
    EXPECT_EQ(tarjetas(r), (std::vector<std::vector<std::size_t>>{{1, 4}, {2}, {0}}));
    ASSERT_EQ(r.paquetes.size(), 2u);
    EXPECT_EQ(r.paquetes[0].nombre, "DL");
    // The bundle counts cards and not QSOs: records 1, 4 and 2 go to DL, but 1 and 4 share a card.
    EXPECT_EQ(r.paquetes[0].tarjetas, 2u);

    // The records are back in their places, as read.
    EXPECT_EQ(trabajo->qsos, cards::leer_adif(tmp / "log.adi"));

    // Three cards, then the bundles' page.
    const auto pdf = pruebas::leer_pdf(tmp / "t.pdf");
    // The summary takes a page of its own after the cards, so the last card is at index 2 and the
    // summary at index 3.
    ASSERT_EQ(pdf.paginas.size(), 4u);
    EXPECT_NE(pdf.paginas[0].texto_en_orden.find("DL1XX"), std::string::npos);
    EXPECT_NE(pdf.paginas[2].texto_en_orden.find("EA4XX"), std::string::npos);
    const std::string& resumen = pdf.paginas[3].texto_en_orden;
    EXPECT_NE(resumen.find("Resumen para el buró (3 tarjetas en 2 paquetes):"), std::string::npos) << resumen;
    EXPECT_NE(resumen.find("DL 2 tarjetas EA 1 tarjeta"), std::string::npos) << resumen;
    EXPECT_EQ(mensajes.cuantos(), 0u);
}

TEST_F(ColaTrabajo, NothingChosenPrintsEveryQsoByCallWithoutTheBundlePage) {
    // A default queue has no filter and no exclusions, and here each card takes one QSO.
    auto trabajo = preparar({});
    ASSERT_TRUE(trabajo);
    const auto r = pruebas::generado(cards::generar(*trabajo, plataforma), mensajes);
    // Digits sort before letters, so 3DA0X and 9A1AA lead. The two DL1XX records tie and keep
    // their log order, 1 before 4.
    EXPECT_EQ(tarjetas(r), (std::vector<std::vector<std::size_t>>{{5}, {2}, {1}, {4}, {0}, {3}}));
    EXPECT_EQ(pruebas::leer_pdf(tmp / "t.pdf").paginas.size(), 6u);
}

TEST_F(ColaTrabajo, SinQsosNamesTheFilterThatEmptiedTheList) {
    struct Caso {
        ColaQsl cola;
        std::string texto;
    };
    // Two filters are on and the message must name the dates: every record of LOG is from 2024, so
    // this start date empties the list by itself. With no end date, the range closes with an
    // ellipsis.
    ColaQsl por_fechas;
    por_fechas.filtro.pendientes = true;
    por_fechas.filtro.desde = "20250101";
    ColaQsl por_vias;
    // A dash asks for records without a route. Each record of LOG has one and none is E, so
    // nothing passes.
    por_vias.filtro.vias = {"E", "-"};
    ColaQsl a_mano;
    // Route D leaves only record 3, which is then excluded by hand, so the message must blame the
    // exclusion and not the filter.
    a_mano.filtro.vias = {"D"};
    a_mano.excluidas = {3};
    const Caso casos[] = {
        {por_fechas, "El filtro de fechas (20250101 a …) deja la lista sin QSOs."},
        {por_vias, "El filtro de vía (E, sin vía) deja la lista sin QSOs."},
        {a_mano, "Todas las QSOs elegidas se han dejado fuera de la lista."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        mensajes.limpiar();
        EXPECT_FALSE(preparar(c.cola));
        EXPECT_EQ(mensajes.unico().titulo, "Sin QSOs");
        EXPECT_EQ(mensajes.unico().texto, c.texto);
    }
    EXPECT_FALSE(fs::exists(tmp / "t.pdf"));
}

// Asked to mark the log, an ADX or UTF-16 log stops the job before drawing.
TEST_F(ColaTrabajo, LogsThatCannotBeMarkedAreRefusedBeforeDrawing) {
    const std::string adx =
        "<?xml version=\"1.0\"?><ADX><HEADER></HEADER><RECORDS>"
        "<RECORD><CALL>EA4XX</CALL></RECORD></RECORDS></ADX>";
    std::string utf16 = "\xFF\xFE";
    // The braces build a string of two characters, c and a zero byte, which is UTF-16 little
    // endian for ASCII. With parentheses c would be taken as a repeat count.
    for (char c : std::string("<CALL:4>EA4X<EOR>")) utf16 += std::string{c, '\0'};
    for (const std::string& contenido : {adx, utf16}) {
        mensajes.limpiar();
        ColaQsl cola;
        cola.marcar_log = true;
        ASSERT_FALSE(pruebas::preparado(cards::preparar_trabajo(log(contenido), plantilla(), ruta("t.pdf"), std::nullopt, false, cola), mensajes));
        EXPECT_EQ(mensajes.unico().titulo, "No se puede marcar el log");
        // The expected text comes from the same function the job can ask, so the test ties the
        // dialog to it without repeating the wording.
        EXPECT_EQ(mensajes.unico().texto, cards::motivo_no_marcable(contenido));
        // Without marking it prints, and the ADIF of the cards sent is there for it.
        mensajes.limpiar();
        auto trabajo = pruebas::preparado(cards::preparar_trabajo(log(contenido), plantilla(), ruta("t.pdf"), std::nullopt, false), mensajes);
        ASSERT_TRUE(trabajo);
        const auto r = pruebas::generado(cards::generar(*trabajo, plataforma), mensajes);
        // The job was prepared without asking for marks, so the refusal has to come from
        // marcar_enviadas itself. Writing the separate ADIF does not touch the log and still
        // works.
        EXPECT_THROW(cards::marcar_enviadas(*trabajo, r, {"20261217", std::nullopt}), cards::ErrorMarca);
        EXPECT_EQ(cards::escribir_enviadas(*trabajo, r, tmp / "enviadas.adi", {"20261217", std::nullopt}), 1u);
    }
}

// A card that failed sends nothing: its QSOs are neither in the ADIF of the
// cards sent nor marked in the log.
TEST_F(ColaTrabajo, OnlyTheQsosOfWrittenCardsAreRecorded) {
    // A folder with the name of the first DL1XX card blocks that file. It must exist before the
    // job runs.
    fs::create_directories(tmp / "salida" / "DL1XX.pdf");  // cannot be replaced
    auto trabajo = preparar({}, true);
    ASSERT_TRUE(trabajo);
    const auto r = pruebas::generado(cards::generar(*trabajo, plataforma), mensajes);
    // One failed card does not stop the others, and generar still returns a result that can be
    // recorded.
    ASSERT_EQ(r.fallidas(), 1u);
    // DL1XX's first QSO was on the failed card, its second on DL1XX_2.pdf.
    EXPECT_EQ(cards::qsos_enviadas(r), (std::vector<std::size_t>{0, 2, 3, 4, 5}));

    const cards::MarcaEnviada marca{"20261217", 'B'};
    ASSERT_EQ(cards::escribir_enviadas(*trabajo, r, tmp / "enviadas.adi", marca), 5u);
    std::vector<std::string> calls;
    for (const Qso& q : cards::leer_adif(tmp / "enviadas.adi")) calls.emplace_back(q.get("CALL"));
    // The file follows the log and not the printing order, which would begin with 3DA0X. DL1XX
    // appears once, for its second QSO.
    EXPECT_EQ(calls, (std::vector<std::string>{"EA4XX", "9A1AA", "F5ZZZ", "DL1XX", "3DA0X"}));

    const auto hecho = cards::marcar_enviadas(*trabajo, r, marca);
    EXPECT_EQ(hecho.registros, 5u);
    // The copy holds the log byte for byte as it was before the marks.
    EXPECT_EQ(leer_archivo(hecho.copia), LOG);
    const auto releido = cards::leer_adif(tmp / "log.adi");
    ASSERT_EQ(releido.size(), 6u);
    for (std::size_t i = 0; i < releido.size(); ++i) {
        // Record 1 was on the failed card. Comparing two booleans checks both directions: the five
        // sent must carry the mark and this one must not.
        const bool enviada = i != 1;
        EXPECT_EQ(releido[i].get("QSL_SENT") == "Y", enviada) << i;
        EXPECT_EQ(releido[i].get("QSLSDATE") == "20261217", enviada) << i;
    }
}

TEST_F(ColaTrabajo, ALogChangedAfterReadingIsNotMarked) {
    auto trabajo = preparar({});
    ASSERT_TRUE(trabajo);
    const auto r = pruebas::generado(cards::generar(*trabajo, plataforma), mensajes);
    // The extra record is added after the cards are drawn, so the positions kept in the job no
    // longer describe the file on disk.
    const std::string cambiado = LOG + "<CALL:4>K1AB <EOR>\r\n";
    escribir_archivo(tmp / "log.adi", cambiado);
    EXPECT_THROW(cards::marcar_enviadas(*trabajo, r, {"20261217", std::nullopt}), cards::ErrorMarca);
    EXPECT_EQ(leer_archivo(tmp / "log.adi"), cambiado);
    // The three entries are log.adi, plantilla.json and t.pdf; a backup would be a fourth.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.ruta()), fs::directory_iterator()), 3) << "no backup";
}

// The route offered for marking the QSOs sent: the filter's one route, else
// the bureau's when the cards were sorted for it.
TEST(ViaPropuesta, DelFiltroODelOrden) {
    struct Caso {
        const char* nombre;
        std::vector<std::string> vias;
        cards::OrdenQsl orden;
        std::optional<char> via;
    };
    // A filter decides only when it holds a single real route, which is returned in upper case:
    // {"m"} gives M, and E wins even when sorting by route. Two routes or the dash decide nothing,
    // so the order is looked at, and only ruta gives B.
    const Caso casos[] = {
        {"por indicativo, sin filtro", {}, cards::OrdenQsl::indicativo, std::nullopt},
        {"por DXCC, sin filtro", {}, cards::OrdenQsl::dxcc, std::nullopt},
        {"por ruta, sin filtro", {}, cards::OrdenQsl::ruta, 'B'},
        {"directas por indicativo", {"D"}, cards::OrdenQsl::indicativo, 'D'},
        {"electrónicas por ruta", {"E"}, cards::OrdenQsl::ruta, 'E'},
        {"mánager en minúscula", {"m"}, cards::OrdenQsl::dxcc, 'M'},
        {"buró por indicativo", {"B"}, cards::OrdenQsl::indicativo, 'B'},
        {"dos vías por ruta", {"B", "D"}, cards::OrdenQsl::ruta, 'B'},
        {"dos vías por indicativo", {"D", "E"}, cards::OrdenQsl::indicativo, std::nullopt},
        {"sin vía", {"-"}, cards::OrdenQsl::indicativo, std::nullopt},
        {"sin vía por ruta", {"-"}, cards::OrdenQsl::ruta, 'B'},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        cards::ColaQsl cola;
        cola.filtro.vias = c.vias;
        cola.orden = c.orden;
        EXPECT_EQ(cards::via_propuesta(cola), c.via);
    }
}

}  // namespace
