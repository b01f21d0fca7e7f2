#include "pdf/escritor_pdf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>

#include "pdf/compresor.h"
#include "pdf/contenido.h"
#include "pdf/estructura.h"
#include "pdf/fuentes_estandar.h"
#include "pdf/fuentes_incrustadas.h"
#include "pdf/fuentes_sistema.h"
#include "pdf/imagenes.h"
#include "pdf/salida.h"
#include "pdf/sintaxis.h"
#include "pdf/tramos.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/rutas.h"
#include "sistema/texto.h"

namespace cards {

namespace {

using pdf::anadir_entero;
using pdf::anadir_real;
using pdf::anadir_referencia;
using pdf::numero;

// Coordinates are written through a float and clamped to this range.
constexpr double COORDENADA_MAX_PT = 32767;
// A string operand holds at most this many bytes; longer text goes in
// pieces, each one starting where the last ended.
constexpr std::size_t TEXTO_MAX_BYTES = 65535;
// Pages drawn ahead of the compressor thread, at most.
constexpr std::size_t MAX_PAGINAS_EN_COLA = 256;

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

// A font name as the writer draws it: a standard font, or a face to embed.
struct FuenteResuelta {
    int estandar = -1;
    std::shared_ptr<const pdf::CaraFuente> cara;
};

FuenteResuelta resolver_fuente(std::string_view nombre, const std::filesystem::path& carpeta) {
    if (const int i = pdf::indice_estandar(nombre); i >= 0) return {i, nullptr};
    std::shared_ptr<const pdf::CaraFuente> cara;
    try {
        cara = pdf::cara_por_nombre(nombre, carpeta);
    } catch (const pdf::FuenteInutil& e) {
        throw ErrorPdf("La fuente «" + std::string(nombre) + "» " + e.what());
    }
    if (!cara) throw ErrorPdf(mensaje_fuente_desconocida(nombre));
    return {-1, std::move(cara)};
}

// Width in points of the text as dibujar_texto draws it.
double medir(std::string_view texto, const FuenteResuelta& f, double tamano) {
    if (f.estandar >= 0) {
        std::string codigos;
        std::u32string falta;
        pdf::convertir_estandar(texto, f.estandar, codigos, &falta);
        if (falta.empty()) return static_cast<double>(pdf::ancho_estandar(f.estandar, codigos)) * tamano / 1000.0;
    }
    return pdf::ancho_tramos(pdf::cortar_en_tramos(texto, f.estandar, f.cara, nullptr)) * tamano / 1000.0;
}

bool coordenada_valida(double v) { return std::isfinite(v); }
double a_pdf(double v) { return std::clamp(v, -COORDENADA_MAX_PT, COORDENADA_MAX_PT); }

}  // namespace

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

    // ---- Text ----

    // The text object starts at (x, y) before the first run; later runs go
    // on where the last one ended.
    void empezar_tramo(std::uint32_t recurso, double x, double y, bool& movido) {
        contenido.fuente(recurso, tamano);
        if (!movido) contenido.mover(a_pdf(x), a_pdf(y));
        else contenido.mover_seguido();
        movido = true;
    }

    // Draws `codigos`, already in the encoding of standard font i.
    void dibujar_codigos(int i, const std::string& t, double x, double y, bool& movido) {
        fuentes_usadas[static_cast<std::size_t>(i)] = true;
        // A piece whose glyphs have no width at all is left out.
        for (std::size_t desde = 0; desde < t.size(); desde += TEXTO_MAX_BYTES) {
            const std::size_t n = std::min(t.size() - desde, TEXTO_MAX_BYTES);
            if (pdf::ancho_estandar(i, std::string_view(t).substr(desde, n)) == 0) continue;
            // Every page shares the resources, where font i is named F(i+1).
            empezar_tramo(static_cast<std::uint32_t>(i) + 1, x, y, movido);
            contenido.mostrar(t.data() + desde, n);
        }
    }

