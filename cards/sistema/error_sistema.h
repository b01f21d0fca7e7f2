#pragma once
// Why the system refused a file operation, in the user's language: one
// Spanish wording for each cause (permission, missing, full disk, in use,
// ...), whatever language the system speaks. Each text is the end of a
// sentence, lower case and with its full stop, so that it follows a colon
// and another sentence may follow it: "No se pudo escribir 'x.pdf': el disco
// está lleno. El log no se ha tocado."

#include <string>
#include <system_error>

class QFileDevice;

namespace cards {

// The text for an error the standard library or the system reported.
std::string texto_error_sistema(const std::error_code& ec);

// The text for a QFile call that has just failed: the system's own cause
// (`sistema`, from ultimo_error_sistema() read right after the call) when it
// left one, else a wording from Qt's kind of error.
std::string texto_error_archivo(const QFileDevice& archivo, const std::error_code& sistema);

}  // namespace cards
