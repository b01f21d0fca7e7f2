#pragma once
// Marking QSOs as sent in the user's own log: the chosen records get their
// fields set and every other byte of the file stays as it was (header, order,
// unknown and application fields, line ends, spacing, encoding, comments).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "adif/qso.h"

namespace cards {

// A log that cannot be marked; what() is the user's text, in Spanish.
class ErrorMarca : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a record sits in the log's bytes: [inicio, fin) runs from the '<' of
// its first tag through the '>' of its <EOR>.
struct RangoRegistro {
    std::size_t inicio = 0;
    std::size_t fin = 0;
};

// The log with `campos` (upper-case names) set in the records at `rangos`. A
// record holding a field (in any letter case, any number of times) gets each
// value replaced, with its length, keeping the name as written and its type
// indicator; a record lacking it gets the field just before its <EOR>,
// followed by the blanks that stand before the <EOR>. Lengths count bytes;
// the values written are ASCII, so bytes and characters agree whatever the
// log counts. Throws ErrorMarca when a range is not a record of this log.
std::string marcar_registros(std::string_view log, std::vector<RangoRegistro> rangos,
                             const std::vector<Qso::Campo>& campos);

// What identifies the log as read: its size and modification time, and a
// digest of its bytes. Taken when the log is read; checked before writing.
struct HuellaLog {
    std::uintmax_t tamano = 0;
    std::filesystem::file_time_type modificado{};
    std::uint64_t resumen = 0;
    friend bool operator==(const HuellaLog&, const HuellaLog&) = default;
};
// The digest of a log's bytes (not cryptographic: it tells edits apart).
std::uint64_t resumen_bytes(std::string_view bytes);
// The fingerprint of `ruta` whose content `bytes` has just been read.
HuellaLog huella_log(const std::filesystem::path& ruta, std::string_view bytes);

// ADX (XML) and UTF-16 logs are not marked in place: why, for the user, or
// empty when the bytes can be marked. A job asked to mark such a log refuses
// before drawing.
std::string motivo_no_marcable(std::string_view bytes);
inline constexpr const char* TITULO_NO_MARCABLE = "No se puede marcar el log";

// The log at `ruta` as it is now: its fingerprint and why it cannot be
// marked in place (empty when it can). Nothing when it cannot be read, or
// when `cancelar` is set meanwhile.
struct EstadoLog {
    HuellaLog huella;
    std::string no_marcable;
};
std::optional<EstadoLog> examinar_log(const std::filesystem::path& ruta,
                                      const std::atomic<bool>* cancelar = nullptr);

struct LogMarcado {
    std::filesystem::path copia;  // the backup made beside the log
    std::size_t registros = 0;
};

// Marks the records at `rangos` of the log at `ruta`. The log is held from
// start to end, so a second run on it is refused at once ("el log lo está
// marcando otro proceso"); a log with more than one name (hard links) or a
// read-only one is refused. It checks that the log is still what `leida`
// describes, copies it beside itself as "<nombre>.copia-AAAAMMDD-HHMMSS<ext>"
// (local time of `ahora`; "-2", "-3", ... when taken, never replacing a
// file), then replaces it whole with the marked log, keeping its permissions.
// What another program appends meanwhile, before or just after the
// replacement, ends up at the end of the marked log. Throws ErrorMarca with
// the reason when anything stops it; the log is then as it was, or as the
// other program left it.
LogMarcado marcar_log(const std::filesystem::path& ruta, const HuellaLog& leida,
                      const std::vector<RangoRegistro>& rangos, const std::vector<Qso::Campo>& campos,
                      std::chrono::system_clock::time_point ahora = std::chrono::system_clock::now());

}  // namespace cards
