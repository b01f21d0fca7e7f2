#pragma once
// The document's bytes on their way to the file: gathered in pieces of 64 KB
// and passed to the temporary file beside the destination. `escritos` counts
// every byte handed over, so it is the offset of the next object.

#include <cstdint>
#include <string>
#include <string_view>

namespace cards {
class ArchivoNuevo;
}

namespace cards::pdf {

class Salida {
public:
    static constexpr std::size_t TROZO = 64 * 1024;

    void empezar(ArchivoNuevo& archivo);
    void escribir(const char* p, std::size_t n);
    void escribir(std::string_view s) { escribir(s.data(), s.size()); }
    void escribir(const unsigned char* p, std::size_t n) { escribir(reinterpret_cast<const char*>(p), n); }
    // Hands what is gathered to the file.
    void vaciar();

    std::uint64_t escritos() const { return escritos_; }
    // After a failure writing stops; razon() is the system's reason.
    bool fallo() const { return fallo_; }
    const std::string& razon() const { return razon_; }

private:
    void pasar(const char* p, std::size_t n);

    ArchivoNuevo* archivo_ = nullptr;
    std::string trozo_;
    bool fallo_ = false;
    std::string razon_;
    std::uint64_t escritos_ = 0;
};

}  // namespace cards::pdf
