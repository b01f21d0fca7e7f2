/*
 * Separates the image options from the rest of a command's arguments in one pass, then checks the
 * combinations that depend on the whole list. Each recognised name consumes the argument after it
 * as its value. Anything else goes to resto unchanged, for the caller to read. A bad value stops
 * the reading at once with cards::ErrorUso, so a result that is returned has passed all the
 * checks.
 */
#include "opciones_imagenes.h"

#include <charconv>
#include <set>
#include <string_view>

#include "sistema/texto.h"

namespace app {

const char* const AYUDA_IMAGENES =
    "Una imagen por tarjeta (en vez de PDF):\n"
    "  --imagenes CARPETA     una imagen por tarjeta, con el nombre del indicativo;\n"
    "                         el reverso de una tarjeta, con «_reverso» al final\n"
    "  --formato png|jpg      formato de las imágenes (png por defecto)\n"
    "  --ppp N                resolución en puntos por pulgada, de 72 a 1200\n"
    "                         (300 por defecto)\n"
    "  --calidad N            calidad JPEG, de 1 a 100 (90 por defecto)\n";

namespace {

constexpr std::string_view IMAGENES = "--imagenes";
constexpr std::string_view FORMATO = "--formato";
constexpr std::string_view PPP = "--ppp";
constexpr std::string_view CALIDAD = "--calidad";

// A whole number within [minimo, maximo], or nothing.
std::optional<int> entero(std::string_view texto, int minimo, int maximo) {
    texto = cards::recortar(texto);
    int n = 0;
    const auto [fin, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
    // from_chars stops at the first character that is not part of the number, so fin must reach
    // the end: "300dpi" stops after 300 and is refused. A number too large for int sets ec.
    if (ec != std::errc() || fin != texto.data() + texto.size() || n < minimo || n > maximo) return std::nullopt;
    return n;
}

}  // namespace

OpcionesImagenesLeidas leer_opciones_imagenes(const std::vector<std::string>& argumentos) {
    OpcionesImagenesLeidas r;
    OpcionesImagenesCli& o = r.opciones;
    // The views kept here point at the constants above, not at the arguments, so they stay valid
    // throughout.
    std::set<std::string_view> vistas;
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& a = argumentos[i];
        std::string_view nombre;
        for (std::string_view n : {IMAGENES, FORMATO, PPP, CALIDAD})
            if (a == n) nombre = n;
        if (nombre.empty()) {
            r.resto.push_back(a);
            continue;
        }
        // insert reports false for a name already seen, which catches a repeat even with the same
        // value.
        if (!vistas.insert(nombre).second) throw cards::ErrorUso(a + " aparece dos veces");
        if (i + 1 >= argumentos.size()) throw cards::ErrorUso("falta el valor de " + a);
        // The value is taken whatever it looks like: in "--ppp --formato", "--formato" is the
        // value and fails as a number.
        const std::string& valor = argumentos[++i];
        if (nombre == IMAGENES) {
            if (valor.empty()) throw cards::ErrorUso("--imagenes: falta la carpeta");
            o.carpeta = valor;
        } else if (nombre == FORMATO) {
            const std::string f = cards::mayusculas(cards::recortar(valor));
            if (f == "PNG")
                o.imagen.formato = cards::FormatoImagen::png;
            else if (f == "JPG" || f == "JPEG")
                o.imagen.formato = cards::FormatoImagen::jpeg;
            else
                throw cards::ErrorUso("--formato: «" + valor + "» no es un formato; usa png o jpg");
        } else if (nombre == PPP) {
            const auto n = entero(valor, cards::PPP_MIN, cards::PPP_MAX);
            if (!n) throw cards::ErrorUso("--ppp: «" + valor + "» no es una resolución de 72 a 1200");
            o.imagen.ppp = *n;
        } else {
            const auto n = entero(valor, cards::CALIDAD_MIN, cards::CALIDAD_MAX);
            if (!n) throw cards::ErrorUso("--calidad: «" + valor + "» no es una calidad de 1 a 100");
            o.imagen.calidad = *n;
        }
    }
    // Checked after the loop so that --ppp may come before --imagenes.
    if (!o.carpeta)
        for (std::string_view n : {FORMATO, PPP, CALIDAD})
            if (vistas.count(n)) throw cards::ErrorUso(std::string(n) + " va con --imagenes");
    if (vistas.count(CALIDAD) && o.imagen.formato != cards::FormatoImagen::jpeg)
        throw cards::ErrorUso("--calidad va con --formato jpg");
    return r;
}

}  // namespace app
