#pragma once
// Our strings are UTF-8 std::string; Qt's are QString. One conversion for
// every window.

#include <string_view>

#include <QString>

namespace comun {

inline QString qs(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

}  // namespace comun
