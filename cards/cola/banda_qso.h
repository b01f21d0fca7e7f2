#pragma once
// The band of a QSO as the card and the queue read it: the log's BAND when it
// has one, otherwise the ADIF band holding its FREQ.

#include <string>
#include <string_view>

#include "adif/qso.h"

namespace cards {

// The ADIF band holding a frequency in MHz, in capitals as the log writes
// bands ("14.074" gives "20M"); empty when the text is no number or the
// frequency lies in no band.
std::string_view banda_de_frecuencia(std::string_view mhz);

// BAND trimmed and in capitals, or the band of FREQ when BAND is empty;
// empty when neither says.
std::string banda_qso(const Qso& q);

}  // namespace cards
