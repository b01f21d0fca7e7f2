/*
 * Turns JSON tables of label sheets into checked entries and finds an entry by id or maker code.
 * The text of a file goes through leer_existencias, which builds the entries one by one with
 * leer_entrada and has disponer_hoja try out their grids, so a bad figure surfaces on loading and
 * not in a print job. cargar_existencias then lays the user's entries over the shipped ones. The
 * duplicate check, the merge and the search all compare text in the form normalizado gives it,
 * while the stored ids and codes keep their own spelling. A rejected table or a failed search
 * throws ErrorHoja.
 */
#include "hoja/existencias_etiquetas.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "sistema/archivo_nuevo.h"
#include "sistema/error_sistema.h"
#include "sistema/ruta_recursos.h"
#include "sistema/rutas.h"

namespace cards {

namespace {

using json = nlohmann::json;

// A user's file bigger than this is not a table of labels.
constexpr std::uintmax_t TAMANO_MAXIMO_ARCHIVO = 4 * 1024 * 1024;

// The form in which ids and codes are compared: ASCII letters in lower case, runs of spaces and
// tabs folded into one space, none at either end. "  Herma \t4464 " becomes "herma 4464". Bytes
// outside ASCII pass unchanged, so accented letters still differ by case.
std::string normalizado(std::string_view s) {
    std::string r;
    bool espacio = false;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            espacio = !r.empty();
            continue;
        }
        // The pending space is written only once another character follows it, which is what drops
        // trailing blanks.
        if (espacio) r += ' ';
        espacio = false;
        r += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return r;
}

// Expects normalised text, where one space separates words and none trails; with a trailing space
// the result would be empty.
std::string ultima_palabra(const std::string& s) {
    const auto i = s.rfind(' ');
    return i == std::string::npos ? s : s.substr(i + 1);
}

double numero(const json& e, const char* clave, const std::string& donde) {
    const auto i = e.find(clave);
    if (i == e.end() || !i->is_number())
        throw ErrorHoja(donde + ": falta el número «" + clave + "».");
    return i->get<double>();
}

// With `obligatorio` false a missing key gives an empty string, but a key that is present with
// another type still throws.
std::string texto(const json& e, const char* clave, const std::string& donde, bool obligatorio) {
    const auto i = e.find(clave);
    if (i == e.end() && !obligatorio) return {};
    if (i == e.end() || !i->is_string())
        throw ErrorHoja(donde + ": falta el texto «" + clave + "».");
    return i->get<std::string>();
}

std::pair<double, double> par(const json& e, const char* clave, const std::string& donde) {
    const auto i = e.find(clave);
    if (i == e.end() || !i->is_array() || i->size() != 2 || !(*i)[0].is_number() ||
        !(*i)[1].is_number())
        throw ErrorHoja(donde + ": «" + clave + "» debe ser un par de números.");
    return {(*i)[0].get<double>(), (*i)[1].get<double>()};
}

// Builds one entry or throws; `donde` is the prefix that places the error for the user. Unknown
// keys are ignored.
EntradaEtiquetas leer_entrada(const json& e, const std::string& donde) {
    if (!e.is_object()) throw ErrorHoja(donde + ": no es un objeto.");
    EntradaEtiquetas r;
    r.id = texto(e, "id", donde, true);
    if (normalizado(r.id).empty()) throw ErrorHoja(donde + ": el «id» está vacío.");
    // Once the id is known, messages carry it as well as the entry's position in the list.
    const std::string aqui = donde + " (" + r.id + ")";
    if (const auto c = e.find("codigos"); c != e.end()) {
        if (!c->is_array()) throw ErrorHoja(aqui + ": «codigos» debe ser una lista de textos.");
        for (const json& codigo : *c) {
            if (!codigo.is_string()) throw ErrorHoja(aqui + ": «codigos» debe ser una lista de textos.");
            r.codigos.push_back(codigo.get<std::string>());
        }
    }
    RejillaFija& g = r.rejilla;
    g.nombre = r.id;
    const std::string papel = texto(e, "papel", aqui, true);
    try {
        g.papel = leer_papel(papel);
    } catch (const ErrorHoja& error) {
        // leer_papel knows nothing of the table, so its message is prefixed with the entry it came
        // from.
        throw ErrorHoja(aqui + ": " + error.what());
    }
    const std::string orientacion = texto(e, "orientacion", aqui, true);
    if (orientacion != "vertical" && orientacion != "horizontal")
        throw ErrorHoja(aqui + ": «orientacion» debe ser \"vertical\" u \"horizontal\".");
    g.horizontal = orientacion == "horizontal";
    std::tie(g.etiqueta_ancho_mm, g.etiqueta_alto_mm) = par(e, "etiqueta_mm", aqui);
    const auto [columnas, filas] = par(e, "rejilla", aqui);
    if (columnas != static_cast<int>(columnas) || filas != static_cast<int>(filas) || columnas < 1 ||
        filas < 1 || columnas > 100 || filas > 100)
        throw ErrorHoja(aqui + ": «rejilla» debe dar columnas y filas enteras, de 1 a 100.");
    g.columnas = static_cast<int>(columnas);
    g.filas = static_cast<int>(filas);
    g.arriba_mm = numero(e, "arriba_mm", aqui);
    g.izquierda_mm = numero(e, "izquierda_mm", aqui);
    // A sheet of one column has no horizontal pitch: it is the label's width.
    g.paso_h_mm = (g.columnas == 1 && !e.contains("paso_h_mm")) ? g.etiqueta_ancho_mm
                                                                : numero(e, "paso_h_mm", aqui);
    // The same holds for a single row. The pitch cannot be left at zero, because comprobar_rejilla
    // refuses a pitch that is not positive or is smaller than the label.
    g.paso_v_mm = (g.filas == 1 && !e.contains("paso_v_mm")) ? g.etiqueta_alto_mm
                                                             : numero(e, "paso_v_mm", aqui);
    r.radio = texto(e, "radio", aqui, false);
    r.confianza = texto(e, "confianza", aqui, false);
    r.nota = texto(e, "nota", aqui, false);
    // The labels themselves must make a usable sheet.
    OpcionesHoja prueba;
    // disponer_hoja checks the paper in the options before it looks at the labels, so the trial
    // needs a valid one there too, even though the layout takes its paper from the grid.
    prueba.papel = g.papel;
    prueba.etiquetas = g;
    try {
        // The card is given exactly the label's size, so no mismatch between the two can
        // interfere. The layout is discarded: the call matters only for what it throws, such as a
        // grid that overshoots its sheet.
        disponer_hoja(prueba, g.etiqueta_ancho_mm, g.etiqueta_alto_mm);
    } catch (const ErrorHoja& e) {
        throw ErrorHoja(aqui + ": " + e.what());
    }
    return r;
}

}  // namespace

