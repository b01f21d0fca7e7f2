#pragma once
// The ADIF of the cards sent: a new log holding exactly the QSOs that went
// onto written cards, marked as sent, for a logger to import.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adif/qso.h"

namespace cards {

// What marks a QSO as sent.
struct MarcaEnviada {
    std::string fecha;         // QSLSDATE, YYYYMMDD
    std::optional<char> via;   // QSL_SENT_VIA (B, D, E, M), when the user chose one
};

// The UTC date of `instante` as YYYYMMDD.
std::string fecha_utc(std::chrono::system_clock::time_point instante = std::chrono::system_clock::now());

// The fields a mark sets, in this order: QSL_SENT Y, QSLSDATE, QSL_SENT_VIA.
std::vector<Qso::Campo> campos_marca(const MarcaEnviada& marca);

// The log's text: a header ending in <EOH>, then one record a line, values in
// UTF-8 with their lengths in bytes. Each QSO keeps its fields and their
// order; the mark's fields replace the ones it had or follow them.
std::string texto_adif_enviadas(const std::vector<Qso>& qsos, const MarcaEnviada& marca);

// Writes that text as the whole file at `ruta` (replaced only once complete).
// Throws ErrorArchivo.
void escribir_adif_enviadas(const std::filesystem::path& ruta, const std::vector<Qso>& qsos,
                            const MarcaEnviada& marca);

}  // namespace cards
