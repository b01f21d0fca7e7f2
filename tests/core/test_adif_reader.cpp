/*
 * Pins down how the ADIF reader behaves, from one-line logs up to whole files. Small tables pair a
 * literal log with the records, or the repair counts, that leer_adif_texto must give; further
 * tests build logs of several megabytes, so that reading in parts is compared with reading record
 * by record. The file tests go through leer_adif and cover paths and opening errors. The corpus
 * tests take their logs from a folder that may be absent, in which case they return without
 * checking anything, and they also tie a record to its byte range through origen().
 */
#include "adif/lector_adif.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carpeta_temporal.h"
#include "corpus.h"

namespace cards {
// Readable failures: a record printed as its fields.
void PrintTo(const Qso& q, std::ostream* os) {
    *os << "{";
    // GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace
    // of Qso. The brackets make blanks at either end of a value visible, which matters because
    // values are kept untrimmed: RST_SENT=[ 59].
    for (const auto& [nombre, valor] : q.campos()) *os << " " << nombre << "=[" << valor << "]";
    *os << " }";
}
}  // namespace cards

namespace {

using cards::leer_adif;
using cards::leer_adif_texto;
using cards::Qso;
using namespace std::string_literals;

// ASCII text as UTF-16LE bytes, the way Windows tools write "Unicode" files.
std::string utf16le(std::string_view ascii, bool bom) {
    // Low byte first and then a zero high byte, so 'A' becomes 41 00. That holds for ASCII alone:
    // a UTF-8 é passed in would come out as two wrong units. The result is full of zero bytes, so
    // it has to travel as a std::string with its size, not as a C string.
    std::string r = bom ? "\xFF\xFE" : "";
    for (const char c : ascii) {
        r += c;
        r += '\0';
    }
    return r;
}

// --- Hard rules, one small log each --------------------------------------------

struct Caso {
    // Becomes the last part of the test's name, where GoogleTest takes letters, digits and
    // underscores and no repeats. A new row therefore needs a name of its own without blanks,
    // hyphens or accents.
    const char* nombre;
    std::string log;
    std::vector<Qso> esperado;
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

class Reglas : public testing::TestWithParam<Caso> {};

// Comparing the whole vector checks the number of records along with their fields, so a phantom
// record fails as surely as a wrong value.
TEST_P(Reglas, LeeLoQueElLogDice) {
    EXPECT_EQ(leer_adif_texto(GetParam().log), GetParam().esperado);
}

// CALL:6 on W1AW<BAND:3> would take in W1AW<B, so the value is cut at the tag. A\r\nB\r\nC
// measures 7 with each break as two and 5 with each as one, and both must give the same text.
// Bytes 81 and 9D have no character in Windows-1252 and come out as U+0081 and U+009D. A row with
// zero bytes needs the s suffix, since a plain literal would end at the first one. A hexadecimal
// escape takes in the hexadecimal digits that follow it, so the letter after one must not be a to
// f.
const Caso CASOS[] = {
    // Lengths too long: the value stops before the tag it would swallow.
    {"longitud_larga_no_traga_la_etiqueta_siguiente",
     "<CALL:6>W1AW<BAND:3>20M<EOR>", {{{"CALL", "W1AW"}, {"BAND", "20M"}}}},
    {"longitud_larga_no_traga_eor",
     "<CALL:4>W1AW <NAME:6>Bob\n<EOR><CALL:4>K1AB<EOR>",
     {{{"CALL", "W1AW"}, {"NAME", "Bob"}}, {{"CALL", "K1AB"}}}},
    {"longitud_enorme",
     "<NAME:99999999999999999999>Bob <CALL:4>W1AW<EOR><CALL:4>K1AB<EOR>",
     {{{"NAME", "Bob"}, {"CALL", "W1AW"}}, {{"CALL", "K1AB"}}}},
    {"longitud_mas_alla_del_final", "<CALL:4>W1AW<EOR><CALL:9>K1AB",
     {{{"CALL", "W1AW"}}, {{"CALL", "K1AB"}}}},
    {"longitud_negativa_no_es_etiqueta", "<CALL:4>W1AW<NAME:-3>Bob<EOR>",
     {{{"CALL", "W1AW"}}}},
    // Too short: what is left over is stray text.
    {"longitud_corta_deja_texto_suelto", "<PROP_MODE:2>SAT<CALL:4>W1AW<EOR>",
     {{{"PROP_MODE", "SA"}, {"CALL", "W1AW"}}}},
    // A tag inside a value whose length covers it is part of the value.
    {"comentario_con_etiqueta_cubierta",
     "<CALL:4>W1AW <COMMENT:21>wkd <CALL:5>W9XYZ too <EOR>",
     {{{"CALL", "W1AW"}, {"COMMENT", "wkd <CALL:5>W9XYZ too"}}}},
    {"valor_con_menor_y_mayor", "<PUBLIC_KEY:12><public key><CALL:4>W1AW<EOR>",
     {{{"PUBLIC_KEY", "<public key>"}, {"CALL", "W1AW"}}}},

    // UTF-8 lengths in bytes or in characters; Windows-1252 in bytes.
    {"utf8_en_bytes", "<NAME:5>José<CALL:4>EA1A <QTH:12>Juán Muñoz <EOR>",
     {{{"NAME", "José"}, {"CALL", "EA1A"}, {"QTH", "Juán Muñoz"}}}},
    {"utf8_en_caracteres", "<NAME:4>José<CALL:4>EA1A <QTH:10>Juán Muñoz <EOR>",
     {{{"NAME", "José"}, {"CALL", "EA1A"}, {"QTH", "Juán Muñoz"}}}},
    {"utf8_en_caracteres_seguido_de_comentario",
     "<QTH:6>Málaga // Andalucía\n<CALL:4>EA7A<EOR>",
     {{{"QTH", "Málaga"}, {"CALL", "EA7A"}}}},
    {"cp1252_en_bytes",
     "<NAME:4>Jos\xE9<CALL:4>EA1A <QTH:10>Ju\xE1n Mu\xF1oz <MY_CITY:7>\x80\x8A\x81\x9D\xA0\xDF\xFF<EOR>",
     {{{"NAME", "José"}, {"CALL", "EA1A"}, {"QTH", "Juán Muñoz"},
       {"MY_CITY", "€Š\u0081\u009D\u00A0ßÿ"}}}},

    // Line breaks inside a value come out as LF, however they were counted.
    {"crlf_contado_como_dos", "<ADDRESS:7>A\r\nB\r\nC\r\n<CALL:4>W1AW<EOR>",
     {{{"ADDRESS", "A\nB\nC"}, {"CALL", "W1AW"}}}},
    {"crlf_contado_como_uno", "<ADDRESS:5>A\r\nB\r\nC\r\n<CALL:4>W1AW<EOR>",
     {{{"ADDRESS", "A\nB\nC"}, {"CALL", "W1AW"}}}},
    {"crlf_pasado_a_lf_pero_contado_como_dos", "<ADDRESS:7>A\nB\nC\n<CALL:4>W1AW<EOR>",
     {{{"ADDRESS", "A\nB\nC"}, {"CALL", "W1AW"}}}},
    // The declared bytes end just before the separator that follows every
    // value: a line break counted once would take the separator in.
    {"crlf_en_bytes_antes_del_separador",
     "<COMMENT:16>Test 1\r\nTest 1\r\n  <QSL_RCVD:1>N  <CALL:4>W1AW  <EOR>",
     {{{"COMMENT", "Test 1\nTest 1\n"}, {"QSL_RCVD", "N"}, {"CALL", "W1AW"}}}},
    {"cr_solo", "<ADDRESS:5>A\rB\rC\r<CALL:4>W1AW<EOR>",
     {{{"ADDRESS", "A\nB\nC"}, {"CALL", "W1AW"}}}},
    {"espacio_final_de_un_valor_multilinea", "<NOTES:6>A\nB C <CALL:4>W1AW<EOR>",
     {{{"NOTES", "A\nB C "}, {"CALL", "W1AW"}}}},

    // Values are kept as written.
    {"valores_sin_recortar_y_vacios",
     "<CALL:4>W1AW<RST_SENT:3> 59<NAME:0><COMMENT:4>hi  <OPERATOR:1> <EOR>",
     {{{"CALL", "W1AW"}, {"RST_SENT", " 59"}, {"NAME", ""}, {"COMMENT", "hi  "},
       {"OPERATOR", " "}}}},
    {"nombres_como_se_escriben",
     "<call:4:s>W1AW <Qso_Date:8:D>20240101 <Seq (S):3>001 <9A/F4MYH:3>abc < band :3>20M <eOr>",
     {{{"CALL", "W1AW"}, {"QSO_DATE", "20240101"}, {"SEQ (S)", "001"}, {"9A/F4MYH", "abc"},
       {"BAND", "20M"}}}},
    {"campo_repetido_guarda_el_ultimo", "<CALL:4>W1AW<BAND:3>20M<CALL:4>K1AB<EOR>",
     {{{"CALL", "K1AB"}, {"BAND", "20M"}}}},
    {"texto_suelto_y_menores_entre_campos",
     "<CALL:4>W1AW // comment < 5 <> <<BAND:3>20M\n\n<EOR> ==== text ==== <CALL:4>K1AB<EOR>",
     {{{"CALL", "W1AW"}, {"BAND", "20M"}}, {{"CALL", "K1AB"}}}},
    {"etiquetas_sin_longitud_no_son_campos",
     "<CALL:4>W1AW<BR><BAND:3>20M<EOR:0>\n<APP_LoTW_EOF>\n",
     {{{"CALL", "W1AW"}, {"BAND", "20M"}}}},
    {"bytes_nulos", "\0\0<CALL:4>W1\0W<EOR>\0"s, {{{"CALL", "W1\0W"s}}}},

    // Header.
    {"sin_cabecera", "<CALL:4>W1AW<EOR>", {{{"CALL", "W1AW"}}}},
    {"cabecera_de_texto_en_minusculas", "Log <a@b.c>\n<adif_ver:5>3.1.4 <eoh>\n<CALL:4>W1AW<EOR>",
     {{{"CALL", "W1AW"}}}},
    {"cabecera_con_longitudes_mal", "<ADIF_VERS:3>2.2<PROGRAMID:14>Cloudlog<EOH><CALL:4>W1AW<EOR>",
     {{{"CALL", "W1AW"}}}},
    {"bom", "\xEF\xBB\xBF<CALL:4>W1AW<EOR>", {{{"CALL", "W1AW"}}}},
    {"bom_y_cabecera", "\xEF\xBB\xBF# Log4OM\n<EOH>\n<CALL:4>W1AW<EOR>", {{{"CALL", "W1AW"}}}},
    {"eoh_mal_escrito_no_pierde_el_registro", "Export\n<adif_ver:5>3.1.0<eh>\n<call:4>W1AW<eor>",
     {{{"ADIF_VER", "3.1.0"}, {"CALL", "W1AW"}}}},
    {"segunda_cabecera_de_un_log_anadido",
     "A<EOH><CALL:4>W1AW<EOR>B<PROGRAMID:3>Otro<EOH><CALL:4>K1AB<EOR>",
     {{{"CALL", "W1AW"}}, {{"CALL", "K1AB"}}}},

    // Records.
    {"varios_registros_en_una_linea", "<CALL:4>W1AW<EOR><CALL:4>K1AB<EOR><CALL:4>N1CC<EOR>",
     {{{"CALL", "W1AW"}}, {{"CALL", "K1AB"}}, {{"CALL", "N1CC"}}}},
    {"ultimo_registro_sin_eor_con_call", "<CALL:4>W1AW<EOR>\n<CALL:4>K1AB<BAND:3>20M\n",
     {{{"CALL", "W1AW"}}, {{"CALL", "K1AB"}, {"BAND", "20M"}}}},
    {"restos_sin_call_tras_el_ultimo_registro", "<CALL:4>W1AW<EOR>\n<PROGRAMID:4>LoTW\n",
     {{{"CALL", "W1AW"}}}},
    {"solo_cabecera_sin_eoh", "Report\n<PROGRAMID:4>LoTW\n<APP_LoTW_EOF>\n", {}},
    {"eor_sin_campos", "<EOR><eor>\n<EOR>", {}},
    {"vacio", "", {}},

    // ADX, the XML form.
    {"adx",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ADX><HEADER><PROGRAMID>X</PROGRAMID></HEADER>"
     "<RECORDS><RECORD><CALL>EA7GXD</CALL><QTH>M&#225;laga\r\nSur</QTH>"
     "<APP PROGRAMID=\"RUMLOG\" FIELDNAME=\"qsl\" TYPE=\"S\">W</APP>"
     "<USERDEF FIELDNAME=\"Power\">100</USERDEF></RECORD>"
     "<RECORD><CALL>K1AB</CALL></RECORD></RECORDS></ADX>",
     {{{"CALL", "EA7GXD"}, {"QTH", "Málaga\nSur"}, {"APP_RUMLOG_QSL", "W"}, {"POWER", "100"}},
      {{"CALL", "K1AB"}}}},
    {"adx_cortado",
     "<ADX><RECORDS><RECORD><CALL>W1AW</CALL></RECORD><RECORD><CALL>K1AB</CALL><BA"
     "</RECORDS><RECORD><QTH>X</QTH>",
     {{{"CALL", "W1AW"}}, {{"CALL", "K1AB"}}}},
    {"utf16", utf16le("<CALL:4>W1AW<EOR>", false), {{{"CALL", "W1AW"}}}},
    {"utf16_adx",
     utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><ADX><RECORDS><RECORD><CALL>W1AW</CALL>"
             "</RECORD></RECORDS></ADX>",
             true),
     {{{"CALL", "W1AW"}}}},
};

// The generator replaces GoogleTest's default numbering, so a failure names the rule it breaks and
// a single row can be run by filter.
INSTANTIATE_TEST_SUITE_P(Adif, Reglas, testing::ValuesIn(CASOS),
                         [](const auto& info) { return std::string(info.param.nombre); });

// Damage no log should survive as a crash, a hang or a blow-up: what can be
// read is read. Each input is large enough that quadratic work would not end.
TEST(AdifDanado, LeeLoLegibleDeEntradasPatologicas) {
    const std::string cola = "<CALL:4>W1AW<EOR>";
    std::string longitudes_enormes;
    // Each length runs far past the end of the log, so the reader has to find for itself where the
    // value stops, 100,000 times over. The name is the same throughout, and a repeated field keeps
    // its last value: that is why the record below ends up with just two fields.
    for (int k = 0; k < 100000; ++k) longitudes_enormes += "<A:99999999999999>x";
    std::string una_linea_sin_fin;
    // The opposite load: 50,000 different names, F0 to F49999, in a single record. A reader that
    // searched all the earlier names for each new field would take quadratic time here. With the
    // CALL from cola the record has 50,001 fields.
    for (int k = 0; k < 50000; ++k) una_linea_sin_fin += "<F" + std::to_string(k) + ":1>x";
    const std::string menores(1 << 20, '<');
    std::string etiquetas_rotas;
    for (int k = 0; k < 100000; ++k) etiquetas_rotas += "<CALL:5<CALL:>:<:9";

    {
        SCOPED_TRACE("longitudes enormes");
        const auto r = leer_adif_texto(longitudes_enormes + cola);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0], (Qso{{"A", "x"}, {"CALL", "W1AW"}}));
    }
    {
        SCOPED_TRACE("una línea sin fin de campos distintos");
        const auto r = leer_adif_texto(una_linea_sin_fin + cola);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].size(), 50001u);
        EXPECT_EQ(r[0].get("F49999"), "x");
        // Without cola there is neither an <EOR> nor a CALL, so the whole line counts as leftovers
        // and gives no record.
        EXPECT_TRUE(leer_adif_texto(una_linea_sin_fin).empty());
    }
    {
        SCOPED_TRACE("solo menores y etiquetas rotas");
        // menores is 1,048,576 bytes of '<', each a possible start of a tag. For these two inputs
        // the fields are not compared, just that one record comes out.
        EXPECT_EQ(leer_adif_texto(menores + cola).size(), 1u);
        EXPECT_EQ(leer_adif_texto(etiquetas_rotas + cola).size(), 1u);
    }
}

