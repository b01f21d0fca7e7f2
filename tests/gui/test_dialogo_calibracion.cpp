// The calibration editor shows the orientation of the test sheet a
// calibration was measured on, records it when worked out from what was
// measured, and keeps it (or its absence) when only saved again.

#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include "carpeta_temporal.h"
#include "dialogo_calibracion.h"
#include "hoja/calibracion.h"
#include "sistema/rutas_qt.h"

namespace {

using cards::Orientacion;

// The settings live in an INI file in the temporary folder, so the user's own are left alone. tmp
// is declared before ajustes and so destroyed after it, which matters because QSettings may still
// write its file when it is destroyed.
class DialogoCalibracion : public ::testing::Test {
protected:
    pruebas::CarpetaTemporal tmp;
    QSettings ajustes{cards::ruta_qt(tmp / "ajustes.ini"), QSettings::IniFormat};
    // Turns null when the editor destroys itself after a save; the tests wait for that, and
    // TearDown's delete then does nothing.
    QPointer<QDialog> d;

    void TearDown() override { delete d; }
    void abrir(const cards::Calibracion& inicial, double ancho, double alto) {
        d = app::crear_dialogo_calibracion(nullptr, &ajustes, inicial, ancho, alto, {});
        d->show();
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; the name in
    // the message tells which widget was not found.
    template <class T>
    T* hijo(const char* nombre) {
        T* w = d->findChild<T*>(QLatin1String(nombre));
        EXPECT_NE(w, nullptr) << nombre;
        return w;
    }
    QString orientacion() { return hijo<QLabel>("calibracion_orientacion_label")->text(); }
    void pulsar(const char* nombre) { QTest::mouseClick(hijo<QPushButton>(nombre), Qt::LeftButton); }
    // The result is empty in two cases, no such calibration and one without orientation. The
    // EXPECT tells them apart by failing in the first.
    std::optional<Orientacion> guardada(const std::string& nombre) {
        const auto c = cards::buscar_calibracion(ajustes, nombre);
        EXPECT_TRUE(c.has_value()) << nombre;
        return c ? c->orientacion_medida : std::nullopt;
    }
};

// Covers the full path for both orientations: the calculation shows the orientation in the label
// at once, and saving then writes it to the settings.
TEST_F(DialogoCalibracion, LoMedidoEnUnaHojaGuardaSuOrientacion) {
    struct Caso {
        const char* nombre;
        double ancho, alto;
        Orientacion orientacion;
        const char* texto;
    };
    // The orientation follows from the sides of the sheet: 297 × 210 is wider than tall and so
    // horizontal, 210 × 297 vertical.
    const Caso casos[] = {{"A4 horizontal", 297, 210, Orientacion::horizontal, "horizontal"},
                          {"A4 vertical", 210, 297, Orientacion::vertical, "vertical"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Offsets of 1 and 2 mm and scales of 100 %, with no orientation set: the editor has to
        // take them as values typed by hand.
        abrir({c.nombre, 1, 2, 100, 100}, c.ancho, c.alto);
        EXPECT_EQ(orientacion(), QStringLiteral("sin indicar (valores escritos a mano)"));
        // The crosshairs measured 1 mm right and 2 mm down of where they were drawn.
        for (const char* caja : {"calibracion_medida_a_x_spin", "calibracion_medida_b_x_spin"})
            hijo<QDoubleSpinBox>(caja)->setValue(hijo<QDoubleSpinBox>(caja)->value() + 1);
        for (const char* caja : {"calibracion_medida_a_y_spin", "calibracion_medida_b_y_spin"})
            hijo<QDoubleSpinBox>(caja)->setValue(hijo<QDoubleSpinBox>(caja)->value() + 2);
        pulsar("calibracion_calcular_boton");
        // An empty error label means the measurements were accepted; both crosses moved by the
        // same amount, which is a plain shift with no change of scale.
        EXPECT_EQ(hijo<QLabel>("calibracion_error_label")->text(), QString());
        EXPECT_EQ(orientacion(), QString::fromUtf8(c.texto));
        pulsar("calibracion_guardar_boton");
        // The editor must be gone before the next round of the loop stores a new one in d.
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 2000));
        EXPECT_EQ(guardada(c.nombre), c.orientacion);
    }
}

// Both rounds save under the same name, so the second replaces the first, and the lookup at the
// end reads what that round has just written.
TEST_F(DialogoCalibracion, GuardarSinMedirConservaLaOrientacion) {
    const std::optional<Orientacion> casos[] = {std::nullopt, Orientacion::horizontal};
    for (const auto& medida : casos) {
        SCOPED_TRACE(medida ? "horizontal" : "sin orientación");
        cards::Calibracion inicial{"Mi láser", 1, 2, 99, 101};
        inicial.orientacion_medida = medida;
        // Opened for an upright sheet: only a new measurement changes it.
        abrir(inicial, 210, 297);
        EXPECT_EQ(orientacion(), medida ? QStringLiteral("horizontal")
                                        : QStringLiteral("sin indicar (valores escritos a mano)"));
        // A correction by hand, from 1 to 1.5 mm, is not a measurement, so it must leave the
        // orientation as it was.
        hijo<QDoubleSpinBox>("calibracion_dx_spin")->setValue(1.5);
        pulsar("calibracion_guardar_boton");
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 2000));
        // For the first case this must still be empty: filling in "vertical" from the 210 × 297
        // sheet would claim a measurement nobody made.
        EXPECT_EQ(guardada("Mi láser"), medida);
    }
}

}  // namespace
