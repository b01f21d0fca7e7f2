#pragma once
// How files of the kinds the program meets begin: what tells a picture or a
// document from a log or a template, and a card file from something else.

#include <string_view>

namespace cards {

inline constexpr std::string_view BOM_UTF8 = "\xEF\xBB\xBF";
inline constexpr std::string_view FIRMA_JPEG = "\xFF\xD8\xFF";
inline constexpr std::string_view FIRMA_PNG = "\x89PNG\r\n\x1A\n";
inline constexpr std::string_view FIRMA_PDF = "%PDF-";
inline constexpr std::string_view FIRMA_ZIP = "PK\x03\x04";
inline constexpr std::string_view FIRMA_ZIP_VACIO = "PK\x05\x06";

}  // namespace cards
