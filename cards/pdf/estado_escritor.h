#pragma once
// What a PDF document being written holds: its font and text, its pages on
// their way to the file, and the fonts and images its pages share. The
// writer's calls are in escritor_pdf.cpp; the page pipeline in
// paginas_escritor.cpp; the shared resources and the document's end in
// recursos_escritor.cpp.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/compresor.h"
#include "pdf/contenido.h"
#include "pdf/escritor_pdf.h"
#include "pdf/estructura.h"
#include "pdf/fuentes_incrustadas.h"
#include "pdf/salida.h"
#include "pdf/textos_preparados.h"
#include "sistema/archivo_nuevo.h"

namespace cards::pdf {

// Coordinates are written through a float and clamped to this range.
inline constexpr double COORDENADA_MAX_PT = 32767;
// A string operand holds at most this many bytes; longer text goes in
// pieces, each one starting where the last ended.
inline constexpr std::size_t TEXTO_MAX_BYTES = 65535;
// Pages drawn ahead of the compressor thread, at most.
inline constexpr std::size_t MAX_PAGINAS_EN_COLA = 256;

inline bool coordenada_valida(double v) { return std::isfinite(v); }
inline double a_pdf(double v) { return std::clamp(v, -COORDENADA_MAX_PT, COORDENADA_MAX_PT); }

}  // namespace cards::pdf

namespace cards {

// ---- The document ----------------------------------------------------------
//
// Each page goes into the file as soon as its content is deflated, so a long
// document never waits in memory: nothing of a page is kept but its object
// number and offset. The fonts and images every page shares are written once,
// after the last page, with the page tree, the catalog and the
// cross-reference table.

struct EscritorPdf::Estado {
    // Set by the first failure (or by saving); every later call throws it.
    std::string fallo;
    bool cerrado = false;

    std::string ruta;  // where the document goes, UTF-8
    float ancho = 0;
    float alto = 0;
    bool pagina_abierta = false;
    std::filesystem::path carpeta_fuentes;
    // The font set for text: standard, or embedded (and then `fuente` is
    // -1).
    int fuente = -1;
    std::shared_ptr<const pdf::CaraFuente> cara;
    bool con_fuente = false;
    std::string nombre_fuente;
    float tamano = 0;
    std::size_t terminadas = 0;

    std::array<bool, FUENTES_ESTANDAR.size()> fuentes_usadas{};
    // Embedded fonts in the order first drawn; the k-th is resource
    // F(15+k), after the standard ones.
    std::vector<std::unique_ptr<pdf::FuenteDocumento>> incrustadas;
    std::vector<pdf::Contenido::Glifo> glifos;
    std::vector<std::shared_ptr<const ImagenPdf>> imagenes;
    std::string texto;  // reused for every conversion
    std::u32string sin_glifo;  // of the last text drawn
    pdf::TextosPreparados textos;
    pdf::Contenido contenido;
    std::vector<unsigned char> comprimido;
    pdf::Compresor deflactor;
    // From the second page on, pages are deflated on another thread; this
    // many have been handed to it and not yet written.
    std::unique_ptr<pdf::CompresorPaginas> compresor;
    std::size_t en_compresor = 0;

    // The file: written under a temporary name beside the destination and
    // put in its place once complete, so a failure leaves the old one intact.
    std::optional<ArchivoNuevo> archivo;
    pdf::Salida salida;
    pdf::Estructura estructura;
    std::string cabeza;  // reused for every object's text

    ~Estado() { compresor.reset(); }

    [[noreturn]] void fallar(std::string mensaje) {
        fallo = std::move(mensaje);
        compresor.reset();
        en_compresor = 0;
        pagina_abierta = false;
        imagenes.clear();
        archivo.reset();
        estructura = pdf::Estructura();
        throw ErrorPdf(fallo);
    }

    void exigir_vivo() const {
        if (!fallo.empty()) throw ErrorPdf(fallo);
        if (cerrado) throw ErrorPdf("El documento PDF ya se guardó y no admite más cambios.");
    }

    // Runs one operation of the document; its first failure becomes the
    // document's.
    template <class F>
    auto proteger(F&& f) {
        exigir_vivo();
        try {
            return f();
        } catch (const ErrorPdf& e) {
            fallar(e.what());
        } catch (const std::bad_alloc&) {
            fallar("No se pudo componer el PDF: no hay memoria suficiente.");
        }
    }

    // The compressor's only failure is memory it could not get.
    [[noreturn]] void fallar_compresion(std::string_view operacion) {
        fallar(std::string(operacion) + ": no hay memoria suficiente para comprimir la página.");
    }

    [[noreturn]] void fallar_guardado(std::string_view razon) {
        fallar("No se pudo guardar el PDF «" + ruta + "»: " + std::string(razon));
    }

    void comprobar_salida() {
        if (salida.fallo()) fallar_guardado(salida.razon());
    }

    void asegurar_pagina() {
        if (pagina_abierta) return;
        pagina_abierta = true;
        contenido.empezar();
    }

    // ---- Text (escritor_pdf.cpp) ----

    using TextoListo = pdf::TextosPreparados::TextoListo;
    // The text object starts at (x, y) before the first run; later runs go
    // on where the last one ended.
    void empezar_tramo(std::uint32_t recurso, double x, double y, bool& movido);
    // Draws `codigos`, already in the encoding of standard font i.
    void dibujar_codigos(int i, const std::string& t, double x, double y, bool& movido);
    void dibujar_listo(const TextoListo& listo, double x, double y);

    // ---- The file (paginas_escritor.cpp) ----

    // Opens the temporary file beside the destination and writes the header.
    void abrir();
    // Writes a finished page and its deflated content.
    void escribir_pagina(const std::vector<unsigned char>& bytes);
    // Hands the page's content to be deflated, at its end.
    void cerrar_contenido(std::string_view operacion);
    // Writes the deflated pages that are ready (all of them when `todas`).
    void escribir_listas(bool todas, std::string_view operacion);
    // Writes the oldest page the compressor has; false when its bytes are
    // not ready and `esperar` is false.
    bool escribir_una(std::string_view operacion, bool esperar = true);

    // ---- Completing the document (recursos_escritor.cpp) ----

    // The shared resources, after the fonts and images they name.
    void escribir_recursos();
    // Everything after the last page.
    void completar();
};

}  // namespace cards
