#pragma once
// Load and Save of the template the editor shows: the file in the header is
// the one Save writes to.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dialogos.h"

namespace editor {

struct EstadoEditor;

inline constexpr char TITULO_PLANTILLA[] = "Plantilla";

// guardar_plantilla_en: checks the values, builds the record and writes it,
// to `ruta_destino`, else to the file in the header, else (a template never
// saved) to plantillas/<nombre>.json. A relative background is rewritten to
// name the same image from the new file's folder. Shows its own warning or
// error dialog and returns false on failure; the template then stays marked
// changed. A save makes what it wrote the saved state of the history.
bool guardar_plantilla_en(EstadoEditor& e, const std::optional<std::filesystem::path>& ruta_destino,
                          std::filesystem::path* carpeta_usada = nullptr);

// Reads the whole file first; a file that cannot be used changes nothing in
// the window and throws. A loaded file starts a new history.
void cargar_plantilla(EstadoEditor& e, const std::filesystem::path& ruta);
// cargar_plantilla_existente: the Load button.
void cargar_plantilla_existente(EstadoEditor& e);

// Where the Load and Save as dialogs open, UTF-8.
std::string carpeta_de_carga(EstadoEditor& e);
// The file types of the Load and Save as dialogs.
const std::vector<comun::TipoArchivo>& tipos_plantilla();

}  // namespace editor
