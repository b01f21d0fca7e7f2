/*
 * Lets the user choose whether field names print and where they go relative to the text. The check
 * box and the two radio buttons are a view of the document: mostrar copies its values into them at
 * the start and after each change, and clicks write back and commit. The position is stored as a
 * word, and is kept when the box is unticked.
 */
#include "paneles_editor.h"

#include <utility>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

#include "estado_editor.h"
#include "piezas_formulario.h"
#include "tema.h"

namespace editor {

void construir_etiquetas(EstadoEditor& e, QGroupBox* frame) {
    auto* g = rejilla_de_tarjeta(frame);
    auto* marca = new QCheckBox(QStringLiteral("Imprimir nombres de campo"), frame);
    marca->setObjectName(QStringLiteral("imprimir_etiquetas_check"));
    marca->setProperty(comun::PROPIEDAD_ROL, QStringLiteral("info"));
    g->addWidget(marca, 0, 0);

    auto* posiciones = new QHBoxLayout;
    posiciones->setSpacing(8);
    auto* arriba = new QRadioButton(QStringLiteral("Encima del texto"), frame);
    arriba->setObjectName(QStringLiteral("posicion_arriba_radio"));
    auto* izquierda = new QRadioButton(QStringLiteral("A la izquierda del texto"), frame);
    izquierda->setObjectName(QStringLiteral("posicion_izquierda_radio"));
    auto* grupo = new QButtonGroup(frame);
    grupo->addButton(arriba);
    grupo->addButton(izquierda);
    posiciones->addWidget(arriba);
    posiciones->addWidget(izquierda);
    posiciones->addStretch(1);
    g->addLayout(posiciones, 1, 0);

    auto mostrar = [&e, marca, arriba, izquierda, grupo] {
        const ValoresPlantilla& v = e.documento.valores();
        marca->setChecked(v.etiquetas);
        // A loaded position other than the two words selects neither button.
        grupo->setExclusive(false);
        // Qt refuses to uncheck the checked button of an exclusive group, so with the group left
        // exclusive an unknown position would keep the earlier button marked.
        arriba->setChecked(v.posicion == QStringLiteral("arriba"));
        izquierda->setChecked(v.posicion == QStringLiteral("izquierda"));
        grupo->setExclusive(true);
    };
    mostrar();
    e.documento.observar([&e, mostrar](CambioDocumento) {
        if (!e.destruyendo) mostrar();
    });

    // A click writes the value and is one committed change.
    QObject::connect(marca, &QCheckBox::clicked, marca, [&e](bool marcada) {
        if (e.destruyendo) return;
        e.documento.editar([marcada](ValoresPlantilla& v) { v.etiquetas = marcada; });
        e.set_changed_and_refresh();
    });
    // The handlers listen to clicked, which setChecked does not emit, so mostrar can set the
    // buttons without writing the document again. Each lambda holds its own copy of the word it
    // stores.
    for (auto [boton_radio, valor] : {std::pair{arriba, QStringLiteral("arriba")},
                                      std::pair{izquierda, QStringLiteral("izquierda")}}) {
        QObject::connect(boton_radio, &QRadioButton::clicked, boton_radio, [&e, valor] {
            if (e.destruyendo) return;
            e.documento.editar([&valor](ValoresPlantilla& v) { v.posicion = valor; });
            e.set_changed_and_refresh();
        });
    }
}

}  // namespace editor
