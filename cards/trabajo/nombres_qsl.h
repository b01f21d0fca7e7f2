#pragma once
// The file names of per-card mode, one for each card, after its call sign.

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
class NombresQsl {
public:
    std::string siguiente(const Qso& primero);

private:
    std::map<std::string, long long> contador_;
    std::set<std::string> dados_;  // in upper case
};
// The stem of a call sign: trimmed, upper case, "SIN_CALL" when empty, every
// character a file name may not hold replaced by "_".
std::string raiz_nombre_qsl(std::string_view call);

}  // namespace cards
