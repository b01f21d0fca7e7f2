/*
 * Builds the window where a print job's paper, labels, marks, duplex edge and calibration are
 * chosen, and keeps it consistent while the user edits. Changes in the choice widgets all run one
 * handler, actualizar, which reads the widgets through eleccion, asks the cards library for a
 * layout, and passes the result to the summary, the miniature and the Aceptar button. The handlers
 * share an Estado that holds the context and the last good layout. The saved choice is loaded into
 * the widgets before any signal is connected, so filling them causes one refresh rather than many.
 * The choice is written to the settings only on Aceptar, while the calibration editor saves its
 * calibrations separately.
 */
#include "dialogo_hoja.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

#include "dialogo_calibracion.h"
#include "hoja/dibujo_hojas.h"
#include "hoja/eleccion_impresion.h"
#include "hoja/hoja.h"
#include "miniatura_hoja.h"
#include "sistema/rutas.h"
#include "dialogos.h"
#include "textos_qt.h"

namespace app {

using comun::qs;

namespace {

const QString TITULO = QStringLiteral("Hoja e impresión");
const QString UNA_POR_PAGINA = QStringLiteral("Una tarjeta por página");
// This text also works as a key: eleccion and actualizar compare the current text of the paper
// list with it to know that the millimetre boxes count, so it must differ from the name of each
// listed paper.
const QString OTRO_TAMANO = QStringLiteral("Otro tamaño (mm)");
const QString SIN_ETIQUETAS = QStringLiteral("Ninguna (papel en blanco)");
const QString SIN_CALIBRACION = QStringLiteral("Sin calibración");
const QString AYUDA_DUPLEX =
    QStringLiteral("Con una plantilla con reverso, cada hoja de anversos va seguida de la hoja de sus reversos, "
                   "colocados para que cada reverso quede detrás de su anverso al imprimir a doble cara. Elija "
                   "el borde por el que su impresora voltea la hoja (normalmente el largo).");

}  // namespace

// The handlers capture the widget pointers by value. The widgets are children of the dialog and
// the connections have the dialog as context, so widgets and handlers end together.
QDialog* crear_dialogo_hoja(QWidget* padre, const ContextoDialogoHoja& contexto) {
    auto* d = new QDialog(padre);
    d->setObjectName(QStringLiteral("dialogo_hoja"));
    d->setWindowTitle(TITULO);
    d->setAttribute(Qt::WA_DeleteOnClose);

    // The window's state, shared by its handlers.
    struct Estado {
        // A copy, so the caller's struct may go away once the dialog is built. The settings and
        // dialogos pointers inside it are not owned and must outlive the window.
        ContextoDialogoHoja contexto;
        // The layout of the current choice. Empty with one card per page and when the choice
        // cannot be laid out; the test sheet and the calibration editor take their paper size from
        // it.
        std::optional<cards::DisposicionHoja> disposicion;
        // True while actualizar runs. It changes widgets whose signals call it again, and this
        // stops the nested call.
        bool actualizando = false;
    };
    // Shared because the handlers run after this function has returned; each one that needs the
    // state holds a reference to it.
    auto estado = std::make_shared<Estado>();
    estado->contexto = contexto;
    // Must not be null: the saved choice and the calibrations are read while the dialog is being
    // built.
    QSettings* ajustes = contexto.ajustes;

    // The row order matters: row 0 is one card per page, the named papers start at row 1 and the
    // typed size comes last. Other code tests for an index above 0 to mean a sheet.
    auto* papel = new QComboBox(d);
    papel->setObjectName(QStringLiteral("hoja_papel_combo"));
    papel->addItem(UNA_POR_PAGINA);
    for (const cards::Papel& p : cards::papeles_con_nombre()) papel->addItem(qs(p.nombre));
    papel->addItem(OTRO_TAMANO);
    auto* ancho = caja_mm("hoja_ancho_spin", 20, 2000, d);
    auto* alto = caja_mm("hoja_alto_spin", 20, 2000, d);
    auto* medida = new QHBoxLayout;
    medida->addWidget(ancho);
    medida->addWidget(new QLabel(QStringLiteral("×"), d));
    medida->addWidget(alto);
    // The index is cast straight to cards::Orientacion and back, so the entries must keep the
    // order of that enum. The lists of marks and duplex edges below depend on their enums in the
    // same way.
    auto* orientacion = new QComboBox(d);
    orientacion->setObjectName(QStringLiteral("hoja_orientacion_combo"));
    orientacion->addItems({QStringLiteral("Automática"), QStringLiteral("Vertical"), QStringLiteral("Horizontal")});
    auto* margen = caja_mm("hoja_margen_spin", 0, 100, d);
    auto* separacion = caja_mm("hoja_separacion_spin", 0, 100, d);
    auto* etiquetas = new QComboBox(d);
    etiquetas->setObjectName(QStringLiteral("hoja_etiquetas_combo"));
    // The item data carries the id of the labels, and an empty id means plain paper. The handlers
    // look at this data and not at the text shown.
    etiquetas->addItem(SIN_ETIQUETAS, QString());
    for (const cards::EntradaEtiquetas& e : contexto.existencias)
        etiquetas->addItem(qs(cards::descripcion_etiquetas(e)), qs(e.id));
    // Sizes the box for about 24 characters instead of its longest entry, so a long label
    // description cannot stretch the whole dialog.
    etiquetas->setMinimumContentsLength(24);
    etiquetas->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* empezar = new QSpinBox(d);
    empezar->setObjectName(QStringLiteral("hoja_empezar_spin"));
    // Only a starting range. actualizar raises the maximum to the number of cards that fit on the
    // sheet.
    empezar->setRange(1, 1);
    auto* marcas = new QComboBox(d);
    marcas->setObjectName(QStringLiteral("hoja_marcas_combo"));
    marcas->addItems({QStringLiteral("Sin marcas"), QStringLiteral("Marcas de corte"), QStringLiteral("Contornos")});
    auto* duplex = new QComboBox(d);
    duplex->setObjectName(QStringLiteral("hoja_duplex_combo"));
    duplex->addItems({QStringLiteral("Borde largo"), QStringLiteral("Borde corto")});
    duplex->setToolTip(AYUDA_DUPLEX);
    auto* calibracion = new QComboBox(d);
    calibracion->setObjectName(QStringLiteral("hoja_calibracion_combo"));
    auto* nueva = new QPushButton(QStringLiteral("Nueva…"), d);
    nueva->setObjectName(QStringLiteral("hoja_calibracion_nueva_boton"));
    auto* editar = new QPushButton(QStringLiteral("Editar…"), d);
    editar->setObjectName(QStringLiteral("hoja_calibracion_editar_boton"));
    auto* prueba = new QPushButton(QStringLiteral("Hoja de prueba…"), d);
    prueba->setObjectName(QStringLiteral("hoja_prueba_boton"));
    prueba->setToolTip(QStringLiteral("Guarda un PDF con reglas y cruces para medir cuánto desplaza y escala "
                                      "tu impresora este papel."));
    prueba->setVisible(contexto.dialogos != nullptr);
    auto* fila_calibracion = new QHBoxLayout;
    fila_calibracion->addWidget(calibracion, 1);
    fila_calibracion->addWidget(nueva);
    fila_calibracion->addWidget(editar);
    fila_calibracion->addWidget(prueba);

    auto* forma = new QFormLayout;
    forma->addRow(QStringLiteral("Papel:"), papel);
    forma->addRow(QStringLiteral("Tamaño:"), medida);
    forma->addRow(QStringLiteral("Orientación:"), orientacion);
    forma->addRow(QStringLiteral("Margen:"), margen);
    forma->addRow(QStringLiteral("Separación:"), separacion);
    forma->addRow(QStringLiteral("Etiquetas:"), etiquetas);
    forma->addRow(QStringLiteral("Empezar en:"), empezar);
    forma->addRow(QStringLiteral("Marcas:"), marcas);
    forma->addRow(QStringLiteral("Dúplex:"), duplex);
    forma->addRow(QStringLiteral("Calibración:"), fila_calibracion);

    auto* miniatura = new MiniaturaHoja(d);
    auto* resumen = new QLabel(d);
    resumen->setObjectName(QStringLiteral("hoja_resumen_label"));
    resumen->setWordWrap(true);
    // With the width fixed, a long message wraps downwards under the miniature instead of widening
    // the window.
    resumen->setFixedWidth(ANCHO_MINIATURA);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    botones->setObjectName(QStringLiteral("hoja_botones"));
    QPushButton* aceptar = botones->button(QDialogButtonBox::Ok);
    aceptar->setText(QStringLiteral("Aceptar"));
    aceptar->setObjectName(QStringLiteral("hoja_aceptar_boton"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));

    auto* derecha = new QVBoxLayout;
    derecha->addWidget(miniatura);
    derecha->addWidget(resumen);
    derecha->addStretch(1);
    auto* fila = new QHBoxLayout;
    fila->addLayout(forma, 1);
    fila->addLayout(derecha);
    auto* columna = new QVBoxLayout(d);
    columna->addLayout(fila);
    columna->addWidget(botones);

    // Rebuilds the list from the settings and selects `elegida`, or row 0 when that name is empty
    // or no longer saved. Signals are blocked because clearing and refilling would run actualizar
    // on a half-built list, so a caller that changes the selection later must call actualizar
    // itself.
    const auto llenar_calibraciones = [=](const QString& elegida) {
        calibracion->blockSignals(true);
        calibracion->clear();
        calibracion->addItem(SIN_CALIBRACION);
        for (const cards::Calibracion& c : cards::leer_calibraciones(*ajustes)) calibracion->addItem(qs(c.nombre));
        const int i = calibracion->findText(elegida);
        calibracion->setCurrentIndex(i > 0 ? i : 0);
        calibracion->blockSignals(false);
    };

    // The choice the widgets show.
    const auto eleccion = [=] {
        cards::EleccionImpresion e;
        e.etiquetas = etiquetas->currentData().toString().toStdString();
        // Labels imply a sheet even if the paper list stands at one card per page, which happens
        // when their paper is not among the listed names.
        e.en_hoja = papel->currentIndex() > 0 || !e.etiquetas.empty();
        // A typed size travels as text, width and height joined by an x. With row 0 selected there
        // is no paper to name, so A4 fills the field.
        e.papel = papel->currentText() == OTRO_TAMANO
                      ? cards::numero_mm(ancho->value()) + "x" + cards::numero_mm(alto->value())
                      : (papel->currentIndex() > 0 ? papel->currentText().toStdString() : std::string("A4"));
        e.orientacion = static_cast<cards::Orientacion>(orientacion->currentIndex());
        e.margen_mm = margen->value();
        e.separacion_mm = separacion->value();
        e.empezar_en = empezar->value();
        e.marcas = static_cast<cards::Marcas>(marcas->currentIndex());
        e.duplex = static_cast<cards::Duplex>(duplex->currentIndex());
        e.calibracion = calibracion->currentIndex() > 0 ? calibracion->currentText().toStdString() : "";
        return e;
    };

    // Brings the whole window into line with the widgets. The order is: move the paper to that of
    // the labels, read the choice, enable or disable fields, work out the layout, then show it.
    const auto actualizar = [=] {
        if (estado->actualizando) return;
        estado->actualizando = true;
        const bool con_etiquetas = !etiquetas->currentData().toString().isEmpty();
        // Labels fix the paper: the list shows theirs.
        if (con_etiquetas) {
            for (const cards::EntradaEtiquetas& x : estado->contexto.existencias)
                if (qs(x.id) == etiquetas->currentData().toString()) {
                    // The paper has to move before eleccion reads it below, so that the choice
                    // carries the paper of the labels. It stays on that paper if the labels are
                    // later removed.
                    const QSignalBlocker quieto(papel);
                    papel->setCurrentIndex(std::max(0, papel->findText(qs(x.rejilla.papel.nombre))));
                }
        }
        const cards::EleccionImpresion e = eleccion();
        // These fields mean something only on a sheet. The miniature's click handler also relies
        // on the start box being disabled here.
        for (QWidget* w : {static_cast<QWidget*>(empezar),
                           static_cast<QWidget*>(marcas), static_cast<QWidget*>(calibracion),
                           static_cast<QWidget*>(nueva)})
            w->setEnabled(e.en_hoja);
        editar->setEnabled(e.en_hoja && calibracion->currentIndex() > 0);
        duplex->setEnabled(e.en_hoja && estado->contexto.reverso);
        papel->setEnabled(!con_etiquetas);
        for (QWidget* w : {static_cast<QWidget*>(orientacion), static_cast<QWidget*>(margen),
                           static_cast<QWidget*>(separacion)})
            w->setEnabled(e.en_hoja && !con_etiquetas);
        // The boxes can be edited only for a typed size. For a named paper they keep their last
        // values, which eleccion then ignores.
        ancho->setEnabled(e.en_hoja && !con_etiquetas && papel->currentText() == OTRO_TAMANO);
        alto->setEnabled(ancho->isEnabled());

        // Cleared first, so that a choice that fails below leaves no earlier layout for the test
        // sheet or the miniature to use.
        estado->disposicion.reset();
        QString texto;
        bool valida = true;
        if (!e.en_hoja) {
            texto = QStringLiteral("Cada tarjeta en una página de su propio tamaño.");
        } else {
            const ContextoDialogoHoja& c = estado->contexto;
            const double tw = c.tarjeta_ancho_mm.value_or(TARJETA_SUPUESTA_ANCHO_MM);
            const double th = c.tarjeta_alto_mm.value_or(TARJETA_SUPUESTA_ALTO_MM);
            try {
                // The start left over from another paper may be too high for the new grid, so the
                // choice is resolved from position 1 and the real start is put back once the grid
                // is known.
                cards::EleccionImpresion desde_uno = e;
                desde_uno.empezar_en = 1;  // the start is checked against the grid below
                cards::ImpresionResuelta r = cards::resolver_eleccion(desde_uno, c.existencias, *ajustes);
                cards::DisposicionHoja h = cards::disponer_hoja(r.hoja, tw, th);
                // Lowering the maximum also lowers the value. With the start at 10 and a new grid
                // of 8 per sheet, the box drops to 8, its signal is swallowed by the guard, and
                // the next line reads 8.
                empezar->setMaximum(h.por_hoja());
                h.empezar_en = empezar->value();
                texto = QStringLiteral("%1 por hoja (%2 × %3, %4).")
                            .arg(h.por_hoja())
                            .arg(h.columnas)
                            .arg(h.filas)
                            .arg(h.horizontal ? QStringLiteral("horizontal") : QStringLiteral("vertical"));
                if (!c.tarjeta_ancho_mm)
                    texto += QStringLiteral(" Tarjetas de %1, a falta de plantilla.")
                                 .arg(qs(cards::medida_mm(tw, th)));
                if (c.tarjetas)
                    texto += QStringLiteral(" %1 tarjetas: %2 hojas.")
                                 .arg(*c.tarjetas)
                                 .arg(h.hojas_para(*c.tarjetas));
                if (c.reverso)
                    texto += e.duplex == cards::Duplex::borde_corto
                                 ? QStringLiteral(" Con reverso: a doble cara, volteando por el borde corto.")
                                 : QStringLiteral(" Con reverso: a doble cara, volteando por el borde largo.");
                // A warning only extends the summary. The choice stays valid and can be accepted,
                // unlike the error caught below.
                if (h.aviso) texto += QLatin1Char(' ') + qs(*h.aviso);
                estado->disposicion = h;
            } catch (const cards::ErrorHoja& error) {
                // The reason goes into the summary in red and Aceptar is disabled. The layout is
                // still empty, so the miniature gets none and the test sheet button is off.
                texto = QString::fromUtf8(error.what());
                valida = false;
            }
        }
        resumen->setText(texto);
        resumen->setStyleSheet(valida ? QString() : QStringLiteral("color: #ff0039;"));
        aceptar->setEnabled(valida);
        prueba->setEnabled(estado->disposicion.has_value());
        miniatura->mostrar(estado->disposicion, estado->contexto.tarjetas, e.en_hoja ? QString() : UNA_POR_PAGINA);
        estado->actualizando = false;
    };

    // Slots are numbered from 0 and the start from 1, so a click on slot 4 starts at 5. Setting
    // the value triggers the refresh through the box's own signal.
    miniatura->hueco_pulsado = [=](int hueco) {
        if (empezar->isEnabled()) empezar->setValue(hueco + 1);
    };

    // The last choice, or one card per page for a new user.
    const cards::EleccionImpresion guardada = cards::leer_eleccion(*ajustes);
    llenar_calibraciones(qs(guardada.calibracion));
    {
        // A paper saved by any of its names ("Letter") shows as the list names it.
        cards::Papel guardado{"", 210, 297};
        int i = 0;
        if (guardada.en_hoja) {
            try {
                guardado = cards::leer_papel(guardada.papel);
                // A paper whose name is not listed gives -1, which selects the typed-size row
                // below, and the boxes then show its millimetres.
                i = papel->findText(qs(guardado.nombre));
            } catch (const cards::ErrorHoja&) {
                i = 1;  // the first paper of the list
            }
        }
        papel->setCurrentIndex(i >= 0 ? i : papel->findText(OTRO_TAMANO));
        ancho->setValue(guardado.ancho_mm);
        alto->setValue(guardado.alto_mm);
    }
    orientacion->setCurrentIndex(static_cast<int>(guardada.orientacion));
    margen->setValue(guardada.margen_mm);
    separacion->setValue(guardada.separacion_mm);
    // Labels no longer in stock are not found; the -1 becomes row 0, plain paper.
    etiquetas->setCurrentIndex(std::max(0, etiquetas->findData(qs(guardada.etiquetas))));
    marcas->setCurrentIndex(static_cast<int>(guardada.marcas));
    duplex->setCurrentIndex(static_cast<int>(guardada.duplex));
    // The range is still 1 to 1 here, so a saved start of 5 would be cut to 1 without this.
    // actualizar then trims it to the grid.
    empezar->setMaximum(std::max(1, guardada.empezar_en));
    empezar->setValue(guardada.empezar_en);
    actualizar();

    // Connected only after the saved choice is in place. A new field that affects the choice must
    // be added to one of these lists, or the summary and the miniature will lag behind it.
    for (QComboBox* c : {papel, orientacion, etiquetas, marcas, duplex, calibracion})
        QObject::connect(c, &QComboBox::currentIndexChanged, d, actualizar);
    for (QDoubleSpinBox* s : {ancho, alto, margen, separacion})
        QObject::connect(s, &QDoubleSpinBox::valueChanged, d, actualizar);
    QObject::connect(empezar, &QSpinBox::valueChanged, d, actualizar);

    // Opens the editor for the sheet as laid out, already turned, or for upright A4 when there is
    // no layout. Once a calibration is saved, the list is refilled with it selected, and
    // actualizar is called by hand because the refill is silent.
    const auto abrir_calibracion = [=](const cards::Calibracion& inicial) {
        const double w = estado->disposicion ? estado->disposicion->ancho_mm : 210;
        const double h = estado->disposicion ? estado->disposicion->alto_mm : 297;
        QDialog* editor = crear_dialogo_calibracion(d, ajustes, inicial, w, h, [=](const cards::Calibracion& c) {
            llenar_calibraciones(qs(c.nombre));
            actualizar();
        });
        editor->open();
    };
    QObject::connect(nueva, &QPushButton::clicked, d, [=] { abrir_calibracion({}); });
    // The test sheet of the paper as chosen and turned, never calibrated.
    QObject::connect(prueba, &QPushButton::clicked, d, [=] {
        comun::Dialogos* dialogos = estado->contexto.dialogos;
        // Without a layout there is no sheet size to draw the rulers for.
        if (!dialogos || !estado->disposicion) return;
        const auto ruta = dialogos->guardar_archivo("Guardar hoja de prueba de calibración", "", ".pdf",
                                                    {{"Archivo PDF", "*.pdf"}});
        if (!ruta) return;
        try {
            const double w = estado->disposicion->ancho_mm, h = estado->disposicion->alto_mm;
            const std::string nombre = papel->currentText().toStdString();
            // A template with a back side gets the back page to measure too.
            const cards::HojaPrueba reverso =
                cards::hoja_prueba_calibracion(w, h, nombre, cards::PaginaPrueba::reverso);
            cards::escribir_hoja_prueba(cards::hoja_prueba_calibracion(w, h, nombre), *ruta,
                                        estado->contexto.reverso ? &reverso : nullptr);
        } catch (const std::exception& e) {
            dialogos->error("Error PDF", e.what());
            return;
        }
        dialogos->info("Hoja de prueba",
                       "Hoja de prueba guardada en " + cards::ruta_a_utf8(cards::ruta_desde_utf8(*ruta).make_preferred()) +
                           ".\n\nImprímela a tamaño real (100 %, sin «ajustar a la página»), mide las cruces y "
                           "escribe lo medido en «Nueva…».");
    });
    QObject::connect(editar, &QPushButton::clicked, d, [=] {
        // The calibration is looked up again by name, so the editor starts from what is saved now.
        // If the name is gone, the click does nothing.
        if (const auto c = cards::buscar_calibracion(*ajustes, calibracion->currentText().toStdString()))
            abrir_calibracion(*c);
    });
    QObject::connect(botones, &QDialogButtonBox::rejected, d, &QDialog::reject);
    QObject::connect(botones, &QDialogButtonBox::accepted, d, [=] {
        // The choice is read afresh, so it includes a start that actualizar had to lower. It is
        // saved before the window closes; Cancelar skips this and keeps the previous choice.
        cards::guardar_eleccion(*ajustes, eleccion());
        d->accept();
    });
    return d;
}

}  // namespace app
