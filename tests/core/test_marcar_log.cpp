// Recording what was sent: the ADIF of the cards sent, and marks written into
// the user's own log with every other byte kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "adif/adif_enviadas.h"
#include "adif/lector_adif.h"
#include "adif/marcar_log.h"
#include "carpeta_temporal.h"
#include "corpus.h"
#include "sistema/archivo_nuevo.h"

namespace {

using cards::Qso;
using cards::RangoRegistro;
using pruebas::CarpetaTemporal;
using pruebas::escribir_archivo;
using pruebas::leer_archivo;
using namespace std::chrono_literals;

// One minute before midnight UTC, so a date taken in a time zone ahead of UTC would come out as
// 20261218 and fail the test below.
const std::chrono::system_clock::time_point UN_DIA = std::chrono::sys_days{std::chrono::year{2026} / 12 / 17} + 23h + 59min;
// The date is already in ADIF form, YYYYMMDD. The route is optional: a mark built with
// std::nullopt leaves each record's route alone.
const cards::MarcaEnviada MARCA_BURO{"20261217", 'B'};

TEST(AdifEnviadas, TodayInUtc) {
    EXPECT_EQ(cards::fecha_utc(UN_DIA), "20261217");
    // A one-digit month and day must be padded: 1999/1/5 gives 19990105, not 199915.
    EXPECT_EQ(cards::fecha_utc(std::chrono::sys_days{std::chrono::year{1999} / 1 / 5}), "19990105");
    // Without an argument the date is not known beforehand, so only its length is checked.
    EXPECT_EQ(cards::fecha_utc().size(), 8u);
}

TEST(AdifEnviadas, ExactlyTheQsosMarkedSentAndReadBack) {
    // The first QSO has a QSL_SENT to replace, a value holding '<' and a line break, and letters
    // of two bytes: "José Ñúñez" is 10 characters but 14 bytes. The second has a route of its own
    // and no QSL_SENT, so that field must be added.
    const std::vector<Qso> qsos = {
        {{"CALL", "EA4XX"}, {"NAME", "José Ñúñez"}, {"QSL_SENT", "N"}, {"BAND", "20M"}, {"COMMENT", "a <b> c\nd"}},
        {{"CALL", "DL1AA"}, {"QSL_SENT_VIA", "D"}, {"APP_X_Y", "z"}},
    };
    const std::string texto = cards::texto_adif_enviadas(qsos, MARCA_BURO);
    const std::size_t eoh = texto.find("<EOH>");
    // Fatal, because the records are cut out at eoh + 6, the five characters of the tag and one
    // line break. With npos that sum would wrap round to 5.
    ASSERT_NE(eoh, std::string::npos);
    EXPECT_NE(texto.front(), '<') << "a header begins with text";
    // Values in UTF-8, lengths counted in bytes; marks replace fields in place.
    EXPECT_EQ(texto.substr(eoh + 6),
              "<CALL:5>EA4XX <NAME:14>José Ñúñez <QSL_SENT:1>Y <BAND:3>20M <COMMENT:9>a <b> c\nd "
              "<QSLSDATE:8>20261217 <QSL_SENT_VIA:1>B <EOR>\n"
              "<CALL:5>DL1AA <QSL_SENT_VIA:1>B <APP_X_Y:1>z <QSL_SENT:1>Y <QSLSDATE:8>20261217 <EOR>\n");

    CarpetaTemporal tmp;
    const auto ruta = tmp / "enviadas.adi";
    // The file exists beforehand with other text, so reading back exactly two QSOs also shows that
    // the old contents were replaced.
    escribir_archivo(ruta, "contenido anterior");
    cards::escribir_adif_enviadas(ruta, qsos, {"20261217", std::nullopt});
    const auto leidas = cards::leer_adif(ruta);
    ASSERT_EQ(leidas.size(), 2u);
    for (std::size_t i = 0; i < qsos.size(); ++i) {
        // The expected QSO is the original with the same two fields set, which checks that
        // everything else survives being written and read.
        Qso esperada = qsos[i];
        esperada.set("QSL_SENT", "Y");
        esperada.set("QSLSDATE", "20261217");
        EXPECT_EQ(leidas[i], esperada) << i;
    }
    EXPECT_EQ(leidas[0].get("QSL_SENT_VIA"), "") << "no route chosen, none written";
    EXPECT_EQ(leidas[1].get("QSL_SENT_VIA"), "D") << "the record's own route kept";
    // The destination here is the folder itself, which cannot be written as a file, so the failure
    // must surface as an exception.
    EXPECT_THROW(cards::escribir_adif_enviadas(tmp.ruta(), qsos, MARCA_BURO), cards::ErrorArchivo);
}

// The records of a hand-made log: each runs from the first '<' after the
// previous one (or after <EOH>) through the '>' of its <EOR>.
std::vector<RangoRegistro> rangos_a_mano(std::string_view log) {
    // Only the byte from the log is upper-cased, so `que` must be given in upper case. The cast to
    // unsigned char is needed because toupper is undefined for negative values, which bytes such
    // as \xE9 are where char is signed.
    const auto buscar_sin_caso = [&](std::string_view que, std::size_t desde) {
        // Written as a sum because log.size() - que.size() would wrap round for a log shorter than
        // the tag.
        for (std::size_t i = desde; i + que.size() <= log.size(); ++i) {
            bool igual = true;
            for (std::size_t k = 0; k < que.size() && igual; ++k)
                igual = std::toupper(static_cast<unsigned char>(log[i + k])) == que[k];
            if (igual) return i;
        }
        return std::string_view::npos;
    };
    std::vector<RangoRegistro> r;
    const std::size_t eoh = buscar_sin_caso("<EOH>", 0);
    // Both tags are five characters long, hence the + 5 here and below. Without a header the
    // search starts at the first byte.
    std::size_t p = eoh == std::string_view::npos ? 0 : eoh + 5;
    for (;;) {
        const std::size_t inicio = log.find('<', p);
        const std::size_t eor = buscar_sin_caso("<EOR>", p);
        if (inicio == std::string_view::npos || eor == std::string_view::npos) break;
        // Ranges are half open: `fin` is one past the '>' of <EOR>. In "<CALL:4>EA4X <EOR>" the
        // tag is found at 13, so the range is 0 to 18. This search ignores declared lengths, so a
        // value containing "<EOR>" would end the record early; use it only on logs without such
        // values.
        r.push_back({inicio, eor + 5});
        p = eor + 5;
    }
    return r;
}

using DarRangos = std::function<std::vector<RangoRegistro>(std::string_view log)>;

// The records as the reader places them in the log: what a job marks.
std::vector<RangoRegistro> rangos_del_lector(std::string_view log) {
    std::vector<RangoRegistro> r;
    // The offsets recorded by the reader respect declared lengths, so a tag inside a value does
    // not end a record here.
    for (const Qso& q : cards::leer_adif_texto(log)) r.push_back({q.origen().desde, q.origen().hasta});
    return r;
}

// Marks the records numbered `elegidos` and checks what must hold of any log:
// the bytes outside those records are the same, and reading the result gives
// the same QSOs, the chosen ones with the marks set.
std::string marcar_y_comprobar(std::string_view log, const std::vector<std::size_t>& elegidos,
                               const DarRangos& rangos_de = rangos_del_lector) {
    const auto campos = cards::campos_marca(MARCA_BURO);
    const auto rangos = rangos_de(log);
    std::vector<RangoRegistro> marcar;
    // at() throws on a number past the last record, so a mistaken list in a test stops it instead
    // of reading out of bounds.
    for (std::size_t i : elegidos) marcar.push_back(rangos.at(i));
    const std::string marcado = cards::marcar_registros(log, marcar, campos);

    // Two cursors, one for each text: marks lengthen the records, so the same record sits at
    // different offsets before and after.
    std::size_t p_log = 0, p_nuevo = 0;
    // Records are located again in the result with the same function, since the old offsets no
    // longer apply after the first added field.
    const auto rangos_nuevos = rangos_de(marcado);
    // Not fatal, so the loops below are bounded by both sizes and still report the first records
    // that differ.
    EXPECT_EQ(rangos_nuevos.size(), rangos.size());
    for (std::size_t i = 0; i < rangos.size() && i < rangos_nuevos.size(); ++i) {
        // Compares the gap before each record. For the first one the gap starts at byte 0 and so
        // takes in the header.
        EXPECT_EQ(marcado.substr(p_nuevo, rangos_nuevos[i].inicio - p_nuevo), log.substr(p_log, rangos[i].inicio - p_log))
            << "bytes before record " << i;
        const bool elegido = std::find(elegidos.begin(), elegidos.end(), i) != elegidos.end();
        // A chosen record is not compared byte by byte here; its fields are checked by reading it
        // back below, and its exact text by the callers that compare the returned string.
        if (!elegido) {
            EXPECT_EQ(marcado.substr(rangos_nuevos[i].inicio, rangos_nuevos[i].fin - rangos_nuevos[i].inicio),
                      log.substr(rangos[i].inicio, rangos[i].fin - rangos[i].inicio))
                << "record " << i << " not chosen";
        }
        p_log = rangos[i].fin;
        p_nuevo = rangos_nuevos[i].fin;
    }
    EXPECT_EQ(marcado.substr(p_nuevo), log.substr(p_log)) << "bytes after the last record";

    const auto antes = cards::leer_adif_texto(log);
    const auto despues = cards::leer_adif_texto(marcado);
    EXPECT_EQ(despues.size(), antes.size());
    for (std::size_t i = 0; i < antes.size() && i < despues.size(); ++i) {
        // Setting the marks on a copy of the QSO read before gives the expected one, so a lost,
        // altered or extra field in the result shows up as a difference.
        Qso esperada = antes[i];
        if (std::find(elegidos.begin(), elegidos.end(), i) != elegidos.end())
            for (const auto& [nombre, valor] : campos) esperada.set(nombre, valor);
        EXPECT_EQ(despues[i], esperada) << "QSO " << i;
    }
    return marcado;
}

// CRLF and LF, Windows-1252 bytes, lower-case tags with a type, a value that
// holds a tag, a value with '<', and a length counted in characters.
const std::string LOG_MEZCLADO =
    "Exportado a mano\r\n<ADIF_VER:5>3.1.4\r\n<EOH>\r\n"
    "<CALL:5>EA4XX\r\n<QSL_SENT:1>N\r\n<NAME:4>Jos\xE9\r\n<EOR>\r\n"
    "<call:5>DL1AA <qsl_sent:1:S>r <APP_LOGGER_X:3>a<b <EOR>\n"
    "<CALL:4>F5ZZ<COMMENT:15><QSL_SENT:1>Y!!<EOR>\r\n"
    "<CALL:4>G3AB<NAME:4>José <QSLSDATE:8>20200101 // visto en el cluster\r\n<eor>\r\n";

TEST(MarcarLog, SetsOrAddsTheFieldsKeepingEveryOtherByte) {
    // Added fields repeat the blank that stands before <EOR>: CRLF in the first and fourth
    // records, a space in the second, nothing in the third. Existing marks change in place,
    // keeping the tag's case and type, as in <qsl_sent:1:S>Y. The third record gets its own
    // QSL_SENT because the one it seems to have is the 15 bytes of its COMMENT.
    EXPECT_EQ(marcar_y_comprobar(LOG_MEZCLADO, {0, 1, 2, 3}),
              "Exportado a mano\r\n<ADIF_VER:5>3.1.4\r\n<EOH>\r\n"
              "<CALL:5>EA4XX\r\n<QSL_SENT:1>Y\r\n<NAME:4>Jos\xE9\r\n<QSLSDATE:8>20261217\r\n<QSL_SENT_VIA:1>B\r\n<EOR>\r\n"
              "<call:5>DL1AA <qsl_sent:1:S>Y <APP_LOGGER_X:3>a<b <QSLSDATE:8>20261217 <QSL_SENT_VIA:1>B <EOR>\n"
              "<CALL:4>F5ZZ<COMMENT:15><QSL_SENT:1>Y!!<QSL_SENT:1>Y<QSLSDATE:8>20261217<QSL_SENT_VIA:1>B<EOR>\r\n"
              "<CALL:4>G3AB<NAME:4>José <QSLSDATE:8>20261217 // visto en el cluster\r\n"
              "<QSL_SENT:1>Y\r\n<QSL_SENT_VIA:1>B\r\n<eor>\r\n");
    // Only the chosen records change.
    marcar_y_comprobar(LOG_MEZCLADO, {1, 3});
    // With nothing chosen, each record must come back byte for byte.
    marcar_y_comprobar(LOG_MEZCLADO, {});
}

// Real logs: every record, then every other one, marked where the reader
// placed them; and the reader's places agree with a plain search of <EOR>
// on these logs (no '<' between records).
TEST(MarcarLog, RealLogsKeepEveryOtherByte) {
    const auto corpus = pruebas::carpeta_corpus();
    // The corpus is optional: where there is none the test ends here and counts as passed.
    if (!corpus) return;
    const std::filesystem::path& carpeta = *corpus;
    std::size_t probados = 0;
    for (const auto& e : std::filesystem::directory_iterator(carpeta)) {
        if (e.path().extension() != ".adi" && e.path().extension() != ".adif") continue;
        SCOPED_TRACE(e.path().filename().string());
        const std::string log = leer_archivo(e.path());
        // Logs that marking refuses, such as ADX ones, have no marked form to compare.
        if (!cards::motivo_no_marcable(log).empty()) continue;
        const std::size_t n = rangos_del_lector(log).size();
        std::vector<std::size_t> todos, alternos;
        for (std::size_t i = 0; i < n; ++i) {
            todos.push_back(i);
            // Takes records 1, 3, 5 and so on, which puts an untouched record before each marked
            // one. A log with a single record gives an empty list.
            if (i % 2 == 1) alternos.push_back(i);
        }
        marcar_y_comprobar(log, todos);
        marcar_y_comprobar(log, alternos);
        // The same choice with ranges found by hand. A disagreement with the reader about where
        // records lie would make the comparison fail.
        marcar_y_comprobar(log, alternos, rangos_a_mano);
        ++probados;
    }
    // At least eleven logs must have been marked, so a corpus that is empty or mostly refused does
    // not pass unnoticed.
    EXPECT_GT(probados, 10u);
}

TEST(MarcarLog, LogsWithoutHeaderAndFieldsNamedTwice) {
    // The reader keeps a field's last value: every copy gets the new one.
    const std::string log = "<CALL:4>EA4X<EOR><CALL:4>EA5Y <QSL_SENT:1>N <QSL_SENT:1>R <EOR>";
    // The first record has no blank before <EOR>, so its marks are joined without one; the second
    // has a space and gets spaces. Both old QSL_SENT values, N and R, become Y.
    EXPECT_EQ(marcar_y_comprobar(log, {0, 1}),
              "<CALL:4>EA4X<QSL_SENT:1>Y<QSLSDATE:8>20261217<QSL_SENT_VIA:1>B<EOR>"
              "<CALL:4>EA5Y <QSL_SENT:1>Y <QSL_SENT:1>Y <QSLSDATE:8>20261217 <QSL_SENT_VIA:1>B <EOR>");
}

TEST(MarcarLog, RefusesRangesThatAreNotRecordsOfTheLog) {
    // The records occupy 0 to 18 and 19 to 37, with a line break after each, 38 bytes in all. The
    // bad ranges are measured against these: 12 falls just after "EA4X", and in the overlapping
    // pair both ends are real record ends but 10 lies inside the first record.
    const std::string log = "<CALL:4>EA4X <EOR>\n<CALL:4>EA5Y <EOR>\n";
    const auto campos = cards::campos_marca(MARCA_BURO);
    const std::vector<std::vector<RangoRegistro>> malos = {
        {{0, 200}},          // past the end
        {{0, 12}},           // not ending in <EOR>
        {{5, 5}},            // empty
        {{0, 18}, {10, 37}}, // overlapping
    };
    for (const auto& rangos : malos) {
        try {
            cards::marcar_registros(log, rangos, campos);
            ADD_FAILURE() << "accepted " << rangos.front().inicio << ".." << rangos.front().fin;
        } catch (const cards::ErrorMarca& e) {
            // Each kind of bad range gives the same message, and it is thrown before any marked
            // text is returned.
            EXPECT_STREQ(e.what(), "Las posiciones de los registros no corresponden a este log; no se ha escrito nada.");
        }
    }
}

// A last record cut off without <EOR> is kept by the reader but not marked.
TEST(MarcarLog, ALastRecordWithoutEorIsRefusedByName) {
    const std::string log = "<CALL:4>EA4X <EOR>\n<CALL:4>EA5Y <QSL_SENT:1>N\r\n";
    const auto rangos = rangos_del_lector(log);
    // The reader does return the unfinished record, so its range reaches marking and has to be
    // refused there.
    ASSERT_EQ(rangos.size(), 2u);
    const auto campos = cards::campos_marca(MARCA_BURO);
    // The refusal depends on the records chosen, not on the log: the complete first record of this
    // same log can be marked.
    EXPECT_NO_THROW(cards::marcar_registros(log, {rangos[0]}, campos));
    try {
        cards::marcar_registros(log, {rangos[1]}, campos);
        ADD_FAILURE() << "marked";
    } catch (const cards::ErrorMarca& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("El último registro del log no termina en <EOR>")) << e.what();
    }
}

