#include "trabajo_gui.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <utility>
#include <variant>

#include "adif/informe_lectura.h"
#include "consola.h"
#include "fila_hoja.h"
#include "filtro_eventos.h"
#include "hoja/eleccion_impresion.h"
#include "pdf/lienzo.h"
#include "pintor_impresora.h"
#include "presentar_mensaje.h"
#include "sistema/rutas.h"
#include "sistema/texto.h"
#include "tarjetas_imagen.h"
#include "tarjeta/dibujo_tarjetas.h"
#include "trabajo/salidas_trabajo.h"
#include "trabajo/trabajo.h"

namespace app {

namespace {

constexpr int LARGO_BARRA = 300;

// What the worker owns: the job's data lives as long as the worker, even when
// the windows around it are gone.
struct EstadoTrabajo {
    cards::TrabajoPdf trabajo;
    cards::OpcionesTrabajo opciones;
    std::shared_ptr<AvanceTrabajo> avance = std::make_shared<AvanceTrabajo>();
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

QWidget* crear_ventana_progreso(QWidget* ventana, std::shared_ptr<AvanceTrabajo> avance, bool imprime) {
    // A window of its own, not a QDialog: Escape must not close it.
    auto* progreso = new QWidget(ventana, Qt::Dialog);
    progreso->setObjectName(QStringLiteral("progreso_pdf"));
    progreso->setWindowTitle(imprime ? QStringLiteral("Imprimiendo...") : QStringLiteral("Generando PDF..."));
    progreso->setWindowModality(Qt::ApplicationModal);
    progreso->setFixedSize(ANCHO_PROGRESO, ALTO_PROGRESO);
    const QRect interior = ventana->geometry();
    progreso->move(interior.x() + (interior.width() - ANCHO_PROGRESO) / 2,
                   interior.y() + BAJADA_PROGRESO);

    auto* capas = new QVBoxLayout(progreso);
    capas->setContentsMargins(12, 15, 12, 12);
    capas->setSpacing(0);
    auto* texto = new QLabel(imprime ? QStringLiteral("Imprimiendo tarjetas QSL, por favor espera...")
                                     : QStringLiteral("Creando tarjetas QSL, por favor espera..."),
                             progreso);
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
    capas->addStretch(1);

    auto* pie = new QHBoxLayout;
    auto* cuenta = new QLabel(progreso);
    cuenta->setObjectName(QStringLiteral("progreso_cuenta"));
    pie->addWidget(cuenta, 1);
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), progreso);
    cancelar->setObjectName(QStringLiteral("progreso_cancelar"));
    cancelar->setAutoDefault(false);
    pie->addWidget(cancelar);
    capas->addLayout(pie);

    const auto pedir_cancelacion = [avance, texto, cancelar] {
        avance->cancelar = true;
        cancelar->setEnabled(false);
        texto->setText(QStringLiteral("Cancelando tras la tarjeta en curso..."));
    };
    QObject::connect(cancelar, &QPushButton::clicked, progreso, pedir_cancelacion);
    // Closing the window is a cancel too: it goes when the worker has stopped.
    editor::vincular(progreso, [pedir_cancelacion](QEvent* ev) {
        if (ev->type() != QEvent::Close) return false;
        ev->ignore();
        pedir_cancelacion();
        return true;
    });

