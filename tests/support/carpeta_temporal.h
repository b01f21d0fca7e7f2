#pragma once
// A fresh folder under the system's temporary folder, removed with its content.

#include <filesystem>
#include <string>

namespace pruebas {

class CarpetaTemporal {
public:
    CarpetaTemporal();
    ~CarpetaTemporal();
    CarpetaTemporal(const CarpetaTemporal&) = delete;
    CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

    const std::filesystem::path& ruta() const { return ruta_; }
    std::filesystem::path operator/(const std::string& nombre) const { return ruta_ / nombre; }

private:
    std::filesystem::path ruta_;
};

// Whole-file helpers for fixtures.
void escribir_archivo(const std::filesystem::path& ruta, std::string_view contenido);
std::string leer_archivo(const std::filesystem::path& ruta);
// A file of tests/data.
std::filesystem::path dato(const std::string& nombre);

}  // namespace pruebas
