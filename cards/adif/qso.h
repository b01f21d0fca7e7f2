#pragma once
// A QSO record: one contact of the log, upper-case ADIF field name to value,
// and where in the log file it was read from.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adif/nombres_campo.h"
#include "adif/reserva_qso.h"

namespace cards {

// A field name looked up in the registry once, for code that reads the same
// field of many records: `static const NombreCampo BANDA("BAND"); q.get(BANDA)`.
// The name must be in upper case.
class NombreCampo {
public:
    explicit NombreCampo(std::string_view nombre) : nombre_(nombre), numero_(nombres_campo::numero(nombre)) {}
    std::string_view nombre() const { return nombre_; }
    std::uint16_t numero() const { return numero_; }

private:
    std::string_view nombre_;  // lives as long as the caller's text (a literal)
    std::uint16_t numero_;
};

class Qso {
    // Where field k ends in the text. Names are usually kept in the
    // program's registry (nombres_campo): fin_nombre is then the name's
    // number and the value runs from the end of field k-1 (or 0) to
    // fin_valor. A record holding a name the registry could not keep has
    // every name in its text: the name runs from the end of field k-1 (or 0)
    // to fin_nombre, its value from there to fin_valor.
    // 32 bits: a record's text is far below 4 GB (logs are at most 256 MB).
    // They are stored in 16 bits when the record's text is shorter than
    // 64 KB, as nearly every record is: a big log's records stay small.
    struct Limites {
        std::uint32_t fin_nombre;
        std::uint32_t fin_valor;
    };

public:
    // Where a record read from a log came from: its place among the log's
    // records (from 0), and the bytes [desde, hasta) of the log file that hold
    // it, as offsets into the file's bytes as they are on disk (byte-order
    // marks and CR LF included). In an ADI log the range runs from the '<' of
    // the record's first field tag to just past the '>' of its <EOR> (a last
    // record cut off by the end of the file ends with its last value): a
    // writer may replace or insert fields inside it and keep every other byte
    // of the file. In a UTF-16 log the offsets are bytes of the UTF-16 file,
    // so they stay even; in ADX the range is the <RECORD> element, from its
    // '<' to the end of </RECORD>. Records not read from a file hold zeros.
    struct Origen {
        std::size_t indice = 0;
        std::size_t desde = 0;
        std::size_t hasta = 0;
        friend bool operator==(const Origen&, const Origen&) = default;
    };

    using Campo = std::pair<std::string, std::string>;
    // A field as the record holds it; the views live as long as the record
    // is not changed.
    using CampoVisto = std::pair<std::string_view, std::string_view>;

    // The fields in order, for range-for: `for (const auto& [nombre, valor] : q.campos())`.
    class Campos {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = CampoVisto;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = CampoVisto;

            iterator() = default;
            CampoVisto operator*() const { return q_->campo(k_); }
            iterator& operator++() {
                ++k_;
                return *this;
            }
            iterator operator++(int) {
                iterator previo = *this;
                ++k_;
                return previo;
            }
            friend bool operator==(const iterator& a, const iterator& b) { return a.k_ == b.k_; }

        private:
            friend class Campos;
            iterator(const Qso* q, std::size_t k) : q_(q), k_(k) {}
            const Qso* q_ = nullptr;
            std::size_t k_ = 0;
        };
        using const_iterator = iterator;
        using value_type = CampoVisto;

        iterator begin() const { return {q_, 0}; }
        iterator end() const { return {q_, q_->size()}; }
        std::size_t size() const { return q_->size(); }
        bool empty() const { return q_->empty(); }

        // The same fields, in the same order.
        friend bool operator==(const Campos& a, const std::vector<Campo>& b) {
            if (a.size() != b.size()) return false;
            std::size_t k = 0;
            for (const auto& [nombre, valor] : a) {
                if (nombre != b[k].first || valor != b[k].second) return false;
                ++k;
            }
            return true;
        }

