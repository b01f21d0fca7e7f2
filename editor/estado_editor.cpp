#include "estado_editor.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include <QLineEdit>

#include "lectura.h"
#include "reglas_editor.h"

namespace editor {

DatosVista datos_vista(EstadoEditor& e) {
    DatosVista d;
    d.nombre = e.caja_nombre->text();
    d.ancho_texto = e.caja_ancho->text();
    d.alto_texto = e.caja_alto->text();
    d.fondo = e.ruta_fondo_completa;
    d.ruta_plantilla = e.ruta_plantilla;
    d.leer_grupo = [&e] { return leer_entero_truncado(e.qsos_por_tarjeta.get(), QString::fromUtf8(CAJA_GRUPO)); };
    d.leer_espaciado = [&e] { return leer_decimal(e.separacion_qsos_mm.get(), QString::fromUtf8(CAJA_ESPACIADO)); };
    d.etiquetas = e.imprimir_etiquetas.get();
    d.posicion = e.posicion_etiqueta.get();
    d.campos = &e.datos_campos;
    d.textos = &e.textos;
    d.lineas = &e.lineas;
    if (e.qsos_primera_llamada) {
        // The job's first card: the first call sign's first QSOs, as many as
        // a card holds (one when the box holds no number yet).
        long long grupo = 1;
        try {
            grupo = std::max(1LL, leer_entero_truncado(e.qsos_por_tarjeta.get(), QString::fromUtf8(CAJA_GRUPO)));
        } catch (const std::invalid_argument&) {
        }
        const auto n = static_cast<std::size_t>(std::min<long long>(
            grupo, static_cast<long long>(e.qsos_primera_llamada->size())));
        e.primera_tarjeta.assign(e.qsos_primera_llamada->begin(), e.qsos_primera_llamada->begin() + static_cast<std::ptrdiff_t>(n));
        d.qsos = &e.primera_tarjeta;
    }
    return d;
}

}  // namespace editor
