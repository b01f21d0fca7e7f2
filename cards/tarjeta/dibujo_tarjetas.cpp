#include "tarjeta/dibujo_tarjetas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>

#include "entidad/entidades.h"
#include "hoja/dibujo_hojas.h"
#include "pdf/escritor_pdf.h"
#include "pdf/lienzo.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/valores.h"
#include "sistema/rutas.h"
#include "sistema/texto.h"
#include "tarjeta/diseno_tarjeta.h"
#include "tarjeta/valores_tarjeta.h"

namespace cards {

namespace {

constexpr std::string_view TITULO_ERROR = "Error PDF";
constexpr std::string_view TITULO_HOJA = "Hoja no válida";

// The country file when a field may need it: the one given, or the
// program's, read the first time.
const TablaEntidades* entidades_para(const DisenoTarjeta& d, const OpcionesDibujo& opciones) {
    for (const CampoDiseno& c : d.campos) {
        if (!de_entidad(c.derivado)) continue;
        return opciones.entidades ? opciones.entidades.get() : tabla_entidades_programa().tabla.get();
    }
    return nullptr;
}

// The template's card rules, each field checked in template order with the
// checks in the order the drawing would meet them (position, then font and
// size), so the first failure reported is the one a field-by-field drawing
// would hit.
DisenoTarjeta leer_diseno(const PlantillaTarjeta& p, Cara cara, Lienzo& lienzo, const OpcionesDibujo& opciones) {
    DisenoTarjeta d;
    d.ancho_pt = mm_a_pt(p.ancho_mm);
    d.alto_pt = mm_a_pt(p.alto_mm);
    d.espaciado_pt = mm_a_pt(p.espaciado_mm);
    const Plantilla& campos = *p.cara(cara).campos;
    d.campos.reserve(campos.size());
    d.medir = [&lienzo](std::string_view texto, std::string_view fuente, double tamano) {
        return lienzo.ancho_texto(texto, fuente, tamano);
    };
    for (auto it = campos.begin(); it != campos.end(); ++it) {
        // The QR code is no text: only its members are checked here.
        if (es_campo_qr(it.key())) {
            leer_campo_qr(it.key(), it.value(), p.alto_mm, cara);
            continue;
        }
        const CampoPlantilla campo = leer_campo(it.key(), it.value(), p.alto_mm, cara);
        EscritorPdf::comprobar_fuente(campo.fuente, campo.tamano, lienzo.carpeta_fuentes());
        const CampoDiseno c = disenar_campo(campo, p.alto_mm, p.etiquetas, d.medir);
        // A text fitted to its box is drawn down to its smallest size.
        if (c.ancho_max > 0) EscritorPdf::comprobar_fuente(c.fuente, std::min(c.tamano_min, c.tamano), lienzo.carpeta_fuentes());
        d.campos.push_back(c);
    }
    d.entidades = entidades_para(d, opciones);
    return d;
}

// A card size that is finite in mm and not in points: refused in the
// template's own words, with the value as written there.
void comprobar_tamano_en_puntos(const Plantilla& plantilla, const PlantillaTarjeta& p) {
    if (!std::isfinite(mm_a_pt(p.ancho_mm)) || !std::isfinite(mm_a_pt(p.alto_mm)))
        throw ErrorPlantilla("El valor de 'tamaño_mm' está fuera de rango: " + describir(plantilla.at("tamaño_mm")) + ".");
}

std::optional<std::vector<unsigned char>> leer_bytes(const std::filesystem::path& ruta, std::uintmax_t tamano) {
    if (tamano > IMAGEN_MAX_BYTES) return std::nullopt;
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(tamano));
    f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (f.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
    return bytes;
}

}  // namespace

// Backgrounds of one job: each file is read and checked once while it keeps
// its size and modification time; per-card mode then only embeds it.
class CacheFondos {
public:
    std::shared_ptr<const ImagenPdf> obtener(const std::filesystem::path& ruta, std::uintmax_t tamano,
                                             std::filesystem::file_time_type modificado) {
        const std::lock_guard<std::mutex> bloqueo(mutex_);
        auto it = entradas_.find(ruta);
        if (it != entradas_.end() && it->second.tamano == tamano && it->second.modificado == modificado)
            return it->second.imagen;
        std::shared_ptr<const ImagenPdf> imagen;
        if (auto bytes = leer_bytes(ruta, tamano)) imagen = preparar_imagen(std::move(*bytes));
        entradas_[ruta] = Entrada{tamano, modificado, imagen};
        return imagen;
    }

private:
    struct Entrada {
        std::uintmax_t tamano = 0;
        std::filesystem::file_time_type modificado{};
        std::shared_ptr<const ImagenPdf> imagen;  // null: not an image we can draw
    };
    std::mutex mutex_;
    std::map<std::filesystem::path, Entrada> entradas_;
};

std::shared_ptr<CacheFondos> crear_cache_fondos() { return std::make_shared<CacheFondos>(); }

namespace {

// The background ready to draw, or nullptr: a missing path, something that is
// not a regular file, or a file that is not a complete image gives none.
std::shared_ptr<const ImagenPdf> cargar_fondo(const std::optional<std::filesystem::path>& buscada, CacheFondos* cache) {
    if (!buscada) return nullptr;
    const std::filesystem::path& ruta = *buscada;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ruta, ec) || ec) return nullptr;
    const std::uintmax_t tamano = std::filesystem::file_size(ruta, ec);
    if (ec) return nullptr;
    const auto modificado = std::filesystem::last_write_time(ruta, ec);
    if (ec) return nullptr;
    if (cache) return cache->obtener(ruta, tamano, modificado);
    auto bytes = leer_bytes(ruta, tamano);
    return bytes ? preparar_imagen(std::move(*bytes)) : nullptr;
}

