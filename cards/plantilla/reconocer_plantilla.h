#pragma once
// Whether a chosen file looks like a card template at all, judged from its
// first bytes when it is chosen: a photo, a PDF or a log picked by mistake
// is named at once instead of failing later as badly encoded text.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cards {

// How much of the file is looked at: enough for a log's header to show a tag.
inline constexpr std::size_t BYTES_RECONOCER_PLANTILLA = 16 * 1024;

enum class ContenidoPlantilla {
    json,     // a JSON object's "{" after optional blanks
    vacio,    // nothing, or only blanks
    jpeg,
    png,
    pdf,
    zip,      // a ZIP archive (also a Word or LibreOffice document)
    adif,     // an ADIF tag (<EOH>, <CALL:5>...) or an <ADX> root
    binario,  // other bytes that are not text
    texto,    // other text
};

// Judges the beginning of a file (at most BYTES_RECONOCER_PLANTILLA bytes).
// A UTF-8 byte-order mark is passed over: the template reader tells about it.
ContenidoPlantilla reconocer_plantilla(std::string_view inicio);

// The message for a file that is not a template, naming it by `nombre`;
// empty for json.
std::string mensaje_no_es_plantilla(ContenidoPlantilla contenido, const std::string& nombre);

// Reads the beginning of the file and judges it: the message when it is not a
// template, nothing when it may be one or cannot be read now (reading the
// template then tells why).
std::optional<std::string> motivo_no_es_plantilla(const std::filesystem::path& ruta);

}  // namespace cards
