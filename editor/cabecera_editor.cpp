/*
 * Builds the bar at the top of the editor: the title, the file being worked on, and the buttons to
 * load and save. The buttons hand over to the functions of archivo_plantilla, and the file label
 * follows the document through an observer, so no button updates it directly. The handlers hold
 * the editor's state by reference, so it must outlive them, and they do nothing once `destruyendo`
 * is set.
 */
#include "paneles_editor.h"

#include <filesystem>
#include <optional>
#include <string>

#include <QDir>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "estado_editor.h"
#include "piezas_formulario.h"
#include "archivo_plantilla.h"
#include "editor_ventana.h"
#include "sistema/rutas.h"
#include "tema.h"

namespace editor {

namespace {

constexpr int ALTO_CABECERA = 52;
constexpr char COLOR_CABECERA[] = "#3A6EA5";
constexpr char COLOR_ARCHIVO[] = "#dbe7f3";
constexpr int PUNTOS_TITULO = 15;

std::string utf8(const QString& s) { return s.toStdString(); }

}  // namespace

void construir_cabecera(EstadoEditor& e, QVBoxLayout* columna) {
    auto* cabecera = new QFrame(e.ventana);
    cabecera->setObjectName(QStringLiteral("cabecera_editor"));
    // Selected by object name because QLabel derives from QFrame: a plain QFrame rule would paint
    // the labels inside as well.
    cabecera->setStyleSheet(QStringLiteral("QFrame#cabecera_editor { background-color: %1; }")
                                .arg(QLatin1String(COLOR_CABECERA)));
    cabecera->setFixedHeight(ALTO_CABECERA);
    auto* fila = new QHBoxLayout(cabecera);
    // Each button has 6 px on either side, and the group 12 px from the edge.
    fila->setContentsMargins(16, 8, MARGEN + 6, 8);
    fila->setSpacing(MARGEN);
    auto* titulo = new QLabel(QString::fromUtf8(APP_TITLE), cabecera);
    titulo->setObjectName(QStringLiteral("titulo_label"));
    QFont fuente(QStringLiteral("Segoe UI"), PUNTOS_TITULO);
    fuente.setBold(true);
    titulo->setFont(fuente);
    titulo->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    fila->addWidget(titulo);
    fila->addSpacing(MARGEN);
    auto* archivo = new QLabel(cabecera);
    archivo->setObjectName(QStringLiteral("archivo_label"));
    archivo->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QLatin1String(COLOR_ARCHIVO)));
    archivo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The file the editor works on, the one Save writes to: the file loaded
    // or last saved, as the document tells.
    e.documento.observar([&e, archivo](CambioDocumento cambio) {
        // Other kinds of change do not touch the label, which stays empty until the first
        // `archivo` notice. The text is shortened to fit, and the tooltip has the whole path.
        if (e.destruyendo || cambio != CambioDocumento::archivo) return;
        const QString nativa = QDir::toNativeSeparators(e.documento.ruta());
        archivo->setText(abreviar_ruta(nativa));
        archivo->setToolTip(nativa);
    });
    fila->addWidget(archivo);
    // The stretch takes up the spare width and pushes the buttons to the right edge.
    fila->addStretch(1);
    auto* cargar = comun::boton(QStringLiteral("📂 Cargar"), "cargar_btn", "info", cabecera);
    auto* guardar = comun::boton(QStringLiteral("💾 Guardar"), "guardar_btn", "success", cabecera);
    auto* guardar_como =
        comun::boton(QStringLiteral("📝 Guardar como..."), "guardar_como_btn", "secondary", cabecera);
    fila->addWidget(cargar);
    fila->addWidget(guardar);
    fila->addWidget(guardar_como);
    columna->addWidget(cabecera);

    // Each button is also the context of its own connection, which therefore ends with the button.
    QObject::connect(cargar, &QPushButton::clicked, cargar, [&e] {
        if (!e.destruyendo) sin_escapar(e, "Cargar la plantilla", [&e] { cargar_plantilla_existente(e); });
    });
    QObject::connect(guardar, &QPushButton::clicked, guardar, [&e] {
        if (e.destruyendo) return;
        sin_escapar(e, "Guardar la plantilla", [&e] {
            // No else branch is needed, as a failed save has already shown its dialog. The path is
            // read after the save, so a template saved for the first time shows the file it has
            // just been given.
            if (guardar_plantilla_en(e, std::nullopt))
                e.dialogos->info(TITULO_PLANTILLA, "Plantilla '" + utf8(e.documento.nombre()) + "' guardada en " +
                                                       utf8(QDir::toNativeSeparators(e.documento.ruta())) + ".");
        });
    });
    QObject::connect(guardar_como, &QPushButton::clicked, guardar_como, [&e] {
        if (e.destruyendo) return;
        sin_escapar(e, "Guardar la plantilla como", [&e] {
            const auto elegida = e.dialogos->guardar_archivo(
                "Guardar plantilla como...", carpeta_de_carga(e), ".json",
                tipos_plantilla());
            // Cancelling leaves the name and the file as they were.
            if (!elegida) return;
            const std::filesystem::path ruta = cards::ruta_desde_utf8(*elegida);
            // The template takes the file's name without its last extension: Concurso.json gives
            // "Concurso", and Concurso.2.json gives "Concurso.2". It is set before saving because
            // guardar_plantilla_en reads the name from the document.
            const std::string nuevo = cards::ruta_a_utf8(ruta.stem());
            // The entry keeps the new name also when the save then fails.
            e.documento.fijar_nombre(QString::fromStdString(nuevo));
            if (guardar_plantilla_en(e, ruta))
                e.dialogos->info(TITULO_PLANTILLA, "Plantilla guardada como '" + nuevo + "'.");
        });
    });
}

}  // namespace editor