void avisar_sin_glifo(const Lienzo& lienzo, const Qso& qso, std::u32string& avisados,
                      const std::function<void(const Qso&, char32_t)>& aviso) {
    for (char32_t c : lienzo.sin_glifo()) {
        if (avisados.find(c) != std::u32string::npos) continue;
        avisados.push_back(c);
        aviso(qso, c);
    }
}

// The card's QR codes, black over everything else, the card's bottom-left
// corner at (x0, y0) points. A code whose content is empty is left out.
void dibujar_qr(Lienzo& lienzo, const std::vector<CampoQr>& campos, const Grupo& grupo, double x0, double y0,
                double alto_mm, const ValorCampoQr& valor) {
    std::vector<Lienzo::TramoCeldas> tramos;
    for (const CampoQr& campo : campos) {
        const auto matriz = matriz_qr(campo, contenido_qr(campo, grupo, valor), grupo.front().get("CALL"));
        if (!matriz) continue;
        tramos.clear();
        for (const TramoQr& t : tramos_oscuros(*matriz)) tramos.push_back({t.columna, t.fila, t.largo});
        // The modules start inside the quiet zone.
        const double modulo = modulo_qr_mm(campo, *matriz);
        const double margen = ZONA_QUIETA_MODULOS * modulo;
        lienzo.rellenar_celdas(x0 + mm_a_pt(campo.x_mm + margen), y0 + mm_a_pt(alto_mm - campo.y_mm - margen),
                               mm_a_pt(modulo), tramos);
    }
}

// On a card's page the summary keeps this share of the shorter side as margin.
constexpr double MARGEN_RESUMEN_TARJETA = 0.08;

// Lines of plain text from the top left, `margen` points in from the page's
// edges, onto as many pages as they fill.
void dibujar_lineas_finales(Lienzo& lienzo, const std::vector<std::string>& lineas, double alto_pt,
                            double margen) {
    constexpr double TAMANO = 9;
    constexpr double INTERLINEA = TAMANO * 1.35;
    double y = alto_pt - margen - TAMANO;
    bool pagina_empezada = false;
    for (const std::string& linea : lineas) {
        if (pagina_empezada && y < margen) {
            lienzo.terminar_pagina();
            y = alto_pt - margen - TAMANO;
        }
        lienzo.fijar_fuente("Courier", TAMANO);
        lienzo.dibujar_texto(margen, y, linea);
        pagina_empezada = true;
        y -= INTERLINEA;
    }
    lienzo.terminar_pagina();
}

// One side of the card as the document draws it, read the first time it is
// needed: its background, fixed texts and lines, and fields.
struct EstadoCara {
    Cara cara = Cara::anverso;
    std::optional<Lienzo::Imagen> fondo{};
    bool fondo_buscado = false;
    DisenoTarjeta diseno{};
    std::vector<CampoQr> campos_qr{};
    bool diseno_leido = false;
    // The fixed texts and lines, the same on every card (empty groups too).
    DisenoTarjeta fijos{};
    bool fijos_leidos = false;
};

// A card's side to draw.
struct PasoDibujo {
    std::size_t indice = 0;
    Cara cara = Cara::anverso;
};

