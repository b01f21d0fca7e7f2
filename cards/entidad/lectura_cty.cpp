// Reading cty.dat and cty.csv into the table of entities.
//
// cty.dat: each entity is a header line
//   Name:  CQ:  ITU:  Cont:  lat:  lon:  tz:  MainPrefix:
// followed by lines of comma-separated aliases, the last ending in ";". An
// alias starting with "=" is a whole call; after an alias may come (CQ zone),
// [ITU zone], <lat/lon>, {continent} and ~time zone~.
// cty.csv: MainPrefix,Name,DXCC,Cont,CQ,ITU,lat,lon,tz,aliases;

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>
#include <unordered_map>

#include "entidad/entidades.h"
#include "sistema/texto.h"

namespace cards {

namespace {

// Turns the texts of cty.dat and cty.csv into a TablaEntidades. The CSV goes first into a map from
// main prefix to DXCC number, which each entity consults when its header is read. The cty.dat text
// is then walked once by a single Lineas reader that two nested loops share: the outer one takes a
// header, the inner one takes alias lines until the ";", so the reader's position is what keeps
// them in step. A malformed record throws ErrorEntidades through fallo(), so no half-read table is
// returned. The lookup filters are built last, once both maps are complete.
constexpr int CQ_MAXIMA = 40;
// The error texts below spell out these limits ("de 1 a 40", "de 1 a 90", "de 1 a 999"), so a
// changed limit needs its texts changed too.
constexpr int ITU_MAXIMA = 90;
constexpr int DXCC_MAXIMO = 999;
constexpr std::string_view CONTINENTES[] = {"AF", "AN", "AS", "EU", "NA", "OC", "SA"};
// The header's fields, each ended by ":".
constexpr std::size_t CAMPOS_CABECERA = 8;
// cty.csv's fields after the name, the aliases last.
constexpr std::size_t CAMPOS_TRAS_NOMBRE_CSV = 8;

// Reads one line after another, counting them; "\r\n" ends a line too.
class Lineas {
public:
    // A UTF-8 byte order mark is skipped; left in, it would stick to the first entity's name or to
    // the first CSV prefix, which would then match no entity.
    explicit Lineas(std::string_view texto) : resto_(texto) {
        if (resto_.substr(0, 3) == "\xEF\xBB\xBF") resto_.remove_prefix(3);
    }
    // The line handed out is a view into the text, which must outlive it. Blank lines are returned
    // and counted, so numbers match an editor's; a last line without "\n" is returned too, and a
    // final "\n" adds no extra line.
    bool siguiente(std::string_view& linea) {
        if (resto_.empty()) return false;
        const std::size_t fin = resto_.find('\n');
        linea = resto_.substr(0, fin);
        resto_ = fin == std::string_view::npos ? std::string_view{} : resto_.substr(fin + 1);
        if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
        ++numero_;
        return true;
    }
    // The number of the line last returned, from 1; 0 before the first.
    int numero() const { return numero_; }

private:
    std::string_view resto_;
    int numero_ = 0;
};

[[noreturn]] void fallo(const std::string& archivo, int linea, const std::string& motivo) {
    throw ErrorEntidades("El archivo de países " + archivo + ", línea " + std::to_string(linea) + ": " + motivo);
}

std::string entre_comillas(std::string_view s) { return "«" + std::string(s) + "»"; }

// The whole text must be the number: from_chars stops at the "x" of "14x" and `fin` falls short of
// the end. Spaces and a leading "+" are refused. `valor` may be written even when the result is
// false, as 41 is with a maximum of 40, so callers must not use it then.
bool entero(std::string_view s, int minimo, int maximo, int& valor) {
    const auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), valor);
    return ec == std::errc() && fin == s.data() + s.size() && valor >= minimo && valor <= maximo;
}

bool numero(std::string_view s) {
    // from_chars takes no leading "+", so it is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double valor = 0;
    const auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), valor);
    return !s.empty() && ec == std::errc() && fin == s.data() + s.size();
}

// The match is case-sensitive, and an accepted code has exactly two letters, which the copy into
// Coincidencia relies on.
bool continente_valido(std::string_view s) {
    return std::find(std::begin(CONTINENTES), std::end(CONTINENTES), s) != std::end(CONTINENTES);
}

