#include "adif/log_leido.h"

#include <algorithm>
#include <future>
#include <system_error>

#include "adif/lector_adif.h"

namespace cards {

namespace {

bool cancelada(const ControlLectura& control) {
    return control.cancelar && control.cancelar->load(std::memory_order_relaxed);
}

}  // namespace

LogLeido leer_log(const std::filesystem::path& ruta, bool tomar_huella, const ControlLectura& control) {
    LogLeido log;
    log.ruta = ruta;
    if (cancelada(control)) throw LecturaCancelada();
    // The fingerprint is taken while the log is read, on a thread of its
    // own; a log whose size or time moved meanwhile gets none.
    std::error_code ec;
    const auto tamano = std::filesystem::file_size(ruta, ec);
    const auto modificado = std::filesystem::last_write_time(ruta, ec);
    bool visto = !ec;
    const std::uint64_t total = visto ? static_cast<std::uint64_t>(tamano) : 0;
    if (control.progreso) control.progreso(0, total);
    // The reader counts the bytes it maps, which are these unless the log
    // changed in between: its reports are kept within this total and never
    // repeat one already given.
    std::uint64_t informado = 0;
    ControlLectura del_lector;
    del_lector.cancelar = control.cancelar;
    if (control.progreso)
        del_lector.progreso = [&](std::uint64_t hecho, std::uint64_t) {
            hecho = std::min(hecho, total);
            if (hecho <= informado) return;
            informado = hecho;
            control.progreso(hecho, total);
        };
    std::future<std::optional<EstadoLog>> examen;
    if (tomar_huella)
        examen = std::async(std::launch::async, [&ruta, &control] { return examinar_log(ruta, control.cancelar); });
    log.qsos = leer_adif(ruta, &log.informe, &del_lector);
    visto = visto && std::filesystem::last_write_time(ruta, ec) == modificado && !ec;
    if (const auto leido = examen.valid() ? examen.get() : std::nullopt) {
        if (visto && leido->huella.tamano == tamano && leido->huella.modificado == modificado)
            log.huella = leido->huella;
        log.no_marcable = leido->no_marcable;
    }
    if (cancelada(control)) throw LecturaCancelada();
    if (control.progreso && (informado < total || total == 0)) control.progreso(total, total);
    return log;
}

}  // namespace cards