// What every side of every card of one document shares.
struct DocumentoTarjetas {
    Lienzo& lienzo;
    const PlantillaTarjeta& p;
    const std::vector<Grupo>& grupos;
    const OpcionesDibujo& opciones;
    const ValorCampoQr& valor_qr;
    std::vector<EstadoCara> caras{};
    std::vector<TextoColocado> textos{};
    // TARJETA of each card, from the groups given unless the job numbered
    // them; worked out once the fields show that one prints it.
    std::vector<std::string> numeros{};
    // For each card being drawn, each QSO row's characters already reported:
    // a character both sides print is told once.
    std::map<std::size_t, std::vector<std::u32string>> avisados{};

    void terminar_tarjeta(std::size_t indice) { avisados.erase(indice); }

    void dibujar_cara(EstadoCara& c, std::size_t indice, ColocadorHojas::Origen o) {
        const Grupo& grupo = grupos[indice];
        const CaraPlantilla& cara = p.cara(c.cara);
        const double ancho_pt = mm_a_pt(p.ancho_mm);
        const double alto_pt = mm_a_pt(p.alto_mm);
        // The background is looked up once per document and embedded once;
        // every card draws the same image object.
        if (!c.fondo_buscado) {
            c.fondo_buscado = true;
            if (auto img = cargar_fondo(resolver_fondo(cara.fondo, opciones.ruta_plantilla), opciones.fondos.get()))
                c.fondo = lienzo.cargar_imagen(std::move(img));
        }
        if (c.fondo) lienzo.dibujar_imagen(*c.fondo, o.x, o.y, ancho_pt, alto_pt);

        if (!c.fijos_leidos) {
            c.fijos_leidos = true;
            for (const LineaFija& l : cara.lineas) c.fijos.lineas.push_back(disenar_linea(l, p.alto_mm));
            for (const TextoFijo& t : cara.textos) {
                EscritorPdf::comprobar_fuente(t.fuente, t.tamano, lienzo.carpeta_fuentes());
                c.fijos.textos.push_back(disenar_texto_fijo(t, p.alto_mm));
            }
        }
        for (const LineaDiseno& l : c.fijos.lineas)
            lienzo.dibujar_linea(o.x + l.x1, o.y + l.y1, o.x + l.x2, o.y + l.y2, l.grosor, 0);
        for (const TextoFijoDiseno& t : c.fijos.textos) {
            lienzo.fijar_fuente(t.fuente, t.tamano);
            lienzo.dibujar_texto(o.x + t.x, o.y + t.y, t.texto);
            // The same on every card: told once, on the first.
            if (opciones.sin_glifo_fijo && indice == 0)
                for (char32_t ch : lienzo.sin_glifo()) opciones.sin_glifo_fijo(t.texto, ch);
        }

        // The fields are read when the first QSO is drawn: an empty group
        // draws a blank card whatever they hold.
        if (!c.diseno_leido && !grupo.empty()) {
            c.diseno = leer_diseno(p, c.cara, lienzo, opciones);
            c.campos_qr = leer_campos_qr(p, c.cara);
            c.diseno_leido = true;
            if (numeros.empty() && opciones.numeros_tarjeta.empty() && imprime_tarjeta(c.diseno))
                numeros = numerar_tarjetas(grupos);
        }
        if (c.diseno_leido) {
            const std::string_view numero =
                indice < opciones.numeros_tarjeta.size() ? std::string_view(opciones.numeros_tarjeta[indice])
                : indice < numeros.size()                ? std::string_view(numeros[indice])
                                                         : NUMERO_TARJETA_UNICA;
            colocar_textos(c.diseno, grupo, textos, numero);
        } else {
            textos.clear();
        }
        std::size_t campo_en_uso = static_cast<std::size_t>(-1);
        double tamano_en_uso = 0;
        for (const TextoColocado& t : textos) {
            const CampoDiseno& campo = c.diseno.campos[t.campo];
            if (t.campo != campo_en_uso || t.tamano != tamano_en_uso || t.tipo == TextoColocado::Tipo::etiqueta) {
                lienzo.fijar_fuente(campo.fuente, t.tamano);
                campo_en_uso = t.campo;
                tamano_en_uso = t.tamano;
            }
            lienzo.dibujar_texto(o.x + t.x, o.y + t.y, t.texto);
            if (opciones.sin_glifo && t.tipo == TextoColocado::Tipo::valor) {
                std::vector<std::u32string>& filas = avisados[indice];
                if (filas.size() < grupo.size()) filas.resize(grupo.size());
                avisar_sin_glifo(lienzo, grupo[t.fila], filas[t.fila], opciones.sin_glifo);
            }
        }
        if (!grupo.empty()) dibujar_qr(lienzo, c.campos_qr, grupo, o.x, o.y, p.alto_mm, valor_qr);
    }
};

