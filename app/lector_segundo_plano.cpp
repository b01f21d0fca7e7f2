/*
 * Reads a log in a thread of its own while the GUI goes on, and reports the outcome through a
 * callback on the GUI thread. Each reading has one shared `EnCurso`, held by the thread and by the
 * closures that follow it; `en_curso_` points to the one still awaited. Cancelling or starting
 * another reading raises the old one's flag and lets go of it without waiting for its thread. When
 * a thread ends, `terminar` compares its reading with `en_curso_` and drops an outcome that is no
 * longer awaited.
 */
#include "lector_segundo_plano.h"

#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <exception>
#include <new>
#include <utility>

namespace app {

namespace {

// The bar runs over a fixed range because QProgressDialog counts in int, while the reading's
// numbers have 64 bits.
constexpr int PASOS_PROGRESO = 1000;
constexpr int CADA_MS = 100;  // how often the progress window follows the reading

}  // namespace

// What the reading thread and the GUI thread share; the thread writes the
// outcome before it ends and the GUI thread reads it after.
struct LectorSegundoPlano::EnCurso {
    // The flag and the two counters are atomic because both threads use them during the reading.
    std::atomic<bool> cancelar{false};
    std::atomic<std::uint64_t> hecho{0};
    std::atomic<std::uint64_t> total{0};
    std::function<void(const ResultadoLectura&)> avisar;
    ResultadoLectura resultado;
    // The progress window is a child of the main window and may be destroyed first; the QPointer
    // then turns null.
    QPointer<QProgressDialog> progreso;
};

LectorSegundoPlano::LectorSegundoPlano(QWidget* ventana, LeerLog leer)
    : QObject(ventana), ventana_(ventana), leer_(std::move(leer)) {}

// Asks the thread to stop but does not wait. The thread's shared part stays alive, and its
// connection to this object ends here, so `terminar` is not called afterwards.
LectorSegundoPlano::~LectorSegundoPlano() {
    if (en_curso_) en_curso_->cancelar = true;
}

void LectorSegundoPlano::leer(const std::filesystem::path& ruta,
                              std::function<void(const ResultadoLectura&)> hecho) {
    // A new reading replaces the one in course, whose callback is then never called.
    if (en_curso_) {
        en_curso_->cancelar = true;
        soltar();
    }
    auto lectura = std::make_shared<EnCurso>();
    lectura->avisar = std::move(hecho);
    en_curso_ = lectura;

    // The thread holds only the shared part: the window may close meanwhile.
    QThread* hilo = QThread::create([lectura, leer = leer_, ruta] {
        cards::ControlLectura control;
        control.progreso = [lectura](std::uint64_t hecho, std::uint64_t total) {
            lectura->hecho = hecho;
            lectura->total = total;
        };
        // The pointer stays valid during the reading because the thread's closure holds `lectura`.
        control.cancelar = &lectura->cancelar;
        ResultadoLectura& r = lectura->resultado;
        // An exception that left the thread's function would end the program, so each outcome is
        // turned into a field of the result. bad_alloc goes before std::exception, its base, which
        // would otherwise catch it.
        try {
            r.log = std::make_shared<const cards::LogLeido>(leer(ruta, control));
        } catch (const cards::LecturaCancelada&) {
            r.cancelada = true;
        } catch (const std::bad_alloc&) {
            r.error = "No hay memoria suficiente.";
        } catch (const std::exception& e) {
            r.error = e.what();
        } catch (...) {
            r.error = "Error desconocido.";
        }
    });
    // This object lives in the GUI thread, so `terminar` runs there and not in the reading thread.
    connect(hilo, &QThread::finished, this, [this, lectura] { terminar(lectura); });
    connect(hilo, &QThread::finished, hilo, &QObject::deleteLater);

    // The progress window shows itself once the reading has lasted a while.
    auto* progreso = new QProgressDialog(QStringLiteral("Leyendo el log…"), QStringLiteral("Cancelar"), 0,
                                         PASOS_PROGRESO, ventana_);
    progreso->setObjectName(QStringLiteral("lectura_progreso"));
    progreso->setWindowTitle(QStringLiteral("Lectura del log"));
    progreso->setWindowModality(Qt::NonModal);
    // Otherwise the window would reset and hide on reaching its maximum, before `terminar` has
    // taken the result.
    progreso->setAutoReset(false);
    progreso->setAutoClose(false);
    progreso->setMinimumDuration(ESPERA_PROGRESO_MS);
    progreso->setValue(0);
    // A child of the progress window, so the polling ends with it.
    auto* reloj = new QTimer(progreso);
    connect(reloj, &QTimer::timeout, progreso, [progreso, lectura] {
        const std::uint64_t total = lectura->total;
        // Until the total is known there is nothing to divide by. After that 3,000 of 12,000 gives
        // 3,000 * 1000 / 12,000 = 250 steps, and the min keeps the bar within its range.
        if (total > 0)
            progreso->setValue(static_cast<int>(std::min<std::uint64_t>(lectura->hecho, total) * PASOS_PROGRESO / total));
    });
    reloj->start(CADA_MS);
    connect(progreso, &QProgressDialog::canceled, this, [this, lectura] {
        // The button of a replaced reading must not cancel the one that took its place.
        if (en_curso_ == lectura) cancelar();
    });
    lectura->progreso = progreso;

    // Started last, with the connections made, so the end of a very short reading is not missed.
    hilo->start();
}

void LectorSegundoPlano::cancelar() {
    if (!en_curso_) return;
    // A copy of the pointer, because `soltar` clears `en_curso_` and the callback is still needed.
    const std::shared_ptr<EnCurso> lectura = en_curso_;
    lectura->cancelar = true;
    soltar();
    ResultadoLectura r;
    r.cancelada = true;
    // The caller is told at once, while the thread may still be running. `en_curso_` is already
    // empty, so the callback can start another reading.
    if (lectura->avisar) lectura->avisar(r);
}

void LectorSegundoPlano::terminar(const std::shared_ptr<EnCurso>& lectura) {
    if (en_curso_ != lectura) return;  // superseded or cancelled: nobody waits for it
    // Let go before the callback, for the same reason as in `cancelar`.
    soltar();
    ResultadoLectura r = std::move(lectura->resultado);
    if (lectura->cancelar) {
        r = {};
        r.cancelada = true;
    }
    if (lectura->avisar) lectura->avisar(r);
}

// The reading in course is no longer followed: its progress window goes.
void LectorSegundoPlano::soltar() {
    if (en_curso_ && en_curso_->progreso) {
        QProgressDialog* progreso = en_curso_->progreso;
        progreso->hide();
        // Deleted later and not here, since this may be running inside the window's own `canceled`
        // signal.
        progreso->deleteLater();
    }
    en_curso_.reset();
}

}  // namespace app
