// What the batch command writes: every output a file of its own, never a
// file the job reads, never a PDF over a file that is not one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "adif/lector_adif.h"
#include "carpeta_temporal.h"
#include "ejecutar.h"
#include "pdf_leido.h"
#include "plantilla_prueba.h"
#include "sistema/rutas.h"
#include "sistema/texto.h"

namespace {

namespace fs = std::filesystem;
using pruebas::CarpetaTemporal;
using pruebas::Ejecucion;
using pruebas::escribir_archivo;
using pruebas::leer_archivo;
using testing::HasSubstr;
using testing::StartsWith;

const fs::path CLI = VELCARTA_CLI;

using pruebas::u8;

// Two QSOs with KB1EFS (two cards of one QSO each), KB1EFS/2 (whose stem
// is KB1EFS's second name) and a call written in two letter cases.
const std::string LOG =
    "Prueba <EOH>\n"
    "<CALL:6>KB1EFS <QSO_DATE:8>20240101 <EOR>\n"
    "<CALL:8>KB1EFS/2 <QSO_DATE:8>20240102 <EOR>\n"
    "<CALL:6>KB1EFS <QSO_DATE:8>20240103 <EOR>\n"
    "<CALL:6>ea1abc <QSO_DATE:8>20240104 <EOR>\n"
    "<CALL:6>EA1ABC <QSO_DATE:8>20240105 <EOR>\n";

std::string plantilla(const std::string& extra = "") {
    return pruebas::plantilla_json("\"qso_group_size\": 1, " + extra);
}

class CliSalidas : public ::testing::Test {
protected:
    CarpetaTemporal tmp;
    fs::path log = tmp / "log.adi";
    fs::path json = tmp / "plantilla.json";