// --- What the reader repaired ---------------------------------------------------

struct CasoInforme {
    const char* nombre;
    std::string log;
    // The rows are positional: two counts swapped here or in a row would still compile and be
    // checked against the wrong counter.
    std::size_t caracteres, cp1252, saltados;
    bool ultimo_guardado;
    // Byte offsets in the log where leftovers without a CALL begin, not record numbers.
    std::vector<std::size_t> omitidos;
};

void PrintTo(const CasoInforme& c, std::ostream* os) { *os << c.nombre; }

class Informe : public testing::TestWithParam<CasoInforme> {};

TEST_P(Informe, CuentaLoQueReparo) {
    const CasoInforme& c = GetParam();
    cards::InformeLectura informe;
    leer_adif_texto(c.log, &informe);
    EXPECT_EQ(informe.longitudes_en_caracteres, c.caracteres);
    EXPECT_EQ(informe.valores_windows_1252, c.cp1252);
    EXPECT_EQ(informe.textos_saltados, c.saltados);
    EXPECT_EQ(informe.ultimo_sin_eor_guardado, c.ultimo_guardado);
    EXPECT_EQ(informe.sin_call_omitidos, c.omitidos);
}

// The three skipped texts of the mixed row are basura, the stray < x and the // nota between
// records; the h before <EOH> in the clean log is header and counts as none. A value of 3 bytes
// with a line break declared as 4 goes into the same counter as a length in characters. In the
// last row the offset 19 is 18 bytes of first record plus its line feed, where <BAND:3> begins.
const CasoInforme CASOS_INFORME[] = {
    {"log_limpio", "h <EOH>\r\n<CALL:4>EA1A <NAME:5>Jos\xC3\xA9<EOR>\r\n", 0, 0, 0, false, {}},
    // "José" in UTF-8 is 5 bytes; a writer that counts characters says 4.
    {"longitud_en_caracteres", "<NAME:4>Jos\xC3\xA9 <CALL:4>EA1A <EOR>", 1, 0, 0, false, {}},
    {"salto_contado_como_dos", "<ADDR:4>A\nB<CALL:4>EA1A <EOR>", 1, 0, 0, false, {}},
    {"windows_1252", "<NAME:4>Jos\xE9 <QTH:6>M\xE1laga <CALL:4>EA1A <EOR>", 0, 2, 0, false, {}},
    {"texto_entre_campos_y_un_menor_que_suelto",
     "<CALL:4>EA1A basura <BAND:3>20M < x <EOR>\n// nota\n<CALL:4>EA2B <EOR>", 0, 0, 3, false, {}},
    {"ultimo_sin_eor_con_call", "<CALL:4>EA1A <EOR><CALL:4>EA2B <BAND:3>20M", 0, 0, 0, true, {}},
    {"ultimo_sin_eor_sin_call", "<CALL:4>EA1A <EOR>\n<BAND:3>20M", 0, 0, 0, false, {19}},
};

