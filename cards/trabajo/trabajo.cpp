#include "trabajo/trabajo.h"


#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <numeric>
#include <stdexcept>
#include <system_error>

#include "adif/informe_lectura.h"
#include "adif/log_leido.h"
#include "cola/agrupar_qsos.h"
#include "hoja/dibujo_hojas.h"
#include "pdf/lienzo.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/valores.h"
#include "pdf/lienzo.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/nombres_archivo.h"
#include "sistema/rutas.h"
#include "sistema/texto.h"
#include "tarjeta/valores_tarjeta.h"
#include "trabajo/nombres_qsl.h"
#include "trabajo/salidas_trabajo.h"

namespace cards {

namespace {

constexpr auto PAUSA_FINAL = std::chrono::milliseconds(300);
constexpr const char* SIN_MEMORIA = "No hay memoria suficiente para leerlo.";
// The renderer's title for its failures, and the one they get on images.
constexpr std::string_view TITULO_ERROR_PDF = "Error PDF";
constexpr const char* TITULO_ERROR_IMAGEN = "Error de imagen";

bool existe(const std::string& ruta) {
    if (ruta.empty()) return false;
    std::error_code ec;
    return std::filesystem::exists(ruta_desde_utf8(ruta), ec);
}

// The queue's choice, checked before the template is read: a log that
// cannot be marked as asked, or a choice that leaves nothing, stops the job
// with its message.
std::optional<Mensaje> elegir_qsos(TrabajoPdf& trabajo, const ColaQsl& cola) {
    if (cola.marcar_log && !trabajo.no_marcable.empty())
        return Mensaje{TipoMensaje::error, TITULO_NO_MARCABLE, trabajo.no_marcable};
    trabajo.cola = cola;
    // Nothing chosen: the selection stays empty, which is every QSO.
    if (cola.elige_todas()) return std::nullopt;
    SeleccionQsl seleccion = seleccionar_qsos(trabajo.qsos, cola.filtro);
    trabajo.repetidas_fuera = seleccion.repetidas_fuera;
    if (seleccion.vaciada_por)
        return Mensaje{TipoMensaje::info, TITULO_SIN_QSOS, mensaje_sin_qsos(*seleccion.vaciada_por, cola.filtro)};
    if (!cola.excluidas.empty()) {
        std::vector<std::size_t> fuera = cola.excluidas;
        std::sort(fuera.begin(), fuera.end());
        std::erase_if(seleccion.indices,
                      [&](std::size_t i) { return std::binary_search(fuera.begin(), fuera.end(), i); });
        if (seleccion.indices.empty())
            return Mensaje{TipoMensaje::info, TITULO_SIN_QSOS,
                           "Todas las QSOs elegidas se han dejado fuera de la lista."};
    }
    trabajo.seleccion = std::move(seleccion.indices);
    return std::nullopt;
}

Mensaje error(std::string titulo, std::string texto) {
    return Mensaje{TipoMensaje::error, std::move(titulo), std::move(texto)};
}

std::string cuenta_tarjetas(std::size_t n) { return con_miles(n) + (n == 1 ? " tarjeta" : " tarjetas"); }

// Where the cards went, in native form: the document, or the folder
// followed by how the cards were split, or the printer.
std::string destino_tarjetas(const TrabajoPdf& trabajo) {
    if (trabajo.impresora)
        return trabajo.nombre_impresora.empty() ? " a la impresora"
                                                : " a la impresora \"" + trabajo.nombre_impresora + "\"";
    const std::string ruta =
        ruta_a_utf8(ruta_desde_utf8(trabajo.modo_qsl ? trabajo.carpeta_salida : trabajo.pdf_salida).make_preferred());
    if (!trabajo.modo_qsl) return " en " + ruta;
    return (trabajo.imagenes ? ", una imagen por tarjeta, en " : ", un PDF por tarjeta, en ") + ruta;
}

// Keeps the first `hechas` cards of the result and their QSOs.
void recortar_tarjetas(ResultadoTrabajo& resultado, std::size_t hechas) {
    if (hechas >= resultado.tarjetas.size()) return;
    resultado.cancelado = true;
    resultado.sin_hacer = resultado.tarjetas.size() - hechas;
    resultado.tarjetas.resize(hechas);
    const TarjetaHecha* ultima = hechas ? &resultado.tarjetas.back() : nullptr;
    resultado.indices.resize(ultima ? ultima->primer_qso + ultima->n_qsos : 0);
}

}  // namespace

std::optional<Mensaje> comprobar_archivos(const std::string& ruta_adif, const std::string& ruta_plantilla) {
    if (!existe(ruta_adif) || !existe(ruta_plantilla))
        return Mensaje{TipoMensaje::aviso, "Faltan archivos", "Selecciona el archivo ADIF y la plantilla."};
    return std::nullopt;
}

namespace {

// The output the shell chose; per-card mode cannot go on without a folder.
std::optional<Mensaje> fijar_destino(TrabajoPdf& trabajo, const std::optional<std::string>& pdf_salida,
                                     const std::optional<std::string>& carpeta_salida, bool modo_qsl) {
    trabajo.modo_qsl = modo_qsl;
    if (modo_qsl) {
        if (!carpeta_salida || carpeta_salida->empty())
            return error("Destino inválido", "No se ha seleccionado una carpeta de destino.");
        trabajo.carpeta_salida = *carpeta_salida;
    } else {
        trabajo.pdf_salida = pdf_salida.value_or("");
    }
    return std::nullopt;
}

// What follows the reading: the log's QSOs, the queue's choice, the template.
TrabajoPreparado completar(TrabajoPdf trabajo, LogLeido log, const std::string& ruta_plantilla,
                           const ColaQsl& cola) {
    trabajo.ruta_log = std::move(log.ruta);
    trabajo.qsos = std::move(log.qsos);
    trabajo.informe = std::move(log.informe);
    trabajo.huella = log.huella;
    trabajo.no_marcable = std::move(log.no_marcable);
    if (trabajo.qsos.empty())
        return Mensaje{TipoMensaje::info, "Sin QSOs", "No se encontraron QSOs en el archivo ADIF."};
    if (auto parada = elegir_qsos(trabajo, cola)) return std::move(*parada);

    try {
        trabajo.ruta_plantilla = ruta_desde_utf8(ruta_plantilla);
        trabajo.plantilla = leer_plantilla(trabajo.ruta_plantilla);
    } catch (const std::bad_alloc&) {
        return error("Error", std::string("No se pudo leer la plantilla.\n\n") + SIN_MEMORIA);
    } catch (const std::exception& e) {
        return error("Error", std::string("No se pudo leer la plantilla.\n\n") + e.what());
    }
    // A group size below one gives no card: nothing is written, not a
    // document without pages. One that cannot be read is the worker's failure.
    long long tamano = 1;
    try {
        tamano = tamano_grupo(trabajo.plantilla);
    } catch (const ErrorPlantilla&) {
    }
    if (tamano <= 0) return Mensaje{TipoMensaje::info, TITULO_SIN_QSOS, mensaje_grupo_vacio(tamano)};
    return trabajo;
}

}  // namespace

std::variant<LogLeido, Mensaje> leer_log_trabajo(const std::string& ruta_adif, bool tomar_huella) {
    try {
        return leer_log(ruta_desde_utf8(ruta_adif), tomar_huella);
    } catch (const std::bad_alloc&) {
        // what() would only say "std::bad_alloc".
        return error("Error", std::string("No se pudo leer el ADIF.\n\n") + SIN_MEMORIA);
    } catch (const std::exception& e) {
        return error("Error", std::string("No se pudo leer el ADIF.\n\n") + e.what());
    }
}

TrabajoPreparado preparar_trabajo(const std::string& ruta_adif, const std::string& ruta_plantilla,
                                  const std::optional<std::string>& pdf_salida,
                                  const std::optional<std::string>& carpeta_salida, bool modo_qsl,
                                  const ColaQsl& cola) {
    if (auto falta = comprobar_archivos(ruta_adif, ruta_plantilla)) return std::move(*falta);
    TrabajoPdf trabajo;
    if (auto destino = fijar_destino(trabajo, pdf_salida, carpeta_salida, modo_qsl)) return std::move(*destino);
    auto leido = leer_log_trabajo(ruta_adif, cola.tomar_huella);
    if (auto* fallo = std::get_if<Mensaje>(&leido)) return std::move(*fallo);
    return completar(std::move(trabajo), std::move(std::get<LogLeido>(leido)), ruta_plantilla, cola);
}

TrabajoPreparado preparar_trabajo(LogLeido log, const std::string& ruta_plantilla,
                                  const std::optional<std::string>& pdf_salida,
                                  const std::optional<std::string>& carpeta_salida, bool modo_qsl,
                                  const ColaQsl& cola) {
    TrabajoPdf trabajo;
    if (auto destino = fijar_destino(trabajo, pdf_salida, carpeta_salida, modo_qsl)) return std::move(*destino);
    return completar(std::move(trabajo), std::move(log), ruta_plantilla, cola);
}

namespace {

// The chosen QSOs, moved out of the log into cards by call, the cards put in
// the chosen order; the result learns each card's QSOs (log positions) and
// the bundles.
std::vector<Grupo> agrupar_eleccion(TrabajoPdf& trabajo, long long tamano, ResultadoTrabajo& resultado) {
    // No cards (a group size below one): the records stay where they are.
    if (tamano <= 0) return {};
    if (trabajo.seleccion.empty()) {
        trabajo.seleccion.resize(trabajo.qsos.size());
        std::iota(trabajo.seleccion.begin(), trabajo.seleccion.end(), std::size_t{0});
    }
    std::vector<Qso> lista;
    lista.reserve(trabajo.seleccion.size());
    for (std::size_t i : trabajo.seleccion) lista.push_back(std::move(trabajo.qsos[i]));
    std::vector<std::size_t> en_lista;
    std::vector<Grupo> grupos = agrupar_qsos(std::move(lista), tamano, en_lista);

    std::vector<std::size_t> inicio(grupos.size());
    for (std::size_t g = 0, n = 0; g < grupos.size(); n += grupos[g].size(), ++g) inicio[g] = n;
    std::vector<std::size_t> de_donde;
    resultado.paquetes = ordenar_grupos(grupos, trabajo.cola.orden, trabajo.cola.criterio, &de_donde);
    resultado.indices.clear();
    resultado.indices.reserve(en_lista.size());
    for (std::size_t g = 0; g < grupos.size(); ++g)
        for (std::size_t k = 0; k < grupos[g].size(); ++k)
            resultado.indices.push_back(trabajo.seleccion[en_lista[inicio[de_donde[g]] + k]]);
    return grupos;
}

// The records back into the log, each in its place.
void devolver_qsos(TrabajoPdf& trabajo, std::vector<Grupo>& grupos, const ResultadoTrabajo& resultado) {
    std::size_t k = 0;
    for (Grupo& g : grupos)
        for (Qso& q : g) trabajo.qsos[resultado.indices[k++]] = std::move(q);
}

// Every card's QR code must hold its content: the cards are checked once
// they are made, before any is drawn. The message, or nothing.
std::optional<std::string> qr_que_no_cabe(const Plantilla& plantilla, const std::vector<Grupo>& grupos,
                                          const ValorCampoQr& valor) {
    try {
        comprobar_qr_grupos(plantilla, grupos, valor);
    } catch (const ErrorPlantilla& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// The renderer's lienzo for per-card images: the shell's, each page's file
// named by the job and checked as the card's own file is.
template <typename Comprobar>
std::function<std::unique_ptr<Lienzo>(double, double, const std::string&)> lienzo_de_imagenes(
    const OpcionesTrabajo& opciones, Comprobar comprobar) {
    if (!opciones.lienzo_imagenes) throw std::invalid_argument("lienzo_imagenes sin fijar");
    return [fabrica = opciones.lienzo_imagenes, comprobar](double ancho, double alto, const std::string& ruta) {
        const std::filesystem::path tarjeta = ruta_desde_utf8(ruta);
        OpcionesTrabajo::DestinoPagina destino = [tarjeta, comprobar](std::size_t pagina) {
            std::filesystem::path r = ruta_pagina_imagen(tarjeta, pagina);
            // The front was checked before the card was drawn.
            if (pagina > 0)
                if (const auto fallo = comprobar(ruta_a_utf8(r))) throw std::runtime_error(fallo->texto);
            return r;
        };
        return fabrica(ancho, alto, std::move(destino));
    };
}

std::vector<std::string> lineas_resumen(const std::vector<Paquete>& paquetes) {
    std::vector<std::string> lineas;
    const std::string texto = resumen_texto(paquetes);
    std::size_t inicio = 0;
    for (std::size_t fin; (fin = texto.find('\n', inicio)) != std::string::npos; inicio = fin + 1)
        lineas.push_back(texto.substr(inicio, fin - inicio));
    return lineas;
}

}  // namespace

ResultadoTrabajo generar(TrabajoPdf& trabajo, Plataforma& plataforma, const OpcionesTrabajo& opciones) {
    ResultadoTrabajo resultado;
    const auto avisar = [&](Mensaje mensaje) {
        resultado.mensajes.push_back(std::move(mensaje));
        if (opciones.avisar) opciones.avisar(resultado.mensajes.back());
    };
    // A printer takes one document: per-card files are for the disk.
    if (trabajo.impresora && trabajo.modo_qsl) {
        resultado.error_plantilla = TEXTO_IMPRESION_POR_QSL;
        avisar(error(TITULO_IMPRESION, TEXTO_IMPRESION_POR_QSL));
        plataforma.pausa(PAUSA_FINAL);
        return resultado;
    }
    const long long tamano = tamano_grupo(trabajo.plantilla);
    if (tamano <= 0) {
        resultado.error_plantilla = mensaje_grupo_vacio(tamano);
        avisar({TipoMensaje::info, TITULO_SIN_QSOS, resultado.error_plantilla});
        plataforma.pausa(PAUSA_FINAL);
        return resultado;
    }

    OpcionesDibujo render = opciones.render;
    render.hoja = trabajo.modo_qsl ? std::nullopt : trabajo.hoja;
    if (!render.fondos) render.fondos = crear_cache_fondos();
    if (render.ruta_plantilla.empty()) render.ruta_plantilla = trabajo.ruta_plantilla;
    render.sin_glifo = [&resultado, aviso = opciones.render.sin_glifo](const Qso& qso, char32_t c) {
        resultado.sin_glifo.push_back(aviso_sin_glifo(qso, c));
        if (aviso) aviso(qso, c);
    };
    render.sin_glifo_fijo = [&resultado, aviso = opciones.render.sin_glifo_fijo](const std::string& texto,
                                                                                char32_t c) {
        // Every card has it: one warning for the job, however many documents.
        std::string texto_aviso = aviso_sin_glifo_fijo(texto, c);
        if (std::find(resultado.sin_glifo.begin(), resultado.sin_glifo.end(), texto_aviso) != resultado.sin_glifo.end())
            return;
        resultado.sin_glifo.push_back(std::move(texto_aviso));
        if (aviso) aviso(texto, c);
    };

    // What every card needs from the template, once: a font the PDF writer
    // refuses is one message, not one per card.
    if (const auto fallo = comprobar_dibujo(trabajo.plantilla, render)) {
        resultado.error_plantilla = fallo->texto;
        avisar(error(fallo->titulo, fallo->texto));
        plataforma.pausa(PAUSA_FINAL);
        return resultado;
    }
    resultado.fondo_no_encontrado = fondo_no_encontrado(trabajo.plantilla, trabajo.ruta_plantilla).value_or("");
    // The layout was checked with the template: each card's page is its sheet.
    std::optional<DisposicionHoja> hojas;
    if (render.hoja) {
        hojas = disponer_tarjetas(*render.hoja, trabajo.plantilla);
        resultado.aviso_hoja = hojas->aviso.value_or("");
        resultado.aviso_calibracion = aviso_orientacion(render.hoja->calibracion, hojas->horizontal).value_or("");
    }

    // The groups take the chosen records over (on a big log copies would
    // double the memory while the cards are drawn) and give them back after.
    std::vector<Grupo> grupos = agrupar_eleccion(trabajo, tamano, resultado);
    // The codes are checked with the values they will print.
    if (!render.valor_qr) render.valor_qr = valores_para_qr(render.entidades);
    if (const auto fallo = qr_que_no_cabe(trabajo.plantilla, grupos, render.valor_qr)) {
        // No card is attempted: the records go back and nothing is told as made.
        devolver_qsos(trabajo, grupos, resultado);
        resultado.indices.clear();
        resultado.paquetes.clear();
        resultado.error_plantilla = *fallo;
        avisar(error(std::string(TITULO_ERROR_PLANTILLA), *fallo));
        plataforma.pausa(PAUSA_FINAL);
        return resultado;
    }
    const std::size_t total = grupos.size();
    resultado.tarjetas.resize(total);
    for (std::size_t i = 0, primero = 0; i < total; ++i) {
        resultado.tarjetas[i].primer_qso = primero;
        resultado.tarjetas[i].n_qsos = grupos[i].size();
        primero += grupos[i].size();
    }

    // No card goes over a file the job reads, nor over a file that is not
    // a PDF: that card fails with the reason.
    std::vector<EntradaTrabajo> entradas = entradas_trabajo(trabajo.ruta_log, trabajo.ruta_plantilla);
    for (EntradaTrabajo& e : entradas_plantilla(trabajo.plantilla, trabajo.ruta_plantilla)) entradas.push_back(std::move(e));
    const auto no_se_escribe = [&](const std::string& archivo) -> std::optional<FalloDibujo> {
        const std::filesystem::path ruta = ruta_desde_utf8(archivo);
        std::string motivo = choque_salidas(entradas, {{ruta}});
        if (!motivo.empty()) {
            motivo[0] = mayuscula_ascii(motivo[0]);
            return FalloDibujo{"Destino inválido", motivo + "."};
        }
        motivo = trabajo.imagenes && trabajo.modo_qsl ? motivo_no_reemplazar_imagen(ruta, *trabajo.imagenes)
                                                      : motivo_no_reemplazar_pdf(ruta);
        if (!motivo.empty()) return FalloDibujo{"Destino inválido", motivo};
        return std::nullopt;
    };
    if (trabajo.modo_qsl && trabajo.imagenes) render.lienzo = lienzo_de_imagenes(opciones, no_se_escribe);

    const auto cancelado = [&] { return opciones.cancelar && opciones.cancelar->load(); };
    if (!trabajo.modo_qsl) {
        std::size_t paginas = 0;
        render.progreso = [&](std::size_t hechas) {
            paginas = hechas;
            if (opciones.progreso) opciones.progreso(hechas, total);
        };
        render.cancelar = opciones.cancelar;
        if (trabajo.cola.pagina_resumen) render.lineas_finales = lineas_resumen(resultado.paquetes);
        // A print writes no file: its pages go to the printer's lienzo.
        std::optional<FalloDibujo> fallo;
        if (trabajo.impresora)
            render.lienzo = [impresora = trabajo.impresora](double ancho, double alto, const std::string&) {
                return impresora(ancho, alto);
            };
        else
            fallo = no_se_escribe(trabajo.pdf_salida);
        if (!fallo) fallo = dibujar_pdf(grupos, trabajo.plantilla, trabajo.pdf_salida, render);
        if (cancelado()) recortar_tarjetas(resultado, paginas);
        // With a back side each card, or sheet, takes two pages: its front's first.
        const std::size_t caras = tiene_reverso(trabajo.plantilla) ? 2 : 1;
        for (std::size_t i = 0; i < resultado.tarjetas.size(); ++i) {
            resultado.tarjetas[i].archivo = trabajo.pdf_salida;
            resultado.tarjetas[i].pagina = (hojas ? hojas->posicion(i).hoja : i) * caras + 1;
            if (fallo) resultado.tarjetas[i].error = fallo->texto;
        }
        if (fallo) avisar(error(fallo->titulo, fallo->texto));
    } else {
        render.progreso = nullptr;
        // TARJETA counts a call's cards across the whole job.
        const std::vector<std::string> numeros =
            imprime_tarjeta(trabajo.plantilla) ? numerar_tarjetas(grupos) : std::vector<std::string>{};
        NombresQsl nombres = trabajo.imagenes
                                 ? NombresQsl(std::string(extension_imagen(*trabajo.imagenes)), true)
                                 : NombresQsl();
        const auto carpeta = ruta_desde_utf8(trabajo.carpeta_salida);
        for (std::size_t i = 0; i < total; ++i) {
            TarjetaHecha& tarjeta = resultado.tarjetas[i];
            // Native separators throughout, also in messages: C:\QSL\EA1ABC.pdf.
            tarjeta.archivo =
                ruta_a_utf8((carpeta / ruta_desde_utf8(nombres.siguiente(grupos[i].front()))).make_preferred());
            std::vector<Grupo> una{std::move(grupos[i])};
            if (!numeros.empty()) render.numeros_tarjeta = {numeros[i]};
            // A failed card does not stop the ones after it; only the first
            // one waits for the user.
            auto fallo = no_se_escribe(tarjeta.archivo);
            if (!fallo) fallo = dibujar_pdf(una, trabajo.plantilla, tarjeta.archivo, render);
            if (fallo && trabajo.imagenes && fallo->titulo == TITULO_ERROR_PDF) fallo->titulo = TITULO_ERROR_IMAGEN;
            if (fallo) {
                const bool primera = resultado.fallidas() == 0;
                tarjeta.error = fallo->texto.empty() ? fallo->titulo : fallo->texto;
                if (primera) avisar(error(fallo->titulo, fallo->texto));
            }
            grupos[i] = std::move(una.front());
            if (opciones.progreso) opciones.progreso(i + 1, total);
            if (cancelado()) {
                recortar_tarjetas(resultado, i + 1);
                break;
            }
        }
        if (resultado.fallidas() > 1) avisar(error(TITULO_NO_GUARDADAS, resumen_no_guardadas(resultado)));
    }
    devolver_qsos(trabajo, grupos, resultado);
    plataforma.pausa(PAUSA_FINAL);
    return resultado;
}

const std::string& salida_trabajo(const TrabajoPdf& trabajo) {
    static const std::string ninguna;
    if (trabajo.impresora) return ninguna;
    return trabajo.modo_qsl ? trabajo.carpeta_salida : trabajo.pdf_salida;
}

Mensaje anuncio_cancelado(const TrabajoPdf& trabajo, const ResultadoTrabajo& resultado) {
    const std::size_t guardadas = resultado.tarjetas.size() - resultado.fallidas();
    const std::size_t total = resultado.tarjetas.size() + resultado.sin_hacer;
    return Mensaje{TipoMensaje::info, "Cancelado",
                   std::string(trabajo.impresora ? "Impresión cancelada: se enviaron " : "Generación cancelada: se guardaron ") + con_miles(guardadas) + " de " + cuenta_tarjetas(total) +
                       destino_tarjetas(trabajo) + "."};
}

std::optional<int> proxima_etiqueta_trabajo(const TrabajoPdf& trabajo, const ResultadoTrabajo& resultado) {
    if (!trabajo.hoja || trabajo.modo_qsl || !resultado.error_plantilla.empty()) return std::nullopt;
    if (!resultado.completo() && !resultado.cancelado) return std::nullopt;
    // A document that could not be written leaves every card with its error:
    // only the cards that went out took a label.
    const auto dibujadas = static_cast<std::size_t>(std::count_if(
        resultado.tarjetas.begin(), resultado.tarjetas.end(), [](const TarjetaHecha& t) { return t.error.empty(); }));
    try {
        return proxima_etiqueta_libre(disponer_tarjetas(*trabajo.hoja, trabajo.plantilla), dibujadas);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string aviso_fondo(const ResultadoTrabajo& resultado) {
    if (resultado.fondo_no_encontrado.empty()) return {};
    return "No se encontró o no se pudo leer el fondo de la plantilla, \"" + resultado.fondo_no_encontrado +
           "\": las tarjetas no lo llevan.";
}

Mensaje anuncio_completado(const TrabajoPdf& trabajo, const ResultadoTrabajo& resultado) {
    const bool imagenes = trabajo.modo_qsl && trabajo.imagenes;
    std::string texto = std::string(trabajo.impresora ? "Impresión enviada correctamente.\n\n"
                                    : imagenes        ? "Imágenes generadas correctamente.\n\n"
                                                      : "PDF generado correctamente.\n\n") +
                        cuenta_tarjetas(resultado.tarjetas.size()) + destino_tarjetas(trabajo) + ".";
    if (const std::string fondo = aviso_fondo(resultado); !fondo.empty()) texto += "\n\n" + fondo;
    if (!resultado.aviso_hoja.empty()) texto += "\n\n" + resultado.aviso_hoja;
    if (!resultado.aviso_calibracion.empty()) texto += "\n\n" + resultado.aviso_calibracion;
    // Characters no font could show: the first few, then how many more.
    constexpr std::size_t AVISOS_EN_MENSAJE = 3;
    for (std::size_t k = 0; k < resultado.sin_glifo.size() && k < AVISOS_EN_MENSAJE; ++k)
        texto += "\n\n" + resultado.sin_glifo[k];
    if (resultado.sin_glifo.size() > AVISOS_EN_MENSAJE)
        texto += "\n\ny " + std::to_string(resultado.sin_glifo.size() - AVISOS_EN_MENSAJE) +
                 " avisos más como estos.";
    return Mensaje{TipoMensaje::info, "Completado", std::move(texto)};
}

}  // namespace cards