    // A run ready to draw: codes of a standard font, or shaped glyphs of an
    // embedded one.
    struct TramoListo {
        int estandar = -1;
        std::uint32_t recurso = 0;
        std::string codigos;
        std::vector<pdf::Contenido::Glifo> glifos;
        float final = 0;
    };
    struct TextoListo {
        std::vector<TramoListo> tramos;
        std::u32string sin_glifo;
    };
    // Texts that need runs or shaping, as they were prepared: field values
    // repeat from card to card, and shaping is the costly part.
    using Listos = std::unordered_map<std::string, TextoListo>;
    Listos listos;
    std::string clave;
    static constexpr std::size_t LISTOS_MAX = 16384;
    // The texts last found, by their key's hash: a text that comes back on
    // every card (a label, a band, a mode) is found here without walking the
    // table, whose nodes are spread over memory.
    struct Reciente {
        std::size_t hash = 0;
        const Listos::value_type* par = nullptr;
    };
    std::array<Reciente, 1024> recientes{};

    const TextoListo& preparar_texto(std::string_view utf8) {
        clave.assign(reinterpret_cast<const char*>(&fuente), sizeof fuente);
        const pdf::CaraFuente* p = cara.get();
        clave.append(reinterpret_cast<const char*>(&p), sizeof p);
        clave.append(utf8);
        const std::size_t hash = std::hash<std::string>{}(clave);
        Reciente& reciente = recientes[hash % recientes.size()];
        if (reciente.par && reciente.hash == hash && reciente.par->first == clave) return reciente.par->second;
        if (auto it = listos.find(clave); it != listos.end()) {
            reciente = {hash, &*it};
            return it->second;
        }
        if (listos.size() >= LISTOS_MAX) {
            listos.clear();
            recientes.fill({});
        }
        TextoListo listo;
        std::string u;
        for (const auto& t : pdf::cortar_en_tramos(utf8, fuente, cara, &listo.sin_glifo)) {
            TramoListo r;
            if (t.cara) {
                std::size_t k = 0;
                while (k < incrustadas.size() && &incrustadas[k]->cara() != t.cara.get()) ++k;
                if (k == incrustadas.size()) incrustadas.push_back(std::make_unique<pdf::FuenteDocumento>(t.cara));
                incrustadas[k]->preparar(t.texto, r.glifos, r.final);
                r.recurso = static_cast<std::uint32_t>(FUENTES_ESTANDAR.size() + k + 1);
            } else {
                u.clear();
                for (char32_t ch : t.texto) anadir_utf8(u, ch);
                pdf::convertir_estandar(u, t.estandar, r.codigos);
                r.estandar = t.estandar;
            }
            listo.tramos.push_back(std::move(r));
        }
        const auto& par = *listos.emplace(clave, std::move(listo)).first;
        reciente = {hash, &par};
        return par.second;
    }