TEST(MarcarLog, AdxAndUtf16LogsAreNotMarkedInPlace) {
    // The byte order mark and the blanks before the XML declaration must not hide that this is
    // ADX.
    EXPECT_EQ(cards::motivo_no_marcable("\xEF\xBB\xBF  <?xml version=\"1.0\"?><ADX>"),
              "Los logs ADX todavía no se pueden marcar en el propio archivo. "
              "Usa el ADIF de las tarjetas enviadas para importarlas en tu programa de log.");
    // An ADX log is recognised without an XML declaration and in lower case.
    EXPECT_NE(cards::motivo_no_marcable("<adx><HEADER>"), "");
    // UTF-16 without a byte order mark. The length 6 is given because the text holds zero bytes;
    // built from the pointer alone, the string would end after '<'.
    EXPECT_NE(cards::motivo_no_marcable(std::string("<\0C\0A\0", 6)), "");
    // An empty reason means the log can be marked, with a header or without one.
    EXPECT_EQ(cards::motivo_no_marcable(LOG_MEZCLADO), "");
    EXPECT_EQ(cards::motivo_no_marcable("<CALL:4>EA4X<EOR>"), "");
}

// Each test gets a folder of its own holding one log, along with the fingerprint and the record
// ranges that marcar_log needs to recognise it. Tests that change the file afterwards keep the old
// fingerprint to provoke a refusal, or take a new one to get past that check.
class MarcarArchivo : public ::testing::Test {
protected:
    CarpetaTemporal tmp;
    // Must stay declared after `tmp`, which its initializer uses. The space in the name takes
    // spaces in paths through each test.
    std::filesystem::path log = tmp / "mi log.adi";
    cards::HuellaLog huella;
    std::vector<RangoRegistro> rangos;

