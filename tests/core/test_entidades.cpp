// The entity of a call sign: each lookup rule on a small country file of our
// own (tests/data/entidades), hard calls on the country file the program
// ships, malformed files, and the choice between the shipped file and the
// user's own.
//
// The shipped file is found as the program finds it, in resources/ beside the
// program: ctest runs this test in the program's build folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <QByteArray>
#include <QtGlobal>

#include "carpeta_temporal.h"
#include "entidad/entidades.h"
#include "sistema/ruta_recursos.h"

namespace cards {
// Readable failures.
void PrintTo(const Entidad& e, std::ostream* os) {
    *os << e.prefijo << " | " << e.nombre << " | " << e.dxcc << " | " << e.continente << " | " << e.cq << " | "
        << e.itu;
}
}  // namespace cards

namespace {

namespace fs = std::filesystem;
using cards::Entidad;
using cards::ErrorEntidades;
using cards::TablaEntidades;
using pruebas::CarpetaTemporal;
using pruebas::escribir_archivo;
using pruebas::u8;

// Set during static initialisation, before main runs, so pruebas::dato can't rely on anything a
// test prepares.
const fs::path FIXTURA = pruebas::dato("entidades");

// Reads both files from disk on each call, so the caller gets a table of its own. An
// ErrorEntidades is not caught here: it ends the calling test as a failure.
TablaEntidades fixtura() { return cards::cargar_tabla_entidades(FIXTURA / "cty.dat", FIXTURA / "cty.csv"); }

// One lookup and its answer. The rows are filled by position, so reordering the fields would swap
// the label and the call sign without a compile error.
struct Caso {
    const char* caso;
    const char* indicativo;
    // nullopt means that no entity may be found. That differs from an entity whose DXCC number is
    // unknown, which is found with dxcc 0.
    std::optional<Entidad> esperada;
};

// The whole Entidad is compared, not just its prefix, so a wrong zone or continent fails too.
// EXPECT rather than ASSERT lets the calling loops go on, and one run lists all the rows that
// fail; the trace tells them apart.
void comprobar(const TablaEntidades& tabla, const Caso& c) {
    SCOPED_TRACE(std::string(c.caso) + ": «" + c.indicativo + "»");
    EXPECT_EQ(tabla.buscar(c.indicativo), c.esperada);
}

// The fixture's entities, as the file gives them.
const Entidad EEUU{"K", "United States of America", 291, "NA", 5, 8};
const Entidad HAWAI{"KH6", "Hawaii", 110, "OC", 31, 61};
const Entidad ESPANA{"EA", "Spain", 281, "EU", 14, 37};
const Entidad CANARIAS{"EA8", "Canary Islands", 29, "AF", 33, 36};
// The 0 makes the "DL/W1AW" row check one thing more: an entity without a csv line is still found,
// only without its number.
const Entidad ALEMANIA{"DL", "Fed. Rep. of Germany", 0, "EU", 14, 28};  // not in the fixture's cty.csv
const Entidad RUSIA_EUROPEA{"UA", "European Russia", 54, "EU", 16, 29};
// Corrections leave the identity alone: UA9FAA is expected with EU, 16 and 29, the same values as
// European Russia, yet stays UA9 with number 15.
const Entidad RUSIA_ASIATICA{"UA9", "Asiatic Russia", 15, "AS", 17, 30};
const Entidad ITALIA{"I", "Italy", 248, "EU", 15, 28};
const Entidad MALVINAS{"VP8", "Falkland Islands", 141, "SA", 13, 16};
// Zones 13 and 74 are the defaults, and each exact call changes one of them: KC4AAA gives 39 and
// 74, VP8DJB gives 13 and 73. The zone without a correction must come from here.
const Entidad ANTARTIDA{"CE9", "Antarctica", 13, "SA", 13, 74};

// The entity as a correction leaves it. It works on a copy, so the shared constants stay as they
// are. Both zones must be passed even if one is unchanged; a null continent keeps the entity's
// own. con(EEUU, 4, 7) is still K, 291 and NA, with CQ 4 and ITU 7.
Entidad con(Entidad e, int cq, int itu, const char* continente = nullptr) {
    e.cq = cq;
    e.itu = itu;
    if (continente) e.continente = continente;
    return e;
}

TEST(TablaEntidades, CadaReglaEnElArchivoDePrueba) {
    const TablaEntidades tabla = fixtura();
    // LaDelUsuarioGanaSiNoEsMasAntigua uses this same date as its boundary, so a new version in
    // the fixture means new dates there.
    EXPECT_EQ(tabla.version(), "20200101");
    // The ten are the constants above. The one left out still has its calls answered: both IG9
    // rows below expect Italy.
    EXPECT_EQ(tabla.entidades(), 10u);  // African Italy (*IG9) left out
    // Several rows work in pairs to fix which rule wins. N2NL/MM is listed as an exact call and
    // keeps its entity, while W1AW/MM has none. AM rules out an entity only at the end; in front
    // it is a Spanish prefix. A lone digit replaces the call's own: W3LPL/5 is looked up as a W5
    // call, giving zones 4 and 7, and W5XYZ/3 goes back to 5 and 8. QB3W has no known prefix, so
    // in EA8/QB3W the answer can come only from EA8.
    const Caso casos[] = {
        {"prefijo más largo", "K1ABC", EEUU},
        {"minúsculas y espacios", "  w1aw ", EEUU},
        {"zonas corregidas por el prefijo", "W5XYZ", con(EEUU, 4, 7)},
        {"continente y zonas corregidos", "UA9FAA", con(RUSIA_ASIATICA, 16, 29, "EU")},
        {"posición y huso corregidos no cuentan", "UA0KAA", con(RUSIA_ASIATICA, 19, 25)},
        {"indicativo exacto con su zona CQ", "KC4AAA", con(ANTARTIDA, 39, 74)},
        {"indicativo exacto con su zona ITU", "VP8DJB", con(ANTARTIDA, 13, 73)},
        {"el prefijo del exacto", "VP8ABC", MALVINAS},
        {"exacto tras quitar /P", "VP8DJB/P", con(ANTARTIDA, 13, 73)},
        {"exacto con /MM gana al sufijo", "N2NL/MM", con(EEUU, 7, 8)},
        {"móvil marítimo", "W1AW/MM", std::nullopt},
        {"móvil aeronáutico", "W1AW/AM", std::nullopt},
        {"AM delante es un prefijo", "AM/W1AW", ESPANA},
        {"cambio de área", "W3LPL/5", con(EEUU, 4, 7)},
        {"cambio de área a una sin correcciones", "W5XYZ/3", EEUU},
        {"cambio de área con /P", "W3LPL/5/P", con(EEUU, 4, 7)},
        {"de Asia a Europa", "UA9MAT/1", RUSIA_EUROPEA},
        {"de Europa a Asia", "UA1ABC/9", RUSIA_ASIATICA},
        {"lugar delante", "EA8/QB3W", CANARIAS},
        {"lugar detrás", "QB3W/EA8", CANARIAS},
        {"lugar con /P", "EA8/QB3W/P", CANARIAS},
        {"lugar detrás de un indicativo", "W1AW/KH6", HAWAI},
        {"lugar delante de un indicativo", "KH6/W1AW", HAWAI},
        {"lugar sin número", "DL/W1AW", ALEMANIA},
        {"/P", "W1AW/P", EEUU},
        {"/M", "W1AW/M", EEUU},
        {"/QRP", "W1AW/QRP", EEUU},
        {"/QRPP", "W1AW/QRPP", EEUU},
        {"/LH", "W1AW/LH", EEUU},
        {"/J", "W1AW/J", EEUU},
        {"/A", "w1aw/a", EEUU},
        {"entidad solo WAE: su prefijo", "IG9ABC", ITALIA},
        {"entidad solo WAE: su exacto", "IG9ZZZ", ITALIA},
        {"sin prefijo conocido", "QB3W", std::nullopt},
        {"vacío", "  ", std::nullopt},
        {"solo barras", "//", std::nullopt},
    };
    for (const Caso& c : casos) comprobar(tabla, c);
}

TEST(TablaEntidades, IndicativosDificilesEnElArchivoIncluido) {
    const fs::path dat = cards::ruta_recurso("resources/cty.dat");
    // ASSERT stops here because the load below would throw for a missing file, with less of a hint
    // about the folder the test must run in.
    ASSERT_TRUE(fs::is_regular_file(dat)) << u8(dat) << ": se busca en resources/ junto al programa (ctest entra "
                                          << "en su carpeta)";
    const TablaEntidades tabla = cards::cargar_tabla_entidades(dat, cards::ruta_recurso("resources/cty.csv"));
    // Only the length is checked, so a shipped file with another eight-digit date passes. The rows
    // below do depend on its contents and may need changing along with it.
    EXPECT_EQ(tabla.version().size(), 8u);
    const Entidad eeuu{"K", "United States of America", 291, "NA", 5, 8};
    const Entidad canarias{"EA8", "Canary Islands", 29, "AF", 33, 36};
    const Entidad antartida{"CE9", "Antarctica", 13, "SA", 13, 74};
    // Vienna and Sicily must come back as the whole parent entity, with its prefix, number and
    // zones, and not under a name of their own.
    const Caso casos[] = {
        {"Estados Unidos", "W1AW", eeuu},
        {"área 5: CQ 4, ITU 7", "W3LPL/5", con(eeuu, 4, 7)},
        {"Rusia asiática", "UA9MAT", Entidad{"UA9", "Asiatic Russia", 15, "AS", 17, 30}},
        {"Rusia europea por /1", "UA9MAT/1", Entidad{"UA", "European Russia", 54, "EU", 16, 29}},
        {"Canarias delante", "EA8/QB3W", canarias},
        {"Canarias con /P", "EA8/QB3W/P", canarias},
        {"minúsculas", "ea8/qb3w", canarias},
        {"Hawái detrás", "W1AW/KH6", Entidad{"KH6", "Hawaii", 110, "OC", 31, 61}},
        {"base en la Antártida", "KC4AAA", con(antartida, 39, 74)},
        {"base británica en la Antártida", "VP8DJB", con(antartida, 13, 73)},
        {"Malvinas", "VP8ABC", Entidad{"VP8", "Falkland Islands", 141, "SA", 13, 16}},
        {"Viena cuenta como Austria", "4U1VIC", Entidad{"OE", "Austria", 206, "EU", 15, 28}},
        {"Sicilia cuenta como Italia", "IT9ABC", Entidad{"I", "Italy", 248, "EU", 15, 28}},
        {"móvil marítimo", "W1AW/MM", std::nullopt},
    };
    for (const Caso& c : casos) comprobar(tabla, c);
}

// leer takes the text itself, so nothing touches the disk and the messages say plain cty.dat or
// cty.csv. Loaded from disk, the same errors carry the full path, as the next test checks.
TEST(TablaEntidades, UnArchivoMalFormadoDiceArchivoYLinea) {
    const char* const cabecera = "Spain:  14:  37:  EU:  40.32:  3.43:  -1.0:  EA:\n";
    const struct {
        const char* caso;
        std::string dat;
        // Empty where the fault is in the dat. The rows that test the csv pair it with a valid
        // dat, so the error can come only from the csv.
        std::string csv;
        const char* mensaje;
    } casos[] = {
        {"cabecera corta", std::string("Spain:  14:  37:  EU:\n    EA;\n"), "",
         "El archivo de países cty.dat, línea 1: se esperaba la cabecera de una entidad (nombre, zonas CQ e ITU, "
         "continente, latitud, longitud, huso y prefijo, cada uno seguido de «:»)."},
        {"zona CQ", std::string(cabecera) + "    EA;\n\nItaly:  x:  28:  EU:  42.82:  -12.58:  -1.0:  I:\n    I;\n",
         "", "El archivo de países cty.dat, línea 4: la zona CQ «x» no es un número de 1 a 40."},
        {"continente", "Spain:  14:  37:  EA:  40.32:  3.43:  -1.0:  EA:\n    EA;\n", "",
         "El archivo de países cty.dat, línea 1: el continente «EA» no es AF, AN, AS, EU, NA, OC ni SA."},
        {"corrección sin cerrar", std::string(cabecera) + "    EA,\n    EA6(14;\n", "",
         "El archivo de países cty.dat, línea 3: el prefijo «EA6(14» lleva una corrección que no se entiende."},
        {"zona ITU de un prefijo", std::string(cabecera) + "    EA,EA6[99];\n", "",
         "El archivo de países cty.dat, línea 2: la zona ITU de «EA6[99]» no es un número de 1 a 90."},
        {"falta el ; antes de otra entidad", std::string(cabecera) + "    EA,\n" + cabecera + "    EA;\n", "",
         "El archivo de países cty.dat, línea 3: la entidad «Spain» no termina con «;» antes de esta línea."},
        {"archivo cortado", std::string("\n") + cabecera + "    EA,EB,\n", "",
         "El archivo de países cty.dat, línea 2: la entidad «Spain» no termina con «;» (¿archivo cortado?)."},
        {"sin entidades", "\n\n", "", "El archivo de países cty.dat no tiene ninguna entidad."},
        {"número DXCC", std::string(cabecera) + "    EA;\n", "EA,Spain,281,EU,14,37,40.32,3.43,-1.0,EA;\n"
         "I,Italy,abc,EU,15,28,42.82,-12.58,-1.0,I;\n",
         "El archivo de países cty.csv, línea 2: el número DXCC «abc» no es un número de 1 a 999."},
        {"csv corto", std::string(cabecera) + "    EA;\n", "EA,Spain,281,EU;\n",
         "El archivo de países cty.csv, línea 1: la línea no tiene los 10 campos separados por comas."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        try {
            TablaEntidades::leer(c.dat, c.csv);
            // Without this, a malformed text that was accepted would pass unnoticed, as no
            // exception would reach the check below.
            ADD_FAILURE() << "se leyó";
        } catch (const ErrorEntidades& e) {
            // Both sides are C strings, so EXPECT_EQ would compare addresses instead of text.
            EXPECT_STREQ(e.what(), c.mensaje);
        }
    }
}

TEST(TablaEntidades, LosArchivosSeNombranPorSuRutaYSeLeenConLimite) {
    CarpetaTemporal tmp;
    escribir_archivo(tmp / "cty.dat", "Spain:  14:  x:  EU:  40.32:  3.43:  -1.0:  EA:\n    EA;\n");
    fs::create_directory(tmp / "carpeta");
    escribir_archivo(tmp / "grande.dat", "");
    // resize_file needs an existing file, hence the empty one written first. It grows to 16 × 1024
    // × 1024 + 1 = 16,777,217 bytes.
    fs::resize_file(tmp / "grande.dat", 16 * 1024 * 1024 + 1);
    const struct {
        const char* caso;
        fs::path dat;
        // An empty path means that no csv is wanted and is no error. A path that is given but
        // doesn't exist is one, as the last row shows.
        fs::path csv;
        // Built at run time because it holds the path of the temporary folder.
        std::string mensaje;
    } casos[] = {
        {"mal formado", tmp / "cty.dat", {},
         "El archivo de países " + u8(tmp / "cty.dat") + ", línea 1: la zona ITU «x» no es un número de 1 a 90."},
        {"no existe", tmp / "no.dat", {}, "No se pudo leer el archivo de países " + u8(tmp / "no.dat") + ": no existe."},
        {"una carpeta", tmp / "carpeta", {},
         "No se pudo leer el archivo de países " + u8(tmp / "carpeta") + ": es una carpeta, no un archivo."},
        {"demasiado grande", tmp / "grande.dat", {},
         "El archivo de países " + u8(tmp / "grande.dat") + " es demasiado grande."},
        {"falta el csv", FIXTURA / "cty.dat", tmp / "cty.csv",
         "No se pudo leer el archivo de países " + u8(tmp / "cty.csv") + ": no existe."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        try {
            cards::cargar_tabla_entidades(c.dat, c.csv);
            ADD_FAILURE() << "se leyó";
        } catch (const ErrorEntidades& e) {
            EXPECT_EQ(e.what(), c.mensaje);
        }
    }
    // Without cty.csv every DXCC number is 0.
    const TablaEntidades sin_csv = cards::cargar_tabla_entidades(FIXTURA / "cty.dat", {});
    // Name, continent and zones come from cty.dat, so only the number changes, from 29 to 0.
    EXPECT_EQ(sin_csv.buscar("EA8/QB3W"), (Entidad{"EA8", "Canary Islands", 0, "AF", 33, 36}));
}

// A user's cty.dat whose Spain is called "Tierra de Prueba", at `version`
// ("" for no version line).
std::string dat_del_usuario(const std::string& version) {
    // The date travels as an exact call in the prefix list: "20991231" gives "EA,=VER20991231,EB;"
    // and "" gives "EA,EB;". EA and EB are there either way, so lookups don't depend on the date.
    return "Tierra de Prueba:  14:  37:  EU:  40.32:  3.43:  -1.0:  EA:\n    EA," +
           (version.empty() ? std::string() : "=VER" + version + ",") + "EB;\n";
}

// The fixture stands in as the shipped file, dated 20200101. A tie or a missing date favours the
// user's file; 20191231, one day earlier, is enough to lose.
TEST(TablaDelPrograma, LaDelUsuarioGanaSiNoEsMasAntigua) {
    const struct {
        const char* caso;
        const char* version;  // nullptr: no user's file
        bool del_usuario;
    } casos[] = {
        {"más nueva", "20991231", true},
        {"la misma fecha", "20200101", true},
        {"sin fecha", "", true},
        {"más antigua", "20191231", false},
        {"ninguna", nullptr, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A new folder for each row, so the file of one row can't be found by the next, above all
        // by the row that needs none.
        CarpetaTemporal usuario;
        if (c.version) escribir_archivo(usuario / "cty.dat", dat_del_usuario(c.version));
        const cards::TablaEntidadesPrograma t = cards::elegir_tabla_entidades(usuario.ruta(), FIXTURA);
        ASSERT_TRUE(t.tabla) << t.motivo;
        EXPECT_EQ(t.motivo, "");
        // Empty also in the "más antigua" row: an older user's file is passed over without a
        // notice, unlike one that can't be read.
        EXPECT_EQ(t.aviso, "");
        EXPECT_EQ(t.cty_dat, (c.del_usuario ? usuario.ruta() : FIXTURA) / "cty.dat");
        // The user's file without its cty.csv takes the shipped one's numbers.
        EXPECT_EQ(t.tabla->buscar("EA1ABC"),
                  (Entidad{"EA", c.del_usuario ? "Tierra de Prueba" : "Spain", 281, "EU", 14, 37}));
    }
}

TEST(TablaDelPrograma, ElCsvDelUsuarioYUnArchivoQueNoSeLee) {
    CarpetaTemporal usuario;
    escribir_archivo(usuario / "cty.dat", dat_del_usuario("20991231"));
    escribir_archivo(usuario / "cty.csv", "EA,Tierra de Prueba,999,EU,14,37,40.32,3.43,-1.0,EA EB;\n");
    cards::TablaEntidadesPrograma t = cards::elegir_tabla_entidades(usuario.ruta(), FIXTURA);
    ASSERT_TRUE(t.tabla) << t.motivo;
    // 999 can come only from the user's csv, since the shipped one gives Spain 281. Its last field
    // lists EA and EB, and EB1ABC is looked up through the second.
    EXPECT_EQ(t.tabla->buscar("EB1ABC")->dxcc, 999);

    // A broken user's file: the shipped one, and why the user's was set aside.
    escribir_archivo(usuario / "cty.dat", "Tierra de Prueba:  14:  37:  EU:\n");
    t = cards::elegir_tabla_entidades(usuario.ruta(), FIXTURA);
    ASSERT_TRUE(t.tabla) << t.motivo;
    // The user's cty.csv is still in the folder, but the path must now be the fixture's.
    EXPECT_EQ(t.cty_dat, FIXTURA / "cty.dat");
    EXPECT_EQ(t.aviso, "No se usa el archivo de países de la carpeta de configuración: El archivo de países " +
                           u8(usuario / "cty.dat") +
                           ", línea 1: se esperaba la cabecera de una entidad (nombre, zonas CQ e ITU, continente, "
                           "latitud, longitud, huso y prefijo, cada uno seguido de «:»).");

    // Nothing to read: no table, and why.
    CarpetaTemporal vacia;
    // The same empty folder plays both parts. A missing user's file is normal, but with the
    // shipped one missing too there is nothing to fall back on.
    t = cards::elegir_tabla_entidades(vacia.ruta(), vacia.ruta());
    EXPECT_FALSE(t.tabla);
    EXPECT_EQ(t.motivo, "No se pudo leer el archivo de países " + u8(vacia / "cty.dat") + ": no existe.");
}

TEST(TablaDelPrograma, LaIncluidaSeLeeUnaVezYSeComparte) {
    // An empty configuration folder: the shipped file is the one read.
    CarpetaTemporal config;
    const QByteArray antes = qgetenv("XDG_CONFIG_HOME");
    // Must be set before the first call of tabla_entidades_programa in the process. The table is
    // read once, so a later change of folder would have no effect.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(u8(config.ruta())));
    // Bound by reference on purpose: a copy would have its own address and the comparison below
    // would fail.
    const cards::TablaEntidadesPrograma& t = cards::tabla_entidades_programa();
    qputenv("XDG_CONFIG_HOME", antes);
    ASSERT_TRUE(t.tabla) << t.motivo;
    EXPECT_EQ(t.cty_dat, cards::carpeta_entidades_incluidas() / "cty.dat");
    // The same address shows that the second call handed back the first table, even though the
    // variable was changed in between.
    EXPECT_EQ(&cards::tabla_entidades_programa(), &t);
    EXPECT_EQ(t.tabla->buscar("EA8/QB3W")->nombre, "Canary Islands");
}

}  // namespace
