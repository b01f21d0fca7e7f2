#pragma once
// Deflating: one compressor for single buffers, and the thread that deflates
// the pages of a long document while the next ones are drawn (deflating is
// the largest single cost of a document).

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct libdeflate_compressor;

namespace cards::pdf {

// Page content is deflated at this level: on text like ours it is several
// times faster than the default level and barely larger.
inline constexpr int NIVEL_PAGINAS = 1;
// Images and fonts, written once per document, are worth a better ratio.
inline constexpr int NIVEL_RECURSOS = 6;

// A deflate compressor, made when first used and kept for the next buffers.
class Compresor {
public:
    explicit Compresor(int nivel = NIVEL_PAGINAS) : nivel_(nivel) {}
    ~Compresor();
    Compresor(const Compresor&) = delete;
    Compresor& operator=(const Compresor&) = delete;

    // Deflates in the zlib format of /FlateDecode into `salida`; false when
    // the compressor cannot be made.
    bool deflactar(std::string_view crudo, std::vector<unsigned char>& salida);

private:
    int nivel_;
    libdeflate_compressor* c_ = nullptr;
};

// It sees only copies of the content bytes; the results come back in page
// order and the drawing thread puts them into the document.
class CompresorPaginas {
public:
    CompresorPaginas();
    ~CompresorPaginas();
    CompresorPaginas(const CompresorPaginas&) = delete;
    CompresorPaginas& operator=(const CompresorPaginas&) = delete;

    void encolar(std::string crudo);

    struct Pagina {
        bool bien = false;  // false when deflating failed
        std::vector<unsigned char> bytes;
    };

    // The next page's deflated bytes, in order; false when they are not
    // ready and `esperar` is false.
    bool siguiente(bool esperar, Pagina& pagina);

private:
    void trabajar();

    std::mutex m_;
    std::condition_variable hay_trabajo_;
    std::condition_variable hay_hecho_;
    std::deque<std::string> pendientes_;
    std::deque<Pagina> hechos_;
    bool parar_ = false;
    bool sin_memoria_ = false;
    Compresor compresor_;  // used by the thread alone
    std::thread hilo_;     // last: starts once everything above exists
};

}  // namespace cards::pdf
