#pragma once
// Running an action on the GUI thread from any thread.

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <exception>
#include <utility>

namespace comun {

// Runs `accion` on the thread of `receptor` (an object of the GUI thread) and
// waits until it has run. On that thread itself it is called directly: a
// blocking queued call from a thread to itself would never return. An
// exception thrown by `accion` reaches the caller. Returns false when the call
// was dropped because the receiver died or its event loop is gone for good.
template <class Accion>
bool en_hilo_gui(QObject* receptor, Accion&& accion) {
    if (QThread::currentThread() == receptor->thread()) {
        std::forward<Accion>(accion)();
        return true;
    }
    bool hecho = false;
    std::exception_ptr fallo;
    const bool entregado = QMetaObject::invokeMethod(
        receptor,
        [&] {
            try {
                accion();
            } catch (...) {
                fallo = std::current_exception();
            }
            hecho = true;
        },
        Qt::BlockingQueuedConnection);
    if (fallo) std::rethrow_exception(fallo);
    return entregado && hecho;
}

}  // namespace comun
