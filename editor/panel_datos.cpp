/*
 * Fills the profile card: name, width, height and background image. Text typed in the boxes goes
 * straight into the document, and the document's observers bring back changes made elsewhere. The
 * background has no box of its own; its buttons edit the side shown, and the path label is redrawn
 * by the observer. The boxes and the not-found label are left in e for other code to reach.
 */
#include "paneles_editor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "estado_editor.h"
#include "piezas_formulario.h"
#include "reglas_editor.h"
#include "tema.h"

namespace editor {

namespace {

constexpr char COLOR_FONDO_NO_ENCONTRADO[] = "#b91c1c";
constexpr char TEXTO_FONDO_NO_ENCONTRADO[] = "(no encontrado)";

}  // namespace

void construir_datos_plantilla(EstadoEditor& e, QGroupBox* frame) {
    auto* g = rejilla_de_tarjeta(frame);
    auto* etiqueta_nombre = new QLabel(QStringLiteral("Nombre del perfil:"), frame);
    etiqueta_nombre->setProperty(comun::PROPIEDAD_ROL, QStringLiteral("info"));
    e.caja_nombre = new QLineEdit(frame);
    e.caja_nombre->setObjectName(QStringLiteral("nombre_entry"));
    e.caja_nombre->setMinimumWidth(ancho_caracteres(e.caja_nombre, 28));
    g->addWidget(etiqueta_nombre, 0, 0);
    g->addWidget(e.caja_nombre, 0, 1);

    e.caja_ancho = new QLineEdit(frame);
    e.caja_ancho->setObjectName(QStringLiteral("ancho_entry"));
    e.caja_alto = new QLineEdit(frame);
    e.caja_alto->setObjectName(QStringLiteral("alto_entry"));
    // Row 0 holds the name, so the two size boxes take rows 1 and 2, and the background line below
    // goes in row 3 across both columns.
    int fila = 1;
    for (auto [texto, entrada] : {std::pair{QStringLiteral("Ancho (mm):"), e.caja_ancho},
                                  std::pair{QStringLiteral("Alto (mm):"), e.caja_alto}}) {
        entrada->setFixedWidth(ancho_caracteres(entrada, 10));
        g->addWidget(new QLabel(texto, frame), fila, 0);
        g->addWidget(entrada, fila, 1, Qt::AlignLeft);
        ++fila;
    }

    auto* fondo = new QHBoxLayout;
    fondo->setSpacing(0);
    fondo->addWidget(new QLabel(QStringLiteral("Fondo (Imagen):"), frame));
    fondo->addSpacing(8);
    auto* ruta = new QLabel(frame);
    ruta->setObjectName(QStringLiteral("fondo_label"));
    ruta->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(COLOR_RUTA_FONDO)));
    fondo->addWidget(ruta);
    auto* no_encontrado = new QLabel(QString::fromUtf8(TEXTO_FONDO_NO_ENCONTRADO), frame);
    no_encontrado->setObjectName(QStringLiteral("fondo_no_encontrado_label"));
    no_encontrado->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(COLOR_FONDO_NO_ENCONTRADO)));
    // Hidden until something that holds e makes it visible; building the panel does not check
    // whether the file exists.
    no_encontrado->setVisible(false);
    e.etiqueta_fondo_no_encontrado = no_encontrado;
    fondo->addSpacing(6);
    fondo->addWidget(no_encontrado);
    fondo->addStretch(1);
    auto* buscar = comun::boton(QStringLiteral("🔎 Buscar"), "buscar_fondo_btn", "info", frame);
    auto* quitar = comun::boton(QStringLiteral("Quitar"), "quitar_fondo_btn", "danger", frame);
    fondo->addWidget(buscar);
    fondo->addSpacing(6);
    fondo->addWidget(quitar);
    g->addLayout(fondo, 3, 0, 1, 2);

    // The boxes write the document as they change; the document's values,
    // written elsewhere or replaced whole, show in the boxes.
    QObject::connect(e.caja_nombre, &QLineEdit::textChanged, e.caja_nombre,
                     [&e](const QString& texto) { e.documento.fijar_nombre(texto); });
    enlazar_caja(e, e.caja_ancho, &ValoresPlantilla::ancho);
    enlazar_caja(e, e.caja_alto, &ValoresPlantilla::alto);
    // Setting the name only when it differs ends the round trip: typing fires textChanged,
    // fijar_nombre changes the document, and the observer's call here finds equal texts. It also
    // spares the cursor, which setText would send to the end. Width and height are absent because
    // enlazar_caja observes them itself.
    const auto mostrar = [&e, ruta] {
        const DocumentoPlantilla& doc = e.documento;
        if (e.caja_nombre->text() != doc.nombre()) e.caja_nombre->setText(doc.nombre());
        // The background of the side shown.
        ruta->setText(abreviar_ruta(doc.cara().fondo));
    };
    // Shows the name and path the document already has, since the observer runs on later changes.
    mostrar();
    e.documento.observar([&e, mostrar](CambioDocumento) {
        if (!e.destruyendo) mostrar();
    });

    // seleccionar_fondo, for the side shown: the file is not opened here; the
    // previews and the renderer leave out what they cannot draw.
    QObject::connect(buscar, &QPushButton::clicked, buscar, [&e] {
        if (e.destruyendo) return;
        sin_escapar(e, "Elegir el fondo", [&e] {
            const auto elegida = e.dialogos->abrir_archivo("Selecciona imagen de fondo (JPG/PNG)",
                                                           e.plataforma->carpeta_trabajo(),
                                                           {{"Imagen", "*.jpg *.png"}});
            // A cancelled dialog gives no path; returning here leaves the document and its changed
            // state as they were.
            if (!elegida) return;
            e.documento.editar_cara([&](CaraPlantilla& c) { c.fondo = QString::fromStdString(*elegida); });
            e.set_changed_and_refresh();
        });
    });
    // quitar_fondo: with no background there is nothing to change.
    QObject::connect(quitar, &QPushButton::clicked, quitar, [&e] {
        if (e.destruyendo) return;
        // An empty path is how a side without a background is stored; mostrar then shows an empty
        // label.
        e.documento.editar_cara([](CaraPlantilla& c) { c.fondo.clear(); });
        e.set_changed_and_refresh();
    });
}

}  // namespace editor
