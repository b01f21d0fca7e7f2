#pragma once
// Field names, kept once for the whole program. A log names the same few
// dozen fields in every record: records hold a small number for each name
// instead of a copy of it. Numbers never change and names are never dropped,
// so a number read from a record is good in any thread for as long as the
// program runs. The registry is bounded: once full, new names are not kept
// and records hold those names themselves.

#include <cstdint>
#include <string_view>

namespace cards::nombres_campo {

// Numbers run from 0 to SIN_NUMERO - 1.
inline constexpr std::uint16_t SIN_NUMERO = 0xFFFF;

// The number of an upper-case field name, keeping the name when it is new;
// SIN_NUMERO when it is new and the registry is full (or the name too long).
std::uint16_t numero(std::string_view nombre);

// The number of a name already kept, or SIN_NUMERO. Never waits on a lock.
std::uint16_t buscar(std::string_view nombre);

// The name kept under a number that numero() or buscar() gave.
std::string_view nombre(std::uint16_t numero);

}  // namespace cards::nombres_campo
