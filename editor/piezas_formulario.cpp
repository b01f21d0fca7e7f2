#include "piezas_formulario.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include "estado_editor.h"
#include "filtro_eventos.h"

namespace editor {

namespace {

constexpr char COLOR_CAJA_INVALIDA[] = "#dc2626";

// card: frames one card of the body. The border is the theme's frame of a
// group box. A card that stacks its children keeps the size the grid gives
// it instead of asking for theirs: the preview's canvas asks for a new size
// at every redraw.
QGroupBox* card(QGroupBox* frame, bool apila_hijos) {
    frame->setFlat(false);
    if (apila_hijos) frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return frame;
}

}  // namespace

int ancho_caracteres(const QWidget* w, int caracteres) {
    // Room for the frame and the theme's padding besides the characters.
    return w->fontMetrics().horizontalAdvance(QLatin1Char('0')) * caracteres + 14;
}

QGroupBox* nueva_tarjeta(const QString& titulo, QWidget* padre, bool apila_hijos) {
    return card(new QGroupBox(titulo, padre), apila_hijos);
}

QGridLayout* rejilla_de_tarjeta(QGroupBox* frame) {
    auto* g = new QGridLayout(frame);
    g->setContentsMargins(MARGEN, 8, MARGEN, 8);
    g->setHorizontalSpacing(MARGEN);
    g->setVerticalSpacing(6);
    g->setColumnStretch(1, 1);
    g->setAlignment(Qt::AlignTop);  // a card taller than its rows keeps them at its top
    return g;
}

void enlazar_caja(EstadoEditor& e, QLineEdit* entrada, QString ValoresPlantilla::*valor) {
    const auto escribir = [&e, valor](const QString& texto) {
        if (texto != e.documento.valores().*valor) e.documento.editar([&](ValoresPlantilla& v) { v.*valor = texto; });
    };
    // A user's edit comes before the change of text: the document has the
    // new text before the card is drawn from it.
    QObject::connect(entrada, &QLineEdit::textEdited, entrada, [&e, escribir](const QString& texto) {
        if (e.destruyendo) return;
        escribir(texto);
        e.actualizar_lienzo_vista();
    });
    QObject::connect(entrada, &QLineEdit::textChanged, entrada, escribir);
    e.documento.observar([&e, entrada, valor](CambioDocumento) {
        if (!e.destruyendo && entrada->text() != e.documento.valores().*valor)
            entrada->setText(e.documento.valores().*valor);
    });
}

void confirmar_al_salir(EstadoEditor& e, QLineEdit* entrada) {
    vincular(entrada, [&e](QEvent* ev) {
        if (e.destruyendo) return false;
        if (ev->type() == QEvent::FocusOut) {
            e.set_changed_and_refresh();
        } else if (ev->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent*>(ev)->key();
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) e.set_changed_and_refresh();
        }
        return false;
    });
}

void validar_al_teclear(QLineEdit* entrada, QWidget* marco, const ReglaCaja& regla) {
    const auto validar = [entrada, marco, regla] {
        const auto motivo = motivo_caja(regla, entrada->text());
        marco->setProperty("invalida", motivo.has_value());
        marco->setToolTip(motivo.value_or(QString()));
        marco->setStyleSheet(motivo ? QStringLiteral("%1 { border: 2px solid %2; }")
                                          .arg(QLatin1String(marco->metaObject()->className()),
                                               QLatin1String(COLOR_CAJA_INVALIDA))
                                    : QString());
    };
    QObject::connect(entrada, &QLineEdit::textChanged, marco, validar);
    validar();
}

}  // namespace editor