    // The worker only writes the count; the window reads it at its own pace.
    auto* sondeo = new QTimer(progreso);
    QObject::connect(sondeo, &QTimer::timeout, progreso, [avance, barra, cuenta] {
        const std::size_t total = avance->total;
        if (total == 0) return;
        const std::size_t hechas = avance->hechas;
        barra->setRange(0, static_cast<int>(total));
        barra->setValue(static_cast<int>(hechas));
        cuenta->setText(QString::fromStdString(cards::con_miles(hechas) + " / " + cards::con_miles(total) +
                                               " tarjetas"));
    });
    sondeo->start(INTERVALO_PROGRESO_MS);
    return progreso;
}

namespace {

// Cards on sheets when the print choice says so. False when the choice
// cannot be resolved (the user has been told).
bool poner_hoja(cards::TrabajoPdf& trabajo, const EntornoTrabajo& entorno) {
    if (!entorno.ajustes_impresion) return true;
    try {
        trabajo.hoja = cards::resolver_eleccion_guardada(*entorno.ajustes_impresion);
    } catch (const cards::ErrorHoja& e) {
        entorno.dialogos->error("Hoja no válida", e.what());
        return false;
    }
    return true;
}

// The progress window over `ventana` and the worker that runs the job
// prepared; returns the progress window.
QWidget* lanzar_trabajo(QWidget* ventana, const EntornoTrabajo& entorno, cards::TrabajoPdf trabajo,
                        const std::optional<cards::OpcionesImagen>& imagen = std::nullopt) {
    auto estado = std::make_shared<EstadoTrabajo>();
    const bool imprime = static_cast<bool>(trabajo.impresora);
    estado->trabajo = std::move(trabajo);
    estado->opciones.render.fondos = cards::crear_cache_fondos();
    if (imagen) {
        estado->trabajo.imagenes = imagen->formato;
        estado->opciones.lienzo_imagenes = pintor::fabrica_imagenes(*imagen);
    }
    estado->opciones.cancelar = &estado->avance->cancelar;
    // The worker touches no widget: its messages are handed to the GUI thread
    // by the Dialogos it is given.
    estado->opciones.avisar = [dialogos = entorno.dialogos](const cards::Mensaje& mensaje) {
        comun::presentar(mensaje, *dialogos);
    };
    estado->opciones.progreso = [avance = estado->avance.get()](std::size_t hechas, std::size_t total) {
        avance->hechas = hechas;
        avance->total = total;
    };

    QWidget* progreso = crear_ventana_progreso(ventana, estado->avance, imprime);
    progreso->show();

    comun::Dialogos* dialogos = entorno.dialogos;
    cards::Plataforma* plataforma = entorno.plataforma;
    QThread* hilo = QThread::create([estado, dialogos, plataforma] {
        sin_fallos(
            "generación de PDF",
            [&] {
                estado->resultado = cards::generar(estado->trabajo, *plataforma, estado->opciones);
                estado->terminado = true;
            },
            [&](const std::string& motivo) { dialogos->error("Error", motivo); });
    });
    hilo->setObjectName(QStringLiteral("trabajo_pdf"));

    // Queued to the GUI thread. If the main window (and with it the progress
    // window) is gone, the connection is gone too and nothing more happens.
    const TrasCompletar tras_completar = entorno.tras_completar;
    QSettings* ajustes_impresion = entorno.ajustes_impresion;
    QObject::connect(hilo, &QThread::finished, progreso,
                     [progreso, estado, dialogos, plataforma, ventana, tras_completar, ajustes_impresion] {
        sin_fallos("fin de la generación", [&] {
            progreso->hide();
            // A completed or cancelled job on sheets leaves the next free label
            // as the next job's start.
            if (estado->terminado && ajustes_impresion)
                if (const auto proxima = cards::proxima_etiqueta_trabajo(estado->trabajo, estado->resultado)) {
                    cards::guardar_proxima_etiqueta(*ajustes_impresion, *proxima);
                    refrescar_fila_hoja(ventana);
                }
            if (estado->terminado && estado->resultado.completo()) {
                // A print has nothing to open.
                if (const std::string& salida = cards::salida_trabajo(estado->trabajo); !salida.empty())
                    plataforma->abrir_salida(salida);
                comun::presentar(cards::anuncio_completado(estado->trabajo, estado->resultado), *dialogos);
                if (tras_completar)
                    tras_completar(ventana, std::make_shared<TrabajoTerminado>(TrabajoTerminado{
                                                std::move(estado->trabajo), std::move(estado->resultado)}));
            } else if (estado->terminado && estado->resultado.cancelado) {
                comun::presentar(cards::anuncio_cancelado(estado->trabajo, estado->resultado), *dialogos);
            }
        });
        progreso->deleteLater();
    });
    QObject::connect(hilo, &QThread::finished, hilo, &QObject::deleteLater);
    if (entorno.registro) entorno.registro->anotar(hilo);
    hilo->start();
    return progreso;
}

// A document or per-card files (PDFs, or images when `imagen` is set).
QWidget* iniciar_trabajo(QWidget* ventana, const EntornoTrabajo& entorno, const std::string& ruta_adif,
                         const std::string& ruta_plantilla, const std::optional<std::string>& pdf_salida,
                         const std::optional<std::string>& carpeta_salida, bool modo_qsl, const cards::ColaQsl& cola,
                         std::shared_ptr<const cards::LogLeido> log, const std::optional<cards::OpcionesImagen>& imagen) {
    if (const auto falta = cards::comprobar_archivos(ruta_adif, ruta_plantilla)) {
        comun::presentar(*falta, *entorno.dialogos);
        return nullptr;
    }
    // The document is asked for after the files are found and before the log
    // is read.
    std::optional<std::string> documento = pdf_salida;
    if (!modo_qsl && (!documento || documento->empty())) {
        documento = entorno.dialogos->guardar_archivo(
            "Guardar PDF como", "", ".pdf", {{"Archivos PDF", "*.pdf"}, {"Todos los archivos", "*.*"}});
        if (!documento || documento->empty()) return nullptr;
    }
    // A log read before is copied: its owner keeps it.
    auto preparacion =
        log ? cards::preparar_trabajo(cards::LogLeido(*log), ruta_plantilla, documento, carpeta_salida, modo_qsl, cola)
            : cards::preparar_trabajo(ruta_adif, ruta_plantilla, documento, carpeta_salida, modo_qsl, cola);
    if (const auto* parada = std::get_if<cards::Mensaje>(&preparacion)) {
        comun::presentar(*parada, *entorno.dialogos);
        return nullptr;
    }
    auto* preparado = &std::get<cards::TrabajoPdf>(preparacion);
    // The chosen document must not replace a file the job reads; per-card
    // files are checked one by one as they are written.
    if (!modo_qsl) {
        std::vector<cards::EntradaTrabajo> entradas =
            cards::entradas_trabajo(preparado->ruta_log, preparado->ruta_plantilla);
        for (auto& e : cards::entradas_plantilla(preparado->plantilla, preparado->ruta_plantilla))
            entradas.push_back(std::move(e));
        std::string choque =
            cards::choque_salidas(entradas, {{cards::ruta_desde_utf8(preparado->pdf_salida)}});
        if (!choque.empty()) {
            choque[0] = cards::mayuscula_ascii(choque[0]);
            entorno.dialogos->error("Destino inválido", choque + ".");
            return nullptr;
        }
    }
    if (!modo_qsl && !poner_hoja(*preparado, entorno)) return nullptr;
    return lanzar_trabajo(ventana, entorno, std::move(*preparado), imagen);
}

}  // namespace

QWidget* generar_pdf_desde_paths(QWidget* ventana, const EntornoTrabajo& entorno,
                                 const std::string& ruta_adif, const std::string& ruta_plantilla,
                                 const std::optional<std::string>& pdf_salida,
                                 const std::optional<std::string>& carpeta_salida, bool modo_qsl,
                                 const cards::ColaQsl& cola, std::shared_ptr<const cards::LogLeido> log) {
    return iniciar_trabajo(ventana, entorno, ruta_adif, ruta_plantilla, pdf_salida, carpeta_salida, modo_qsl, cola,
                           std::move(log), std::nullopt);
}

QWidget* generar_imagenes_desde_paths(QWidget* ventana, const EntornoTrabajo& entorno, const std::string& ruta_adif,
                                      const std::string& ruta_plantilla, const std::string& carpeta,
                                      const cards::OpcionesImagen& imagen, const cards::ColaQsl& cola,
                                      std::shared_ptr<const cards::LogLeido> log) {
    return iniciar_trabajo(ventana, entorno, ruta_adif, ruta_plantilla, std::nullopt, carpeta, true, cola,
                           std::move(log), imagen);
}

QWidget* imprimir_desde_paths(QWidget* ventana, const EntornoTrabajo& entorno, const std::string& ruta_adif,
                              const std::string& ruta_plantilla, const cards::ColaQsl& cola,
                              std::shared_ptr<const cards::LogLeido> log) {
    if (const auto falta = cards::comprobar_archivos(ruta_adif, ruta_plantilla)) {
        comun::presentar(*falta, *entorno.dialogos);
        return nullptr;
    }
    auto preparacion = log ? cards::preparar_trabajo(cards::LogLeido(*log), ruta_plantilla, std::nullopt,
                                                     std::nullopt, false, cola)
                           : cards::preparar_trabajo(ruta_adif, ruta_plantilla, std::nullopt, std::nullopt, false, cola);
    if (const auto* parada = std::get_if<cards::Mensaje>(&preparacion)) {
        comun::presentar(*parada, *entorno.dialogos);
        return nullptr;
    }
    auto& preparado = std::get<cards::TrabajoPdf>(preparacion);
    if (!poner_hoja(preparado, entorno)) return nullptr;
    // The printer is chosen once the job can run; it lives as long as the
    // job that prints on it.
    auto impresora = std::make_shared<QPrinter>(QPrinter::HighResolution);
    if (!entorno.dialogos->elegir_impresora(*impresora)) return nullptr;
    preparado.nombre_impresora = comun::nombre_impresora(*impresora);
    preparado.impresora = [impresora](double ancho_pt, double alto_pt) -> std::unique_ptr<cards::Lienzo> {
        return std::make_unique<comun::PintorImpresora>(impresora, ancho_pt, alto_pt);
    };
    return lanzar_trabajo(ventana, entorno, std::move(preparado));
}

}  // namespace app