    void SetUp() override {
        escribir_archivo(log, LOG_MEZCLADO);
        // Taken after the file is written, since the fingerprint includes its modification time as
        // well as its contents.
        huella = cards::huella_log(log, leer_archivo(log));
        rangos = rangos_del_lector(LOG_MEZCLADO);
    }
    std::vector<std::string> archivos() const {
        std::vector<std::string> r;
        for (const auto& e : std::filesystem::directory_iterator(tmp.ruta())) r.push_back(e.path().filename().string());
        // A directory is listed in no particular order; sorting lets tests compare lists and use
        // positions.
        std::sort(r.begin(), r.end());
        return r;
    }
    // Tries to mark all the records with the fixture's current `huella` and `rangos`, and expects
    // exactly `mensaje`. The folder must then hold the log alone, so a refusal has to come before
    // the backup is made.
    void esperar_error(const std::string& mensaje) {
        try {
            cards::marcar_log(log, huella, rangos, cards::campos_marca(MARCA_BURO), UN_DIA);
            ADD_FAILURE() << "marked";
        } catch (const cards::ErrorMarca& e) {
            EXPECT_EQ(std::string(e.what()), mensaje);
        }
        EXPECT_EQ(archivos(), std::vector<std::string>{"mi log.adi"}) << "no backup, no temporary file";
    }
};