    void SetUp() override {
        escribir_archivo(log, LOG);
        escribir_archivo(json, plantilla());
    }
    Ejecucion cli(std::vector<std::string> extra) {
        std::vector<std::string> args = {u8(log), u8(json)};
        args.insert(args.end(), extra.begin(), extra.end());
        return pruebas::ejecutar(CLI, args);
    }
    // Every file under the folder with its bytes.
    std::map<fs::path, std::string> contenido() {
        std::map<fs::path, std::string> r;
        for (const auto& e : fs::recursive_directory_iterator(tmp.ruta()))
            if (e.is_regular_file()) r[e.path()] = leer_archivo(e.path());
        return r;
    }
};

TEST_F(CliSalidas, EachCardIsAFileOfItsOwnWithItsOwnCall) {
    const fs::path carpeta = tmp / "tarjetas";
    const fs::path enviadas = tmp / "enviadas.adi";
    const Ejecucion r = cli({"--por-qsl", u8(carpeta), "--enviadas", u8(enviadas)});
    ASSERT_TRUE(r.termino);
    ASSERT_EQ(r.estado, 0) << r.errores;

    // The file names as Windows would compare them: no two alike.
    std::vector<std::string> nombres;
    for (const auto& e : fs::directory_iterator(carpeta)) nombres.push_back(cards::mayusculas(u8(e.path().filename())));
    std::sort(nombres.begin(), nombres.end());
    EXPECT_EQ(nombres, (std::vector<std::string>{"EA1ABC.PDF", "EA1ABC_2.PDF", "KB1EFS.PDF", "KB1EFS_2.PDF",
                                                 "KB1EFS_2_2.PDF"}));
    // Each file holds one card with its own call.
    const std::map<std::string, std::string> call_de = {{"KB1EFS.pdf", "KB1EFS"},
                                                         {"KB1EFS_2.pdf", "KB1EFS"},
                                                         {"KB1EFS_2_2.pdf", "KB1EFS/2"},
                                                         {"EA1ABC.pdf", "EA1ABC"},
                                                         {"EA1ABC_2.pdf", "EA1ABC"}};
    for (const auto& [nombre, call] : call_de) {
        SCOPED_TRACE(nombre);
        const auto pdf = pruebas::leer_pdf(carpeta / nombre);
        ASSERT_EQ(pdf.paginas.size(), 1u);
        EXPECT_TRUE(cards::igual_sin_caso_ascii(pdf.paginas[0].texto_en_orden, call)) << pdf.paginas[0].texto_en_orden;
    }
    // What is recorded as sent is the five cards' five QSOs.
    EXPECT_THAT(r.errores, HasSubstr("(5 QSOs)"));
    EXPECT_EQ(cards::leer_adif(enviadas).size(), 5u);
}

// Outputs that would replace a file the job reads, or each other: status 2,
// the reason, and every file as it was (nothing new either).
TEST_F(CliSalidas, OutputsThatAreInputsOrEachOtherAreRefused) {
    escribir_archivo(json, plantilla("\"fondo\": \"fondo.png\", \"textos\": [{\"texto\": \"QSL\", \"x_mm\": 5, "
                                     "\"y_mm\": 5, \"font\": \"letra.ttf\"}],"));
    escribir_archivo(tmp / "fondo.png", "no es una imagen");
    escribir_archivo(tmp / "letra.ttf", "no es una fuente");
    escribir_archivo(tmp / "calls.txt", "KB1EFS\n");
    escribir_archivo(tmp / "viejo.pdf", "%PDF-1.4 anterior");
    fs::create_directory(tmp / "tarjetas");
    fs::create_symlink(log, tmp / "enlace.adi");
    const std::string entrada = "la salida no puede ser el log ni la plantilla: ";
    const std::string dos = "dos salidas no pueden ser el mismo archivo: ";
    const struct Caso {
        const char* caso;
        std::vector<std::string> opciones;
        std::string motivo;
    } casos[] = {
        {"-o el log", {"-o", u8(log)}, entrada + u8(log)},
        {"-o la plantilla", {"-o", u8(json)}, entrada + u8(json)},
        {"-o el log por un enlace", {"-o", u8(tmp / "enlace.adi")}, entrada + u8(tmp / "enlace.adi")},
        {"--enviadas la plantilla", {"-o", u8(tmp / "t.pdf"), "--enviadas", u8(json)}, entrada + u8(json)},
        {"-o el fondo", {"-o", u8(tmp / "fondo.png")},
         "la salida no puede ser el fondo de la plantilla: " + u8(tmp / "fondo.png")},
        {"--enviadas el fondo", {"--por-qsl", u8(tmp / "tarjetas"), "--enviadas", u8(tmp / "./fondo.png")},
         "la salida no puede ser el fondo de la plantilla: " + u8(tmp / "./fondo.png")},
        {"-o una fuente", {"-o", u8(tmp / "letra.ttf")},
         "la salida no puede ser una fuente de la plantilla: " + u8(tmp / "letra.ttf")},
        {"-o la lista de indicativos", {"--indicativos", u8(tmp / "calls.txt"), "-o", u8(tmp / "calls.txt")},
         "la salida no puede ser la lista de indicativos: " + u8(tmp / "calls.txt")},
        {"--enviadas el PDF", {"-o", u8(tmp / "viejo.pdf"), "--enviadas", u8(tmp / "viejo.pdf")},
         dos + u8(tmp / "viejo.pdf")},
        {"--enviadas el PDF, que aún no existe", {"-o", u8(tmp / "nuevo.pdf"), "--enviadas", u8(tmp / "./nuevo.pdf")},
         dos + u8(tmp / "./nuevo.pdf")},
        {"--enviadas un PDF de la carpeta", {"--por-qsl", u8(tmp / "tarjetas"), "--enviadas", u8(tmp / "tarjetas/KB1EFS.pdf")},
         "la salida no puede ser un PDF de la carpeta de las tarjetas: " + u8(tmp / "tarjetas/KB1EFS.pdf")},
    };
    const auto antes = contenido();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        const Ejecucion r = cli(c.opciones);
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, 2) << r.errores;
        EXPECT_THAT(r.errores, StartsWith("velcarta-cli: " + c.motivo + "\n"));
        EXPECT_EQ(r.salida, "");
        EXPECT_EQ(contenido(), antes);
        EXPECT_TRUE(fs::is_empty(tmp / "tarjetas"));
    }
}