// All or nothing: the first bad entry rejects the whole table. An empty list is valid and gives an
// empty table.
Existencias leer_existencias(std::string_view texto_archivo, const std::string& origen) {
    const std::string de = "El archivo de etiquetas " + origen;
    // The last argument turns exceptions off: malformed text yields a discarded value, which is
    // reported as ErrorHoja below.
    const json doc = json::parse(texto_archivo.begin(), texto_archivo.end(), nullptr, false);
    if (doc.is_discarded()) throw ErrorHoja(de + " no es JSON válido.");
    if (!doc.is_object() || !doc.contains("etiquetas") || !doc["etiquetas"].is_array())
        throw ErrorHoja(de + " no tiene la lista \"etiquetas\".");
    Existencias r;
    // Ids as compared, so that a file of thousands is checked in one pass.
    std::unordered_set<std::string> ids;
    // Counts from 1 for the messages, since an entry with a missing id can only be named by its
    // position.
    int n = 0;
    for (const json& e : doc["etiquetas"]) {
        ++n;
        EntradaEtiquetas entrada = leer_entrada(e, de + ", entrada " + std::to_string(n));
        // "A4-X" and "a4-x" count as the same id here; otherwise a search could only ever reach
        // the first of them.
        if (!ids.insert(normalizado(entrada.id)).second) throw ErrorHoja(de + " repite el id " + entrada.id + ".");
        r.push_back(std::move(entrada));
    }
    return r;
}