    void dibujar_listo(const TextoListo& listo, double x, double y) {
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
            for (std::size_t desde = 0; desde < t.glifos.size(); desde += POR_PIEZA) {
                const std::size_t n = std::min(t.glifos.size() - desde, POR_PIEZA);
                contenido.mostrar_glifos(t.glifos.data() + desde, n, desde + n == t.glifos.size() ? t.final : 0.0f);
            }
        }
    }

    // ---- The file ----

    // Opens the temporary file beside the destination and writes the header:
    // the version, then bytes above 127 so that the file is taken as binary.
    void abrir() {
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
    void escribir_pagina(const std::vector<unsigned char>& bytes) {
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
    void cerrar_contenido(std::string_view operacion) {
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
    void escribir_listas(bool todas, std::string_view operacion) {
        while (en_compresor > 0 && escribir_una(operacion, todas)) {
        }
    }

    // Writes the oldest page the compressor has; false when its bytes are
    // not ready and `esperar` is false.
    bool escribir_una(std::string_view operacion, bool esperar = true) {
        pdf::CompresorPaginas::Pagina r;
        if (!compresor->siguiente(esperar, r)) return false;
        if (!r.bien) fallar_compresion(operacion);
        --en_compresor;
        escribir_pagina(r.bytes);
        return true;
    }

    // ---- Completing the document ----

    // The shared resources, after the fonts and images they name.
    void escribir_recursos() {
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
        for (const auto& f : incrustadas) {
            numeros_incrustadas.push_back(estructura.nuevo_numero());
            f->escribir(numeros_incrustadas.back(), estructura, salida, compresor_imagenes);
        }
        std::vector<std::uint32_t> numeros_imagen;
        for (const auto& img : imagenes)
            numeros_imagen.push_back(pdf::escribir_imagen(*img, estructura, salida, compresor_imagenes));

        estructura.empezar_objeto(salida, pdf::Estructura::RECURSOS, c);
        c += "<<\012/ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ]\012";
        bool alguna = false;
        for (std::size_t i = 0; i < fuentes.size(); ++i) {
            if (!fuentes_usadas[i]) continue;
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
    void completar() {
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
        estructura.escribir_final(salida);
        salida.vaciar();
        comprobar_salida();
    }
};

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

void EscritorPdf::recortar(double x, double y, double ancho, double alto) {
    Estado& e = *e_;
    e.exigir_vivo();
    if (!finitos({x, y, ancho, alto})) e.fallar("No se puede recortar con medidas no finitas.");
    e.asegurar_pagina();
    e.contenido.recortar(a_pdf(x), a_pdf(y), a_pdf(ancho), a_pdf(alto));
}

void EscritorPdf::quitar_recorte() {
    e_->exigir_vivo();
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
    e.contenido.transformar(escala_x, escala_y, a_pdf(dx), a_pdf(dy));
}

void EscritorPdf::fijar_carpeta_fuentes(std::filesystem::path carpeta) {
    e_->carpeta_fuentes = std::move(carpeta);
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
            comprobar_fuente(nombre, tamano, e_->carpeta_fuentes);
            auto f = resolver_fuente(nombre, e_->carpeta_fuentes);
            e_->fuente = f.estandar;
            e_->cara = std::move(f.cara);
            e_->nombre_fuente = nombre;
            e_->con_fuente = true;
        } else if (!(tamano > 0 && tamano <= LETRA_MAX_PT)) {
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
    if (texto.empty()) return;
    if (!e.con_fuente) e.fallar("No se puede escribir un texto sin haber elegido una fuente.");
    e.asegurar_pagina();
    e.sin_glifo.clear();
    e.proteger([&] {
        // Most text is all in its standard font's encoding: one conversion.
        if (e.fuente >= 0) {
            pdf::convertir_estandar(texto, e.fuente, e.texto, &e.sin_glifo);
            if (e.sin_glifo.empty()) {
                bool movido = false;
                e.dibujar_codigos(e.fuente, e.texto, x, y, movido);
                return;
            }
            e.sin_glifo.clear();
        }
        const auto& listo = e.preparar_texto(texto);
        e.sin_glifo = listo.sin_glifo;
        e.dibujar_listo(listo, x, y);
    });
}

const std::u32string& EscritorPdf::sin_glifo() const { return e_->sin_glifo; }

void EscritorPdf::terminar_pagina() {
    Estado& e = *e_;
    e.proteger([&] {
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
            e.escribir_listas(true, "No se pudo componer el PDF");
            e.compresor.reset();
        }
        if (!e.archivo) e.abrir();
        e.completar();
        try {
            e.archivo->confirmar();
        } catch (const ErrorArchivo& error) {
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
    EscritorPdf::comprobar_fuente(fuente, tamano, carpeta);
    return medir(texto, resolver_fuente(fuente, carpeta), tamano);
}

std::optional<ArchivoFuentePdf> archivo_de_fuente(std::string_view nombre, const std::filesystem::path& carpeta) {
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
    pdf::convertir_estandar(utf8, 0, s);
    return s;
}

}  // namespace cards
