#include "adif/marcar_log.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <thread>

#include <QDateTime>
#include <QFile>
#include <QString>

#include "adif/lector_adif.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/error_sistema.h"
#include "sistema/plataforma.h"
#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"
#include "sistema/texto.h"

namespace cards {

namespace {

constexpr const char* ULTIMO_SIN_EOR =
    "El último registro del log no termina en <EOR> y no se puede marcar en el propio archivo; no se ha escrito nada. "
    "Usa el ADIF de las tarjetas enviadas, o añade <EOR> al final del log con tu programa de log.";
constexpr const char* RANGOS_AJENOS = "Las posiciones de los registros no corresponden a este log; no se ha escrito nada.";

bool blanco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool digito(char c) { return c >= '0' && c <= '9'; }

// A field of a record as it stands in the log: <NOMBRE:LONGITUD[:TIPO]>VALOR.
struct CampoEnLog {
    std::size_t inicio = 0;      // its '<'
    std::string_view nombre;     // as written
    std::string_view tipo;       // ":S" or empty
    std::size_t fin = 0;         // one past its value
};

// The data specifier at t[lt] ('<'), when it is one: name, length, type.
std::optional<CampoEnLog> leer_etiqueta(std::string_view t, std::size_t lt, std::size_t tope,
                                        std::size_t& inicio_valor, std::size_t& largo) {
    std::size_t p = lt + 1;
    while (p < tope && t[p] != ':' && t[p] != '>' && t[p] != '<') ++p;
    if (p >= tope || t[p] != ':' || p == lt + 1) return std::nullopt;
    CampoEnLog c;
    c.inicio = lt;
    c.nombre = t.substr(lt + 1, p - lt - 1);
    std::size_t q = ++p;
    largo = 0;
    while (q < tope && digito(t[q]) && q - p < 12) largo = largo * 10 + static_cast<std::size_t>(t[q++] - '0');
    if (q == p || q >= tope) return std::nullopt;
    const std::size_t inicio_tipo = q;
    if (t[q] == ':') {
        ++q;
        while (q < tope && t[q] != '>' && t[q] != '<') ++q;
    }
    if (q >= tope || t[q] != '>') return std::nullopt;
    c.tipo = t.substr(inicio_tipo, q - inicio_tipo);
    inicio_valor = q + 1;
    return c;
}

// The fields of a record whose <EOR> starts at `eor`. Each value ends where
// the reader ends it (fin_de_valor_adif): a declared length that ends right
// before a tag or the <EOR> is trusted even when the value holds tag-like
// text, so new fields never land inside a value.
// `campos` is cleared first; one vector serves every record.
void campos_del_registro(std::string_view t, std::size_t inicio, std::size_t eor, std::vector<CampoEnLog>& campos) {
    campos.clear();
    std::size_t p = inicio;
    while (p < eor) {
        const std::size_t lt = t.find('<', p);
        if (lt == std::string_view::npos || lt >= eor) break;
        std::size_t inicio_valor = 0, largo = 0;
        auto c = leer_etiqueta(t, lt, eor, inicio_valor, largo);
        if (!c) {
            p = lt + 1;
            continue;
        }
        c->fin = std::min(fin_de_valor_adif(t, inicio_valor, largo), eor);
        p = c->fin;
        campos.push_back(*c);
    }
}

void anadir_etiqueta(std::string& s, std::string_view nombre, std::string_view tipo, std::string_view valor) {
    s += '<';
    s += nombre;
    s += ':';
    char cifras[24];
    const auto fin = std::to_chars(cifras, cifras + sizeof cifras, valor.size()).ptr;
    s.append(cifras, fin);
    s += tipo;
    s += '>';
    s += valor;
}

// A change to the log: bytes [desde, hasta) become the text at
// [texto, texto + largo) of the plan's texts.
struct Cambio {
    std::size_t desde;
    std::size_t hasta;
    std::size_t texto;
    std::size_t largo;
};

// Every change marking needs, in log order, before a byte is written. The
// new texts share one string: a record's changes make no allocation of
// their own.
struct Plan {
    std::vector<Cambio> cambios;
    std::string textos;
    // Reused from record to record.
    std::vector<CampoEnLog> presentes;
    std::vector<Cambio> propios;
};

// The reader keeps a last record cut off by the end of the log without
// <EOR>: it has no end before which new fields would surely stay its own.
bool ultimo_sin_eor(std::string_view t, const RangoRegistro& r) {
    if (r.inicio >= r.fin || r.fin > t.size() || !recortar(t.substr(r.fin)).empty()) return false;
    const std::size_t lt = t.rfind('<', r.fin - 1);
    return lt == std::string_view::npos || lt < r.inicio || !igual_sin_caso_ascii(t.substr(lt, 4), "<EOR");
}

void marcar_uno(std::string_view t, const RangoRegistro& r, const std::vector<Qso::Campo>& campos, Plan& plan) {
    // A record that ends in its <EOR> is no last record cut off: the end of
    // the log is looked at only for one that does not.
    const bool con_eor = r.inicio < r.fin && r.fin <= t.size() && t[r.fin - 1] == '>';
    const std::size_t eor = con_eor ? t.rfind('<', r.fin - 1) : std::string_view::npos;
    if (eor == std::string_view::npos || eor < r.inicio || !igual_sin_caso_ascii(t.substr(eor, 4), "<EOR"))
        throw ErrorMarca(ultimo_sin_eor(t, r) ? ULTIMO_SIN_EOR : RANGOS_AJENOS);
    std::vector<CampoEnLog>& presentes = plan.presentes;
    campos_del_registro(t, r.inicio, eor, presentes);

    // New fields go before the <EOR>, each followed by the blanks already there.
    std::size_t antes_eor = eor;
    const std::size_t tope = presentes.empty() ? r.inicio : presentes.back().fin;
    while (antes_eor > tope && blanco(t[antes_eor - 1])) --antes_eor;
    const std::string_view separador = t.substr(antes_eor, eor - antes_eor);

    // Replaced values in the order they stand in the record, then the new
    // fields, all in the one string of texts.
    std::vector<Cambio>& propios = plan.propios;
    propios.clear();
    for (const auto& [nombre, valor] : campos) {
        for (const CampoEnLog& c : presentes) {
            if (!igual_sin_caso_ascii(c.nombre, nombre)) continue;
            const std::size_t desde = plan.textos.size();
            anadir_etiqueta(plan.textos, c.nombre, c.tipo, valor);
            propios.push_back({c.inicio, c.fin, desde, plan.textos.size() - desde});
        }
    }
    std::sort(propios.begin(), propios.end(), [](const Cambio& a, const Cambio& b) { return a.desde < b.desde; });
    plan.cambios.insert(plan.cambios.end(), propios.begin(), propios.end());
    const std::size_t nuevos = plan.textos.size();
    for (const Qso::Campo& campo : campos) {
        // Not a structured binding: clang before 16 cannot capture one.
        const std::string& nombre = campo.first;
        const bool hallado = std::any_of(presentes.begin(), presentes.end(),
                                         [&](const CampoEnLog& c) { return igual_sin_caso_ascii(c.nombre, nombre); });
        if (hallado) continue;
        anadir_etiqueta(plan.textos, nombre, {}, campo.second);
        plan.textos += separador;
    }
    if (plan.textos.size() > nuevos) plan.cambios.push_back({eor, eor, nuevos, plan.textos.size() - nuevos});
}

// The changes for the records at `rangos`; throws ErrorMarca before any is
// made when a range is not a record of this log.
Plan planear(std::string_view log, std::vector<RangoRegistro> rangos, const std::vector<Qso::Campo>& campos) {
    std::sort(rangos.begin(), rangos.end(), [](const RangoRegistro& a, const RangoRegistro& b) { return a.inicio < b.inicio; });
    Plan plan;
    plan.cambios.reserve(rangos.size() * campos.size());
    plan.textos.reserve(rangos.size() * 40);
    std::size_t fin_anterior = 0;
    for (const RangoRegistro& r : rangos) {
        if (r.inicio < fin_anterior) throw ErrorMarca(RANGOS_AJENOS);
        marcar_uno(log, r, campos, plan);
        fin_anterior = r.fin;
    }
    return plan;
}

// The marked log piece by piece, in order: the log's own bytes between
// changes, and each change's text.
template <typename Dar>
void recorrer(std::string_view log, const Plan& plan, Dar&& dar) {
    const std::string_view textos = plan.textos;
    std::size_t p = 0;
    for (const Cambio& c : plan.cambios) {
        if (c.desde > p) dar(log.substr(p, c.desde - p));
        dar(textos.substr(c.texto, c.largo));
        p = c.hasta;
    }
    if (p < log.size()) dar(log.substr(p));
}

std::size_t tamano_marcado(std::string_view log, const Plan& plan) {
    std::size_t n = log.size() + plan.textos.size();
    for (const Cambio& c : plan.cambios) n -= c.hasta - c.desde;
    return n;
}

std::string texto_qt(const QString& s) { return s.toStdString(); }
std::string mostrar(const std::filesystem::path& ruta) { return texto_qt(ruta_qt(ruta)); }

constexpr std::size_t BLOQUE_ESCRITURA = std::size_t{1} << 20;

ErrorMarca no_leido(const std::filesystem::path& ruta, const std::string& motivo) {
    return ErrorMarca("No se pudo leer el log '" + mostrar(ruta) + "': " + motivo + " No se ha escrito nada.");
}

std::string demasiado_grande() {
    return "ocupa más de " + std::to_string(LOG_MAX_BYTES >> 20) + " MB.";
}

// The log's bytes as read, without a copy: the file may be hundreds of MB.
QByteArray leer_todo(const std::filesystem::path& ruta) {
    if (const std::string motivo = motivo_no_regular(ruta); !motivo.empty()) throw no_leido(ruta, motivo);
    QFile archivo(ruta_qt(ruta));
    if (!archivo.open(QIODevice::ReadOnly))
        throw no_leido(ruta, texto_error_archivo(archivo, ultimo_error_sistema()));
    if (static_cast<std::uintmax_t>(archivo.size()) > LOG_MAX_BYTES) throw no_leido(ruta, demasiado_grande());
    const QByteArray datos = archivo.readAll();
    if (archivo.error() != QFileDevice::NoError)
        throw no_leido(ruta, texto_error_archivo(archivo, ultimo_error_sistema()));
    return datos;
}

// [desde, hasta) of the held log.
std::string leer_trozo(const LogAbierto& log, const std::filesystem::path& ruta, std::uint64_t desde,
                       std::uint64_t hasta) {
    if (hasta > LOG_MAX_BYTES) throw no_leido(ruta, demasiado_grande());
    std::string trozo(static_cast<std::size_t>(hasta - desde), '\0');
    std::size_t leidos = 0;
    if (const std::error_code ec = log.leer(desde, trozo.data(), trozo.size(), leidos))
        throw no_leido(ruta, texto_error_sistema(ec));
    trozo.resize(leidos);
    return trozo;
}

// Whether the held log still begins with `bytes`.
bool empieza_igual(const LogAbierto& log, std::string_view bytes) {
    std::string trozo(std::min(bytes.size(), BLOQUE_ESCRITURA), '\0');
    for (std::size_t desde = 0; desde < bytes.size(); desde += trozo.size()) {
        const std::size_t n = std::min(trozo.size(), bytes.size() - desde);
        std::size_t leidos = 0;
        if (log.leer(desde, trozo.data(), n, leidos) || leidos != n) return false;
        if (std::string_view(trozo.data(), n) != bytes.substr(desde, n)) return false;
    }
    return true;
}

// "log.adi" gives "log.copia-20261217-071530.adi" for n = 1, then
// "log.copia-20261217-071530-2.adi", ...
std::filesystem::path nombre_copia(const std::filesystem::path& ruta, std::chrono::system_clock::time_point ahora,
                                   int n) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ahora.time_since_epoch()).count();
    const std::string sello =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms)).toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    const std::string nombre = ruta_a_utf8(ruta.stem()) + ".copia-" + sello + (n == 1 ? "" : "-" + std::to_string(n)) +
                               ruta_a_utf8(ruta.extension());
    return ruta.parent_path() / ruta_desde_utf8(nombre);
}