void dibujar_documento(const std::vector<Grupo>& qso_groups, const Plantilla& plantilla, const std::string& ruta_pdf,
                       const OpcionesDibujo& opciones) {
    const PlantillaTarjeta p = leer_plantilla_tarjeta(plantilla);
    comprobar_tamano_en_puntos(plantilla, p);
    const double ancho_pt = mm_a_pt(p.ancho_mm);
    const double alto_pt = mm_a_pt(p.alto_mm);
    // On sheets every page is a sheet and each card is placed at its slot.
    std::optional<ColocadorHojas> hojas;
    if (opciones.hoja)
        hojas.emplace(disponer_hoja(opciones.hoja->hoja, p.ancho_mm, p.alto_mm), opciones.hoja->calibracion);
    const double ancho_pagina = hojas ? hojas->ancho_pt() : ancho_pt;
    const double alto_pagina = hojas ? hojas->alto_pt() : alto_pt;
    const std::unique_ptr<Lienzo> propio = opciones.lienzo ? opciones.lienzo(ancho_pagina, alto_pagina, ruta_pdf)
                                                           : std::make_unique<EscritorPdf>(ancho_pagina, alto_pagina, ruta_pdf);
    Lienzo& lienzo = *propio;
    if (hojas) hojas->preparar(lienzo);
    // A font file named by a relative path sits beside the template.
    lienzo.fijar_carpeta_fuentes(opciones.ruta_plantilla.parent_path());

    const ValorCampoQr valor_qr = opciones.valor_qr ? opciones.valor_qr : valores_para_qr(opciones.entidades);
    DocumentoTarjetas documento{lienzo, p, qso_groups, opciones, valor_qr};
    documento.caras.push_back(EstadoCara{Cara::anverso});
    if (p.reverso) documento.caras.push_back(EstadoCara{Cara::reverso});
    const bool dos_caras = p.reverso.has_value();

    // Front then back of each card; on sheets, a sheet of fronts then the
    // sheet of their backs.
    std::vector<PasoDibujo> pasos;
    pasos.reserve(qso_groups.size() * (dos_caras ? 2 : 1));
    for (std::size_t primera = 0; primera < qso_groups.size();) {
        std::size_t fin = primera + 1;
        if (hojas && dos_caras)
            while (fin < qso_groups.size() && hojas->disposicion().posicion(fin).hoja ==
                                                  hojas->disposicion().posicion(primera).hoja)
                ++fin;
        for (std::size_t i = primera; i < fin; ++i) pasos.push_back({i, Cara::anverso});
        if (dos_caras)
            for (std::size_t i = primera; i < fin; ++i) pasos.push_back({i, Cara::reverso});
        primera = fin;
    }

    for (std::size_t k = 0; k < pasos.size(); ++k) {
        const auto [indice, cara] = pasos[k];
        // The card's bottom-left corner on the page.
        const ColocadorHojas::Origen o =
            hojas ? hojas->empezar_tarjeta(lienzo, indice, cara) : ColocadorHojas::Origen{};
        documento.dibujar_cara(documento.caras[cara == Cara::anverso ? 0 : 1], indice, o);
        if (hojas)
            hojas->terminar_tarjeta(lienzo);
        else
            lienzo.terminar_pagina();
        // A card is done once its last side is; with two sides on sheets, a
        // job stops only at the end of a sheet of backs, so that every front
        // printed has its back.
        const bool ultima_cara = !dos_caras || cara == Cara::reverso;
        if (!ultima_cara) continue;
        documento.terminar_tarjeta(indice);
        if (opciones.progreso) opciones.progreso(indice + 1);
        const bool fin_de_hoja = !hojas || !dos_caras || k + 1 == pasos.size() ||
                                 pasos[k + 1].cara == Cara::anverso;
        if (fin_de_hoja && opciones.cancelar && opciones.cancelar->load()) break;
    }
    if (hojas) hojas->terminar(lienzo);
    // A job stopped half way has no summary: it would count cards not made.
    const bool cancelado = opciones.cancelar && opciones.cancelar->load();
    if (!opciones.lineas_finales.empty() && !cancelado) {
        if (hojas) {
            // On sheets the summary is a page of the paper, inside the sheet's
            // margin (never nearer the edge than a printer reaches) and not
            // shifted by the calibration, which is for the cards' slots.
            lienzo.transformar_paginas(1, 1, 0, 0);
            const double margen_mm = opciones.hoja->hoja.etiquetas
                                         ? MARGEN_POR_DEFECTO_MM
                                         : std::max(opciones.hoja->hoja.margen_mm, MARGEN_POR_DEFECTO_MM);
            dibujar_lineas_finales(lienzo, opciones.lineas_finales, alto_pagina, mm_a_pt(margen_mm));
        } else {
            dibujar_lineas_finales(lienzo, opciones.lineas_finales, alto_pt,
                                   std::min(ancho_pt, alto_pt) * MARGEN_RESUMEN_TARJETA);
        }
    }
    lienzo.guardar();
}

}  // namespace

