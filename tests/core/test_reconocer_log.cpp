// Recognising a chosen file as a log from its first bytes: every real log is
// taken, and text, images, templates and empty files are named for what they are.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "adif/reconocer_log.h"
#include "carpeta_temporal.h"
#include "corpus.h"
#include "sistema/rutas.h"

namespace {

using cards::ContenidoArchivo;
using pruebas::dato;

// The comparison is by exact case: ".ADI" is listed on its own, and other capitalisations are
// passed over.
bool es_de_corpus(const std::filesystem::path& ruta) {
    const std::string ext = ruta.extension().string();
    return ext == ".adi" || ext == ".adif" || ext == ".adx" || ext == ".ADI";
}

TEST(ReconocerLog, TomaCadaLogReal) {
    std::vector<std::filesystem::path> carpetas{dato("adif")};
    // The larger corpus is optional, so the test also runs with the project's own data alone.
    if (const auto corpus = pruebas::corpus_si_esta()) carpetas.push_back(*corpus);
    int vistos = 0;
    for (const auto& carpeta : carpetas) {
        for (const auto& entrada : std::filesystem::directory_iterator(carpeta)) {
            if (!es_de_corpus(entrada.path())) continue;
            SCOPED_TRACE(entrada.path().filename().string());
            EXPECT_EQ(cards::motivo_no_es_log(entrada.path()), std::nullopt);
            // reconocer_log is given what a caller would read from the start of the file; substr
            // simply returns the whole text when the file is shorter.
            const std::string inicio = pruebas::leer_archivo(entrada.path()).substr(0, cards::BYTES_RECONOCER_LOG);
            const ContenidoArchivo c = cards::reconocer_log(inicio);
            EXPECT_EQ(c, entrada.path().extension() == ".adx" ? ContenidoArchivo::adx : ContenidoArchivo::adif);
            ++vistos;
        }
    }
    // Without this an empty or wrong folder would pass, since the loop would check nothing.
    EXPECT_GE(vistos, 3);
}

// Enough for ASCII only, where one byte of each pair is zero: "A" becomes 41 00 in little endian
// and 00 41 in big endian. No byte order mark is added, so the callers put it in front when the
// case needs one.
std::string utf16(std::string_view ascii, bool little_endian) {
    std::string r;
    for (const char c : ascii) {
        r += little_endian ? c : '\0';
        r += little_endian ? '\0' : c;
    }
    return r;
}

TEST(ReconocerLog, JuzgaElComienzo) {
    struct Caso {
        const char* nombre;
        std::string inicio;
        ContenidoArchivo esperado;
    };
    // The same log is used as plain text and in both UTF-16 orders, so those cases differ in
    // nothing but the encoding.
    const std::string log = "Exportado por un programa\n<ADIF_VER:5>3.1.4 <EOH>\n<CALL:4>EA1A <EOR>\n";
    // Rows with zero bytes give their length, because a string made from a bare literal would end
    // at the first zero. Signatures win over tags: the "PK" row holds a full <CALL:4> and is still
    // binary. Zero bytes alone do not decide, as UTF-16 without a mark is a log. A tag needs
    // digits after the colon, and one that begins after BYTES_RECONOCER_LOG bytes does not count.
    const Caso casos[] = {
        {"cabecera y etiquetas", log, ContenidoArchivo::adif},
        {"sin cabecera, minúsculas", "<call:4>EA1A<eor>", ContenidoArchivo::adif},
        {"solo el fin de cabecera", "Un log sin QSOs <EOH>", ContenidoArchivo::adif},
        {"con BOM UTF-8", "\xEF\xBB\xBF<CALL:4>EA1A", ContenidoArchivo::adif},
        {"UTF-16 LE con BOM", "\xFF\xFE" + utf16(log, true), ContenidoArchivo::adif},
        {"UTF-16 BE sin BOM", utf16(log, false), ContenidoArchivo::adif},
        {"ADX", "<?xml version=\"1.0\"?>\n<adx>\n<HEADER>", ContenidoArchivo::adx},
        {"vacío", "", ContenidoArchivo::vacio},
        {"solo blancos", " \r\n\t\n", ContenidoArchivo::vacio},
        {"JPEG", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF<CALL:4>", 16), ContenidoArchivo::imagen},
        {"PNG", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), ContenidoArchivo::imagen},
        {"binario", std::string("PK\x03\x04\0\0<CALL:4>", 14), ContenidoArchivo::binario},
        {"carta", "Querido amigo:\n73 y hasta pronto <3\n", ContenidoArchivo::texto},
        {"plantilla JSON", R"({"nombre": "T", "campos": {"CALL": {"x_mm": 1}}})", ContenidoArchivo::texto},
        {"HTML", "<html><body><p>CALL: 5</p></body></html>", ContenidoArchivo::texto},
        {"etiqueta sin longitud", "<CALL:>EA1A <EOR", ContenidoArchivo::texto},
        {"etiqueta cortada al final", "texto <CALL:", ContenidoArchivo::texto},
        {"etiqueta más allá de lo que se mira",
         std::string(cards::BYTES_RECONOCER_LOG, 'x') + "<CALL:4>EA1A", ContenidoArchivo::texto},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(cards::reconocer_log(c.inicio), c.esperado);
    }
}

TEST(ReconocerLog, ArchivosQueNoSonLogYSuMensaje) {
    pruebas::CarpetaTemporal tmp;
    pruebas::escribir_archivo(tmp / "notas.txt", "Lista de la compra\npan, leche\n");
    pruebas::escribir_archivo(tmp / "vacío.adi", "");
    struct Caso {
        std::filesystem::path ruta;
        std::string mensaje;
    };
    // The message has the name of the file without its folder, and the content decides: the empty
    // file ends in .adi and is refused all the same.
    const Caso casos[] = {
        {tmp / "notas.txt",
         "El archivo 'notas.txt' no es un log ADIF: no contiene etiquetas ADIF (como <CALL:5>) ni "
         "un elemento <ADX>."},
        {tmp / "vacío.adi", "El archivo 'vacío.adi' está vacío: no es un log ADIF."},
        {dato("fondo.jpg"), "El archivo 'fondo.jpg' es una imagen, no un log ADIF."},
        {dato("transparente.png"), "El archivo 'transparente.png' es una imagen, no un log ADIF."},
        {dato("plantillas/estandar.json"),
         "El archivo 'estandar.json' no es un log ADIF: no contiene etiquetas ADIF (como <CALL:5>) "
         "ni un elemento <ADX>."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(cards::ruta_a_utf8(c.ruta));
        // A text here is the reason for the refusal; nullopt means that there is no objection,
        // which is not yet a promise that the file can be read.
        EXPECT_EQ(cards::motivo_no_es_log(c.ruta), c.mensaje);
    }
    // What cannot be read now is left to the job, which says why.
    EXPECT_EQ(cards::motivo_no_es_log(tmp / "no_existe.adi"), std::nullopt);
    EXPECT_EQ(cards::motivo_no_es_log(tmp.ruta()), std::nullopt);
}

}  // namespace
