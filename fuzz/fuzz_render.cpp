// A template and a log from one input, separated by a NUL byte, rendered
// through the whole path: grouping and drawing. Failures are reported through
// dialogs; nothing may crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "adif_reader.h"
#include "dialogos.h"
#include "plantilla.h"
#include "renderer.h"
#include "trabajo.h"

namespace {

class DialogosMudos : public cards::Dialogos {
public:
    void error(const std::string&, const std::string&) override {}
    void aviso(const std::string&, const std::string&) override {}
    void info(const std::string&, const std::string&) override {}
    cards::Respuesta pregunta(const std::string&, const std::string&) override {
        return cards::Respuesta::cancelar;
    }
    std::optional<std::string> abrir_archivo(const std::string&, const std::string&,
                                             const std::vector<cards::TipoArchivo>&) override {
        return std::nullopt;
    }
    std::optional<std::string> guardar_archivo(const std::string&, const std::string&,
                                               const std::string&,
                                               const std::vector<cards::TipoArchivo>&) override {
        return std::nullopt;
    }
    std::optional<std::string> elegir_carpeta(const std::string&, const std::string&) override {
        return std::nullopt;
    }
};

std::string salida() {
    static const std::string ruta =
        (std::filesystem::temp_directory_path() / "velcarta-fuzz-render.pdf").string();
    return ruta;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view todo(reinterpret_cast<const char*>(data), size);
    const auto corte = todo.find('\0');
    const std::string_view plantilla = todo.substr(0, corte);
    const std::string_view log = corte == std::string_view::npos ? std::string_view{} : todo.substr(corte + 1);

    cards::Perfil perfil;
    try {
        perfil = cards::parsear_plantilla(plantilla);
    } catch (const cards::ErrorPlantilla&) {
        return 0;
    }
    auto qsos = cards::leer_adif_texto(log);
    long long tamano = 1;
    try {
        tamano = cards::tamano_grupo(perfil);
    } catch (const cards::ErrorPlantilla&) {
    }
    // Keep each run small: a few cards are enough to reach every branch.
    if (tamano > 50) tamano = 50;
    auto grupos = cards::group_qsos(qsos, tamano);
    if (grupos.size() > 20) grupos.resize(20);
    DialogosMudos dialogos;
    cards::_generar_pdf_logic(grupos, perfil, salida(), dialogos);
    return 0;
}
