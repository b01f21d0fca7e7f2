// The theme shows which button has the keyboard focus: a ring around a push
// button of any role, drawn inside its size, and one around a check box.

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "tema.h"

namespace {

// Draws the widget off screen and reads the leftmost pixel at half height, where a ring or border
// shows and rounded corners do not reach. The row comes from the image's own height: 30 rows give
// row 15.
QColor en_borde(QWidget* w) {
    const QImage imagen = w->grab().toImage();
    return imagen.pixelColor(0, imagen.height() / 2);
}

class TemaFoco : public ::testing::Test {
protected:
    std::unique_ptr<QWidget> ventana = std::make_unique<QWidget>();
    // Owned by the window it is built on, so it needs no delete, but it must be declared after it.
    QVBoxLayout* capas = new QVBoxLayout(ventana.get());

    void SetUp() override { comun::aplicar_tema(*qApp); }
    void mostrar() {
        ventana->show();
        ventana->activateWindow();
        // A widget only reports keyboard focus while its window is active, so enfocar() needs this
        // wait first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
    }
    void enfocar(QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); }, 2000));
    }
};

TEST_F(TemaFoco, UnAnilloAlrededorDelBotonEnfocadoSinCambiarSuTamano) {
    struct Caso {
        const char* rol;
        const char* color;
    };
    const Caso casos[] = {{"primary", comun::cosmo::PRIMARY}, {"danger", comun::cosmo::DANGER},
                          {"info", comun::cosmo::INFO}, {"secondary", comun::cosmo::SECONDARY}};
    // Somewhere for the focus to rest while another button is measured without it.
    QPushButton* otro = comun::boton(QStringLiteral("Otro"), "otro_btn", "primary", ventana.get());
    capas->addWidget(otro);
    std::vector<QPushButton*> botones;
    for (const Caso& c : casos) {
        botones.push_back(comun::boton(QStringLiteral("Generar"), c.rol, c.rol, ventana.get()));
        capas->addWidget(botones.back());
    }
    mostrar();
    for (std::size_t k = 0; k < std::size(casos); ++k) {
        SCOPED_TRACE(casos[k].rol);
        QPushButton* b = botones[k];
        // Takes the focus off the button under test, so the colour and sizes read next are its
        // unfocused ones.
        enfocar(otro);
        const QSize tamano = b->size();
        const QSize pedido = b->sizeHint();
        EXPECT_EQ(en_borde(b), QColor(casos[k].color));
        enfocar(b);
        EXPECT_EQ(en_borde(b), QColor(comun::COLOR_FOCO));
        // A ring added as extra border width would change the size or the hint and shift the
        // layout.
        EXPECT_EQ(b->size(), tamano);
        EXPECT_EQ(b->sizeHint(), pedido);
    }
}

TEST_F(TemaFoco, UnAnilloAlrededorDeLaCasillaEnfocada) {
    auto* casilla = new QCheckBox(QStringLiteral("Generar un PDF por QSL"), ventana.get());
    auto* otra = new QCheckBox(QStringLiteral("Otra"), ventana.get());
    capas->addWidget(casilla);
    capas->addWidget(otra);
    mostrar();
    enfocar(otra);
    const QColor sin_foco = en_borde(casilla);
    // Without this, a box that had the ring colour from the start would pass the last check.
    EXPECT_NE(sin_foco, QColor(comun::cosmo::PRIMARY));
    enfocar(casilla);
    EXPECT_EQ(en_borde(casilla), QColor(comun::cosmo::PRIMARY));
}

}  // namespace
