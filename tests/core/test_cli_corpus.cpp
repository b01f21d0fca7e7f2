// The batch command on every real log of the corpus, and its arguments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "adif/lector_adif.h"
#include "carpeta_temporal.h"
#include "corpus.h"
#include "ejecutar.h"
#include "pdf_leido.h"
#include "sistema/rutas.h"
#include "cola/agrupar_qsos.h"

namespace {

namespace fs = std::filesystem;
using pruebas::CarpetaTemporal;
using pruebas::Ejecucion;
using pruebas::escribir_archivo;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Runs velcarta-cli as a separate process and judges it by what a user would see: exit status, the
// text on both output streams and the files left behind. For the corpus logs the expected number
// of cards is worked out in the test itself, by reading the same log with leer_adif and grouping
// it with agrupar_qsos, and then compared with the pages or files the command wrote. The argument
// tests need no corpus; they write small logs or use the test data, and tell status 2 (bad usage)
// from status 1 (the job failed). Output goes to a scratch folder, so counting its entries also
// shows stray files.
const fs::path CLI = VELCARTA_CLI;
// 140 × 90 mm, nine fields with labels above, three QSOs per card.
const fs::path PLANTILLA = pruebas::dato("plantillas/por_defecto.json");
// Has to match the number of QSOs the template puts on a card. The tests group with this value
// while the command works from the template, so changing only one of them makes the page counts
// disagree.
constexpr long long QSOS_POR_TARJETA = 3;

Ejecucion cli(const std::vector<std::string>& argumentos) {
    return pruebas::ejecutar(CLI, argumentos);
}

struct Log {
    const char* archivo;
    // How many QSOs leer_adif must return. Zero also selects the failure branch of the test:
    // status 1 and no PDF.
    std::size_t registros;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Log.
// With it a failure shows the file name instead of the raw bytes of the struct.
void PrintTo(const Log& l, std::ostream* os) { *os << l.archivo; }

// The record counts the corpus's README gives.
const Log CORPUS[] = {
    {"adif-test-qsos-3.1.7.adi", 300},
    {"wsjtx-2.6-ft8.adi", 528},
    {"jtdx-ft8.adi", 300},
    {"lotw-report.adi", 100},
    {"lotw-report-empty.adi", 0},
    {"eqsl-inbox.adi", 373},
    {"qrz-logbook-2021-bytecount.adi", 114},
    {"qrz-logbook-2025-charcount.adi", 22},
    {"wrl-utf8-charcount.adi", 91},
    {"log4om-bom-json.adi", 122},
    {"n1mm-contest-cp1252.adi", 1400},
    {"n3fjp-aclog-mixed-eol.adi", 22},
    {"dxkeeper-iso8859-crlf.adi", 22},
    {"hrd-logbook-crlf.adi", 22},
    {"rumlogng-utf8.adif", 23},
    {"rumlogng-userdef.adx", 23},
    {"qlog-all-fields.adi", 1},
    {"cloudlog-2011-bad-header.adi", 470},
    {"satellite-no-header.adi", 708},
    {"xlog-header-with-lt.adi", 425},
    {"remotehamradio-odd-fieldname.adi", 246},
    {"cqgma-mangled-latin1.adi", 0},
};

class CorpusPorLotes : public testing::TestWithParam<Log> {
protected:
    // Without the corpus the test stops here: skipped, or failed on CI.
    void SetUp() override { corpus = pruebas::carpeta_corpus().value_or(fs::path()); }
    // Stays an empty path when there is no corpus: value_or avoids the exception that value()
    // would throw. The test body never sees it, because GoogleTest does not run the body after a
    // skip or a fatal failure in SetUp.
    fs::path corpus;
    // GoogleTest builds a new fixture object for each log, so the count of files at the end of the
    // test covers a single run of the command.
    CarpetaTemporal tmp;
};

TEST_P(CorpusPorLotes, UnDocumentoConUnaPaginaPorTarjeta) {
    const fs::path log = corpus / GetParam().archivo;
    std::vector<cards::Qso> qsos = cards::leer_adif(log);
    // Fatal, because both the branch for empty logs and the expected page count are derived from
    // this list.
    ASSERT_EQ(qsos.size(), GetParam().registros);

    const fs::path pdf = tmp / "tarjetas.pdf";
    const Ejecucion r = cli({cards::ruta_a_utf8(log), cards::ruta_a_utf8(PLANTILLA), "-o", cards::ruta_a_utf8(pdf)});
    ASSERT_TRUE(r.termino) << r.errores;
    // Two corpus entries come this way, lotw-report-empty.adi and cqgma-mangled-latin1.adi. A log
    // without QSOs is a failed job, not an empty document.
    if (qsos.empty()) {
        EXPECT_EQ(r.estado, 1);
        EXPECT_THAT(r.errores, StartsWith("Sin QSOs: No se encontraron QSOs en el archivo ADIF."));
        EXPECT_FALSE(fs::exists(pdf));
        return;
    }
    EXPECT_EQ(r.estado, 0) << r.errores;
    // Nothing on stderr but the warnings for characters no font can show
    // (Korean names, emoji and undecodable bytes in some of these logs).
    std::istringstream lineas(r.errores);
    // An empty stderr gives no lines, so the loop then checks nothing and the test goes on.
    for (std::string linea; std::getline(lineas, linea);)
        EXPECT_THAT(linea, StartsWith("Aviso: el QSO con ")) << r.errores;
    EXPECT_THAT(r.salida, StartsWith("PDF generado correctamente: " + cards::ruta_a_utf8(pdf)));

    // The log has at least one QSO here, which is what lets the code below take the last group and
    // its first QSO.
    const auto grupos = cards::agrupar_qsos(qsos, QSOS_POR_TARJETA);
    const pruebas::PdfLeido leido = pruebas::leer_pdf(pdf);
    // Fatal, since the checks below pair the last page with the last group, and that only makes
    // sense when both lists have the same length.
    ASSERT_EQ(leido.paginas.size(), grupos.size());
    // The last card, as a sample: its call sign, when it has one, and the
    // labels of the first row.
    const std::string& texto = leido.paginas.back().texto_en_orden;
    EXPECT_THAT(texto, StartsWith("Indicativo:"));
    EXPECT_THAT(texto, HasSubstr("Banda:"));
    const std::string call(grupos.back().front().get("CALL"));
    // The call is looked for only when it is plain ASCII without spaces. The lambda takes unsigned
    // char on purpose: where char is signed, a byte such as 0xD1 would be -47, pass the c < 0x80
    // test and let a non-ASCII call through.
    if (!call.empty() && call.find(' ') == std::string::npos &&
        std::all_of(call.begin(), call.end(), [](unsigned char c) { return c < 0x80; })) {
        EXPECT_THAT(texto, HasSubstr(call));
    }
    // Only the document is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.ruta()), fs::directory_iterator()), 1);
}

// Test names may hold only letters, digits and underscores, so lotw-report.adi becomes
// lotw_report_adi. Names must also be unique: two corpus files that differ only in punctuation
// would clash. The cast is needed because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusPorLotes, testing::ValuesIn(CORPUS), [](const auto& info) {
    std::string nombre = info.param.archivo;
    for (char& c : nombre)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return nombre;
});

