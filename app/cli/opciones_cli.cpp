#include "opciones_cli.h"

#include <utility>

namespace app {

OpcionesCli leer_opciones(const std::vector<std::string>& argumentos) {
    OpcionesCli r;
    r.hoja = cards::leer_opciones_hoja(argumentos);
    for (const std::string& a : r.hoja.resto)
        if (a == "-h" || a == "--help") {
            r.ayuda = true;
            return r;
        }
    OpcionesColaLeidas cola = leer_opciones_cola(r.hoja.resto);
    r.cola = std::move(cola.opciones);
    r.resto = std::move(cola.resto);
    return r;
}

}  // namespace app
