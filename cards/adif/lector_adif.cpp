#include "adif/lector_adif.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include "adif/nombres_campo.h"
#include "adif/reserva_qso.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/error_sistema.h"
#include "sistema/plataforma.h"
#include "sistema/rutas_qt.h"
#include "sistema/texto.h"

namespace cards {

namespace {

// A '<' followed by more than this many name bytes is text, not a tag; this
// also bounds the work spent on each stray '<'.
constexpr std::size_t NOMBRE_MAXIMO = 128;
constexpr std::size_t DIGITOS_MAXIMOS = 32;
constexpr std::size_t TIPO_MAXIMO = 8;
// Lengths beyond this are taken as "to the end of the file".
constexpr std::uint64_t LONGITUD_SATURADA = std::uint64_t{1} << 62;
// A declared length that would make a value hold more field tags than this is
// wrong; the limit also keeps every value's look-ahead short.
constexpr std::size_t ETIQUETAS_DENTRO_MAXIMAS = 8;
// How far past a value we look for the next tag when judging where it ends.
constexpr std::size_t BLANCOS_MIRADOS = 256;
constexpr std::size_t NINGUNO = static_cast<std::size_t>(-1);

constexpr std::string_view BOM_UTF8 = "\xEF\xBB\xBF";

// Bytes of a tag's name: those that end it, and those that make it need
// upper-casing or decoding.
constexpr unsigned char FIN_DE_NOMBRE = 1;
constexpr unsigned char NO_MAYUSCULA = 2;
constexpr std::array<unsigned char, 256> EN_NOMBRE = [] {
    std::array<unsigned char, 256> t{};
    for (std::size_t c = 0; c < 0x20; ++c) t[c] = FIN_DE_NOMBRE;
    t[0x7F] = t['<'] = t['>'] = t[':'] = FIN_DE_NOMBRE;
    for (std::size_t c = 'a'; c <= 'z'; ++c) t[c] = NO_MAYUSCULA;
    for (std::size_t c = 0x80; c < 0x100; ++c) t[c] = NO_MAYUSCULA;
    return t;
}();

// First byte of d[k, fin) that is '<', CR or LF, or fin. alto tells whether a
// byte of 0x80 or more stands before it.
std::size_t buscar_especial(std::string_view d, std::size_t k, std::size_t fin, bool& alto) {
    // Eight bytes at a time while none is '<', CR or LF; a word that holds
    // one is looked at byte by byte below.
    constexpr std::uint64_t UNOS = 0x0101010101010101u;
    constexpr std::uint64_t ALTOS = 0x8080808080808080u;
    const auto tiene_cero = [](std::uint64_t v) { return (v - UNOS) & ~v & ALTOS; };
    if constexpr (std::endian::native == std::endian::little) {
        // A short value: one word, its bytes past fin masked out. A borrow
        // only runs towards later bytes, so a '<', CR or LF past fin cannot
        // show up before it.
        if (k < fin && fin - k < 8 && d.size() - k >= 8) {
            std::uint64_t w;
            std::memcpy(&w, d.data() + k, 8);
            const std::uint64_t dentro = (std::uint64_t{1} << (8 * (fin - k))) - 1;
            if (((tiene_cero(w ^ (UNOS * '<')) | tiene_cero(w ^ (UNOS * '\r')) |
                  tiene_cero(w ^ (UNOS * '\n'))) &
                 dentro) == 0) {
                alto |= (w & dentro & ALTOS) != 0;
                return fin;
            }
        }
    }
    std::uint64_t altos = 0;
    for (; k + 8 <= fin; k += 8) {
        std::uint64_t w;
        std::memcpy(&w, d.data() + k, 8);
        if (tiene_cero(w ^ (UNOS * '<')) | tiene_cero(w ^ (UNOS * '\r')) |
            tiene_cero(w ^ (UNOS * '\n')))
            break;
        altos |= w;
    }
    alto |= (altos & ALTOS) != 0;
    for (; k < fin; ++k) {
        const auto c = static_cast<unsigned char>(d[k]);
        if (c == '<' || c == '\r' || c == '\n') return k;
        alto |= c >= 0x80;
    }
    return fin;
}

// End of a tag's name that starts at d[k]: the first control character, '<',
// '>' or ':', looking no further than fin. en_mayusculas tells whether the
// name is ASCII without lower case.
std::size_t buscar_fin_de_nombre(std::string_view d, std::size_t k, std::size_t fin,
                                 bool& en_mayusculas) {
    unsigned char marcas = 0;
    for (; k < fin; ++k) {
        const unsigned char m = EN_NOMBRE[static_cast<unsigned char>(d[k])];
        if (m & FIN_DE_NOMBRE) break;
        marcas |= m;
    }
    en_mayusculas = (marcas & NO_MAYUSCULA) == 0;
    return k;
}

bool es_alfanumerico(char c) {
    return es_digito_ascii(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Length of the well-formed UTF-8 sequence at d[k], or 0.
std::size_t largo_utf8(std::string_view d, std::size_t k) {
    const auto b = static_cast<unsigned char>(d[k]);
    std::size_t largo = 0;
    if (b >= 0xC2 && b <= 0xDF)
        largo = 2;
    else if (b >= 0xE0 && b <= 0xEF)
        largo = 3;
    else if (b >= 0xF0 && b <= 0xF4)
        largo = 4;
    if (largo == 0 || k + largo > d.size()) return 0;
    return es_utf8_valido(d.substr(k, largo)) ? largo : 0;
}

enum class Clase : unsigned char { campo, fin_registro, fin_cabecera, otra };

struct Etiqueta {
    std::size_t nombre = 0;      // first byte of the trimmed name
    std::size_t nombre_fin = 0;  // just past it
    std::size_t fin = 0;         // just past '>'
    std::uint64_t longitud = 0;
    Clase clase = Clase::otra;
    bool en_mayusculas = false;  // the name is ASCII without lower case
};

bool leer_resto_de_etiqueta(std::string_view d, std::size_t a, std::size_t b, std::size_t j,
                            Etiqueta& t);

// Reads the tag that opens at d[i] == '<': <NAME>, <NAME:digits> or
// <NAME:digits:type>, NAME being any run of bytes other than '<', '>', ':'
// and control characters. False when the '<' opens no such tag.
bool leer_etiqueta(std::string_view d, std::size_t i, Etiqueta& t) {
    const std::size_t n = d.size();
    const std::size_t j = buscar_fin_de_nombre(d, i + 1, std::min(n, i + 1 + NOMBRE_MAXIMO),
                                               t.en_mayusculas);
    if (j >= n || (d[j] != '>' && d[j] != ':')) return false;
    std::size_t a = i + 1;
    std::size_t b = j;
    while (a < b && d[a] == ' ') ++a;
    while (b > a && d[b - 1] == ' ') --b;
    if (a == b) return false;
    return leer_resto_de_etiqueta(d, a, b, j, t);
}

// The rest of a tag whose name is d[a, b), d[j] being the ':' or '>' after it.
bool leer_resto_de_etiqueta(std::string_view d, std::size_t a, std::size_t b, std::size_t j,
                            Etiqueta& t) {
    const std::size_t n = d.size();
    t.nombre = a;
    t.nombre_fin = b;
    const std::string_view nombre = d.substr(a, b - a);
    if (d[j] == '>') {
        t.fin = j + 1;
        t.longitud = 0;
        t.clase = igual_sin_caso_ascii(nombre, "EOR")   ? Clase::fin_registro
                  : igual_sin_caso_ascii(nombre, "EOH") ? Clase::fin_cabecera
                                                  : Clase::otra;
        return true;
    }
    std::size_t k = j + 1;
    std::uint64_t longitud = 0;
    const std::size_t tope = std::min(n, k + DIGITOS_MAXIMOS);
    while (k < tope && es_digito_ascii(d[k])) {
        longitud = std::min(longitud * 10 + static_cast<unsigned>(d[k] - '0'), LONGITUD_SATURADA);
        ++k;
    }
    if (k == j + 1 || k >= n) return false;
    if (d[k] == ':') {
        const std::size_t tipo = ++k;
        while (k < n && k - tipo <= TIPO_MAXIMO && es_alfanumerico(d[k])) ++k;
        if (k >= n || k - tipo > TIPO_MAXIMO) return false;
    }
    if (d[k] != '>') return false;
    t.fin = k + 1;
    t.longitud = longitud;
    t.clase = igual_sin_caso_ascii(nombre, "EOR")   ? Clase::fin_registro
              : igual_sin_caso_ascii(nombre, "EOH") ? Clase::fin_cabecera
                                              : Clase::campo;
    return true;
}

// The usual field tag, <NAME:digits> with up to four digits, whose name
// (`largo` bytes at d[p + 1], then ':') is one the reader expected: a field,
// for such names are only ever field names. False for anything else, which
// leer_resto_de_etiqueta then reads.
bool leer_campo_previsto(std::string_view d, std::size_t p, std::size_t largo, Etiqueta& t) {
    const std::size_t digitos = p + 2 + largo;
    const std::size_t tope = std::min(d.size(), digitos + 4);
    std::size_t k = digitos;
    std::uint64_t longitud = 0;
    while (k < tope && es_digito_ascii(d[k])) longitud = longitud * 10 + static_cast<unsigned>(d[k++] - '0');
    if (k == digitos || k >= d.size() || d[k] != '>') return false;
    t.nombre = p + 1;
    t.nombre_fin = p + 1 + largo;
    t.fin = k + 1;
    t.longitud = longitud;
    t.clase = Clase::campo;
    return true;
}

// A value as UTF-8 text, appended to r: bytes that are valid UTF-8 stay as
// they are, any other value is Windows-1252. CR LF and a lone CR become LF.
// True when the value was read as Windows-1252.
bool anadir_decodificado(std::string_view b, std::string& r) {
    bool alto = false;
    bool cr = false;
    for (const char c : b) {
        alto |= static_cast<unsigned char>(c) >= 0x80;
        cr |= c == '\r';
    }
    if (!alto && !cr) {
        r.append(b);
        return false;
    }
    const bool utf8 = !alto || es_utf8_valido(b);
    r.reserve(r.size() + (utf8 ? b.size() : b.size() * 2));
    for (std::size_t k = 0; k < b.size(); ++k) {
        const auto c = static_cast<unsigned char>(b[k]);
        if (c == '\r') {
            r.push_back('\n');
            if (k + 1 < b.size() && b[k + 1] == '\n') ++k;
        } else if (c < 0x80 || utf8) {
            r.push_back(static_cast<char>(c));
        } else {
            anadir_utf8(r, desde_cp1252(c));
        }
    }
    return !utf8;
}

// A field name, as read from the tag, appended to r in upper case.
void anadir_en_mayusculas(std::string_view nombre, std::string& r) {
    bool ascii = true;
    for (const char c : nombre) ascii &= static_cast<unsigned char>(c) < 0x80;
    if (!ascii) {
        std::string texto;
        anadir_decodificado(nombre, texto);
        r += mayusculas(texto);
    } else {
        for (const char c : nombre) r.push_back(mayuscula_ascii(c));
    }
}

// --- Where a value ends -------------------------------------------------------
//
// Writers disagree on what a length counts: UTF-8 bytes, characters, or
// single-byte code-page bytes, with a line break counted as written, as one,
// or as two (CR LF counted, then the file rewritten with LF). Each reading of
// the length gives a candidate end; the one that lands where the value
// visibly ends wins. A value never swallows a field tag, <EOR> or <EOH> that
// follows, yet may hold a whole tag with its value when its length covers both.

enum class Saltos : unsigned char { como_bytes, uno, dos };

// Byte position after L units from s, or NINGUNO when they run past the
// barrier (a tag no value may hold). The end of the data clamps.
std::size_t avanzar(std::string_view d, std::size_t s, std::uint64_t L, bool caracteres,
                    Saltos saltos, std::size_t barrera) {
    const std::size_t n = d.size();
    std::size_t k = s;
    std::uint64_t cuenta = 0;
    while (cuenta < L) {
        if (k >= barrera) return barrera == n ? n : NINGUNO;
        const auto c = static_cast<unsigned char>(d[k]);
        std::size_t ancho = 1;
        unsigned peso = 1;
        if ((c == '\r' || c == '\n') && saltos != Saltos::como_bytes) {
            if (c == '\r' && k + 1 < n && d[k + 1] == '\n') ancho = 2;
            peso = saltos == Saltos::uno ? 1 : 2;
        } else if (caracteres && c >= 0xC2) {
            ancho = std::max<std::size_t>(1, largo_utf8(d, k));
        }
        // A line break worth two units with one left stays out.
        if (cuenta + peso > L) break;
        k += ancho;
        cuenta += peso;
    }
    return k;
}

// Whether position c falls inside a CR LF or a UTF-8 character.
bool parte_un_caracter(std::string_view d, std::size_t s, std::size_t c) {
    if (c <= s || c >= d.size()) return false;
    if (d[c - 1] == '\r' && d[c] == '\n') return true;
    if ((static_cast<unsigned char>(d[c]) & 0xC0) != 0x80) return false;
    for (std::size_t atras = 1; atras <= 3 && atras <= c - s; ++atras) {
        if ((static_cast<unsigned char>(d[c - atras]) & 0xC0) == 0x80) continue;
        return largo_utf8(d, c - atras) > atras;
    }
    return false;
}

struct EtiquetaDentro {
    std::size_t inicio = 0;
    std::size_t fin = 0;        // just past '>'
    std::size_t fin_valor = 0;  // just past its own value, by bytes
};

struct Tramo {
    std::size_t fin = 0;        // the value is [s, fin)
    std::size_t siguiente = 0;  // where reading goes on
    bool llano = false;         // valid UTF-8 without CR: the bytes are the text
};

// What follows a value ending at c: 3 only blanks before the next tag or the
// end, 2 a blank and then text, 1 text glued to the value.
int lo_que_sigue(std::string_view d, std::size_t c) {
    const std::size_t n = d.size();
    std::size_t k = c;
    const std::size_t limite = std::min(n, c + BLANCOS_MIRADOS);
    while (k < limite && es_blanco_ascii(d[k])) ++k;
    if (k == n) return 3;
    if (k == limite) return 2;
    Etiqueta t;
    if (d[k] == '<' && leer_etiqueta(d, k, t)) return 3;
    return k > c ? 2 : 1;
}

// How well a value ending at c fits: 0 it cuts a character or a tag, else
// what follows it.
int encaje(std::string_view d, std::size_t s, std::size_t c,
           const std::array<EtiquetaDentro, ETIQUETAS_DENTRO_MAXIMAS>& dentro, std::size_t nd) {
    if (parte_un_caracter(d, s, c)) return 0;
    for (std::size_t k = 0; k < nd && dentro[k].inicio < c; ++k)
        if (dentro[k].fin > c || dentro[k].fin_valor > c) return 0;
    return lo_que_sigue(d, c);
}

Tramo tramo_dudoso(std::string_view d, std::size_t s, std::uint64_t L, std::size_t crudo) {
    const std::size_t n = d.size();
    // The declared bytes ending where the next tag, the record's <EOR> or the
    // end of the log begins (blanks between) are the writer's own count, even
    // when the value holds text that reads as a tag ("<EOR>" in a comment):
    // no other reading is looked at. A length that runs past the end of the
    // log is no such count. Only a value ending in a line break right before
    // the tag is weighed against the others below: that break is more likely
    // the separator, swallowed by a line break counted twice.
    const bool crudo_exacto = L <= n - s && !parte_un_caracter(d, s, crudo) && lo_que_sigue(d, crudo) == 3;
    if (crudo_exacto && (crudo == n || es_blanco_ascii(d[crudo]) || crudo == s ||
                         (d[crudo - 1] != '\n' && d[crudo - 1] != '\r')))
        return {crudo, crudo};
    // No reading of L units spans more than 4 L bytes.
    const std::size_t alcance = L > (n - s) / 4 ? n : s + static_cast<std::size_t>(4 * L);

    std::array<EtiquetaDentro, ETIQUETAS_DENTRO_MAXIMAS> dentro;
    std::size_t nd = 0;
    std::size_t barrera = n;
    std::size_t pos = s;
    while (pos < alcance) {
        const void* lt = std::memchr(d.data() + pos, '<', alcance - pos);
        if (lt == nullptr) break;
        const auto p = static_cast<std::size_t>(static_cast<const char*>(lt) - d.data());
        Etiqueta t;
        if (!leer_etiqueta(d, p, t)) {
            pos = p + 1;
            continue;
        }
        if (t.clase == Clase::fin_registro || t.clase == Clase::fin_cabecera) {
            barrera = p;
            break;
        }
        if (t.clase == Clase::campo) {
            if (nd == dentro.size()) {
                barrera = p;
                break;
            }
            const auto resto = static_cast<std::uint64_t>(n - t.fin);
            dentro[nd++] = {p, t.fin, t.fin + static_cast<std::size_t>(std::min(t.longitud, resto))};
        }
        pos = t.fin;
    }

    // The readings in order of trust: the declared bytes first, then
    // characters, then line breaks counted once or twice.
    std::array<std::size_t, 6> candidatos{};
    std::size_t nc = 0;
    if (crudo <= barrera || crudo_exacto) candidatos[nc++] = crudo;
    // No reading of L units takes fewer than L / 2 bytes (line breaks counted twice).
    const bool cabe = barrera == n || (L + 1) / 2 <= barrera - s;
    for (const Saltos saltos : {Saltos::como_bytes, Saltos::uno, Saltos::dos}) {
        if (!cabe) break;
        for (const bool caracteres : {false, true}) {
            if (!caracteres && saltos == Saltos::como_bytes) continue;
            const std::size_t c = avanzar(d, s, L, caracteres, saltos, barrera);
            if (c != NINGUNO) candidatos[nc++] = c;
        }
    }

    // The most trusted of the best-fitting readings. Between two that fit
    // equally, a value rarely ends in a line break: that one is more likely
    // the separator, swallowed by a line break counted twice.
    // The declared bytes ending where only blanks stand before the next tag
    // are the writer's own count with its separator after it: a line break
    // counted once would take the separator into the value.
    if (crudo <= barrera && crudo < n && es_blanco_ascii(d[crudo]) && encaje(d, s, crudo, dentro, nd) == 3)
        return {crudo, crudo};

    int mejor = 0;
    std::size_t elegido = crudo;
    for (std::size_t k = 0; k < nc; ++k) {
        const std::size_t c = candidatos[k];
        // The exact declared bytes fit whatever tags they hold.
        int e = c == crudo && crudo_exacto ? 3 : encaje(d, s, c, dentro, nd);
        if (e == 0) continue;
        e = 2 * e + ((c > s && (d[c - 1] == '\n' || d[c - 1] == '\r')) ? 0 : 1);
        if (e > mejor) {
            mejor = e;
            elegido = c;
        }
    }
    if (mejor > 0) return {elegido, elegido};

    // No reading ends cleanly: the length is too long. The value ends at the
    // first tag it would swallow, without the blanks that separated them.
    const std::size_t primera = nd > 0 ? dentro[0].inicio : barrera;
    if (primera < crudo) {
        std::size_t fin = primera;
        while (fin > s && es_blanco_ascii(d[fin - 1])) --fin;
        return {fin, primera};
    }
    return {crudo, crudo};
}

Tramo tramo_del_valor(std::string_view d, std::size_t s, std::uint64_t L) {
    const std::size_t crudo =
        s + static_cast<std::size_t>(std::min<std::uint64_t>(L, d.size() - s));
    bool alto = false;
    if (buscar_especial(d, s, crudo, alto) == crudo) {
        // Plain ASCII on one line with no '<': every reading of L agrees.
        if (!alto) return {crudo, crudo, true};
        // Other text whose declared bytes end right before the next tag: no
        // other reading can fit better.
        if (!parte_un_caracter(d, s, crudo) && lo_que_sigue(d, crudo) == 3)
            return {crudo, crudo, es_utf8_valido(d.substr(s, crudo - s))};
    }
    return tramo_dudoso(d, s, L, crudo);
}

// --- Records ------------------------------------------------------------------

// A name or value of the record being read: bytes of the log as they are, or
// bytes the record wrote into its own buffer (decoded, upper-cased). Positions
// past the end of the log are in the buffer. 32 bits each, so that a Trozo
// travels in one register: logs are read up to LOG_MAX_BYTES, and a record's
// buffer holds its decoded text, at most three bytes for each of the log's.
struct Trozo {
    std::uint32_t inicio = 0;
    std::uint32_t largo = 0;
};

// The record being read. A field named twice keeps its first place and its
// last value. Fields point into the log or into one buffer until the record
// is closed and copied, in one piece, into its Qso.
class RegistroEnCurso {
public:
    // The records' blocks are cut from `reserva`'s lots.
    RegistroEnCurso(std::string_view log, ReservaQso& reserva) : log_(log), reserva_(reserva) {}

    // d must be part of the log.
    Trozo del_log(std::string_view d) const {
        return {static_cast<std::uint32_t>(d.data() - log_.data()), static_cast<std::uint32_t>(d.size())};
    }
    // Text is written at the end of buffer(); propio(desde) then names what
    // was written since desde.
    std::string& buffer() { return buffer_; }
    Trozo propio(std::size_t desde) const {
        return {static_cast<std::uint32_t>(log_.size() + desde), static_cast<std::uint32_t>(buffer_.size() - desde)};
    }
    Trozo copiar(std::string_view texto) {
        const std::size_t desde = buffer_.size();
        buffer_.append(texto);
        return propio(desde);
    }

    // Trozos go by value, in registers.
    // Gives the name's number in the registry, or SIN_NUMERO.
    std::uint16_t anadir(Trozo nombre, Trozo valor) {
        const std::uint16_t numero = nombres_campo::numero(ver(nombre));
        anadir(nombre, valor, numero);
        return numero;
    }

    // numero is the name's number in the registry, or SIN_NUMERO.
    void anadir(Trozo nombre, Trozo valor, std::uint16_t numero) {
        std::size_t previo = 0;
        if (numero != nombres_campo::SIN_NUMERO) {
            // Where each number last stood, and in which record: one look.
            if (numero >= lugares_.size()) lugares_.resize(numero + std::size_t{1});
            Lugar& lugar = lugares_[numero];
            if (lugar.registro != registro_) {
                lugar = {registro_, static_cast<std::uint32_t>(campos_.size())};
                campos_.push_back({nombre, valor, numero});
                return;
            }
            previo = lugar.campo;
        } else {
            // A name the registry could not keep is never one it keeps: it
            // is looked for among the other such names, by its text.
            const auto [it, nuevo] = sin_numero_.try_emplace(std::string(ver(nombre)), campos_.size());
            if (nuevo) {
                campos_.push_back({nombre, valor, numero});
                return;
            }
            previo = it->second;
        }
        campos_[previo].valor = valor;
    }

    bool vacio() const { return campos_.empty(); }

    // A record cut off by the end of the log counts when it names a station.
    bool tiene_indicativo() const {
        for (const auto& c : campos_)
            if (ver(c.nombre) == "CALL") return !recortar(ver(c.valor)).empty();
        return false;
    }

    // The record, its names' numbers and its values in one block of exactly
    // their size, cut from the reserve's lots.
    Qso cerrar() {
        std::size_t nombres = 0;
        std::size_t valores = 0;
        bool numerados = true;
        for (const auto& c : campos_) {
            nombres += c.nombre.largo;
            valores += c.valor.largo;
            numerados &= c.numero != nombres_campo::SIN_NUMERO;
        }
        Qso q;
        if (numerados)
            q.llenar_numerados(
                campos_.size(), valores,
                [&](std::size_t k) { return Qso::CampoNumerado(campos_[k].numero, ver(campos_[k].valor)); },
                &reserva_);
        else
            q.llenar(campos_.size(), nombres + valores, [&](std::size_t k) {
                return Qso::CampoVisto(ver(campos_[k].nombre), ver(campos_[k].valor));
            });
        descartar();
        return q;
    }

    void descartar() {
        campos_.clear();
        buffer_.clear();
        // A fresh map, not a cleared one: clearing a map that once held
        // thousands of names would sweep its buckets for every record after.
        if (!sin_numero_.empty()) sin_numero_ = {};
        // Every number's place belongs to an earlier record now.
        if (++registro_ == 0) {
            lugares_.clear();
            registro_ = 1;
        }
    }

private:
    struct Campo {
        Trozo nombre;
        Trozo valor;
        std::uint16_t numero;
    };

    std::string_view ver(const Trozo& t) const {
        if (t.inicio < log_.size()) return {log_.data() + t.inicio, t.largo};
        return {buffer_.data() + (t.inicio - log_.size()), t.largo};
    }

    std::string_view log_;
    std::vector<Campo> campos_;
    std::string buffer_;
    // By name number: the field of record number `registro` it names.
    struct Lugar {
        std::uint32_t registro = 0;
        std::uint32_t campo = 0;
    };
    std::vector<Lugar> lugares_;
    std::uint32_t registro_ = 1;  // this record's number; none is 0
    std::unordered_map<std::string, std::size_t> sin_numero_;
    ReservaQso& reserva_;
};

// Where the records begin: after the first <EOH> in any letter case, or at
// the start when there is none. A header that opens with text is never read
// by its lengths, which some writers get wrong. A log that opens with a field
// is read by its values' lengths up to the first <EOH> or <EOR>: a header of
// fields ends at its <EOH>, and a log that closes a record first has no
// header (an <EOH> after that is text of a value, or the header of a second
// log appended to it).
std::size_t inicio_de_registros(std::string_view d) {
    std::size_t i = 0;
    Etiqueta t;
    while (i < d.size() && es_blanco_ascii(d[i])) ++i;
    if (i < d.size() && d[i] == '<' && leer_etiqueta(d, i, t) && t.clase == Clase::campo) {
        while (i < d.size()) {
            const void* lt = std::memchr(d.data() + i, '<', d.size() - i);
            if (lt == nullptr) break;
            const auto p = static_cast<std::size_t>(static_cast<const char*>(lt) - d.data());
            if (!leer_etiqueta(d, p, t)) {
                i = p + 1;
                continue;
            }
            if (t.clase == Clase::fin_cabecera) return t.fin;
            if (t.clase == Clase::fin_registro) return 0;
            i = t.clase == Clase::campo ? tramo_del_valor(d, t.fin, t.longitud).siguiente : t.fin;
        }
        return 0;
    }
    while (i < d.size()) {
        const void* lt = std::memchr(d.data() + i, '<', d.size() - i);
        if (lt == nullptr) break;
        const auto p = static_cast<std::size_t>(static_cast<const char*>(lt) - d.data());
        std::size_t q = p + 1;
        while (q < d.size() && d[q] == ' ') ++q;
        if (q < d.size() && mayuscula_ascii(d[q]) == 'E' && leer_etiqueta(d, p, t) &&
            t.clase == Clase::fin_cabecera)
            return t.fin;
        i = p + 1;
    }
    return 0;
}

// The names of the fields of the last records, by the field before them. A
// log's records usually name the same fields in the same order, some of them
// now and then left out; a field tag that starts with the name expected after
// the field before it and a ':' needs no look at each byte of its name. Only
// names that read the same either way are kept: upper case, no blanks around
// them.
class NombresPrevistos {
public:
    // Where the name expected first in a record is kept.
    static constexpr std::size_t PRIMERA = 0;
    // Where the name expected after a field named with `numero` is kept
    // (a place no name is kept at when the name has no number).
    static std::size_t tras(std::uint16_t numero) {
        return numero == nombres_campo::SIN_NUMERO ? PLAZAS : 1 + (numero & (PLAZAS - 2));
    }

    // Length of the name expected for the k-th field when the tag at d[p]
    // starts with it, else 0.
    std::size_t coincide(std::string_view d, std::size_t p, std::size_t k) const {
        if (k >= PLAZAS) return 0;
        const std::size_t largo = largos_[k];
        if (largo == 0 || d.size() - p <= largo + 1) return 0;
        if (d[p + 1 + largo] != ':') return 0;
        // Eight bytes at a time; the last word may overlap the one before.
        const char* a = d.data() + p + 1;
        const char* b = nombres_[k].data();
        if (largo < 8) {
            // Most names are 4 to 7 bytes: two words that may overlap.
            if (largo < 4) return std::memcmp(a, b, largo) == 0 ? largo : 0;
            std::uint32_t x1, y1, x2, y2;
            std::memcpy(&x1, a, 4);
            std::memcpy(&y1, b, 4);
            std::memcpy(&x2, a + largo - 4, 4);
            std::memcpy(&y2, b + largo - 4, 4);
            return ((x1 ^ y1) | (x2 ^ y2)) == 0 ? largo : 0;
        }
        std::uint64_t x, y, diferencia = 0;
        for (std::size_t j = 0; j + 8 < largo; j += 8) {
            std::memcpy(&x, a + j, 8);
            std::memcpy(&y, b + j, 8);
            diferencia |= x ^ y;
        }
        std::memcpy(&x, a + largo - 8, 8);
        std::memcpy(&y, b + largo - 8, 8);
        diferencia |= x ^ y;
        return diferencia == 0 ? largo : 0;
    }

    // The field tag at d[p], read as t, whose name has `numero` in the
    // registry, is now the one expected for the k-th field.
    void recordar(std::string_view d, std::size_t p, std::size_t k, const Etiqueta& t, std::uint16_t numero) {
        if (k >= PLAZAS) return;
        const std::size_t largo = t.nombre_fin - t.nombre;
        if (!t.en_mayusculas || t.nombre != p + 1 || largo > LARGO_MAXIMO ||
            d[t.nombre_fin] != ':') {
            largos_[k] = 0;
            return;
        }
        std::memcpy(nombres_[k].data(), d.data() + t.nombre, largo);
        largos_[k] = static_cast<unsigned char>(largo);
        numeros_[k] = numero;
    }

    // The registry's number of the name expected for the k-th field.
    std::uint16_t numero(std::size_t k) const { return numeros_[k]; }

private:
    // The first field's place and 64 more, by the low bits of a number.
    static constexpr std::size_t PLAZAS = 65;
    static constexpr std::size_t LARGO_MAXIMO = 32;
    std::array<std::array<char, LARGO_MAXIMO>, PLAZAS> nombres_{};
    std::array<unsigned char, PLAZAS> largos_{};
    std::array<std::uint16_t, PLAZAS> numeros_{};
};

// How far the reading of an ADI log got, counted by every thread that reads
// it, and whether it must stop. Only the thread that called reports: the
// progress callback runs where its caller expects it.
class Avance {
public:
    // A thread counts what it read, and looks whether to stop, every this
    // many bytes: often enough for a progress bar and a prompt stop, seldom
    // enough to cost nothing.
    static constexpr std::size_t PASO = std::size_t{1} << 20;

    Avance(const ControlLectura& control, std::uint64_t total)
        : control_(control), total_(total), llamante_(std::this_thread::get_id()) {}

    // The reading starts: reports nothing read yet.
    void empezar() {
        informar(0);
        mirar();
    }

    // `bytes` more were read. Throws when the reading must stop.
    void sumar(std::size_t bytes) {
        const std::uint64_t hecho = hecho_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
        mirar();
        if (control_.progreso && std::this_thread::get_id() == llamante_) {
            informar(hecho);
            mirar();
        }
    }

    // `bytes` read before the records, counted with the next ones.
    void contar(std::size_t bytes) { hecho_.fetch_add(bytes, std::memory_order_relaxed); }

    // Everything was read.
    void terminar() { informar(total_); }

    // A thread failed: the others stop at their next count, throwing Parada.
    void parar() { parar_.store(true, std::memory_order_relaxed); }
    struct Parada {};

private:
    void mirar() const {
        if (control_.cancelar && control_.cancelar->load(std::memory_order_relaxed)) throw LecturaCancelada();
        if (parar_.load(std::memory_order_relaxed)) throw Parada();
    }
    // A part read again after the join counts twice: never past the total,
    // never back.
    void informar(std::uint64_t hecho) {
        hecho = std::min(hecho, total_);
        if (!control_.progreso || (informado_ && hecho <= *informado_)) return;
        informado_ = hecho;
        control_.progreso(hecho, total_);
    }

    const ControlLectura& control_;
    const std::uint64_t total_;
    const std::thread::id llamante_;
    std::atomic<std::uint64_t> hecho_{0};
    std::atomic<bool> parar_{false};
    std::optional<std::uint64_t> informado_;  // by the calling thread only
};

struct Lectura {
    std::vector<Qso> registros;
    std::size_t fin = 0;   // where reading stopped
    bool cortada = false;  // stopped at a record's end at or after `corte`
    InformeLectura informe;  // offsets in `d`
};

// Whether d[desde, hasta) holds anything but blanks.
bool hay_texto(std::string_view d, std::size_t desde, std::size_t hasta) {
    for (std::size_t k = desde; k < hasta; ++k)
        if (!es_blanco_ascii(d[k])) return true;
    return false;
}

// Reads the records from `desde`, which is the start of the records or the
// end of an <EOR>. With a `corte`, stops at the first record's end at or
// after it, so that another reader can take the rest from there. The list
// is sized for the records up to `tope_lista` (those of the parts that will
// be joined to it). Blocks are cut from `reserva`'s lots.
//
// With `soltar`, d is a mapping of the log file: the pages read are given
// back every few megabytes, so memory holds the records and only a window of
// the log, not the whole log beside its records. With `avance`, the bytes
// read are counted into it as reading goes.
Lectura leer_registros(std::string_view d, std::size_t desde, std::size_t corte, std::size_t tope_lista,
                       ReservaQso& reserva, bool soltar, Avance* avance) {
    Lectura lectura;
    std::size_t contado = desde;
    std::size_t aviso = avance ? desde + Avance::PASO : NINGUNO;
    const auto contar_hasta = [&](std::size_t hasta) {
        if (avance) avance->sumar(hasta - contado);
        contado = hasta;
        aviso = hasta + Avance::PASO;
    };
    constexpr std::size_t PRIMEROS = 256;
    // Values look back a few bytes at most; the window keeps far more.
    constexpr std::size_t PASO_SOLTAR = 1u << 20;
    constexpr std::size_t MARGEN_SOLTAR = 64u << 10;
    std::size_t soltado = desde;
    std::vector<Qso>& registros = lectura.registros;
    NombresPrevistos previstos;
    // Where the next field's expected name is kept.
    std::size_t plaza = NombresPrevistos::PRIMERA;
    RegistroEnCurso actual(d, reserva);
    // The record's bytes: from its first field tag to its <EOR>.
    std::size_t inicio_registro = 0;
    std::size_t fin_ultimo_valor = 0;
    const auto cerrar = [&](std::size_t hasta) {
        // The list is sized once, from the first records' length, for every
        // record up to tope_lista: no copying as it grows, no list twice too
        // long.
        if (registros.size() == PRIMEROS && hasta > desde && tope_lista > hasta) {
            const double por_registro = static_cast<double>(hasta - desde) / PRIMEROS;
            registros.reserve(PRIMEROS + static_cast<std::size_t>(1.05 * static_cast<double>(tope_lista - hasta) / por_registro));
        }
        registros.push_back(actual.cerrar());
        registros.back().fijar_origen({0, inicio_registro, hasta});
    };
    // Text between fields and records, and a '<' that opens no tag, are
    // skipped; each stretch of it up to the next tag is counted once.
    bool saltando = false;
    const auto saltar = [&] {
        if (!saltando) ++lectura.informe.textos_saltados;
        saltando = true;
    };
    std::size_t i = desde;
    Etiqueta t;
    while (i < d.size()) {
        // The next tag usually follows a blank or two.
        std::size_t p = i;
        while (p < d.size() && p < i + 2 && d[p] != '<') ++p;
        if (p == d.size() || d[p] != '<') {
            const void* lt = std::memchr(d.data() + i, '<', d.size() - i);
            if (lt == nullptr) {
                if (hay_texto(d, i, d.size())) saltar();
                break;
            }
            p = static_cast<std::size_t>(static_cast<const char*>(lt) - d.data());
        }
        if (p > i && hay_texto(d, i, p)) saltar();
        const std::size_t previsto = previstos.coincide(d, p, plaza);
        if (previsto > 0) {
            t.en_mayusculas = true;
            if (!leer_campo_previsto(d, p, previsto, t) &&
                !leer_resto_de_etiqueta(d, p + 1, p + 1 + previsto, p + 1 + previsto, t)) {
                saltar();
                i = p + 1;
                continue;
            }
        } else {
            if (!leer_etiqueta(d, p, t)) {
                saltar();
                i = p + 1;
                continue;
            }
        }
        saltando = false;
        i = t.fin;
        if (i >= aviso) contar_hasta(i);
        if (soltar && p - soltado >= PASO_SOLTAR + MARGEN_SOLTAR) {
            soltar_paginas_leidas(d.data() + soltado, p - MARGEN_SOLTAR - soltado);
            soltado = p - MARGEN_SOLTAR;
        }
        switch (t.clase) {
        case Clase::fin_registro:
            if (!actual.vacio()) cerrar(t.fin);
            plaza = NombresPrevistos::PRIMERA;
            if (corte != NINGUNO && t.fin >= corte) {
                // The part is read: none of its pages is needed again.
                if (soltar) soltar_paginas_leidas(d.data() + soltado, t.fin - soltado);
                lectura.fin = t.fin;
                lectura.cortada = true;
                contar_hasta(t.fin);
                return lectura;
            }
            break;
        case Clase::fin_cabecera:
            // A second log appended to the first: what came since the last
            // record was its header.
            actual.descartar();
            plaza = NombresPrevistos::PRIMERA;
            break;
        case Clase::otra:
            // <APP_LoTW_EOF>, <EOF>, a misspelt <eh>: not fields.
            break;
        case Clase::campo: {
            const Tramo v = tramo_del_valor(d, t.fin, t.longitud);
            // The length read as bytes would end elsewhere: it counted
            // characters or line breaks otherwise, or was too long.
            if (v.fin != t.fin + static_cast<std::size_t>(std::min<std::uint64_t>(t.longitud, d.size() - t.fin)))
                ++lectura.informe.longitudes_en_caracteres;
            if (actual.vacio()) inicio_registro = p;
            fin_ultimo_valor = v.fin;
            const std::string_view nombre = d.substr(t.nombre, t.nombre_fin - t.nombre);
            const std::string_view valor = d.substr(t.fin, v.fin - t.fin);
            Trozo n = actual.del_log(nombre);
            if (!t.en_mayusculas) {
                const std::size_t desde = actual.buffer().size();
                anadir_en_mayusculas(nombre, actual.buffer());
                n = actual.propio(desde);
            }
            Trozo val = actual.del_log(valor);
            if (!v.llano) {
                const std::size_t desde = actual.buffer().size();
                if (anadir_decodificado(valor, actual.buffer())) ++lectura.informe.valores_windows_1252;
                val = actual.propio(desde);
            }
            std::uint16_t numero = nombres_campo::SIN_NUMERO;
            if (previsto > 0) {
                numero = previstos.numero(plaza);
                actual.anadir(n, val, numero);
            } else {
                numero = actual.anadir(n, val);
                previstos.recordar(d, p, plaza, t, numero);
            }
            plaza = NombresPrevistos::tras(numero);
            i = v.siguiente;
            break;
        }
        }
    }
    if (actual.tiene_indicativo()) {
        cerrar(fin_ultimo_valor);
        lectura.informe.ultimo_sin_eor_guardado = true;
    } else if (!actual.vacio()) {
        lectura.informe.sin_call_omitidos.push_back(inicio_registro);
    }
    lectura.fin = d.size();
    contar_hasta(d.size());
    return lectura;
}

// The end of the first well-formed <EOR> tag at or after `desde`.
std::size_t fin_de_registro_tras(std::string_view d, std::size_t desde) {
    Etiqueta t;
    for (std::size_t i = desde; i < d.size();) {
        const void* lt = std::memchr(d.data() + i, '<', d.size() - i);
        if (lt == nullptr) break;
        const auto p = static_cast<std::size_t>(static_cast<const char*>(lt) - d.data());
        if (leer_etiqueta(d, p, t) && t.clase == Clase::fin_registro) return t.fin;
        i = p + 1;
    }
    return NINGUNO;
}

// The records without the room a wrong guess of their number left: the first
// records of a log may be much shorter than the rest.
std::vector<Qso> ajustado(std::vector<Qso> registros) {
    if (registros.capacity() - registros.size() > registros.size() / 8 + 1024) registros.shrink_to_fit();
    return registros;
}

// Below this many bytes a second thread costs more than it saves; a part
// is never shorter than PARTE_MINIMA.
constexpr std::size_t UMBRAL_DOS_HILOS = 4u << 20;
constexpr std::size_t PARTE_MINIMA = 1u << 20;
// Threads that read a long log at once, and parts a thread takes in turn:
// a thread that finishes early (its parts were lighter, or it had the
// processor to itself) takes more of them.
constexpr unsigned HILOS_MAXIMOS = 8;
constexpr std::size_t PARTES_POR_HILO = 4;
// Each thread holds, besides its records, a lot it has not filled and a
// window of the log: a thread for every 8 MB of log at most keeps those a
// small share of the memory (a 32 MB log takes 4 MB more with four threads
// than with two, 9 MB more with eight).
constexpr std::size_t BYTES_POR_HILO = 8u << 20;

// Reads an ADI log; `informe` gets what was repaired, with offsets in d.
// With `soltar`, d is a mapping of the log file (see leer_registros). With
// `avance`, every thread counts into it and all stop when one fails.
std::vector<Qso> leer_adi(std::string_view d, InformeLectura& informe, bool soltar = false,
                          Avance* avance = nullptr) {
    const std::size_t inicio = inicio_de_registros(d);
    if (avance) avance->contar(inicio);
    const std::size_t bytes = d.size() - inicio;
    // Two threads when the system does not say how many processors it has;
    // one on a single processor.
    const unsigned procesadores = std::thread::hardware_concurrency();
    const std::size_t hilos =
        bytes < UMBRAL_DOS_HILOS || procesadores == 1
            ? 1
            : std::clamp<std::size_t>(bytes / BYTES_POR_HILO, 2, std::min(procesadores == 0 ? 2u : procesadores, HILOS_MAXIMOS));
    // A long log is read in parts at once. Each part but the first starts
    // after an <EOR> found by looking, and is used only when reading the
    // part before it ends exactly there (the <EOR> was not inside a value);
    // otherwise it is read again from where that part ended. The result is
    // the same as reading from the start.
    std::vector<std::size_t> comienzos{inicio};
    const std::size_t partes = hilos == 1 ? 1 : std::min(hilos * PARTES_POR_HILO, bytes / PARTE_MINIMA);
    for (std::size_t k = 1; k < partes; ++k) {
        const std::size_t c = fin_de_registro_tras(d, inicio + bytes / partes * k);
        if (c == NINGUNO || c >= d.size()) break;
        if (c > comienzos.back()) comienzos.push_back(c);
    }
    const std::size_t n = comienzos.size();
    const auto corte_de = [&](std::size_t k) { return k + 1 < n ? comienzos[k + 1] : NINGUNO; };
    // The first part's list takes every record: it is sized for the whole log.
    const auto tope_de = [&](std::size_t k) { return k == 0 || k + 1 == n ? d.size() : comienzos[k + 1]; };

    std::vector<Lectura> lecturas(n);
    std::vector<std::exception_ptr> fallos(std::min(hilos, n));
    std::atomic<std::size_t> siguiente{0};
    const auto leer_partes = [&](std::size_t h) {
        try {
            // Each thread cuts its records from lots of its own.
            ReservaQso reserva;
            for (std::size_t k; (k = siguiente++) < n;)
                lecturas[k] = leer_registros(d, comienzos[k], corte_de(k), tope_de(k), reserva, soltar, avance);
        } catch (const Avance::Parada&) {
            // Another thread failed; its failure is the one thrown.
        } catch (...) {
            fallos[h] = std::current_exception();
            if (avance) avance->parar();
        }
    };
    std::vector<std::thread> otros;
    try {
        for (std::size_t h = 1; h < fallos.size(); ++h) otros.emplace_back(leer_partes, h);
    } catch (const std::system_error&) {
        // No more threads to be had: those there are read every part.
    }
    leer_partes(0);
    for (std::thread& t : otros) t.join();
    for (const std::exception_ptr& f : fallos)
        if (f) std::rethrow_exception(f);

    // The parts joined in order into the first one's list. A part whose
    // reading stopped at the end of the log leaves the rest unread.
    Lectura& primera = lecturas[0];
    ReservaQso reserva;
    InformeLectura sumado;
    std::size_t k = 0;
    while (true) {
        Lectura& l = lecturas[k];
        sumado.longitudes_en_caracteres += l.informe.longitudes_en_caracteres;
        sumado.valores_windows_1252 += l.informe.valores_windows_1252;
        sumado.textos_saltados += l.informe.textos_saltados;
        if (k > 0) std::move(l.registros.begin(), l.registros.end(), std::back_inserter(primera.registros));
        if (!l.cortada || ++k == n) {
            // Only the last part read can end with a record cut off by the end.
            sumado.ultimo_sin_eor_guardado = l.informe.ultimo_sin_eor_guardado;
            sumado.sin_call_omitidos = std::move(l.informe.sin_call_omitidos);
            break;
        }
        if (k > 1) lecturas[k - 1].registros = {};  // moved into the first list: give the room back
        if (l.fin != comienzos[k])
            lecturas[k] = leer_registros(d, l.fin, corte_de(k), tope_de(k), reserva, soltar, avance);
    }
    informe = std::move(sumado);
    return ajustado(std::move(primera.registros));
}

// --- ADX ----------------------------------------------------------------------

std::string a_std(QStringView s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

QStringView atributo(const QXmlStreamAttributes& atributos, QStringView nombre) {
    for (const auto& a : atributos)
        if (a.name().compare(nombre, Qt::CaseInsensitive) == 0) return a.value();
    return {};
}

// The text of the element just opened, its children's text included. Qt's
// readElementText(IncludeChildElements) does the same by recursion, one call
// per level, so a file nested 100,000 deep overflowed the stack.
QString texto_del_elemento(QXmlStreamReader& xml) {
    QString texto;
    for (long long nivel = 1; nivel > 0 && !xml.atEnd();) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: texto += xml.text(); break;
        case QXmlStreamReader::StartElement: ++nivel; break;
        case QXmlStreamReader::EndElement: --nivel; break;
        default: break;
        }
    }
    // The XML reader turns written line ends into LF, but a CR written as
    // &#13; (as .NET's writers do) stays; line ends come out as LF as in ADI.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto;
}

// ADX, the XML form: <RECORD> elements whose children are the fields; an
// application field is <APP PROGRAMID= FIELDNAME=> and a user-defined one
// <USERDEF FIELDNAME=>. Records after a fault in the XML are lost.
std::vector<Qso> leer_adx(std::string_view bytes) {
    QXmlStreamReader xml(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    std::vector<Qso> registros;
    ReservaQso reserva;
    RegistroEnCurso actual({}, reserva);
    bool en_registro = false;
    // Offsets in UTF-16 units of the decoded text; made bytes at the end.
    qint64 inicio_registro = 0;
    const auto cerrar = [&](qint64 hasta) {
        registros.push_back(actual.cerrar());
        registros.back().fijar_origen({0, static_cast<std::size_t>(inicio_registro),
                                       static_cast<std::size_t>(hasta)});
    };
    while (!xml.atEnd()) {
        // Blanks between elements are a token of their own: the offset
        // before a start tag is its '<'.
        const qint64 antes = xml.characterOffset();
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement &&
            xml.name().compare(u"RECORD", Qt::CaseInsensitive) == 0) {
            if (en_registro && !actual.vacio()) cerrar(xml.characterOffset());
            en_registro = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const QStringView elemento = xml.name();
        if (elemento.compare(u"RECORD", Qt::CaseInsensitive) == 0) {
            actual.descartar();
            en_registro = true;
            inicio_registro = antes;
            continue;
        }
        if (!en_registro) continue;
        QString nombre;
        const QXmlStreamAttributes atributos = xml.attributes();
        if (elemento.compare(u"USERDEF", Qt::CaseInsensitive) == 0)
            nombre = atributo(atributos, u"FIELDNAME").toString();
        else if (elemento.compare(u"APP", Qt::CaseInsensitive) == 0)
            nombre = QStringLiteral("APP_") + atributo(atributos, u"PROGRAMID").toString() +
                     QLatin1Char('_') + atributo(atributos, u"FIELDNAME").toString();
        else
            nombre = elemento.toString();
        const QString valor = texto_del_elemento(xml);
        const std::string campo(recortar(a_std(nombre)));
        if (!campo.empty())
            actual.anadir(actual.copiar(mayusculas(campo)), actual.copiar(a_std(valor)));
    }
    if (en_registro && actual.tiene_indicativo()) cerrar(xml.characterOffset());
    return registros;
}

bool parece_adx(std::string_view d) {
    std::size_t k = 0;
    while (k < d.size() && es_blanco_ascii(d[k])) ++k;
    const std::string_view resto = d.substr(k);
    return igual_sin_caso_ascii(resto.substr(0, 5), "<?XML") || igual_sin_caso_ascii(resto.substr(0, 4), "<ADX");
}

// UTF-16, by its byte-order mark or by the zero bytes of ASCII text.
bool es_utf16(std::string_view d) {
    if (d.size() < 4) return false;
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(d[k]); };
    if ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF)) return true;
    return (b(0) != 0 && b(1) == 0 && b(2) != 0 && b(3) == 0) ||
           (b(0) == 0 && b(1) != 0 && b(2) == 0 && b(3) != 0);
}

std::string desde_utf16(std::string_view d) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(d[k]); };
    const bool grande = (b(0) == 0xFE && b(1) == 0xFF) || (b(0) == 0 && b(1) != 0);
    QStringDecoder decodificador(grande ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    const QString texto =
        decodificador(QByteArrayView(d.data(), static_cast<qsizetype>(d.size())));
    return a_std(texto);
}