INSTANTIATE_TEST_SUITE_P(Casos, Informe, testing::ValuesIn(CASOS_INFORME),
                         [](const auto& info) { return std::string(info.param.nombre); });

// The report of a long log read in parts counts every part, and gives
// positions in the file's own bytes (after a byte-order mark).
TEST(Informe, PorPartesYMarcaDeOrden) {
    std::string log = "\xEF\xBB\xBF<EOH>\n";
    // Each record takes 105 bytes and holds one é written as the single byte E9, which makes one
    // repaired value a record and 60,000 in all.
    for (int i = 0; i < 60000; ++i)  // about 6 MB
        log += "<CALL:4>EA1A <NAME:4>Jos\xE9 <COMMENT:60>" + std::string(60, 'c') + " <EOR>\n";
    // Taken before the tail is added, this is the offset of its '<': 3 bytes of mark, 6 of header
    // line and 60,000 records of 105 bytes make 6,300,009. A part that counted from its own start,
    // or a reader that left out the mark, would report another number.
    const std::size_t resto = log.size();
    log += "<BAND:3>20M";
    cards::InformeLectura informe;
    EXPECT_EQ(leer_adif_texto(log, &informe).size(), 60000u);
    EXPECT_EQ(informe.valores_windows_1252, 60000u);
    EXPECT_EQ(informe.sin_call_omitidos, std::vector<std::size_t>{resto});
    // The summary puts dots between thousands and uses the singular for one. The tail has neither
    // CALL nor <EOR>, hence the omitted record. With an empty report, as below, the summary is the
    // number of QSOs alone and the detail is empty.
    EXPECT_EQ(cards::resumen_lectura(60000, informe), "60.000 QSOs \u00b7 60.000 valores reparados \u00b7 1 registro omitido");
    const std::string detalle = cards::detalle_lectura(informe);
    EXPECT_NE(detalle.find("Windows-1252"), std::string::npos) << detalle;
    EXPECT_NE(detalle.find("byte " + cards::con_miles(resto)), std::string::npos) << detalle;
    EXPECT_EQ(cards::resumen_lectura(1, {}), "1 QSO");
    EXPECT_EQ(cards::detalle_lectura({}), "");
}

