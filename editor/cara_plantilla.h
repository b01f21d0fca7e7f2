#pragma once
// The two sides of the card. Each side has its own background, fields, fixed
// texts and lines; the card's size, group size, spacing and labels are the
// template's and both sides share them. The front is the template's own
// members, the back its `reverso` member.

#include <array>
#include <string_view>

#include <QString>

#include "campos.h"
#include "plantilla/plantilla.h"

namespace editor {

enum class Lado { anverso, reverso };

// The member of a template that holds the back side.
inline constexpr char CLAVE_REVERSO[] = "reverso";
// The members of a side the editor edits, in the order Save writes them.
inline constexpr std::array<std::string_view, 4> MIEMBROS_CARA = {"fondo", "campos", "textos", "lineas"};

// What one side of the card holds, as the editor edits it.
struct CaraPlantilla {
    QString fondo;  // the background's full path; empty for none
    CamposData campos;
    // The side's `textos` and `lineas`, as lists of their members.
    cards::Plantilla textos = cards::Plantilla::array();
    cards::Plantilla lineas = cards::Plantilla::array();

    // Nothing on this side: no background, field, text or line.
    bool vacia() const { return fondo.isEmpty() && campos.empty() && textos.empty() && lineas.empty(); }
    friend bool operator==(const CaraPlantilla&, const CaraPlantilla&) = default;
};

}  // namespace editor