// Backups of one log in one second: more is surely something else wrong.
constexpr int COPIAS_POR_SEGUNDO = 1000;

// After the replacement, the old log is watched this often until it has not
// grown for PAUSAS_QUIETAS checks in a row, at most VUELTAS_VIGILANCIA: a
// program that opened it just before (a logger appending a QSO) writes there.
constexpr std::chrono::milliseconds PAUSA_VIGILANCIA{10};
constexpr int PAUSAS_QUIETAS = 10;
constexpr int VUELTAS_VIGILANCIA = 300;

}  // namespace

std::string marcar_registros(std::string_view log, std::vector<RangoRegistro> rangos,
                             const std::vector<Qso::Campo>& campos) {
    const Plan plan = planear(log, std::move(rangos), campos);
    std::string r;
    r.reserve(tamano_marcado(log, plan));
    recorrer(log, plan, [&](std::string_view trozo) { r += trozo; });
    return r;
}

namespace {

// The digest is taken in pieces, so that a mapped log can be digested a
// megabyte at a time. Four words at a time in four lanes, each word mixed in
// with a multiply and a rotation: the lanes do not wait on each other.
class Resumidor {
public:
    static constexpr std::size_t BLOQUE = 32;

    // Every piece but the last is a whole number of BLOQUE bytes.
    void anadir(std::string_view trozo) {
        const std::size_t enteros = trozo.size() / BLOQUE * BLOQUE;
        for (std::size_t i = 0; i < enteros; i += BLOQUE) {
            std::uint64_t w[4];
            std::memcpy(w, trozo.data() + i, sizeof w);
            for (int k = 0; k < 4; ++k) {
                h_[k] = (h_[k] ^ w[k]) * K;
                h_[k] ^= h_[k] >> 29;
            }
        }
        resto_ = trozo.substr(enteros);
        total_ += trozo.size();
    }

