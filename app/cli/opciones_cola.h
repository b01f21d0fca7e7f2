#pragma once
// The batch command's options for the QSL queue: which QSOs, in which order,
// and how what was sent is recorded. Read by one pure function so the command
// and its tests share it.

#include <optional>
#include <string>
#include <vector>

#include "cola/orden_qsl.h"
#include "cola/seleccion_qsl.h"
#include "error_uso.h"

namespace app {

struct OpcionesCola {
    // Everything but the calls, which come from a file read later.
    cards::FiltroQsl filtro;
    std::optional<std::string> indicativos_archivo;  // --indicativos
    cards::OrdenQsl orden = cards::OrdenQsl::indicativo;
    bool resumen = false;                  // the "Resumen para el buró" page
    std::optional<std::string> enviadas;   // the ADIF of the cards sent
    bool marcar_log = false;
    std::optional<char> marcar_via;        // QSL_SENT_VIA written with the marks
    bool informe = false;                  // what the reader repaired
};

struct OpcionesColaLeidas {
    OpcionesCola opciones;
    // The arguments that are not queue options, in their order.
    std::vector<std::string> resto;
};

// Takes the queue options out of the command's arguments. An invalid or
// missing value, or an option given twice, throws cards::ErrorUso with the
// message for exit status 2 ("--via: «X» no es una vía; usa B, D, E, M o -
// (sin vía)").
OpcionesColaLeidas leer_opciones_cola(const std::vector<std::string>& argumentos);

// The lines --help shows for them.
extern const char* const AYUDA_COLA;

}  // namespace app
