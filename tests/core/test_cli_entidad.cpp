// velcarta-cli --entidad: the entity of a call as one tab-separated line, the
// calls without one, the arguments it refuses, a newer country file in the
// user's configuration folder, and no country file at all.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>
#include <string>
#include <vector>

#include "carpeta_temporal.h"
#include "ejecutar.h"

namespace {

namespace fs = std::filesystem;
using pruebas::CarpetaTemporal;
using pruebas::Ejecucion;
using pruebas::escribir_archivo;
using pruebas::u8;
using testing::HasSubstr;
using testing::StartsWith;

// The command reads the user's configuration folder from here, never the
// user's own (on Linux; Windows has no such variable).
class CliEntidad : public testing::Test {
protected:
    CarpetaTemporal tmp;
    // Read while the fixture is being built, before SetUp replaces the variable. An unset variable
    // comes back as an empty value, which the XDG rules treat like an unset one.
    QByteArray config_antes = qgetenv("XDG_CONFIG_HOME");

    // The child process inherits this variable. The folder it names does not exist until a test
    // creates it, so by default there is no country file of the user's.
    void SetUp() override { qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(u8(tmp / "config"))); }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", config_antes); }

    // programa is replaced only by the test that runs a copy of the command from another folder.
    static Ejecucion cli(const std::vector<std::string>& argumentos, const fs::path& programa = VELCARTA_CLI) {
        return pruebas::ejecutar(programa, argumentos);
    }
};

// The fields are main prefix, name, DXCC number, continent, CQ zone and ITU zone. The part next to
// the slash can decide the entity: W1AW/KH6 is Hawaii, and ea8/qb3w is the Canary Islands although
// QB3W alone has no entity. Lower case is accepted.
TEST_F(CliEntidad, UnaLineaConTabuladores) {
    const struct {
        const char* indicativo;
        const char* linea;
    } casos[] = {
        {"W3LPL/5", "K\tUnited States of America\t291\tNA\t4\t7\n"},
        {"ea8/qb3w", "EA8\tCanary Islands\t29\tAF\t33\t36\n"},
        {"W1AW/KH6", "KH6\tHawaii\t110\tOC\t31\t61\n"},
        {"KC4AAA", "CE9\tAntarctica\t13\tSA\t39\t74\n"},
        {"UA9MAT/1", "UA\tEuropean Russia\t54\tEU\t16\t29\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.indicativo);
        const Ejecucion r = cli({"--entidad", c.indicativo});
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, 0) << r.errores;
        EXPECT_EQ(r.salida, c.linea);
        EXPECT_EQ(r.errores, "");
    }
}

TEST_F(CliEntidad, SinEntidadEsEstadoUno) {
    // Two different reasons with the same result: /MM marks a station at sea, which counts for no
    // entity, and no country is assigned prefixes that begin with Q.
    for (const char* indicativo : {"W1AW/MM", "QB3W"}) {
        SCOPED_TRACE(indicativo);
        const Ejecucion r = cli({"--entidad", indicativo});
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, 1);
        EXPECT_EQ(r.salida, "");
        EXPECT_EQ(r.errores, "No hay entidad DXCC para «" + std::string(indicativo) + "».\n");
    }
}

TEST_F(CliEntidad, ArgumentosQueNoVan) {
    // A blank call counts as missing, and an option after --entidad is not taken as the call. The
    // last case shows that the position of --entidad among the arguments does not matter.
    const struct {
        const char* caso;
        std::vector<std::string> argumentos;
        const char* motivo;
    } casos[] = {
        {"sin indicativo", {"--entidad"}, "falta el indicativo de --entidad"},
        {"indicativo vacío", {"--entidad", " "}, "falta el indicativo de --entidad"},
        {"otra opción por indicativo", {"--entidad", "-h"}, "falta el indicativo de --entidad"},
        {"con la ayuda", {"--entidad", "W1AW", "-h"}, "--entidad no va con otras opciones"},
        {"con dos indicativos", {"--entidad", "W1AW", "K1ABC"}, "--entidad no va con otras opciones"},
        {"con un trabajo", {"log.adi", "plantilla.json", "-o", "t.pdf", "--entidad", "W1AW"},
         "--entidad no va con otras opciones"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const Ejecucion r = cli(c.argumentos);
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, 2);
        // The blank line is part of the match, so motivo must be the whole reason here and not
        // just its beginning.
        EXPECT_THAT(r.errores, StartsWith(std::string("velcarta-cli: ") + c.motivo + "\n\nUso: velcarta-cli"));
        EXPECT_EQ(r.salida, "");
    }
    const Ejecucion ayuda = cli({"--help"});
    EXPECT_THAT(ayuda.salida, HasSubstr("  --entidad INDICATIVO   la entidad DXCC del indicativo según el archivo de\n"));
}