// Per-card mode on a log with a record without CALL: one file per card.
TEST(CorpusPorLotesPorQsl, UnArchivoPorTarjeta) {
    const auto corpus = pruebas::carpeta_corpus();
    // A skip or fatal failure raised inside a helper leaves only that helper, so the test body has
    // to return by itself before it dereferences the optional.
    if (!corpus) return;
    const fs::path log = *corpus / "n3fjp-aclog-mixed-eol.adi";
    std::vector<cards::Qso> qsos = cards::leer_adif(log);
    const auto grupos = cards::agrupar_qsos(qsos, QSOS_POR_TARJETA);

    CarpetaTemporal tmp;
    const Ejecucion r = cli({cards::ruta_a_utf8(log), cards::ruta_a_utf8(PLANTILLA), "--por-qsl",
                             cards::ruta_a_utf8(tmp.ruta())});
    ASSERT_TRUE(r.termino) << r.errores;
    EXPECT_EQ(r.estado, 0) << r.errores;
    std::vector<std::string> nombres;
    for (const auto& e : fs::directory_iterator(tmp.ruta())) nombres.push_back(cards::ruta_a_utf8(e.path().filename()));
    // Equal counts also show that no two cards were saved under the same name, since the second
    // would have replaced the first.
    EXPECT_EQ(nombres.size(), grupos.size());
    // The card whose QSOs have no CALL still gets a file, under this fixed name.
    EXPECT_TRUE(fs::is_regular_file(tmp / "SIN_CALL.pdf"));
    EXPECT_EQ(pruebas::leer_pdf(tmp / "SIN_CALL.pdf").paginas.size(), 1u);
}

