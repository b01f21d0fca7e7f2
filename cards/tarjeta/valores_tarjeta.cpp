#include "tarjeta/valores_tarjeta.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "cola/orden_qsl.h"
#include "entidad/entidades.h"
#include "plantilla/valores.h"
#include "sistema/texto.h"

namespace cards {

namespace {

// ADIF's band table, in MHz, edges included.
struct Banda {
    double desde;
    double hasta;
    std::string_view nombre;
};
constexpr std::array<Banda, 33> BANDAS = {{
    {0.1357, 0.1378, "2190M"}, {0.472, 0.479, "630M"},    {0.501, 0.504, "560M"},  {1.8, 2.0, "160M"},
    {3.5, 4.0, "80M"},         {5.06, 5.45, "60M"},       {7.0, 7.3, "40M"},       {10.1, 10.15, "30M"},
    {14.0, 14.35, "20M"},      {18.068, 18.168, "17M"},   {21.0, 21.45, "15M"},    {24.890, 24.99, "12M"},
    {28.0, 29.7, "10M"},       {40.0, 45.0, "8M"},        {50.0, 54.0, "6M"},      {54.000001, 69.9, "5M"},
    {70.0, 71.0, "4M"},        {144.0, 148.0, "2M"},      {222.0, 225.0, "1.25M"}, {420.0, 450.0, "70CM"},
    {902.0, 928.0, "33CM"},    {1240.0, 1300.0, "23CM"},  {2300.0, 2450.0, "13CM"}, {3300.0, 3500.0, "9CM"},
    {5650.0, 5925.0, "6CM"},   {10000.0, 10500.0, "3CM"}, {24000.0, 24250.0, "1.25CM"},
    {47000.0, 47200.0, "6MM"}, {75500.0, 81000.0, "4MM"}, {119980.0, 123000.0, "2.5MM"},
    {134000.0, 149000.0, "2MM"}, {241000.0, 250000.0, "1MM"}, {300000.0, 7500000.0, "SUBMM"},
}};

}  // namespace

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

std::string_view banda_de_frecuencia(std::string_view mhz) {
    const auto f = leer_decimal(mhz);
    if (!f) return {};
    for (const Banda& b : BANDAS)
        if (*f >= b.desde && *f <= b.hasta) return b.nombre;
    return {};
}

std::string_view pse_tnx(const Qso& qso) {
    static const NombreCampo QSL_RCVD("QSL_RCVD");
    return igual_sin_caso_ascii(recortar(qso.get(QSL_RCVD)), "Y") ? TEXTO_TNX_QSL : TEXTO_PSE_QSL;
}

bool imprime_tarjeta(const DisenoTarjeta& diseno) {
    return std::any_of(diseno.campos.begin(), diseno.campos.end(),
                       [](const CampoDiseno& c) { return c.derivado == Derivado::tarjeta; });
}

bool imprime_tarjeta(const Plantilla& plantilla) {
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
    std::vector<std::string> claves(grupos.size());
    std::unordered_map<std::string, std::size_t> cuantas;
    for (std::size_t i = 0; i < grupos.size(); ++i) {
        if (!grupos[i].empty()) claves[i] = clave_indicativo(grupos[i].front());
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
    destino.clear();
    if (!contexto.entidades) return;
    static const NombreCampo CALL("CALL");
    const std::string_view indicativo = qso.get(CALL);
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
    return [entidades = std::move(entidades)](const Qso& qso, std::string_view nombre) {
        const std::string_view propio = qso.get(nombre);
        const Derivado derivado = derivado_de(nombre);
        if (derivado == Derivado::ninguno || derivado == Derivado::tarjeta || !recortar(propio).empty())
            return std::string(propio);
        const TablaEntidades* tabla = entidades               ? entidades.get()
                                      : de_entidad(derivado) ? tabla_entidades_programa().tabla.get()
                                                             : nullptr;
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
    if (campo.decimales >= 0) destino = formatear_decimales(destino, campo.decimales);
    if (campo.mayusculas) destino = mayusculas(destino);
    if (campo.cero_tachado) tachar_ceros(destino);
}

}  // namespace cards
