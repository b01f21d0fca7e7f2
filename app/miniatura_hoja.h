#pragma once
// The print dialog's miniature of the sheet: the places of the cards, those
// the job fills shaded, the first one outlined, and the cut marks. A click on
// a place offers it as the start. With the job's count of cards it also says
// how many sheets the job needs.

#include <cstddef>
#include <functional>
#include <optional>

#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>

#include "hoja/hoja.h"

class QMouseEvent;
class QPaintEvent;

namespace app {

inline constexpr int ANCHO_MINIATURA = 260;
inline constexpr int ALTO_MINIATURA = 300;

// Where a point of a sheet falls in a miniature of `tamano` pixels: the sheet
// centred and as large as fits.
QPointF punto_miniatura(double ancho_hoja_mm, double alto_hoja_mm, QSize tamano, double x_mm, double y_mm);

// "1 hoja", "3 hojas": the sheets a job needs, as the miniature says it.
QString texto_hojas(std::size_t hojas);

class MiniaturaHoja : public QWidget {
public:
    explicit MiniaturaHoja(QWidget* padre);

    // Shows `disposicion`, its first `tarjetas` places from the start in use
    // (a whole sheet when the count is not known); without a sheet, `texto`.
    void mostrar(std::optional<cards::DisposicionHoja> disposicion, std::optional<std::size_t> tarjetas,
                 const QString& texto);

    // What the miniature says of the job: "3 hojas" with a known count of
    // cards on a sheet, empty otherwise.
    QString rotulo() const;

    // Called with the place (from 0) the user clicked on.
    std::function<void(int hueco)> hueco_pulsado;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* evento) override;

private:
    std::optional<cards::DisposicionHoja> disposicion_;
    std::optional<std::size_t> tarjetas_;
    QString texto_;
};

}  // namespace app
