#pragma once
// Which QSOs of a log get a card: the user's filters over the ADIF fields that
// say what was sent, what came in, by which route, when, on which band and
// mode, and with whom. Applied before grouping; no filter chosen keeps every
// QSO.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adif/qso.h"

namespace cards {

// Every filter is optional; the chosen ones all apply (Pendientes and
// Responder together keep what either keeps). Letters, bands, modes and calls
// compare without regard to case.
struct FiltroQsl {
    // QSL_SENT R, Q, or not set.
    bool pendientes = false;
    // QSL_RCVD Y and QSL_SENT not Y: a card came in, ours has not gone out.
    bool responder = false;
    // QSL_SENT_VIA letters (B, D, E, M); "-" keeps the QSOs without a route.
    // Empty: every route.
    std::vector<std::string> vias;
    // QSO_DATE as YYYYMMDD, both ends included.
    std::optional<std::string> desde;
    std::optional<std::string> hasta;
    std::vector<std::string> bandas;
    // Matches MODE or SUBMODE (FT4 is MODE MFSK, SUBMODE FT4).
    std::vector<std::string> modos;
    std::vector<std::string> indicativos;

    bool vacio() const;
};

// The filters in the order they are applied; the first one that leaves the
// list empty is the one the user is told about.
enum class FiltroAplicado { estado, via, fechas, bandas, modos, indicativos };

struct SeleccionQsl {
    // Positions in the log of the QSOs kept, ascending (log order).
    std::vector<std::size_t> indices;
    // When the log had QSOs and none is left: the filter that emptied it.
    std::optional<FiltroAplicado> vaciada_por;
};

SeleccionQsl seleccionar_qsos(const std::vector<Qso>& qsos, const FiltroQsl& filtro);

// The text of the "Sin QSOs" message when a filter left nothing, e.g.
// "El filtro de bandas (20M, 40M) deja la lista sin QSOs."
std::string mensaje_sin_qsos(FiltroAplicado filtro, const FiltroQsl& valores);
inline constexpr const char* TITULO_SIN_QSOS = "Sin QSOs";

// The QSOs at `indices`, moved out of the list in that order; the list is
// left to be dropped (freeing the others is the caller's, when it suits).
std::vector<Qso> tomar_qsos(std::vector<Qso>&& qsos, const std::vector<std::size_t>& indices);

// Calls typed by the user or read from a file: one per line, or separated by
// commas, semicolons or blanks; upper case; blank lines dropped.
std::vector<std::string> indicativos_de_texto(std::string_view texto);
// A list of calls is read up to this size: some hundred thousand calls,
// far more than any log holds.
inline constexpr std::uintmax_t INDICATIVOS_MAX_BYTES = std::uintmax_t{4} << 20;
// The calls of a text file (a regular file, up to INDICATIVOS_MAX_BYTES).
// Throws ErrorArchivo with "No se pudo leer la lista de indicativos
// '<ruta>': <motivo>".
std::vector<std::string> leer_indicativos(const std::filesystem::path& ruta);

}  // namespace cards
