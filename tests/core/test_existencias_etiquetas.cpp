// The label stock table: the shipped file, the user's own file, matching by id
// or maker code, and the files refused.

#include <gtest/gtest.h>

#include <string>

#include "carpeta_temporal.h"
#include "hoja/existencias_etiquetas.h"
#include "sistema/rutas.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using cards::ErrorHoja;

// Points at the table in the source tree, not an installed copy, so an edit to that JSON shows up
// at once in the counts and values expected below.
std::filesystem::path incluidas() {
    return std::filesystem::path(VELCARTA_SOURCE_DIR) / "resources" / "etiquetas.json";
}

// Builds one entry as JSON text. `codigos` goes between the brackets as it is, so the caller
// writes the quotes, and an unquoted 3 makes a wrong type on purpose. `resto` follows the last
// value, so it must start with a comma; it may repeat a key already written, and the tests rely on
// the later value winning.
std::string entrada(const std::string& id, const std::string& codigos, const std::string& resto = "") {
    // The default grid just fits A4 upright: 3 × 70 = 210 mm across, and 7 × 37.125 + 37 = 296.875
    // mm down. Moving it by 1 mm is enough to make it not fit.
    return "{\"id\": \"" + id + "\", \"codigos\": [" + codigos +
           "], \"papel\": \"A4\", \"orientacion\": \"vertical\", \"etiqueta_mm\": [70, 37],"
           " \"rejilla\": [3, 8], \"arriba_mm\": 0, \"izquierda_mm\": 0, \"paso_h_mm\": 70,"
           " \"paso_v_mm\": 37.125" + resto + "}";
}

TEST(ExistenciasIncluidas, TodasLasHojasDeLaTablaYSusNotas) {
    const cards::Existencias e = cards::cargar_existencias(incluidas(), std::nullopt);
    // A sheet added to or taken from the shipped table changes this number, and also the totals in
    // the user file tests, which count from 24.
    EXPECT_EQ(e.size(), 24u);
    for (const auto& x : e) {
        SCOPED_TRACE(x.id);
        EXPECT_FALSE(x.confianza.empty());
        // The search throws on no match and on several, so this also proves that no shipped id is
        // ambiguous.
        EXPECT_NO_THROW(cards::buscar_etiquetas(e, x.id));
    }
    const auto& a = cards::buscar_etiquetas(e, "A4-70x37-3x8");
    EXPECT_DOUBLE_EQ(a.rejilla.paso_v_mm, 37.125);
    EXPECT_EQ(a.confianza, "alta (rejilla), media (paso)");
    // One column: the horizontal pitch is the label's width.
    EXPECT_DOUBLE_EQ(cards::buscar_etiquetas(e, "US-card-6x4-1x2").rejilla.paso_h_mm, 152.4);
    // Two labels of 5.5 in make 11 in across and two of 4.25 in make 8.5 in down, so the grid
    // needs the Letter sheet on its side.
    const auto& postales = cards::buscar_etiquetas(e, "US-card-5.5x4.25-2x2");
    EXPECT_TRUE(postales.rejilla.horizontal);
    EXPECT_EQ(postales.rejilla.papel.nombre, "Carta");
    EXPECT_TRUE(cards::buscar_etiquetas(e, "A4-card-140x90-2x2").rejilla.horizontal);
    // The card size row is not a sheet.
    EXPECT_THROW(cards::buscar_etiquetas(e, "QSL-card-140x90"), ErrorHoja);
}

// A name may be an id, a whole maker code or the number alone: "3474" finds "Avery Zweckform
// 3474". Case, outer spaces and runs of spaces make no difference.
TEST(ExistenciasIncluidas, PorIdOCodigoSinMayusculas) {
    const cards::Existencias e = cards::cargar_existencias(incluidas(), std::nullopt);
    const std::pair<const char*, const char*> casos[] = {
        {"a4-70x37-3x8", "A4-70x37-3x8"},      {"3474", "A4-70x37-3x8"},
        {"herma 4464", "A4-70x37-3x8"},        {"Avery Zweckform 3490", "A4-70x36-3x8"},
        {"l7163", "A4-99.1x38.1-2x7"},         {"  avery   5160 ", "US-2.625x1-3x10"},
        {"DLW-1787", "A4-70x35-3x8"},          {"32252", "A4-card-A6-2x2"},
    };
    for (const auto& [nombre, id] : casos) {
        SCOPED_TRACE(nombre);
        EXPECT_EQ(cards::buscar_etiquetas(e, nombre).id, id);
    }
    // EXPECT_THROW would not look at the wording, which the user reads, so the exception is caught
    // and its text compared.
    try {
        cards::buscar_etiquetas(e, "9999");
        ADD_FAILURE();
    } catch (const ErrorHoja& x) {
        EXPECT_STREQ(x.what(), "No hay etiquetas llamadas «9999» en la tabla.");
    }
}

