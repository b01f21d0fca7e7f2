/*
 * Checks how card templates, held as ordered JSON, are read and written: records turn into exact
 * bytes, text turns into records, and bad input turns into an ErrorPlantilla with a fixed Spanish
 * message. Tables of cases go through the serialising, parsing and number-formatting functions,
 * with tarjeta_estandar and the JSON files of the test data as the reference. Messages are caught
 * by mensaje_de and compared as text. The tests that write use a temporary folder and look
 * afterwards at both the content and the names in it; a fixture puts an older file there first, so
 * damage from a failed save would show.
 */
#include "plantilla/plantilla.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carpeta_temporal.h"
#include "sistema/rutas.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

namespace fs = std::filesystem;
using cards::ErrorPlantilla;
using cards::Plantilla;
using pruebas::CarpetaTemporal;
using pruebas::dato;
using pruebas::escribir_archivo;
using pruebas::leer_archivo;

// The message of the ErrorPlantilla that `f` throws; fails the test otherwise.
template <typename F>
std::string mensaje_de(F&& f) {
    try {
        f();
    } catch (const ErrorPlantilla& e) {
        // The text is copied into the returned string before the exception object goes away. An
        // exception of another type is not caught here and reaches the test framework, which fails
        // the test.
        return e.what();
    }
    // ADD_FAILURE does not stop the test, so the caller goes on and compares an empty text. That
    // may give a second failure in the report; this one is the cause.
    ADD_FAILURE() << "no se lanzó ErrorPlantilla";
    return {};
}