// Turns offsets into UTF-8 text, taken in increasing order, into offsets in
// UTF-16 units of the same text: one walk over the text for all of them.
class Utf8AUtf16 {
public:
    explicit Utf8AUtf16(std::string_view texto) : t_(texto) {}
    std::size_t unidades(std::size_t hasta) {
        hasta = std::min(hasta, t_.size());
        for (; k_ < hasta; ++k_) {
            const auto c = static_cast<unsigned char>(t_[k_]);
            if ((c & 0xC0) != 0x80) u_ += c >= 0xF0 ? 2 : 1;
        }
        return u_;
    }

private:
    std::string_view t_;
    std::size_t k_ = 0;
    std::size_t u_ = 0;
};

// The reverse: offsets in UTF-16 units of UTF-8 text, in increasing order,
// into byte offsets.
class Utf16AUtf8 {
public:
    explicit Utf16AUtf8(std::string_view texto) : t_(texto) {}
    std::size_t bytes(std::size_t unidades) {
        while (u_ < unidades && k_ < t_.size()) {
            const std::size_t largo = std::max<std::size_t>(1, largo_utf8(t_, k_));
            u_ += largo == 4 ? 2 : 1;
            k_ += largo;
        }
        return k_;
    }

private:
    std::string_view t_;
    std::size_t k_ = 0;
    std::size_t u_ = 0;
};

