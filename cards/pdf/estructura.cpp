/*
 * Hands out the PDF's object numbers, notes the output offset where each object begins, and from
 * these writes the page tree, the cross-reference table and the trailer. Pages take numbers as
 * they come and are gathered in leaf nodes, held in memory because their counts and parents are
 * settled only at the end. escribir_arbol may still take new numbers, so it has to run before
 * escribir_final, which lists every number handed out.
 */
#include "pdf/estructura.h"

#include <cstring>

#include "pdf/error_pdf.h"
#include "pdf/salida.h"
#include "pdf/sintaxis.h"

namespace cards::pdf {

namespace {
// Kids per node of the page tree, well under the 8191 elements that viewers
// accept in one array.
constexpr std::size_t PAGINAS_POR_NODO = 1024;
// Viewers accept object numbers up to 8,388,607.
constexpr std::size_t MAX_OBJETOS = 8'000'000;
}  // namespace

Estructura::Estructura() : posiciones_(INFO + 1, 0) {}

std::uint32_t Estructura::nuevo_numero() {
    // Far below what a reference may carry; a document this large would
    // have more pages than any viewer opens.
    if (posiciones_.size() >= MAX_OBJETOS) throw ErrorPdf("El PDF tendría demasiadas páginas.");
    // The index is the object number: the constructor fills 0 to 4, so the first call returns 5.
    posiciones_.push_back(0);
    return static_cast<std::uint32_t>(posiciones_.size() - 1);
}

void Estructura::empezar_objeto(const Salida& salida, std::uint32_t numero, std::string& cabeza) {
    // The offset is read now, so the text in `cabeza` must be the very next thing written to
    // `salida`.
    posiciones_[numero] = salida.escritos();
    cabeza.clear();
    anadir_entero(cabeza, numero);
    cabeza += " 0 obj\012";
}

Estructura::Pagina Estructura::nueva_pagina() {
    // Page 1025 finds the last leaf holding 1024 kids and opens another.
    if (hojas_.empty() || hojas_.back().hijos.size() == PAGINAS_POR_NODO) {
        Nodo n;
        n.numero = nuevo_numero();
        n.hijos.reserve(PAGINAS_POR_NODO);
        hojas_.push_back(std::move(n));
    }
    Pagina p;
    p.numero = nuevo_numero();
    p.contenido = nuevo_numero();
    Nodo& hoja = hojas_.back();
    p.padre = hoja.numero;
    hoja.hijos.push_back(p.numero);
    ++hoja.paginas;
    return p;
}

void Estructura::escribir_nodo(Salida& salida, const Nodo& n) {
    empezar_objeto(salida, n.numero, cabeza_);
    std::string& c = cabeza_;
    c += "<<\012/Type /Pages\012";
    if (n.numero != RAIZ) {
        c += "/Parent ";
        anadir_referencia(c, n.padre);
        c += '\012';
    }
    c += "/Kids [ ";
    for (std::uint32_t h : n.hijos) {
        anadir_referencia(c, h);
        c += ' ';
    }
    c += "]\012/Count ";
    anadir_entero(c, n.paginas);
    c += "\012>>\012endobj\012";
    salida.escribir(c);
}

void Estructura::escribir_arbol(Salida& salida) {
    // Levels above the leaves until one fits in the root.
    std::vector<std::vector<Nodo>> niveles;
    niveles.push_back(std::move(hojas_));
    hojas_.clear();
    // Every level is numbered and linked before anything is written, since a node's text names its
    // parent. With 2,000,000 pages there are 1954 leaves, too many for the root, so a level of 2
    // nodes goes between.
    while (niveles.back().size() > PAGINAS_POR_NODO) {
        std::vector<Nodo> arriba;
        auto& abajo = niveles.back();
        for (std::size_t i = 0; i < abajo.size(); ++i) {
            if (i % PAGINAS_POR_NODO == 0) {
                arriba.emplace_back();
                arriba.back().numero = nuevo_numero();
            }
            abajo[i].padre = arriba.back().numero;
            arriba.back().hijos.push_back(abajo[i].numero);
            arriba.back().paginas += abajo[i].paginas;
        }
        niveles.push_back(std::move(arriba));
    }
    // Nodes of the top level keep their default parent, RAIZ, so only the root's kids and count
    // are filled in here.
    Nodo raiz;
    raiz.numero = RAIZ;
    for (const Nodo& n : niveles.back()) {
        raiz.hijos.push_back(n.numero);
        raiz.paginas += n.paginas;
    }
    for (const auto& nivel : niveles)
        for (const Nodo& n : nivel) escribir_nodo(salida, n);
    escribir_nodo(salida, raiz);
}

void Estructura::escribir_final(Salida& salida) {
    // One line of exactly 20 bytes per object.
    const std::uint64_t inicio = salida.escritos();
    std::string& c = cabeza_;
    c = "xref\0120 ";
    anadir_entero(c, posiciones_.size());
    c += "\0120000000000 65535 f\015\012";
    for (std::size_t i = 1; i < posiciones_.size(); ++i) {
        char linea[20];
        std::uint64_t v = posiciones_[i];
        // The offset field has exactly ten digits, padded with zeros: 1234 becomes 0000001234.
        if (v > 9'999'999'999ULL) throw ErrorPdf("El PDF sería demasiado grande (más de 9 GB).");
        for (int k = 9; k >= 0; --k) {
            linea[k] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        std::memcpy(linea + 10, " 00000 n\015\012", 10);
        c.append(linea, 20);
        // Writing a piece moves the output's count on, which is why `inicio` was read before the
        // table began.
        if (c.size() >= Salida::TROZO) {
            salida.escribir(c);
            c.clear();
        }
    }
    c += "trailer\012<<\012/Root ";
    anadir_referencia(c, CATALOGO);
    c += "\012/Info ";
    anadir_referencia(c, INFO);
    c += "\012/Size ";
    anadir_entero(c, posiciones_.size());
    c += "\012>>\012startxref\012";
    anadir_entero(c, inicio);
    c += "\012%%EOF\012";
    salida.escribir(c);
}

}  // namespace cards::pdf
