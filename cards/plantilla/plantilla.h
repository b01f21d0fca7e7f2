#pragma once
// The template record (`plantilla`) and its JSON file.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cards {

// A string-keyed map that keeps member order and JSON types as read.
using Plantilla = nlohmann::ordered_json;

// A template file that cannot be read or a value a reader cannot use. what()
// is the readable text shown to the user.
class ErrorPlantilla : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

#ifdef _WIN32
inline constexpr std::string_view FIN_LINEA_PLATAFORMA = "\r\n";
#else
inline constexpr std::string_view FIN_LINEA_PLATAFORMA = "\n";
#endif

// Deepest nesting of objects and arrays that a template file may have. A
// template nests three levels; the limit turns a hostile file into a clear
// refusal instead of a stack overflow.
inline constexpr int PROFUNDIDAD_MAXIMA = 512;

// Parses the whole text of a template file: exactly one JSON value, valid
// UTF-8 without a byte-order mark, nested at most PROFUNDIDAD_MAXIMA deep,
// either line end. A key that occurs twice keeps the place of its first
// occurrence and the value of its last. Throws ErrorPlantilla.
Plantilla parsear_plantilla(std::string_view texto);
// Template files bigger than this are refused unread; one of 100,000 fields
// takes some 6 MB.
inline constexpr std::uintmax_t PLANTILLA_MAX_BYTES = std::uintmax_t{64} << 20;

// Reads and parses a template file, which must be a regular file of at most
// PLANTILLA_MAX_BYTES. Throws ErrorPlantilla.
Plantilla leer_plantilla(const std::filesystem::path& ruta);

// The file form: two-blank indentation, members in record order, non-ASCII
// escaped as \uXXXX, numbers in their shortest round-trip form, no line end
// after the final brace. Throws ErrorPlantilla, naming the key, for numbers
// that are not finite (JSON has no Infinity or NaN) and for text that is not
// UTF-8.
std::string serializar_plantilla(const Plantilla& plantilla,
                                 std::string_view fin_linea = FIN_LINEA_PLATAFORMA);
// Writes the file as a whole: a failure leaves any previous file untouched.
// Creates no folder. Throws ErrorPlantilla with the system's reason.
void escribir_plantilla(const std::filesystem::path& ruta, const Plantilla& plantilla);

// A double in the file's number form: "210.0", "0.0001", "1e-05", "1.5e+16".
// Values that are not finite give "inf", "-inf" and "nan".
std::string formatear_decimal(double valor);

}  // namespace cards
