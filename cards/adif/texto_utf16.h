#pragma once
// UTF-16 logs, and offsets between UTF-16 units and UTF-8 bytes: the XML
// reader counts in UTF-16 units, and a UTF-16 log is read as UTF-8 text.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include <QStringView>

#include "adif/etiquetas_adi.h"

namespace cards::lectura {

// Text as UTF-8.
std::string a_std(QStringView s);

// UTF-16, by its byte-order mark or by the zero bytes of ASCII text.
bool es_utf16(std::string_view d);
// Whether d opens with a UTF-16 byte-order mark, either way round.
bool bom_utf16(std::string_view d);
// UTF-16 text, big or little end first, as UTF-8.
std::string desde_utf16(std::string_view d);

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

}  // namespace cards::lectura
