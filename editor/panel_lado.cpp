/*
 * Puts a two-button switch on a card's title line to choose which side of the card is shown. The
 * switch is a child of the group box but outside its layout, so colocar works out its position and
 * an event hook repeats that when the card's size, style or font changes. A click asks the
 * document to change sides, and the observer marks the button of the side the document reports.
 */
#include "paneles_editor.h"

#include <algorithm>
#include <array>

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include "estado_editor.h"
#include "filtro_eventos.h"
#include "tema.h"

namespace editor {

namespace {

// The switch sits on the card's title line, at its right end, never over the
// title: the rows below keep the room they had.
constexpr int MARGEN_DERECHO = 8;
constexpr int HUECO_TITULO = 6;
constexpr int PUNTOS_SELECTOR = 9;
constexpr char COLOR_BORDE[] = "#ced4da";
constexpr char COLOR_ENCIMA[] = "#e9f1fb";

struct Boton {
    const char* texto;
    const char* nombre;
    const char* ayuda;
    Lado lado;
};
constexpr std::array<Boton, 2> BOTONES = {{
    {TEXTO_ANVERSO, "anverso_btn", "Muestra y edita el anverso de la tarjeta", Lado::anverso},
    {TEXTO_REVERSO, "reverso_btn", "Muestra y edita el reverso de la tarjeta", Lado::reverso},
}};

// The box of the card's title, as the style draws it.
QRect caja_titulo(const QGroupBox* tarjeta) {
    // QGroupBox::initStyleOption is protected, so the option is filled by hand with what the style
    // needs to place the label.
    QStyleOptionGroupBox opcion;
    opcion.initFrom(tarjeta);
    opcion.text = tarjeta->title();
    opcion.lineWidth = 1;
    opcion.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    return tarjeta->style()->subControlRect(QStyle::CC_GroupBox, &opcion, QStyle::SC_GroupBoxLabel, tarjeta);
}

void colocar(const QGroupBox* tarjeta, QWidget* selector) {
    const QSize tamano = selector->sizeHint();
    const QRect titulo = caja_titulo(tarjeta);
    // Right-aligned unless that would cover the title. With a title ending at 100 and a switch 120
    // wide, a card of 400 gives max(106, 272) = 272, and one of 200 gives max(106, 72) = 106,
    // where keeping clear of the title wins over the margin.
    const int x = std::max(titulo.right() + HUECO_TITULO, tarjeta->width() - MARGEN_DERECHO - tamano.width());
    // Centred on the title; a switch too tall for that is stopped at the card's top edge instead
    // of getting a negative y.
    const int y = std::max(0, titulo.center().y() - tamano.height() / 2);
    selector->setGeometry(QRect(QPoint(x, y), tamano));
}

}  // namespace

void construir_selector_lado(EstadoEditor& e, QGroupBox* tarjeta) {
    auto* selector = new QWidget(tarjeta);
    selector->setObjectName(QStringLiteral("lado_selector"));
    QFont fuente = selector->font();
    fuente.setPointSize(PUNTOS_SELECTOR);
    selector->setFont(fuente);
    // Two halves of one control: the side shown is filled.
    selector->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; padding: 2px 7px; }\n"
                       "QPushButton:hover:!checked { background-color: %4; }\n"
                       "QPushButton:checked { background-color: %5; color: #ffffff; border-color: %5; }\n")
            .arg(QLatin1String(comun::cosmo::FONDO), QLatin1String(comun::cosmo::TEXTO), QLatin1String(COLOR_BORDE),
                 QLatin1String(COLOR_ENCIMA), QLatin1String(comun::cosmo::PRIMARY)));
    auto* fila = new QHBoxLayout(selector);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    auto* grupo = new QButtonGroup(selector);
    grupo->setExclusive(true);
    for (const Boton& b : BOTONES) {
        auto* boton = new QPushButton(QString::fromUtf8(b.texto), selector);
        boton->setObjectName(QLatin1String(b.nombre));
        boton->setToolTip(QString::fromUtf8(b.ayuda));
        boton->setCheckable(true);
        boton->setChecked(b.lado == e.documento.lado());
        // The side's own number serves as the button id, so the click handler and the observer
        // turn one into the other with a cast.
        grupo->addButton(boton, static_cast<int>(b.lado));
        fila->addWidget(boton);
    }

    QObject::connect(grupo, &QButtonGroup::idClicked, selector, [&e](int id) {
        if (e.destruyendo) return;
        sin_escapar(e, "Cambiar de lado de la tarjeta", [&e, id] { e.documento.mostrar_lado(static_cast<Lado>(id)); });
    });
    // The side shown changes also by an undo, a redo or Load.
    e.documento.observar([&e, grupo](CambioDocumento cambio) {
        if (e.destruyendo || cambio != CambioDocumento::lado) return;
        // setChecked does not emit idClicked, so following an undo here does not ask for the side
        // again.
        if (QAbstractButton* b = grupo->button(static_cast<int>(e.documento.lado()))) b->setChecked(true);
    });

    vincular(tarjeta, [tarjeta, selector](QEvent* ev) {
        if (ev->type() == QEvent::Resize || ev->type() == QEvent::StyleChange || ev->type() == QEvent::FontChange)
            colocar(tarjeta, selector);
        return false;
    });
    // The first placement is made here, as the hook acts on later events; raise() then puts the
    // switch above siblings created before it.
    colocar(tarjeta, selector);
    selector->raise();
}

}  // namespace editor