// The XML reader's offset of a start tag may fall past its '<': the '<' at
// or before `desde`, in steps of `paso` bytes.
std::size_t inicio_de_elemento(std::string_view d, std::size_t desde, std::size_t paso, std::string_view lt) {
    for (std::size_t k = desde; k + lt.size() <= d.size(); k -= paso) {
        if (d.substr(k, lt.size()) == lt) return k;
        if (k < paso) break;
    }
    return desde;
}

bool bom_utf16(std::string_view d) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(d[k]); };
    return (b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF);
}

}  // namespace

namespace {

// With `mapeado`, bytes are a read-only mapping of the log file.
std::vector<Qso> leer_bytes(std::string_view bytes, InformeLectura* informe, bool mapeado,
                            const ControlLectura* control) {
    // Positions inside the reader are 32-bit (see Trozo).
    if (bytes.size() > LOG_MAX_BYTES)
        throw ErrorAdif("El log ocupa " + std::to_string((bytes.size() + (1 << 20) - 1) >> 20) +
                        " MB; VELCARTA lee logs de hasta " + std::to_string(LOG_MAX_BYTES >> 20) + " MB.");
    std::optional<Avance> avance;
    if (control) {
        avance.emplace(*control, bytes.size());
        avance->empezar();
    }
    InformeLectura propio;
    InformeLectura& leido = informe ? *informe : propio;
    leido = {};
    const auto sin_bom = [](std::string_view d) {
        if (d.starts_with(BOM_UTF8)) d.remove_prefix(BOM_UTF8.size());
        return d;
    };
    std::vector<Qso> registros;
    const auto desplazar = [&](auto&& a_bytes) {
        for (std::size_t k = 0; k < registros.size(); ++k) {
            const Qso::Origen o = registros[k].origen();
            registros[k].fijar_origen({k, a_bytes(o.desde), a_bytes(o.hasta)});
        }
        for (std::size_t& posicion : leido.sin_call_omitidos) posicion = a_bytes(posicion);
    };
    if (es_utf16(bytes)) {
        // The XML reader finds the encoding of ADX by itself, and counts its
        // offsets in UTF-16 units; the ADI reader reads the text as UTF-8.
        // Either way each unit is two bytes of the file, after its mark.
        const std::size_t marca = bom_utf16(bytes) ? 2 : 0;
        const std::string texto = desde_utf16(bytes);
        if (parece_adx(sin_bom(texto))) {
            registros = leer_adx(bytes);
            const bool grande = bytes[0] == 0 || static_cast<unsigned char>(bytes[0]) == 0xFE;
            const char* lt = grande ? "\0<" : "<\0";
            desplazar([&](std::size_t u) { return std::min(2 * u, bytes.size()); });
            for (auto& q : registros) {
                Qso::Origen o = q.origen();
                o.desde = inicio_de_elemento(bytes, o.desde & ~std::size_t{1}, 2, std::string_view(lt, 2));
                q.fijar_origen(o);
            }
        } else {
            const std::string_view adi = sin_bom(texto);
            registros = leer_adi(adi, leido);
            const std::size_t bom = texto.size() - adi.size();
            Utf8AUtf16 unidades(texto);
            desplazar([&](std::size_t b) { return marca + 2 * unidades.unidades(b + bom); });
        }
        if (avance) avance->terminar();
        return registros;
    }
    const std::string_view sin_marca = sin_bom(bytes);
    const std::size_t bom = bytes.size() - sin_marca.size();
    if (parece_adx(sin_marca)) {
        // The XML reader skips the mark itself and counts from after it.
        registros = leer_adx(sin_marca);
        Utf16AUtf8 a_bytes(sin_marca);
        desplazar([&](std::size_t u) { return bom + a_bytes.bytes(u); });
        for (auto& q : registros) {
            Qso::Origen o = q.origen();
            o.desde = inicio_de_elemento(bytes, o.desde, 1, "<");
            q.fijar_origen(o);
        }
    } else {
        if (avance) avance->contar(bom);
        registros = leer_adi(sin_marca, leido, mapeado, avance ? &*avance : nullptr);
        desplazar([&](std::size_t b) { return bom + b; });
    }
    if (avance) avance->terminar();
    return registros;
}

}  // namespace

