/*
 * Picks the folder for saving and the one for loading, preferring the working folder and falling
 * back to the documents one. Saving tests a candidate by creating it and opening a file there, so
 * asking can leave a new folder behind; loading only checks what exists. When neither candidate
 * serves, both return the working folder's path.
 */
#include "carpeta_perfiles.h"

#include <system_error>

#include "archivo_nuevo.h"
#include "rutas.h"

namespace editor {

namespace {

// Creates the folder and opens (and drops) a new file in it: the one sure way
// to know, since Windows reports folders under Program Files as writable.
bool se_puede_escribir(const std::filesystem::path& carpeta) {
    std::error_code ec;
    std::filesystem::create_directories(carpeta, ec);
    // An existing folder is no error for create_directories, so the second test is what rules out
    // a path that is not a folder.
    if (ec || !std::filesystem::is_directory(carpeta, ec)) return false;
    try {
        cards::ArchivoNuevo prueba(carpeta / "prueba.json");
        return true;  // discarded unconfirmed
    } catch (const cards::ErrorArchivo&) {
        return false;
    }
}

}  // namespace

std::filesystem::path perfiles_en(const std::string& carpeta_trabajo) {
    return cards::ruta_desde_utf8(carpeta_trabajo) / "perfiles";
}

std::filesystem::path perfiles_en_documentos(const std::string& documentos) {
    return cards::ruta_desde_utf8(documentos) / "VELCARTA" / "perfiles";
}

std::filesystem::path carpeta_para_guardar(const std::string& carpeta_trabajo, const std::string& documentos) {
    const std::filesystem::path propia = perfiles_en(carpeta_trabajo);
    // The documents folder is probed, and perhaps created, only after this one fails.
    if (se_puede_escribir(propia)) return propia;
    const std::filesystem::path en_documentos = perfiles_en_documentos(documentos);
    return se_puede_escribir(en_documentos) ? en_documentos : propia;
}

std::filesystem::path carpeta_para_cargar(const std::string& carpeta_trabajo, const std::string& documentos) {
    const std::filesystem::path propia = perfiles_en(carpeta_trabajo);
    std::error_code ec;
    if (std::filesystem::is_directory(propia, ec)) return propia;
    const std::filesystem::path en_documentos = perfiles_en_documentos(documentos);
    return std::filesystem::is_directory(en_documentos, ec) ? en_documentos : propia;
}

}  // namespace editor