#ifndef _WIN32
// A country file put in ~/.config/velcarta wins unless the shipped one is
// newer; a broken one is set aside with a warning.
TEST_F(CliEntidad, ElArchivoDeLaCarpetaDeConfiguracion) {
    // Built in advance because the warning for the broken file quotes this full path.
    const std::string propio = u8(tmp / "config" / "velcarta" / "cty.dat");
    // The test entity has the same prefix, continent and zones as Spain, so only the name in the
    // output tells which file was used. The =VER entry carries the file's date: 20991231 wins,
    // 19991231 loses without a message, and a file with no date wins too. The number 281 is not in
    // these records, so it comes from somewhere else.
    const struct {
        const char* caso;
        std::string dat;
        const char* linea;
        std::string errores;
    } casos[] = {
        {"más nuevo", "Tierra de Prueba:  14:  37:  EU:  40.32:  3.43:  -1.0:  EA:\n    EA,=VER20991231;\n",
         "EA\tTierra de Prueba\t281\tEU\t14\t37\n", ""},
        {"sin fecha", "Tierra de Prueba:  14:  37:  EU:  40.32:  3.43:  -1.0:  EA:\n    EA;\n",
         "EA\tTierra de Prueba\t281\tEU\t14\t37\n", ""},
        {"más antiguo", "Tierra de Prueba:  14:  37:  EU:  40.32:  3.43:  -1.0:  EA:\n    EA,=VER19991231;\n",
         "EA\tSpain\t281\tEU\t14\t37\n", ""},
        {"roto", "Tierra de Prueba:  14:  37:  EU:  40.32:  3.43:  -1.0:  EA:\n    EA,\n",
         "EA\tSpain\t281\tEU\t14\t37\n",
         "Aviso: No se usa el archivo de países de la carpeta de configuración: El archivo de países " + propio +
             ", línea 1: la entidad «Tierra de Prueba» no termina con «;» (¿archivo cortado?).\n"},
    };
    fs::create_directories(tmp / "config" / "velcarta");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        escribir_archivo(tmp / "config" / "velcarta" / "cty.dat", c.dat);
        const Ejecucion r = cli({"--entidad", "EA1ABC"});
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, 0) << r.errores;
        EXPECT_EQ(r.salida, c.linea);
        // A broken file costs only a warning: the status stays 0 and the answer comes from the
        // shipped file.
        EXPECT_EQ(r.errores, c.errores);
    }
}
#endif

// A command with no resources/ beside it, run where there is none either.
TEST_F(CliEntidad, SinArchivoDePaisesEsEstadoUno) {
    fs::create_directory(tmp / "solo");
    const fs::path programa = tmp / "solo" / fs::path(VELCARTA_CLI).filename();
    fs::copy_file(VELCARTA_CLI, programa);
    const fs::path antes = fs::current_path();
    // The command also looks for resources/ under the working directory, which the child inherits.
    // Run from a folder that has one, it would find the country file and the test would fail.
    fs::current_path(tmp.ruta());
    const Ejecucion r = cli({"--entidad", "W1AW"}, programa);
    // Put back before the first ASSERT, because a failed ASSERT returns at once and would leave
    // later tests working in a scratch folder.
    fs::current_path(antes);
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.estado, 1);
    EXPECT_EQ(r.salida, "");
    // The path in the message is the one under the working directory. canonical resolves symbolic
    // links, so the comparison holds even when the scratch folder is reached through one.
    EXPECT_EQ(r.errores, "Error: No se pudo leer el archivo de países " +
                             u8(fs::canonical(tmp.ruta()) / "resources" / "cty.dat") + ": no existe.\n");
}

}  // namespace
