/*
 * Works in two stages. The disenar functions turn a template's millimetres, counted down from the
 * top edge, into points counted up from the bottom one, and settle each field's defaults once.
 * colocar_textos then runs for each card: it walks rows and fields, gets the values through
 * poner_valor, breaks the fitted ones with ajustar_lineas and writes the results to one flat list.
 * It only reads the design, so the same design serves card after card.
 */
#include "tarjeta/diseno_tarjeta.h"

#include "sistema/texto.h"
#include "tarjeta/ajuste_texto.h"
#include "tarjeta/valores_tarjeta.h"

namespace cards {

namespace {

// The label gaps use the exact millimetre, not mm_a_pt's rounded factor.
constexpr double HUECO_ARRIBA_PT = 1 * PT_POR_MM_EXACTO;
constexpr double HUECO_IZQUIERDA_PT = 2 * PT_POR_MM_EXACTO;

// A date, time or mode field with an empty format is treated as plain text, so its value is not
// reformatted.
CampoDiseno::Clase clase_de(std::string_view nombre, std::string_view formato) {
    switch (clase_formato(nombre)) {
    case ClaseFormato::fecha: return formato.empty() ? CampoDiseno::Clase::texto : CampoDiseno::Clase::fecha;
    case ClaseFormato::hora: return formato.empty() ? CampoDiseno::Clase::texto : CampoDiseno::Clase::hora;
    case ClaseFormato::modo: return formato.empty() ? CampoDiseno::Clase::texto : CampoDiseno::Clase::submodo;
    case ClaseFormato::ninguna: break;
    }
    return CampoDiseno::Clase::texto;
}

}  // namespace

CampoDiseno disenar_campo(const CampoPlantilla& campo, double alto_mm, PosicionEtiqueta etiquetas,
                          const MedirTexto& medir) {
    CampoDiseno c;
    const OpcionesCampo& o = campo.opciones;
    c.nombre = campo.nombre;
    c.derivado = derivado_de(c.nombre);
    c.formato = o.formato.empty() ? std::string(formato_por_defecto(c.nombre)) : o.formato;
    // Needs c.formato with its default already filled in, since an empty format changes the class.
    c.clase = clase_de(c.nombre, c.formato);
    // An explicit 0 is kept and rounds to a whole number; only an absent option gives -1.
    c.decimales = o.decimales.value_or(-1);
    c.mayusculas = o.mayusculas;
    c.cero_tachado = o.cero_tachado;
    // The card's number is the whole card's, like its call.
    c.solo_primera_fila = c.nombre == "CALL" || c.nombre == "QSL_VIA" || c.derivado == Derivado::tarjeta || o.una_vez;
    c.x = mm_a_pt(campo.x_mm);
    // H − y in millimetres first, then converted.
    c.y = mm_a_pt(alto_mm - campo.y_mm);
    c.fuente = campo.fuente;
    c.tamano = campo.tamano;
    // Without a maximum width both limits stay 0, and ajusta() then depends on multilinea alone.
    if (o.ancho_max_mm) {
        c.ancho_max = mm_a_pt(*o.ancho_max_mm);
        c.tamano_min = o.tamano_min.value_or(c.tamano * PARTE_TAMANO_MIN);
    }
    c.multilinea = o.multilinea;
    c.interlineado = o.interlineado_mm ? mm_a_pt(*o.interlineado_mm) : c.tamano * INTERLINEADO_RELATIVO;
    // The label stays empty here, which is how colocar_textos knows there is none to place.
    if (etiquetas == PosicionEtiqueta::ninguna) return c;
    c.etiqueta = std::string(etiqueta_de(c.nombre)) + ":";
    if (etiquetas == PosicionEtiqueta::arriba) {
        c.x_etiqueta = c.x;
        c.y_etiqueta = c.y + c.tamano + HUECO_ARRIBA_PT;
    } else {
        // Texts are left-aligned, so the label's start is found by going back its own width and
        // the gap. It is measured at the field's full size, the size it is drawn at even when the
        // value shrinks. Only this position calls medir.
        c.x_etiqueta = c.x - medir(c.etiqueta, c.fuente, c.tamano) - HUECO_IZQUIERDA_PT;
        c.y_etiqueta = c.y;
    }
    return c;
}

TextoFijoDiseno disenar_texto_fijo(const TextoFijo& texto, double alto_mm) {
    TextoFijoDiseno t;
    t.x = mm_a_pt(texto.x_mm);
    t.y = mm_a_pt(alto_mm - texto.y_mm);  // as for fields
    t.fuente = texto.fuente;
    t.tamano = texto.tamano;
    t.texto = texto.texto;
    return t;
}

LineaDiseno disenar_linea(const LineaFija& linea, double alto_mm) {
    return LineaDiseno{mm_a_pt(linea.x1_mm), mm_a_pt(alto_mm - linea.y1_mm), mm_a_pt(linea.x2_mm),
                       mm_a_pt(alto_mm - linea.y2_mm), linea.grosor_pt};
}

void colocar_textos(const DisenoTarjeta& diseno, std::size_t filas,
                    const std::function<const Qso&(std::size_t)>& qso_de_fila, std::vector<TextoColocado>& salida,
                    std::string_view numero_tarjeta) {
    std::size_t n = 0;
    // Hands out the next slot of `salida`, growing it only when the previous card had fewer texts.
    // A reused slot still holds its old contents, so every member must be set. The reference lasts
    // until the next call, which may move the elements.
    const auto siguiente = [&]() -> TextoColocado& {
        if (n == salida.size()) salida.emplace_back();
        return salida[n++];
    };
    std::string valor;
    std::vector<LineaAjustada> lineas;
    ContextoValores contexto;
    contexto.numero_tarjeta = numero_tarjeta;
    contexto.entidades = diseno.entidades;
    for (std::size_t fila = 0; fila < filas; ++fila) {
        const Qso& qso = qso_de_fila(fila);
        // Subtracted from y, as y grows upwards: with rows 14 points apart, the third row (fila 2)
        // lies 28 points below the first.
        const double desplazamiento = static_cast<double>(fila) * diseno.espaciado_pt;
        for (std::size_t k = 0; k < diseno.campos.size(); ++k) {
            const CampoDiseno& c = diseno.campos[k];
            if (fila > 0 && c.solo_primera_fila) continue;
            if (fila == 0 && !c.etiqueta.empty()) {
                TextoColocado& t = siguiente();
                t.tipo = TextoColocado::Tipo::etiqueta;
                t.campo = k;
                t.fila = fila;
                t.x = c.x_etiqueta;
                t.y = c.y_etiqueta;
                t.tamano = c.tamano;
                t.texto = c.etiqueta;
            }
            // The common case writes the value straight into the slot's string, with nothing to
            // measure or split.
            if (!c.ajusta()) {
                TextoColocado& t = siguiente();
                t.tipo = TextoColocado::Tipo::valor;
                t.campo = k;
                t.fila = fila;
                t.x = c.x;
                t.y = c.y - desplazamiento;
                t.tamano = c.tamano;
                poner_valor(c, qso, contexto, t.texto);
                continue;
            }
            poner_valor(c, qso, contexto, valor);
            ajustar_lineas(valor, c, diseno.medir, lineas);
            for (std::size_t i = 0; i < lineas.size(); ++i) {
                TextoColocado& t = siguiente();
                t.tipo = TextoColocado::Tipo::valor;
                t.campo = k;
                t.fila = fila;
                t.x = c.x;
                // Lines go downwards from the field's baseline.
                t.y = c.y - desplazamiento - static_cast<double>(i) * c.interlineado;
                // The size comes from the fitted line and may be below c.tamano.
                t.tamano = lineas[i].tamano;
                t.texto = std::move(lineas[i].texto);
            }
        }
    }
    // Drops what a longer previous card left over: 12 texts before and 9 now leaves 9.
    salida.resize(n);
}

void colocar_textos(const DisenoTarjeta& diseno, const Grupo& grupo, std::vector<TextoColocado>& salida,
                    std::string_view numero_tarjeta) {
    // The lambda's return type must stay a reference: returning a Qso by value would leave the
    // caller's `const Qso&` pointing at a destroyed temporary.
    colocar_textos(
        diseno, grupo.size(), [&grupo](std::size_t i) -> const Qso& { return grupo[i]; }, salida, numero_tarjeta);
}

}  // namespace cards
