/*
 * Adds undo and redo to the window as two buttons and two keyboard actions, all four running the
 * same step function. That function closes the active editor, commits pending text and then moves
 * through the document's history; the document's notice of a history change refreshes which
 * buttons are enabled.
 */
#include "paneles_editor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QWidget>

#include "estado_editor.h"
#include "piezas_formulario.h"
#include "tema.h"

namespace editor {

// What is typed but not yet committed becomes a step first, so it is what
// an undo takes back.
void construir_deshacer(EstadoEditor& e, QWidget* barra, QHBoxLayout* fila) {
    auto* deshacer = comun::boton(QStringLiteral("↶ Deshacer"), "deshacer_btn", "secondary", barra);
    auto* rehacer = comun::boton(QStringLiteral("↷ Rehacer"), "rehacer_btn", "secondary", barra);
    deshacer->setToolTip(QStringLiteral("Deshacer (Ctrl+Z)"));
    rehacer->setToolTip(QStringLiteral("Rehacer (Ctrl+Y)"));
    fila->addWidget(deshacer);
    fila->addWidget(rehacer);

    auto* accion_deshacer = new QAction(QStringLiteral("Deshacer"), e.ventana);
    accion_deshacer->setObjectName(QStringLiteral("deshacer_accion"));
    accion_deshacer->setShortcut(QKeySequence::Undo);
    auto* accion_rehacer = new QAction(QStringLiteral("Rehacer"), e.ventana);
    accion_rehacer->setObjectName(QStringLiteral("rehacer_accion"));
    accion_rehacer->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (QAction* a : {accion_deshacer, accion_rehacer}) {
        a->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only for an action that belongs to a widget, and these two are added
        // here to no menu or toolbar.
        e.ventana->addAction(a);
    }
    const auto paso = [&e](bool atras) {
        if (e.destruyendo) return;
        sin_escapar(e, atras ? "Deshacer" : "Rehacer", [&e, atras] {
            // The open editor is closed before the history moves, since the move can replace the
            // values it was editing.
            e.destroy_active_editor();
            e.documento.confirmar();
            if (atras) e.documento.deshacer();
            else e.documento.rehacer();
        });
    };
    // The window is the context object, so the connections end with it; e is held by reference and
    // has to outlive them.
    QObject::connect(accion_deshacer, &QAction::triggered, e.ventana, [paso] { paso(true); });
    QObject::connect(accion_rehacer, &QAction::triggered, e.ventana, [paso] { paso(false); });
    QObject::connect(deshacer, &QPushButton::clicked, e.ventana, [paso] { paso(true); });
    QObject::connect(rehacer, &QPushButton::clicked, e.ventana, [paso] { paso(false); });
    // Text typed but not committed can be undone too; a redo would drop it.
    e.actualizar_deshacer = [&e, deshacer, rehacer] {
        const bool pendiente = e.documento.pendiente();
        // With an empty history and text pending, undo is enabled and redo is not.
        deshacer->setEnabled(e.documento.puede_deshacer() || pendiente);
        rehacer->setEnabled(e.documento.puede_rehacer() && !pendiente);
    };
    e.documento.observar([&e](CambioDocumento cambio) {
        if (!e.destruyendo && cambio == CambioDocumento::historial) e.actualizar_deshacer();
    });
    // No change has been announced yet, so the starting state is set by hand.
    e.actualizar_deshacer();
}

}  // namespace editor
