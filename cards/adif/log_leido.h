#pragma once
// A log read once for everything that uses it: the reading line, the QSL
// queue, the job and the editor's preview. Marking the log in place needs
// its fingerprint as it was read, so it is taken in the same pass.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adif/control_lectura.h"
#include "adif/informe_lectura.h"
#include "adif/marcar_log.h"
#include "adif/qso.h"

namespace cards {

struct LogLeido {
    std::filesystem::path ruta;
    std::vector<Qso> qsos;  // in log order
    InformeLectura informe;
    // None when the log changed while it was read (its logger saving it) or
    // when no fingerprint was asked for: such a log is not marked.
    std::optional<HuellaLog> huella;
    std::string no_marcable;  // why it cannot be marked in place, or empty
};

// Reads the log at `ruta`. Throws ErrorAdif (or another std::exception) when
// it cannot be read, LecturaCancelada when stopped.
LogLeido leer_log(const std::filesystem::path& ruta, bool tomar_huella = true,
                     const ControlLectura& control = {});

}  // namespace cards