TEST_F(MarcarArchivo, BacksUpThenReplacesTheLog) {
    const auto r = cards::marcar_log(log, huella, {rangos[1]}, cards::campos_marca(MARCA_BURO), UN_DIA);
    EXPECT_EQ(r.registros, 1u);
    EXPECT_EQ(r.copia.parent_path(), log.parent_path());
    // Checks the form of the name, a date and a time between the log's stem and its extension,
    // without fixing the digits.
    EXPECT_TRUE(std::regex_match(r.copia.filename().string(), std::regex(R"(mi log\.copia-\d{8}-\d{6}\.adi)")))
        << r.copia.filename();
    EXPECT_EQ(leer_archivo(r.copia), LOG_MEZCLADO);
    // The file must equal what marking the same text in memory gives, so the exact layout is only
    // spelled out in the tests of marcar_registros.
    EXPECT_EQ(leer_archivo(log), cards::marcar_registros(LOG_MEZCLADO, {rangos[1]}, cards::campos_marca(MARCA_BURO)));

    // Marking again in the same second keeps the first backup.
    const auto otra = cards::marcar_log(log, cards::huella_log(log, leer_archivo(log)), {rangos[0]},
                                        cards::campos_marca(MARCA_BURO), UN_DIA);
    // The same UN_DIA gives the same backup name, already taken, so "-2" is added. That second
    // call needed a new fingerprint, as the first had changed the log, but could use the old
    // rangos[0]: only the record after it had grown.
    EXPECT_EQ(otra.copia.stem().string(), r.copia.stem().string() + "-2");
    // The log and its two backups.
    EXPECT_EQ(archivos().size(), 3u);
}