// --- Values that hold tag-like text ----------------------------------------------

// A declared byte length that ends right before the next tag, the <EOR> or
// the end of the log is trusted whatever the value holds: no phantom record,
// no cut value, no repair counted. Each value is tried before each ending.
TEST(ValorConEtiquetas, LaLongitudExactaManda) {
    const std::string valores[] = {
        "antes <EOR> despues", "x <eor>", "<EOR>", "cabecera <EOH> no", "ver <CALL:4>W9XY aqui",
        "<QSL_SENT:1>N<EOR> y <BAND:3>20M", "linea 1\r\n<EOR>\r\nlinea 2", "Jos\xC3\xA9 <EOR> Mu\xC3\xB1oz",
    };
    const struct {
        const char* nombre;
        const char* tras_el_valor;  // what follows the value in its record
        bool cierra;                // an <EOR> closes the record, another follows
    } finales[] = {
        {"etiqueta pegada", "<QSL_RCVD:1>N<EOR>", true},
        {"eor pegado", "<EOR>", true},
        {"blancos y eor", " \r\n <EOR>", true},
        {"fin del log", "", false},
        {"fin del log tras blancos", " \r\n", false},
    };
    // These loops make 80 logs: eight values, five endings, with and without a header. Leaving the
    // header out matters most for the value that holds <EOH>: it is then the first <EOH> in the
    // text, and taking it for the end of a header would lose the CALL before it.
    for (const bool cabecera : {false, true}) {
        for (const auto& valor : valores) {
            for (const auto& f : finales) {
                SCOPED_TRACE(std::string(f.nombre) + (cabecera ? ", con cabecera: " : ": ") + valor);
                std::string log = cabecera ? "Log <ADIF_VER:5>3.1.4 <EOH>\n" : "";
                // size() counts bytes, which is what makes the length exact: José <EOR> Muñoz is
                // declared as 18, though it has 16 characters.
                log += "<CALL:4>EA1A <COMMENT:" + std::to_string(valor.size()) + ">" + valor + f.tras_el_valor;
                // The second record shows that reading goes on at the right place after the value.
                // The endings without an <EOR> leave the first record as the last one, kept
                // because it has a CALL, and the report must then say so.
                if (f.cierra) log += "\n<CALL:4>EA2B <EOR>\n";
                cards::InformeLectura informe;
                const auto r = leer_adif_texto(log, &informe);
                ASSERT_EQ(r.size(), f.cierra ? 2u : 1u);
                EXPECT_EQ(r[0].get("CALL"), "EA1A");
                // An exact length does not keep the line breaks as they were: CR LF still becomes
                // LF, so the one value that has them is expected in another form.
                EXPECT_EQ(r[0].get("COMMENT"), valor == "linea 1\r\n<EOR>\r\nlinea 2" ? "linea 1\n<EOR>\nlinea 2" : valor);
                EXPECT_EQ(informe.longitudes_en_caracteres, 0u);
                EXPECT_EQ(informe.textos_saltados, 0u);
                EXPECT_EQ(informe.ultimo_sin_eor_guardado, !f.cierra);
                if (f.cierra) {
                    EXPECT_EQ(r[1].get("CALL"), "EA2B");
                }
            }
        }
    }
}