    private:
        friend class Qso;
        explicit Campos(const Qso* q) : q_(q) {}
        const Qso* q_;
    };

    Qso() = default;
    Qso(std::initializer_list<Campo> campos);
    // A copy has a block of its own, wherever the original's is.
    Qso(const Qso& otro) : bloque_(otro.copia_del_bloque()), origen_(otro.origen_) {}
    Qso(Qso&& otro) noexcept : bloque_(std::exchange(otro.bloque_, nullptr)), origen_(otro.origen_) {}
    Qso& operator=(const Qso& otro) {
        if (this != &otro) {
            char* nuevo = otro.copia_del_bloque();
            soltar(bloque_);
            bloque_ = nuevo;
            origen_ = otro.origen_;
        }
        return *this;
    }
    Qso& operator=(Qso&& otro) noexcept {
        if (this != &otro) {
            soltar(bloque_);
            bloque_ = std::exchange(otro.bloque_, nullptr);
            origen_ = otro.origen_;
        }
        return *this;
    }
    ~Qso() { soltar(bloque_); }
    // A record from fields whose names are already upper case and distinct (a
    // reader that has made them so); no search for duplicates.
    static Qso de_campos_unicos(const std::vector<Campo>& campos);

    // The value under an upper-case field name; a missing field reads as empty.
    std::string_view get(std::string_view nombre) const;
    // The same without looking the name up again.
    std::string_view get(const NombreCampo& nombre) const;
    bool contiene(std::string_view nombre) const;
    // Sets a field, replacing an earlier value of the same name. The name must
    // already be in upper case.
    void set(std::string nombre, std::string valor);
    // Appends a field whose upper-case name the record does not hold yet; no
    // search for duplicates.
    void anadir_unico(std::string_view nombre, std::string_view valor);

    // Makes the record hold n fields whose upper-case names are distinct, and
    // nothing else: campo(k) gives field k, bytes is the sum of their sizes.
    template <typename DarCampo>
    void llenar(std::size_t n, std::size_t bytes, DarCampo&& campo) {
        // Names the registry keeps are numbered; one it cannot keep puts
        // every name of the record in its text.
        std::vector<std::uint16_t> numeros(n);
        std::size_t valores = 0;
        bool numerados = true;
        for (std::size_t k = 0; k < n && numerados; ++k) {
            const CampoVisto c = campo(k);
            numeros[k] = nombres_campo::numero(c.first);
            numerados = numeros[k] != nombres_campo::SIN_NUMERO;
            valores += c.second.size();
        }
        if (numerados) {
            llenar_numerados(n, valores, [&](std::size_t k) { return CampoNumerado(numeros[k], campo(k).second); });
            return;
        }
        construir(n, bytes, true, [&](std::size_t k, char* t, std::size_t fin) {
            const CampoVisto c = campo(k);
            copiar(t + fin, c.first);
            const std::size_t fin_nombre = fin + c.first.size();
            copiar(t + fin_nombre, c.second);
            return Limites{static_cast<std::uint32_t>(fin_nombre),
                           static_cast<std::uint32_t>(fin_nombre + c.second.size())};
        });
    }

    // A field by its name's number (nombres_campo) and its value.
    using CampoNumerado = std::pair<std::uint16_t, std::string_view>;
    // The same with names already numbered and distinct: campo(k) gives
    // field k, bytes is the sum of the values' sizes.
    // With a reserve, the block is cut from its lots (a reader's many
    // records), else allocated alone.
    template <typename DarCampo>
    void llenar_numerados(std::size_t n, std::size_t bytes, DarCampo&& campo, ReservaQso* reserva = nullptr) {
        construir(
            n, bytes, false,
            [&](std::size_t k, char* t, std::size_t fin) {
                const CampoNumerado c = campo(k);
                copiar(t + fin, c.second);
                return Limites{c.first, static_cast<std::uint32_t>(fin + c.second.size())};
            },
            reserva);
    }

