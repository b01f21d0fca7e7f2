/*
 * Sorts a file's opening bytes into one kind of content and words a Spanish message for the kinds
 * that are not logs. motivo_no_es_log() reads the bytes from disk, reconocer_log() judges them and
 * mensaje_no_es_log() names the file and the reason. The judgement depends on its order: image
 * signatures, reduction of UTF-16 to single bytes, zero bytes, blanks, and tags last. No state is
 * kept between calls.
 */
#include "adif/reconocer_log.h"

#include <QFile>

#include "sistema/archivo_nuevo.h"
#include "sistema/firmas_archivo.h"
#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"
#include "sistema/texto.h"

namespace cards {

namespace {

constexpr std::string_view BOM_UTF16_LE = "\xFF\xFE";
constexpr std::string_view BOM_UTF16_BE = "\xFE\xFF";

// UTF-16 text as single bytes: the tags are ASCII, so the other byte of each
// unit is dropped.
std::string sin_utf16(std::string_view bytes, bool little_endian) {
    std::string texto;
    texto.reserve(bytes.size() / 2);
    // Little end first keeps bytes 0, 2, 4; big end first keeps 1, 3, 5, so 00 3C 00 63 becomes
    // "<c".
    for (std::size_t i = little_endian ? 0 : 1; i < bytes.size(); i += 2) texto += bytes[i];
    return texto;
}

// UTF-16 without a byte-order mark shows as ASCII with every other byte zero.
std::optional<bool> utf16_sin_marca(std::string_view bytes) {
    if (bytes.size() < 4) return std::nullopt;
    if (bytes[0] != '\0' && bytes[1] == '\0' && bytes[2] != '\0' && bytes[3] == '\0') return true;
    if (bytes[0] == '\0' && bytes[1] != '\0' && bytes[2] == '\0' && bytes[3] != '\0') return false;
    return std::nullopt;
}

// "<name:digits" with a name of letters, digits and "_", or "<eoh>" / "<eor>".
bool etiqueta_adif_en(std::string_view texto, std::size_t menor) {
    std::size_t i = menor + 1;
    // These two carry no length, so the name rule below, which wants a colon and a digit, would
    // turn them down.
    if (sigue_sin_caso_ascii(texto, i, "eoh>") || sigue_sin_caso_ascii(texto, i, "eor>"))
        return true;
    if (i >= texto.size() || !es_letra_ascii(texto[i])) return false;
    while (i < texto.size() && (es_letra_ascii(texto[i]) || es_digito_ascii(texto[i]) || texto[i] == '_')) ++i;
    // In "<CALL:5>" the scan stops at the colon, index 5, and index 6 must be a digit; what
    // follows that digit is not looked at.
    return i + 1 < texto.size() && texto[i] == ':' && es_digito_ascii(texto[i + 1]);
}

bool raiz_adx_en(std::string_view texto, std::size_t menor) {
    const std::size_t i = menor + 1;
    if (!sigue_sin_caso_ascii(texto, i, "adx")) return false;
    // The character after the name has to be there: "<adxs>" is another element, and "<ADX" at the
    // very end is not counted.
    return i + 3 < texto.size() && (texto[i + 3] == '>' || es_blanco_ascii(texto[i + 3]));
}

}  // namespace

ContenidoArchivo reconocer_log(std::string_view inicio) {
    inicio = inicio.substr(0, BYTES_RECONOCER_LOG);
    if (inicio.starts_with(FIRMA_JPEG) || inicio.starts_with(FIRMA_PNG)) return ContenidoArchivo::imagen;

    // Declared outside the branches because `inicio` ends up viewing it for the rest of the
    // function.
    std::string convertido;
    if (inicio.starts_with(BOM_UTF16_LE) || inicio.starts_with(BOM_UTF16_BE)) {
        convertido = sin_utf16(inicio.substr(2), inicio.starts_with(BOM_UTF16_LE));
        inicio = convertido;
    } else if (const auto little_endian = utf16_sin_marca(inicio)) {
        convertido = sin_utf16(inicio, *little_endian);
        inicio = convertido;
    } else if (inicio.starts_with(BOM_UTF8)) {
        inicio.remove_prefix(BOM_UTF8.size());
    }

    bool solo_blancos = true;
    for (const char c : inicio) {
        // Tested only after the UTF-16 reduction, since raw UTF-16 text is full of zeros. One zero
        // left within the window outranks any tag, even an earlier one.
        if (c == '\0') return ContenidoArchivo::binario;
        if (!es_blanco_ascii(c)) solo_blancos = false;
    }
    if (solo_blancos) return ContenidoArchivo::vacio;

    // The first "<" that opens a known tag decides. Others are passed over, so "<?xml" before
    // "<ADX>" does no harm.
    for (std::size_t i = inicio.find('<'); i != std::string_view::npos; i = inicio.find('<', i + 1)) {
        if (etiqueta_adif_en(inicio, i)) return ContenidoArchivo::adif;
        if (raiz_adx_en(inicio, i)) return ContenidoArchivo::adx;
    }
    return ContenidoArchivo::texto;
}

std::string mensaje_no_es_log(ContenidoArchivo contenido, const std::string& nombre) {
    const std::string archivo = "'" + nombre + "'";
    switch (contenido) {
    case ContenidoArchivo::vacio: return "El archivo " + archivo + " está vacío: no es un log ADIF.";
    case ContenidoArchivo::imagen:
        return "El archivo " + archivo + " es una imagen, no un log ADIF.";
    case ContenidoArchivo::binario:
        return "El archivo " + archivo + " no es texto: no es un log ADIF.";
    case ContenidoArchivo::texto:
        return "El archivo " + archivo +
               " no es un log ADIF: no contiene etiquetas ADIF (como <CALL:5>) ni un elemento <ADX>.";
    case ContenidoArchivo::adif:
    case ContenidoArchivo::adx: break;
    }
    // Reached for the two log kinds, which have nothing to report.
    return {};
}

std::optional<std::string> motivo_no_es_log(const std::filesystem::path& ruta) {
    // A device or a pipe is left to the job, which refuses it with its reason.
    if (!motivo_no_regular(ruta).empty()) return std::nullopt;
    QFile archivo(ruta_qt(ruta));
    if (!archivo.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray inicio = archivo.read(static_cast<qint64>(BYTES_RECONOCER_LOG));
    // A failed read can give an empty array just as an empty file does; without this test it would
    // be reported as empty.
    if (archivo.error() != QFileDevice::NoError) return std::nullopt;
    const ContenidoArchivo contenido =
        reconocer_log(std::string_view(inicio.constData(), static_cast<std::size_t>(inicio.size())));
    if (es_log(contenido)) return std::nullopt;
    return mensaje_no_es_log(contenido, ruta_a_utf8(ruta.filename()));
}

}  // namespace cards