    std::uint64_t final() const {
        std::uint64_t h = 0xCBF29CE484222325ull ^ (total_ * K);
        for (const std::uint64_t lane : h_) h = ((h ^ lane) * K) ^ (h >> 31);
        std::array<char, BLOQUE> ultimo{};
        if (!resto_.empty()) std::memcpy(ultimo.data(), resto_.data(), resto_.size());
        for (std::size_t i = 0; i < BLOQUE; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, ultimo.data() + i, 8);
            h = (h ^ w) * K;
            h ^= h >> 29;
        }
        return h ^ (h >> 32);
    }

private:
    static constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    std::uint64_t h_[4] = {1, 2, 3, 4};
    std::string_view resto_;
    std::uint64_t total_ = 0;
};

HuellaLog huella_de(const std::filesystem::path& ruta, std::uintmax_t tamano, std::uint64_t resumen) {
    HuellaLog h;
    h.tamano = tamano;
    std::error_code ec;
    h.modificado = std::filesystem::last_write_time(ruta, ec);
    h.resumen = resumen;
    return h;
}

}  // namespace

std::uint64_t resumen_bytes(std::string_view bytes) {
    Resumidor r;
    r.anadir(bytes);
    return r.final();
}

HuellaLog huella_log(const std::filesystem::path& ruta, std::string_view bytes) {
    return huella_de(ruta, bytes.size(), resumen_bytes(bytes));
}

