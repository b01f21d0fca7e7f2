/*
 * Turns card indices into slots on sheets and drives a Lienzo page by page. A caller uses preparar
 * once, then empezar_tarjeta and terminar_tarjeta around each card, and terminar at the end; pages
 * are opened and closed along the way when the sheet or the side changes. Layout lengths are in mm
 * from the top, so each y is subtracted from the page height to get PDF points from the bottom.
 * The test sheet is written separately, without any calibration.
 */
#include "hoja/dibujo_hojas.h"

#include <utility>

#include "pdf/escritor_pdf.h"
#include "pdf/lienzo.h"
#include "plantilla/modelo_plantilla.h"
#include "sistema/unidades.h"

namespace cards {

namespace {

constexpr double NEGRO = 0;
constexpr const char* FUENTE_PRUEBA = "Helvetica";

}  // namespace

DisposicionHoja disponer_tarjetas(const ImpresionResuelta& impresion, const Plantilla& plantilla) {
    const PlantillaTarjeta p = leer_plantilla_tarjeta(plantilla);
    return disponer_hoja(impresion.hoja, p.ancho_mm, p.alto_mm);
}

// d_ is declared before reverso_, so it is already filled when the back layout is derived from it.
// An invalid calibration throws here, before a page is drawn.
ColocadorHojas::ColocadorHojas(DisposicionHoja disposicion, const Calibracion& calibracion)
    : d_(std::move(disposicion)), reverso_(disposicion_reverso(d_, d_.duplex)), calibracion_(calibracion) {
    comprobar_calibracion(calibracion_);
}

double ColocadorHojas::ancho_pt() const { return mm_a_pt(d_.ancho_mm); }
double ColocadorHojas::alto_pt() const { return mm_a_pt(d_.alto_mm); }

void ColocadorHojas::preparar(Lienzo& lienzo) const {
    // The lienzo is left untouched for neutral fronts; a back offset is applied later by calibrar.
    if (calibracion_.neutra()) return;
    const auto m = matriz_pdf(calibracion_, d_.alto_mm);
    lienzo.transformar_paginas(m[0], m[3], m[4], m[5]);
}

void ColocadorHojas::calibrar(Lienzo& lienzo, Cara cara) {
    // The initial side is the front, whose transform preparar sets, so a first front sheet changes
    // nothing here.
    if (cara == cara_calibrada_) return;
    cara_calibrada_ = cara;
    // Set even when neutral, because going back to a front sheet has to replace the back's matrix.
    const auto m = matriz_pdf(cara == Cara::reverso ? calibracion_.de_reverso() : calibracion_, d_.alto_mm);
    lienzo.transformar_paginas(m[0], m[3], m[4], m[5]);
}

ColocadorHojas::Origen ColocadorHojas::empezar_tarjeta(Lienzo& lienzo, std::size_t indice, Cara cara) {
    const DisposicionHoja& d = disposicion(cara);
    const Posicion pos = d.posicion(indice);
    // hoja_abierta_ is empty before the first card, so that card opens a sheet too. Cards of one
    // sheet and side must come together: returning to a closed one starts a new page.
    if (hoja_abierta_ != pos.hoja || cara_abierta_ != cara) {
        // Before the two assignments below, since cerrar_hoja picks its layout by cara_abierta_.
        if (hoja_abierta_) cerrar_hoja(lienzo);
        hoja_abierta_ = pos.hoja;
        cara_abierta_ = cara;
        // Before anything is drawn on the new sheet.
        calibrar(lienzo, cara);
        // Marks lie outside every card: drawn first, nothing covers them.
        if (d.marcas == Marcas::corte)
            for (const SegmentoMm& s : marcas_corte(d))
                lienzo.dibujar_linea(mm_a_pt(s.x1), alto_pt() - mm_a_pt(s.y1), mm_a_pt(s.x2),
                                       alto_pt() - mm_a_pt(s.y2), GROSOR_MARCA_PT, NEGRO);
    }
    huecos_usados_.push_back(pos.hueco);
    const RectMm& r = d.huecos[static_cast<std::size_t>(pos.hueco)];
    const Origen o{mm_a_pt(r.x), alto_pt() - mm_a_pt(r.abajo())};
    // Stays in force until terminar_tarjeta, which must be called before the next card.
    lienzo.recortar(o.x, o.y, mm_a_pt(r.ancho), mm_a_pt(r.alto));
    return o;
}

void ColocadorHojas::terminar_tarjeta(Lienzo& lienzo) { lienzo.quitar_recorte(); }

void ColocadorHojas::cerrar_hoja(Lienzo& lienzo) {
    const DisposicionHoja& d = disposicion(cara_abierta_);
    // Only slots that received a card get an outline.
    if (d.marcas == Marcas::contornos)
        for (int hueco : huecos_usados_) {
            const RectMm& r = d.huecos[static_cast<std::size_t>(hueco)];
            lienzo.dibujar_rectangulo(mm_a_pt(r.x), alto_pt() - mm_a_pt(r.abajo()), mm_a_pt(r.ancho),
                                        mm_a_pt(r.alto), GROSOR_CONTORNO_PT, GRIS_CONTORNO);
        }
    huecos_usados_.clear();
    lienzo.terminar_pagina();
}

// With no sheet open this does nothing, so a job without cards ends no page.
void ColocadorHojas::terminar(Lienzo& lienzo) {
    if (hoja_abierta_) cerrar_hoja(lienzo);
    hoja_abierta_.reset();
}

void escribir_hoja_prueba(const HojaPrueba& hoja, const std::string& ruta_pdf, const HojaPrueba* reverso) {
    const double alto = mm_a_pt(hoja.alto_mm);
    EscritorPdf escritor(mm_a_pt(hoja.ancho_mm), alto, ruta_pdf);
    // Both pages use the front's height to turn y over, and a null reverso is skipped.
    for (const HojaPrueba* pagina : {&hoja, reverso}) {
        if (!pagina) continue;
        for (const LineaMm& l : pagina->lineas)
            escritor.dibujar_linea(mm_a_pt(l.x1), alto - mm_a_pt(l.y1), mm_a_pt(l.x2), alto - mm_a_pt(l.y2),
                                   l.grosor_pt, NEGRO);
        for (const TextoMm& t : pagina->textos) {
            escritor.fijar_fuente(FUENTE_PRUEBA, t.tamano_pt);
            escritor.dibujar_texto(mm_a_pt(t.x), alto - mm_a_pt(t.y), t.texto);
        }
        escritor.terminar_pagina();
    }
    escritor.guardar();
}

}  // namespace cards