    const Origen& origen() const { return origen_; }
    void fijar_origen(const Origen& origen) { origen_ = origen; }

    Campos campos() const { return Campos(this); }
    std::size_t size() const { return bloque_ ? cabecera().campos() : 0; }
    bool empty() const { return bloque_ == nullptr; }
    // Heap bytes the record holds.
    std::size_t memoria() const;

    // The same fields in the same order, wherever each came from.
    friend bool operator==(const Qso& a, const Qso& b) {
        // Fields are stored back to back in order, and a name is stored the
        // same way in every record for the program's whole life (by its
        // number once the registry keeps it, in the text when it never can):
        // equal fields, equal storage.
        if (a.empty() || b.empty()) return a.empty() == b.empty();
        const std::size_t n = a.tamano_del_bloque();
        return n == b.tamano_del_bloque() && std::memcmp(a.bloque(), b.bloque(), n) == 0;
    }

private:
    struct Cabecera {
        // The top bit tells that the names are in the text.
        static constexpr std::uint32_t NOMBRES_EN_TEXTO = 0x80000000u;
        std::uint32_t campos_y_marca;
        std::uint32_t bytes;  // of the text: values, and names when they are in it
        std::size_t campos() const { return campos_y_marca & ~NOMBRES_EN_TEXTO; }
        bool en_texto() const { return (campos_y_marca & NOMBRES_EN_TEXTO) != 0; }
        // Bytes of one field's bounds.
        std::size_t ancho_limite() const { return bytes <= 0xFFFF ? 2 * sizeof(std::uint16_t) : sizeof(Limites); }
    };

    // Writes a block of n fields whose text is `bytes` long: escribir(k, t,
    // fin) copies field k into the text t from fin and gives its bounds.
    template <typename Escribir>
    void construir(std::size_t n, std::size_t bytes, bool nombres_en_texto, Escribir&& escribir,
                   ReservaQso* reserva = nullptr) {
        char* nuevo = nullptr;
        bool en_lote = false;
        if (n > 0) {
            const Cabecera cabecera{static_cast<std::uint32_t>(n) | (nombres_en_texto ? Cabecera::NOMBRES_EN_TEXTO : 0u),
                                    static_cast<std::uint32_t>(bytes)};
            const std::size_t ancho = cabecera.ancho_limite();
            const std::size_t tamano = sizeof(Cabecera) + n * ancho + bytes;
            nuevo = reserva ? reserva->pedir(tamano) : nullptr;
            en_lote = nuevo != nullptr;
            if (!en_lote) nuevo = new char[tamano];
            std::memcpy(nuevo, &cabecera, sizeof cabecera);
            char* limites = nuevo + sizeof(Cabecera);
            char* t = limites + n * ancho;
            std::size_t fin = 0;
            for (std::size_t k = 0; k < n; ++k) {
                const Limites l = escribir(k, t, fin);
                fin = l.fin_valor;
                if (ancho == sizeof(Limites)) {
                    std::memcpy(limites + k * ancho, &l, ancho);
                } else {
                    const std::uint16_t corto[2] = {static_cast<std::uint16_t>(l.fin_nombre),
                                                    static_cast<std::uint16_t>(l.fin_valor)};
                    std::memcpy(limites + k * ancho, corto, ancho);
                }
            }
        }
        soltar(bloque_);
        bloque_ = en_lote ? nuevo + EN_LOTE : nuevo;
    }

    // A block cut from a lot is marked by the lowest bit of its address
    // (blocks are at least 8-byte aligned).
    static constexpr std::uintptr_t EN_LOTE = 1;
    static bool es_de_lote(const char* b) { return (reinterpret_cast<std::uintptr_t>(b) & EN_LOTE) != 0; }
    static void soltar(char* b) {
        if (es_de_lote(b))
            ReservaQso::soltar(b - EN_LOTE);
        else
            delete[] b;
    }
    // The block's address, without the mark.
    const char* bloque() const { return es_de_lote(bloque_) ? bloque_ - EN_LOTE : bloque_; }

