#pragma once
// Memory for the records read from a log: lots of a megabyte, cut into the
// records' blocks one after the other, each lot freed with the last record
// it holds. A log of 100,000 records costs a hundred allocations, not
// 100,000, and freeing it touches only the lots' counts.

#include <cstddef>

namespace cards {

class ReservaQso {
public:
    // A lot's size and its alignment: a block's lot is found from the
    // block's address.
    static constexpr std::size_t LOTE = std::size_t{2} << 20;

    ReservaQso() = default;
    ReservaQso(const ReservaQso&) = delete;
    ReservaQso& operator=(const ReservaQso&) = delete;
    // The blocks given out live on.
    ~ReservaQso();

    // A block of `bytes`, 8-byte aligned, that lives until soltar() is
    // called on it; null when it is too big for a lot.
    char* pedir(std::size_t bytes);
    // Gives back a block pedir() gave, on any thread; its lot is freed with
    // its last block.
    static void soltar(const char* bloque);

private:
    char* lote_ = nullptr;  // the lot being cut; the reserve holds it too
    std::size_t usado_ = 0;
};

}  // namespace cards
