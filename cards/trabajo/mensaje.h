#pragma once
// What a job tells the user, as the core reports it: the shell shows it (a
// dialog in the program, a line on stderr in the batch command).

#include <string>

namespace cards {

enum class TipoMensaje { error, aviso, info };

struct Mensaje {
    TipoMensaje tipo = TipoMensaje::info;
    std::string titulo;
    std::string texto;
    friend bool operator==(const Mensaje&, const Mensaje&) = default;
};

}  // namespace cards
