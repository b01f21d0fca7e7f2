#pragma once
// The two sides of a card. The front's members are the template's own; the
// back's sit inside the member `reverso`, in the same shapes. Messages about
// the back name its keys with "reverso." before them, so the user finds them.

#include <string>
#include <string_view>

namespace cards {

enum class Cara { anverso, reverso };

// The member that holds the back side.
inline constexpr std::string_view CLAVE_REVERSO = "reverso";

// What a key of the side is written after in messages: "" or "reverso.".
inline std::string prefijo_clave(Cara cara) {
    return cara == Cara::reverso ? std::string(CLAVE_REVERSO) + "." : std::string();
}

// A field as messages name it: "'CALL'" on the front, "'CALL' del reverso"
// on the back.
inline std::string campo_en_cara(std::string_view clave, Cara cara) {
    return "'" + std::string(clave) + "'" + (cara == Cara::reverso ? " del reverso" : "");
}

}  // namespace cards
