/*
 * Shows the saved print choice beside a button that opens the print dialog. The settings are the
 * one source of the choice: the label reads them when the row is built, when the dialog finishes
 * and when `refrescar_fila_hoja` sends it a private event. That event lets other code refresh the
 * row knowing just the window, with no pointer to the row. The dialog's context is gathered anew
 * at each click, so it follows the template and log loaded at that moment.
 */
#include "fila_hoja.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include "cola/agrupar_qsos.h"
#include "dialogo_hoja.h"
#include "filtro_eventos.h"
#include "guardia_eventos.h"
#include "hoja/eleccion_impresion.h"
#include "hoja/existencias_etiquetas.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/plantilla.h"
#include "sistema/rutas.h"
#include "tema.h"
#include "dialogos.h"
#include "textos_qt.h"

namespace app {

namespace {

using comun::qs;

// The loaded template's card size, and the job's cards when the log is read.
void tamano_tarjeta(const std::string& archivo_plantilla,
                    const std::function<std::optional<std::size_t>(long long)>& tarjetas,
                    ContextoDialogoHoja& contexto) {
    // One QSO per card is assumed when there is no template or it cannot be read.
    long long qsos_por_tarjeta = 1;
    // The card count needs the template's group size, so it runs last on each path. Without a
    // `tarjetas` function the context keeps its count as it was.
    const auto contar = [&] {
        if (tarjetas) contexto.tarjetas = tarjetas(qsos_por_tarjeta);
    };
    if (archivo_plantilla.empty()) return contar();
    try {
        // Both readings come before the first assignment, so a template that fails in them leaves
        // the context's default card size untouched.
        const cards::Plantilla plantilla = cards::leer_plantilla(cards::ruta_desde_utf8(archivo_plantilla));
        const cards::PlantillaTarjeta p = cards::leer_plantilla_tarjeta(plantilla);
        contexto.tarjeta_ancho_mm = p.ancho_mm;
        contexto.tarjeta_alto_mm = p.alto_mm;
        contexto.reverso = p.reverso.has_value();
        qsos_por_tarjeta = cards::tamano_grupo(plantilla);
    } catch (const std::exception&) {
        // The job tells what is wrong with it; the miniature shows bureau cards.
    }
    contar();
}

// Sent to the row's label to read the saved choice again.
QEvent::Type evento_refrescar() {
    // registerEventType gives a new number at each call. The static keeps the first one, so the
    // sender and the label's handler compare the same type.
    static const auto tipo = static_cast<QEvent::Type>(QEvent::registerEventType());
    return tipo;
}

// Used both to name the label and to find it again; the two must agree or a refresh finds nothing.
constexpr char NOMBRE_ELECCION[] = "hoja_eleccion_label";

}  // namespace

// Does nothing for a null window or one without the row. sendEvent delivers at once, so the event
// can live on the stack and the label is up to date on return.
void refrescar_fila_hoja(QWidget* ventana) {
    if (!ventana) return;
    if (auto* eleccion = ventana->findChild<QLabel*>(QLatin1String(NOMBRE_ELECCION))) {
        QEvent evento(evento_refrescar());
        QCoreApplication::sendEvent(eleccion, &evento);
    }
}

QString resumen_eleccion(const cards::EleccionImpresion& e) {
    // Without sheets the remaining options do not apply, so they are not told even if they are
    // set.
    if (!e.en_hoja) return QStringLiteral("Una tarjeta por página");
    // A label sheet names itself in place of the paper. The parts that follow are added when they
    // differ from the usual: A4 with cut marks starting at position 5 reads "A4 · marcas de corte
    // · desde la 5", while a start at 1 is left out.
    QString texto = e.etiquetas.empty() ? qs(e.papel) : QStringLiteral("Etiquetas ") + qs(e.etiquetas);
    if (e.marcas == cards::Marcas::corte) texto += QStringLiteral(" · marcas de corte");
    if (e.marcas == cards::Marcas::contornos) texto += QStringLiteral(" · contornos");
    if (e.empezar_en > 1) texto += QStringLiteral(" · desde la %1").arg(e.empezar_en);
    // The long edge is what most duplex printers do: only the other is told.
    if (e.duplex == cards::Duplex::borde_corto) texto += QStringLiteral(" · dúplex por el borde corto");
    if (!e.calibracion.empty()) texto += QStringLiteral(" · calibración «%1»").arg(qs(e.calibracion));
    return texto;
}

QWidget* crear_fila_hoja(QWidget* padre, QWidget* ventana, QSettings* ajustes, comun::Dialogos* dialogos,
                         std::function<std::string()> archivo_plantilla,
                         std::function<std::optional<std::size_t>(long long)> tarjetas) {
    auto* fila = new QWidget(padre);
    fila->setObjectName(QStringLiteral("fila_hoja"));
    auto* capas = new QHBoxLayout(fila);
    capas->setContentsMargins(0, 0, 0, 0);
    capas->setSpacing(8);
    // This stretch and that of `derecha` are both 1, so each takes half of the row.
    capas->addStretch(1);  // the left half stays free

    auto* derecha = new QWidget(fila);
    auto* derecha_capas = new QHBoxLayout(derecha);
    derecha_capas->setContentsMargins(0, 0, 0, 0);
    derecha_capas->setSpacing(8);
    auto* boton = new QPushButton(QStringLiteral("\U0001F5A8\uFE0F Hoja e impresión…"), derecha);
    boton->setObjectName(QStringLiteral("boton_hoja"));
    boton->setProperty(comun::PROPIEDAD_ROL, QStringLiteral("secondary"));
    auto* eleccion = new QLabel(derecha);
    eleccion->setObjectName(QLatin1String(NOMBRE_ELECCION));
    eleccion->setMinimumWidth(1);  // a long choice is cut, the window keeps its size
    // Ignored keeps the text's length out of the layout, so the label takes the width left over
    // whatever it says.
    eleccion->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    derecha_capas->addWidget(boton);
    derecha_capas->addWidget(eleccion, 1);
    capas->addWidget(derecha, 1);

    // The whole choice is the tooltip; the label shows what fits of it.
    auto recortar = [eleccion] {
        // Cuts from the tooltip and not from the label's own text, which may already be cut; that
        // way a wider window brings the words back. The width is held to at least 1 for a label
        // with no size yet.
        eleccion->setText(eleccion->fontMetrics().elidedText(eleccion->toolTip(), Qt::ElideRight,
                                                             std::max(1, eleccion->width())));
    };
    auto mostrar = [ajustes, eleccion, recortar] {
        // Without settings the default choice is shown.
        const cards::EleccionImpresion e = ajustes ? cards::leer_eleccion(*ajustes) : cards::EleccionImpresion{};
        // The tooltip must be set first, as `recortar` takes its text from it.
        eleccion->setToolTip(resumen_eleccion(e));
        recortar();
    };
    mostrar();
    editor::vincular(eleccion, [recortar, mostrar](QEvent* ev) {
        // A resize cuts the stored text again without reading the settings, and the event is not
        // reported as handled.
        if (ev->type() == QEvent::Resize) recortar();
        if (ev->type() != evento_refrescar()) return false;
        mostrar();
        return true;
    });
    boton->setEnabled(ajustes != nullptr);

    QObject::connect(boton, &QPushButton::clicked, fila, [=] {
        comun::sin_escapar(dialogos, "Abrir la hoja e impresión", [&] {
            ContextoDialogoHoja contexto;
            contexto.ajustes = ajustes;
            contexto.dialogos = dialogos;
            // This failure has its own handler so that, after the notice, the dialog still opens.
            try {
                contexto.existencias = cards::cargar_existencias_programa();
            } catch (const std::exception& e) {
                // Plain paper still works without the table.
                dialogos->aviso("Etiquetas", e.what());
            }
            tamano_tarjeta(archivo_plantilla(), tarjetas, contexto);
            QDialog* d = crear_dialogo_hoja(ventana, contexto);
            // `finished` comes for accepting and for cancelling alike, and the label reads the
            // settings again in both cases. It has to be a connection because open() returns at
            // once, with the dialog still on screen.
            QObject::connect(d, &QDialog::finished, fila, mostrar);
            d->open();
        });
    });
    return fila;
}

}  // namespace app
