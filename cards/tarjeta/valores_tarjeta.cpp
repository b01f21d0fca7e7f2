/*
 * Produces the text a card prints for one field of one QSO. poner_valor takes the log's own text,
 * turns to derivar only when that text is blank, and then formats what it has. The caller's
 * ContextoValores must already hold the card number and the entity table, and it carries the last
 * entity looked up from one call to the next. valores_para_qr uses the same fallback but applies
 * no formatting. numerar_tarjetas works on all the groups together, since each number includes a
 * total.
 */
#include "tarjeta/valores_tarjeta.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "cola/orden_qsl.h"
#include "entidad/entidades.h"
#include "plantilla/valores.h"
#include "sistema/texto.h"

namespace cards {

// The comparison is exact, so the name must already be in upper case: "band" gives ninguno and is
// never worked out.
Derivado derivado_de(std::string_view campo) {
    if (campo == "BAND") return Derivado::banda;
    if (campo == CAMPO_PSE_TNX) return Derivado::pse_tnx;
    if (campo == CAMPO_TARJETA) return Derivado::tarjeta;
    if (campo == "COUNTRY") return Derivado::pais;
    if (campo == "DXCC") return Derivado::dxcc;
    if (campo == "CONT") return Derivado::continente;
    if (campo == "CQZ") return Derivado::zona_cq;
    if (campo == "ITUZ") return Derivado::zona_itu;
    return Derivado::ninguno;
}

std::string_view pse_tnx(const Qso& qso) {
    static const NombreCampo QSL_RCVD("QSL_RCVD");
    // Spaces and letter case don't matter, so " y " gives "TNX QSL"; blank text and every other
    // value give "PSE QSL".
    return igual_sin_caso_ascii(recortar(qso.get(QSL_RCVD)), "Y") ? TEXTO_TNX_QSL : TEXTO_PSE_QSL;
}

bool imprime_tarjeta(const DisenoTarjeta& diseno) {
    return std::any_of(diseno.campos.begin(), diseno.campos.end(),
                       [](const CampoDiseno& c) { return c.derivado == Derivado::tarjeta; });
}

bool imprime_tarjeta(const Plantilla& plantilla) {
    // Each level is checked before it is read, so a template of the wrong shape answers false here
    // instead of throwing.
    const auto en = [](const Plantilla& objeto) {
        if (!objeto.is_object()) return false;
        const auto campos = objeto.find("campos");
        if (campos == objeto.end() || !campos->is_object()) return false;
        for (auto it = campos->begin(); it != campos->end(); ++it)
            if (mayusculas(it.key()) == CAMPO_TARJETA) return true;
        return false;
    };
    // Either side may print it.
    return en(plantilla) || (tiene_reverso(plantilla) && en(plantilla.at(CLAVE_REVERSO)));
}

std::vector<std::string> numerar_tarjetas(const std::vector<Grupo>& grupos) {
    // Two passes are needed because the total must be known before the first number is written.
    // Groups of calls A, B, A count A=2 and B=1, then give "1/2", "1/1", "2/2". Results stay in
    // the order of the groups.
    std::vector<std::string> claves(grupos.size());
    std::unordered_map<std::string, std::size_t> cuantas;
    for (std::size_t i = 0; i < grupos.size(); ++i) {
        if (!grupos[i].empty()) claves[i] = clave_indicativo(grupos[i].front());
        // An empty group keeps the empty key, so such groups are numbered among themselves and
        // every group still gets a result.
        ++cuantas[claves[i]];
    }
    std::unordered_map<std::string, std::size_t> vistas;
    std::vector<std::string> numeros(grupos.size());
    for (std::size_t i = 0; i < grupos.size(); ++i)
        numeros[i] = std::to_string(++vistas[claves[i]]) + "/" + std::to_string(cuantas[claves[i]]);
    return numeros;
}

namespace {

// What the card works out for a field the QSO lacks; empty when it cannot.
void derivar(Derivado derivado, const Qso& qso, ContextoValores& contexto, std::string& destino) {
    static const NombreCampo FREQ("FREQ");
    switch (derivado) {
    case Derivado::banda: destino.assign(banda_de_frecuencia(qso.get(FREQ))); return;
    case Derivado::pse_tnx: destino.assign(pse_tnx(qso)); return;
    case Derivado::tarjeta: destino.assign(contexto.numero_tarjeta); return;
    default: break;
    }
    // The buffer may still hold the previous field's text, so it is emptied before the exits
    // below, which can leave without assigning anything.
    destino.clear();
    if (!contexto.entidades) return;
    static const NombreCampo CALL("CALL");
    const std::string_view indicativo = qso.get(CALL);
    // `buscada` tells "not looked up yet" from "looked up and not found". A call without an entity
    // is therefore remembered too, and isn't searched again for each of the card's fields.
    if (!contexto.buscada || indicativo != contexto.indicativo_buscado) {
        contexto.entidad = contexto.entidades->buscar(indicativo);
        contexto.indicativo_buscado.assign(indicativo);
        contexto.buscada = true;
    }
    const std::optional<Entidad>& e = contexto.entidad;
    if (!e) return;
    switch (derivado) {
    case Derivado::pais: destino = e->nombre; break;
    case Derivado::dxcc:
        // A number of zero or less counts as unknown and prints nothing rather than "0"; the zones
        // below follow the same rule.
        if (e->dxcc > 0) destino = std::to_string(e->dxcc);
        break;
    case Derivado::continente: destino = e->continente; break;
    case Derivado::zona_cq:
        if (e->cq > 0) destino = std::to_string(e->cq);
        break;
    case Derivado::zona_itu:
        if (e->itu > 0) destino = std::to_string(e->itu);
        break;
    default: break;
    }
}

}  // namespace

std::function<std::string(const Qso&, std::string_view)> valores_para_qr(
    std::shared_ptr<const TablaEntidades> entidades) {
    // The lambda holds its own share of the table, so a table passed in stays alive as long as the
    // returned function does.
    return [entidades = std::move(entidades)](const Qso& qso, std::string_view nombre) {
        const std::string_view propio = qso.get(nombre);
        const Derivado derivado = derivado_de(nombre);
        if (derivado == Derivado::ninguno || derivado == Derivado::tarjeta || !recortar(propio).empty())
            return std::string(propio);
        // The program's table is requested only for fields that need an entity, so a code with
        // just BAND never causes it to be read.
        const TablaEntidades* tabla = entidades               ? entidades.get()
                                      : de_entidad(derivado) ? tabla_entidades_programa().tabla.get()
                                                             : nullptr;
        // A new context for each call means the function keeps no state between calls, at the cost
        // of one lookup per entity field.
        ContextoValores contexto;
        contexto.entidades = tabla;
        std::string valor;
        derivar(derivado, qso, contexto, valor);
        return valor;
    };
}

void poner_valor(const CampoDiseno& campo, const Qso& qso, ContextoValores& contexto, std::string& destino) {
    std::string_view crudo = qso.get(campo.nombre);
    if (campo.clase == CampoDiseno::Clase::submodo) {
        static const NombreCampo SUBMODE("SUBMODE");
        // A submode that isn't blank replaces the mode: MODE "MFSK" with SUBMODE "FT4" prints
        // "FT4".
        if (const std::string_view sub = qso.get(SUBMODE); !recortar(sub).empty()) crudo = sub;
    }
    if (!campo.transforma()) {
        destino.assign(crudo);
        return;
    }
    // The log's own value always wins.
    if (campo.derivado != Derivado::ninguno && recortar(crudo).empty())
        derivar(campo.derivado, qso, contexto, destino);
    else if (campo.clase == CampoDiseno::Clase::fecha)
        destino = formatear_fecha(crudo, campo.formato);
    else if (campo.clase == CampoDiseno::Clase::hora)
        destino = formatear_hora(crudo, campo.formato);
    else
        destino.assign(crudo);
    // The order matters. Slashing inserts U+FE00 after each zero, and the text would then no
    // longer read as a decimal number, so it comes last. With three decimals, "14.0745" becomes
    // "14.075" and only then gets its zero slashed. A negative `decimales` means no rounding.
    if (campo.decimales >= 0) destino = formatear_decimales(destino, campo.decimales);
    if (campo.mayusculas) destino = mayusculas(destino);
    if (campo.cero_tachado) tachar_ceros(destino);
}

}  // namespace cards
