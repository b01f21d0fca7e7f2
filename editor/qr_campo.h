#pragma once
// The QR code's members of its `campos` entry (the field named QR) and what
// it prints without them. The QR drawing in the core names these defaults
// too; once it is in, these should be its constants rather than copies.

#include <array>
#include <string_view>

namespace editor {

inline constexpr std::string_view CLAVE_QR_CONTENIDO = "contenido";
inline constexpr std::string_view CLAVE_QR_LADO = "lado_mm";
inline constexpr std::string_view CLAVE_QR_CORRECCION = "correccion";

// Each {FIELD} stands for that field of the card's QSO.
inline constexpr std::string_view QR_CONTENIDO_DEFECTO = "{CALL} {QSO_DATE} {TIME_ON} {BAND} {MODE} {RST_SENT}";
inline constexpr double QR_LADO_DEFECTO_MM = 20.0;
inline constexpr std::string_view QR_CORRECCION_DEFECTO = "M";
// The error correction levels, least to most.
inline constexpr std::array<std::string_view, 4> QR_CORRECCIONES = {"L", "M", "Q", "H"};

}  // namespace editor
