// A template and a log from one input, separated by a NUL byte, through the
// whole path of a job: reading both, grouping, naming and drawing. The last
// byte picks the mode. Failures are reported as messages or as
// ErrorPlantilla; nothing may crash, and in per-card mode every document
// must land directly in the output folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "adif/lector_adif.h"
#include "plantilla/plantilla.h"
#include "sistema/plataforma.h"
#include "sistema/rutas.h"
#include "trabajo/trabajo.h"

namespace {

class PlataformaMuda : public cards::PlataformaSistema {
public:
    void abrir_salida(const std::string&) override {}
    void abrir_vista_previa(const std::string&) override {}
    void pausa(std::chrono::milliseconds) override {}
};

const std::filesystem::path& carpeta() {
    static const std::filesystem::path ruta = [] {
        auto r = std::filesystem::temp_directory_path() / "velcarta-fuzz-render";
        std::filesystem::remove_all(r);
        std::filesystem::create_directories(r / "qsl");
        return r;
    }();
    return ruta;
}

// Keeps each run small: a few cards reach every branch.
constexpr std::size_t QSOS_MAXIMOS = 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view todo(reinterpret_cast<const char*>(data), size);
    const auto corte = todo.find('\0');
    const std::string_view archivo_plantilla = todo.substr(0, corte);
    const std::string_view log = corte == std::string_view::npos ? std::string_view{} : todo.substr(corte + 1);

    cards::TrabajoPdf trabajo;
    try {
        trabajo.plantilla = cards::parsear_plantilla(archivo_plantilla);
    } catch (const cards::ErrorPlantilla&) {
        return 0;
    }
    trabajo.qsos = cards::leer_adif_texto(log);
    if (trabajo.qsos.size() > QSOS_MAXIMOS) trabajo.qsos.resize(QSOS_MAXIMOS);
    trabajo.modo_qsl = size > 0 && (data[size - 1] & 1) != 0;
    const auto qsl = carpeta() / "qsl";
    trabajo.pdf_salida = cards::ruta_a_utf8(carpeta() / "tarjetas.pdf");
    trabajo.carpeta_salida = cards::ruta_a_utf8(qsl);

    PlataformaMuda plataforma;
    try {
        cards::generar(trabajo, plataforma);
    } catch (const cards::ErrorPlantilla&) {
        // a group size that is not a whole number
    }

    if (trabajo.modo_qsl) {
        std::size_t documentos = 0;
        for (const auto& e : std::filesystem::directory_iterator(qsl)) {
            if (!e.is_regular_file() || e.path().extension() != ".pdf") __builtin_trap();
            ++documentos;
        }
        if (documentos > QSOS_MAXIMOS) __builtin_trap();
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(qsl)) std::filesystem::remove(e.path(), ec);
    }
    // Nothing else appears beside the two outputs.
    std::size_t entradas = 0;
    for (const auto& e : std::filesystem::directory_iterator(carpeta())) {
        (void)e;
        ++entradas;
    }
    if (entradas > 2) __builtin_trap();
    return 0;
}
