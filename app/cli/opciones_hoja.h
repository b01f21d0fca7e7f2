#pragma once
// The batch command's sheet options, read apart from the rest of its
// arguments so that the rules between them live in one place.

#include <optional>
#include <string>
#include <vector>

#include "error_uso.h"
#include "hoja/eleccion_impresion.h"

namespace cards {

struct OpcionesHojaCli {
    // Set with --hoja or --etiquetas NOMBRE: the cards go on sheets.
    std::optional<EleccionImpresion> eleccion;
    bool listar_etiquetas = false;                  // --etiquetas lista
    // --empezar-en siguiente: the start is the next free label the program
    // saved after the last job on sheets, read where the choice is kept.
    bool empezar_en_siguiente = false;
    std::optional<std::string> prueba_calibracion;  // --prueba-calibracion ARCHIVO.pdf
    // --duplex given: with --prueba-calibracion the test sheet gains its back page.
    bool duplex = false;
    // Every argument that is not a sheet option, in its order.
    std::vector<std::string> resto;
};

// Takes the sheet options out of `argumentos` (without the program's name).
// Without --hoja or --etiquetas the other sheet options are refused, and all
// of them with --por-qsl. Numbers take a decimal point or comma; a pair is
// "DX,DY", or "1,5;-0,5" with commas. Throws ErrorUso.
OpcionesHojaCli leer_opciones_hoja(const std::vector<std::string>& argumentos);

// The part of --help about sheets.
extern const char* const AYUDA_HOJA;

}  // namespace cards