TEST(ExistenciasDelUsuario, AnadenYSustituyenPorId) {
    pruebas::CarpetaTemporal tmp;
    pruebas::escribir_archivo(tmp / "etiquetas.json",
                              "{\"etiquetas\": [" + entrada("Mias-70x37", "\"Papelería 4620\"") + ", " +
                                  entrada("a4-70x37-3x8", "\"Casera 1\"", ", \"nota\": \"la mía\"") +
                                  "]}");
    const cards::Existencias e = cards::cargar_existencias(incluidas(), tmp / "etiquetas.json");
    // 24 shipped sheets and one new: the other entry has a shipped id in lower case and takes that
    // sheet's place.
    EXPECT_EQ(e.size(), 25u);
    EXPECT_EQ(e.front().nota, "la mía");  // replaced where it stood
    // The replacement is whole: the id comes back as the user spelled it, with the user's codes.
    EXPECT_EQ(cards::buscar_etiquetas(e, "casera 1").id, "a4-70x37-3x8");
    EXPECT_EQ(cards::buscar_etiquetas(e, "mias-70x37").id, "Mias-70x37");
    try {
        // Two makers use the number 4620, one in the shipped table and one in the user's file. The
        // search must not choose; it names both ids.
        cards::buscar_etiquetas(e, "4620");
        ADD_FAILURE();
    } catch (const ErrorHoja& x) {
        EXPECT_STREQ(x.what(), "«4620» corresponde a varias etiquetas (A4-105x37-2x8, Mias-70x37): indique el id.");
    }
    // No file of the user's: the shipped table alone.
    EXPECT_EQ(cards::cargar_existencias(incluidas(), tmp / "no_hay.json").size(), 24u);
    EXPECT_EQ(cards::ruta_existencias_usuario().filename(), "etiquetas.json");
}

TEST(ExistenciasDelUsuario, ArchivosRechazados) {
    // Only a name for the messages: the text is passed straight in and no such file is read.
    const std::string de = "El archivo de etiquetas mias.json";
    // Each pair is a text and the complete message expected. Entries are counted from 1, and the
    // id is added in brackets once it is known. A horizontal pitch of 60 mm under a 70 mm label is
    // an overlap.
    const std::pair<std::string, std::string> casos[] = {
        {"{", de + " no es JSON válido."},
        {"[]", de + " no tiene la lista \"etiquetas\"."},
        {"{\"etiquetas\": [1]}", de + ", entrada 1: no es un objeto."},
        {"{\"etiquetas\": [" + entrada("X", "") + ", " + entrada("x", "") + "]}", de + " repite el id x."},
        {"{\"etiquetas\": [{\"id\": \"X\", \"papel\": \"A4\"}]}",
         de + ", entrada 1 (X): falta el texto «orientacion»."},
        {"{\"etiquetas\": [" + entrada("X", "3") + "]}",
         de + ", entrada 1 (X): «codigos» debe ser una lista de textos."},
        {"{\"etiquetas\": [" + entrada("X", "", ", \"papel\": \"B5\"") + "]}",
         de + ", entrada 1 (X): Papel desconocido: «B5». Use A4, A5, Carta, Letter, Legal o ANCHOxALTO en mm (por ejemplo 210x297)."},
        {"{\"etiquetas\": [" + entrada("X", "", ", \"rejilla\": [3.5, 8]") + "]}",
         de + ", entrada 1 (X): «rejilla» debe dar columnas y filas enteras, de 1 a 100."},
        {"{\"etiquetas\": [" + entrada("X", "", ", \"arriba_mm\": 1") + "]}",
         de + ", entrada 1 (X): Las etiquetas X no caben en su hoja 210 × 297 mm."},
        {"{\"etiquetas\": [" + entrada("X", "", ", \"paso_h_mm\": 60") + "]}",
         de + ", entrada 1 (X): Las etiquetas X se solapan: el paso es menor que la etiqueta."},
    };
    for (const auto& [texto, mensaje] : casos) {
        SCOPED_TRACE(texto);
        try {
            cards::leer_existencias(texto, "mias.json");
            ADD_FAILURE() << "aceptado";
        } catch (const ErrorHoja& e) {
            // One side is a std::string, so this compares the characters, not the pointers.
            EXPECT_EQ(e.what(), mensaje);
        }
    }
}