// The marked log is written in blocks from the log as read: a log of several
// blocks, with a value longer than a block, comes out as marked in memory.
TEST_F(MarcarArchivo, ALogOfManyMegabytesIsWrittenAsMarkedInMemory) {
    std::string grande = "<ADIF_VER:5>3.1.4 <EOH>\r\n";
    // 10 + i % 90 stays between 10 and 99, so the call is six characters as its tag declares. The
    // comment's length is counted in bytes: "Señal fuerte" is 12 characters but 13 bytes.
    const auto registro = [&](int i, std::string_view comentario) {
        grande += "<CALL:6>EA4X" + std::to_string(10 + i % 90) + " <QSL_SENT:1>N <COMMENT:" +
                  std::to_string(comentario.size()) + ">" + std::string(comentario) + " <EOR>\r\n";
    };
    for (int i = 0; i < 30000; ++i) registro(i, "Tnx QSO es 73, hasta pronto");
    // A value of 3,145,733 bytes, five more than three megabytes, in the middle of the log as
    // record 30000.
    registro(0, std::string((std::size_t{3} << 20) + 5, 'z'));
    for (int i = 0; i < 30000; ++i) registro(i, "Señal fuerte");
    escribir_archivo(log, grande);
    const auto todos = rangos_del_lector(grande);
    ASSERT_EQ(todos.size(), 60001u);
    std::vector<RangoRegistro> elegidos;
    // Every seventh record, up to 59997. Neither 30000 nor 60000 is a multiple of 7, so the two
    // added below are not duplicates.
    for (std::size_t i = 0; i < todos.size(); i += 7) elegidos.push_back(todos[i]);
    // The long record goes after later ones in the list, so the ranges are also given out of log
    // order.
    elegidos.push_back(todos[30000]);
    elegidos.push_back(todos.back());

    const auto r = cards::marcar_log(log, cards::huella_log(log, grande), elegidos, cards::campos_marca(MARCA_BURO), UN_DIA);
    // Compared whole, not printed: a difference would print megabytes.
    EXPECT_TRUE(leer_archivo(log) == cards::marcar_registros(grande, elegidos, cards::campos_marca(MARCA_BURO)));
    EXPECT_TRUE(leer_archivo(r.copia) == grande);
}

