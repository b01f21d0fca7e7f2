#pragma once
// A fresh folder under the system's temporary folder, removed with its content.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "sistema/rutas.h"

namespace pruebas {

class CarpetaTemporal {
public:
    CarpetaTemporal();
    ~CarpetaTemporal();
    CarpetaTemporal(const CarpetaTemporal&) = delete;
    CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

    const std::filesystem::path& ruta() const { return ruta_; }
    // `nombre` is UTF-8 ("Señales/log ñ.adi"), on every system.
    std::filesystem::path operator/(const std::string& nombre) const { return ruta_ / cards::ruta_desde_utf8(nombre); }
    std::filesystem::path operator/(const char* nombre) const { return *this / std::string(nombre); }
    std::filesystem::path operator/(const std::filesystem::path& nombre) const { return ruta_ / nombre; }

private:
    std::filesystem::path ruta_;
};

// Whole-file helpers for fixtures.
void escribir_archivo(const std::filesystem::path& ruta, std::string_view contenido);
std::string leer_archivo(const std::filesystem::path& ruta);
// A file of tests/data.
std::filesystem::path dato(const std::string& nombre);
// A path as UTF-8 text, the way the batch command takes it.
inline std::string u8(const std::filesystem::path& ruta) { return cards::ruta_a_utf8(ruta); }
// How many times `aguja` stands in `pajar`, overlaps counted.
std::size_t contar(std::string_view pajar, std::string_view aguja);

}  // namespace pruebas
