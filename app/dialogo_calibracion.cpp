/*
 * Builds the dialog that edits one printer calibration and saves it in the settings. The offset
 * and scale boxes hold the values that will be saved; they can be typed in or filled from measures
 * taken on a printed test sheet. Two buttons do that calculation, one for the front and one for
 * the back, and write only into the boxes. Saving collects the boxes into a new calibration,
 * stores it and then tells the caller. Errors of the calculations or the saving appear in one
 * label and leave the dialog open.
 */
#include "dialogo_calibracion.h"

#include <QCheckBox>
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
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <utility>

#include "caja_decimal.h"
#include "hoja/hoja.h"
#include "textos_qt.h"

namespace app {

using comun::qs;

// Serves the percentages too, through sufijo. The box keeps two decimals and holds its value
// within the range, so a number set from code is rounded and limited as well: 60 in a box from -50
// to 50 becomes 50.
QDoubleSpinBox* caja_mm(const char* nombre, double minimo, double maximo, QWidget* padre, const QString& sufijo) {
    auto* s = new editor::CajaDecimal(padre);
    s->setObjectName(QLatin1String(nombre));
    s->setRange(minimo, maximo);
    s->setDecimals(2);
    s->setSingleStep(0.5);
    s->setSuffix(sufijo);
    return s;
}

QString texto_orientacion(const std::optional<cards::Orientacion>& o) {
    if (!o) return QString::fromUtf8(ORIENTACION_SIN_INDICAR);
    return QString::fromUtf8(*o == cards::Orientacion::horizontal ? "horizontal" : "vertical");
}

// Returns the dialog without showing it. It deletes itself when closed, so the caller must not
// keep the pointer past that. The handlers use ajustes later, when a button is pressed, so the
// settings must outlive the dialog. guardada may be empty. The sheet's size must be that of the
// printed test sheet, since the crosses are worked out from it.
QDialog* crear_dialogo_calibracion(QWidget* padre, QSettings* ajustes, const cards::Calibracion& inicial,
                                   double ancho_hoja, double alto_hoja,
                                   std::function<void(const cards::Calibracion&)> guardada) {
    auto* d = new QDialog(padre);
    d->setObjectName(QStringLiteral("dialogo_calibracion"));
    d->setWindowTitle(QStringLiteral("Calibración de la impresora"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* forma = new QFormLayout;
    auto* nombre = new QLineEdit(qs(inicial.nombre), d);
    nombre->setObjectName(QStringLiteral("calibracion_nombre_entry"));
    nombre->setPlaceholderText(QStringLiteral("Mi láser"));
    auto* dx = caja_mm("calibracion_dx_spin", -50, 50, d);
    auto* dy = caja_mm("calibracion_dy_spin", -50, 50, d);
    auto* sx = caja_mm("calibracion_escala_x_spin", 50, 200, d, QStringLiteral(" %"));
    auto* sy = caja_mm("calibracion_escala_y_spin", 50, 200, d, QStringLiteral(" %"));
    // A scale needs finer steps than an offset: 0.1 % over 200 mm is already 0.2 mm.
    for (auto* s : {sx, sy}) s->setSingleStep(0.1);
    dx->setValue(inicial.dx_mm);
    dy->setValue(inicial.dy_mm);
    sx->setValue(inicial.escala_x_pct);
    sy->setValue(inicial.escala_y_pct);
    forma->addRow(QStringLiteral("Nombre:"), nombre);
    forma->addRow(QStringLiteral("Desplazamiento X:"), dx);
    forma->addRow(QStringLiteral("Desplazamiento Y:"), dy);
    forma->addRow(QStringLiteral("Escala X:"), sx);
    forma->addRow(QStringLiteral("Escala Y:"), sy);
    // The orientation of the test sheet it was worked out from: a
    // calibration measured upright may not hold on a turned sheet.
    auto medida_en = std::make_shared<std::optional<cards::Orientacion>>(inicial.orientacion_medida);
    auto* orientacion = new QLabel(texto_orientacion(*medida_en), d);
    orientacion->setObjectName(QStringLiteral("calibracion_orientacion_label"));
    forma->addRow(QStringLiteral("Hoja de prueba medida:"), orientacion);

    // What the user measured on the printed test sheet: the top-left and the
    // bottom-right crosshairs, from the paper's left and top edges.
    const auto hoja = cards::hoja_prueba_calibracion(ancho_hoja, alto_hoja, "");
    // Indexes 0 and 3 are the two opposite corners, the first and last of the crosses. Taking them
    // far apart makes a reading error weigh less in the scale.
    const cards::PuntoMm nominal_a = hoja.cruces[0], nominal_b = hoja.cruces[3];
    auto* medidas = new QGroupBox(QStringLiteral("Desde la hoja de prueba impresa"), d);
    auto* forma_medidas = new QFormLayout(medidas);
    auto fila_medida = [&](const char* nx, const char* ny, cards::PuntoMm nominal) {
        auto* x = caja_mm(nx, 0, 2000, medidas);
        auto* y = caja_mm(ny, 0, 2000, medidas);
        // The boxes start at the nominal position, so a coordinate left alone means the cross was
        // printed where it should be.
        x->setValue(nominal.x);
        y->setValue(nominal.y);
        auto* fila = new QHBoxLayout;
        fila->addWidget(x);
        fila->addWidget(y);
        forma_medidas->addRow(QStringLiteral("Cruz de x %1 · y %2 mm, medida en:")
                                  .arg(qs(cards::numero_mm(nominal.x)), qs(cards::numero_mm(nominal.y))),
                              fila);
        return std::pair{x, y};
    };
    const auto [ax, ay] = fila_medida("calibracion_medida_a_x_spin", "calibracion_medida_a_y_spin", nominal_a);
    const auto [bx, by] = fila_medida("calibracion_medida_b_x_spin", "calibracion_medida_b_y_spin", nominal_b);
    auto* calcular = new QPushButton(QStringLiteral("Calcular desde lo medido"), medidas);
    calcular->setObjectName(QStringLiteral("calibracion_calcular_boton"));
    forma_medidas->addRow(calcular);

    // The back's own offset, for duplex units that shift the back apart; the
    // scale is the front's.
    auto* reverso = new QGroupBox(QStringLiteral("Reverso (impresión a doble cara)"), d);
    auto* forma_reverso = new QFormLayout(reverso);
    auto* explicacion = new QLabel(QString::fromUtf8(DESPLAZAMIENTO_REVERSO_AYUDA), reverso);
    explicacion->setObjectName(QStringLiteral("calibracion_reverso_ayuda_label"));
    explicacion->setWordWrap(true);
    forma_reverso->addRow(explicacion);
    auto* propio = new QCheckBox(QStringLiteral("El reverso tiene su propio desplazamiento"), reverso);
    propio->setObjectName(QStringLiteral("calibracion_reverso_check"));
    propio->setChecked(inicial.desplazamiento_reverso.has_value());
    auto* dxr = caja_mm("calibracion_dx_reverso_spin", -50, 50, reverso);
    auto* dyr = caja_mm("calibracion_dy_reverso_spin", -50, 50, reverso);
    // Without an offset of its own, the back starts from the front's numbers, so ticking the box
    // does not make it jump to zero.
    dxr->setValue(inicial.desplazamiento_reverso.value_or(cards::PuntoMm{inicial.dx_mm, inicial.dy_mm}).x);
    dyr->setValue(inicial.desplazamiento_reverso.value_or(cards::PuntoMm{inicial.dx_mm, inicial.dy_mm}).y);
    auto* rx = caja_mm("calibracion_medida_reverso_x_spin", 0, 2000, reverso);
    auto* ry = caja_mm("calibracion_medida_reverso_y_spin", 0, 2000, reverso);
    // The back is measured with one cross only, which is enough for an offset because the scale is
    // taken from the front.
    rx->setValue(nominal_a.x);
    ry->setValue(nominal_a.y);
    auto* fila_reverso = new QHBoxLayout;
    fila_reverso->addWidget(rx);
    fila_reverso->addWidget(ry);
    auto* calcular_reverso = new QPushButton(QStringLiteral("Calcular el reverso desde lo medido"), reverso);
    calcular_reverso->setObjectName(QStringLiteral("calibracion_calcular_reverso_boton"));
    forma_reverso->addRow(propio);
    forma_reverso->addRow(QStringLiteral("Desplazamiento X del reverso:"), dxr);
    forma_reverso->addRow(QStringLiteral("Desplazamiento Y del reverso:"), dyr);
    forma_reverso->addRow(QStringLiteral("Cruz de x %1 · y %2 mm del reverso, medida en:")
                              .arg(qs(cards::numero_mm(nominal_a.x)), qs(cards::numero_mm(nominal_a.y))),
                          fila_reverso);
    forma_reverso->addRow(calcular_reverso);
    // The pointers are captured by value because the function has returned by the time the signal
    // calls this.
    const auto habilitar_reverso = [=] {
        for (QWidget* w : {static_cast<QWidget*>(dxr), static_cast<QWidget*>(dyr), static_cast<QWidget*>(rx),
                           static_cast<QWidget*>(ry), static_cast<QWidget*>(calcular_reverso)})
            w->setEnabled(propio->isChecked());
    };
    // toggled is emitted only on a change, so the initial state has to be applied by hand.
    habilitar_reverso();
    QObject::connect(propio, &QCheckBox::toggled, d, habilitar_reverso);

    auto* error = new QLabel(d);
    error->setObjectName(QStringLiteral("calibracion_error_label"));
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: #ff0039;"));
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, d);
    botones->setObjectName(QStringLiteral("calibracion_botones"));
    botones->button(QDialogButtonBox::Save)->setText(QStringLiteral("Guardar"));
    botones->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("calibracion_guardar_boton"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));

    auto* columna = new QVBoxLayout(d);
    columna->addLayout(forma);
    columna->addWidget(medidas);
    columna->addWidget(reverso);
    columna->addWidget(error);
    columna->addWidget(botones);

    // The four boxes are named in the capture because C++17 does not let a lambda capture
    // structured bindings directly. medida_en is a shared pointer, so what is stored through this
    // copy is seen by the save handler.
    QObject::connect(calcular, &QPushButton::clicked, d, [=, ax = ax, ay = ay, bx = bx, by = by] {
        try {
            // Worked out in full before any box is touched: if the measures are refused, the
            // earlier values stay and only the error text changes.
            const cards::Calibracion c = cards::calibracion_desde_medidas(
                nominal_a, {ax->value(), ay->value()}, nominal_b, {bx->value(), by->value()});
            dx->setValue(c.dx_mm);
            dy->setValue(c.dy_mm);
            sx->setValue(c.escala_x_pct);
            sy->setValue(c.escala_y_pct);
            *medida_en = cards::orientacion_de_hoja(ancho_hoja, alto_hoja);
            // The orientation changes only after a calculation that succeeded; offsets typed by
            // hand leave it as it was.
            orientacion->setText(texto_orientacion(*medida_en));
            error->clear();
        } catch (const cards::ErrorHoja& e) {
            error->setText(QString::fromUtf8(e.what()));
        }
    });
    QObject::connect(calcular_reverso, &QPushButton::clicked, d, [=] {
        cards::Calibracion c;
        // Uses the scale shown in the front's boxes at this moment, so the front should be
        // calculated or typed first. Changing the scale afterwards does not update the back's
        // offset until this button is pressed again.
        c.escala_x_pct = sx->value();
        c.escala_y_pct = sy->value();
        try {
            const cards::PuntoMm r =
                cards::desplazamiento_reverso_desde_medida(c, nominal_a, {rx->value(), ry->value()});
            dxr->setValue(r.x);
            dyr->setValue(r.y);
            error->clear();
        } catch (const cards::ErrorHoja& e) {
            error->setText(QString::fromUtf8(e.what()));
        }
    });
    QObject::connect(botones, &QDialogButtonBox::rejected, d, &QDialog::reject);
    // The button box only emits accepted and does not close the dialog, so returning on an error
    // leaves it open with what was typed.
    QObject::connect(botones, &QDialogButtonBox::accepted, d, [=] {
        cards::Calibracion c;
        c.nombre = nombre->text().trimmed().toStdString();
        c.dx_mm = dx->value();
        c.dy_mm = dy->value();
        c.escala_x_pct = sx->value();
        c.escala_y_pct = sy->value();
        // With the box unticked the back's numbers are not saved, even though they remain in the
        // disabled boxes.
        if (propio->isChecked()) c.desplazamiento_reverso = cards::PuntoMm{dxr->value(), dyr->value()};
        c.orientacion_medida = *medida_en;
        try {
            cards::guardar_calibracion(*ajustes, c);
        } catch (const cards::ErrorHoja& e) {
            error->setText(QString::fromUtf8(e.what()));
            return;
        }
        // Called only after the calibration has been stored, and before the dialog closes, with
        // the same values that were saved.
        if (guardada) guardada(c);
        d->accept();
    });
    return d;
}

}  // namespace app
