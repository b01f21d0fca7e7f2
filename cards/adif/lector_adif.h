#pragma once
// ADIF (.adi) reader: from the bytes of a log, the QSO records in log order.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "adif/control_lectura.h"
#include "adif/informe_lectura.h"
#include "adif/qso.h"

namespace cards {

class ErrorAdif : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the whole content of a log. Field names come out in upper case and
// values as UTF-8 (each value decoded as UTF-8 when it is valid UTF-8, as
// Windows-1252 otherwise), line ends inside values as LF. Never throws for
// malformed content: what can be read is read, the rest skipped.
//
// - Records are what <EOR> closes, in log order; one without any field is
//   skipped. A last record cut off by the end of the log counts when it has a
//   non-blank CALL; header fields or debris left there do not.
// - A field named twice in a record keeps its first place and its last value.
// - Lengths may count bytes or characters, and line breaks as written, as one
//   or as two; each value is read the way that ends it where it visibly ends.
//   A value never swallows part of the tag after it; a whole tag that its
//   length covers, with the tag's own value, stays text of the value. A
//   byte count that ends right before a tag, the <EOR> or the end of the log
//   is trusted first, even when the value holds "<EOR>" or "<EOH>".
// - ADX (the XML form) and UTF-16 logs are read too.
// With `informe`, it is filled with what was repaired or left out. With
// `control`, an ADI log reports the bytes read every megabyte or so and stops
// soon after it is cancelled, throwing LecturaCancelada (ADX and UTF-16 logs
// are only looked at before and after).
std::vector<Qso> leer_adif_texto(std::string_view bytes, InformeLectura* informe = nullptr,
                                 const ControlLectura* control = nullptr);

// Where a value that starts at log[inicio] with the declared `longitud` ends,
// read as leer_adif_texto reads it: marking a log finds the fields the reader
// found. `log` is the whole log (its bytes after the value decide).
std::size_t fin_de_valor_adif(std::string_view log, std::size_t inicio, std::uint64_t longitud);

// Logs bigger than this are refused unread: a million QSOs take about a
// quarter of it, and reading needs several times a file's size in memory.
inline constexpr std::uintmax_t LOG_MAX_BYTES = std::uintmax_t{256} << 20;

// Reads a log file, opened for reading only. Throws ErrorAdif, "No se pudo
// abrir el archivo ADIF '<ruta>': <motivo>" (or "No se pudo leer"), when the
// file cannot be read or is not a regular file, and "El archivo ADIF '<ruta>'
// ocupa N MB; ..." when it is bigger than LOG_MAX_BYTES. `control` as in
// leer_adif_texto.
std::vector<Qso> leer_adif(const std::filesystem::path& ruta, InformeLectura* informe = nullptr,
                           const ControlLectura* control = nullptr);

}  // namespace cards
