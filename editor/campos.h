#pragma once
// The editor's field list: `datos_campos`, the template's fields in drawing order.

#include <array>
#include <string_view>
#include <vector>

#include "plantilla/opciones_campo.h"
#include "plantilla/plantilla.h"
#include "qr_campo.h"

namespace editor {

// A field entry: an object with the keys nombre, x_mm, y_mm, font and size,
// then any of MIEMBROS_OPCIONALES the field has. Values loaded from a file
// keep the JSON type the file had.
using CampoEntrada = cards::Plantilla;
using CamposData = std::vector<CampoEntrada>;

// The members an entry may have beyond place, font and size, in the order
// Save writes them: the value's options, then the QR code's.
inline constexpr std::array<std::string_view, 12> MIEMBROS_OPCIONALES = {
    cards::CLAVE_FORMATO,     cards::CLAVE_DECIMALES,  cards::CLAVE_MAYUSCULAS,   cards::CLAVE_CERO_TACHADO,
    cards::CLAVE_UNA_VEZ,     cards::CLAVE_ANCHO_MAX,  cards::CLAVE_TAMANO_MIN,   cards::CLAVE_MULTILINEA,
    cards::CLAVE_INTERLINEADO, CLAVE_QR_CONTENIDO,     CLAVE_QR_LADO,             CLAVE_QR_CORRECCION};

}  // namespace editor
