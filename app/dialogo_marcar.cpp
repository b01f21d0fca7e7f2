/*
 * Asks, after a job has finished, whether its QSOs should be marked as sent, and carries out the
 * answer. The user picks a route and then either writes the sent QSOs to a separate ADIF or marks
 * the log itself; both buttons build the same mark from the route shown. The window opens without
 * blocking its caller, so the finished job is shared with the handlers. A failure is reported and
 * leaves the window open for another try, while success closes it.
 */
#include "dialogo_marcar.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "adif/informe_lectura.h"
#include "guardia_eventos.h"
#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"
#include "textos_qt.h"
#include "trabajo/envio_qsl.h"

namespace app {

namespace {

using comun::qs;
// For messages only: the path with the separators of the platform, as UTF-8.
std::string nativa(const std::filesystem::path& ruta) { return QDir::toNativeSeparators(cards::ruta_qt(ruta)).toStdString(); }

// QSL_SENT_VIA written with the marks: none, or one of ADIF's routes.
struct ViaMarca {
    const char* etiqueta;
    char letra;  // 0: none
};
// The rows of the route list follow this array, and the selected index is used to read it back.
// Row 0 must stay the entry without a route, because via_inicial falls back to it.
constexpr ViaMarca VIAS[] = {{"Sin vía", 0}, {"B (buró)", 'B'}, {"D (directa)", 'D'},
                             {"E (electrónica)", 'E'}, {"M (mánager)", 'M'}};

// The entry of the route offered for the job's QSOs.
int via_inicial(const cards::ColaQsl& cola) {
    if (const std::optional<char> letra = cards::via_propuesta(cola))
        for (int k = 1; k < static_cast<int>(std::size(VIAS)); ++k)
            if (VIAS[k].letra == *letra) return k;
    return 0;
}

}  // namespace

QString pregunta_marcar(std::size_t n_qsos) {
    return QStringLiteral("¿Marcar estas %1 QSOs como enviadas?").arg(qs(cards::con_miles(n_qsos)));
}

// `dialogos` is captured by reference and used after this function returns, so it must outlive the
// window. `marcado` may be empty; it is called only after the log itself has been marked, not
// after writing a separate ADIF.
QDialog* preguntar_marcar_enviadas(QWidget* ventana, comun::Dialogos& dialogos,
                                   std::shared_ptr<TrabajoTerminado> hecho,
                                   std::function<void()> marcado) {
    const std::size_t n = cards::qsos_enviadas(hecho->resultado).size();

    auto* dialogo = new QDialog(ventana);
    dialogo->setObjectName(QStringLiteral("dialogo_marcar"));
    dialogo->setWindowTitle(QLatin1String(TITULO_MARCAR));
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    // Blocks the parent window while the question is open, without stopping the event loop as exec
    // would.
    dialogo->setWindowModality(Qt::WindowModal);
    auto* capas = new QVBoxLayout(dialogo);

    // The bundles, for the bureau, when the cards went out in its order.
    if (hecho->trabajo.cola.orden != cards::OrdenQsl::indicativo) {
        auto* resumen = new QPlainTextEdit(qs(cards::resumen_texto(hecho->resultado.paquetes)), dialogo);
        resumen->setObjectName(QStringLiteral("resumen_buro"));
        resumen->setReadOnly(true);
        resumen->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        resumen->setMinimumSize(360, 160);
        capas->addWidget(resumen);
    }

    auto* pregunta = new QLabel(pregunta_marcar(n) + QStringLiteral(
                                    "\nSe escribe QSL_SENT Y y QSLSDATE con la fecha de hoy (UTC)."),
                                dialogo);
    pregunta->setObjectName(QStringLiteral("marcar_pregunta"));
    capas->addWidget(pregunta);

    auto* fila_via = new QHBoxLayout;
    fila_via->addWidget(new QLabel(QStringLiteral("QSL_SENT_VIA:"), dialogo));
    auto* via = new QComboBox(dialogo);
    via->setObjectName(QStringLiteral("marcar_via_combo"));
    for (const ViaMarca& v : VIAS) via->addItem(QString::fromUtf8(v.etiqueta));
    via->setCurrentIndex(via_inicial(hecho->trabajo.cola));
    fila_via->addWidget(via);
    fila_via->addStretch(1);
    capas->addLayout(fila_via);

    auto* botones = new QHBoxLayout;
    auto* aparte = new QPushButton(QStringLiteral("ADIF aparte…"), dialogo);
    aparte->setObjectName(QStringLiteral("marcar_adif_btn"));
    auto* en_log = new QPushButton(QStringLiteral("En el propio log"), dialogo);
    en_log->setObjectName(QStringLiteral("marcar_log_btn"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), dialogo);
    cancelar->setObjectName(QStringLiteral("marcar_cancelar_btn"));
    botones->addWidget(aparte);
    botones->addWidget(en_log);
    botones->addStretch(1);
    botones->addWidget(cancelar);
    capas->addLayout(botones);
    // ADX and UTF-16 logs are not marked in place; the ADIF apart works for them.
    if (!hecho->trabajo.no_marcable.empty()) {
        en_log->setEnabled(false);
        en_log->setToolTip(qs(hecho->trabajo.no_marcable));
    }

    // Evaluated on each click, so it takes the route selected at that moment and the UTC date of
    // that moment, even if the window was open past midnight. Letter 0 becomes no route at all.
    const auto marca = [via] {
        const char letra = VIAS[via->currentIndex()].letra;
        return cards::MarcaEnviada{cards::fecha_utc(), letra ? std::optional<char>(letra) : std::nullopt};
    };

    QObject::connect(aparte, &QPushButton::clicked, dialogo, [=, &dialogos] {
        comun::sin_escapar(&dialogos, "Guardar el ADIF de tarjetas enviadas", [&] {
            const std::filesystem::path& log = hecho->trabajo.ruta_log;
            const auto elegido = dialogos.guardar_archivo(
                "Guardar ADIF de tarjetas enviadas", cards::ruta_a_utf8(log.parent_path()), ".adi",
                {{"Archivos ADIF", "*.adi"}, {"Todos los archivos", "*.*"}});
            // Cancelling the file choice returns to the question, which stays open.
            if (!elegido || elegido->empty()) return;
            const std::filesystem::path ruta = cards::ruta_desde_utf8(*elegido);
            std::error_code ec;
            // Compares the files themselves and not their spelling, so a link or another path to
            // the log is caught too. For a new file that does not exist yet the call gives false
            // through `ec` instead of throwing, and the writing goes ahead.
            if (std::filesystem::equivalent(ruta, log, ec)) {
                dialogos.error("No se pudo escribir",
                               "El ADIF de tarjetas enviadas no puede sustituir al log. Elige otro nombre.");
                return;
            }
            try {
                cards::escribir_enviadas(hecho->trabajo, hecho->resultado, ruta, marca());
            } catch (const std::exception& e) {
                dialogos.error("No se pudo escribir", std::string("No se pudo escribir el ADIF de tarjetas enviadas '") +
                                                          nativa(ruta) + "': " + e.what());
                return;
            }
            dialogos.info(TITULO_MARCAR, "Se ha guardado el ADIF con las " + cards::con_miles(n) +
                                             " QSOs enviadas en '" + nativa(ruta) +
                                             "'. Impórtalo en tu programa de log para marcarlas.");
            // Reached only after a successful write. The log is unchanged at this point, so
            // `marcado` is not called.
            dialogo->close();
        });
    });
    QObject::connect(en_log, &QPushButton::clicked, dialogo, [=, &dialogos] {
        comun::sin_escapar(&dialogos, "Marcar el log", [&] {
            try {
                // The result brings the number of records marked and the path of the copy kept of
                // the earlier log, both shown to the user.
                const cards::LogMarcado hecho_log = cards::marcar_enviadas(hecho->trabajo, hecho->resultado, marca());
                dialogos.info(TITULO_MARCAR, "Se han marcado " + cards::con_miles(hecho_log.registros) +
                                                 " QSOs como enviadas en el log '" + nativa(hecho->trabajo.ruta_log) +
                                                 "'. El log anterior está guardado en '" + nativa(hecho_log.copia) + "'.");
                // Closing only schedules the deletion of the window, so this handler and its
                // captured `marcado` are still alive on the next line.
                dialogo->close();
                if (marcado) marcado();
            } catch (const cards::ErrorMarca& e) {
                dialogos.error("No se pudo marcar el log", e.what());
            }
        });
    });
    QObject::connect(cancelar, &QPushButton::clicked, dialogo, &QDialog::reject);
    // Returns at once; the answer arrives later through the buttons. The pointer handed back is
    // valid only until the window closes, since it deletes itself.
    dialogo->open();
    return dialogo;
}

}  // namespace app
