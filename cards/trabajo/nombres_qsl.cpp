#include "trabajo/nombres_qsl.h"

#include <algorithm>

#include "sistema/nombres_archivo.h"
#include "sistema/texto.h"

namespace cards {

namespace {

// Long enough for any call sign, short enough for every file system.
constexpr std::size_t MAX_BYTES_RAIZ = 120;

}  // namespace

std::string raiz_nombre_qsl(std::string_view call) {
    std::string raiz = mayusculas(recortar(call));
    if (raiz.empty()) return "SIN_CALL";

    // Characters a Windows file name may not hold, and separators, become "_"
    // so that the document always lands directly in the output folder.
    for (char& c : raiz) {
        if (caracter_prohibido(c) || c == ' ') c = '_';
    }
    if (raiz.size() > MAX_BYTES_RAIZ) {
        std::size_t corte = MAX_BYTES_RAIZ;
        while (corte > 0 && (static_cast<unsigned char>(raiz[corte]) & 0xC0) == 0x80) --corte;
        raiz.resize(corte);
    }
    // Windows drops trailing dots and spaces from file names.
    for (auto it = raiz.rbegin(); it != raiz.rend() && (*it == '.' || *it == ' '); ++it) *it = '_';

    // Device names stay devices whatever extension follows them.
    if (es_nombre_de_dispositivo(raiz)) raiz.insert(std::min(raiz.find('.'), raiz.size()), "_");
    return raiz;
}

std::string NombresQsl::siguiente(const Qso& primero) {
    const std::string raiz = raiz_nombre_qsl(primero.get("CALL"));
    long long& n = contador_[raiz];
    // Another stem may have given this name already: "KB1EFS_2" is a stem
    // of its own and KB1EFS's second card.
    for (;;) {
        ++n;
        std::string nombre = n == 1 ? raiz + ".pdf" : raiz + "_" + std::to_string(n) + ".pdf";
        if (dados_.insert(mayusculas(nombre)).second) return nombre;
    }
}

}  // namespace cards
