#include "cola/seleccion_qsl.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include <QFile>
#include <QString>

#include "adif/informe_lectura.h"
#include "cola/banda_qso.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/error_sistema.h"
#include "sistema/plataforma.h"
#include "sistema/rutas_qt.h"
#include "sistema/texto.h"

namespace cards {

namespace {

// The fields read from every record, each looked up in the registry once.
const NombreCampo BAND("BAND");
const NombreCampo CALL("CALL");
const NombreCampo MODE("MODE");
const NombreCampo QSL_RCVD("QSL_RCVD");
const NombreCampo QSL_SENT("QSL_SENT");
const NombreCampo QSL_SENT_VIA("QSL_SENT_VIA");
const NombreCampo QSO_DATE("QSO_DATE");
const NombreCampo SUBMODE("SUBMODE");

constexpr std::size_t N_FILTROS = 7;
constexpr std::size_t FILTRO_REPETIDAS = static_cast<std::size_t>(FiltroAplicado::repetidas);

bool en_lista(std::string_view valor, const std::vector<std::string>& lista) {
    // Lengths first: most entries differ in length from most values.
    return std::any_of(lista.begin(), lista.end(), [&](const std::string& x) {
        return x.size() == valor.size() && igual_sin_caso_ascii(valor, x);
    });
}

// A one-letter enumeration in upper case, or 0 when the value is not one letter.
char letra(std::string_view valor) {
    valor = recortar(valor);
    if (valor.size() != 1) return 0;
    return mayuscula_ascii(valor[0]);
}

bool cumple_estado(const Qso& q, const FiltroQsl& f) {
    const std::string_view enviada = recortar(q.get(QSL_SENT));
    const char e = letra(enviada);
    if (f.pendientes && (enviada.empty() || e == 'R' || e == 'Q' || (f.incluir_n && e == 'N'))) return true;
    // The received status is looked up only when it can still decide.
    return f.responder && e != 'Y' && letra(q.get(QSL_RCVD)) == 'Y';
}

bool cumple_via(const Qso& q, const FiltroQsl& f) {
    const std::string_view via = recortar(q.get(QSL_SENT_VIA));
    return en_lista(via.empty() ? std::string_view("-") : via, f.vias);
}

bool es_fecha(std::string_view s) {
    return s.size() == 8 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool cumple_fechas(const Qso& q, const FiltroQsl& f) {
    // YYYYMMDD compares as text; a QSO without a readable date is outside any range.
    const std::string_view fecha = recortar(q.get(QSO_DATE));
    if (!es_fecha(fecha)) return false;
    if (f.desde && fecha < std::string_view(*f.desde)) return false;
    if (f.hasta && fecha > std::string_view(*f.hasta)) return false;
    return true;
}

bool cumple_bandas(const Qso& q, const FiltroQsl& f) { return en_lista(recortar(q.get(BAND)), f.bandas); }

bool cumple_modos(const Qso& q, const FiltroQsl& f) {
    return en_lista(recortar(q.get(MODE)), f.modos) || en_lista(recortar(q.get(SUBMODE)), f.modos);
}

bool cumple_indicativos(const Qso& q, const FiltroQsl& f) {
    // Calls may hold non-ASCII letters: Unicode upper case, as grouping does.
    // An ASCII call is upper-cased in place, without a string of its own.
    const std::string_view call = recortar(q.get(CALL));
    std::array<char, 24> buffer;
    if (call.size() <= buffer.size() &&
        std::all_of(call.begin(), call.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::transform(call.begin(), call.end(), buffer.begin(), mayuscula_ascii);
        return std::binary_search(f.indicativos.begin(), f.indicativos.end(),
                                  std::string_view(buffer.data(), call.size()), std::less<>());
    }
    return std::binary_search(f.indicativos.begin(), f.indicativos.end(), mayusculas(call));
}

// The first chosen filter that refuses QSO i, or N_FILTROS when all keep it.
// The repeat filter goes last: its count is of QSOs the others kept.
std::size_t primer_rechazo(const std::vector<Qso>& qsos, std::size_t i, const FiltroQsl& f,
                           const std::array<bool, N_FILTROS>& activo, const std::vector<Repetida>& niveles) {
    constexpr std::array<bool (*)(const Qso&, const FiltroQsl&), FILTRO_REPETIDAS> cumple = {
        cumple_estado, cumple_via, cumple_fechas, cumple_bandas, cumple_modos, cumple_indicativos};
    for (std::size_t k = 0; k < cumple.size(); ++k)
        if (activo[k] && !cumple[k](qsos[i], f)) return k;
    if (activo[FILTRO_REPETIDAS] && niveles[i] >= f.sin_repetidas) return FILTRO_REPETIDAS;
    return N_FILTROS;
}

// Appends a part of a key in capitals, after its length, so that parts
// cannot run into each other. ASCII is upper-cased in place; anything else
// as clave_indicativo does (Unicode).
void anadir_parte(std::string& clave, std::string_view parte) {
    clave += std::to_string(parte.size());
    clave += ':';
    if (std::all_of(parte.begin(), parte.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (char c : parte) clave += mayuscula_ascii(c);
    } else {
        clave += mayusculas(parte);
    }
}

// The keys of one QSO in one text, coarsest first: the call, then the band,
// then the mode a card shows (SUBMODE when set, else MODE). `banda` and
// `modo` are where the text ends with each, or 0 when the QSO lacks it.
struct ClavesQso {
    std::string texto;
    std::size_t indicativo = 0, banda = 0, modo = 0;

    std::string_view hasta(std::size_t fin) const { return std::string_view(texto).substr(0, fin); }
};

void claves(const Qso& q, ClavesQso& c) {
    c.texto.clear();
    c.banda = c.modo = 0;
    // The call as written, not trimmed, as clave_indicativo takes it.
    anadir_parte(c.texto, q.get(CALL));
    c.indicativo = c.texto.size();
    const std::string banda = banda_qso(q);
    if (banda.empty()) return;
    anadir_parte(c.texto, banda);
    c.banda = c.texto.size();
    const std::string_view sub = recortar(q.get(SUBMODE));
    const std::string_view modo = sub.empty() ? recortar(q.get(MODE)) : sub;
    if (modo.empty()) return;
    anadir_parte(c.texto, modo);
    c.modo = c.texto.size();
}

// A set of keys that looks up views without making a string of each.
struct HashTexto {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using Claves = std::unordered_set<std::string, HashTexto, std::equal_to<>>;

bool enviada(const Qso& q) { return letra(q.get(QSL_SENT)) == 'Y'; }

// "Indicativo y banda" as it reads inside a sentence; the labels start with
// an ASCII capital.
std::string minusculas_inicial(std::string_view etiqueta) {
    std::string r(etiqueta);
    if (!r.empty() && r[0] >= 'A' && r[0] <= 'Z') r[0] = static_cast<char>(r[0] - 'A' + 'a');
    return r;
}

std::string unir(const std::vector<std::string>& lista) {
    std::string r;
    for (const auto& x : lista) r += (r.empty() ? "" : ", ") + x;
    return r;
}

}  // namespace

const NombreRepetida& nombre_repetida(Repetida nivel) {
    for (const auto& n : NOMBRES_REPETIDA)
        if (n.nivel == nivel) return n;
    return NOMBRES_REPETIDA[0];
}

std::optional<Repetida> repetida_por_nombre(std::string_view nombre) {
    for (const auto& n : NOMBRES_REPETIDA)
        if (n.nombre == nombre) return n.nivel;
    return std::nullopt;
}

std::vector<Repetida> repetidas(const std::vector<Qso>& qsos) {
    Claves por_indicativo, por_banda, por_modo;
    ClavesQso c;
    for (const Qso& q : qsos) {
        if (!enviada(q)) continue;
        claves(q, c);
        if (c.modo) por_modo.emplace(c.hasta(c.modo));
        if (c.banda) por_banda.emplace(c.hasta(c.banda));
        por_indicativo.emplace(c.hasta(c.indicativo));
    }
    std::vector<Repetida> r(qsos.size(), Repetida::no);
    if (por_indicativo.empty()) return r;
    for (std::size_t i = 0; i < qsos.size(); ++i) {
        if (enviada(qsos[i])) continue;
        claves(qsos[i], c);
        if (!por_indicativo.contains(c.hasta(c.indicativo))) continue;
        r[i] = c.banda && por_banda.contains(c.hasta(c.banda))
                   ? (c.modo && por_modo.contains(c.hasta(c.modo)) ? Repetida::modo : Repetida::banda)
                   : Repetida::indicativo;
    }
    return r;
}

bool FiltroQsl::vacio() const {
    return !pendientes && !responder && vias.empty() && !desde && !hasta && bandas.empty() &&
           modos.empty() && indicativos.empty() && sin_repetidas == Repetida::no;
}

SeleccionQsl seleccionar_qsos(const std::vector<Qso>& qsos, const FiltroQsl& entrada,
                              const std::vector<Repetida>* dados) {
    FiltroQsl f = entrada;
    for (auto& c : f.indicativos) c = mayusculas(recortar(c));
    std::sort(f.indicativos.begin(), f.indicativos.end());
    const std::array<bool, N_FILTROS> activo = {f.pendientes || f.responder, !f.vias.empty(),
                                                 f.desde || f.hasta, !f.bandas.empty(),
                                                 !f.modos.empty(), !f.indicativos.empty(),
                                                 f.sin_repetidas != Repetida::no};
    std::vector<Repetida> propios;
    if (activo[FILTRO_REPETIDAS] && (!dados || dados->size() != qsos.size())) propios = repetidas(qsos);
    const std::vector<Repetida>& niveles = propios.empty() && dados ? *dados : propios;
    SeleccionQsl r;
    // How many QSOs each filter was the first to refuse.
    std::array<std::size_t, N_FILTROS> rechazados{};
    for (std::size_t i = 0; i < qsos.size(); ++i) {
        const std::size_t k = primer_rechazo(qsos, i, f, activo, niveles);
        if (k == N_FILTROS) r.indices.push_back(i);
        else ++rechazados[k];
    }
    r.repetidas_fuera = rechazados[FILTRO_REPETIDAS];
    if (r.indices.empty() && !qsos.empty()) {
        // The filter that took the last ones left: all those after it refused none.
        std::size_t k = N_FILTROS;
        while (k > 0 && rechazados[k - 1] == 0) --k;
        if (k > 0) r.vaciada_por = static_cast<FiltroAplicado>(k - 1);
    }
    return r;
}

std::string mensaje_sin_qsos(FiltroAplicado filtro, const FiltroQsl& v) {
    std::string nombre;
    switch (filtro) {
        case FiltroAplicado::estado:
            nombre = v.pendientes && v.responder ? "Pendientes y Responder"
                     : v.pendientes              ? "Pendientes"
                                                 : "Responder";
            if (v.pendientes && v.incluir_n) nombre += " (también N)";
            return "El filtro " + nombre + " deja la lista sin QSOs.";
        case FiltroAplicado::repetidas:
            return "El filtro Sin repetidas (" + minusculas_inicial(nombre_repetida(v.sin_repetidas).etiqueta) +
                   ") deja la lista sin QSOs.";
        case FiltroAplicado::via: {
            std::vector<std::string> vias = v.vias;
            for (auto& x : vias)
                if (x == "-") x = "sin vía";
            nombre = "de vía (" + unir(vias) + ")";
            break;
        }
        case FiltroAplicado::fechas:
            nombre = "de fechas (" + (v.desde ? *v.desde : std::string("…")) + " a " +
                     (v.hasta ? *v.hasta : std::string("…")) + ")";
            break;
        case FiltroAplicado::bandas: nombre = "de bandas (" + unir(v.bandas) + ")"; break;
        case FiltroAplicado::modos: nombre = "de modos (" + unir(v.modos) + ")"; break;
        case FiltroAplicado::indicativos:
            nombre = "de indicativos (" + std::to_string(v.indicativos.size()) + ")";
            break;
    }
    return "El filtro " + nombre + " deja la lista sin QSOs.";
}

std::string texto_repetidas_fuera(Repetida nivel, std::size_t n) {
    return "Sin repetidas (" + minusculas_inicial(nombre_repetida(nivel).etiqueta) + "): " + con_miles(n) +
           (n == 1 ? " QSO fuera." : " QSOs fuera.");
}

std::vector<Qso> tomar_qsos(std::vector<Qso>&& qsos, const std::vector<std::size_t>& indices) {
    std::vector<Qso> r;
    r.reserve(indices.size());
    for (std::size_t i : indices) r.push_back(std::move(qsos[i]));
    return r;
}

std::vector<std::string> indicativos_de_texto(std::string_view texto) {
    if (texto.starts_with("\xEF\xBB\xBF")) texto.remove_prefix(3);
    std::vector<std::string> r;
    std::size_t inicio = 0;
    const auto cortar = [&](std::size_t fin) {
        const std::string_view c = recortar(texto.substr(inicio, fin - inicio));
        if (!c.empty()) r.push_back(mayusculas(c));
        inicio = fin + 1;
    };
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\n' || c == '\r' || c == ',' || c == ';' || c == ' ' || c == '\t') cortar(i);
    }
    cortar(texto.size());
    return r;
}

std::vector<std::string> leer_indicativos(const std::filesystem::path& ruta) {
    const auto fallo = [&](const std::string& motivo) {
        return ErrorArchivo("No se pudo leer la lista de indicativos '" +
                            ruta_qt(ruta).toStdString() + "': " + motivo);
    };
    // Only a regular file is read: a pipe would wait for a writer.
    if (const std::string motivo = motivo_no_regular(ruta); !motivo.empty()) throw fallo(motivo);
    QFile archivo(ruta_qt(ruta));
    if (!archivo.open(QIODevice::ReadOnly)) throw fallo(texto_error_archivo(archivo, ultimo_error_sistema()));
    const std::string demasiado_grande =
        "ocupa más de " + std::to_string(INDICATIVOS_MAX_BYTES >> 20) + " MB, el máximo de una lista de indicativos.";
    if (static_cast<std::uintmax_t>(archivo.size()) > INDICATIVOS_MAX_BYTES) throw fallo(demasiado_grande);
    // Read up to one byte past the cap: a file that grew meanwhile is still refused.
    const QByteArray datos = archivo.read(static_cast<qint64>(INDICATIVOS_MAX_BYTES) + 1);
    if (archivo.error() != QFileDevice::NoError)
        throw fallo(texto_error_archivo(archivo, ultimo_error_sistema()));
    if (static_cast<std::uintmax_t>(datos.size()) > INDICATIVOS_MAX_BYTES) throw fallo(demasiado_grande);
    return indicativos_de_texto(std::string_view(datos.constData(), static_cast<std::size_t>(datos.size())));
}

}  // namespace cards
