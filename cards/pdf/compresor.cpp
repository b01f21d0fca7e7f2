/*
 * Deflates page content on a worker thread. encolar puts raw text in pendientes_, trabajar takes
 * it from there and puts the result in hechos_, and siguiente hands results out; one mutex guards
 * both queues and the flags. A single worker and first-in, first-out queues keep the pages in
 * order.
 */
#include "pdf/compresor.h"

#include <libdeflate.h>

#include <new>

namespace cards::pdf {

Compresor::~Compresor() {
    if (c_) libdeflate_free_compressor(c_);
}

bool Compresor::deflactar(std::string_view crudo, std::vector<unsigned char>& salida) {
    if (!c_) c_ = libdeflate_alloc_compressor(nivel_);
    if (!c_) return false;
    // Sized for the worst case first, then cut to the bytes written; 0 written means failure.
    salida.resize(libdeflate_zlib_compress_bound(c_, crudo.size()));
    const std::size_t n = libdeflate_zlib_compress(c_, crudo.data(), crudo.size(), salida.data(), salida.size());
    salida.resize(n);
    return n > 0;
}

CompresorPaginas::CompresorPaginas() : hilo_([this] { trabajar(); }) {}

CompresorPaginas::~CompresorPaginas() {
    {
        // The worker leaves only when its queue is empty, so destroying the object first deflates
        // what is still pending.
        std::lock_guard lock(m_);
        parar_ = true;
    }
    hay_trabajo_.notify_one();
    hilo_.join();
}

void CompresorPaginas::encolar(std::string crudo) {
    {
        std::lock_guard lock(m_);
        pendientes_.push_back(std::move(crudo));
    }
    hay_trabajo_.notify_one();
}

bool CompresorPaginas::siguiente(bool esperar, Pagina& pagina) {
    std::unique_lock lock(m_);
    // Waiting needs a page still to come: with nothing queued, no one would wake it.
    if (esperar) hay_hecho_.wait(lock, [this] { return !hechos_.empty() || sin_memoria_; });
    if (hechos_.empty()) {
        // Finished pages go out before the lost one is reported. The flag stays set, so later
        // calls on an empty queue also give a failed page.
        if (!sin_memoria_) return false;
        pagina = Pagina{};  // a failed page: the document fails with a message
        return true;
    }
    pagina = std::move(hechos_.front());
    hechos_.pop_front();
    return true;
}

void CompresorPaginas::trabajar() {
    for (;;) {
        std::string crudo;
        {
            std::unique_lock lock(m_);
            hay_trabajo_.wait(lock, [this] { return parar_ || !pendientes_.empty(); });
            if (pendientes_.empty()) return;
            crudo = std::move(pendientes_.front());
            pendientes_.pop_front();
        }
        // An exception must not leave this thread: it would end the
        // process. Out of memory fails the page, and so the document.
        Pagina r;
        try {
            r.bien = compresor_.deflactar(crudo, r.bytes);
        } catch (const std::bad_alloc&) {
            r = Pagina{};
        }
        {
            std::lock_guard lock(m_);
            try {
                hechos_.push_back(std::move(r));
            } catch (const std::bad_alloc&) {
                sin_memoria_ = true;
            }
        }
        hay_hecho_.notify_one();
    }
}

}  // namespace cards::pdf