bool caracter_de_indicativo(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || es_digito_ascii(c) || c == '/';
}

// "=VER20230502" names the file's version, not a call.
bool es_version(std::string_view exacto) {
    // Eleven is "VER" plus eight digits. The length is tested first, so begin() + 3 stays within
    // the text.
    return exacto.size() == 11 && exacto.substr(0, 3) == "VER" &&
           std::all_of(exacto.begin() + 3, exacto.end(), es_digito_ascii);
}

// As in Coincidencia, a zone of 0 and an empty continent mean that the alias overrides nothing.
struct Alias {
    std::string texto;  // upper case, without "=" and overrides
    bool exacto = false;
    int cq = 0;
    int itu = 0;
    std::string continente;
};

// One alias with its overrides; `motivo` says what is wrong with it.
bool leer_alias(std::string_view s, Alias& a, std::string& motivo) {
    // The caller reuses one Alias for the whole file; without this reset an override would pass on
    // to the next alias.
    a = Alias{};
    if (!s.empty() && s.front() == '=') {
        a.exacto = true;
        s.remove_prefix(1);
    }
    std::size_t i = 0;
    while (i < s.size() && caracter_de_indicativo(s[i])) a.texto += mayuscula_ascii(s[i++]);
    if (a.texto.empty()) {
        motivo = entre_comillas(s) + " no es un prefijo ni un indicativo.";
        return false;
    }
    // Each turn consumes one bracketed override. In "KL7(1)[2]" the text ends at i = 3; "(" closes
    // at 5 and gives CQ 1, then i = 6 finds "[" and gives ITU 2. Any other character between
    // overrides is an error.
    while (i < s.size()) {
        constexpr std::string_view ABREN = "([<{~";
        constexpr std::string_view CIERRAN = ")]>}~";
        const char abre = s[i];
        const std::size_t tipo = ABREN.find(abre);
        // The opening character's position in ABREN picks its closing one. The search starts after
        // it because "~" closes itself. An unknown opener and a missing close both end up as npos.
        const std::size_t fin = tipo == std::string_view::npos ? tipo : s.find(CIERRAN[tipo], i + 1);
        if (fin == std::string_view::npos) {
            motivo = "el prefijo " + entre_comillas(s) + " lleva una corrección que no se entiende.";
            return false;
        }
        const std::string_view dentro = s.substr(i + 1, fin - i - 1);
        if (abre == '(' && !entero(dentro, 1, CQ_MAXIMA, a.cq)) {
            motivo = "la zona CQ de " + entre_comillas(s) + " no es un número de 1 a 40.";
            return false;
        }
        if (abre == '[' && !entero(dentro, 1, ITU_MAXIMA, a.itu)) {
            motivo = "la zona ITU de " + entre_comillas(s) + " no es un número de 1 a 90.";
            return false;
        }
        if (abre == '{') {
            if (!continente_valido(dentro)) {
                motivo = "el continente de " + entre_comillas(s) + " no es AF, AN, AS, EU, NA, OC ni SA.";
                return false;
            }
            a.continente = std::string(dentro);
        }
        // The position <lat/lon> and the time zone ~tz~ are not used.
        i = fin + 1;
    }
    return true;
}

