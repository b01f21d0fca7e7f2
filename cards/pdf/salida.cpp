/*
 * Buffers small writes on their way to the file; the first ErrorArchivo is kept in razon_ and
 * silences later writes, so failure must be checked for separately.
 */
#include "pdf/salida.h"

#include "sistema/archivo_nuevo.h"

namespace cards::pdf {

void Salida::empezar(ArchivoNuevo& archivo) {
    archivo_ = &archivo;
    trozo_.reserve(TROZO);
}

void Salida::escribir(const char* p, std::size_t n) {
    if (fallo_) return;
    escritos_ += n;
    if (trozo_.size() + n < TROZO) {
        trozo_.append(p, n);
        return;
    }
    // Earlier bytes go out first, keeping the order when a large block bypasses the buffer.
    vaciar();
    if (n < TROZO)
        trozo_.append(p, n);
    else
        pasar(p, n);
}

void Salida::vaciar() {
    if (!fallo_ && !trozo_.empty()) pasar(trozo_.data(), trozo_.size());
    trozo_.clear();
}

void Salida::pasar(const char* p, std::size_t n) {
    try {
        archivo_->escribir(p, n);
    } catch (const ErrorArchivo& e) {
        fallo_ = true;
        razon_ = e.what();
    }
}

}  // namespace cards::pdf
