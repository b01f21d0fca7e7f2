#pragma once
// What a job prints of the log and in which order: the user's choice of QSOs
// (filters and rows left out by hand), the order of the cards, the bureau's
// summary page, and whether the log itself is to be marked afterwards.

#include <cstddef>
#include <vector>

#include "cola/orden_qsl.h"
#include "cola/seleccion_qsl.h"

namespace cards {

struct ColaQsl {
    FiltroQsl filtro;
    // Log positions the user left out by hand.
    std::vector<std::size_t> excluidas;
    OrdenQsl orden = OrdenQsl::indicativo;
    // The country file and bureau rules of the bundles; null: the program's
    // (criterio_buro_programa), read only when the order needs them.
    const CriterioBuro* criterio = nullptr;
    // "Resumen para el buró" as the last page of the single document.
    bool pagina_resumen = false;
    // Known before drawing (the batch command): a log that cannot be marked
    // in place stops the job before any card.
    bool marcar_log = false;
    // Whether the log may be marked after the job (the GUI asks then): only
    // then is its fingerprint taken while it is read.
    bool tomar_huella = true;

    // Nothing chosen: every QSO prints, by call.
    bool elige_todas() const { return filtro.vacio() && excluidas.empty(); }
};

}  // namespace cards
