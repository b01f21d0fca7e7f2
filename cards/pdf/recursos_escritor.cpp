// What every page shares, written once after the last page: the fonts and
// images, the resource dictionary, the page tree, the catalog and the
// cross-reference table.
#include "pdf/estado_escritor.h"

#include "pdf/fuentes_estandar.h"
#include "pdf/imagenes.h"
#include "pdf/sintaxis.h"

namespace cards {

using pdf::anadir_entero;
using pdf::anadir_real;
using pdf::anadir_referencia;

// The shared resources, after the fonts and images they name.
void EscritorPdf::Estado::escribir_recursos() {
    // Indexed like fuentes_usadas. Unused fonts keep 0 and are skipped by the same test in both
    // loops, so that 0 is never written as a reference.
    std::array<std::uint32_t, FUENTES_ESTANDAR.size()> fuentes{};
    std::string& c = cabeza;
    for (std::size_t i = 0; i < fuentes.size(); ++i) {
        if (!fuentes_usadas[i]) continue;
        fuentes[i] = estructura.nuevo_numero();
        estructura.empezar_objeto(salida, fuentes[i], c);
        pdf::anadir_diccionario_estandar(c, static_cast<int>(i));
        c += "\012endobj\012";
        salida.escribir(c);
    }
    pdf::Compresor compresor_imagenes(pdf::NIVEL_RECURSOS);
    std::vector<std::uint32_t> numeros_incrustadas;
    // Each number is kept in the order of incrustadas, since the position decides the font's name
    // in the dictionary below.
    for (const auto& f : incrustadas) {
        numeros_incrustadas.push_back(estructura.nuevo_numero());
        f->escribir(numeros_incrustadas.back(), estructura, salida, compresor_imagenes);
    }
    std::vector<std::uint32_t> numeros_imagen;
    for (const auto& img : imagenes)
        numeros_imagen.push_back(pdf::escribir_imagen(*img, estructura, salida, compresor_imagenes));

    // Pages already written refer to this fixed number. The object itself can wait until the
    // numbers of all fonts and images are known.
    estructura.empezar_objeto(salida, pdf::Estructura::RECURSOS, c);
    c += "<<\012/ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ]\012";
    bool alguna = false;
    for (std::size_t i = 0; i < fuentes.size(); ++i) {
        if (!fuentes_usadas[i]) continue;
        // Whichever loop meets the first font opens the dictionary, and it is closed only if
        // opened, so a document without fonts gets no /Font entry.
        if (!alguna) c += "/Font <<\012";
        alguna = true;
        c += "/F";
        anadir_entero(c, i + 1);
        c += ' ';
        anadir_referencia(c, fuentes[i]);
        c += '\012';
    }
    for (std::size_t k = 0; k < numeros_incrustadas.size(); ++k) {
        if (!alguna) c += "/Font <<\012";
        alguna = true;
        c += "/F";
        // Embedded fonts are numbered after the whole standard table, used or not: if the table
        // had 14 entries, the first embedded one would be /F15. Unused standard fonts therefore
        // shift no names.
        anadir_entero(c, fuentes.size() + k + 1);
        c += ' ';
        anadir_referencia(c, numeros_incrustadas[k]);
        c += '\012';
    }
    if (alguna) c += ">>\012";
    if (!numeros_imagen.empty()) {
        c += "/XObject <<\012";
        for (std::size_t i = 0; i < numeros_imagen.size(); ++i) {
            c += "/X";
            // Names follow the order of imagenes, starting at /X1 for index 0.
            anadir_entero(c, i + 1);
            c += ' ';
            anadir_referencia(c, numeros_imagen[i]);
            c += '\012';
        }
        c += ">>\012";
    }
    c += ">>\012endobj\012";
    salida.escribir(c);
}

// Everything after the last page.
void EscritorPdf::Estado::completar() {
    estructura.escribir_arbol(salida);
    escribir_recursos();
    std::string& c = cabeza;
    // Cards must print at their real size, never fitted to the sheet.
    estructura.empezar_objeto(salida, pdf::Estructura::CATALOGO, c);
    c += "<<\012/Type /Catalog\012/Pages ";
    anadir_referencia(c, pdf::Estructura::RAIZ);
    c += "\012/ViewerPreferences << /PrintScaling /None >>\012>>\012endobj\012";
    salida.escribir(c);
    estructura.empezar_objeto(salida, pdf::Estructura::INFO, c);
    c += "<<\012/Creator (VELCARTA)\012/Producer (VELCARTA)\012>>\012endobj\012";
    salida.escribir(c);
    // Comes after every other object, because the cross-reference table needs their positions.
    estructura.escribir_final(salida);
    // Pushes out what is still buffered before the check, so that a failure in this last write is
    // noticed too.
    salida.vaciar();
    comprobar_salida();
}

}  // namespace cards
