/*
 * Splits the batch command's arguments by passing them through a chain of readers: sheet, then
 * queue, then images, each working on what the one before left over. An entity request or a
 * request for help ends the chain early.
 */
#include "opciones_cli.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "sistema/texto.h"

namespace app {

namespace {

constexpr std::string_view OPCION_ENTIDAD = "--entidad";

}  // namespace

OpcionesCli leer_opciones(const std::vector<std::string>& argumentos) {
    OpcionesCli r;
    // --entidad CALL goes alone; a call never starts with "-".
    if (const auto e = std::find(argumentos.begin(), argumentos.end(), OPCION_ENTIDAD); e != argumentos.end()) {
        const auto valor = e + 1;
        // The end is tested before valor is dereferenced, and front() is reached only when the
        // value is not blank.
        if (valor == argumentos.end() || cards::recortar(*valor).empty() || valor->front() == '-')
            throw cards::ErrorUso("falta el indicativo de --entidad");
        if (argumentos.size() != 2) throw cards::ErrorUso("--entidad no va con otras opciones");
        r.entidad = std::string(cards::recortar(*valor));
        return r;
    }
    r.hoja = cards::leer_opciones_hoja(argumentos);
    for (const std::string& a : r.hoja.resto)
        if (a == "-h" || a == "--help") {
            r.ayuda = true;
            return r;
        }
    OpcionesColaLeidas cola = leer_opciones_cola(r.hoja.resto);
    r.cola = std::move(cola.opciones);
    // Takes the queue reader's remainder, not the original arguments, so options already consumed
    // are not seen again.
    OpcionesImagenesLeidas imagenes = leer_opciones_imagenes(cola.resto);
    r.imagenes = std::move(imagenes.opciones);
    r.resto = std::move(imagenes.resto);
    // Images are cards of their own size: never on sheets.
    if (r.imagenes.carpeta && r.hoja.eleccion)
        throw cards::ErrorUso("--imagenes no va con --hoja ni --etiquetas: cada imagen es una tarjeta");
    return r;
}

}  // namespace app
