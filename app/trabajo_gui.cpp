#include "trabajo_gui.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <utility>

#include "consola.h"
#include "renderer.h"
#include "trabajo.h"

namespace app {

namespace {

constexpr int LARGO_BARRA = 300;

// What the worker owns: the job's data lives as long as the worker, even when
// the windows around it are gone.
struct EstadoTrabajo {
    cards::TrabajoPdf trabajo;
    cards::OpcionesTrabajo opciones;
    // Written by the worker before it ends; `resultado` only counts when
    // the worker got to the end.
    cards::ResultadoTrabajo resultado;
    bool terminado = false;
};

}  // namespace

void RegistroTrabajos::anotar(QThread* hilo) {
    std::erase_if(hilos_, [](const QPointer<QThread>& h) { return h.isNull(); });
    hilos_.emplace_back(hilo);
}

bool RegistroTrabajos::hay_en_curso() {
    bool alguno = false;
    for (const auto& hilo : hilos_) {
        if (!hilo) continue;
        if (hilo->isFinished())
            hilo->wait();
        else
            alguno = true;
    }
    return alguno;
}

QWidget* crear_ventana_progreso(QWidget* ventana) {
    // A window of its own, not a QDialog: Escape must not close it.
    auto* progreso = new QWidget(ventana, Qt::Dialog);
    progreso->setObjectName(QStringLiteral("progreso_pdf"));
    progreso->setWindowTitle(QStringLiteral("Generando PDF..."));
    progreso->setWindowModality(Qt::ApplicationModal);
    progreso->setFixedSize(ANCHO_PROGRESO, ALTO_PROGRESO);
    const QRect interior = ventana->geometry();
    progreso->move(interior.x() + (interior.width() - ANCHO_PROGRESO) / 2,
                   interior.y() + BAJADA_PROGRESO);

    auto* capas = new QVBoxLayout(progreso);
    capas->setContentsMargins(12, 15, 12, 0);
    capas->setSpacing(0);
    auto* texto =
        new QLabel(QStringLiteral("Creando tarjetas QSL, por favor espera..."), progreso);
    texto->setObjectName(QStringLiteral("progreso_texto"));
    capas->addWidget(texto);
    capas->addSpacing(8);
    // An empty range makes the bar indeterminate; the style animates it.
    auto* barra = new QProgressBar(progreso);
    barra->setObjectName(QStringLiteral("progreso_barra"));
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    barra->setFixedWidth(LARGO_BARRA);
    capas->addWidget(barra, 0, Qt::AlignHCenter);
    capas->addSpacing(12);
    capas->addStretch(1);
    return progreso;
}

QWidget* generar_pdf_desde_paths(QWidget* ventana, const EntornoTrabajo& entorno,
                                 const std::string& adif_path, const std::string& template_path,
                                 const std::optional<std::string>& output_pdf,
                                 const std::optional<std::string>& output_dir, bool modo_qsl,
                                 const cards::ColaQsl& cola) {
    auto preparado = cards::preparar_trabajo(adif_path, template_path, output_pdf, output_dir,
                                             modo_qsl, *entorno.dialogos, cola);
    if (!preparado) return nullptr;

    auto estado = std::make_shared<EstadoTrabajo>();
    estado->trabajo = std::move(*preparado);
    estado->opciones.render.pdf_writer_available = entorno.pdf_writer_available;
    estado->opciones.render.fondos = cards::crear_cache_fondos();

    QWidget* progreso = crear_ventana_progreso(ventana);
    progreso->show();

    cards::Dialogos* dialogos = entorno.dialogos;
    cards::Plataforma* plataforma = entorno.plataforma;
    // The worker touches no widget: its dialogs are handed to the GUI thread
    // by the Dialogos it is given.
    QThread* hilo = QThread::create([estado, dialogos, plataforma] {
        sin_fallos(
            "generación de PDF",
            [&] {
                estado->resultado = cards::generar(estado->trabajo, *dialogos, *plataforma, estado->opciones);
                estado->terminado = true;
            },
            [&](const std::string& motivo) { dialogos->error("Error", motivo); });
    });
    hilo->setObjectName(QStringLiteral("trabajo_pdf"));

    // Queued to the GUI thread. If the main window (and with it the progress
    // window) is gone, the connection is gone too and nothing more happens.
    const TrasCompletar tras_completar = entorno.tras_completar;
    QObject::connect(hilo, &QThread::finished, progreso, [progreso, estado, dialogos, plataforma, ventana, tras_completar] {
        sin_fallos("fin de la generación", [&] {
            progreso->close();
            if (estado->terminado && estado->resultado.completo()) {
                cards::anunciar_trabajo_completado(estado->trabajo, estado->resultado, *dialogos,
                                                   *plataforma);
                if (tras_completar)
                    tras_completar(ventana, std::make_shared<TrabajoTerminado>(TrabajoTerminado{
                                                std::move(estado->trabajo), std::move(estado->resultado)}));
            }
        });
        progreso->deleteLater();
    });
    QObject::connect(hilo, &QThread::finished, hilo, &QObject::deleteLater);
    if (entorno.registro) entorno.registro->anotar(hilo);
    hilo->start();
    return progreso;
}

}  // namespace app
