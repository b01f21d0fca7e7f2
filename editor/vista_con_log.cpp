#include "vista_con_log.h"

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QHBoxLayout>

#include "adif/log_leido.h"
#include "estado_editor.h"
#include "sistema/rutas.h"
#include "cola/agrupar_qsos.h"

namespace editor {

namespace {

// The QSOs of the log the main window has read; else of its log (or one
// chosen now), read here. Nothing, after saying why, when there are none.
std::optional<std::vector<cards::Qso>> qsos_del_log(EstadoEditor& e) {
    if (const std::shared_ptr<const cards::LogLeido> leido = e.log_de_la_ventana ? e.log_de_la_ventana() : nullptr)
        return leido->qsos;
    std::string ruta = e.ruta_log ? e.ruta_log() : std::string();
    if (ruta.empty()) {
        const auto elegida = e.dialogos->abrir_archivo("Selecciona log ADIF", e.plataforma->carpeta_trabajo(),
                                                       {{"Log ADIF", "*.adi *.adif *.adx"}});
        if (!elegida) return std::nullopt;
        ruta = *elegida;
    }
    try {
        // The preview never marks the log: no fingerprint.
        return cards::leer_log(cards::ruta_desde_utf8(ruta), false).qsos;
    } catch (const std::exception& ex) {
        e.dialogos->error("Vista con el log", ex.what());
        return std::nullopt;
    }
}

}  // namespace

bool leer_primera_llamada(EstadoEditor& e) {
    std::optional<std::vector<cards::Qso>> qsos = qsos_del_log(e);
    if (!qsos) return false;
    // One group as large as the first call sign's QSOs: its first rows are
    // the job's first card whatever the group size.
    std::vector<cards::Grupo> grupos = cards::agrupar_qsos(std::move(*qsos), std::numeric_limits<long long>::max());
    if (grupos.empty()) {
        e.dialogos->aviso("Vista con el log", "El log no tiene QSOs.");
        return false;
    }
    e.qsos_primera_llamada = std::move(grupos.front());
    return true;
}

void construir_vista_con_log(EstadoEditor& e, QWidget* barra, QHBoxLayout* fila) {
    auto* con_log = new QCheckBox(QStringLiteral("Vista con el log"), barra);
    con_log->setObjectName(QStringLiteral("vista_con_log_check"));
    con_log->setToolTip(QStringLiteral("Muestra la primera tarjeta del log elegido en lugar del QSO de muestra"));
    fila->addWidget(con_log);
    QObject::connect(con_log, &QCheckBox::clicked, con_log, [&e, con_log](bool marcada) {
        if (e.destruyendo) return;
        const bool hecho = sin_escapar(e, "Vista con el log", [&e, con_log, marcada] {
            e.qsos_primera_llamada.reset();
            if (marcada && !leer_primera_llamada(e)) con_log->setChecked(false);
        });
        // A log that could not be taken leaves the sample shown.
        if (!hecho) con_log->setChecked(false);
        e.actualizar_lienzo_vista();
    });
}

}  // namespace editor