// A log that cannot be put in place is left as it was; the backup made
// before stays, and the message says where it is.
TEST_F(MarcarArchivo, ALogThatCannotBeReplacedStaysAsItWas) {
    // The replacement fails only when the destination is the log; any other file is renamed for
    // real, which lets the backup be completed. The error is reported through `ec`, without
    // throwing. The previous function is kept to be put back.
    const auto anterior = cards::cambiar_funcion_reemplazo(
        [](const std::filesystem::path& temporal, const std::filesystem::path& destino, std::error_code& ec) {
            if (destino.filename() == "mi log.adi") ec = std::make_error_code(std::errc::io_error);
            else std::filesystem::rename(temporal, destino, ec);
        });
    std::string mensaje;
    try {
        cards::marcar_log(log, huella, rangos, cards::campos_marca(MARCA_BURO), UN_DIA);
        ADD_FAILURE() << "marked";
    } catch (const cards::ErrorMarca& e) {
        mensaje = e.what();
    }
    // Put back before the checks, because a fatal ASSERT returns from the test and would leave the
    // failing function in place for the tests that follow.
    cards::cambiar_funcion_reemplazo(anterior);
    EXPECT_EQ(leer_archivo(log), LOG_MEZCLADO);
    const auto quedan = archivos();
    ASSERT_EQ(quedan.size(), 2u) << "the log and its backup, no temporary file";
    // "mi log.adi" sorts before "mi log.copia-...", so position 0 is the log and position 1 the
    // backup.
    ASSERT_EQ(quedan[0], "mi log.adi");
    const auto copia = tmp / quedan[1];
    EXPECT_EQ(leer_archivo(copia), LOG_MEZCLADO);
    // Only the beginning and the end are compared; the system's own error text comes between them.
    EXPECT_TRUE(mensaje.starts_with("No se pudo escribir el log '" + log.string() + "': ")) << mensaje;
    EXPECT_TRUE(mensaje.ends_with(" El log sigue como estaba; hay una copia en '" + copia.string() + "'.")) << mensaje;
}

