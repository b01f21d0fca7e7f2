#pragma once
// A QSO record: one contact of the log, upper-case ADIF field name to value.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cards {

class Qso {
public:
    using Campo = std::pair<std::string, std::string>;

    Qso() = default;
    Qso(std::initializer_list<Campo> campos);
    // A record from fields whose names are already upper case and distinct (a
    // reader that has made them so); no search for duplicates.
    static Qso de_campos_unicos(std::vector<Campo> campos) {
        Qso q;
        q.campos_ = std::move(campos);
        return q;
    }

    // The value under an upper-case field name; a missing field reads as empty.
    std::string_view get(std::string_view nombre) const;
    bool contiene(std::string_view nombre) const;
    // Sets a field, replacing an earlier value of the same name. The name must
    // already be in upper case.
    void set(std::string nombre, std::string valor);

    const std::vector<Campo>& campos() const { return campos_; }
    std::size_t size() const { return campos_.size(); }
    bool empty() const { return campos_.empty(); }
    void reserve(std::size_t n) { campos_.reserve(n); }

    friend bool operator==(const Qso&, const Qso&) = default;

private:
    // A record has a few dozen fields at most: a flat vector beats a map here.
    std::vector<Campo> campos_;
};

// One card: QSOs of one call sign, in log order.
using Grupo = std::vector<Qso>;

}  // namespace cards