::testing::AssertionResult empieza(const std::string& texto, const std::string& inicio) {
    // For messages that end in a reason the test does not fix, such as the one after "No se pudo
    // abrir '...': ". On failure both texts are printed, which a bare starts_with inside
    // EXPECT_TRUE would not do.
    if (texto.starts_with(inicio)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\"" << texto << "\" no empieza con \"" << inicio << "\"";
}

// Puts a CR before each LF, so "{\n}" becomes "{\r\n}". The input must have bare LF line ends: a
// text that already has CR LF would come out with CR CR LF.
std::string con_crlf(const std::string& texto) {
    std::string r;
    for (const char c : texto) {
        if (c == '\n') r += '\r';
        r += c;
    }
    return r;
}

// The names in a folder, to show that a failed write leaves nothing behind.
std::vector<fs::path> contenido(const fs::path& carpeta) {
    std::vector<fs::path> nombres;
    for (const auto& e : fs::directory_iterator(carpeta)) nombres.push_back(e.path().filename());
    // A directory_iterator gives the entries in no fixed order, so they are sorted before a test
    // compares them with a written list.
    std::sort(nombres.begin(), nombres.end());
    return nombres;
}

// The 140 × 90 card as the editor builds it.
Plantilla tarjeta_estandar() {
    // The order of the members and the kind of each number count, because the result is compared
    // byte for byte: 140.0 is a float and prints as "140.0", while 14 is an integer and prints as
    // "14". A braced list becomes an object when all its elements are pairs that begin with a
    // string; {140.0, 90.0} is not such a list and stays an array.
    return Plantilla{
        {"nombre", "Tarjeta estándar"},
        {"tamaño_mm", {140.0, 90.0}},
        {"fondo", "C:/QSL/fondo.jpg"},
        {"imprimir_etiquetas", true},
        {"posicion_etiqueta", "arriba"},
        {"qso_group_size", 3},
        {"qso_spacing_mm", 7.0},
        {"campos",
         {{"CALL", {{"x_mm", 10.0}, {"y_mm", 12.5}, {"font", "Helvetica-Bold"}, {"size", 14}}},
          {"QSO_DATE", {{"x_mm", 10.0}, {"y_mm", 40.0}, {"font", "Helvetica"}, {"size", 10}}}}},
    };
}

TEST(SerializarPlantilla, TarjetaEstandarByteAByte) {
    const std::string esperado = leer_archivo(dato("plantillas/estandar.json"));
    EXPECT_EQ(cards::serializar_plantilla(tarjeta_estandar(), "\n"), esperado);
    EXPECT_EQ(cards::serializar_plantilla(tarjeta_estandar(), "\r\n"), con_crlf(esperado));
    // Without a second argument the line ends are those of the platform, so the expected text
    // depends on where the test runs.
    EXPECT_EQ(cards::serializar_plantilla(tarjeta_estandar()),
              cards::FIN_LINEA_PLATAFORMA == "\n" ? esperado : con_crlf(esperado));
}

// Load then save gives back the same bytes: key order, number forms (10 and
// 10.0, 1e-05, -0.0, 2^64 - 1), strings, nulls and empty containers survive.
TEST(SerializarPlantilla, IdaYVueltaConservaTiposYOrden) {
    for (const char* nombre : {"estandar.json", "tipos.json"}) {
        SCOPED_TRACE(nombre);
        const std::string original = leer_archivo(dato(std::string("plantillas/") + nombre));
        const Plantilla plantilla = cards::leer_plantilla(dato(std::string("plantillas/") + nombre));
        // Comparing the text rather than the records is what catches a 10 that turned into 10.0,
        // since the JSON library holds both equal.
        EXPECT_EQ(cards::serializar_plantilla(plantilla, "\n"), original);
        // The same file with CR LF line ends reads the same.
        EXPECT_EQ(cards::parsear_plantilla(con_crlf(original)), plantilla);
    }
    // The types are asked for one by one because == between JSON numbers ignores whether they are
    // integers or floats. A number that was written between quotes has to stay a string as well.
    const Plantilla tipos = cards::leer_plantilla(dato("plantillas/tipos.json"));
    EXPECT_TRUE(tipos["campos"]["call"]["x_mm"].is_number_integer());
    EXPECT_TRUE(tipos["campos"]["call"]["y_mm"].is_number_float());
    EXPECT_TRUE(tipos["campos"]["QSO_DATE"]["y_mm"].is_string());
}

// A hand-written file with literal UTF-8 (tamaño_mm, estándar), CR LF and its
// own spacing reads like the escaped form and is saved in the file form.
TEST(LeerPlantilla, ArchivoEscritoAManoLeeComoElEscapado) {
    const Plantilla a_mano = cards::leer_plantilla(dato("plantillas/a_mano.json"));
    EXPECT_EQ(a_mano, tarjeta_estandar());
    EXPECT_TRUE(a_mano.contains("tamaño_mm"));
    // The spacing and the literal letters of the hand-written file are not remembered: saving it
    // gives the same bytes as the standard card, with ñ and á in their escaped form.
    EXPECT_EQ(cards::serializar_plantilla(a_mano, "\n"),
              leer_archivo(dato("plantillas/estandar.json")));
}

TEST(SerializarPlantilla, EscapaTodoLoQueNoEsAsciiImprimible) {
    // One string with a character of each kind. The emoji U+1F600 lies above U+FFFF and needs two
    // escapes: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits give 0xD800 + 0x3D = d83d and
    // whose lower ten give 0xDC00 + 0x200 = de00. The slash stays as it is, and 0x7F is escaped
    // although JSON would allow it bare.
    const Plantilla plantilla = {{"tamaño", "é ñ € 😀 \" \\ / \b\f\n\r\t \x01\x1f\x7f ~"}};
    const std::string esperado =
        "{\n"
        "  \"tama\\u00f1o\": \"\\u00e9 \\u00f1 \\u20ac \\ud83d\\ude00 \\\" \\\\ / "
        "\\b\\f\\n\\r\\t \\u0001\\u001f\\u007f ~\"\n"
        "}";
    const std::string texto = cards::serializar_plantilla(plantilla, "\n");
    EXPECT_EQ(texto, esperado);
    // Reading the escaped text back joins the two halves of the pair into one character again.
    EXPECT_EQ(cards::parsear_plantilla(texto), plantilla);
}

TEST(SerializarPlantilla, ContenedoresVaciosYValoresSueltos) {
    EXPECT_EQ(cards::serializar_plantilla(Plantilla::object(), "\n"), "{}");
    EXPECT_EQ(cards::serializar_plantilla(Plantilla::array(), "\n"), "[]");
    // A Plantilla built with no value is null, not an empty object, hence Plantilla::object() and
    // Plantilla::array() above.
    EXPECT_EQ(cards::serializar_plantilla(Plantilla(), "\n"), "null");
    // Empty containers stay on one line even inside an indented object, and each level adds two
    // spaces.
    const Plantilla anidado = {{"a", Plantilla::array()},
                            {"b", {{"c", Plantilla::object()}, {"d", false}}}};
    EXPECT_EQ(cards::serializar_plantilla(anidado, "\n"),
              "{\n  \"a\": [],\n  \"b\": {\n    \"c\": {},\n    \"d\": false\n  }\n}");
    // Members stay in the order of the record, never sorted.
    EXPECT_EQ(cards::serializar_plantilla(Plantilla{{"z", 1}, {"a", -2}}, "\n"),
              "{\n  \"z\": 1,\n  \"a\": -2\n}");
}

TEST(FormatearDecimal, TablaDeFormas) {
    struct Caso {
        double valor;
        const char* texto;
    };
    // The text has the fewest digits that still read back as the same double: 0.1 + 0.2 needs
    // seventeen, 0.1 only one. 9007199254740993 is 2^53 + 1, which no double holds, so the literal
    // itself is already 9007199254740992. The exponent has a sign and at least two digits, and the
    // rows around 0.0001 and 1e16 sit on both sides of the change of form.
    const Caso casos[] = {
        {210.0, "210.0"},
        {148.5, "148.5"},
        {-148.5, "-148.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {9.9e-05, "9.9e-05"},
        {std::nextafter(0.0001, 0.0), "9.999999999999999e-05"},
        {1e-05, "1e-05"},
        {-1e-05, "-1e-05"},
        {1e15, "1000000000000000.0"},
        {9007199254740993.0, "9007199254740992.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {-1e16, "-1e+16"},
        {1.5e16, "1.5e+16"},
        {1e22, "1e+22"},
        {1e100, "1e+100"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(cards::formatear_decimal(c.valor), c.texto);
    }
}

// Any double is written so that it reads back as the same double, in the
// exponent form exactly outside [0.0001, 1e16), never as a bare integer.
TEST(FormatearDecimal, CualquierDobleSeLeeIgual) {
    // The fixed seed gives the same 20,000 numbers on each run and platform, so a failure can be
    // repeated.
    std::mt19937_64 azar(20250101);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = azar();
        double v = 0;
        // Random bits taken as a double cover all magnitudes, both signs and the subnormals, which
        // random numbers from a plain range would hardly touch.
        std::memcpy(&v, &bits, sizeof v);
        // Infinities and NaN have no JSON form; about one pattern in 2048 is skipped here, with
        // even and odd i alike.
        if (!std::isfinite(v)) continue;
        // Every other value in the range where both forms meet.
        if (i % 2)
            v = std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(bits % 120) - 113);
        // For odd i, v is now a whole number below 2^53, which a double holds exactly, times a
        // power of two from 2^-113 to 2^6. The results stay below 2^59, about 5.8e17, and so fall
        // on both sides of 0.0001 and of 1e16.
        const std::string t = cards::formatear_decimal(v);
        SCOPED_TRACE(t);
        double leido = 0;
        // from_chars does not depend on the locale and skips no blanks. As it may stop early
        // without an error, the end pointer is checked too: the whole text must be the number.
        const auto r = std::from_chars(t.data(), t.data() + t.size(), leido);
        ASSERT_EQ(r.ec, std::errc());
        ASSERT_EQ(r.ptr, t.data() + t.size());
        // Comparing the bytes tells -0.0 from 0.0, which == would take as equal.
        ASSERT_EQ(std::memcmp(&leido, &v, sizeof v), 0);
        const double a = std::fabs(v);
        // Zero is left out of the exponent rule: it is smaller than 0.0001 but is written "0.0".
        ASSERT_EQ(t.find('e') != std::string::npos, a != 0 && (a < 0.0001 || a >= 1e16));
        ASSERT_NE(t.find_first_of(".e"), std::string::npos);
    }
}

TEST(SerializarPlantilla, RechazaLoQueJsonNoGuardaNombrandoLaClave) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Caso {
        const char* nombre;
        Plantilla plantilla;
        const char* mensaje;
    };
    // The path in the message joins members with dots and counts list places from 0, so the
    // height, second in the list, is 'tamaño_mm[1]'. In the last row the byte E1 announces a UTF-8
    // sequence of three bytes, and the "n" after it cannot continue one.
    const Caso casos[] = {
        {"espaciado", {{"qso_spacing_mm", inf}},
         "El valor de 'qso_spacing_mm' no es un número finito (inf) y no se puede guardar."},
        {"alto", {{"tamaño_mm", {140.0, -inf}}},
         "El valor de 'tamaño_mm[1]' no es un número finito (-inf) y no se puede guardar."},
        {"coordenada",
         {{"campos", {{"CALL", {{"x_mm", std::nan("")}}}}}},
         "El valor de 'campos.CALL.x_mm' no es un número finito (nan) y no se puede guardar."},
        {"texto no UTF-8", {{"fondo", "C:/f\xE1ndo.jpg"}},
         "Un texto en 'fondo' no es UTF-8 válido y no se puede guardar."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(mensaje_de([&] { cards::serializar_plantilla(c.plantilla); }), c.mensaje);
    }
}

TEST(ParsearPlantilla, RechazaLoQueNoEsUnUnicoValorJson) {
    struct Caso {
        const char* nombre;
        std::string texto;
        std::string mensaje;  // exact, or the start followed by the reason
        const char* motivo;
    };
    const std::string no_json = "El archivo no es un JSON válido: ";
    // Lines and columns count from 1, and columns count characters: in {"ñandú": [1, 2 3]} the 3
    // is at column 17, though it is the 19th byte. For a number the column is that of its last
    // character, so 1e400 after a bracket gives 6. The bytes ED A0 80 would encode U+D800, half of
    // a surrogate pair, which UTF-8 does not allow.
    const Caso casos[] = {
        {"vacío", "", "El archivo está vacío: no contiene ningún valor JSON.", nullptr},
        {"solo blancos", " \r\n\t", "El archivo está vacío: no contiene ningún valor JSON.",
         nullptr},
        {"marca de orden de bytes", "\xEF\xBB\xBF{}",
         "El archivo empieza con una marca de orden de bytes (BOM); una plantilla se guarda en "
         "UTF-8 sin BOM.",
         nullptr},
        {"Windows-1252", "{\"nombre\": \"Tarjeta est\xE1ndar\"}",
         "El archivo no es texto UTF-8 válido (¿está guardado en otra codificación, como "
         "Windows-1252?).",
         nullptr},
        {"sustituto suelto en UTF-8", "{\"a\": \"\xED\xA0\x80\"}",
         "El archivo no es texto UTF-8 válido (¿está guardado en otra codificación, como "
         "Windows-1252?).",
         nullptr},
        // Syntax errors: in Spanish, with the line and the column (in
        // characters) where the parser stopped.
        {"dos valores", "{} {}", no_json + "en la línea 1, columna 4, sobra '{' tras el final del valor JSON.", nullptr},
        {"basura al final", "{\"a\": 1}\nx",
         no_json + "en la línea 2, columna 1, 'x' no es un valor JSON (un texto va entre comillas; "
                   "los demás valores son números, true, false y null).",
         nullptr},
        {"control sin escapar", "{\"a\": \"x\ty\"}",
         no_json + "en la línea 1, columna 9, un texto contiene un carácter de control (U+0009) sin escapar.",
         nullptr},
        {"salto de línea en texto", "{\"a\": \"x\r\ny\"}",
         no_json + "en la línea 1, columna 9, un texto contiene un carácter de control (U+000D) sin escapar.",
         nullptr},
        {"coma final", "{\"a\": 1,}",
         no_json + "en la línea 1, columna 9, se esperaba el nombre de un miembro entre comillas y hay '}'.",
         nullptr},
        {"falta una coma", "{\n  \"nombre\": \"Tarjeta añeja\"\n  \"campos\": {}\n}",
         no_json + "en la línea 3, columna 3, se esperaba ',' o '}' y hay un texto.", nullptr},
        {"columna en caracteres", "{\"ñandú\": [1, 2 3]}",
         no_json + "en la línea 1, columna 17, se esperaba ',' o ']' y hay un número.", nullptr},
        {"comentario", "// plantilla\n{}", no_json + "en la línea 1, columna 1, JSON no admite comentarios.",
         nullptr},
        {"Infinity", "{\"a\": Infinity}",
         no_json + "en la línea 1, columna 7, 'Infinity' no es un valor JSON (un texto va entre comillas; "
                   "los demás valores son números, true, false y null).",
         nullptr},
        {"NaN", "{\"a\": NaN}",
         no_json + "en la línea 1, columna 7, 'NaN' no es un valor JSON (un texto va entre comillas; "
                   "los demás valores son números, true, false y null).",
         nullptr},
        {"número mal escrito", "[1.]", no_json + "en la línea 1, columna 3, número mal escrito: '1.'.", nullptr},
        {"desbordamiento", "[1e400]", no_json + "en la línea 1, columna 6, el número '1e400' es demasiado grande.",
         nullptr},
        {"sin cerrar", "{\"a\": [1, 2}", no_json + "en la línea 1, columna 12, se esperaba ',' o ']' y hay '}'.",
         nullptr},
        {"texto sin cerrar", "{\"a\": \"abc", no_json + "en la línea 1, columna 11, falta la comilla que cierra un texto.",
         nullptr},
        {"se acaba", "{\"a\": [1,\n", no_json + "en la línea 2, columna 1, el archivo se acaba donde se esperaba un valor.",
         nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::string m = mensaje_de([&] { cards::parsear_plantilla(c.texto); });
        if (c.motivo) {
            EXPECT_TRUE(empieza(m, c.mensaje));
            EXPECT_NE(m.find(c.motivo), std::string::npos) << m;
            EXPECT_EQ(m.find("[json.exception"), std::string::npos) << m;
        } else {
            EXPECT_EQ(m, c.mensaje);
        }
    }
}

TEST(ParsearPlantilla, LeerNoCompruebaClaves) {
    // Reading asks only for valid JSON. A lone number or a list comes back as it is; whether it
    // can serve as a card is decided when it is drawn.
    EXPECT_EQ(cards::parsear_plantilla("3"), Plantilla(3));
    EXPECT_EQ(cards::parsear_plantilla(" [1, \"x\"]\r\n"), Plantilla({1, "x"}));
    EXPECT_EQ(cards::parsear_plantilla("{}"), Plantilla::object());
}

TEST(ParsearPlantilla, ClaveRepetidaGuardaPrimerLugarYUltimoValor) {
    // The second "b" puts its object in the first place, where the 1 was, and does not move behind
    // "a". The same holds inside "campos", so the rule is not limited to the top level.
    const Plantilla p = cards::parsear_plantilla(
        R"({"b": 1, "a": 2, "b": {"x": 3}, "campos": {"CALL": 1, "BAND": 2, "CALL": 3}})");
    EXPECT_EQ(cards::serializar_plantilla(p, "\n"),
              "{\n  \"b\": {\n    \"x\": 3\n  },\n  \"a\": 2,\n  \"campos\": {\n"
              "    \"CALL\": 3,\n    \"BAND\": 2\n  }\n}");
}

// A file of 100,000 fields reads in linear time (bench_plantilla measures
// it); a key repeated in so big an object still keeps its first place and
// its last value.
TEST(ParsearPlantilla, CienMilCamposConClavesRepetidas) {
    // Each member written by the loop ends in a comma, which lets the three repeated keys follow
    // directly. The text has 100,003 members, and 100,000 must remain.
    std::string texto = "{\"campos\": {";
    for (int i = 0; i < 100000; ++i) texto += "\"F" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    texto += "\"F0\": \"primero\", \"F99999\": [\"último\"], \"F50000\": {\"F50000\": 1}}}";
    const Plantilla p = cards::parsear_plantilla(texto);
    const Plantilla& campos = p.at("campos");
    ASSERT_EQ(campos.size(), 100000u);
    int i = 0;
    // Walks all the members to see that none moved. It stops at the first wrong key, since one
    // shift would otherwise report every later place as well.
    for (auto it = campos.begin(); it != campos.end(); ++it, ++i) {
        if (it.key() != "F" + std::to_string(i)) {
            ADD_FAILURE() << "en el lugar " << i << " está " << it.key();
            break;
        }
    }
    EXPECT_EQ(campos.begin().value(), "primero");
    EXPECT_EQ(campos.at("F1"), 1);
    // The inner "F50000" belongs to another object and must not count as a repeat of the outer
    // one.
    EXPECT_EQ(campos.at("F50000"), Plantilla({{"F50000", 1}}));
    EXPECT_EQ(std::prev(campos.end()).value(), Plantilla::array({"último"}));
}

TEST(ParsearPlantilla, AnidamientoProfundoSeRechazaSinRomperse) {
    const auto anidado = [](std::size_t niveles) {
        return std::string(niveles, '[') + std::string(niveles, ']');
    };
    const std::string mensaje = "El archivo anida objetos o listas a más de " +
                                std::to_string(cards::PROFUNDIDAD_MAXIMA) +
                                " niveles de profundidad; no es una plantilla.";
    // So deep a text must end in the message and not in a stack overflow, which no test could
    // catch.
    EXPECT_EQ(mensaje_de([&] { cards::parsear_plantilla(anidado(100000)); }), mensaje);
    // The limit itself is allowed: PROFUNDIDAD_MAXIMA levels are read, and one more is refused.
    EXPECT_EQ(mensaje_de([&] { cards::parsear_plantilla(anidado(cards::PROFUNDIDAD_MAXIMA + 1)); }),
              mensaje);
    EXPECT_NO_THROW(cards::parsear_plantilla(anidado(cards::PROFUNDIDAD_MAXIMA)));
    // Brackets inside strings, escaped quotes included, are text.
    const std::string en_texto = "{\"a\": \"\\\"" + std::string(100000, '{') + "\"}";
    // The string holds one escaped quote and 100,000 braces, hence 100,001 characters. If the
    // escaped quote were taken for the end of the string, the braces would count as nesting and
    // the text would be refused.
    EXPECT_EQ(cards::parsear_plantilla(en_texto)["a"].get<std::string>().size(), 100001u);
}

TEST(LeerPlantilla, FallosDelArchivo) {
    CarpetaTemporal carpeta;
    const fs::path falta = carpeta / "no_existe.json";
    EXPECT_TRUE(empieza(mensaje_de([&] { cards::leer_plantilla(falta); }),
                        "No se pudo abrir '" + cards::ruta_a_utf8(falta) + "': "));
    // A folder exists but cannot be read as a file; it must give the same kind of message as a
    // missing one.
    EXPECT_TRUE(empieza(mensaje_de([&] { cards::leer_plantilla(carpeta.ruta()); }),
                        "No se pudo abrir '" + cards::ruta_a_utf8(carpeta.ruta()) + "': "));
    escribir_archivo(carpeta / "bom.json",
                     "\xEF\xBB\xBF" + leer_archivo(dato("plantillas/estandar.json")));
    EXPECT_TRUE(empieza(mensaje_de([&] { cards::leer_plantilla(carpeta / "bom.json"); }),
                        "El archivo empieza con una marca de orden de bytes (BOM)"));
}

TEST(EscribirPlantilla, EscribeYReemplazaElArchivoEntero) {
    CarpetaTemporal carpeta;
    // The u8 literal makes the path from UTF-8 whatever the code page of the system, so the accent
    // in the name is tested on each platform.
    const fs::path ruta = carpeta.ruta() / fs::path(u8"Tarjeta estándar.json");
    escribir_archivo(ruta, std::string(5000, 'x'));  // longer than the new content
    cards::escribir_plantilla(ruta, tarjeta_estandar());
    EXPECT_EQ(leer_archivo(ruta), cards::serializar_plantilla(tarjeta_estandar()));
    EXPECT_EQ(cards::leer_plantilla(ruta), tarjeta_estandar());
    // The only name left is the target, so whatever the save used on its way is gone.
    EXPECT_EQ(contenido(carpeta.ruta()), std::vector<fs::path>{ruta.filename()});
}

TEST(EscribirPlantilla, NoCreaCarpetas) {
    CarpetaTemporal carpeta;
    const fs::path ruta = carpeta / "perfiles" / "a.json";
    // The missing parent folder is an error to report; creating it would hide a mistyped path.
    EXPECT_TRUE(empieza(mensaje_de([&] { cards::escribir_plantilla(ruta, tarjeta_estandar()); }),
                        "No se pudo guardar la plantilla en '" + cards::ruta_a_utf8(ruta) + "': "));
    EXPECT_FALSE(fs::exists(carpeta / "perfiles"));
    // A folder in the place of the file is not replaced either.
    fs::create_directory(carpeta / "b.json");
    EXPECT_THROW(cards::escribir_plantilla(carpeta / "b.json", tarjeta_estandar()), ErrorPlantilla);
    EXPECT_TRUE(fs::is_directory(carpeta / "b.json"));
}

// Failures leave the previous file as it was and no temporary file behind.
class EscribirPlantillaFallida : public ::testing::Test {
protected:
    // Each test gets a fixture of its own, so each one starts with a new folder and the older file
    // in it.
    void SetUp() override { escribir_archivo(ruta_, ANTERIOR); }
    // The content alone would not be enough: a save that failed halfway could leave the old file
    // whole and a second file beside it.
    void comprobar_intacto() {
        EXPECT_EQ(leer_archivo(ruta_), ANTERIOR);
        EXPECT_EQ(contenido(carpeta_.ruta()), std::vector<fs::path>{"plantilla.json"});
    }
    static constexpr const char* ANTERIOR = "{\n  \"nombre\": \"anterior\"\n}";
    // Must stay declared before ruta_, whose initialiser uses it; members are initialised in the
    // order of their declaration.
    CarpetaTemporal carpeta_;
    fs::path ruta_ = carpeta_ / "plantilla.json";
};

TEST_F(EscribirPlantillaFallida, NumeroNoFinitoNoTocaElDisco) {
    Plantilla plantilla = tarjeta_estandar();
    plantilla["qso_spacing_mm"] = std::numeric_limits<double>::infinity();
    EXPECT_THROW(cards::escribir_plantilla(ruta_, plantilla), ErrorPlantilla);
    comprobar_intacto();
}

TEST_F(EscribirPlantillaFallida, CarpetaDeSoloLectura) {
    // On POSIX the write permission of a folder governs creating and renaming entries in it. The
    // read and search permissions stay, so comprobar_intacto can still list and read.
    fs::permissions(carpeta_.ruta(), fs::perms::owner_write | fs::perms::group_write |
                                         fs::perms::others_write,
                    fs::perm_options::remove);
    // A trial file shows whether the permission has any effect here; root, for one, passes over
    // it. The unnamed stream is closed again at the end of the condition, before the file is
    // removed.
    const fs::path sonda = carpeta_ / "sonda";
    if (std::ofstream(sonda)) {
        fs::remove(sonda);
        GTEST_SKIP() << "los permisos de la carpeta no se aplican (¿root o Windows?)";
    }
    EXPECT_TRUE(empieza(mensaje_de([&] { cards::escribir_plantilla(ruta_, tarjeta_estandar()); }),
                        "No se pudo guardar la plantilla en '" + cards::ruta_a_utf8(ruta_) + "': "));
    comprobar_intacto();
}

// A file marked read-only is not replaced behind the user's back.
TEST_F(EscribirPlantillaFallida, ArchivoDeSoloLectura) {
    fs::permissions(ruta_, fs::perms::owner_write | fs::perms::group_write |
                               fs::perms::others_write,
                    fs::perm_options::remove);
    // Opened for appending, because a plain ofstream would empty the file if the trial succeeded
    // and the older content would be lost. The test matters because a rename over a file asks for
    // the permission of the folder, not of the file.
    if (std::ofstream(ruta_, std::ios::app))
        GTEST_SKIP() << "los permisos del archivo no se aplican (¿root?)";
    EXPECT_TRUE(empieza(mensaje_de([&] { cards::escribir_plantilla(ruta_, tarjeta_estandar()); }),
                        "No se pudo guardar la plantilla en '" + cards::ruta_a_utf8(ruta_) + "': "));
    comprobar_intacto();
}

#ifndef _WIN32
// A file size limit stands in for a full disk, and binds root too.
TEST_F(EscribirPlantillaFallida, DiscoLleno) {
    Plantilla grande = tarjeta_estandar();
    // Makes the text several times longer than the 4096 bytes allowed below, so the write has to
    // fail partway.
    grande["nombre"] = std::string(20000, 'n');
    rlimit anterior{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &anterior), 0);
    // Going past the limit raises SIGXFSZ, which ends the process by default. Once it is ignored
    // the write returns an error instead, as it does on a full disk.
    const auto senal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = anterior;
    // Only the soft limit is lowered. A process without privileges could not raise a hard limit
    // again, and the tests that follow would keep it.
    limite.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
    const std::string m = mensaje_de([&] { cards::escribir_plantilla(ruta_, grande); });
    // The limit and the signal are restored before anything is checked, so that neither a failed
    // check nor the output of the test framework runs under them.
    setrlimit(RLIMIT_FSIZE, &anterior);
    std::signal(SIGXFSZ, senal);
    EXPECT_TRUE(empieza(m, "No se pudo guardar la plantilla en '" + cards::ruta_a_utf8(ruta_) + "': "));
    comprobar_intacto();
}
#endif

}  // namespace