TEST_F(MarcarArchivo, NothingWrittenWhenTheLogChangedSinceRead) {
    // Rewriting the file may change its time as well, but the size is the reason expected in the
    // message.
    escribir_archivo(log, LOG_MEZCLADO + "<CALL:4>K1AB<EOR>\n");
    esperar_error("El log '" + log.string() + "' ha cambiado desde que se leyó (su tamaño es otro); no se ha escrito "
                  "nada. Vuelve a elegirlo y genera las tarjetas de nuevo.");
}

TEST_F(MarcarArchivo, SameSizeAndTimeButOtherBytesIsAChangeToo) {
    std::string otro = LOG_MEZCLADO;
    // Replaces one letter, EA4XX to XA4XX, so the size stays the same.
    otro[otro.find("EA4XX")] = 'X';
    escribir_archivo(log, otro);
    // The time is restored after writing, as writing would set it again. Only the digest of the
    // contents is left to tell the two logs apart.
    std::filesystem::last_write_time(log, huella.modificado);
    esperar_error("El log '" + log.string() + "' ha cambiado desde que se leyó (su contenido es otro); no se ha "
                  "escrito nada. Vuelve a elegirlo y genera las tarjetas de nuevo.");
}

TEST_F(MarcarArchivo, ATouchedLogIsAChange) {
    // Set an hour back, not forward: a different time counts as a change even when it is earlier
    // and the bytes are the same.
    std::filesystem::last_write_time(log, huella.modificado - 1h);
    esperar_error("El log '" + log.string() + "' ha cambiado desde que se leyó (se ha modificado); no se ha "
                  "escrito nada. Vuelve a elegirlo y genera las tarjetas de nuevo.");
}

