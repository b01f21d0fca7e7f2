#pragma once
// What Windows cannot take as a file name, on every system, so that files
// made anywhere can be copied there: the job's per-card names replace these
// characters, and the editor refuses a template name that holds them.

#include <string>
#include <string_view>

namespace cards {

// Characters no Windows file name may hold; control characters neither.
inline constexpr std::string_view CARACTERES_PROHIBIDOS = "<>:\"/\\|?*";

// One of CARACTERES_PROHIBIDOS or a control character (below 0x20, or 0x7F).
bool caracter_prohibido(char c);

// The part of `nombre` before its first dot is CON, PRN, AUX, NUL, COM1-COM9
// or LPT1-LPT9, in any letter case: Windows opens the device instead
// ("nul.txt" too).
bool es_nombre_de_dispositivo(std::string_view nombre);

// Why `nombre` (UTF-8) cannot be a file name on Windows, as the end of a
// sentence ("contiene «:»."); empty when it can.
std::string motivo_nombre_no_valido(std::string_view nombre);

}  // namespace cards
