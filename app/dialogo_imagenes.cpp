/*
 * Asks for the format, resolution and JPEG quality of card images, and words the choice for a
 * button. One function builds the form from the current options and another reads it back, finding
 * the fields by object name, so both must use the same names. The modal entry point joins them: it
 * builds the dialog, runs it, and reads it before it is destroyed.
 */
#include "dialogo_imagenes.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace app {

namespace {

constexpr const char* TITULO = "Imágenes de las tarjetas";

}  // namespace

QDialog* crear_dialogo_imagenes(QWidget* padre, const cards::OpcionesImagen& actuales) {
    auto* dialogo = new QDialog(padre);
    dialogo->setWindowTitle(QString::fromUtf8(TITULO));
    auto* capas = new QVBoxLayout(dialogo);
    auto* formulario = new QFormLayout;
    capas->addLayout(formulario);

    // Row 0 is PNG and row 1 JPEG. The initial selection, the handler that enables the quality and
    // the reader all count on these positions.
    auto* formato = new QComboBox(dialogo);
    formato->setObjectName(QStringLiteral("formato_imagen_combo"));
    formato->addItem(QStringLiteral("PNG"));
    formato->addItem(QStringLiteral("JPEG"));
    formato->setCurrentIndex(actuales.formato == cards::FormatoImagen::png ? 0 : 1);
    formulario->addRow(QStringLiteral("Formato:"), formato);

    auto* ppp = new QSpinBox(dialogo);
    ppp->setObjectName(QStringLiteral("ppp_imagen_spin"));
    // The range has to come before the value: a new QSpinBox stops at 99, so 300 ppp would be cut
    // to 99. Values outside the range are pulled to its nearest end.
    ppp->setRange(cards::PPP_MIN, cards::PPP_MAX);
    ppp->setSuffix(QStringLiteral(" ppp"));
    ppp->setValue(actuales.ppp);
    formulario->addRow(QStringLiteral("Resolución:"), ppp);

    auto* calidad = new QSpinBox(dialogo);
    calidad->setObjectName(QStringLiteral("calidad_imagen_spin"));
    calidad->setRange(cards::CALIDAD_MIN, cards::CALIDAD_MAX);
    calidad->setValue(actuales.calidad);
    // Set by hand because the connection below is made after the format was selected, so its
    // handler has not run yet.
    calidad->setEnabled(actuales.formato == cards::FormatoImagen::jpeg);
    formulario->addRow(QStringLiteral("Calidad JPEG:"), calidad);
    // Quality is JPEG's alone.
    QObject::connect(formato, &QComboBox::currentIndexChanged, calidad,
                     [calidad](int indice) { calidad->setEnabled(indice == 1); });

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialogo);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(botones, &QDialogButtonBox::accepted, dialogo, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, dialogo, &QDialog::reject);
    capas->addWidget(botones);
    return dialogo;
}

// Works only on a dialog made by crear_dialogo_imagenes, since the fields it looks up are used
// without a null check.
cards::OpcionesImagen opciones_del_dialogo(QDialog* dialogo) {
    cards::OpcionesImagen o;
    const auto* formato = dialogo->findChild<QComboBox*>(QStringLiteral("formato_imagen_combo"));
    o.formato = formato->currentIndex() == 0 ? cards::FormatoImagen::png : cards::FormatoImagen::jpeg;
    o.ppp = dialogo->findChild<QSpinBox*>(QStringLiteral("ppp_imagen_spin"))->value();
    // Read for PNG too: a disabled box keeps its number, so the quality survives a change of
    // format.
    o.calidad = dialogo->findChild<QSpinBox*>(QStringLiteral("calidad_imagen_spin"))->value();
    return o;
}

std::optional<cards::OpcionesImagen> pedir_opciones_imagen(QWidget* padre, const cards::OpcionesImagen& actuales) {
    // The pointer owns the dialog even though it has a parent; deleting it first detaches it. The
    // dialog must not also be set to delete itself on close.
    const std::unique_ptr<QDialog> dialogo(crear_dialogo_imagenes(padre, actuales));
    if (dialogo->exec() != QDialog::Accepted) return std::nullopt;
    return opciones_del_dialogo(dialogo.get());
}

QString resumen_imagen(const cards::OpcionesImagen& opciones) {
    QString texto = QString::fromUtf8(cards::nombre_formato(opciones.formato).data()) + QStringLiteral(" · ") +
                    QString::number(opciones.ppp) + QStringLiteral(" ppp");
    // The quality is left out for PNG, where it has no effect.
    if (opciones.formato == cards::FormatoImagen::jpeg)
        texto += QStringLiteral(" · ") + QString::number(opciones.calidad) + QStringLiteral(" %");
    return texto;
}

}  // namespace app
