#pragma once
// The spin box for decimal numbers in the editor and the program's dialogs.

#include <QDoubleSpinBox>

namespace editor {

// A QDoubleSpinBox that takes a point or a comma as the decimal mark whatever
// the locale, and never reads either as a thousands separator (Qt's own reads
// "9.5" as 95 in a Spanish locale and "11,2" as 112 in the C locale). It
// shows its value with the locale's decimal mark and no grouping.
class CajaDecimal : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    QValidator::State validate(QString& texto, int& posicion) const override;
    double valueFromText(const QString& texto) const override;
    QString textFromValue(double valor) const override;
    void fixup(QString& texto) const override;

private:
    // The text without the prefix, the suffix and blanks around the number.
    QString numero_de(const QString& texto) const;
};

}  // namespace editor