std::string motivo_no_marcable(std::string_view d) {
    if (d.starts_with("\xEF\xBB\xBF")) d.remove_prefix(3);
    if (d.size() >= 2 && ((d[0] == '\xFF' && d[1] == '\xFE') || (d[0] == '\xFE' && d[1] == '\xFF') ||
                          d[0] == '\0' || d[1] == '\0'))
        return "Los logs en UTF-16 todavía no se pueden marcar en el propio archivo. "
               "Usa el ADIF de las tarjetas enviadas para importarlas en tu programa de log.";
    std::size_t k = 0;
    while (k < d.size() && blanco(d[k])) ++k;
    const std::string_view resto = d.substr(k);
    if (igual_sin_caso_ascii(resto.substr(0, 5), "<?XML") || igual_sin_caso_ascii(resto.substr(0, 4), "<ADX"))
        return "Los logs ADX todavía no se pueden marcar en el propio archivo. "
               "Usa el ADIF de las tarjetas enviadas para importarlas en tu programa de log.";
    return {};
}

std::optional<EstadoLog> examinar_log(const std::filesystem::path& ruta, const std::atomic<bool>* cancelar) {
    try {
        if (!motivo_no_regular(ruta).empty()) return std::nullopt;
        QFile archivo(ruta_qt(ruta));
        if (!archivo.open(QIODevice::ReadOnly)) return std::nullopt;
        const qint64 tamano = archivo.size();
        const uchar* mapa = tamano > 0 ? archivo.map(0, tamano) : nullptr;
        if (mapa == nullptr) {
            const QByteArray datos = leer_todo(ruta);
            const std::string_view bytes(datos.constData(), static_cast<std::size_t>(datos.size()));
            return EstadoLog{huella_log(ruta, bytes), motivo_no_marcable(bytes)};
        }
        // The mapped log is digested a megabyte at a time and each megabyte
        // given back once read: the log is not held in memory beside its
        // records.
        const std::string_view bytes(reinterpret_cast<const char*>(mapa), static_cast<std::size_t>(tamano));
        constexpr std::size_t PASO = std::size_t{1} << 20;
        Resumidor resumidor;
        for (std::size_t desde = 0; desde < bytes.size(); desde += PASO) {
            if (cancelar && cancelar->load(std::memory_order_relaxed)) return std::nullopt;
            const std::string_view trozo = bytes.substr(desde, PASO);
            resumidor.anadir(trozo);
            soltar_paginas_leidas(trozo.data(), trozo.size());
        }
        EstadoLog estado{huella_de(ruta, bytes.size(), resumidor.final()), motivo_no_marcable(bytes)};
        archivo.unmap(const_cast<uchar*>(mapa));
        return estado;
    } catch (const ErrorMarca&) {
        return std::nullopt;
    }
}