// cty.csv: main prefix to DXCC number.
std::unordered_map<std::string, int> leer_csv(std::string_view texto, const std::string& nombre) {
    // An empty text leaves the map empty, and every entity then keeps DXCC 0.
    std::unordered_map<std::string, int> r;
    Lineas lineas(texto);
    std::string_view linea;
    while (lineas.siguiente(linea)) {
        linea = recortar(linea);
        if (linea.empty()) continue;
        const std::size_t coma = linea.find(',');
        // The name may hold commas: the fields after it are counted from the end.
        std::size_t antes_dxcc = linea.size();
        // Eight steps back from the end reach the comma before the DXCC number: in "XX,A,
        // B,12,EU,14,27,1,2,0,XX;" that is the one before 12, whatever commas the name holds. The
        // test for 0 stops antes_dxcc - 1 from wrapping round to a search of the whole line.
        for (std::size_t k = 0; k < CAMPOS_TRAS_NOMBRE_CSV && antes_dxcc != std::string_view::npos && antes_dxcc > 0;
             ++k)
            antes_dxcc = linea.rfind(',', antes_dxcc - 1);
        // With one field too few, the eighth comma from the end is the first comma of the line,
        // hence "<=".
        if (coma == std::string_view::npos || antes_dxcc == std::string_view::npos || antes_dxcc <= coma)
            fallo(nombre, lineas.numero(), "la línea no tiene los 10 campos separados por comas.");
        const std::string_view prefijo = recortar(linea.substr(0, coma));
        const std::size_t tras = linea.find(',', antes_dxcc + 1);
        const std::string_view dxcc = recortar(linea.substr(antes_dxcc + 1, tras - antes_dxcc - 1));
        int numero_dxcc = 0;
        if (!entero(dxcc, 1, DXCC_MAXIMO, numero_dxcc))
            fallo(nombre, lineas.numero(), "el número DXCC " + entre_comillas(dxcc) + " no es un número de 1 a 999.");
        if (prefijo.empty()) fallo(nombre, lineas.numero(), "falta el prefijo principal.");
        if (prefijo.front() == '*') continue;  // WAE-only: no DXCC entity of its own
        // A repeated prefix keeps its first number. The key keeps its case, and must be spelled as
        // in cty.dat to be found.
        r.try_emplace(std::string(prefijo), numero_dxcc);
    }
    return r;
}

}  // namespace

TablaEntidades TablaEntidades::leer(std::string_view cty_dat, std::string_view cty_csv) {
    return leer_con_nombres(cty_dat, std::string(ARCHIVO_CTY_DAT), cty_csv, std::string(ARCHIVO_CTY_CSV));
}

