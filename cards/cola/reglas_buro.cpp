/*
 * Turns the JSON rule tables into a ReglasBuro and uses it to name the bundle a card goes into.
 * Loading runs from leer_archivo_reglas, which vets the file, through leer_reglas_buro, which
 * checks the list, to leer_regla, which checks one entry; problems found on the way are thrown as
 * ErrorReglasBuro. Sorting by route goes through paquete_ruta, which finds the entity, looks up
 * its rule and asks area_de for a digit when the rule is by area. Sorting by entity goes through
 * paquete_entidad and does not use the rules. Both give a PaqueteBuro that antes_que can order.
 */
#include "cola/reglas_buro.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "cola/orden_qsl.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/error_sistema.h"
#include "sistema/ruta_recursos.h"
#include "sistema/rutas.h"
#include "sistema/texto.h"

namespace cards {

namespace {

using json = nlohmann::json;

// A table of a few hundred rules is some tens of kilobytes.
constexpr std::uintmax_t TAMANO_MAXIMO_ARCHIVO = 1024 * 1024;

const NombreCampo CALL("CALL");
const NombreCampo DXCC("DXCC");

struct NombreTipo {
    TipoReglaBuro tipo;
    std::string_view nombre;
};
// The spellings accepted in «regla». The error text in leer_regla lists them by hand, so a new
// type needs a change in both places.
inline constexpr NombreTipo TIPOS[] = {
    {TipoReglaBuro::prefijo, "prefijo"},
    {TipoReglaBuro::area, "area"},
};

// The keys an entry may have; any other is a slip that would be silently
// ignored otherwise.
constexpr std::string_view CLAVES[] = {"entidad", "regla", "nota"};

// An absent key gives an empty text and the caller decides whether that is an error. A key that is
// present with another type, null included, throws.
std::string texto_entrada(const json& e, const char* clave, const std::string& donde) {
    const auto i = e.find(clave);
    if (i == e.end()) return {};
    if (!i->is_string()) throw ErrorReglasBuro(donde + ": «" + clave + "» debe ser un texto.");
    return i->get<std::string>();
}

ReglaBuro leer_regla(const json& e, const std::string& donde) {
    if (!e.is_object()) throw ErrorReglasBuro(donde + ": no es un objeto.");
    ReglaBuro r;
    // Trimmed, so " K " is stored as "K" and a text of blanks counts as missing. It is read before
    // the other keys so that later messages can name the entity.
    r.entidad = std::string(recortar(texto_entrada(e, "entidad", donde)));
    if (r.entidad.empty()) throw ErrorReglasBuro(donde + ": falta el texto «entidad» (el prefijo principal).");
    const std::string aqui = donde + " (" + r.entidad + ")";
    for (const auto& [clave, valor] : e.items())
        if (std::find(std::begin(CLAVES), std::end(CLAVES), clave) == std::end(CLAVES))
            throw ErrorReglasBuro(aqui + ": clave desconocida «" + clave + "».");
    // Compared exactly, with no trimming or change of case. A missing «regla» comes back empty,
    // matches no type and is refused below.
    const std::string tipo = texto_entrada(e, "regla", aqui);
    const auto t = std::find_if(std::begin(TIPOS), std::end(TIPOS), [&](const NombreTipo& n) { return n.nombre == tipo; });
    if (t == std::end(TIPOS)) throw ErrorReglasBuro(aqui + ": «regla» debe ser \"prefijo\" o \"area\".");
    r.tipo = t->tipo;
    r.nota = texto_entrada(e, "nota", aqui);
    return r;
}

ReglasBuro leer_archivo_reglas(const std::filesystem::path& ruta) {
    const std::string nombre = ruta_a_utf8(ruta);
    // Only a regular file: a pipe would wait for a writer forever.
    if (const std::string motivo = motivo_no_regular(ruta); !motivo.empty())
        throw ErrorReglasBuro("No se pudo leer el archivo de reglas del buró " + nombre + ": " + motivo);
    std::error_code ec;
    // Asked before opening, so that an oversized file is refused without loading it into memory.
    const auto tamano = std::filesystem::file_size(ruta, ec);
    if (ec)
        throw ErrorReglasBuro("No se pudo leer el archivo de reglas del buró " + nombre + ": " +
                              texto_error_sistema(ec));
    if (tamano > TAMANO_MAXIMO_ARCHIVO)
        throw ErrorReglasBuro("El archivo de reglas del buró " + nombre + " es demasiado grande.");
    std::ifstream f(ruta, std::ios::binary);
    if (!f) throw ErrorReglasBuro("No se pudo leer el archivo de reglas del buró " + nombre + ".");
    const std::string contenido((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) throw ErrorReglasBuro("No se pudo leer el archivo de reglas del buró " + nombre + ".");
    return leer_reglas_buro(contenido, nombre);
}

// A failed query counts as no file: with an error code, exists() returns false instead of
// throwing.
bool existe(const std::optional<std::filesystem::path>& ruta) {
    std::error_code ec;
    return ruta && !ruta->empty() && std::filesystem::exists(*ruta, ec);
}

// Upper-case ASCII only, so digito_area needs a call already in capitals; paquete_ruta sees to
// that.
bool es_letra(char c) { return c >= 'A' && c <= 'Z'; }

// The area digit of a call: the first digit after its first letter ("1" of
// W1AW, of AA1BB and of 7J1ABC); 0 when it has none.
char digito_area(std::string_view llamada) {
    bool letra = false;
    for (const char c : llamada) {
        if (es_letra(c))
            letra = true;
        else if (letra && es_digito_ascii(c))
            return c;
    }
    return 0;
}

// The area of a route call of entity `prefijo`. A lone digit after the call
// moves it (W3LPL/5 is in area 5); of several parts, the one that places the
// call in the entity and is shortest gives it (VE3/W1AW: VE3, a location
// before or after the call).
char area_de(std::string_view llamada, const TablaEntidades& entidades, const std::string& prefijo) {
    // Parts past the eighth are ignored. The parts are views into `llamada` and copy nothing.
    constexpr std::size_t PARTES_MAXIMAS = 8;
    std::array<std::string_view, PARTES_MAXIMAS> partes;
    std::size_t n = 0;
    for (std::size_t inicio = 0; inicio <= llamada.size() && n < PARTES_MAXIMAS;) {
        std::size_t barra = llamada.find('/', inicio);
        if (barra == std::string_view::npos) barra = llamada.size();
        // Empty parts are dropped, so "W1AW//P" gives W1AW and P, and a text of slashes alone
        // leaves n at 0.
        if (barra > inicio) partes[n++] = llamada.substr(inicio, barra - inicio);
        inicio = barra + 1;
    }
    if (n == 0) return 0;
    if (n == 1) return digito_area(partes[0]);
    // Goes from the last part down to the second, so the last lone digit wins: W3LPL/5/P skips P
    // and returns '5'. The first part is not tried, since a digit there does not follow a call.
    for (std::size_t i = n; i-- > 1;)
        if (partes[i].size() == 1 && es_digito_ascii(partes[i][0])) return partes[i][0];
    std::string_view elegida;
    for (std::size_t i = 0; i < n; ++i) {
        // A part without an area digit, such as P, is skipped before the lookup, so it cannot win
        // by being short. On equal length the earlier part stays.
        if (digito_area(partes[i]) == 0 || (!elegida.empty() && partes[i].size() >= elegida.size())) continue;
        const std::optional<Entidad> e = entidades.buscar(partes[i]);
        if (e && e->prefijo == prefijo) elegida = partes[i];
    }
    // When no part alone belongs to the entity, the first part supplies the digit, or 0 if it has
    // none.
    return digito_area(elegida.empty() ? partes[0] : elegida);
}

// The empty prefijo is what makes antes_que put this bundle last.
PaqueteBuro sin_entidad() { return {std::string(SIN_ENTIDAD), {}, 0}; }

}  // namespace

ReglasBuro leer_reglas_buro(std::string_view texto, const std::string& origen) {
    const std::string de = "El archivo de reglas del buró " + origen;
    // With exceptions turned off, bad JSON yields a discarded value, reported as ErrorReglasBuro
    // like the other failures.
    const json doc = json::parse(texto.begin(), texto.end(), nullptr, false);
    if (doc.is_discarded()) throw ErrorReglasBuro(de + " no es JSON válido.");
    // The order matters: operator[] on a const object requires the key to exist, so contains() has
    // to come first.
    if (!doc.is_object() || !doc.contains("reglas") || !doc["reglas"].is_array())
        throw ErrorReglasBuro(de + " no tiene la lista \"reglas\".");
    ReglasBuro r;
    int n = 0;
    for (const json& e : doc["reglas"]) {
        ++n;
        ReglaBuro regla = leer_regla(e, de + ", entrada " + std::to_string(n));
        // Compares trimmed prefixes, case included. Refusing repeats here matters because regla_de
        // stops at the first match.
        if (regla_de(r, regla.entidad)) throw ErrorReglasBuro(de + " repite la entidad " + regla.entidad + ".");
        r.push_back(std::move(regla));
    }
    return r;
}

// A replaced rule is replaced whole, so the `nota` in `base` goes too, even when the new one is
// empty.
ReglasBuro combinar_reglas_buro(ReglasBuro base, const ReglasBuro& propias) {
    for (const ReglaBuro& p : propias) {
        const auto i = std::find_if(base.begin(), base.end(), [&](const ReglaBuro& b) { return b.entidad == p.entidad; });
        if (i == base.end())
            base.push_back(p);
        else
            *i = p;
    }
    return base;
}

// The strict loader: an error in either file reaches the caller, whereas elegir_reglas_buro turns
// it into an aviso.
ReglasBuro cargar_reglas_buro(const std::filesystem::path& incluidas,
                              const std::optional<std::filesystem::path>& del_usuario) {
    ReglasBuro r = leer_archivo_reglas(incluidas);
    if (existe(del_usuario)) r = combinar_reglas_buro(std::move(r), leer_archivo_reglas(*del_usuario));
    return r;
}

// The pointer is into `reglas`: it lasts only while that vector lives and is not changed.
const ReglaBuro* regla_de(const ReglasBuro& reglas, std::string_view entidad) {
    for (const ReglaBuro& r : reglas)
        if (r.entidad == entidad) return &r;
    return nullptr;
}

ReglasBuroPrograma elegir_reglas_buro(const std::filesystem::path& incluidas,
                                      const std::optional<std::filesystem::path>& del_usuario) {
    ReglasBuroPrograma r;
    // Joins messages with a space, so two failures read as one text.
    const auto anotar = [&](const std::string& texto) { r.aviso += (r.aviso.empty() ? "" : " ") + texto; };
    // If this read fails the table stays empty, and the user's file, if there is one, is still
    // tried.
    try {
        r.reglas = leer_archivo_reglas(incluidas);
    } catch (const ErrorReglasBuro& e) {
        anotar(e.what());
    }
    if (existe(del_usuario)) {
        try {
            r.reglas = combinar_reglas_buro(std::move(r.reglas), leer_archivo_reglas(*del_usuario));
        } catch (const ErrorReglasBuro& e) {
            anotar(std::string("No se usa el archivo de reglas del buró de la carpeta de configuración: ") + e.what());
        }
    }
    return r;
}

// The table stays fixed until the program ends; edits to either file show up only after a restart.
const ReglasBuroPrograma& reglas_buro_programa() {
    // Read on first use; C++ makes the first call from several threads wait for it.
    static const ReglasBuroPrograma reglas =
        elegir_reglas_buro(ruta_reglas_buro_incluidas(), ruta_reglas_buro_usuario());
    return reglas;
}

std::filesystem::path ruta_reglas_buro_incluidas() {
    return ruta_recurso("resources/" + std::string(ARCHIVO_REGLAS_BURO));
}

std::filesystem::path ruta_reglas_buro_usuario() {
    const std::filesystem::path carpeta = carpeta_usuario();
    // An empty folder is returned as it is: joined to the file name it would become a path
    // relative to the current directory. existe() takes the empty path as no file.
    return carpeta.empty() ? carpeta : carpeta / ARCHIVO_REGLAS_BURO;
}

bool antes_que(const PaqueteBuro& a, const PaqueteBuro& b) {
    // Entered when exactly one of the two lacks an entity; `a` goes first if that one is `b`.
    if (a.prefijo.empty() != b.prefijo.empty()) return b.prefijo.empty();
    if (const int c = a.prefijo.compare(b.prefijo); c != 0) return c < 0;
    return a.area < b.area;
}

PaqueteBuro paquete_ruta(std::string_view indicativo_ruta, const TablaEntidades* entidades, const ReglasBuro& reglas) {
    const std::string llamada = mayusculas(recortar(indicativo_ruta));
    // Without a country file the rules are not consulted, so the bundle is never split by area.
    if (!entidades) {
        std::string prefijo = prefijo_indicativo(llamada);
        if (prefijo.empty()) return sin_entidad();
        return {prefijo, prefijo, 0};
    }
    const std::optional<Entidad> e = entidades->buscar(llamada);
    if (!e) return sin_entidad();
    PaqueteBuro p{e->prefijo, e->prefijo, 0};
    const ReglaBuro* regla = regla_de(reglas, e->prefijo);
    if (regla && regla->tipo == TipoReglaBuro::area) {
        // Tests for the null character, so the digit '0' passes. A call without an area digit
        // stays in the whole-entity bundle, whose area 0 sorts ahead of the numbered ones.
        if (const char digito = area_de(llamada, *entidades, e->prefijo)) {
            p.nombre += digito;
            // K5 gets area 5 and K0 gets 10, which places it after K9.
            p.area = digito == '0' ? 10 : digito - '0';
        }
    }
    return p;
}

PaqueteBuro paquete_de_entidad(const std::optional<Entidad>& entidad) {
    if (!entidad) return sin_entidad();
    return {entidad->prefijo + " " + entidad->nombre, entidad->prefijo, 0};
}

PaqueteBuro paquete_entidad(const Qso& q, const TablaEntidades* entidades) {
    if (!entidades) return sin_entidad();
    std::optional<Entidad> e;
    // A DXCC of 0 skips this lookup. A number the country file does not know leaves `e` empty, and
    // the call is tried next.
    if (const int n = dxcc_de(q)) e = entidades->por_dxcc(n);
    if (!e) e = entidades->buscar(q.get(CALL));
    return paquete_de_entidad(e);
}

int dxcc_de(const Qso& q) {
    const std::string_view v = recortar(q.get(DXCC));
    // At most six digits, so the value cannot exceed 999999 and stoi cannot overflow or throw.
    // "000291" gives 291; "-5" and "29A" give 0.
    if (v.empty() || v.size() > 6 || !std::all_of(v.begin(), v.end(), es_digito_ascii)) return 0;
    return std::stoi(std::string(v));
}

}  // namespace cards
