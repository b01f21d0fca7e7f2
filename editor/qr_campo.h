#pragma once
// The QR code's members and defaults as the editor offers them: the core's
// (cards/qr/campo_qr.h), under the names the properties dialog uses.

#include <array>
#include <string_view>

#include <QChar>
#include <QString>

#include "qr/campo_qr.h"
#include "qr/codigo_qr.h"

namespace editor {

using cards::CLAVE_QR_CONTENIDO;
using cards::CLAVE_QR_CORRECCION;
using cards::CLAVE_QR_LADO;

// Each {FIELD} stands for that field of the card's QSO.
inline constexpr std::string_view QR_CONTENIDO_DEFECTO = cards::CONTENIDO_QR_DEFECTO;
inline constexpr double QR_LADO_DEFECTO_MM = cards::LADO_QR_DEFECTO_MM;
// The default level's letter ("M").
inline QString qr_correccion_defecto() { return QString(QChar(cards::letra_correccion(cards::CORRECCION_QR_DEFECTO))); }
// The error correction levels offered, least to most.
inline constexpr std::array<std::string_view, 4> QR_CORRECCIONES = {"L", "M", "Q", "H"};

}  // namespace editor
