// The page pipeline: each page's content deflated (on another thread from
// the second page on) and written to the file as soon as it is ready.
#include "pdf/estado_escritor.h"

#include "pdf/sintaxis.h"
#include "sistema/rutas.h"

namespace cards {

using pdf::anadir_entero;
using pdf::anadir_real;
using pdf::anadir_referencia;
using pdf::MAX_PAGINAS_EN_COLA;

// Opens the temporary file beside the destination and writes the header:
// the version, then bytes above 127 so that the file is taken as binary.
void EscritorPdf::Estado::abrir() {
    try {
        archivo.emplace(ruta_desde_utf8(ruta));
    } catch (const ErrorArchivo& e) {
        fallar_guardado(e.what());
    }
    salida.empezar(*archivo);
    salida.escribir("%PDF-1.4\012%\267\276\255\252\012");
    comprobar_salida();
}

// Writes a finished page and its deflated content.
void EscritorPdf::Estado::escribir_pagina(const std::vector<unsigned char>& bytes) {
    if (!archivo) abrir();
    const auto p = estructura.nueva_pagina();
    std::string& c = cabeza;
    estructura.empezar_objeto(salida, p.numero, c);
    c += "<<\012/Type /Page\012/Parent ";
    anadir_referencia(c, p.padre);
    c += "\012/MediaBox [ 0 0 ";
    anadir_real(c, ancho);
    c += ' ';
    anadir_real(c, alto);
    c += " ]\012/Resources ";
    anadir_referencia(c, pdf::Estructura::RECURSOS);
    c += "\012/Contents ";
    anadir_referencia(c, p.contenido);
    c += "\012>>\012endobj\012";
    salida.escribir(c);

    estructura.empezar_objeto(salida, p.contenido, c);
    c += "<<\012/Length ";
    anadir_entero(c, bytes.size());
    c += "\012/Filter /FlateDecode\012>>\012stream\015\012";
    salida.escribir(c);
    salida.escribir(bytes.data(), bytes.size());
    salida.escribir("\012endstream\012endobj\012");
    comprobar_salida();
}

// Hands the page's content to be deflated: at once for the first page,
// on the compressor thread for later ones. Called once per page, at its
// end.
void EscritorPdf::Estado::cerrar_contenido(std::string_view operacion) {
    pagina_abierta = false;
    std::string crudo = contenido.terminar();
    if (terminadas == 0) {
        if (!deflactor.deflactar(crudo, comprimido)) fallar_compresion(operacion);
        escribir_pagina(comprimido);
        return;
    }
    if (!compresor) compresor = std::make_unique<pdf::CompresorPaginas>();
    compresor->encolar(std::move(crudo));
    ++en_compresor;
    escribir_listas(false, operacion);
    // A slower compressor holds the drawing back instead of letting raw
    // pages pile up in memory.
    while (en_compresor > MAX_PAGINAS_EN_COLA) escribir_una(operacion);
}

// Writes the deflated pages that are ready (all of them when `todas`).
void EscritorPdf::Estado::escribir_listas(bool todas, std::string_view operacion) {
    while (en_compresor > 0 && escribir_una(operacion, todas)) {
    }
}

// Writes the oldest page the compressor has; false when its bytes are
// not ready and `esperar` is false.
bool EscritorPdf::Estado::escribir_una(std::string_view operacion, bool esperar) {
    pdf::CompresorPaginas::Pagina r;
    if (!compresor->siguiente(esperar, r)) return false;
    if (!r.bien) fallar_compresion(operacion);
    --en_compresor;
    escribir_pagina(r.bytes);
    return true;
}

}  // namespace cards
