#pragma once
// Binds a closure to the events of one widget, the way the editor binds keys,
// focus loss and mouse presses.

#include <functional>
#include <utility>

#include <QObject>

namespace editor {

class FiltroEventos : public QObject {
public:
    FiltroEventos(QObject* vigilado, std::function<bool(QEvent*)> manejador)
        : QObject(vigilado), manejador_(std::move(manejador)) {
        vigilado->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* evento) override { return manejador_(evento); }

private:
    std::function<bool(QEvent*)> manejador_{};
};

// The filter is a child of the widget it watches and goes with it. The
// handler returns true to end the toolkit's own handling of the event.
inline void vincular(QObject* vigilado, std::function<bool(QEvent*)> manejador) {
    new FiltroEventos(vigilado, std::move(manejador));
}

}  // namespace editor
