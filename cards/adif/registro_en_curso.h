#pragma once
// The record being read: its fields point into the log or into a buffer of
// decoded text until it is closed into a Qso. Per field, so inline, and in
// an unnamed namespace as etiquetas_adi.h's functions are static: each
// reading file gets its own copy, which the compiler inlines (the field
// list's push_back included) as freely as when it was local to one file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "adif/nombres_campo.h"
#include "adif/qso.h"
#include "adif/reserva_qso.h"
#include "sistema/texto.h"

namespace cards::lectura {
namespace {

// A value as UTF-8 text, appended to r: bytes that are valid UTF-8 stay as
// they are, any other value is Windows-1252. CR LF and a lone CR become LF.
// True when the value was read as Windows-1252.
inline bool anadir_decodificado(std::string_view b, std::string& r) {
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
inline void anadir_en_mayusculas(std::string_view nombre, std::string& r) {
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

}  // namespace
}  // namespace cards::lectura