std::size_t fin_de_valor_adif(std::string_view log, std::size_t inicio, std::uint64_t longitud) {
    if (inicio >= log.size()) return log.size();
    return tramo_del_valor(log, inicio, std::min(longitud, LONGITUD_SATURADA)).fin;
}

std::vector<Qso> leer_adif_texto(std::string_view bytes, InformeLectura* informe, const ControlLectura* control) {
    return leer_bytes(bytes, informe, false, control);
}

std::vector<Qso> leer_adif(const std::filesystem::path& ruta, InformeLectura* informe,
                           const ControlLectura* control) {
    QFile archivo(ruta_qt(ruta));
    const auto prefijo = [&](const char* accion) {
        return std::string(accion) + " el archivo ADIF '" + a_std(ruta_qt(ruta)) + "': ";
    };
    // `sistema` is read right after the call that failed.
    const auto fallo = [&](const char* accion, const std::error_code& sistema) {
        return ErrorAdif(prefijo(accion) + texto_error_archivo(archivo, sistema));
    };
    const auto demasiado_grande = [&](std::uintmax_t bytes) {
        return ErrorAdif("El archivo ADIF '" + a_std(ruta_qt(ruta)) + "' ocupa " +
                         std::to_string((bytes + (1 << 20) - 1) >> 20) +
                         " MB; VELCARTA lee logs de hasta " + std::to_string(LOG_MAX_BYTES >> 20) +
                         " MB.");
    };
    // Only a regular file is read: a device such as /dev/zero never ends, and
    // opening a pipe waits for a writer.
    if (const std::string motivo = motivo_no_regular(ruta); !motivo.empty())
        throw ErrorAdif(prefijo("No se pudo abrir") + motivo);
    if (!archivo.open(QIODevice::ReadOnly)) throw fallo("No se pudo abrir", ultimo_error_sistema());
    // Reading takes several times the file's size in memory.
    if (static_cast<std::uintmax_t>(archivo.size()) > LOG_MAX_BYTES)
        throw demasiado_grande(static_cast<std::uintmax_t>(archivo.size()));
    // The file is mapped, not copied: the reader takes names and values
    // straight from the page cache, and memory holds the log once. Where
    // mapping is not possible (an empty file, some file systems) it is read.
    const qint64 tamano = archivo.size();
    if (tamano > 0) {
        if (const uchar* mapa = archivo.map(0, tamano)) {
            auto registros = leer_bytes(
                std::string_view(reinterpret_cast<const char*>(mapa), static_cast<std::size_t>(tamano)), informe,
                true, control);
            archivo.unmap(const_cast<uchar*>(mapa));
            return registros;
        }
    }
    const QByteArray datos = archivo.readAll();
    if (archivo.error() != QFileDevice::NoError) throw fallo("No se pudo leer", ultimo_error_sistema());
    if (static_cast<std::uintmax_t>(datos.size()) > LOG_MAX_BYTES)  // grew while read
        throw demasiado_grande(static_cast<std::uintmax_t>(datos.size()));
    return leer_adif_texto(
        std::string_view(datos.constData(), static_cast<std::size_t>(datos.size())), informe, control);
}

}  // namespace cards