// The per-card folder is made when missing, parents included, and said so;
// every card that cannot be saved is named on stderr.
TEST(CorpusPorLotesPorQsl, CreaLaCarpetaYNombraCadaFallo) {
    CarpetaTemporal tmp;
    std::string registros;
    // Gives EA0AA to EA6AA, seven different calls and so seven cards. The declared length of 5
    // holds only while k is a single digit.
    for (int k = 0; k < 7; ++k) registros += "<CALL:5>EA" + std::to_string(k) + "AA<EOR>\n";
    escribir_archivo(tmp / "log.adi", registros);
    const std::string log = cards::ruta_a_utf8(tmp / "log.adi");
    const std::string plantilla = cards::ruta_a_utf8(PLANTILLA);

    const fs::path nueva = tmp / "a" / "b" / "tarjetas";
    Ejecucion r = cli({log, plantilla, "--por-qsl", cards::ruta_a_utf8(nueva)});
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.estado, 0) << r.errores;
    EXPECT_THAT(r.errores, HasSubstr("Carpeta creada: " + cards::ruta_a_utf8(nueva)));
    // The card of the last record, which shows that the run went on to the end of the log.
    EXPECT_TRUE(fs::is_regular_file(nueva / "EA6AA.pdf"));

    // Folders in the cards' places: no card can be saved.
    const fs::path ocupada = tmp / "ocupada";
    // A directory already sitting at the exact path of a PDF makes that save fail, while the
    // output folder itself exists and is usable.
    for (int k = 0; k < 7; ++k) fs::create_directories(ocupada / ("EA" + std::to_string(k) + "AA.pdf"));
    r = cli({log, plantilla, "--por-qsl", cards::ruta_a_utf8(ocupada)});
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.estado, 1);
    EXPECT_THAT(r.errores, Not(HasSubstr("Carpeta creada")));
    for (int k = 0; k < 7; ++k)
        EXPECT_THAT(r.errores, HasSubstr("No guardada: " + cards::ruta_a_utf8(ocupada / ("EA" + std::to_string(k) +
                                                                                   "AA.pdf")) + ": "));
    // The closing summary is shortened, unlike the lines above that name all seven: it counts 7
    // failures and ends with "y 2 más", which leaves five spelled out. Changing the number of
    // records changes both figures.
    EXPECT_THAT(r.errores, HasSubstr("Tarjetas no guardadas: No se pudieron guardar 7 tarjetas:\n"));
    EXPECT_THAT(r.errores, HasSubstr("\ny 2 más.\n"));
}

// Names beyond ASCII arrive whole, in the arguments and in the messages.
TEST(ArgumentosDelComando, NombresConEnesYTildes) {
    CarpetaTemporal tmp;
    fs::create_directories(tmp / "Señales");
    const fs::path log = tmp / "Señales/log ñ.adi";
    escribir_archivo(log, "<CALL:4>W1AW<BAND:3>20m<EOR>");
    const fs::path pdf = tmp / "Señales/tarjetas José.pdf";

    const Ejecucion r = cli({cards::ruta_a_utf8(log), cards::ruta_a_utf8(PLANTILLA), "-o", cards::ruta_a_utf8(pdf)});
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.estado, 0) << r.errores;
    EXPECT_THAT(r.salida, StartsWith("PDF generado correctamente: " + cards::ruta_a_utf8(pdf)));
    EXPECT_EQ(pruebas::leer_pdf(pdf).paginas.size(), 1u);

    // The refusal has to recognise the log, and quote it, when its path has letters beyond ASCII
    // too.
    const Ejecucion misma =
        cli({cards::ruta_a_utf8(log), cards::ruta_a_utf8(PLANTILLA), "-o", cards::ruta_a_utf8(log)});
    EXPECT_EQ(misma.estado, 2);
    EXPECT_THAT(misma.errores,
                StartsWith("velcarta-cli: la salida no puede ser el log ni la plantilla: " + cards::ruta_a_utf8(log)));
}

