/*
 * Finds where templates are saved and opened, and rewrites a background path when its template
 * moves. The save choice probes by creating the folder and a file, the load choice only looks, and
 * both end at the working folder's path when nothing else serves. The background rewrite resolves
 * the image from the old template's place, then expresses it from the new one.
 */
#include "carpeta_plantillas.h"

#include <system_error>

#include "plantilla/modelo_plantilla.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/rutas.h"

namespace editor {

namespace {

// Creates the folder and opens (and drops) a new file in it: the one sure way
// to know, since Windows reports folders under Program Files as writable.
bool se_puede_escribir(const std::filesystem::path& carpeta) {
    std::error_code ec;
    std::filesystem::create_directories(carpeta, ec);
    // No error from create_directories is not enough: the path must also answer as a folder.
    if (ec || !std::filesystem::is_directory(carpeta, ec)) return false;
    try {
        cards::ArchivoNuevo prueba(carpeta / "prueba.json");
        return true;  // discarded unconfirmed
    } catch (const cards::ErrorArchivo&) {
        return false;
    }
}

}  // namespace

std::filesystem::path plantillas_en(const std::string& carpeta_trabajo) {
    return cards::ruta_desde_utf8(carpeta_trabajo) / "perfiles";
}

std::filesystem::path plantillas_en_documentos(const std::string& documentos) {
    return cards::ruta_desde_utf8(documentos) / "VELCARTA" / "perfiles";
}

std::filesystem::path carpeta_para_guardar(const std::string& carpeta_trabajo, const std::string& documentos) {
    const std::filesystem::path propia = plantillas_en(carpeta_trabajo);
    if (se_puede_escribir(propia)) return propia;
    const std::filesystem::path en_documentos = plantillas_en_documentos(documentos);
    return se_puede_escribir(en_documentos) ? en_documentos : propia;
}

std::filesystem::path carpeta_para_cargar(const std::string& carpeta_trabajo, const std::string& documentos) {
    const std::filesystem::path propia = plantillas_en(carpeta_trabajo);
    std::error_code ec;
    if (std::filesystem::is_directory(propia, ec)) return propia;
    const std::filesystem::path en_documentos = plantillas_en_documentos(documentos);
    return std::filesystem::is_directory(en_documentos, ec) ? en_documentos : propia;
}

std::string fondo_tras_mover(std::string_view fondo, const std::filesystem::path& antes,
                             const std::filesystem::path& despues) {
    namespace fs = std::filesystem;
    const std::string igual(fondo);
    if (fondo.empty() || cards::ruta_desde_utf8(fondo).is_absolute()) return igual;
    const fs::path carpeta_antes = antes.empty() ? fs::path() : antes.parent_path();
    const fs::path carpeta_despues = despues.parent_path();
    std::error_code ec;
    // An empty parent means the current folder, written as "." because an empty path names nothing
    // to compare. If a folder does not exist, the comparison gives false instead of throwing, and
    // the path is then worked out in full.
    if (!antes.empty() && fs::equivalent(carpeta_antes.empty() ? fs::path(".") : carpeta_antes,
                                         carpeta_despues.empty() ? fs::path(".") : carpeta_despues, ec))
        return igual;
    const auto hallada = cards::resolver_fondo(fondo, antes);
    if (!hallada || cards::fondo_falta(fondo, antes)) return igual;
    const fs::path imagen = fs::absolute(*hallada, ec).lexically_normal();
    if (ec) return igual;
    const fs::path destino = fs::absolute(carpeta_despues, ec).lexically_normal();
    if (ec) return igual;
    // Compares path components as text, so both sides were made absolute and normal first. An
    // image at C:/a/b/f.png with the template going to C:/a gives b/f.png; with the template going
    // to C:/a/c it gives ../b/f.png, so the absolute path is returned. Different drives give an
    // empty path, and the absolute one too.
    const fs::path relativa = imagen.lexically_relative(destino);
    // A path that climbs out of the folder breaks when the folder moves.
    if (!relativa.empty() && *relativa.begin() != fs::path("..")) {
        // Forward slashes: the file reads the same on every system.
        const std::u8string u = relativa.generic_u8string();
        return std::string(u.begin(), u.end());
    }
    return cards::ruta_a_utf8(imagen);
}

}  // namespace editor
