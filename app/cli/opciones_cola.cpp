/*
 * Turns the queue part of the command line into an OpcionesCola. A table pairs each option's name
 * with a small function that checks the value and stores it, and leer_opciones_cola() walks the
 * arguments, looks each one up and runs its function. Errors come back from the table as text and
 * are thrown in one place. Rules between options are checked after the walk, so the order in which
 * they are typed does not matter.
 */
#include "opciones_cola.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string_view>

#include "sistema/texto.h"

namespace app {

// Written by hand apart from the table in opciones(): an option added or renamed there must be
// changed here too.
const char* const AYUDA_COLA =
    "Qué QSOs (sin estas opciones, todas):\n"
    "  --pendientes           QSL_SENT R, Q o sin valor\n"
    "  --incluir-n            con --pendientes, también QSL_SENT N (hay logs que lo\n"
    "                         escriben por \"aún no enviada\")\n"
    "  --responder            tarjeta recibida (QSL_RCVD Y) y la nuestra sin enviar\n"
    "  --via B,D              por vía: B buró, D directa, E electrónica, M mánager,\n"
    "                         - sin vía\n"
    "  --desde AAAAMMDD       QSO_DATE desde ese día (incluido)\n"
    "  --hasta AAAAMMDD       QSO_DATE hasta ese día (incluido)\n"
    "  --bandas 20M,40M       solo esas bandas\n"
    "  --modos FT8,SSB        solo esos modos (MODE o SUBMODE)\n"
    "  --indicativos ARCHIVO  solo los indicativos del archivo, uno por línea\n"
    "  --sin-repetidas indicativo|banda|modo\n"
    "                         sin las QSOs cuyo indicativo (o indicativo y banda, o\n"
    "                         indicativo, banda y modo) ya tiene tarjeta enviada\n"
    "Orden y envío:\n"
    "  --orden indicativo|ruta|dxcc   orden de las tarjetas (indicativo por defecto)\n"
    "  --resumen              última página \"Resumen para el buró\"\n"
    "  --enviadas ARCHIVO.adi ADIF con las QSOs de las tarjetas escritas\n"
    "  --marcar-log           marca esas QSOs como enviadas en el propio log\n"
    "                         (antes deja una copia de seguridad a su lado)\n"
    "  --marcar-via B|D|E|M   QSL_SENT_VIA que se escribe con las marcas\n"
    "  --informe              lo que el lector del log ha reparado\n";

namespace {

using cards::FiltroQsl;

// "-" selects QSOs without a via, which makes sense as a filter but not as a value to write, so
// the list for marks leaves it out.
constexpr std::string_view VIAS_FILTRO = "BDEM-";
constexpr std::string_view VIAS_MARCA = "BDEM";

// "20m, 40M" gives {"20M", "40M"}; empty items are dropped.
std::vector<std::string> lista(std::string_view valor) {
    std::vector<std::string> r;
    std::size_t inicio = 0;
    // With "20m, 40M" the first comma is at 3, so the next item starts at 4 and runs to the end,
    // 8; the start then becomes 9 and the loop stops. The <= lets a start equal to the size
    // through, as after "20M,", where substr() gives an empty item that is dropped.
    while (inicio <= valor.size()) {
        std::size_t coma = valor.find(',', inicio);
        if (coma == std::string_view::npos) coma = valor.size();
        const std::string_view item = cards::recortar(valor.substr(inicio, coma - inicio));
        if (!item.empty()) r.push_back(cards::mayusculas(item));
        inicio = coma + 1;
    }
    return r;
}

bool fecha_valida(std::string_view s) {
    // The length and digit checks come first because the std::stoi() calls below would throw on
    // text that is not a number.
    if (s.size() != 8 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto num = [&](std::size_t desde, std::size_t n) { return std::stoi(std::string(s.substr(desde, n))); };
    const std::chrono::year_month_day dia{std::chrono::year(num(0, 4)), std::chrono::month(static_cast<unsigned>(num(4, 2))),
                                          std::chrono::day(static_cast<unsigned>(num(6, 2)))};
    // ok() checks the day against its month and year: "20240229" passes, while "20230229" and
    // "20241301" do not.
    return dia.ok();
}

// One option: its name, whether a value follows it, and what it does with the
// value (an error text, or empty).
struct Opcion {
    std::string_view nombre;
    bool con_valor;
    // Writes into the options being built and returns the error text; an empty string means the
    // value was accepted. Flags receive an empty value and ignore it.
    std::function<std::string(OpcionesCola&, const std::string&)> aplicar;
};

std::string no_es(std::string_view opcion, const std::string& valor, std::string_view que) {
    return std::string(opcion) + ": «" + valor + "» no es " + std::string(que);
}

// The table is built on the first call and lives until the program ends, so references to it and
// views of its names stay valid.
const std::vector<Opcion>& opciones() {
    static const std::vector<Opcion> tabla = {
        {"--pendientes", false, [](OpcionesCola& o, const std::string&) { o.filtro.pendientes = true; return std::string(); }},
        {"--incluir-n", false, [](OpcionesCola& o, const std::string&) { o.filtro.incluir_n = true; return std::string(); }},
        {"--responder", false, [](OpcionesCola& o, const std::string&) { o.filtro.responder = true; return std::string(); }},
        {"--via", true,
         [](OpcionesCola& o, const std::string& v) {
             o.filtro.vias = lista(v);
             // lista() has already upper-cased the items, so "b,d" passes as B and D, while "BD"
             // is refused for having two characters. An empty list skips this loop and is caught
             // by the return after it.
             for (const auto& x : o.filtro.vias)
                 if (x.size() != 1 || VIAS_FILTRO.find(x[0]) == std::string_view::npos)
                     return no_es("--via", x, "una vía; usa B, D, E, M o - (sin vía)");
             return o.filtro.vias.empty() ? std::string("--via: falta la lista de vías") : std::string();
         }},
        {"--desde", true,
         [](OpcionesCola& o, const std::string& v) {
             // Checked before it is stored: the comparison of both dates at the end relies on
             // their having exactly eight digits.
             if (!fecha_valida(v)) return no_es("--desde", v, "una fecha AAAAMMDD");
             o.filtro.desde = v;
             return std::string();
         }},
        {"--hasta", true,
         [](OpcionesCola& o, const std::string& v) {
             if (!fecha_valida(v)) return no_es("--hasta", v, "una fecha AAAAMMDD");
             o.filtro.hasta = v;
             return std::string();
         }},
        {"--bandas", true,
         [](OpcionesCola& o, const std::string& v) {
             // Only an empty list is refused here; a band's name is not checked, and the same
             // holds for the modes below.
             o.filtro.bandas = lista(v);
             return o.filtro.bandas.empty() ? std::string("--bandas: falta la lista de bandas") : std::string();
         }},
        {"--modos", true,
         [](OpcionesCola& o, const std::string& v) {
             o.filtro.modos = lista(v);
             return o.filtro.modos.empty() ? std::string("--modos: falta la lista de modos") : std::string();
         }},
        {"--indicativos", true,
         [](OpcionesCola& o, const std::string& v) {
             if (v.empty()) return std::string("--indicativos: falta el archivo");
             o.indicativos_archivo = v;
             return std::string();
         }},
        {"--sin-repetidas", true,
         [](OpcionesCola& o, const std::string& v) {
             const auto nivel = cards::repetida_por_nombre(v);
             if (!nivel) return no_es("--sin-repetidas", v, "una clave; usa indicativo, banda o modo");
             o.filtro.sin_repetidas = *nivel;
             return std::string();
         }},
        {"--orden", true,
         [](OpcionesCola& o, const std::string& v) {
             const auto orden = cards::orden_por_nombre(v);
             if (!orden) return no_es("--orden", v, "un orden; usa indicativo, ruta o dxcc");
             o.orden = *orden;
             return std::string();
         }},
        {"--resumen", false, [](OpcionesCola& o, const std::string&) { o.resumen = true; return std::string(); }},
        {"--enviadas", true,
         [](OpcionesCola& o, const std::string& v) {
             if (v.empty()) return std::string("--enviadas: falta el archivo");
             o.enviadas = v;
             return std::string();
         }},
        {"--marcar-log", false, [](OpcionesCola& o, const std::string&) { o.marcar_log = true; return std::string(); }},
        {"--marcar-via", true,
         [](OpcionesCola& o, const std::string& v) {
             const std::string via = cards::mayusculas(cards::recortar(v));
             // The check uses the trimmed, upper-case copy, so " b" is accepted as B, but the
             // message quotes the value as it was typed.
             if (via.size() != 1 || VIAS_MARCA.find(via[0]) == std::string_view::npos)
                 return no_es("--marcar-via", v, "una vía; usa B, D, E o M");
             o.marcar_via = via[0];
             return std::string();
         }},
        {"--informe", false, [](OpcionesCola& o, const std::string&) { o.informe = true; return std::string(); }},
    };
    return tabla;
}

}  // namespace

OpcionesColaLeidas leer_opciones_cola(const std::vector<std::string>& argumentos) {
    OpcionesColaLeidas r;
    // Holds views of the table's names, not of the arguments.
    std::set<std::string_view> vistas;
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& a = argumentos[i];
        const auto& tabla = opciones();
        // The whole argument must equal the name, so "--via=B" is not recognised and goes to the
        // remainder.
        const auto op = std::find_if(tabla.begin(), tabla.end(), [&](const Opcion& o) { return o.nombre == a; });
        if (op == tabla.end()) {
            r.resto.push_back(a);
            continue;
        }
        if (!vistas.insert(op->nombre).second) throw cards::ErrorUso(std::string(op->nombre) + " aparece dos veces");
        std::string valor;
        if (op->con_valor) {
            if (i + 1 >= argumentos.size()) throw cards::ErrorUso("falta el valor de " + a);
            // The next argument is taken as the value whatever it looks like, which "--via -"
            // needs. Advancing i keeps it from being read as an option or added to the remainder.
            valor = argumentos[++i];
        }
        if (std::string error = op->aplicar(r.opciones, valor); !error.empty()) throw cards::ErrorUso(error);
    }
    const OpcionesCola& o = r.opciones;
    // Comparing the texts gives date order because both are AAAAMMDD: "20240131" sorts before
    // "20240201". Equal dates pass and select a single day.
    if (o.filtro.desde && o.filtro.hasta && *o.filtro.desde > *o.filtro.hasta)
        throw cards::ErrorUso("--desde " + *o.filtro.desde + " es posterior a --hasta " + *o.filtro.hasta);
    // N kept by itself would be a filter of its own; it only widens Pendientes.
    if (o.filtro.incluir_n && !o.filtro.pendientes) throw cards::ErrorUso("--incluir-n va con --pendientes");
    // A via needs somewhere to be written, either the ADIF of sent cards or the log itself; with
    // neither it is refused rather than ignored.
    if (o.marcar_via && !o.marcar_log && !o.enviadas)
        throw cards::ErrorUso("--marcar-via va con --enviadas o --marcar-log");
    return r;
}

}  // namespace app