namespace {

Existencias leer_archivo_existencias(const std::filesystem::path& ruta) {
    const std::string nombre = ruta_a_utf8(ruta);
    // Only a regular file: a pipe would wait for a writer forever.
    if (const std::string motivo = motivo_no_regular(ruta); !motivo.empty())
        throw ErrorHoja("No se pudo leer el archivo de etiquetas " + nombre + ": " + motivo);
    std::error_code ec;
    // The size is checked before reading, so that an oversized file is never loaded into memory.
    const auto tamano = std::filesystem::file_size(ruta, ec);
    if (ec) throw ErrorHoja("No se pudo leer el archivo de etiquetas " + nombre + ": " + texto_error_sistema(ec));
    if (tamano > TAMANO_MAXIMO_ARCHIVO)
        throw ErrorHoja("El archivo de etiquetas " + nombre + " es demasiado grande.");
    std::ifstream f(ruta, std::ios::binary);
    if (!f) throw ErrorHoja("No se pudo leer el archivo de etiquetas " + nombre + ".");
    const std::string contenido((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) throw ErrorHoja("No se pudo leer el archivo de etiquetas " + nombre + ".");
    return leer_existencias(contenido, nombre);
}

}  // namespace

Existencias cargar_existencias(const std::filesystem::path& incluidas,
                               const std::optional<std::filesystem::path>& del_usuario) {
    Existencias r = leer_archivo_existencias(incluidas);
    std::error_code ec;
    // The user's table is optional: if it is absent, or exists() reports an error through `ec`,
    // the shipped one is used alone. Once found it must be valid, since any error in it propagates
    // and no table is returned.
    if (del_usuario && std::filesystem::exists(*del_usuario, ec))
        r = combinar_existencias(std::move(r), leer_archivo_existencias(*del_usuario));
    return r;
}

// Reads the files again on each call, so an edited user table is picked up without a restart.
Existencias cargar_existencias_programa() {
    return cargar_existencias(ruta_existencias_incluidas(), ruta_existencias_usuario());
}

std::filesystem::path ruta_existencias_incluidas() {
    return ruta_recurso("resources/" + std::string(ARCHIVO_EXISTENCIAS));
}

std::filesystem::path ruta_existencias_usuario() { return carpeta_usuario() / ARCHIVO_EXISTENCIAS; }

// `posicion` maps each normalised id to its index in `base`. With base ids a, b and own ids B, c:
// B finds index 1 and replaces b there, while c is recorded at index 2 and appended. If `propias`
// repeats a new id, the later entry wins.
Existencias combinar_existencias(Existencias base, const Existencias& propias) {
    std::unordered_map<std::string, std::size_t> posicion;
    for (std::size_t i = 0; i < base.size(); ++i) posicion.emplace(normalizado(base[i].id), i);
    for (const EntradaEtiquetas& e : propias) {
        // base.size() is read before the push_back, so it is the index the new entry will get. For
        // a known id emplace changes nothing and returns the existing index.
        const auto [it, nueva] = posicion.emplace(normalizado(e.id), base.size());
        if (nueva)
            base.push_back(e);
        else
            base[it->second] = e;
    }
    return base;
}

// The result refers into `existencias`, which must outlive it and not be modified meanwhile; do
// not pass a temporary.
const EntradaEtiquetas& buscar_etiquetas(const Existencias& existencias, std::string_view nombre) {
    const std::string buscado = normalizado(nombre);
    std::vector<const EntradaEtiquetas*> halladas;
    for (const EntradaEtiquetas& e : existencias) {
        if (normalizado(e.id) == buscado) return e;  // an id beats any code
        for (const std::string& codigo : e.codigos) {
            const std::string c = normalizado(codigo);
            // A code matches whole or by its last word: "3474" and "avery zweckform 3474" both
            // find "Avery Zweckform 3474", but "zweckform 3474" does not. The empty check keeps a
            // blank search from matching a blank code.
            if (!buscado.empty() && (c == buscado || ultima_palabra(c) == buscado)) {
                halladas.push_back(&e);
                // One match per entry is enough; a second would make the entry look ambiguous with
                // itself.
                break;
            }
        }
    }
    // Decided only after the full pass, because a later entry may have the searched text as its
    // id, which settles the search even when codes matched earlier.
    if (halladas.size() == 1) return *halladas.front();
    if (halladas.empty())
        throw ErrorHoja("No hay etiquetas llamadas «" + std::string(nombre) + "» en la tabla.");
    std::string ids;
    for (const EntradaEtiquetas* e : halladas) ids += (ids.empty() ? "" : ", ") + e->id;
    throw ErrorHoja("«" + std::string(nombre) + "» corresponde a varias etiquetas (" + ids +
                    "): indique el id.");
}

std::string descripcion_etiquetas(const EntradaEtiquetas& e) {
    const RejillaFija& g = e.rejilla;
    std::string r = e.id + " — " + medida_mm(g.etiqueta_ancho_mm, g.etiqueta_alto_mm) + ", " +
                    std::to_string(g.columnas) + " × " + std::to_string(g.filas) + " en " +
                    g.papel.nombre + (g.horizontal ? " horizontal" : "");
    if (!e.codigos.empty()) {
        r += " (";
        for (std::size_t i = 0; i < e.codigos.size(); ++i) r += (i ? ", " : "") + e.codigos[i];
        r += ")";
    }
    return r;
}

// An entry takes its description line and an indented line of measurements, plus another for the
// note if there is one.
std::string tabla_existencias(const Existencias& existencias) {
    std::ostringstream s;
    for (const EntradaEtiquetas& e : existencias) {
        const RejillaFija& g = e.rejilla;
        s << descripcion_etiquetas(e) << '\n'
          << "    arriba " << numero_mm(g.arriba_mm) << " mm, izquierda " << numero_mm(g.izquierda_mm)
          << " mm, paso " << numero_mm(g.paso_h_mm) << " × " << numero_mm(g.paso_v_mm)
          << " mm; fiabilidad: " << (e.confianza.empty() ? "sin indicar" : e.confianza) << '\n';
        if (!e.nota.empty()) s << "    " << e.nota << '\n';
    }
    return s.str();
}

}  // namespace cards
