#include "plantilla/error_json.h"

#include <algorithm>

namespace cards {

namespace {

// Tokens longer than this are shown cut, with "...".
constexpr std::size_t LARGO_MAXIMO_FRAGMENTO = 24;
// nlohmann's identifier of a number too large for a double.
constexpr int ID_DESBORDAMIENTO = 406;

std::string entre_comillas(std::string_view fragmento) {
    if (fragmento.size() <= LARGO_MAXIMO_FRAGMENTO) return "'" + std::string(fragmento) + "'";
    // Cut on a character boundary.
    std::size_t corte = LARGO_MAXIMO_FRAGMENTO;
    while (corte > 0 && (static_cast<unsigned char>(fragmento[corte]) & 0xC0) == 0x80) --corte;
    return "'" + std::string(fragmento.substr(0, corte)) + "...'";
}

// Line and column (in characters, from 1) of the byte the parser stopped at.
std::string lugar(std::string_view texto, std::size_t byte) {
    const std::string_view antes = texto.substr(0, byte);
    const std::size_t linea = 1 + static_cast<std::size_t>(std::count(antes.begin(), antes.end(), '\n'));
    const std::size_t inicio_linea = antes.rfind('\n') == std::string_view::npos ? 0 : antes.rfind('\n') + 1;
    std::size_t columna = 1;
    for (std::size_t i = inicio_linea; i < byte; ++i)
        if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80) ++columna;
    return "línea " + std::to_string(linea) + ", columna " + std::to_string(columna);
}

std::string_view tras(std::string_view texto, std::string_view marca) {
    const auto i = texto.find(marca);
    return i == std::string_view::npos ? std::string_view{} : texto.substr(i + marca.size());
}

// What the parser expected, in the user's words.
std::string esperado(std::string_view ingles) {
    if (ingles == "string literal") return "el nombre de un miembro entre comillas";
    if (ingles == "'}'") return "',' o '}'";
    if (ingles == "']'") return "',' o ']'";
    if (ingles.starts_with("'[', '{', or a literal")) return "un valor";
    return std::string(ingles);
}

bool parte_de_palabra(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// The word or number around the byte the parser stopped at ("Infinity",
// "1e400"), or that byte's character.
std::string_view fragmento_en(std::string_view texto, std::size_t byte) {
    if (byte >= texto.size()) return {};
    if (!parte_de_palabra(texto[byte])) {
        std::size_t fin = byte + 1;
        while (fin < texto.size() && (static_cast<unsigned char>(texto[fin]) & 0xC0) == 0x80) ++fin;
        return texto.substr(byte, fin - byte);
    }
    std::size_t inicio = byte, fin = byte;
    while (inicio > 0 && parte_de_palabra(texto[inicio - 1])) --inicio;
    while (fin < texto.size() && parte_de_palabra(texto[fin])) ++fin;
    return texto.substr(inicio, fin - inicio);
}

// A token the parser names in English: the punctuation as it is, the rest in words.
std::string token(std::string_view ingles) {
    if (ingles == "string literal") return "un texto";
    if (ingles == "number literal") return "un número";
    if (ingles == "true literal") return "true";
    if (ingles == "false literal") return "false";
    if (ingles == "null literal") return "null";
    return std::string(ingles);
}

// The lexer's complaints: the token itself is malformed.
std::string token_mal_formado(std::string_view detalle, std::string_view fragmento) {
    if (detalle.starts_with("invalid string: control character")) {
        const std::string_view codigo = tras(detalle, "character ").substr(0, 6);
        return "un texto contiene un carácter de control (" + std::string(codigo) + ") sin escapar";
    }
    if (detalle.starts_with("invalid string: missing closing quote"))
        return "falta la comilla que cierra un texto";
    if (detalle.starts_with("invalid string")) return "un texto tiene una secuencia de escape no válida";
    if (detalle.starts_with("invalid number")) return "número mal escrito: " + entre_comillas(fragmento);
    if (fragmento == "/") return "JSON no admite comentarios";
    return entre_comillas(fragmento) +
           " no es un valor JSON (un texto va entre comillas; los demás valores son números, "
           "true, false y null)";
}

std::string motivo(std::string_view fragmento, const nlohmann::json::exception& error) {
    if (error.id == ID_DESBORDAMIENTO)
        return "el número " + entre_comillas(fragmento) + " es demasiado grande";
    const std::string_view mensaje = error.what();
    std::string_view detalle = tras(mensaje, " - ");
    if (detalle.empty()) detalle = tras(mensaje, ": ");
    if (!detalle.starts_with("unexpected ")) return token_mal_formado(detalle, fragmento);

    // "unexpected '}'; expected string literal"
    std::string_view hallado = detalle.substr(std::string_view("unexpected ").size());
    hallado = hallado.substr(0, hallado.find("; expected "));
    const std::string_view esperaba = tras(detalle, "; expected ");
    if (hallado == "end of input") {
        return esperaba.empty() ? "el archivo se acaba antes de tiempo"
                                : "el archivo se acaba donde se esperaba " + esperado(esperaba);
    }
    if (esperaba == "end of input") return "sobra " + token(hallado) + " tras el final del valor JSON";
    if (esperaba.empty()) return "no se esperaba " + token(hallado);
    return "se esperaba " + esperado(esperaba) + " y hay " + token(hallado);
}

}  // namespace

std::string describir_error_json(std::string_view texto, std::size_t posicion,
                                 const nlohmann::json::exception& error) {
    std::size_t byte = std::min(posicion == 0 ? 0 : posicion - 1, texto.size());
    // A malformed number is told by its own characters, not the one after it.
    if (std::string_view(error.what()).find("invalid number") != std::string_view::npos && byte > 0 &&
        byte < texto.size() && !parte_de_palabra(texto[byte]))
        --byte;
    // A text the parser did not expect is pointed at by its opening quote.
    if (std::string_view(error.what()).find("unexpected string literal") != std::string_view::npos &&
        byte < texto.size() && texto[byte] == '"') {
        std::size_t i = byte;
        while (i > 0 && !(texto[i - 1] == '"' && (i < 2 || texto[i - 2] != '\\'))) --i;
        if (i > 0) byte = i - 1;
    }
    return "en la " + lugar(texto, byte) + ", " + motivo(fragmento_en(texto, byte), error);
}

}  // namespace cards
