#pragma once
// QSOs into cards: one call sign's QSOs share cards, at most the template's
// group size on each, the cards in call sign order.

#include <cstddef>
#include <string>
#include <vector>

#include "adif/qso.h"
#include "plantilla/plantilla.h"

namespace cards {

// Sorts lista_qsos in place by clave_indicativo (stable, by code point) and
// cuts each call sign's QSOs into groups of at most group_size.
std::vector<Grupo> agrupar_qsos(std::vector<Qso>& lista_qsos, long long group_size);
// The same, taking the records into the groups instead of copying them.
std::vector<Grupo> agrupar_qsos(std::vector<Qso>&& lista_qsos, long long group_size);
// The same, also telling the place each record had in the list, in the
// groups' order.
std::vector<Grupo> agrupar_qsos(std::vector<Qso>&& lista_qsos, long long group_size,
                                std::vector<std::size_t>& posiciones);

// The template's qso_group_size as the worker reads it: 1 when absent.
long long tamano_grupo(const Plantilla& plantilla);
// Why a group size below one prints nothing, for the "Sin QSOs" message.
std::string mensaje_grupo_vacio(long long tamano);

}  // namespace cards
