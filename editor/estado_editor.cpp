#include "estado_editor.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>


namespace editor {

DatosVista datos_vista(EstadoEditor& e) {
    const DocumentoPlantilla& doc = e.documento;
    if (!e.qsos_primera_llamada) return doc.datos_vista();
    // The job's first card: the first call sign's first QSOs, as many as a
    // card holds (one when the box holds no number yet).
    long long grupo = 1;
    try {
        grupo = std::max(1LL, doc.grupo());
    } catch (const std::invalid_argument&) {
    }
    const auto n = static_cast<std::size_t>(
        std::min<long long>(grupo, static_cast<long long>(e.qsos_primera_llamada->size())));
    e.primera_tarjeta.assign(e.qsos_primera_llamada->begin(),
                             e.qsos_primera_llamada->begin() + static_cast<std::ptrdiff_t>(n));
    return doc.datos_vista(&e.primera_tarjeta);
}

}  // namespace editor
