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

// How much a pending QSO shares with a QSO whose card has gone out (QSL_SENT
// Y): nothing, the call, the call and band, or the call, band and mode. Each
// level holds the ones before it, so "sin repetidas por banda" also leaves
// out what matches by mode.
enum class Repetida : std::uint8_t { no, indicativo, banda, modo };

// The levels as the batch command, the dialog and its table name them.
struct NombreRepetida {
    Repetida nivel;
    std::string_view nombre;    // "--sin-repetidas" value
    std::string_view etiqueta;  // the dialog's choice, also in messages
    std::string_view columna;   // the table's "Repetida" column
    std::string_view detalle;   // that column's tooltip
};
inline constexpr NombreRepetida NOMBRES_REPETIDA[] = {
    {Repetida::indicativo, "indicativo", "Indicativo", "Sí: indicativo",
     "Ya se envió una tarjeta a este indicativo."},
    {Repetida::banda, "banda", "Indicativo y banda", "Sí: banda",
     "Ya se envió una tarjeta a este indicativo en esta banda."},
    {Repetida::modo, "modo", "Indicativo, banda y modo", "Sí: modo",
     "Ya se envió una tarjeta a este indicativo en esta banda y modo."},
};
const NombreRepetida& nombre_repetida(Repetida nivel);  // nivel is not Repetida::no
std::optional<Repetida> repetida_por_nombre(std::string_view nombre);

// For each QSO of the log, by position: how much it repeats a card already
// sent in the same log. The keys are the call as cards group it
// (clave_indicativo), the band (banda_qso: BAND, or the band of FREQ) and the
// mode as the card shows it (SUBMODE when set, else MODE: FT4 and JS8, both
// MODE MFSK, are different cards). A QSO marked sent is never a repeat of
// itself: its own level is `no`. A band or mode the QSO does not have
// matches nothing, so such a QSO repeats by call at most (or by band, with no
// mode). One pass over the sent QSOs into hash sets, one over the others.
std::vector<Repetida> repetidas(const std::vector<Qso>& qsos);

// Every filter is optional; the chosen ones all apply (Pendientes and
// Responder together keep what either keeps). Letters, bands, modes and calls
// compare without regard to case.
struct FiltroQsl {
    // QSL_SENT R, Q, or not set.
    bool pendientes = false;
    // Pendientes also keeps QSL_SENT N: ADIF's "do not send", but some logs
    // write it for "not sent yet".
    bool incluir_n = false;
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
    // Leaves out the QSOs that repeat a card sent at this level or finer.
    Repetida sin_repetidas = Repetida::no;

    bool vacio() const;
};

// The filters in the order they are applied; the first one that leaves the
// list empty is the one the user is told about.
enum class FiltroAplicado { estado, via, fechas, bandas, modos, indicativos, repetidas };

struct SeleccionQsl {
    // Positions in the log of the QSOs kept, ascending (log order).
    std::vector<std::size_t> indices;
    // When the log had QSOs and none is left: the filter that emptied it.
    std::optional<FiltroAplicado> vaciada_por;
    // QSOs every other filter kept and sin_repetidas left out.
    std::size_t repetidas_fuera = 0;
};

// `niveles`, when given, is repetidas(qsos) worked out before (the dialog
// keeps it for the log it shows); otherwise it is worked out here when
// sin_repetidas asks for it.
SeleccionQsl seleccionar_qsos(const std::vector<Qso>& qsos, const FiltroQsl& filtro,
                              const std::vector<Repetida>* niveles = nullptr);

// "Sin repetidas (indicativo y banda): 12 QSOs fuera.", the batch command's
// line when the filter is on.
std::string texto_repetidas_fuera(Repetida nivel, std::size_t n);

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