// Wrong arguments give status 2, the reason and the help, and touch nothing.
TEST(ArgumentosDelComando, ErroresDeUsoYAyuda) {
    CarpetaTemporal tmp;
    const std::string log = cards::ruta_a_utf8(pruebas::dato("adif/cp1252-crlf.adi"));
    const std::string plantilla = cards::ruta_a_utf8(PLANTILLA);
    const std::string pdf = cards::ruta_a_utf8(tmp / "t.pdf");
    // caso only labels the trace. motivo is compared as a prefix, so it may stop early, as the
    // --por-qsl case does just before the path that the message quotes.
    const struct {
        const char* caso;
        std::vector<std::string> argumentos;
        const char* motivo;
    } casos[] = {
        {"sin argumentos", {}, "se esperan un log ADIF y una plantilla"},
        {"solo el log", {log, "-o", pdf}, "se esperan un log ADIF y una plantilla"},
        {"tres archivos", {log, plantilla, log, "-o", pdf}, "se esperan un log ADIF y una plantilla"},
        {"sin salida", {log, plantilla}, "indica -o ARCHIVO, --por-qsl CARPETA o --imagenes CARPETA (uno de ellos)"},
        {"dos salidas", {log, plantilla, "-o", pdf, "--por-qsl", cards::ruta_a_utf8(tmp.ruta())},
         "indica -o ARCHIVO, --por-qsl CARPETA o --imagenes CARPETA (uno de ellos)"},
        {"-o sin valor", {log, plantilla, "-o"}, "falta el valor de -o"},
        {"--por-qsl sin valor", {log, plantilla, "--por-qsl"}, "falta el valor de --por-qsl"},
        {"salida vacía", {log, plantilla, "-o", ""}, "la salida no puede estar vacía"},
        {"opción desconocida", {log, plantilla, "-o", pdf, "--pdf"}, "opción desconocida: --pdf"},
        {"--por-qsl sobre un archivo", {log, plantilla, "--por-qsl", log},
         "--por-qsl necesita una carpeta y '"},
        {"tres archivos, uno con eñe", {log, plantilla, "Señales/log ñ.adi", "-o", pdf},
         "se esperan un log ADIF y una plantilla"},
        {"opción con eñe", {log, plantilla, "-o", pdf, "--señal"}, "opción desconocida: --señal"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const Ejecucion r = cli(c.argumentos);
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, 2);
        EXPECT_THAT(r.errores, StartsWith(std::string("velcarta-cli: ") + c.motivo));
        EXPECT_THAT(r.errores, HasSubstr("Uso: velcarta-cli LOG.adi PLANTILLA.json -o TARJETAS.pdf"));
        EXPECT_EQ(r.salida, "");
    }
    // Several cases name t.pdf or this folder as output, so finding it empty shows that the
    // arguments were refused before anything was written.
    EXPECT_TRUE(fs::is_empty(tmp.ruta()));

    // Help that was asked for goes to stdout with status 0, whereas the help after a usage error
    // goes to stderr with status 2.
    for (const char* ayuda : {"-h", "--help"}) {
        SCOPED_TRACE(ayuda);
        const Ejecucion r = cli({ayuda});
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, 0);
        EXPECT_THAT(r.salida, StartsWith("Uso: velcarta-cli LOG.adi PLANTILLA.json -o TARJETAS.pdf"));
        EXPECT_THAT(r.salida, HasSubstr("Estado de salida: 0 si se escribieron todas las tarjetas"));
        EXPECT_EQ(r.errores, "");
    }

    // The output may not replace an input, however it is written (and
    // whatever letters its name has).
    escribir_archivo(tmp / "log.adi", "<CALL:4>W1AW<EOR>");
    // The template is copied so that the shared test data is not the file at stake when it is
    // named as output.
    fs::copy_file(PLANTILLA, tmp / "plantilla.json");
    const std::string log_tmp = cards::ruta_a_utf8(tmp / "log.adi");
    const std::string plantilla_tmp = cards::ruta_a_utf8(tmp / "plantilla.json");
    // The third spelling keeps its "." component, so it differs from log_tmp as text and only a
    // comparison of the files themselves can match them. The message quotes the path as it was
    // typed.
    for (const std::string& salida : {log_tmp, plantilla_tmp, cards::ruta_a_utf8(tmp / "." / "log.adi")}) {
        SCOPED_TRACE(salida);
        const Ejecucion r = cli({log_tmp, plantilla_tmp, "-o", salida});
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, 2);
        EXPECT_THAT(r.errores, StartsWith("velcarta-cli: la salida no puede ser el log ni la plantilla: " + salida));
    }
    EXPECT_EQ(pruebas::leer_archivo(tmp / "log.adi"), "<CALL:4>W1AW<EOR>");
    EXPECT_EQ(pruebas::leer_archivo(tmp / "plantilla.json"), pruebas::leer_archivo(PLANTILLA));

    // A file that is missing is the job's check, not a usage error.
    const Ejecucion r = cli({cards::ruta_a_utf8(tmp / "falta.adi"), plantilla, "-o", pdf});
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.estado, 1);
    EXPECT_THAT(r.errores, StartsWith("Faltan archivos: Selecciona el archivo ADIF y la plantilla."));
}

}  // namespace
