#include "caja_decimal.h"

#include <QLocale>

#include "plantilla/numeros.h"

namespace editor {

QString CajaDecimal::numero_de(const QString& texto) const {
    QString t = texto;
    if (!prefix().isEmpty() && t.startsWith(prefix())) t.remove(0, prefix().size());
    if (!suffix().isEmpty() && t.endsWith(suffix())) t.chop(suffix().size());
    return t.trimmed();
}

QValidator::State CajaDecimal::validate(QString& texto, int&) const {
    const QByteArray numero = numero_de(texto).toUtf8();
    const std::string_view vista(numero.constData(), static_cast<std::size_t>(numero.size()));
    if (!cards::empieza_numero_tecleado(vista)) return QValidator::Invalid;
    const auto valor = cards::leer_numero_tecleado(vista);
    if (!valor) return QValidator::Intermediate;  // "", "-", "12," on the way to a number
    return *valor >= minimum() && *valor <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

double CajaDecimal::valueFromText(const QString& texto) const {
    const QByteArray numero = numero_de(texto).toUtf8();
    const auto valor = cards::leer_numero_tecleado(std::string_view(numero.constData(), static_cast<std::size_t>(numero.size())));
    return valor ? *valor : value();
}

QString CajaDecimal::textFromValue(double valor) const {
    QString t = QString::number(valor, 'f', decimals());
    const QString marca = locale().decimalPoint();
    if (marca == QLatin1String(",")) t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

// Qt's fixup drops the locale's group separators, which would turn "9.5" into
// 95 in a Spanish locale: what was typed is left as it is.
void CajaDecimal::fixup(QString&) const {}

}  // namespace editor
