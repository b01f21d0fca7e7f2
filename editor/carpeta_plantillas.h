#pragma once
// Where templates are saved and looked for. The editor keeps them in
// plantillas/ under the current folder; started from the Start menu that is
// the program's folder under Program Files, which the user cannot write, and
// then they go to VELCARTA/plantillas/ under the user's documents folder.

#include <filesystem>
#include <string>
#include <string_view>

namespace editor {

// plantillas/ under `carpeta_trabajo` (UTF-8).
std::filesystem::path plantillas_en(const std::string& carpeta_trabajo);
// VELCARTA/plantillas/ under the user's documents folder `documentos` (UTF-8).
std::filesystem::path plantillas_en_documentos(const std::string& documentos);

// Where Save writes: plantillas/ under the current folder when it can be
// created and a file written there; else the documents one. When neither
// can, the first, so that the error the user sees names it.
std::filesystem::path carpeta_para_guardar(const std::string& carpeta_trabajo, const std::string& documentos);

// Where Load's dialog opens: plantillas/ under the current folder when it
// exists; else the documents one when that exists; else the first.
std::filesystem::path carpeta_para_cargar(const std::string& carpeta_trabajo, const std::string& documentos);

// The background path to write in a template that moves from `antes` (empty
// for one never saved) to `despues`, so that it still names the same image.
// An absolute path, or one whose image cannot be found from `antes`, is kept
// as it is. Otherwise the image's path relative to the new file's folder when
// the image lies in that folder or below it, else its absolute path (UTF-8).
std::string fondo_tras_mover(std::string_view fondo, const std::filesystem::path& antes,
                             const std::filesystem::path& despues);

}  // namespace editor
