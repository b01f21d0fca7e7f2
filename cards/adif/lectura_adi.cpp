#include "adif/lectura_adi.h"

#include <exception>
#include <iterator>
#include <system_error>

#include "adif/etiquetas_adi.h"
#include "adif/longitud_valor.h"
#include "adif/registro_en_curso.h"
#include "adif/reserva_qso.h"
#include "sistema/plataforma.h"
#include "sistema/texto.h"

namespace cards::lectura {

namespace {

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
    // Where reading next stops to count what it read or to give pages back:
    // one comparison per tag for both.
    const auto siguiente_parada = [&] {
        return std::min(aviso, soltar ? soltado + PASO_SOLTAR + MARGEN_SOLTAR : NINGUNO);
    };
    std::size_t parada = siguiente_parada();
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
        // p < i: a window due at p is due at i too.
        if (i >= parada) {
            if (i >= aviso) contar_hasta(i);
            if (soltar && p - soltado >= PASO_SOLTAR + MARGEN_SOLTAR) {
                soltar_paginas_leidas(d.data() + soltado, p - MARGEN_SOLTAR - soltado);
                soltado = p - MARGEN_SOLTAR;
            }
            parada = siguiente_parada();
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

}  // namespace

std::vector<Qso> leer_adi(std::string_view d, InformeLectura& informe, bool soltar, Avance* avance) {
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

}  // namespace cards::lectura