namespace {

// Runs a step of the renderer and turns what it throws into its message.
template <typename Paso>
std::optional<FalloDibujo> sin_excepciones(Paso&& paso) {
    try {
        paso();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return FalloDibujo{std::string(TITULO_ERROR), "No hay memoria suficiente para generar el PDF."};
    } catch (const ErrorHoja& e) {
        return FalloDibujo{std::string(TITULO_HOJA), e.what()};
    } catch (const ErrorCabidaQr& e) {
        return FalloDibujo{std::string(TITULO_ERROR_PLANTILLA), e.what()};
    } catch (const std::exception& e) {
        return FalloDibujo{std::string(TITULO_ERROR), e.what()};
    }
}

}  // namespace

namespace {

// "«Ж» (U+0416), que ninguna fuente del PDF puede mostrar: se imprime «?»."
std::string caracter_sin_glifo(char32_t caracter) {
    char codigo[16];
    std::snprintf(codigo, sizeof codigo, "U+%04X", static_cast<unsigned>(caracter));
    std::string c;
    anadir_utf8(c, caracter);
    return "el carácter «" + c + "» (" + codigo + "), que ninguna fuente del PDF puede mostrar: se imprime «?».";
}

}  // namespace

std::string aviso_sin_glifo(const Qso& qso, char32_t caracter) {
    // A QSO without its date or time is named by what it has.
    std::string cual = "Aviso: el QSO con " + std::string(qso.get("CALL"));
    if (const auto fecha = qso.get("QSO_DATE"); !fecha.empty()) cual += " del " + formatear_fecha(fecha);
    if (const auto hora = qso.get("TIME_ON"); !hora.empty()) cual += " a las " + formatear_hora(hora);
    return cual + " tiene " + caracter_sin_glifo(caracter);
}

std::string aviso_sin_glifo_fijo(std::string_view texto, char32_t caracter) {
    return "Aviso: el texto fijo «" + std::string(texto) + "» tiene " + caracter_sin_glifo(caracter);
}

std::optional<FalloDibujo> comprobar_dibujo(const Plantilla& plantilla, const OpcionesDibujo& opciones) {
    return sin_excepciones([&] {
        const PlantillaTarjeta p = leer_plantilla_tarjeta(plantilla);
        comprobar_tamano_en_puntos(plantilla, p);
        // A document begun and never saved writes nothing: it is only the
        // writer's page-size check and its font metrics here.
        EscritorPdf escritor(mm_a_pt(p.ancho_mm), mm_a_pt(p.alto_mm), std::string());
        escritor.fijar_carpeta_fuentes(opciones.ruta_plantilla.parent_path());
        for (const Cara cara : {Cara::anverso, Cara::reverso}) {
            if (cara == Cara::reverso && !p.reverso) break;
            leer_diseno(p, cara, escritor, opciones);
            for (const TextoFijo& t : p.cara(cara).textos) {
                EscritorPdf::comprobar_fuente(t.fuente, t.tamano, escritor.carpeta_fuentes());
                disenar_texto_fijo(t, p.alto_mm);
            }
        }
        // The cards must fit the sheet before anything is written.
        if (opciones.hoja) {
            disponer_hoja(opciones.hoja->hoja, p.ancho_mm, p.alto_mm);
            comprobar_calibracion(opciones.hoja->calibracion);
        }
    });
}

std::optional<FalloDibujo> dibujar_pdf(const std::vector<Grupo>& qso_groups, const Plantilla& plantilla,
                                       const std::string& ruta_pdf, const OpcionesDibujo& opciones) {
    return sin_excepciones([&] { dibujar_documento(qso_groups, plantilla, ruta_pdf, opciones); });
}

}  // namespace cards
