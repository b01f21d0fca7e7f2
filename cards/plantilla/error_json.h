#pragma once
// A JSON syntax error told in Spanish, with its line and column, for the
// message of a template file that cannot be read.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cards {

// "en la línea 2, columna 19, se esperaba ',' o '}' y hay un texto". `texto` is
// the whole text parsed (valid UTF-8), `posicion` the count of bytes the
// parser had read when it stopped, and `error` its exception, whose English
// text only chooses the wording. The place is that of the last byte read
// (of an unexpected text, its opening quote).
std::string describir_error_json(std::string_view texto, std::size_t posicion,
                                 const nlohmann::json::exception& error);

}  // namespace cards