LogMarcado marcar_log(const std::filesystem::path& ruta, const HuellaLog& leida,
                      const std::vector<RangoRegistro>& rangos, const std::vector<Qso::Campo>& campos,
                      std::chrono::system_clock::time_point ahora) {
    const auto no_se_puede = [&](const std::string& motivo) {
        return ErrorMarca("No se puede marcar el log '" + mostrar(ruta) + "': " + motivo + " No se ha escrito nada.");
    };
    const auto cambiado = [&](const char* que) {
        return ErrorMarca("El log '" + mostrar(ruta) + "' ha cambiado desde que se leyó (" + que +
                          "); no se ha escrito nada. Vuelve a elegirlo y genera las tarjetas de nuevo.");
    };

    // From here to the end the log is held: a second marking run is refused
    // at once, and reads come from this file whatever the path points to.
    if (const std::string motivo = motivo_no_regular(ruta); !motivo.empty()) throw no_leido(ruta, motivo);
    LogAbierto log;
    if (const std::error_code ec = log.abrir(ruta)) {
        if (ec == std::errc::device_or_resource_busy) throw no_se_puede("el log lo está marcando otro proceso.");
        throw no_leido(ruta, texto_error_sistema(ec));
    }
    if (!log.sigue_en(ruta)) throw cambiado("se ha reemplazado");
    if (log.enlaces() > 1)
        throw no_se_puede("tiene más de un nombre (enlaces duros) y, al reemplazarlo, los demás nombres seguirían "
                          "con el log sin marcar. Usa el ADIF de las tarjetas enviadas.");
    std::error_code ec;
    if (datos_archivo(ruta, ec).solo_lectura) throw no_se_puede(std::string(SOLO_LECTURA));

    // Size and time first, then the bytes up to that size: a QSO appended
    // while they are read is not taken for part of the log as read.
    LogAbierto::Sello al_leer;
    if (const std::error_code e = log.sello(al_leer)) throw no_leido(ruta, texto_error_sistema(e));
    HuellaLog actual;
    actual.modificado = std::filesystem::last_write_time(ruta, ec);
    const std::string datos = leer_trozo(log, ruta, 0, al_leer.tamano);
    const std::string_view ahora_bytes = datos;
    if (const std::string motivo = motivo_no_marcable(ahora_bytes); !motivo.empty()) throw ErrorMarca(motivo);
    actual.tamano = ahora_bytes.size();
    actual.resumen = resumen_bytes(ahora_bytes);
    if (actual != leida) {
        throw cambiado(actual.tamano != leida.tamano         ? "su tamaño es otro"
                       : actual.modificado != leida.modificado ? "se ha modificado"
                                                               : "su contenido es otro");
    }
    const Plan plan = planear(ahora_bytes, rangos, campos);

    LogMarcado r;
    r.registros = rangos.size();
    try {
        // As private as the log; never over a file already there, even one
        // made this very second.
        ArchivoNuevo copia(nombre_copia(ruta, ahora, 1), ruta);
        copia.escribir(ahora_bytes);
        r.copia = copia.confirmar_sin_reemplazar([&](int n) { return nombre_copia(ruta, ahora, n); },
                                                 COPIAS_POR_SEGUNDO);
    } catch (const ErrorArchivo& e) {
        throw ErrorMarca("No se pudo crear la copia de seguridad del log '" + mostrar(ruta) + "': " + e.what() +
                         " El log no se ha tocado.");
    }

    // Bytes another program appended to the held log since they were last
    // looked at: read, and `copiados` moves past them.
    std::uint64_t copiados = ahora_bytes.size();
    const auto anadidos = [&]() -> std::string {
        LogAbierto::Sello s;
        if (const std::error_code e = log.sello(s)) throw no_leido(ruta, texto_error_sistema(e));
        if (s.tamano <= copiados) return {};
        std::string trozo = leer_trozo(log, ruta, copiados, s.tamano);
        copiados += trozo.size();
        return trozo;
    };
    // The log as read must still be its beginning: a program that rewrote
    // it, rather than appending, has changed what was marked.
    const auto reescrito = [&] {
        LogAbierto::Sello s;
        return log.sello(s) || s.tamano < ahora_bytes.size() ||
               (!(s == al_leer) && !empieza_igual(log, ahora_bytes));
    };

    try {
        // Written from the log as read and the plan's texts, a megabyte at a
        // time: the marked log is never held whole in memory.
        ArchivoNuevo nuevo(ruta);
        std::string bloque;
        bloque.reserve(BLOQUE_ESCRITURA);
        recorrer(ahora_bytes, plan, [&](std::string_view trozo) {
            if (bloque.size() + trozo.size() > BLOQUE_ESCRITURA) {
                nuevo.escribir(bloque);
                bloque.clear();
            }
            if (trozo.size() >= BLOQUE_ESCRITURA) nuevo.escribir(trozo);
            else bloque += trozo;
        });
        nuevo.escribir(bloque);
        // What a logger appended meanwhile follows, right up to the
        // replacement.
        for (std::string mas = anadidos(); !mas.empty(); mas = anadidos()) nuevo.escribir(mas);
        if (reescrito()) {
            nuevo.descartar();
            std::filesystem::remove(r.copia, ec);
            throw cambiado("otro programa lo ha modificado mientras se marcaba");
        }
        nuevo.confirmar();
    } catch (const ErrorArchivo& e) {
        throw ErrorMarca("No se pudo escribir el log '" + mostrar(ruta) + "': " + e.what() +
                         " El log sigue como estaba; hay una copia en '" + mostrar(r.copia) + "'.");
    }

    // A program that opened the old log just before the replacement appends
    // there: those bytes go on to the new log, until the old one has been
    // still for a while.
    int quietas = 0;
    for (int vuelta = 0; vuelta < VUELTAS_VIGILANCIA && quietas < PAUSAS_QUIETAS; ++vuelta) {
        const std::string mas = anadidos();
        if (mas.empty()) {
            ++quietas;
            std::this_thread::sleep_for(PAUSA_VIGILANCIA);
            continue;
        }
        quietas = 0;
        QFile marcado(ruta_qt(ruta));
        if (!marcado.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) ||
            marcado.write(mas.data(), static_cast<qint64>(mas.size())) != static_cast<qint64>(mas.size()))
            throw ErrorMarca("El log '" + mostrar(ruta) + "' se ha marcado, pero no se pudieron añadir las QSOs que "
                             "otro programa escribió mientras tanto: " +
                             texto_error_archivo(marcado, ultimo_error_sistema()) +
                             " Cierra tu programa de log y comprueba las últimas QSOs; hay una copia en '" +
                             mostrar(r.copia) + "'.");
    }
    if (quietas < PAUSAS_QUIETAS || reescrito())
        throw ErrorMarca("El log '" + mostrar(ruta) + "' se ha marcado, pero otro programa sigue escribiendo en el "
                         "archivo anterior. Cierra tu programa de log y comprueba las últimas QSOs; hay una copia en '" +
                         mostrar(r.copia) + "'.");
    return r;
}

}  // namespace cards
