#include "tarjeta/diseno_tarjeta.h"

#include <QChar>

#include "sistema/texto.h"

namespace cards {

namespace {

// The label gaps use the exact millimetre, not mm_a_pt's rounded factor.
constexpr double HUECO_ARRIBA_PT = 1 * PT_POR_MM_EXACTO;
constexpr double HUECO_IZQUIERDA_PT = 2 * PT_POR_MM_EXACTO;

// A decimal digit in Unicode's sense (general category Nd).
bool es_digito(char32_t c) { return c < 0x80 ? (c >= U'0' && c <= U'9') : QChar::isDigit(c); }

bool ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

void poner_valor(std::string& destino, CampoDiseno::Formato formato, std::string_view crudo) {
    switch (formato) {
    case CampoDiseno::Formato::fecha: destino = formatear_fecha(crudo); break;
    case CampoDiseno::Formato::hora: destino = formatear_hora(crudo); break;
    case CampoDiseno::Formato::ninguno: destino.assign(crudo); break;
    }
}

}  // namespace

std::string formatear_fecha(std::string_view yyyymmdd) {
    if (ascii(yyyymmdd)) {
        const auto& s = yyyymmdd;
        if (s.size() != 8) return std::string(s);
        for (char c : s)
            if (c < '0' || c > '9') return std::string(s);
        std::string r;
        r.reserve(10);
        r.append(s.substr(6, 2)).append("/").append(s.substr(4, 2)).append("/").append(s.substr(0, 4));
        return r;
    }
    const std::u32string s = a_utf32(yyyymmdd);
    if (s.size() != 8) return std::string(yyyymmdd);
    for (char32_t c : s)
        if (!es_digito(c)) return std::string(yyyymmdd);
    return a_utf8(s.substr(6, 2)) + "/" + a_utf8(s.substr(4, 2)) + "/" + a_utf8(s.substr(0, 4));
}

std::string formatear_hora(std::string_view hhmm_or_hhmmss) {
    if (ascii(hhmm_or_hhmmss.substr(0, 4))) {
        const auto& s = hhmm_or_hhmmss;
        if (s.size() < 4) return std::string(s);
        for (std::size_t i = 0; i < 4; ++i)
            if (s[i] < '0' || s[i] > '9') return std::string(s);
        std::string r;
        r.reserve(5);
        r.append(s.substr(0, 2)).append(":").append(s.substr(2, 2));
        return r;
    }
    const std::u32string s = a_utf32(hhmm_or_hhmmss);
    if (s.size() < 4) return std::string(hhmm_or_hhmmss);
    for (std::size_t i = 0; i < 4; ++i)
        if (!es_digito(s[i])) return std::string(hhmm_or_hhmmss);
    return a_utf8(s.substr(0, 2)) + ":" + a_utf8(s.substr(2, 2));
}

CampoDiseno disenar_campo(const CampoPlantilla& campo, double alto_mm, PosicionEtiqueta etiquetas,
                          const MedirTexto& medir) {
    CampoDiseno c;
    c.nombre = campo.nombre;
    c.formato = c.nombre == "QSO_DATE"  ? CampoDiseno::Formato::fecha
                : c.nombre == "TIME_ON" ? CampoDiseno::Formato::hora
                                        : CampoDiseno::Formato::ninguno;
    c.solo_primera_fila = c.nombre == "CALL" || c.nombre == "QSL_VIA";
    c.x = mm_a_pt(campo.x_mm);
    // H − y in millimetres first, then converted.
    c.y = mm_a_pt(alto_mm - campo.y_mm);
    c.fuente = campo.fuente;
    c.tamano = campo.tamano;
    if (etiquetas == PosicionEtiqueta::ninguna) return c;
    c.etiqueta = std::string(etiqueta_de(c.nombre)) + ":";
    if (etiquetas == PosicionEtiqueta::arriba) {
        c.x_etiqueta = c.x;
        c.y_etiqueta = c.y + c.tamano + HUECO_ARRIBA_PT;
    } else {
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
                    const std::function<const Qso&(std::size_t)>& qso_de_fila, std::vector<TextoColocado>& salida) {
    std::size_t n = 0;
    const auto siguiente = [&]() -> TextoColocado& {
        if (n == salida.size()) salida.emplace_back();
        return salida[n++];
    };
    for (std::size_t fila = 0; fila < filas; ++fila) {
        const Qso& qso = qso_de_fila(fila);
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
                t.texto = c.etiqueta;
            }
            TextoColocado& t = siguiente();
            t.tipo = TextoColocado::Tipo::valor;
            t.campo = k;
            t.fila = fila;
            t.x = c.x;
            t.y = c.y - desplazamiento;
            poner_valor(t.texto, c.formato, qso.get(c.nombre));
        }
    }
    salida.resize(n);
}

void colocar_textos(const DisenoTarjeta& diseno, const Grupo& grupo, std::vector<TextoColocado>& salida) {
    colocar_textos(diseno, grupo.size(), [&grupo](std::size_t i) -> const Qso& { return grupo[i]; }, salida);
}

}  // namespace cards
