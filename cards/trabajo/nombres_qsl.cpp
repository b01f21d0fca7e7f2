#include "trabajo/nombres_qsl.h"

#include <algorithm>
#include <utility>

#include "sistema/nombres_archivo.h"
#include "sistema/rutas.h"
#include "sistema/texto.h"

namespace cards {

namespace {

// Long enough for any call sign, short enough for every file system.
constexpr std::size_t MAX_BYTES_RAIZ = 120;

constexpr std::string_view SUFIJO_REVERSO = "_reverso";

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

NombresQsl::NombresQsl(std::string extension, bool con_reverso)
    : extension_(std::move(extension)), con_reverso_(con_reverso) {}

std::string NombresQsl::siguiente(const Qso& primero) {
    const std::string raiz = raiz_nombre_qsl(primero.get("CALL"));
    long long& n = contador_[raiz];
    // Another stem may have given this name already: "KB1EFS_2" is a stem
    // of its own and KB1EFS's second card.
    for (;;) {
        ++n;
        const std::string base = n == 1 ? raiz : raiz + "_" + std::to_string(n);
        const std::string nombre = mayusculas(base + extension_);
        if (dados_.count(nombre)) continue;
        if (con_reverso_) {
            const std::string reverso = mayusculas(base + std::string(SUFIJO_REVERSO) + extension_);
            if (dados_.count(reverso)) continue;
            dados_.insert(reverso);
        }
        dados_.insert(nombre);
        return base + extension_;
    }
}

std::filesystem::path ruta_pagina_imagen(const std::filesystem::path& tarjeta, std::size_t pagina) {
    if (pagina == 0) return tarjeta;
    std::string sufijo(SUFIJO_REVERSO);
    if (pagina > 1) sufijo += "_" + std::to_string(pagina + 1);
    std::filesystem::path ruta = tarjeta;
    ruta.replace_filename(ruta_desde_utf8(ruta_a_utf8(tarjeta.stem()) + sufijo + ruta_a_utf8(tarjeta.extension())));
    return ruta;
}

}  // namespace cards
