#include "dialogo_calibracion.h"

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

#include <utility>

#include "caja_decimal.h"
#include "hoja/hoja.h"
#include "textos_qt.h"

namespace app {

using comun::qs;

QDoubleSpinBox* caja_mm(const char* nombre, double minimo, double maximo, QWidget* padre, const QString& sufijo) {
    auto* s = new editor::CajaDecimal(padre);
    s->setObjectName(QLatin1String(nombre));
    s->setRange(minimo, maximo);
    s->setDecimals(2);
    s->setSingleStep(0.5);
    s->setSuffix(sufijo);
    return s;
}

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

    // What the user measured on the printed test sheet: the top-left and the
    // bottom-right crosshairs, from the paper's left and top edges.
    const auto hoja = cards::hoja_prueba_calibracion(ancho_hoja, alto_hoja, "");
    const cards::PuntoMm nominal_a = hoja.cruces[0], nominal_b = hoja.cruces[3];
    auto* medidas = new QGroupBox(QStringLiteral("Desde la hoja de prueba impresa"), d);
    auto* forma_medidas = new QFormLayout(medidas);
    auto fila_medida = [&](const char* nx, const char* ny, cards::PuntoMm nominal) {
        auto* x = caja_mm(nx, 0, 2000, medidas);
        auto* y = caja_mm(ny, 0, 2000, medidas);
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
    columna->addWidget(error);
    columna->addWidget(botones);

    QObject::connect(calcular, &QPushButton::clicked, d, [=, ax = ax, ay = ay, bx = bx, by = by] {
        try {
            const cards::Calibracion c = cards::calibracion_desde_medidas(
                nominal_a, {ax->value(), ay->value()}, nominal_b, {bx->value(), by->value()});
            dx->setValue(c.dx_mm);
            dy->setValue(c.dy_mm);
            sx->setValue(c.escala_x_pct);
            sy->setValue(c.escala_y_pct);
            error->clear();
        } catch (const cards::ErrorHoja& e) {
            error->setText(QString::fromUtf8(e.what()));
        }
    });
    QObject::connect(botones, &QDialogButtonBox::rejected, d, &QDialog::reject);
    QObject::connect(botones, &QDialogButtonBox::accepted, d, [=] {
        const cards::Calibracion c{nombre->text().trimmed().toStdString(), dx->value(), dy->value(),
                                   sx->value(), sy->value()};
        try {
            cards::guardar_calibracion(*ajustes, c);
        } catch (const cards::ErrorHoja& e) {
            error->setText(QString::fromUtf8(e.what()));
            return;
        }
        if (guardada) guardada(c);
        d->accept();
    });
    return d;
}

}  // namespace app
