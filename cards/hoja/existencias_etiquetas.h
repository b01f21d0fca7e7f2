#pragma once
// The table of label and card sheets: the one that ships with the program
// (resources/etiquetas.json) and the user's own, in the same format, whose
// entries add to it or replace a shipped entry with the same id.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hoja/hoja.h"

namespace cards {

struct EntradaEtiquetas {
    std::string id;  // "A4-70x37-3x8"
    // Maker and code, "Avery Zweckform 3474"; the code is the last word.
    std::vector<std::string> codigos;
    RejillaFija rejilla;        // paper, orientation, label size, grid, margins, pitch
    std::string radio;          // corner radius as the maker gives it: "0", "1,6", "redondeadas"
    std::string confianza;      // how well the sources agree
    std::string nota;           // what the sources disagree on, when it matters
};

using Existencias = std::vector<EntradaEtiquetas>;

// The file name of both tables.
inline constexpr std::string_view ARCHIVO_EXISTENCIAS = "etiquetas.json";

// Reads a table from the text of its file; `origen` names the file in
// messages. Throws ErrorHoja for a file that is not such a table.
Existencias leer_existencias(std::string_view texto, const std::string& origen);

// Reads the shipped table and, when the file exists, the user's. Throws ErrorHoja.
Existencias cargar_existencias(const std::filesystem::path& incluidas,
                               const std::optional<std::filesystem::path>& del_usuario);

// The label stock table that ships with the program.
std::filesystem::path ruta_existencias_incluidas();

// The program's table: the shipped one (resources/etiquetas.json beside the
// executable) with the user's own entries. Throws ErrorHoja.
Existencias cargar_existencias_programa();

// The user's own table: etiquetas.json in the user's configuration folder
// (…/AppData/Local/velcarta on Windows, ~/.config/velcarta on Linux).
std::filesystem::path ruta_existencias_usuario();

// `base` with the entries of `propias` added; an entry whose id is already in
// `base` replaces it in place.
Existencias combinar_existencias(Existencias base, const Existencias& propias);

// The entry whose id or any maker code ("3474", "Herma 4464", "L7163") is
// `nombre`, case and surrounding spaces ignored. Throws ErrorHoja when no
// entry or more than one answers to it.
const EntradaEtiquetas& buscar_etiquetas(const Existencias& existencias, std::string_view nombre);

// The table as `--etiquetas lista` prints it: one line per entry.
std::string tabla_existencias(const Existencias& existencias);

// "A4-70x37-3x8 — 70 × 37 mm, 3 × 8 en A4 (Avery Zweckform 3474, Herma 4464…)"
std::string descripcion_etiquetas(const EntradaEtiquetas& entrada);

}  // namespace cards
