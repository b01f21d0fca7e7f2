#pragma once
// Paths travel through the program as UTF-8 text; these convert at the edge,
// so that non-ASCII folder names work on Windows too.

#include <filesystem>
#include <string>
#include <string_view>

namespace cards {

inline std::filesystem::path ruta_desde_utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string ruta_a_utf8(const std::filesystem::path& ruta) {
    const std::u8string u = ruta.u8string();
    return std::string(u.begin(), u.end());
}

}  // namespace cards
