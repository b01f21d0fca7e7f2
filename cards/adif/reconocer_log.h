#pragma once
// Whether a chosen file looks like a log at all, judged from its first bytes
// when it is chosen: a photo or a letter picked by mistake is named at once,
// before anything else is asked.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cards {

// How much of the file is looked at. Headers of real logs put their first
// tag within the first kilobyte; this leaves ample room for long ones.
inline constexpr std::size_t BYTES_RECONOCER_LOG = 16 * 1024;

enum class ContenidoArchivo {
    adif,     // an ADIF tag: <CALL:5>, <EOH>, <eor>...
    adx,      // an <ADX> root
    vacio,    // nothing, or only blanks
    imagen,   // a JPEG or PNG image
    binario,  // other bytes that are not text
    texto,    // text without any ADIF tag or ADX root
};

// Judges the beginning of a file (at most BYTES_RECONOCER_LOG bytes of it; a
// tag cut at the end of `inicio` is not counted). UTF-8 with or without a
// byte-order mark, Windows-1252 and UTF-16 are read alike.
ContenidoArchivo reconocer_log(std::string_view inicio);

inline bool es_log(ContenidoArchivo c) {
    return c == ContenidoArchivo::adif || c == ContenidoArchivo::adx;
}

// The message for a file that is not a log, naming it by `nombre`.
std::string mensaje_no_es_log(ContenidoArchivo contenido, const std::string& nombre);

// Reads the beginning of the file and judges it: the message when it is not a
// log, nothing when it is one or cannot be read now (the job then reports
// why it cannot be read).
std::optional<std::string> motivo_no_es_log(const std::filesystem::path& ruta);

}  // namespace cards
