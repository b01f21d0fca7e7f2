#pragma once
// ADIF (.adi) reader: from the bytes of a log, the QSO records in log order.

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "qso.h"

namespace cards {

class ErrorAdif : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the whole content of a log. Field names come out in upper case and
// values as UTF-8 (each value decoded as UTF-8 when it is valid UTF-8, as
// Windows-1252 otherwise), line ends inside values as LF. Never throws for
// malformed content: what can be read is read, the rest skipped.
std::vector<Qso> leer_adif_texto(std::string_view bytes);

// Reads a log file. Throws ErrorAdif when the file cannot be read.
std::vector<Qso> leer_adif(const std::filesystem::path& ruta);

}  // namespace cards
