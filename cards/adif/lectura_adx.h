#pragma once
// ADX, the XML form of a log.

#include <cstddef>
#include <string_view>
#include <vector>

#include "adif/qso.h"

namespace cards::lectura {

// The records of an ADX log, their origins in UTF-16 units of its text as
// the XML reader counts them.
std::vector<Qso> leer_adx(std::string_view bytes);

// Whether the log (without its byte-order mark) opens as XML.
bool parece_adx(std::string_view d);

// The XML reader's offset of a start tag may fall past its '<': the '<' at
// or before `desde`, in steps of `paso` bytes.
std::size_t inicio_de_elemento(std::string_view d, std::size_t desde, std::size_t paso, std::string_view lt);

}  // namespace cards::lectura
