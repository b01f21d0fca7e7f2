#pragma once
// Recording what a job sent: the QSOs of the cards actually written go into
// the ADIF of the cards sent, or get marked in the log they were read from.
// A card that failed sends none of its QSOs.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "adif/adif_enviadas.h"
#include "adif/marcar_log.h"
#include "trabajo/resultado_trabajo.h"
#include "trabajo/trabajo.h"

namespace cards {

// Log positions of the QSOs on saved cards, ascending.
std::vector<std::size_t> qsos_enviadas(const ResultadoTrabajo& resultado);

// The QSL_SENT_VIA offered for marking a job's QSOs: the one route its
// filter kept (B, D, E or M), else B when the cards were sorted for the
// bureau, else none.
std::optional<char> via_propuesta(const ColaQsl& cola);

// Writes the ADIF of the cards sent at `ruta` from the job's log (as generar
// leaves it); returns how many QSOs it holds. Throws ErrorArchivo.
std::size_t escribir_enviadas(const TrabajoPdf& trabajo, const ResultadoTrabajo& resultado,
                              const std::filesystem::path& ruta, const MarcaEnviada& marca);

// Marks those QSOs in the log itself, after a backup beside it, when the log
// is still as it was read. Throws ErrorMarca with the reason, the log
// untouched.
LogMarcado marcar_enviadas(const TrabajoPdf& trabajo, const ResultadoTrabajo& resultado,
                           const MarcaEnviada& marca);

}  // namespace cards