// A length that is not exact still never swallows the <EOR> after it: one
// that runs past the end of the log, or ends elsewhere than before a tag.
TEST(ValorConEtiquetas, UnaLongitudQueNoEsExactaNoTragaElEor) {
    // The 40 declared bytes run past the 11 left in the log. The value then ends before the tag,
    // and the blank ahead of it is not part of the value.
    EXPECT_EQ(leer_adif_texto("<CALL:4>W1AW <COMMENT:40>hola <EOR>\n"),
              (std::vector<Qso>{{{"CALL", "W1AW"}, {"COMMENT", "hola"}}}));
    // Nine bytes reach hola <EOR, one short of its '>'. Taking them as declared would join the two
    // records into one.
    EXPECT_EQ(leer_adif_texto("<CALL:4>W1AW <COMMENT:9>hola <EOR>\n<CALL:4>K1AB <EOR>"),
              (std::vector<Qso>{{{"CALL", "W1AW"}, {"COMMENT", "hola"}}, {{"CALL", "K1AB"}}}));
}

// --- Files ----------------------------------------------------------------------

// A long log is read in parts at once; the result must be the same as
// reading it record by record, also when the <EOR> where a part would start
// stands inside a value.
TEST(AdifLargo, LeerPorPartesDaLoMismoQueRegistroARegistro) {
    // The <EOR> in a value stands in its middle, or at its end, where a part
    // that starts after the first <EOR> it finds nearly always starts.
    for (const int eor_en_valores : {0, 1, 2}) {
        SCOPED_TRACE(eor_en_valores);
        // The runs with 1 and 2 give values of 4,007 and 4,006 bytes; the run with 0 has no <EOR>
        // inside its 4,000 and is the plain case to compare with.
        const std::string comentario = eor_en_valores == 1   ? std::string(2000, 'x') + " <EOR> " + std::string(2000, 'y')
                                       : eor_en_valores == 2 ? std::string(4000, 'x') + " <EOR>"
                                                             : std::string(4000, 'z');
        std::string log = "cabecera <EOH>\n";
        std::vector<cards::Qso> esperado;
        for (int i = 0; i < 1500; ++i) {  // about 6 MB
            const std::string call = "EA" + std::to_string(i);
            const std::string registro = "<CALL:" + std::to_string(call.size()) + ">" + call + " <COMMENT:" +
                                         std::to_string(comentario.size()) + ">" + comentario + " <EOR>\n";
            // The reference is built with the same reader, one record of about 4 KB at a time and
            // without the header. A mistake common to both ways would pass the comparison, which
            // is why the values are also checked against comentario at the end.
            for (auto& q : leer_adif_texto(registro)) esperado.push_back(std::move(q));
            log += registro;
        }
        const auto leido = leer_adif_texto(log);
        ASSERT_EQ(leido.size(), esperado.size());
        // Compared inside EXPECT_TRUE because a failed EXPECT_EQ would print the 4 KB comments of
        // record after record. The sizes are asserted first, so back() below has a record to look
        // at.
        EXPECT_TRUE(leido == esperado);
        EXPECT_EQ(leido.back().get("CALL"), "EA1499");
        for (const Qso& q : leido) ASSERT_EQ(q.get("COMMENT"), comentario);
    }
}

// A record's bounds are stored narrower below 64 KB of text; one above it,
// and one changed across that size, keep every field.
TEST(AdifLargo, RegistroDeMasDe64KB) {
    // 70,000 is above 65,536, the number of positions that 16 bits can tell apart.
    const std::string largo(70000, 'x');
    const std::string log = "<CALL:4>EA1A <COMMENT:70000>" + largo + " <BAND:3>20M <EOR>";
    const auto leido = leer_adif_texto(log);
    ASSERT_EQ(leido.size(), 1u);
    EXPECT_EQ(leido[0].get("COMMENT"), largo);
    EXPECT_EQ(leido[0].get("BAND"), "20M");
    // Works on a copy, which first shrinks from over 70,000 bytes to a few dozen and then grows
    // past 64 KB again with a new field. The fields around the changed one must survive both
    // crossings, and a replaced field keeps its place between CALL and BAND.
    Qso q = leido[0];
    q.set("COMMENT", "corto");
    // The second pair of parentheses is needed: without it the preprocessor would take the commas
    // inside the braces as separate macro arguments.
    EXPECT_TRUE((q.campos() == std::vector<Qso::Campo>{{"CALL", "EA1A"}, {"COMMENT", "corto"}, {"BAND", "20M"}}));
    q.set("QSLMSG", largo);
    EXPECT_EQ(q.get("QSLMSG"), largo);
    EXPECT_EQ(q.get("BAND"), "20M");
    EXPECT_FALSE(q == leido[0]);
}

TEST(AdifArchivo, LeeUnLogDeWindowsConSusBytes) {
    // CR LF, Windows-1252 counted in bytes, one value in UTF-8, a multi-line
    // address with its line breaks counted as two.
    const auto r = leer_adif(pruebas::dato("adif/cp1252-crlf.adi"));
    // The € and Š of QTH are bytes 80 and 8A in Windows-1252 but control codes in Latin-1, so this
    // value tells the two encodings apart.
    const std::vector<Qso> esperado = {
        {{"CALL", "EA4XX"}, {"QSO_DATE", "20240315"}, {"TIME_ON", "1030"}, {"NAME", "Juán Muñoz"},
         {"QTH", "Cádiz €Š"}, {"ADDRESS", "Calle Mayor 1\n28013 Madrid"}},
        {{"CALL", "EA8/QB3W/P"}, {"QSO_DATE", "20240316"}, {"TIME_ON", "0815"}, {"NAME", "José L"},
         {"QTH", "Málaga"}},
    };
    EXPECT_EQ(r, esperado);
}

