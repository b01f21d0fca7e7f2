#pragma once
// PDF syntax: numbers, names and strings as they go into the file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace cards::pdf {

// A real as content streams hold it: clamped to ±32767, five decimals at
// most, trailing zeros dropped ("12.5", "-3", "0.00001").
void anadir_real(std::string& s, float valor);
void anadir_entero(std::string& s, std::uint64_t valor);
// "n 0 R".
void anadir_referencia(std::string& s, std::uint32_t numero);
// A string operand in parentheses; bytes outside printable ASCII and the
// delimiters go as three-digit octal escapes.
void anadir_cadena(std::string& s, const char* p, std::size_t n);
// A string in angle brackets, two hex digits a byte.
void anadir_hex(std::string& s, const unsigned char* p, std::size_t n);

// A double as the shortest text that reads back the same, for messages.
std::string numero(double v);

}  // namespace cards::pdf
