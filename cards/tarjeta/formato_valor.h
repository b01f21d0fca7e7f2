#pragma once
// How a value of the log is written on the card: dates and times in the
// template's format, numbers to so many decimals, zeros slashed. A value that
// does not fit the format prints as the log holds it.

#include <string>
#include <string_view>

namespace cards {

// "20250101" in a date format (FORMATOS_FECHA; default "DD/MM/AAAA":
// "01/01/2025"); anything but eight decimal digits is returned as is, and so
// is a month outside 01–12 for "DD-MMM-AAAA".
std::string formatear_fecha(std::string_view yyyymmdd, std::string_view formato = "DD/MM/AAAA");
// "1030" or "103045" in a time format (FORMATOS_HORA; default "HH:MM":
// "10:30"); text not starting with four digits as is. "HH:MM:SS" of a time
// without seconds gives "HH:MM": a card shows no more than the log knows.
std::string formatear_hora(std::string_view hhmm_or_hhmmss, std::string_view formato = "HH:MM");
// A decimal number rounded half away from zero to `decimales` decimals, in
// decimal (14.0745 → 14.075), the decimal mark '.'; text that is not a
// decimal number is returned as is.
std::string formatear_decimales(std::string_view valor, int decimales);
// Every "0" asks for its slashed form, which keeps 0 and O apart: the zero
// and U+FE00, Unicode's variation sequence for it. The PDF writer draws a
// font's own slashed zero where the font has one and "Ø" elsewhere.
void tachar_ceros(std::string& texto);

}  // namespace cards