TablaEntidades TablaEntidades::leer_con_nombres(std::string_view cty_dat, const std::string& nombre_dat,
                                                std::string_view cty_csv, const std::string& nombre_csv) {
    const std::unordered_map<std::string, int> dxcc = leer_csv(cty_csv, nombre_csv);
    TablaEntidades t;
    Lineas lineas(cty_dat);
    std::string_view linea;
    Alias alias;
    std::string motivo;
    while (lineas.siguiente(linea)) {
        linea = recortar(linea);
        if (linea.empty()) continue;
        // The header: eight fields, each ended by ":".
        const int linea_cabecera = lineas.numero();
        // These are views into cty_dat, not into `linea`, so they stay valid for the messages
        // below after `linea` moves on to the aliases.
        std::string_view campos[CAMPOS_CABECERA];
        std::size_t n = 0;
        std::string_view resto = linea;
        while (n < CAMPOS_CABECERA) {
            const std::size_t dos_puntos = resto.find(':');
            if (dos_puntos == std::string_view::npos) break;
            campos[n++] = recortar(resto.substr(0, dos_puntos));
            resto.remove_prefix(dos_puntos + 1);
        }
        if (n < CAMPOS_CABECERA || !recortar(resto).empty())
            fallo(nombre_dat, linea_cabecera,
                  "se esperaba la cabecera de una entidad (nombre, zonas CQ e ITU, continente, latitud, longitud, "
                  "huso y prefijo, cada uno seguido de «:»).");
        Entidad e;
        e.nombre = std::string(campos[0]);
        if (e.nombre.empty()) fallo(nombre_dat, linea_cabecera, "falta el nombre de la entidad.");
        if (!entero(campos[1], 1, CQ_MAXIMA, e.cq))
            fallo(nombre_dat, linea_cabecera,
                  "la zona CQ " + entre_comillas(campos[1]) + " no es un número de 1 a 40.");
        if (!entero(campos[2], 1, ITU_MAXIMA, e.itu))
            fallo(nombre_dat, linea_cabecera,
                  "la zona ITU " + entre_comillas(campos[2]) + " no es un número de 1 a 90.");
        if (!continente_valido(campos[3]))
            fallo(nombre_dat, linea_cabecera,
                  "el continente " + entre_comillas(campos[3]) + " no es AF, AN, AS, EU, NA, OC ni SA.");
        e.continente = std::string(campos[3]);
        for (std::size_t i = 4; i < 7; ++i)
            if (!numero(campos[i]))
                fallo(nombre_dat, linea_cabecera,
                      "la latitud, la longitud y el huso deben ser números, y " + entre_comillas(campos[i]) +
                          " no lo es.");
        const std::string_view principal = campos[7];
        if (principal.empty() || principal == "*") fallo(nombre_dat, linea_cabecera, "falta el prefijo principal.");
        // WAE-only entities are read for their form and then left out.
        const bool wae = principal.front() == '*';
        e.prefijo = std::string(principal);
        if (const auto d = dxcc.find(e.prefijo); d != dxcc.end()) e.dxcc = d->second;
        // The position the entity takes in entidades_ if it is stored. For a WAE-only one it is
        // the next entity's position, so its aliases must not reach the maps.
        const auto indice = static_cast<std::uint32_t>(t.entidades_.size());
        if (!wae) t.entidades_.push_back(e);

        // The aliases, up to the ";" that ends the entity.
        bool terminada = false;
        // `terminada` is tested before a line is taken; the other way round, the next entity's
        // header would be swallowed.
        while (!terminada && lineas.siguiente(linea)) {
            linea = recortar(linea);
            // A header where aliases should be: the entity before it lost its ";".
            if (linea.find(':') != std::string_view::npos)
                fallo(nombre_dat, lineas.numero(),
                      "la entidad " + entre_comillas(campos[0]) + " no termina con «;» antes de esta línea.");
            const std::size_t punto_y_coma = linea.find(';');
            if (punto_y_coma != std::string_view::npos) {
                if (punto_y_coma + 1 != linea.size())
                    fallo(nombre_dat, lineas.numero(), "hay texto después del «;» que cierra la entidad.");
                linea.remove_suffix(1);
                terminada = true;
            }
            std::size_t inicio = 0;
            // A comma at the end of a line yields an empty piece, which is skipped.
            while (inicio <= linea.size()) {
                std::size_t coma = linea.find(',', inicio);
                if (coma == std::string_view::npos) coma = linea.size();
                const std::string_view pieza = recortar(linea.substr(inicio, coma - inicio));
                inicio = coma + 1;
                if (pieza.empty()) continue;
                // Parsed before the WAE test, so a malformed alias is an error there too.
                if (!leer_alias(pieza, alias, motivo)) fallo(nombre_dat, lineas.numero(), motivo);
                if (wae) continue;
                if (alias.exacto && es_version(alias.texto)) {
                    t.version_ = alias.texto.substr(3);
                    continue;
                }
                Coincidencia c;
                c.entidad = indice;
                // The limits checked in leer_alias keep both zones within eight bits.
                c.cq = static_cast<std::uint8_t>(alias.cq);
                c.itu = static_cast<std::uint8_t>(alias.itu);
                if (!alias.continente.empty()) std::copy_n(alias.continente.begin(), 2, c.continente);
                // An alias listed twice keeps its first entity.
                if (alias.exacto) {
                    t.exactos_.try_emplace(alias.texto, c);
                } else {
                    // prefijo_mas_largo() starts its tries at this length, so it must cover every
                    // key of prefijos_.
                    t.largo_maximo_ = std::max(t.largo_maximo_, alias.texto.size());
                    t.prefijos_.try_emplace(alias.texto, c);
                }
            }
        }
        if (!terminada)
            fallo(nombre_dat, linea_cabecera,
                  "la entidad " + entre_comillas(campos[0]) + " no termina con «;» (¿archivo cortado?).");
    }
    // Also reached when the file holds only WAE entities.
    if (t.entidades_.empty())
        throw ErrorEntidades("El archivo de países " + nombre_dat + " no tiene ninguna entidad.");
    // preparar() sizes the filter from the final key count: 300 keys need 4800 bits and get 8192.
    // Every key must then be added, since a lookup trusts the filter's "no" and never asks the
    // map.
    t.filtro_prefijos_.preparar(t.prefijos_.size());
    for (const auto& [clave, c] : t.prefijos_) t.filtro_prefijos_.anadir(clave);
    t.filtro_exactos_.preparar(t.exactos_.size());
    for (const auto& [clave, c] : t.exactos_) t.filtro_exactos_.anadir(clave);
    return t;
}

}  // namespace cards
