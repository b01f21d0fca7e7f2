#pragma once
// The file names of per-card mode, one for each card, after its call sign.

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "adif/qso.h"

namespace cards {

// File names of per-card mode: "QB3W_P.pdf", "QB3W_P_2.pdf", ... The counter
// is shared by every call sign that gives the same stem, and a name already
// given is never given again, as Windows compares names (letter case aside):
// "KB1EFS/2" after two cards of KB1EFS gets "KB1EFS_2_2.pdf".
//
// Per-card images end in their own extension, and a name is given only when
// the name of its back side ("QB3W_P_reverso.png") is free too, so that no
// card's back lands on another card.
class NombresQsl {
public:
    explicit NombresQsl(std::string extension = ".pdf", bool con_reverso = false);
    std::string siguiente(const Qso& primero);

private:
    std::string extension_;
    bool con_reverso_ = false;
    std::map<std::string, long long> contador_;
    std::set<std::string> dados_;  // in upper case
};
// The stem of a call sign: trimmed, upper case, "SIN_CALL" when empty, every
// character a file name may not hold replaced by "_".
std::string raiz_nombre_qsl(std::string_view call);

// Where page `pagina` (from 0) of a card's image goes: the card's own file
// for its front, "_reverso" before the extension for its back
// ("EA8_QB3W_P_reverso.png"), and "_reverso_3", ... for any page after that.
std::filesystem::path ruta_pagina_imagen(const std::filesystem::path& tarjeta, std::size_t pagina);

}  // namespace cards
