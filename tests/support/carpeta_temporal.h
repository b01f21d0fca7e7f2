#pragma once
// A fresh folder under the system's temporary folder, removed with its content.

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

}  // namespace pruebas
