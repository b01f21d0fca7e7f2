/*
 * Turns a job's result into a record of what was sent. qsos_enviadas gathers the log indices of
 * the saved cards, and both escribir_enviadas and marcar_enviadas start from that list. The
 * indices refer to trabajo.qsos, so the job and the result must belong to the same run.
 */
#include "trabajo/envio_qsl.h"

#include <algorithm>
#include <string_view>

#include "sistema/rutas_qt.h"

namespace cards {

std::vector<std::size_t> qsos_enviadas(const ResultadoTrabajo& resultado) {
    std::vector<std::size_t> r;
    for (std::size_t k = 0; k < resultado.tarjetas.size(); ++k) {
        if (!resultado.tarjetas[k].guardada()) continue;
        const auto qsos = resultado.qsos_de(k);
        r.insert(r.end(), qsos.begin(), qsos.end());
    }
    // Cards follow drawing order, not log order, so the indices arrive mixed: cards holding {4, 7}
    // and {2} give 2, 4, 7.
    std::sort(r.begin(), r.end());
    return r;
}

std::optional<char> via_propuesta(const ColaQsl& cola) {
    constexpr std::string_view RUTAS = "BDEM";
    if (cola.filtro.vias.size() == 1) {
        // The filter compares letters without regard to case.
        const std::string& via = cola.filtro.vias.front();
        // Only a one-letter filter can name a route. Empty or longer text becomes '\0' and falls
        // through to the sort order below.
        const char letra = via.size() == 1 && via[0] >= 'a' && via[0] <= 'z' ? static_cast<char>(via[0] - 'a' + 'A')
                           : via.size() == 1                                 ? via[0]
                                                                             : '\0';
        if (letra && RUTAS.find(letra) != std::string_view::npos) return letra;
    }
    if (cola.orden == OrdenQsl::ruta) return 'B';
    return std::nullopt;
}

std::size_t escribir_enviadas(const TrabajoPdf& trabajo, const ResultadoTrabajo& resultado,
                              const std::filesystem::path& ruta, const MarcaEnviada& marca) {
    std::vector<Qso> qsos;
    for (std::size_t i : qsos_enviadas(resultado)) qsos.push_back(trabajo.qsos.at(i));
    escribir_adif_enviadas(ruta, qsos, marca);
    return qsos.size();
}

LogMarcado marcar_enviadas(const TrabajoPdf& trabajo, const ResultadoTrabajo& resultado,
                           const MarcaEnviada& marca) {
    // Both refusals come before any range is collected, so the log has not been touched when they
    // throw.
    if (!trabajo.no_marcable.empty()) throw ErrorMarca(trabajo.no_marcable);
    if (!trabajo.huella)
        throw ErrorMarca("El log '" + ruta_qt(trabajo.ruta_log).toStdString() +
                         "' cambió mientras se leía; no se ha escrito nada. Vuelve a generar las tarjetas.");
    std::vector<RangoRegistro> rangos;
    for (std::size_t i : qsos_enviadas(resultado)) {
        // Byte positions are taken in ascending log order, because the indices are sorted.
        const Qso::Origen& o = trabajo.qsos.at(i).origen();
        rangos.push_back({o.desde, o.hasta});
    }
    return marcar_log(trabajo.ruta_log, *trabajo.huella, rangos, campos_marca(marca));
}

}  // namespace cards