TEST(AdifArchivo, LeeRutasNoAsciiYArchivosDeSoloLectura) {
    pruebas::CarpetaTemporal carpeta;
    // The u8 prefix makes the path start from UTF-8. A plain literal would be read in the system's
    // code page on Windows and could name another folder.
    const auto subcarpeta = carpeta.ruta() / std::filesystem::path(u8"Señales");
    std::filesystem::create_directory(subcarpeta);
    const auto ruta = subcarpeta / std::filesystem::path(u8"log ñ.adi");
    pruebas::escribir_archivo(ruta, "<CALL:4>W1AW<EOR>");
    // With the write permission gone, a reader that opened the file for writing as well as reading
    // would fail here.
    std::filesystem::permissions(ruta, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    const std::vector<Qso> esperado = {{{"CALL", "W1AW"}}};
    EXPECT_EQ(leer_adif(ruta), esperado);
}

TEST(AdifArchivo, SinArchivoDiceCualYPorQue) {
    pruebas::CarpetaTemporal carpeta;
    const struct {
        const char* caso;
        std::filesystem::path ruta;
    } casos[] = {{"no existe", carpeta / "falta.adi"}, {"es una carpeta", carpeta.ruta()}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const std::u8string u8 = c.ruta.u8string();
        // In C++20 u8string() gives char8_t, which does not convert to std::string, so the bytes
        // are copied one by one. The expected message therefore holds the path in UTF-8.
        const std::string prefijo =
            "No se pudo abrir el archivo ADIF '" + std::string(u8.begin(), u8.end()) + "': ";
        try {
            leer_adif(c.ruta);
            // Reached when nothing is thrown. An exception of another type is not caught below and
            // fails the test through GoogleTest itself.
            ADD_FAILURE() << "no lanzó ErrorAdif";
        } catch (const cards::ErrorAdif& e) {
            const std::string mensaje = e.what();
            EXPECT_EQ(mensaje.substr(0, prefijo.size()), prefijo);
            // The reason's wording depends on the system, so the test asks just that something
            // follows the prefix.
            EXPECT_GT(mensaje.size(), prefijo.size()) << "sin el motivo del sistema";
        }
    }
}

// --- The corpus of real logs -------------------------------------------------------

struct Punto {
    int registro;  // from 1; 0 = every record
    const char* campo;
    // An empty string is a different demand from nullptr: the field must be present and hold
    // nothing.
    const char* valor;  // nullptr: the record lacks the field
};

struct CasoCorpus {
    const char* archivo;
    std::size_t registros;
    // Needs three values, like ultimo, unless registros is 0: the test indexes both without a
    // bounds check and returns before that when the log gives no records.
    std::vector<const char*> primero;  // CALL, QSO_DATE, TIME_ON
    std::vector<const char*> ultimo;
    std::vector<Punto> puntos;
    // Stands last with a default so that rows can leave it out; 0 can serve as the mark because
    // the test skips the check for it.
    std::size_t campos_del_primero = 0;  // 0: not checked
};

void PrintTo(const CasoCorpus& c, std::ostream* os) { *os << c.archivo; }

// The extension of a name matters, since .adx selects the XML checks in the range test. An empty
// CALL in primero is compared through get alone, while "" in a point also demands that the field
// exist. The n3fjp row shows that a record can lack its CALL and still be counted: record 4 is one
// of the 22. A row with 0 records has nothing checked beyond that number.
const CasoCorpus CORPUS[] = {
    {"adif-test-qsos-3.1.7.adi", 300, {"VE3AAA", "20260122", "000000"},
     {"ZP6AKR", "20260123", "042917"},
     {{1, "MY_POWER_CATEGORY", "QrpP"},
      {1, "MY_AMP", "1 KW"},
      {1, "QSO_TRANSCRIPT", "NAME FRED\nQTH ALENCON\n73 ES GOOD DX"},
      {4, "CALL", "YV9AAC"},
      {4, "QSO_DATE", "20260122"},
      {4, "ADDRESS", "123 My Street\nMy Town\nMy Post Code"},
      {158, "CALL", "G2DDD"}}},
    {"wsjtx-2.6-ft8.adi", 528, {"KG4LKY", "20230407", "185930"}, {"AB5EO/6", "20230629", "021400"},
     {{3, "CALL", "N4CLY"}, {3, "GRIDSQUARE", ""}}},
    {"jtdx-ft8.adi", 300, {"VK6ZKO", "20220402", "052750"}, {"BG4ACY", "20220523", "095232"},
     {{4, "CALL", "VK4MA"},
      {4, "COMMENT", "FT8  Sent: -07  Rcvd: -15  Distance: "},
      {4, "GRIDSQUARE", ""}}},
    {"lotw-report.adi", 100, {"N5ILQ", "20220602", "182054"}, {"KK7RR", "20220202", "215201"},
     {{1, "MY_STATE", "WI"}}},
    {"lotw-report-empty.adi", 0, {}, {}, {}},
    {"eqsl-inbox.adi", 373, {"3A2MW", "20221121", "1339"}, {"VU2YAP", "20221205", "1550"},
     {{30, "CALL", "DK4RH"}, {30, "RST_SENT", " 01"}, {0, "RST_RCVD", ""}}},
    {"qrz-logbook-2021-bytecount.adi", 114, {"OT70TWS", "20180516", "1155"},
     {"G7CDA", "20180421", "1550"},
     {{24, "CALL", "OH6GAZ"}, {24, "QTH", "41900 Petäjävesi"}, {24, "RST_RCVD", "55"}}},
    {"qrz-logbook-2025-charcount.adi", 22, {"K1ISO", "20250901", "0100"},
     {"ZP5DA", "20250919", "1312"},
     {{1, "NAME", "Juán Muñoz"}}},
    {"wrl-utf8-charcount.adi", 91, {"F1EZY", "20260104", "141000"}, {"G7OCK", "20260329", "102000"},
     {{13, "CALL", "OH5YL"}, {13, "NAME", "Sara Hautamäki"}}},
    {"log4om-bom-json.adi", 122, {"KE8LVA", "20210130", "150739"}, {"WA0PYW", "20210225", "180610"},
     {{1, "CNTY", "OH,WAYNE"},
      {1, "ADDRESS", "x================================="},
      {79, "NOTES", "OMISS #12261\nNATA #165 "}}},
    {"n1mm-contest-cp1252.adi", 1400, {"R7KKO", "20251121", "143900"},
     {"SX0W", "20260127", "224800"},
     {{1, "OPERATOR", " "},
      {24, "CALL", "XQ7IR"},
      {24, "NAME", "Felipe A Gutiérrez"},
      {83, "CALL", "HG100AN"},
      {83, "QTH", "On the 100th anniversary"},
      {1398, "CALL", "EA3EI"},
      {1398, "QTH", "Pallejà"}}},
    {"n3fjp-aclog-mixed-eol.adi", 22, {"K1ISO", "20250901", "010000"},
     {"ZP5DA", "20250921", "141200"},
     {{1, "NAME", "Ju?n Mu?oz"},
      {2, "CALL", "K2UTF"},
      {2, "NAME", "Juán Muñoz\n<"},
      {2, "QSO_DATE", nullptr},
      {4, "CALL", nullptr}}},
    {"dxkeeper-iso8859-crlf.adi", 22, {"K1ISO", "20250901", "010000"},
     {"ZP5DA", "20250919", "122937"},
     {{1, "NAME", "Juán Muñoz"},
      {1, "OPERATOR", "KI2D"},
      {20, "ADDRESS", "Jorg Jungmann\nLipperheidstr. 98\nOberhausen, 46047\nGERMANY"}}},
    {"hrd-logbook-crlf.adi", 22, {"K1TST", "20250920", "195756"}, {"N4MIX", "20250902", "113000"},
     {{1, "NAME", ""},
      {2, "CALL", "DO6JJ"},
      {2, "ADDRESS",
       "Jörg Jungmann, DO6JJ\nLipperheidstr. 98\nOberhausen,  46047\nFed. Republic of Germany"}}},
    {"rumlogng-utf8.adif", 23, {"K1ISO", "20250901", "010000"}, {"ZP5DA", "20250919", "133137"},
     {{1, "NAME", "Juán Muñoz"}}},
    {"rumlogng-userdef.adx", 23, {"ZP5DA", "20250919", "133137"}, {"K1ISO", "20250901", "010000"},
     {{1, "QTH", "Asunción"}, {1, "APP_RUMLOG_QSL", "W"}}},
    {"qlog-all-fields.adi", 1, {"N1MM", "20220101", "1100"}, {"N1MM", "20220101", "1100"},
     {{1, "PUBLIC_KEY", "<public key>"}, {1, "PROP_MODE", "SA"}},
     162},
    {"cloudlog-2011-bad-header.adi", 470, {"", "19700101", "0000"}, {"M1SLH", "20091231", "1330"},
     {{15, "CALL", ""}, {16, "CALL", "KN4N"}, {45, "CALL", "EA3GJA"}, {45, "NAME", "LluÍS"}}},
    {"satellite-no-header.adi", 708, {"K5MAN", "20060101", "022542"}, {"NX9B", "20120426", "231410"},
     {}},
    {"xlog-header-with-lt.adi", 425, {"W6NEV", "20150131", "2020"}, {"K0OPA", "20150601", "0323"},
     {{196, "CALL", "N5DO"}, {196, "SEQ (S)", "001"}, {196, "SEQ (R)", "792"}}},
    {"remotehamradio-odd-fieldname.adi", 246, {"W2B", "20260429", "211433"},
     {"OL1BOTA", "20260724", "142213"},
     {{0, "9A/F4MYH", "9A/Youth"}}},
    {"cqgma-mangled-latin1.adi", 0, {}, {}, {}},
};

class Corpus : public testing::TestWithParam<CasoCorpus> {};

// contiene is asked in both cases, because get by itself would not show here whether a field is
// missing or empty. The nullptr test has to come first: comparing a string with a null pointer is
// undefined.
void comprobar_punto(const Qso& q, const Punto& p) {
    if (p.valor == nullptr) {
        EXPECT_FALSE(q.contiene(p.campo)) << p.campo << " = [" << q.get(p.campo) << "]";
    } else {
        EXPECT_TRUE(q.contiene(p.campo)) << p.campo;
        EXPECT_EQ(q.get(p.campo), p.valor) << p.campo;
    }
}

TEST_P(Corpus, DaLosRegistrosYValoresEsperados) {
    const auto corpus = pruebas::carpeta_corpus();
    if (!corpus) return;
    const std::filesystem::path& carpeta = *corpus;
    const CasoCorpus& c = GetParam();
    const auto r = leer_adif(carpeta / c.archivo);
    // Fatal, unlike the checks below, because the positions in puntos mean nothing once the count
    // is wrong.
    ASSERT_EQ(r.size(), c.registros);
    if (r.empty()) return;

    if (c.campos_del_primero != 0) {
        EXPECT_EQ(r.front().size(), c.campos_del_primero);
    }
    const char* claves[] = {"CALL", "QSO_DATE", "TIME_ON"};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(r.front().get(claves[k]), c.primero[k]) << "primer registro, " << claves[k];
        EXPECT_EQ(r.back().get(claves[k]), c.ultimo[k]) << "último registro, " << claves[k];
    }
    for (const Punto& p : c.puntos) {
        if (p.registro == 0) {
            for (std::size_t k = 0; k < r.size(); ++k) {
                SCOPED_TRACE("registro " + std::to_string(k + 1));
                comprobar_punto(r[k], p);
            }
        } else {
            SCOPED_TRACE("registro " + std::to_string(p.registro));
            // Guards the index on the next line. Table positions start at 1 and r at 0, hence the
            // subtraction: point 1398 looks at r[1397].
            ASSERT_LE(static_cast<std::size_t>(p.registro), r.size());
            comprobar_punto(r[static_cast<std::size_t>(p.registro) - 1], p);
        }
    }
}

