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

namespace cards {

class Qso {
    // Where field k ends in the text: its name runs from the end of field
    // k-1 (or 0) to fin_nombre, its value from there to fin_valor.
    // 32 bits: a record's text is far below 4 GB (logs are at most 256 MB),
    // and half the size keeps a big log's records small.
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
            CampoVisto operator*() const {
                const std::size_t inicio = k_ == 0 ? 0 : q_->limites_[k_ - 1].fin_valor;
                const Limites& l = q_->limites_[k_];
                const std::string_view t = q_->texto_;
                return {t.substr(inicio, l.fin_nombre - inicio),
                        t.substr(l.fin_nombre, l.fin_valor - l.fin_nombre)};
            }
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
        iterator end() const { return {q_, q_->limites_.size()}; }
        std::size_t size() const { return q_->limites_.size(); }
        bool empty() const { return q_->limites_.empty(); }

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
    // A record from fields whose names are already upper case and distinct (a
    // reader that has made them so); no search for duplicates.
    static Qso de_campos_unicos(const std::vector<Campo>& campos);

    // The value under an upper-case field name; a missing field reads as empty.
    std::string_view get(std::string_view nombre) const;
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
        texto_.resize(bytes);
        limites_.clear();
        limites_.reserve(n);
        char* t = texto_.data();
        std::size_t fin = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const CampoVisto c = campo(k);
            copiar(t + fin, c.first);
            const std::size_t fin_nombre = fin + c.first.size();
            copiar(t + fin_nombre, c.second);
            fin = fin_nombre + c.second.size();
            limites_.push_back({static_cast<std::uint32_t>(fin_nombre), static_cast<std::uint32_t>(fin)});
        }
    }

    const Origen& origen() const { return origen_; }
    void fijar_origen(const Origen& origen) { origen_ = origen; }

    Campos campos() const { return Campos(this); }
    std::size_t size() const { return limites_.size(); }
    bool empty() const { return limites_.empty(); }
    // Room for n fields, and for bytes of names and values together.
    void reserve(std::size_t n, std::size_t bytes = 0) {
        limites_.reserve(n);
        if (bytes > 0) texto_.reserve(bytes);
    }
    // Heap bytes the record holds.
    std::size_t memoria() const;

    // The same fields in the same order, wherever each came from.
    friend bool operator==(const Qso& a, const Qso& b) {
        // Fields are stored back to back in order: equal fields, equal storage.
        return a.texto_ == b.texto_ &&
               std::equal(a.limites_.begin(), a.limites_.end(), b.limites_.begin(),
                          b.limites_.end(), [](const Limites& x, const Limites& y) {
                              return x.fin_nombre == y.fin_nombre && x.fin_valor == y.fin_valor;
                          });
    }

private:
    std::size_t buscar(std::string_view nombre) const;

    // Names and values are mostly a few bytes long: copies of up to 16 bytes
    // are two fixed-size moves, not a call.
    static void copiar(char* destino, std::string_view s) {
        const std::size_t n = s.size();
        if (n >= 8 && n <= 16) {
            char a[8], b[8];
            std::memcpy(a, s.data(), 8);
            std::memcpy(b, s.data() + n - 8, 8);
            std::memcpy(destino, a, 8);
            std::memcpy(destino + n - 8, b, 8);
        } else if (n >= 4 && n < 8) {
            char a[4], b[4];
            std::memcpy(a, s.data(), 4);
            std::memcpy(b, s.data() + n - 4, 4);
            std::memcpy(destino, a, 4);
            std::memcpy(destino + n - 4, b, 4);
        } else if (n > 0) {
            std::memcpy(destino, s.data(), n);
        }
    }

    // Every name and value back to back, in field order: one block per record
    // instead of two strings per field. A record has a few dozen fields at
    // most: a linear search beats a map here.
    std::string texto_;
    std::vector<Limites> limites_;
    Origen origen_;
};

// One card: QSOs of one call sign, in log order.
using Grupo = std::vector<Qso>;

}  // namespace cards
