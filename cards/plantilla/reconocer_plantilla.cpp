/*
 * Judges from a file's first bytes whether it could be a JSON template and, when it could not,
 * words the Spanish message that says what it holds instead. motivo_no_es_plantilla reads the
 * sample, reconocer_plantilla turns it into a kind, and mensaje_no_es_plantilla turns the kind
 * into text. The tests run from fixed signatures down to plain text, and the first match wins, so
 * their order is part of the result. A file that cannot be opened or read gives no message here.
 */
#include "plantilla/reconocer_plantilla.h"

#include <QFile>

#include "sistema/archivo_nuevo.h"
#include "sistema/firmas_archivo.h"
#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"
#include "sistema/texto.h"

namespace cards {

namespace {

// "<eoh>", "<eor>", "<adx" or "<name:digits" at `menor`: what only a log holds.
bool etiqueta_de_log_en(std::string_view texto, std::size_t menor) {
    // `menor` is the index of a '<'. For "<CALL:5>" the letters run up to ':' and the digit 5
    // follows, so it counts; "<b>" stops at '>' and does not.
    std::size_t i = menor + 1;
    if (sigue_sin_caso_ascii(texto, i, "eoh>") || sigue_sin_caso_ascii(texto, i, "eor>") ||
        sigue_sin_caso_ascii(texto, i, "adx>") || sigue_sin_caso_ascii(texto, i, "adx "))
        return true;
    if (i >= texto.size() || !es_letra_ascii(texto[i])) return false;
    while (i < texto.size() && (es_letra_ascii(texto[i]) || es_digito_ascii(texto[i]) || texto[i] == '_')) ++i;
    // The bound on i + 1 also covers a tag cut off by the end of the sample: a final "<CALL:" does
    // not count.
    return i + 1 < texto.size() && texto[i] == ':' && es_digito_ascii(texto[i + 1]);
}

}  // namespace

ContenidoPlantilla reconocer_plantilla(std::string_view inicio) {
    // substr clamps the length, so a shorter input passes whole.
    inicio = inicio.substr(0, BYTES_RECONOCER_PLANTILLA);
    if (inicio.starts_with(FIRMA_JPEG)) return ContenidoPlantilla::jpeg;
    if (inicio.starts_with(FIRMA_PNG)) return ContenidoPlantilla::png;
    if (inicio.starts_with(FIRMA_PDF)) return ContenidoPlantilla::pdf;
    if (inicio.starts_with(FIRMA_ZIP) || inicio.starts_with(FIRMA_ZIP_VACIO)) return ContenidoPlantilla::zip;
    if (inicio.starts_with(BOM_UTF8)) inicio.remove_prefix(BOM_UTF8.size());

    std::size_t primero = 0;
    while (primero < inicio.size() && es_blanco_ascii(inicio[primero])) ++primero;
    // Must come before inicio[primero] is read, which would be out of bounds for an empty or
    // all-blank sample.
    if (primero == inicio.size()) return ContenidoPlantilla::vacio;
    if (inicio[primero] == '{') return ContenidoPlantilla::json;
    // Tested after "{", so a text that opens like JSON stays json even with a zero byte in it, and
    // before the tag search, so binary data holding a chance "<eor>" is not called a log.
    if (inicio.find('\0') != std::string_view::npos) return ContenidoPlantilla::binario;
    // Tries every '<' in the sample, because a log's header may open with free text before its
    // first tag.
    for (std::size_t i = inicio.find('<'); i != std::string_view::npos; i = inicio.find('<', i + 1))
        if (etiqueta_de_log_en(inicio, i)) return ContenidoPlantilla::adif;
    return ContenidoPlantilla::texto;
}

std::string mensaje_no_es_plantilla(ContenidoPlantilla contenido, const std::string& nombre) {
    const std::string archivo = "El archivo '" + nombre + "'";
    const std::string no_es = ", no una plantilla JSON.";
    switch (contenido) {
    case ContenidoPlantilla::vacio: return archivo + " está vacío: no es una plantilla JSON.";
    case ContenidoPlantilla::jpeg: return archivo + " es una imagen JPEG" + no_es;
    case ContenidoPlantilla::png: return archivo + " es una imagen PNG" + no_es;
    case ContenidoPlantilla::pdf: return archivo + " es un documento PDF" + no_es;
    case ContenidoPlantilla::zip: return archivo + " es un archivo comprimido ZIP" + no_es;
    case ContenidoPlantilla::adif: return archivo + " es un log ADIF" + no_es;
    case ContenidoPlantilla::binario: return archivo + " no es texto: no es una plantilla JSON.";
    case ContenidoPlantilla::texto:
        return archivo + " no es una plantilla JSON: no empieza por «{».";
    case ContenidoPlantilla::json: break;
    }
    return {};
}

std::optional<std::string> motivo_no_es_plantilla(const std::filesystem::path& ruta) {
    // A device or a pipe is left to the template reader, which refuses it.
    if (!motivo_no_regular(ruta).empty()) return std::nullopt;
    QFile archivo(ruta_qt(ruta));
    if (!archivo.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray inicio = archivo.read(static_cast<qint64>(BYTES_RECONOCER_PLANTILLA));
    // A failed read also yields an empty array, which would otherwise be judged as an empty file.
    if (archivo.error() != QFileDevice::NoError) return std::nullopt;
    const ContenidoPlantilla contenido =
        reconocer_plantilla(std::string_view(inicio.constData(), static_cast<std::size_t>(inicio.size())));
    if (contenido == ContenidoPlantilla::json) return std::nullopt;
    return mensaje_no_es_plantilla(contenido, ruta_a_utf8(ruta.filename()));
}

}  // namespace cards