// A PDF never replaces a file that is not one, nor a read-only file: status
// 1 and the file named; a per-card file that is an input fails as that card.
TEST_F(CliSalidas, APdfNeverReplacesWhatIsNotAPdf) {
    escribir_archivo(tmp / "notas.txt", "notas");
    escribir_archivo(tmp / "solo_lectura.pdf", "%PDF-1.4 guardado");
    fs::permissions(tmp / "solo_lectura.pdf", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const struct Caso {
        const char* caso;
        std::vector<std::string> argumentos;
        std::string mensaje;
    } casos[] = {
        {"-o sobre un texto", {u8(log), u8(json), "-o", u8(tmp / "notas.txt")},
         "Destino inválido: No se reemplaza '" + u8(tmp / "notas.txt") + "': ya existe y no es un PDF."},
        {"-o sobre un PDF de solo lectura", {u8(log), u8(json), "-o", u8(tmp / "solo_lectura.pdf")},
         "Destino inválido: No se reemplaza '" + u8(tmp / "solo_lectura.pdf") + "': es de solo lectura."},
        {"hoja de prueba sobre el log", {"--hoja", "A4", "--prueba-calibracion", u8(log)},
         "Destino inválido: No se reemplaza '" + u8(log) + "': ya existe y no es un PDF."},
        {"hoja de prueba sobre la plantilla", {"--hoja", "A4", "--prueba-calibracion", u8(json)},
         "Destino inválido: No se reemplaza '" + u8(json) + "': ya existe y no es un PDF."},
    };
    const auto antes = contenido();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        const Ejecucion r = pruebas::ejecutar(CLI, c.argumentos);
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, 1) << r.errores;
        EXPECT_THAT(r.errores, HasSubstr(c.mensaje));
        EXPECT_THAT(r.salida, testing::Not(HasSubstr("correctamente")));
        EXPECT_EQ(contenido(), antes);
    }

    // The log itself in the per-card folder, with a card's name.
    const fs::path carpeta = tmp / "tarjetas";
    fs::create_directory(carpeta);
    const fs::path log_pdf = carpeta / "KB1EFS_2_2.pdf";
    escribir_archivo(log_pdf, LOG);
    const Ejecucion r =
        pruebas::ejecutar(CLI, {u8(log_pdf), u8(json), "--por-qsl", u8(carpeta), "--enviadas", u8(tmp / "env.adi")});
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.estado, 1);
    EXPECT_THAT(r.errores, HasSubstr("No guardada: " + u8(log_pdf) +
                                     ": La salida no puede ser el log ni la plantilla: " + u8(log_pdf) + "."));
    EXPECT_EQ(leer_archivo(log_pdf), LOG);
    // The other four cards are written, and only their QSOs recorded.
    EXPECT_EQ(std::distance(fs::directory_iterator(carpeta), fs::directory_iterator()), 5);
    EXPECT_EQ(cards::leer_adif(tmp / "env.adi").size(), 4u);
}

// A group size below one prints nothing: "Sin QSOs" with the reason,
// status 1, the old document as it was.
TEST_F(CliSalidas, GroupSizeZeroIsSinQsosAndLeavesTheOldOutput) {
    escribir_archivo(json, pruebas::plantilla_json("\"qso_group_size\": 0,"));
    escribir_archivo(tmp / "t.pdf", "%PDF-1.4 anterior");
    const Ejecucion r = cli({"-o", u8(tmp / "t.pdf")});
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.estado, 1);
    EXPECT_THAT(r.errores, HasSubstr("Sin QSOs: La plantilla tiene qso_group_size 0: ninguna QSO cabe en una tarjeta."));
    EXPECT_EQ(r.salida, "");
    EXPECT_EQ(leer_archivo(tmp / "t.pdf"), "%PDF-1.4 anterior");
}

}  // namespace
