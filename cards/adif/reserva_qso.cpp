/*
 * Hands out blocks by moving an offset through 2 MiB lots, and frees a lot when its count of
 * holders reaches zero. The reserve holds one share of the lot it is cutting and each block holds
 * another. Only the count is atomic: blocks may be given back from any thread, but pedir() must
 * not run on one reserve from two threads at once.
 */
#include "adif/reserva_qso.h"

#include <atomic>
#include <cstdint>
#include <new>

#include "sistema/plataforma.h"

namespace cards {

namespace {

// A lot starts with the count of its blocks still alive, plus one while a
// reserve is cutting it; the blocks start a cache line further.
struct CabeceraLote {
    std::atomic<std::size_t> vivos;
};
constexpr std::size_t PRIMER_BLOQUE = 64;
static_assert(sizeof(CabeceraLote) <= PRIMER_BLOQUE);
constexpr std::align_val_t ALINEACION{ReservaQso::LOTE};

CabeceraLote* cabecera(char* lote) { return std::launder(reinterpret_cast<CabeceraLote*>(lote)); }

void soltar_lote(char* lote) {
    CabeceraLote* c = cabecera(lote);
    // fetch_sub gives the count before the subtraction, so 1 means this was the last holder.
    if (c->vivos.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        c->~CabeceraLote();
        ::operator delete(lote, ALINEACION);
    }
}

}  // namespace

ReservaQso::~ReservaQso() {
    if (lote_) soltar_lote(lote_);
}

char* ReservaQso::pedir(std::size_t bytes) {
    bytes = (bytes + 7) & ~std::size_t{7};
    if (bytes > LOTE - PRIMER_BLOQUE) return nullptr;
    if (lote_ == nullptr || bytes > LOTE - usado_) {
        char* nuevo = static_cast<char*>(::operator new(LOTE, ALINEACION));
        preferir_paginas_grandes(nuevo, LOTE);
        new (nuevo) CabeceraLote{1};
        // Dropped only once the new lot exists, so a failed allocation leaves the reserve as it
        // was.
        if (lote_) soltar_lote(lote_);
        lote_ = nuevo;
        usado_ = PRIMER_BLOQUE;
    }
    cabecera(lote_)->vivos.fetch_add(1, std::memory_order_relaxed);
    char* bloque = lote_ + usado_;
    usado_ += bytes;
    return bloque;
}

void ReservaQso::soltar(const char* bloque) {
    // Lots are aligned to their size, a power of two, so clearing the low bits finds the start:
    // 0x600040 gives 0x600000.
    const auto lote = reinterpret_cast<std::uintptr_t>(bloque) & ~std::uintptr_t{LOTE - 1};
    soltar_lote(reinterpret_cast<char*>(lote));
}

}  // namespace cards
