/*
 * Builds the look of the windows from three layers that share one set of colours. A proxy style
 * paints the check and radio indicators, a palette colours what Fusion draws, and a style sheet
 * handles buttons, group boxes, input fields and labels with a role. The sheet and the proxy read
 * the same dynamic property of a widget, the first through attribute selectors and the second each
 * time it paints. aplicar_tema installs the layers on the application; poner_rol changes the role
 * of an existing widget, while boton sets it at creation.
 */
#include "tema.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVariant>
#include <QWidget>

#include <array>

namespace comun {

namespace {

struct Rol {
    const char* nombre;
    const char* color;
};

// One table feeds both color_de_rol and the per-role rules of hoja_de_estilo, so a role added here
// gets its indicator colour and its style rules together; the array's size has to grow with it.
constexpr std::array<Rol, 6> ROLES{{
    {"primary", cosmo::PRIMARY},
    {"secondary", cosmo::SECONDARY},
    {"success", cosmo::SUCCESS},
    {"info", cosmo::INFO},
    {"warning", cosmo::WARNING},
    {"danger", cosmo::DANGER},
}};

constexpr char BORDE_CAMPO[] = "#ced4da";
constexpr char BORDE_MARCO[] = "#dee2e6";
constexpr char TEXTO_INACTIVO[] = "#adb5bd";

// Reads the role as bytes, so that a property set as text compares directly with the table's
// names. A null widget, a missing property or an unknown name falls through to primary, in line
// with the style sheet's rule for buttons without a role.
QColor color_de_rol(const QWidget* widget) {
    const QByteArray rol = widget ? widget->property(PROPIEDAD_ROL).toByteArray() : QByteArray();
    for (const Rol& r : ROLES)
        if (rol == r.nombre) return QColor(r.color);
    return QColor(cosmo::PRIMARY);
}

// Fusion draws everything but the check and radio indicators, which take the
// widget's colour role as in the theme: a filled box with a white mark.
class EstiloCosmo : public QProxyStyle {
public:
    EstiloCosmo() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement elemento, const QStyleOption* opcion, QPainter* pintor,
                       const QWidget* widget) const override {
        if (elemento == PE_IndicatorCheckBox || elemento == PE_IndicatorRadioButton) {
            dibujar_indicador(elemento == PE_IndicatorRadioButton, opcion, pintor, widget);
            return;
        }
        QProxyStyle::drawPrimitive(elemento, opcion, pintor, widget);
    }

private:
    // Paints the box or circle first and the mark over it. A partly checked box (State_NoChange)
    // counts as marked for the fill, but gets a dash instead of a tick.
    static void dibujar_indicador(bool redondo, const QStyleOption* opcion, QPainter* pintor,
                                  const QWidget* widget) {
        const bool activo = opcion->state & State_Enabled;
        const bool marcado = opcion->state & (State_On | State_NoChange);
        const bool encima = activo && (opcion->state & State_MouseOver);
        QColor color = color_de_rol(widget);
        if (!activo) color.setAlphaF(0.5);

        // One pixel less than the rectangle, because the 1-pixel pen is centred on the outline: in
        // a 13 by 13 rectangle the side is 12, the box runs from 0.5 to 12.5 and the stroke covers
        // 0 to 13 without being cut off.
        const qreal lado = qMin(opcion->rect.width(), opcion->rect.height()) - 1.0;
        const QRectF caja(opcion->rect.x() + (opcion->rect.width() - lado) / 2.0,
                          opcion->rect.y() + (opcion->rect.height() - lado) / 2.0, lado, lado);

        pintor->save();
        pintor->setRenderHint(QPainter::Antialiasing, true);
        pintor->setPen(QPen(marcado || encima ? color : QColor(TEXTO_INACTIVO), 1.0));
        pintor->setBrush(marcado ? color : QColor(cosmo::FONDO));
        if (redondo)
            pintor->drawEllipse(caja);
        else
            pintor->drawRoundedRect(caja, 2.0, 2.0);

        if (marcado) {
            pintor->setPen(QPen(Qt::white, qMax(1.5, lado / 8.0), Qt::SolidLine, Qt::RoundCap,
                                Qt::RoundJoin));
            pintor->setBrush(Qt::white);
            if (redondo) {
                const qreal r = lado / 6.0;
                pintor->drawEllipse(caja.center(), r, r);
            } else if (opcion->state & State_NoChange) {
                pintor->drawLine(QPointF(caja.left() + lado * 0.25, caja.center().y()),
                                 QPointF(caja.right() - lado * 0.25, caja.center().y()));
            } else {
                QPainterPath marca;
                marca.moveTo(caja.left() + lado * 0.24, caja.top() + lado * 0.52);
                marca.lineTo(caja.left() + lado * 0.42, caja.top() + lado * 0.70);
                marca.lineTo(caja.left() + lado * 0.76, caja.top() + lado * 0.32);
                // A brush fills even an open path, as if its ends were joined, so the white one
                // would turn the tick into a triangle.
                pintor->setBrush(Qt::NoBrush);
                pintor->drawPath(marca);
            }
        }
        pintor->restore();
    }
};

QPalette paleta_cosmo() {
    QPalette p;
    const QColor fondo(cosmo::FONDO), texto(cosmo::TEXTO), primario(cosmo::PRIMARY);
    p.setColor(QPalette::Window, fondo);
    p.setColor(QPalette::WindowText, texto);
    p.setColor(QPalette::Base, fondo);
    p.setColor(QPalette::AlternateBase, QColor(cosmo::LIGHT));
    p.setColor(QPalette::Text, texto);
    p.setColor(QPalette::Button, QColor(cosmo::LIGHT));
    p.setColor(QPalette::ButtonText, texto);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, primario);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, primario);
    p.setColor(QPalette::ToolTipBase, QColor(cosmo::DARK));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(cosmo::SECONDARY));
    // Has to come after the calls above: setColor without a group writes all the groups, the
    // disabled one included, and would wipe out these greys.
    for (auto rol : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, rol, QColor(TEXTO_INACTIVO));
    return p;
}

