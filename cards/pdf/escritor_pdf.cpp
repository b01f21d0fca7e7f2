/*
 * Draws text, images, lines and fills onto the pages of one PDF and saves it. A drawing call
 * checks its values, makes sure a page is open and passes the work to the content stream in the
 * shared state e_. Callers draw, call terminar_pagina after each page and guardar at the end; text
 * needs fijar_fuente first. Text that fits its standard font is encoded directly, while other text
 * is prepared as runs, each with its own font, drawn one after another from a single starting
 * point. The free functions at the end measure text and look up fonts without a document.
 */
#include "pdf/escritor_pdf.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include "pdf/estado_escritor.h"
#include "pdf/fuente_resuelta.h"
#include "pdf/fuentes_estandar.h"
#include "pdf/fuentes_sistema.h"
#include "pdf/sintaxis.h"

namespace cards {

using pdf::a_pdf;
using pdf::coordenada_valida;
using pdf::COORDENADA_MAX_PT;
using pdf::medir;
using pdf::numero;
using pdf::resolver_fuente;
using pdf::TEXTO_MAX_BYTES;

// ---- Text ----

// The text object starts at (x, y) before the first run; later runs go
// on where the last one ended.
void EscritorPdf::Estado::empezar_tramo(std::uint32_t recurso, double x, double y, bool& movido) {
    // The font is requested before the move because mover and mover_seguido are what write it.
    // `movido` belongs to the caller and spans all runs of one text, so only the first run uses x
    // and y.
    contenido.fuente(recurso, tamano);
    if (!movido) contenido.mover(a_pdf(x), a_pdf(y));
    else contenido.mover_seguido();
    movido = true;
}

// Draws `codigos`, already in the encoding of standard font i.
void EscritorPdf::Estado::dibujar_codigos(int i, const std::string& t, double x, double y, bool& movido) {
    fuentes_usadas[static_cast<std::size_t>(i)] = true;
    // A piece whose glyphs have no width at all is left out.
    for (std::size_t desde = 0; desde < t.size(); desde += TEXTO_MAX_BYTES) {
        // One byte is one character here, so a cut may fall anywhere. With `movido` set by the
        // first piece, later ones continue after it.
        const std::size_t n = std::min(t.size() - desde, TEXTO_MAX_BYTES);
        if (pdf::ancho_estandar(i, std::string_view(t).substr(desde, n)) == 0) continue;
        // Every page shares the resources, where font i is named F(i+1).
        empezar_tramo(static_cast<std::uint32_t>(i) + 1, x, y, movido);
        contenido.mostrar(t.data() + desde, n);
    }
}

void EscritorPdf::Estado::dibujar_listo(const TextoListo& listo, double x, double y) {
    // Runs may switch between standard fonts and embedded ones; sharing this flag keeps them on
    // one line.
    bool movido = false;
    for (const auto& t : listo.tramos) {
        if (t.estandar >= 0) {
            dibujar_codigos(t.estandar, t.codigos, x, y, movido);
            continue;
        }
        if (t.glifos.empty()) continue;
        empezar_tramo(t.recurso, x, y, movido);
        // A long run goes in pieces, each starting where the last ended.
        constexpr std::size_t POR_PIEZA = TEXTO_MAX_BYTES / 2;
        // Each glyph takes two bytes, hence half the byte limit. `final` goes with the last piece
        // alone, since it belongs after the whole run.
        for (std::size_t desde = 0; desde < t.glifos.size(); desde += POR_PIEZA) {
            const std::size_t n = std::min(t.glifos.size() - desde, POR_PIEZA);
            contenido.mostrar_glifos(t.glifos.data() + desde, n, desde + n == t.glifos.size() ? t.final : 0.0f);
        }
    }
}

EscritorPdf::EscritorPdf(double ancho_pt, double alto_pt, std::string ruta_utf8) : e_(std::make_unique<Estado>()) {
    e_->ruta = std::move(ruta_utf8);
    const auto valido = [](double v) { return std::isfinite(v) && v >= PAGINA_MIN_PT && v <= PAGINA_MAX_PT; };
    if (!valido(ancho_pt) || !valido(alto_pt))
        e_->fallar("El tamaño de página " + numero(ancho_pt) + " × " + numero(alto_pt) +
                   " pt no es válido: cada lado debe medir entre 3 y 14400 puntos (de 1,06 a 5080 mm).");
    e_->ancho = static_cast<float>(ancho_pt);
    e_->alto = static_cast<float>(alto_pt);
}

EscritorPdf::~EscritorPdf() = default;

EscritorPdf::Imagen EscritorPdf::cargar_imagen(std::shared_ptr<const ImagenPdf> imagen) {
    return e_->proteger([&] {
        if (!imagen || (imagen->tipo == ImagenPdf::Tipo::jpeg && imagen->datos.empty()))
            throw ErrorPdf("No se pudo cargar la imagen: imagen no válida.");
        // The handle is the position in this list, which only grows until guardar empties it, so
        // earlier handles keep their meaning.
        e_->imagenes.push_back(std::move(imagen));
        return Imagen{e_->imagenes.size() - 1};
    });
}

EscritorPdf::Imagen EscritorPdf::cargar_imagen(const ImagenPdf& imagen) {
    return cargar_imagen(std::make_shared<const ImagenPdf>(imagen));
}

void EscritorPdf::dibujar_imagen(Imagen imagen, double x, double y, double ancho, double alto) {
    Estado& e = *e_;
    e.exigir_vivo();
    if (imagen.indice >= e.imagenes.size()) e.fallar("Imagen desconocida para este documento PDF.");
    if (!coordenada_valida(x) || !coordenada_valida(y) || !coordenada_valida(ancho) || !coordenada_valida(alto))
        e.fallar("No se puede dibujar una imagen con medidas no finitas.");
    e.asegurar_pagina();
    // Image resources are numbered from 1: handle 0 is drawn as /X1.
    e.contenido.imagen(imagen.indice + 1, a_pdf(x), a_pdf(y), a_pdf(ancho), a_pdf(alto));
}

namespace {
bool finitos(std::initializer_list<double> valores) {
    for (double v : valores)
        if (!std::isfinite(v)) return false;
    return true;
}
}  // namespace

void EscritorPdf::dibujar_linea(double x1, double y1, double x2, double y2, double grosor, double gris) {
    Estado& e = *e_;
    e.exigir_vivo();
    // std::clamp lets NaN through, so gris is tested here before it is limited; a finite grey of
    // 1.5 simply becomes 1.
    if (!finitos({x1, y1, x2, y2, grosor, gris}) || grosor < 0)
        e.fallar("No se puede dibujar una línea con medidas no finitas o grosor negativo.");
    e.asegurar_pagina();
    e.contenido.linea(a_pdf(x1), a_pdf(y1), a_pdf(x2), a_pdf(y2), std::min(grosor, COORDENADA_MAX_PT),
                      std::clamp(gris, 0.0, 1.0));
}

void EscritorPdf::dibujar_rectangulo(double x, double y, double ancho, double alto, double grosor, double gris) {
    Estado& e = *e_;
    e.exigir_vivo();
    if (!finitos({x, y, ancho, alto, grosor, gris}) || grosor < 0)
        e.fallar("No se puede dibujar un rectángulo con medidas no finitas o grosor negativo.");
    e.asegurar_pagina();
    e.contenido.rectangulo(a_pdf(x), a_pdf(y), a_pdf(ancho), a_pdf(alto), std::min(grosor, COORDENADA_MAX_PT),
                           std::clamp(gris, 0.0, 1.0));
}

void EscritorPdf::rellenar_rectangulos(std::span<const Rectangulo> rectangulos) {
    Estado& e = *e_;
    e.exigir_vivo();
    // All are checked before the path starts, so a bad one in the middle cannot leave a
    // half-written path on the page.
    for (const Rectangulo& r : rectangulos)
        if (!finitos({r.x, r.y, r.ancho, r.alto}))
            e.fallar("No se puede rellenar un rectángulo con medidas no finitas.");
    if (rectangulos.empty()) return;
    e.asegurar_pagina();
    e.contenido.empezar_relleno();
    for (const Rectangulo& r : rectangulos)
        e.contenido.rectangulo_relleno(a_pdf(r.x), a_pdf(r.y), a_pdf(r.ancho), a_pdf(r.alto));
    e.contenido.rellenar();
}

void EscritorPdf::rellenar_celdas(double x, double y, double celda, std::span<const TramoCeldas> tramos) {
    Estado& e = *e_;
    e.exigir_vivo();
    if (!finitos({x, y, celda}) || !(celda > 0)) e.fallar("No se pueden rellenar celdas con medidas no finitas.");
    // Returning here avoids both a page begun for nothing and a fill with no path.
    if (tramos.empty()) return;
    e.asegurar_pagina();
    e.contenido.empezar_relleno_celdas(a_pdf(x), a_pdf(y), std::min(celda, COORDENADA_MAX_PT));
    for (const TramoCeldas& t : tramos) e.contenido.celdas_rellenas(t.columna, t.fila, t.largo);
    e.contenido.rellenar();
}

void EscritorPdf::recortar(double x, double y, double ancho, double alto) {
    Estado& e = *e_;
    e.exigir_vivo();
    if (!finitos({x, y, ancho, alto})) e.fallar("No se puede recortar con medidas no finitas.");
    e.asegurar_pagina();
    e.contenido.recortar(a_pdf(x), a_pdf(y), a_pdf(ancho), a_pdf(alto));
}

void EscritorPdf::quitar_recorte() {
    e_->exigir_vivo();
    // Clips end with their page, as terminar closes the open ones, so with no page open there is
    // nothing to undo.
    if (e_->pagina_abierta) e_->contenido.quitar_recorte();
}

void EscritorPdf::transformar_paginas(double escala, double dx, double dy) {
    transformar_paginas(escala, escala, dx, dy);
}

void EscritorPdf::transformar_paginas(double escala_x, double escala_y, double dx, double dy) {
    Estado& e = *e_;
    e.exigir_vivo();
    const auto valida = [](double escala) { return escala > 0 && escala <= COORDENADA_MAX_PT; };
    if (!finitos({escala_x, escala_y, dx, dy}) || !valida(escala_x) || !valida(escala_y))
        e.fallar("La transformación de la página no es válida: la escala debe ser mayor que 0 y las medidas "
                 "finitas.");
    // The page already open keeps its transform, as empezar is what reads these values. With scale
    // 2 and dx 10, x = 5 lands at 20.
    e.contenido.transformar(escala_x, escala_y, a_pdf(dx), a_pdf(dy));
}

void EscritorPdf::fijar_carpeta_fuentes(std::filesystem::path carpeta) {
    e_->carpeta_fuentes = std::move(carpeta);
    // The resolved font came from the old folder. Forgetting it makes the next fijar_fuente look
    // again, and until then dibujar_texto refuses to write.
    e_->con_fuente = false;
}

const std::filesystem::path& EscritorPdf::carpeta_fuentes() const { return e_->carpeta_fuentes; }

void EscritorPdf::comprobar_fuente(std::string_view nombre, double tamano, const std::filesystem::path& carpeta) {
    resolver_fuente(nombre, carpeta);
    if (!(tamano > 0 && tamano <= LETRA_MAX_PT))
        throw ErrorPdf("El tamaño de letra " + numero(tamano) + " de la fuente «" + std::string(nombre) +
                       "» no es válido: debe ser mayor que 0 y no pasar de 600 puntos.");
}

void EscritorPdf::fijar_fuente(std::string_view nombre, double tamano) {
    e_->proteger([&] {
        // Fields set their font before each value: the last name is kept
        // resolved.
        if (!e_->con_fuente || nombre != e_->nombre_fuente) {
            // Everything that can fail comes before the first assignment, so a bad name or size
            // leaves the font fields as they were.
            comprobar_fuente(nombre, tamano, e_->carpeta_fuentes);
            auto f = resolver_fuente(nombre, e_->carpeta_fuentes);
            e_->fuente = f.estandar;
            e_->cara = std::move(f.cara);
            e_->nombre_fuente = nombre;
            e_->con_fuente = true;
        } else if (!(tamano > 0 && tamano <= LETRA_MAX_PT)) {
            // The name has already been resolved, so this runs only to throw the message about the
            // size.
            comprobar_fuente(nombre, tamano, e_->carpeta_fuentes);
        }
        e_->tamano = static_cast<float>(tamano);
    });
}

double EscritorPdf::ancho_texto(std::string_view texto, std::string_view fuente, double tamano) {
    return e_->proteger([&] {
        return medir(texto, resolver_fuente(fuente, e_->carpeta_fuentes), tamano);
    });
}

void EscritorPdf::dibujar_texto(double x, double y, std::string_view texto) {
    Estado& e = *e_;
    e.exigir_vivo();
    e.sin_glifo.clear();
    if (!coordenada_valida(x) || !coordenada_valida(y))
        e.fallar("No se puede escribir un texto en la posición (" + numero(x) + ", " + numero(y) +
                 "): las coordenadas deben ser números finitos.");
    // Empty text is accepted even with no font chosen, and begins no page; the coordinates have
    // been checked by then.
    if (texto.empty()) return;
    if (!e.con_fuente) e.fallar("No se puede escribir un texto sin haber elegido una fuente.");
    e.asegurar_pagina();
    e.sin_glifo.clear();
    e.proteger([&] {
        // Most text is all in its standard font's encoding: one conversion.
        if (e.fuente >= 0) {
            // With Helvetica, "José" is encoded whole and drawn at once. A Cyrillic letter has no
            // code there, lands in sin_glifo and sends the whole text to the slower path.
            pdf::convertir_estandar(texto, e.fuente, e.texto, &e.sin_glifo);
            if (e.sin_glifo.empty()) {
                bool movido = false;
                e.dibujar_codigos(e.fuente, e.texto, x, y, movido);
                return;
            }
            e.sin_glifo.clear();
        }
        const auto& listo = e.textos.preparar(texto, e.fuente, e.cara, e.incrustadas);
        e.sin_glifo = listo.sin_glifo;
        e.dibujar_listo(listo, x, y);
    });
}

// Describes the latest dibujar_texto alone, and the referenced text changes with the next call, so
// copy it to keep it.
const std::u32string& EscritorPdf::sin_glifo() const { return e_->sin_glifo; }

void EscritorPdf::terminar_pagina() {
    Estado& e = *e_;
    e.proteger([&] {
        // Ending a page on which nothing was drawn still makes a page, a blank one.
        e.asegurar_pagina();
        e.cerrar_contenido("No se pudo terminar la página");
        ++e.terminadas;
    });
}

std::size_t EscritorPdf::paginas_terminadas() const { return e_->terminadas; }

void EscritorPdf::guardar() {
    Estado& e = *e_;
    e.proteger([&] {
        // A page begun and not ended still goes in.
        if (e.pagina_abierta) e.cerrar_contenido("No se pudo componer el PDF");
        if (e.compresor) {
            // The pages still with the compressor belong ahead of the document's closing parts, so
            // all of them are waited for before it is let go.
            e.escribir_listas(true, "No se pudo componer el PDF");
            e.compresor.reset();
        }
        if (!e.archivo) e.abrir();
        e.completar();
        try {
            e.archivo->confirmar();
        } catch (const ErrorArchivo& error) {
            // A file held by another program gets its own message because the user can put that
            // right; other errors pass on the text of the exception.
            if (error.en_uso())
                e.fallar("El PDF «" + e.ruta + "» está abierto en otro programa. Ciérralo y vuelve a generar.");
            e.fallar_guardado(error.what());
        }
        e.archivo.reset();
        e.imagenes.clear();
        e.cerrado = true;
    });
}

double ancho_texto_pdf(std::string_view texto, std::string_view fuente, double tamano,
                       const std::filesystem::path& carpeta) {
    // Checks name and size as fijar_fuente does, so measuring fails for the same input as choosing
    // that font would.
    EscritorPdf::comprobar_fuente(fuente, tamano, carpeta);
    return medir(texto, resolver_fuente(fuente, carpeta), tamano);
}

std::optional<ArchivoFuentePdf> archivo_de_fuente(std::string_view nombre, const std::filesystem::path& carpeta) {
    // The standard fonts are known by name, with no file to report. An unusable font file and an
    // unknown name give the same empty answer, so the caller cannot tell the three apart.
    if (pdf::indice_estandar(nombre) >= 0) return std::nullopt;
    std::shared_ptr<const pdf::CaraFuente> cara;
    try {
        cara = pdf::cara_por_nombre(nombre, carpeta);
    } catch (const pdf::FuenteInutil&) {
        return std::nullopt;
    }
    if (!cara) return std::nullopt;
    return ArchivoFuentePdf{cara->ruta(), cara->indice(), cara->familia(), cara->estilo()};
}

std::vector<std::string> familias_instaladas() { return pdf::familias_instaladas(); }

std::string a_win_ansi(std::string_view utf8) {
    std::string s;
    // Font 0 stands for the WinAnsi encoding, and no list is passed, so characters without a code
    // go unreported.
    pdf::convertir_estandar(utf8, 0, s);
    return s;
}

}  // namespace cards