std::string leer_bytes(const std::filesystem::path& ruta) {
    // Binary mode keeps each CR LF as two bytes on Windows too. With text translation the offsets
    // of origen() would drift by one for each line break read.
    std::ifstream f(ruta, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Just s is put in capitals, so fin must be written in capitals already: "<eor>" ends with
// "<EOR>", but nothing containing letters ends with "<eor>". The size test comes first because the
// subtraction below would wrap around on a shorter s, and the cast is needed because toupper is
// undefined for negative values, which bytes above 7F are where char is signed.
bool termina_sin_caso(std::string_view s, std::string_view fin) {
    if (s.size() < fin.size()) return false;
    for (std::size_t k = 0; k < fin.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(s[s.size() - fin.size() + k])) != fin[k]) return false;
    return true;
}

// Each record's bytes in the file, as read: the record alone reads the same,
// and a field inserted before its <EOR> changes that record and no other.
TEST_P(Corpus, CadaRegistroSabeDeDondeViene) {
    const auto corpus = pruebas::carpeta_corpus();
    if (!corpus) return;
    const std::filesystem::path& carpeta = *corpus;
    const CasoCorpus& c = GetParam();
    const std::string bytes = leer_bytes(carpeta / c.archivo);
    const auto r = leer_adif_texto(bytes);
    const bool adx = std::string_view(c.archivo).ends_with(".adx");
    // End of the previous record. Ranges are half-open, from desde up to but not including hasta,
    // and must go forward without overlapping; gaps are allowed, since line breaks and stray text
    // stand between records.
    std::size_t anterior = 0;
    for (std::size_t k = 0; k < r.size(); ++k) {
        SCOPED_TRACE("registro " + std::to_string(k + 1));
        const Qso::Origen o = r[k].origen();
        EXPECT_EQ(o.indice, k);
        // These three are fatal because the substr below depends on them: a start beyond the end
        // of the text would throw, and an end before the start would wrap the length around.
        ASSERT_LE(anterior, o.desde);
        ASSERT_LT(o.desde, o.hasta);
        ASSERT_LE(o.hasta, bytes.size());
        anterior = o.hasta;
        const std::string_view registro = std::string_view(bytes).substr(o.desde, o.hasta - o.desde);
        if (adx) {
            // The piece has the same 7 characters as "<RECORD", so here the suffix test works as a
            // test of the beginning. The tag is left open because attributes may follow the name.
            EXPECT_TRUE(termina_sin_caso(registro.substr(0, 7), "<RECORD")) << registro.substr(0, 20);
            EXPECT_TRUE(termina_sin_caso(registro, "</RECORD>")) << registro;
            continue;
        }
        EXPECT_EQ(registro.front(), '<');
        // The last record is exempt: a log may end without an <EOR>, and its range then ends with
        // the last value.
        if (k + 1 < r.size()) {
            EXPECT_TRUE(termina_sin_caso(registro, "<EOR>")) << registro;
        }
        // Reading the piece alone takes away the header and the neighbours, so a range that is a
        // few bytes off shows up as a lost or changed field. The two records differ in their
        // origin, yet must compare equal: equality is about fields.
        const auto solo = leer_adif_texto(registro);
        ASSERT_EQ(solo.size(), 1u) << registro;
        EXPECT_EQ(solo[0], r[k]);
    }
    if (adx || r.size() < 2) return;

    // One record from the middle is enough, with others to compare around it: of 22 records it is
    // r[11].
    const std::size_t k = r.size() / 2;
    const Qso::Origen o = r[k].origen();
    std::string cambiado = bytes;
    // hasta - 5 is where the five bytes of <EOR> begin. The new field adds 17 bytes, so later
    // records move in the file, but their fields must stay the same.
    cambiado.insert(o.hasta - 5, "<QSL_SENT_VIA:1>B");
    const auto leidos = leer_adif_texto(cambiado);
    ASSERT_EQ(leidos.size(), r.size());
    for (std::size_t j = 0; j < r.size(); ++j) {
        if (j == k) {
            EXPECT_EQ(leidos[j].get("QSL_SENT_VIA"), "B");
            EXPECT_EQ(leidos[j].get("CALL"), r[j].get("CALL"));
        } else {
            EXPECT_EQ(leidos[j], r[j]) << j;
        }
    }
}

// A byte-order mark counts, in UTF-8 and in UTF-16, whose offsets are bytes
// of the UTF-16 file; a last record cut off ends with its last value.
TEST(Origen, RangosConMarcasYRegistroCortado) {
    // The header line takes bytes 0 to 5, so the first record starts at 6 and its 30 bytes end at
    // 36. The line feed at 36 belongs to no record, and neither does the one at 78, after the
    // record that was cut off.
    const std::string adi = "<EOH>\n<CALL:4>W1AW <BAND:3>20M <EOR>\n<call:4>K1AB <eor>\n<CALL:4>N1CC<BAND:2>2M\n";
    const std::vector<std::pair<std::size_t, std::size_t>> esperado = {{6, 36}, {37, 55}, {56, 78}};
    const auto rangos = [](const std::vector<Qso>& r) {
        std::vector<std::pair<std::size_t, std::size_t>> v;
        for (std::size_t k = 0; k < r.size(); ++k) {
            // An EXPECT and not an ASSERT, because GoogleTest's fatal checks return without a
            // value and cannot be used in a function that returns one.
            EXPECT_EQ(r[k].origen().indice, k);
            v.emplace_back(r[k].origen().desde, r[k].origen().hasta);
        }
        return v;
    };
    EXPECT_EQ(rangos(leer_adif_texto(adi)), esperado);
    auto con_bom = esperado;
    // The UTF-8 mark takes 3 bytes, so the first range goes from 6–36 to 9–39.
    for (auto& [a, b] : con_bom) a += 3, b += 3;
    EXPECT_EQ(rangos(leer_adif_texto("\xEF\xBB\xBF" + adi)), con_bom);
    for (const bool bom : {false, true}) {
        auto doble = esperado;
        // Each ASCII character takes two bytes in UTF-16 and the mark two more: 6–36 becomes 12–72
        // without a mark and 14–74 with one.
        for (auto& [a, b] : doble) a = 2 * a + (bom ? 2 : 0), b = 2 * b + (bom ? 2 : 0);
        EXPECT_EQ(rangos(leer_adif_texto(utf16le(adi, bom))), doble) << bom;
    }
    // Characters beyond one byte before a record move it in UTF-8 only.
    const std::string acentos = "<NAME:4>José<CALL:4>EA1A<EOR><CALL:4>W1AW<EOR>";
    // The é takes two bytes, so the first record is 30 bytes long though it has 29 characters. Its
    // NAME:4 counts characters, which must not leak into the ranges.
    EXPECT_EQ(rangos(leer_adif_texto(acentos)), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 30}, {30, 47}}));
}

// Dots and hyphens are not allowed in test names, so wsjtx-2.6-ft8.adi becomes wsjtx_2_6_ft8_adi.
// Two files whose names differ in such signs alone would clash. Both tests of the Corpus class run
// over each row of the table.
INSTANTIATE_TEST_SUITE_P(Adif, Corpus, testing::ValuesIn(CORPUS), [](const auto& info) {
    std::string nombre = info.param.archivo;
    for (char& ch : nombre)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return nombre;
});

}  // namespace
