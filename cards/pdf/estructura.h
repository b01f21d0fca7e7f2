#pragma once
// The file's structure: object numbers and their offsets, the page tree, the
// cross-reference table and the trailer. A page goes into the file as soon as
// it is finished; only its object number stays, in its node of the tree.

#include <cstdint>
#include <string>
#include <vector>

namespace cards::pdf {

class Salida;

class Estructura {
public:
    // Objects every document has, numbered first.
    static constexpr std::uint32_t RECURSOS = 1;  // the resources all pages share
    static constexpr std::uint32_t CATALOGO = 2;
    static constexpr std::uint32_t RAIZ = 3;      // the page tree's root
    static constexpr std::uint32_t INFO = 4;

    Estructura();

    // A new object number. Throws ErrorPdf when the document would hold more
    // objects than viewers accept.
    std::uint32_t nuevo_numero();
    // Notes that object `numero` starts at the output's current offset and
    // puts its "n 0 obj" line in `cabeza`.
    void empezar_objeto(const Salida& salida, std::uint32_t numero, std::string& cabeza);

    // Numbers for a new page: the page, its content stream and its node.
    struct Pagina {
        std::uint32_t numero = 0;
        std::uint32_t contenido = 0;
        std::uint32_t padre = 0;
    };
    Pagina nueva_pagina();

    // Writes the page tree's nodes, its root included.
    void escribir_arbol(Salida& salida);
    // Writes the cross-reference table and the trailer: the last bytes.
    void escribir_final(Salida& salida);

private:
    struct Nodo {
        std::uint32_t numero = 0;
        std::uint32_t padre = RAIZ;
        std::uint64_t paginas = 0;
        std::vector<std::uint32_t> hijos;
    };
    void escribir_nodo(Salida& salida, const Nodo& n);

    // Offset of each object, by number (0 is never used).
    std::vector<std::uint64_t> posiciones_;
    // Nodes of the page tree's lowest level, each with its pages' numbers.
    std::vector<Nodo> hojas_;
    std::string cabeza_;
};

}  // namespace cards::pdf