// Rules for one selector and its states. The focus rule comes last so that its border wins over
// those of hover and pressed, and its padding gives back what the thicker border takes: 1 + 5 and
// 2 + 4 pixels both make 6 vertically, 1 + 10 and 2 + 9 both make 11 horizontally.
QString regla_boton(const QString& selector, const QColor& color) {
    const QString base = color.name();
    const QString encima = color.darker(112).name();
    const QString pulsado = color.darker(125).name();
    QColor apagado = color;
    // Needs the HexArgb form below: plain name() drops the alpha, and a disabled button would look
    // like an enabled one.
    apagado.setAlphaF(0.65);
    return QStringLiteral(
               "%1 { background-color: %2; color: #ffffff; border: 1px solid %2;"
               " padding: 5px 10px; }\n"
               "%1:hover { background-color: %3; border-color: %3; }\n"
               "%1:pressed { background-color: %4; border-color: %4; }\n"
               "%1:disabled { background-color: %5; border-color: %5; }\n"
               "%1:focus { border: 2px solid %6; padding: 4px 9px; }\n")
        .arg(selector, base, encima, pulsado, apagado.name(QColor::HexArgb), QLatin1String(COLOR_FOCO));
}

QString hoja_de_estilo() {
    // A button without a role looks like a primary one, as in the theme.
    QString hoja = regla_boton(QStringLiteral("QPushButton"), QColor(cosmo::PRIMARY));
    // Check and radio buttons carry a transparent border from the start, so focus only recolours
    // it and the layout stays still.
    hoja += QStringLiteral(
                "QGroupBox { background-color: %1; border: 1px solid %2; margin-top: 9px;"
                " padding-top: 6px; }\n"
                "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                " left: 8px; padding: 0px 3px; color: %3; }\n"
                "QLineEdit, QSpinBox, QDoubleSpinBox { border: 1px solid %4; padding: 3px;"
                " background-color: %1; }\n"
                "QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus { border-color: %5; }\n"
                "QCheckBox, QRadioButton { border: 1px solid transparent; }\n"
                "QCheckBox:focus, QRadioButton:focus { border-color: %5; }\n")
                .arg(QLatin1String(cosmo::FONDO), QLatin1String(BORDE_MARCO),
                     QLatin1String(cosmo::TEXTO), QLatin1String(BORDE_CAMPO),
                     QLatin1String(cosmo::PRIMARY));
    for (const Rol& r : ROLES) {
        const QString valor = QStringLiteral("[rol=\"%1\"]").arg(QLatin1String(r.nombre));
        const QString color = QLatin1String(r.color);
        hoja += regla_boton(QStringLiteral("QPushButton") + valor, QColor(r.color));
        // Check and radio buttons take the role in their indicator (see
        // EstiloCosmo); the rule is here so that the selector stays matched.
        hoja += QStringLiteral("QLabel%1 { color: %2; }\n"
                               "QCheckBox%1, QRadioButton%1 { spacing: 6px; }\n"
                               "QGroupBox%1 { border-color: %2; }\n"
                               "QGroupBox%1::title { color: %2; }\n")
                    .arg(valor, color);
    }
    return hoja;
}

}  // namespace

void aplicar_tema(QApplication& app) {
    // Where "Segoe UI" is missing (development on Linux) a face of about its
    // width keeps the layout as on Windows; fontconfig's default is wider.
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans")});
    // The style goes in before the palette, since changing the application's style can reset the
    // palette.
    app.setStyle(new EstiloCosmo);  // the application takes ownership
    app.setPalette(paleta_cosmo());
    app.setStyleSheet(hoja_de_estilo());
    app.setFont(QFont(QStringLiteral("Segoe UI"), 10));
}

// Unpolish and polish make the style sheet match its selectors against the new value; update()
// then repaints, and an indicator looks its colour up during that paint. The widget must not be
// null.
void poner_rol(QWidget* widget, std::string_view rol) {
    widget->setProperty(PROPIEDAD_ROL, QString::fromUtf8(rol.data(), static_cast<qsizetype>(rol.size())));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// The role is set before the button is first shown, so it needs no repolish as in poner_rol. With
// a parent, the parent deletes the button; with a null one that is left to the caller.
QPushButton* boton(const QString& texto, const char* nombre, const char* rol, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(QLatin1String(nombre));
    b->setProperty(PROPIEDAD_ROL, QLatin1String(rol));
    return b;
}

}  // namespace comun
