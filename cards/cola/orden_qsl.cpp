#include "cola/orden_qsl.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <unordered_map>

#include "sistema/texto.h"

namespace cards {

namespace {

// The fields read from every record, each looked up in the registry once.
const NombreCampo CALL("CALL");
const NombreCampo QSL_VIA("QSL_VIA");

// Bytes of non-ASCII letters count as letters: a call is ASCII in practice.
bool es_letra(char c) { return (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80; }

// FNV-1a: short keys, cheap to hash.
std::uint64_t huella(std::string_view s) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// The first eight bytes of a text as a number that orders as the text does
// (byte by byte, unsigned; shorter texts padded with zeros, which calls do
// not hold): most comparisons of a sort end on it, without reaching the
// strings themselves.
std::uint64_t cabeza(std::string_view s) {
    std::uint64_t r = 0;
    for (std::size_t i = 0; i < 8; ++i) r = (r << 8) | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
    return r;
}

// A number remembered per text, in one flat table: a log's calls are tens of
// thousands, and a node per call would cost a cache miss per lookup.
class Recuerdo {
public:
    template <typename Calcular>
    std::uint32_t recordar(std::string_view clave, Calcular calcular) {
        if (entradas_.size() * 2 >= ranuras_.size()) crecer();
        const std::uint64_t h = huella(clave);
        for (std::size_t i = h & mascara_;; i = (i + 1) & mascara_) {
            if (ranuras_[i] == 0) {
                const std::uint32_t valor = calcular(clave);
                entradas_.push_back({h, std::string(clave), valor});
                ranuras_[i] = static_cast<std::uint32_t>(entradas_.size());
                return valor;
            }
            const Entrada& e = entradas_[ranuras_[i] - 1];
            if (e.huella == h && e.clave == clave) return e.valor;
        }
    }

private:
    struct Entrada {
        std::uint64_t huella = 0;
        std::string clave;
        std::uint32_t valor = 0;
    };
    void crecer() {
        ranuras_.assign(std::max<std::size_t>(64, ranuras_.size() * 2), 0);
        mascara_ = ranuras_.size() - 1;
        for (std::uint32_t k = 0; k < entradas_.size(); ++k) {
            std::size_t i = entradas_[k].huella & mascara_;
            while (ranuras_[i] != 0) i = (i + 1) & mascara_;
            ranuras_[i] = k + 1;
        }
    }
    std::vector<std::uint32_t> ranuras_;  // 0: free; else the entry's place + 1
    std::vector<Entrada> entradas_;
    std::size_t mascara_ = 0;
};

// A record's bundle number and its name, with each distinct route call (or
// DXCC number, or call) looked up once: a log repeats them, and the country
// file's lookup is the costly part of an order.
class Paquetes {
public:
    Paquetes(OrdenQsl orden, const CriterioBuro* criterio) : orden_(orden) {
        if (orden != OrdenQsl::indicativo) criterio_ = criterio ? *criterio : criterio_buro_programa();
        if (criterio_.reglas) reglas_ = criterio_.reglas;
    }

    // `ruta`: the record's indicativo_ruta, for OrdenQsl::ruta.
    std::uint32_t de(const Qso& q, const std::string& ruta) {
        switch (orden_) {
            case OrdenQsl::indicativo:
                return por_llamada_.recordar(clave_indicativo(q),
                                             [&](std::string_view call) { return anadir(prefijo_del(call)); });
            case OrdenQsl::ruta:
                return por_llamada_.recordar(ruta, [&](std::string_view r) {
                    return anadir(paquete_ruta(r, criterio_.entidades, *reglas_));
                });
            case OrdenQsl::dxcc: {
                if (const int n = dxcc_de(q); n != 0 && criterio_.entidades) {
                    auto [i, nuevo] = por_dxcc_.try_emplace(n, NINGUNO);
                    if (nuevo)
                        if (auto e = criterio_.entidades->por_dxcc(n)) i->second = anadir(paquete_de_entidad(e));
                    if (i->second != NINGUNO) return i->second;
                }
                return por_llamada_.recordar(q.get(CALL), [&](std::string_view call) {
                    return anadir(paquete_de_entidad(criterio_.entidades ? criterio_.entidades->buscar(call)
                                                                         : std::optional<Entidad>()));
                });
            }
        }
        return 0;
    }

    // The place of each bundle number among the bundles (antes_que).
    std::vector<std::uint32_t> rangos() const {
        std::vector<std::uint32_t> orden(paquetes_.size());
        std::iota(orden.begin(), orden.end(), std::uint32_t{0});
        std::sort(orden.begin(), orden.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return antes_que(paquetes_[a], paquetes_[b]); });
        std::vector<std::uint32_t> r(paquetes_.size());
        for (std::uint32_t k = 0; k < orden.size(); ++k) r[orden[k]] = k;
        return r;
    }

    const std::string& nombre(std::uint32_t id) const { return paquetes_[id].nombre; }

private:
    static constexpr std::uint32_t NINGUNO = UINT32_MAX;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Mapa = std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>>;

    static PaqueteBuro prefijo_del(std::string_view call) {
        std::string p = prefijo_indicativo(call);
        return {p, std::move(p), 0};
    }

    // One number per bundle name: two calls of one bundle share it.
    std::uint32_t anadir(PaqueteBuro p) {
        const auto [i, nuevo] = por_nombre_.try_emplace(p.nombre, static_cast<std::uint32_t>(paquetes_.size()));
        if (nuevo) paquetes_.push_back(std::move(p));
        return i->second;
    }

    static inline const ReglasBuro SIN_REGLAS;
    OrdenQsl orden_;
    CriterioBuro criterio_;
    const ReglasBuro* reglas_ = &SIN_REGLAS;
    Recuerdo por_llamada_;
    std::unordered_map<int, std::uint32_t> por_dxcc_;
    std::vector<PaqueteBuro> paquetes_;
    Mapa por_nombre_;
};

}  // namespace

std::string clave_indicativo(const Qso& q) { return mayusculas(q.get(CALL)); }

CriterioBuro criterio_buro_programa() {
    return {tabla_entidades_programa().tabla.get(), &reglas_buro_programa().reglas};
}

std::vector<std::string> avisos_buro_programa() {
    std::vector<std::string> r;
    const TablaEntidadesPrograma& tabla = tabla_entidades_programa();
    if (!tabla.aviso.empty()) r.push_back(tabla.aviso);
    if (!tabla.tabla) r.push_back(tabla.motivo);
    if (const std::string& aviso = reglas_buro_programa().aviso; !aviso.empty()) r.push_back(aviso);
    return r;
}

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

std::vector<Paquete> ordenar_grupos(std::vector<Grupo>& grupos, OrdenQsl orden, const CriterioBuro* criterio,
                                    std::vector<std::size_t>* de_donde) {
    Paquetes paquetes(orden, criterio);
    static const Qso NINGUNA;
    std::vector<std::uint32_t> ids(grupos.size());
    std::vector<std::string> rutas(orden == OrdenQsl::ruta ? grupos.size() : 0);
    for (std::size_t i = 0; i < grupos.size(); ++i) {
        const Qso& q = grupos[i].empty() ? NINGUNA : grupos[i].front();
        if (orden == OrdenQsl::ruta) rutas[i] = indicativo_ruta(q);
        ids[i] = paquetes.de(q, orden == OrdenQsl::ruta ? rutas[i] : std::string());
    }
    std::vector<std::size_t> orden_final(grupos.size());
    std::iota(orden_final.begin(), orden_final.end(), std::size_t{0});
    if (orden != OrdenQsl::indicativo) {
        // By bundle, then by route call (one manager's cards together), then
        // as agrupar_qsos left them.
        const std::vector<std::uint32_t> rango = paquetes.rangos();
        struct Fila {
            std::uint32_t paquete = 0;
            std::uint32_t k = 0;
            std::uint64_t ruta = 0;
        };
        std::vector<Fila> filas(grupos.size());
        for (std::size_t k = 0; k < grupos.size(); ++k)
            filas[k] = {rango[ids[k]], static_cast<std::uint32_t>(k), rutas.empty() ? 0 : cabeza(rutas[k])};
        std::sort(filas.begin(), filas.end(), [&](const Fila& x, const Fila& y) {
            if (x.paquete != y.paquete) return x.paquete < y.paquete;
            if (x.ruta != y.ruta) return x.ruta < y.ruta;
            if (!rutas.empty())
                if (const int c = rutas[x.k].compare(rutas[y.k]); c != 0) return c < 0;
            return x.k < y.k;
        });
        for (std::size_t k = 0; k < filas.size(); ++k) orden_final[k] = filas[k].k;
    }

    std::vector<Grupo> ordenados;
    ordenados.reserve(grupos.size());
    std::vector<Paquete> r;
    std::uint32_t ultimo = 0;
    for (std::size_t i : orden_final) {
        ordenados.push_back(std::move(grupos[i]));
        if (r.empty() || ids[i] != ultimo) r.push_back({paquetes.nombre(ids[i]), 0});
        ultimo = ids[i];
        ++r.back().tarjetas;
    }
    grupos = std::move(ordenados);
    if (de_donde) *de_donde = std::move(orden_final);
    return r;
}

void ordenar_indices(const std::vector<Qso>& qsos, std::vector<std::size_t>& indices, OrdenQsl orden,
                     const CriterioBuro* criterio) {
    // By the bundle, then by route call, then by call as agrupar_qsos orders,
    // then as given. The keys are taken first, in the order given (the log's,
    // from a selection), so that each record is visited once and in the order
    // it lies in memory.
    struct Fila {
        std::uint32_t paquete = 0;
        std::uint32_t k = 0;
        std::uint64_t ruta = 0;
        std::uint64_t call = 0;
        // Whether the text goes past its head: only then are two equal
        // heads compared in full.
        bool ruta_larga = false;
        bool call_larga = false;
    };
    const std::size_t n = indices.size();
    std::vector<Fila> filas(n);
    std::vector<std::string> rutas(orden == OrdenQsl::ruta ? n : 0);
    std::vector<std::string> calls(n);
    std::vector<std::uint32_t> ids(n);
    {
        Paquetes paquetes(orden, criterio);
        for (std::size_t k = 0; k < n; ++k) {
            const Qso& q = qsos[indices[k]];
            calls[k] = clave_indicativo(q);
            if (orden == OrdenQsl::indicativo) continue;
            if (orden == OrdenQsl::ruta) rutas[k] = indicativo_ruta(q);
            ids[k] = paquetes.de(q, orden == OrdenQsl::ruta ? rutas[k] : std::string());
        }
        const std::vector<std::uint32_t> rango = orden == OrdenQsl::indicativo ? std::vector<std::uint32_t>() : paquetes.rangos();
        for (std::size_t k = 0; k < n; ++k)
            filas[k] = {rango.empty() ? 0 : rango[ids[k]], static_cast<std::uint32_t>(k),
                        rutas.empty() ? 0 : cabeza(rutas[k]), cabeza(calls[k]), !rutas.empty() && rutas[k].size() > 8,
                        calls[k].size() > 8};
    }
    std::sort(filas.begin(), filas.end(), [&](const Fila& x, const Fila& y) {
        if (x.paquete != y.paquete) return x.paquete < y.paquete;
        if (x.ruta != y.ruta) return x.ruta < y.ruta;
        if (x.ruta_larga && y.ruta_larga)
            if (const int c = rutas[x.k].compare(rutas[y.k]); c != 0) return c < 0;
        if (x.call != y.call) return x.call < y.call;
        if (x.call_larga && y.call_larga)
            if (const int c = calls[x.k].compare(calls[y.k]); c != 0) return c < 0;
        return x.k < y.k;
    });
    std::vector<std::size_t> r;
    r.reserve(n);
    for (const Fila& f : filas) r.push_back(indices[f.k]);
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