TEST_F(MarcarArchivo, TheLogExaminedInPiecesHasTheFingerprintOfItsBytes) {
    // Sizes around the digest's 32-byte blocks and the megabyte pieces a
    // mapped log is digested in.
    for (const std::size_t tamano : {std::size_t{1}, std::size_t{31}, std::size_t{33}, std::size_t{1} << 20,
                                     (std::size_t{1} << 20) + 7, (std::size_t{3} << 20) - 1}) {
        std::string bytes(tamano, 'x');
        // Breaks up the run of 'x' with letters that depend on the position, such as 'T' at 97, so
        // pieces digested in the wrong order are likely to show.
        for (std::size_t k = 0; k < tamano; k += 97) bytes[k] = static_cast<char>('A' + k % 26);
        escribir_archivo(log, bytes);
        const auto visto = cards::examinar_log(log);
        // Fatal, since the result is optional and is dereferenced next.
        ASSERT_TRUE(visto) << tamano;
        EXPECT_EQ(visto->huella, cards::huella_log(log, bytes)) << tamano;
        EXPECT_EQ(visto->no_marcable, "");
        // Flips one bit of the last byte. For sizes such as 33 or a megabyte and 7 that byte lies
        // in an incomplete block, so the digest must cover the remainder too.
        bytes[tamano - 1] ^= 1;
        EXPECT_NE(cards::resumen_bytes(bytes), visto->huella.resumen) << tamano;
    }
    // An empty log still has a fingerprint; a missing one gives no value at all.
    escribir_archivo(log, "");
    ASSERT_TRUE(cards::examinar_log(log));
    EXPECT_EQ(cards::examinar_log(log)->huella, cards::huella_log(log, ""));
    EXPECT_FALSE(cards::examinar_log(tmp / "no existe.adi"));
}

TEST_F(MarcarArchivo, AdxAndMissingLogsAreRefused) {
    const std::string adx = "<?xml version=\"1.0\"?><ADX><RECORDS></RECORDS></ADX>";
    escribir_archivo(log, adx);
    // The fingerprint is renewed so that the refusal comes from the format and not from the log
    // having changed.
    huella = cards::huella_log(log, adx);
    esperar_error(cards::motivo_no_marcable(adx));

    std::filesystem::remove(log);
    try {
        cards::marcar_log(log, huella, rangos, cards::campos_marca(MARCA_BURO), UN_DIA);
        ADD_FAILURE() << "marked";
    } catch (const cards::ErrorMarca& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("No se pudo leer el log '" + log.string() + "': ")) << e.what();
    }
    // Failing to read the log must not create it again or leave a backup.
    EXPECT_TRUE(archivos().empty());
}

// Values whose declared lengths cover tag-like text ("<EOR>", "<EOH>", a mark
// of their own): marking writes only between fields, before each record's
// real <EOR>, and the marked log reads back as as many records.
TEST(MarcarLog, ValuesHoldingTagsAreNeverWrittenInto) {
    const std::string log =
        "Log <EOH>\n"
        "<CALL:4>EA1A <COMMENT:18>before <EOR> after <EOR>\n"
        "<CALL:4>EA2B <COMMENT:21><QSL_SENT:1>N<EOR> xx<EOR>\n"
        "<CALL:4>EA3C <NOTES:16>a <EOH> <eor>\r\n"
        "b\r\n"
        "<EOR>\r\n";
    // In the first record COMMENT:18 covers "before <EOR> after", so the marks go after it and
    // before the second <EOR>. In the second, the 21 bytes include a QSL_SENT of N that must stay
    // as it is. In the third, NOTES:16 ends at the "b" on the next line, and the marks take the
    // CRLF that follows it.
    EXPECT_EQ(marcar_y_comprobar(log, {0, 1, 2}),
              "Log <EOH>\n"
              "<CALL:4>EA1A <COMMENT:18>before <EOR> after <QSL_SENT:1>Y <QSLSDATE:8>20261217 <QSL_SENT_VIA:1>B <EOR>\n"
              "<CALL:4>EA2B <COMMENT:21><QSL_SENT:1>N<EOR> xx<QSL_SENT:1>Y<QSLSDATE:8>20261217<QSL_SENT_VIA:1>B<EOR>\n"
              "<CALL:4>EA3C <NOTES:16>a <EOH> <eor>\r\n"
              "b\r\n"
              "<QSL_SENT:1>Y\r\n"
              "<QSLSDATE:8>20261217\r\n"
              "<QSL_SENT_VIA:1>B\r\n"
              "<EOR>\r\n");
    // With only the middle record marked, its neighbours, whose values also hold tags, must come
    // out unchanged.
    marcar_y_comprobar(log, {1});
    // Without a header the first record is still read from the start.
    marcar_y_comprobar(log.substr(log.find('\n') + 1), {0, 2});
}

}  // namespace
