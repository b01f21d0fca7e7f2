#include "cola/orden_qsl.h"

#include <algorithm>
#include <climits>
#include <numeric>

#include "sistema/texto.h"

namespace cards {

namespace {

// The fields read from every record, each looked up in the registry once.
const NombreCampo CALL("CALL");
const NombreCampo DXCC("DXCC");
const NombreCampo QSL_VIA("QSL_VIA");

// Bytes of non-ASCII letters count as letters: a call is ASCII in practice.
bool es_letra(char c) { return (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80; }


// Entities are numbered from 0; a record without one goes after all of them.
long entidad(const Qso& q) {
    const std::string_view v = recortar(q.get(DXCC));
    if (v.empty() || v.size() > 6 || !std::all_of(v.begin(), v.end(), es_digito_ascii)) return LONG_MAX;
    return std::stol(std::string(v));
}

// What places a card (or a QSO) in the chosen order, and names its bundle.
struct Clave {
    std::string paquete;
    std::string ruta;
    long entidad = LONG_MAX;
};

// The bundle's name is needed for the summary of cards, not to order single
// QSOs by call or by entity: `con_paquete` false leaves it out there.
Clave clave_de(const Qso& q, OrdenQsl orden, const ReglaBuro& regla, bool con_paquete = true) {
    Clave c;
    switch (orden) {
        case OrdenQsl::indicativo:
            if (con_paquete) c.paquete = regla.paquete(clave_indicativo(q));
            break;
        case OrdenQsl::ruta:
            c.ruta = indicativo_ruta(q);
            c.paquete = regla.paquete(c.ruta);
            break;
        case OrdenQsl::dxcc:
            c.entidad = entidad(q);
            if (con_paquete) c.paquete = c.entidad == LONG_MAX ? "Sin DXCC" : "DXCC " + std::to_string(c.entidad);
            break;
    }
    return c;
}

// Negative when a goes before b, positive after, 0 when their keys tie.
int comparar(const Clave& a, const Clave& b, OrdenQsl orden) {
    switch (orden) {
        case OrdenQsl::indicativo: return 0;
        case OrdenQsl::ruta: {
            const int p = a.paquete.compare(b.paquete);
            return p != 0 ? p : a.ruta.compare(b.ruta);
        }
        case OrdenQsl::dxcc: return a.entidad < b.entidad ? -1 : a.entidad > b.entidad ? 1 : 0;
    }
    return 0;
}

// Sorts positions 0..n-1 by their keys, stably.
std::vector<std::size_t> orden_estable(const std::vector<Clave>& claves, OrdenQsl orden) {
    std::vector<std::size_t> r(claves.size());
    std::iota(r.begin(), r.end(), std::size_t{0});
    if (orden != OrdenQsl::indicativo)
        std::stable_sort(r.begin(), r.end(),
                         [&](std::size_t a, std::size_t b) { return comparar(claves[a], claves[b], orden) < 0; });
    return r;
}

}  // namespace

std::string clave_indicativo(const Qso& q) { return mayusculas(q.get(CALL)); }

std::optional<OrdenQsl> orden_por_nombre(std::string_view nombre) {
    for (const auto& m : MODOS_ORDEN)
        if (m.nombre == nombre) return m.orden;
    return std::nullopt;
}

std::string prefijo_indicativo(std::string_view indicativo) {
    const std::string s = mayusculas(recortar(indicativo));
    std::string_view base = s;
    if (const std::size_t barra = s.find('/'); barra != std::string::npos) {
        const std::string_view antes_barra = base.substr(0, barra);
        std::string_view despues = base.substr(barra + 1);
        despues = despues.substr(0, despues.find('/'));
        // "EA8/QB3W": what stands before the call is where it is operated
        // from. "QB3W/P": the call comes first, a suffix after it.
        if (!antes_barra.empty() && (despues.empty() || antes_barra.size() < despues.size() ||
                                     es_digito_ascii(antes_barra.back())))
            return std::string(antes_barra) + "/";
        base = antes_barra.empty() ? despues : antes_barra;
    }
    bool letra = false;
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (es_digito_ascii(base[i]) && letra) return std::string(base.substr(0, i + 1));
        if (es_letra(base[i])) letra = true;
    }
    return std::string(base);
}

std::string indicativo_ruta(const Qso& q) {
    const std::string_view via = recortar(q.get(QSL_VIA));
    return mayusculas(via.empty() ? recortar(q.get(CALL)) : via);
}

std::vector<Paquete> ordenar_grupos(std::vector<Grupo>& grupos, OrdenQsl orden, const ReglaBuro& regla,
                                    std::vector<std::size_t>* de_donde) {
    std::vector<Clave> claves;
    claves.reserve(grupos.size());
    for (const auto& g : grupos) claves.push_back(g.empty() ? Clave{} : clave_de(g.front(), orden, regla));
    const std::vector<std::size_t> orden_final = orden_estable(claves, orden);

    std::vector<Grupo> ordenados;
    ordenados.reserve(grupos.size());
    std::vector<Paquete> paquetes;
    for (std::size_t i : orden_final) {
        ordenados.push_back(std::move(grupos[i]));
        std::string& nombre = claves[i].paquete;
        if (paquetes.empty() || paquetes.back().nombre != nombre) paquetes.push_back({std::move(nombre), 0});
        ++paquetes.back().tarjetas;
    }
    grupos = std::move(ordenados);
    if (de_donde) *de_donde = orden_final;
    return paquetes;
}

void ordenar_indices(const std::vector<Qso>& qsos, std::vector<std::size_t>& indices, OrdenQsl orden,
                     const ReglaBuro& regla) {
    // By the chosen key, then by call as agrupar_qsos orders, then as given:
    // one stable sort. The keys are taken first, in the order given (the
    // log's, from a selection), so that each record is visited once and in
    // the order it lies in memory.
    struct Fila {
        Clave clave;
        std::string call;
    };
    std::vector<Fila> filas;
    filas.reserve(indices.size());
    for (std::size_t i : indices) filas.push_back({clave_de(qsos[i], orden, regla, false), clave_indicativo(qsos[i])});
    std::vector<std::size_t> posiciones(indices.size());
    std::iota(posiciones.begin(), posiciones.end(), std::size_t{0});
    std::stable_sort(posiciones.begin(), posiciones.end(), [&](std::size_t a, std::size_t b) {
        const Fila& x = filas[a];
        const Fila& y = filas[b];
        const int c = comparar(x.clave, y.clave, orden);
        return c != 0 ? c < 0 : x.call < y.call;
    });
    std::vector<std::size_t> r;
    r.reserve(indices.size());
    for (std::size_t k : posiciones) r.push_back(indices[k]);
    indices = std::move(r);
}

std::size_t contar_tarjetas(const std::vector<Qso>& qsos, const std::vector<std::size_t>& indices,
                            long long group_size) {
    if (group_size <= 0) return 0;
    // The records are visited in log order, whatever order the rows are in;
    // the calls, sorted, fall in runs of one call each.
    std::vector<std::size_t> en_log = indices;
    std::sort(en_log.begin(), en_log.end());
    std::vector<std::string> calls;
    calls.reserve(en_log.size());
    for (std::size_t i : en_log) calls.push_back(clave_indicativo(qsos[i]));
    std::sort(calls.begin(), calls.end());
    const auto tope = static_cast<std::size_t>(group_size);
    std::size_t tarjetas = 0;
    for (std::size_t a = 0; a < calls.size();) {
        std::size_t b = a + 1;
        while (b < calls.size() && calls[b] == calls[a]) ++b;
        tarjetas += (b - a + tope - 1) / tope;
        a = b;
    }
    return tarjetas;
}

std::string resumen_texto(const std::vector<Paquete>& paquetes) {
    std::size_t total = 0;
    std::size_t ancho = 0;
    for (const auto& p : paquetes) {
        total += p.tarjetas;
        ancho = std::max(ancho, p.nombre.size());
    }
    const auto tarjetas = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " tarjeta" : " tarjetas"); };
    std::string r = std::string(TITULO_RESUMEN) + " (" + tarjetas(total) + " en " +
                    std::to_string(paquetes.size()) + (paquetes.size() == 1 ? " paquete" : " paquetes") +
                    "):\n";
    for (const auto& p : paquetes)
        r += "  " + p.nombre + std::string(ancho - p.nombre.size() + 2, ' ') + tarjetas(p.tarjetas) + "\n";
    return r;
}

}  // namespace cards
