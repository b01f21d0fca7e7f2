/*
 * Turns a font name into either a standard font's index or a face to embed, and measures text with
 * the result; a resolved font has just one of the two, and medir chooses its path by the index.
 */
#include "pdf/fuente_resuelta.h"

#include <string>
#include <utility>

#include "pdf/error_pdf.h"
#include "pdf/fuentes_estandar.h"
#include "pdf/fuentes_estandar_pdf.h"
#include "pdf/fuentes_incrustadas.h"
#include "pdf/tramos.h"

namespace cards::pdf {

namespace {

std::string lista_fuentes() {
    std::string s;
    for (auto f : FUENTES_ESTANDAR) {
        if (!s.empty()) s += ", ";
        s += f;
    }
    return s;
}

std::string mensaje_fuente_desconocida(std::string_view nombre) {
    return "La fuente «" + std::string(nombre) +
           "» no está disponible para el PDF. Use una de las 14 fuentes estándar (" + lista_fuentes() +
           "), una familia de fuentes instalada o la ruta de un archivo .ttf, .otf o .ttc.";
}

}  // namespace

FuenteResuelta resolver_fuente(std::string_view nombre, const std::filesystem::path& carpeta) {
    // Standard names are tried first, so an installed family of the same name is never reached.
    if (const int i = indice_estandar(nombre); i >= 0) return {i, nullptr};
    std::shared_ptr<const CaraFuente> cara;
    try {
        cara = cara_por_nombre(nombre, carpeta);
    } catch (const FuenteInutil& e) {
        throw ErrorPdf("La fuente «" + std::string(nombre) + "» " + e.what());
    }
    if (!cara) throw ErrorPdf(mensaje_fuente_desconocida(nombre));
    return {-1, std::move(cara)};
}

double medir(std::string_view texto, const FuenteResuelta& f, double tamano) {
    if (f.estandar >= 0) {
        std::string codigos;
        std::u32string falta;
        convertir_estandar(texto, f.estandar, codigos, &falta);
        // Widths are in thousandths of the letter size: 2500 at 12 points gives 30. A single
        // character the font lacks sends the whole text to the path below, measured in runs.
        if (falta.empty()) return static_cast<double>(ancho_estandar(f.estandar, codigos)) * tamano / 1000.0;
    }
    return ancho_tramos(cortar_en_tramos(texto, f.estandar, f.cara, nullptr)) * tamano / 1000.0;
}

}  // namespace cards::pdf
