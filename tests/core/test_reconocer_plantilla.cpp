// Recognising a chosen file as a template from its first bytes: every
// template of the project is taken, and images, documents, archives, logs,
// empty files and other text are named for what they are.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "carpeta_temporal.h"
#include "corpus.h"
#include "plantilla/reconocer_plantilla.h"
#include "sistema/rutas.h"

namespace {

using cards::ContenidoPlantilla;
using pruebas::dato;

TEST(ReconocerPlantilla, TomaCadaPlantillaDelProyecto) {
    // VELCARTA_SOURCE_DIR is a macro that the build must define. The examples that come with the
    // project are checked with the test data, so an example that is not recognised fails here.
    const std::filesystem::path carpetas[] = {dato("plantillas"),
                                              std::filesystem::path(VELCARTA_SOURCE_DIR) / "examples"};
    int vistas = 0;
    for (const auto& carpeta : carpetas)
        for (const auto& entrada : std::filesystem::directory_iterator(carpeta)) {
            // Other kinds of file may lie in these folders and are not counted.
            if (entrada.path().extension() != ".json") continue;
            SCOPED_TRACE(entrada.path().filename().string());
            EXPECT_EQ(cards::motivo_no_es_plantilla(entrada.path()), std::nullopt);
            ++vistas;
        }
    // Guards against a wrong path to folders with no templates, where the loop would pass without
    // checking one.
    EXPECT_GE(vistas, 3);
}

TEST(ReconocerPlantilla, JuzgaElComienzo) {
    struct Caso {
        const char* nombre;
        std::string inicio;
        ContenidoPlantilla esperado;
    };
    // Only the first character after the blanks makes a template: "{" does, while "[1, 2]" is
    // valid JSON and yet counts as text. A byte order mark before the brace is let through on
    // purpose, so that the reader can refuse it with its own message. Rows with zero bytes give
    // their length, as a bare literal would end at the first one.
    const Caso casos[] = {
        {"objeto", "{\"nombre\": \"X\"}", ContenidoPlantilla::json},
        {"blancos antes", " \r\n\t {", ContenidoPlantilla::json},
        {"con BOM: lo dice el lector", "\xEF\xBB\xBF{}", ContenidoPlantilla::json},
        {"vacío", "", ContenidoPlantilla::vacio},
        {"solo blancos", " \n\n", ContenidoPlantilla::vacio},
        {"JPEG", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), ContenidoPlantilla::jpeg},
        {"PNG", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), ContenidoPlantilla::png},
        {"PDF", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", ContenidoPlantilla::pdf},
        {"ZIP", std::string("PK\x03\x04\x14\0\0\0", 8), ContenidoPlantilla::zip},
        {"ADIF", "Exportado\n<ADIF_VER:5>3.1.4 <EOH>\n<CALL:4>EA1A <EOR>\n", ContenidoPlantilla::adif},
        {"ADIF sin cabecera", "<call:4>EA1A<eor>", ContenidoPlantilla::adif},
        {"ADX", "<?xml version=\"1.0\"?>\n<ADX>\n<HEADER>", ContenidoPlantilla::adif},
        {"binario", std::string("MZ\x90\0\x03\0", 6), ContenidoPlantilla::binario},
        {"lista JSON", "[1, 2]", ContenidoPlantilla::texto},
        {"texto", "Apuntes del concurso\n", ContenidoPlantilla::texto},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(cards::reconocer_plantilla(c.inicio), c.esperado);
    }
}

TEST(ReconocerPlantilla, ElMensajeNombraLoQueEs) {
    pruebas::CarpetaTemporal tmp;
    // These files hold no more than the few bytes that tell their kind, which shows that the
    // verdict needs no complete document.
    pruebas::escribir_archivo(tmp / "vacia.json", "");
    pruebas::escribir_archivo(tmp / "notas.txt", "Apuntes del concurso\n");
    pruebas::escribir_archivo(tmp / "tarjetas.pdf", "%PDF-1.4\n");
    pruebas::escribir_archivo(tmp / "log.adi", "<CALL:4>EA1A <EOR>\n");
    // The four bytes of the signature are enough for a ZIP, though no program could open this one.
    pruebas::escribir_archivo(tmp / "plantillas.zip", std::string("PK\x03\x04", 4));
    pruebas::escribir_archivo(tmp / "programa.exe", std::string("MZ\0\0", 4));
    struct Caso {
        std::filesystem::path ruta;
        std::string texto;
    };
    // An image is named by its format here, JPEG or PNG. The empty file has the right extension
    // and is refused, so the name does not decide. Plain text gets the reason instead of a kind:
    // it does not begin with the brace.
    const Caso casos[] = {
        {dato("fondo.jpg"), "El archivo 'fondo.jpg' es una imagen JPEG, no una plantilla JSON."},
        {dato("transparente.png"), "El archivo 'transparente.png' es una imagen PNG, no una plantilla JSON."},
        {tmp / "tarjetas.pdf", "El archivo 'tarjetas.pdf' es un documento PDF, no una plantilla JSON."},
        {tmp / "plantillas.zip",
         "El archivo 'plantillas.zip' es un archivo comprimido ZIP, no una plantilla JSON."},
        {tmp / "log.adi", "El archivo 'log.adi' es un log ADIF, no una plantilla JSON."},
        {tmp / "vacia.json", "El archivo 'vacia.json' está vacío: no es una plantilla JSON."},
        {tmp / "programa.exe", "El archivo 'programa.exe' no es texto: no es una plantilla JSON."},
        {tmp / "notas.txt", "El archivo 'notas.txt' no es una plantilla JSON: no empieza por «{»."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // The returned optional is compared with the whole sentence, so nullopt fails as well as a
        // different wording.
        EXPECT_EQ(cards::motivo_no_es_plantilla(c.ruta), c.texto);
    }
    // A folder or a missing file is left to the reader, which says why.
    EXPECT_EQ(cards::motivo_no_es_plantilla(tmp.ruta()), std::nullopt);
    EXPECT_EQ(cards::motivo_no_es_plantilla(tmp / "no_existe.json"), std::nullopt);
}

}  // namespace