    CampoVisto campo(std::size_t k) const {
        const std::size_t inicio = k == 0 ? 0 : limite(k - 1).fin_valor;
        const Limites l = limite(k);
        const std::string_view t = texto();
        if (!cabecera().en_texto())
            return {nombres_campo::nombre(static_cast<std::uint16_t>(l.fin_nombre)),
                    t.substr(inicio, l.fin_valor - inicio)};
        return {t.substr(inicio, l.fin_nombre - inicio), t.substr(l.fin_nombre, l.fin_valor - l.fin_nombre)};
    }

    std::size_t buscar(std::string_view nombre) const;
    // The field named with `numero`, in a record whose names are numbered.
    std::size_t buscar_numero(std::uint16_t numero) const;
    Cabecera cabecera() const {
        Cabecera c;
        std::memcpy(&c, bloque(), sizeof c);
        return c;
    }
    Limites limite(std::size_t k) const {
        const char* limites = bloque() + sizeof(Cabecera);
        if (cabecera().ancho_limite() == sizeof(Limites)) {
            Limites l;
            std::memcpy(&l, limites + k * sizeof l, sizeof l);
            return l;
        }
        std::uint16_t l[2];
        std::memcpy(l, limites + k * sizeof l, sizeof l);
        return {l[0], l[1]};
    }
    std::string_view texto() const {
        if (!bloque_) return {};
        const Cabecera c = cabecera();
        return {bloque() + sizeof(Cabecera) + c.campos() * c.ancho_limite(), c.bytes};
    }
    std::size_t tamano_del_bloque() const {
        if (!bloque_) return 0;
        const Cabecera c = cabecera();
        return sizeof(Cabecera) + c.campos() * c.ancho_limite() + c.bytes;
    }
    char* copia_del_bloque() const {
        if (!bloque_) return nullptr;
        const std::size_t n = tamano_del_bloque();
        char* copia = new char[n];
        std::memcpy(copia, bloque(), n);
        return copia;
    }

    // Names and values are mostly a few bytes long: copies of up to 32 bytes
    // are two fixed-size moves (the second overlapping the first), not a call.
    template <std::size_t ANCHO>
    static void dos_movimientos(char* destino, const char* o, std::size_t n) {
        char a[ANCHO], b[ANCHO];
        std::memcpy(a, o, ANCHO);
        std::memcpy(b, o + n - ANCHO, ANCHO);
        std::memcpy(destino, a, ANCHO);
        std::memcpy(destino + n - ANCHO, b, ANCHO);
    }
    static void copiar(char* destino, std::string_view s) {
        const std::size_t n = s.size();
        const char* o = s.data();
        if (n >= 16) {
            if (n <= 32) dos_movimientos<16>(destino, o, n);
            else std::memcpy(destino, o, n);
        } else if (n >= 8) {
            dos_movimientos<8>(destino, o, n);
        } else if (n >= 4) {
            dos_movimientos<4>(destino, o, n);
        } else if (n > 0) {
            // One to three bytes: the first, the middle and the last.
            destino[0] = o[0];
            destino[n / 2] = o[n / 2];
            destino[n - 1] = o[n - 1];
        }
    }

    // One block per record, alone on the heap or cut from a reader's lots
    // (marked then, see EN_LOTE): its field count and text size, the fields'
    // bounds (with the names' numbers), then every value (and name, when the
    // names are in the text) back to back in field order. A
    // record has a few dozen fields at most: a linear search beats a map
    // here. Null when the record has no field.
    char* bloque_ = nullptr;
    Origen origen_;
};

// One card: QSOs of one call sign, in log order.
using Grupo = std::vector<Qso>;

}  // namespace cards