// A user's file of tens of thousands of sheets (still under the 4 MB cap)
// is read whole, replacing and adding by id; a repeat is found however far
// down it stands, with spaces and case as the ids are compared.
TEST(ExistenciasDelUsuario, UnArchivoDeMilesDeHojas) {
    constexpr int N = 20000;
    // The list is left open here, so that it can be closed for the file and later extended with a
    // repeated id.
    std::string texto = "{\"etiquetas\": [" + entrada("a4-70x37-3x8", "\"Casera 1\"");
    for (int i = 0; i < N; ++i) texto += ", " + entrada("Mia " + std::to_string(i), "");
    pruebas::CarpetaTemporal tmp;
    pruebas::escribir_archivo(tmp / "etiquetas.json", texto + "]}");
    // An entry takes about 195 bytes, some 3.9 million in all against a cap of 4,194,304, so N has
    // little room to grow.
    ASSERT_LT(std::filesystem::file_size(tmp / "etiquetas.json"), std::uintmax_t{4} << 20);
    const cards::Existencias e = cards::cargar_existencias(incluidas(), tmp / "etiquetas.json");
    // The first entry replaces a shipped sheet and adds nothing to the total.
    EXPECT_EQ(e.size(), 24u + N);
    EXPECT_EQ(cards::buscar_etiquetas(e, "casera 1").id, "a4-70x37-3x8");
    EXPECT_EQ(cards::buscar_etiquetas(e, "MIA  19999").id, "Mia 19999");
    try {
        // Equal to "Mia 7" once case and spaces are evened out; the message still quotes the id as
        // written, spaces included.
        cards::leer_existencias(texto + ", " + entrada(" MIA   7 ", "") + "]}", "mias.json");
        ADD_FAILURE() << "aceptado";
    } catch (const ErrorHoja& x) {
        EXPECT_STREQ(x.what(), "El archivo de etiquetas mias.json repite el id  MIA   7 .");
    }
}

#ifndef _WIN32
// A pipe in the file's place would wait for a writer forever.
TEST(ExistenciasDelUsuario, UnaTuberiaNoEsUnArchivoDeEtiquetas) {
    pruebas::CarpetaTemporal tmp;
    const auto ruta = tmp / "etiquetas.json";
    // Without the pipe the path would not exist, which is no error for the loader, and the test
    // would fail for a misleading reason.
    ASSERT_EQ(mkfifo(ruta.c_str(), 0600), 0);
    try {
        // No time limit guards this call: a loader that opened the pipe before checking its type
        // would hang the whole test run.
        cards::cargar_existencias(incluidas(), ruta);
        ADD_FAILURE() << "aceptado";
    } catch (const ErrorHoja& x) {
        EXPECT_EQ(std::string(x.what()),
                  "No se pudo leer el archivo de etiquetas " + cards::ruta_a_utf8(ruta) + ": no es un archivo normal.");
    }
}
#endif

TEST(ExistenciasIncluidas, LaListaDaCadaHojaConSuFiabilidad) {
    const cards::Existencias e = cards::cargar_existencias(incluidas(), std::nullopt);
    const std::string tabla = cards::tabla_existencias(e);
    // The dash after the id ties the match to the sheet's own heading, so a longer id that starts
    // the same does not count.
    for (const auto& x : e) EXPECT_NE(tabla.find(x.id + " — "), std::string::npos) << x.id;
    // The printed pitch has a decimal comma, 37,125, though the JSON has a point.
    EXPECT_NE(tabla.find("A4-70x37-3x8 — 70 × 37 mm, 3 × 8 en A4 (Avery Zweckform 3474, Herma 4464, "
                         "Apli 01273, Hama 50450)\n    arriba 0 mm, izquierda 0 mm, paso 70 × 37,125 mm; "
                         "fiabilidad: alta (rejilla), media (paso)\n"),
              std::string::npos);
}

}  // namespace
