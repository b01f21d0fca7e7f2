// Decimal numbers typed into the program's boxes read the same whatever the
// locale: "11,2" is 11.2 and "9.5" is 9.5 in Spanish and in the C locale
// (whose thousands separators are the other mark).

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "carpeta_temporal.h"
#include "dialogo_calibracion.h"
#include "dialogo_hoja.h"
#include "editor_prueba.h"
#include "hoja/calibracion.h"
#include "plantilla/plantilla.h"
#include "sistema/rutas_qt.h"

namespace {

// Types decimal numbers into the program's boxes under two locales and checks both the value a box
// holds and the value that ends up stored. Each Idioma pairs a locale with the name that labels
// its test instance, and the fixture makes that locale Qt's default before any widget is created.
// The first test takes the calibration and sheet dialogs, which share one settings file; the
// second fills in the editor's entries, saves a template and reads it back from disk.
struct Idioma {
    const char* nombre;
    QLocale locale;
};

class NumerosCajas : public pruebas::EditorPrueba, public ::testing::WithParamInterface<Idioma> {
public:
    // Widgets take the default locale when they are made.
    void SetUp() override {
        // Has to come before the base SetUp: a widget made there would otherwise keep the previous
        // locale.
        QLocale::setDefault(GetParam().locale);
        EditorPrueba::SetUp();
    }
    // The default locale belongs to the whole process, so it is put back to C for the tests that
    // follow.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Types over the number of a spin box, key by key, as a user does.
    static void teclear_caja(QDoubleSpinBox* caja, const QString& texto) {
        caja->setFocus();
        // Select all and Backspace clear the old number first. Key events, unlike setValue(), pass
        // each character through the box's own validation, which is what is tested here.
        caja->selectAll();
        QTest::keyClick(caja, Qt::Key_Backspace);
        QTest::keyClicks(caja, texto);
    }
};

TEST_P(NumerosCajas, HojaYCalibracion) {
    // An INI file in the temporary folder keeps the test away from the user's real settings.
    QSettings ajustes{cards::ruta_qt(tmp / "ajustes.ini"), QSettings::IniFormat};
    QPointer<QDialog> d = app::crear_dialogo_calibracion(nullptr, &ajustes, {}, 297, 210, {});
    d->show();
    auto caja = [&](const char* nombre) { return d->findChild<QDoubleSpinBox*>(QLatin1String(nombre)); };
    teclear_caja(caja("calibracion_dx_spin"), QStringLiteral("11,2"));
    teclear_caja(caja("calibracion_dy_spin"), QStringLiteral("9.5"));
    teclear_caja(caja("calibracion_escala_x_spin"), QStringLiteral("99,5"));
    EXPECT_DOUBLE_EQ(caja("calibracion_dx_spin")->value(), 11.2);
    EXPECT_DOUBLE_EQ(caja("calibracion_dy_spin")->value(), 9.5);
    // A second mark is refused as it is typed: never a thousands separator.
    teclear_caja(caja("calibracion_dy_spin"), QStringLiteral("1,2,3"));
    // Of the keys 1 , 2 , 3 the second comma is dropped and the 3 still goes in, so the box reads
    // 1.23 and not 123.
    EXPECT_DOUBLE_EQ(caja("calibracion_dy_spin")->value(), 1.23);
    // Typed again because the saved calibration is expected to hold 9.5 in dy_mm.
    teclear_caja(caja("calibracion_dy_spin"), QStringLiteral("9.5"));
    d->findChild<QLineEdit*>(QStringLiteral("calibracion_nombre_entry"))->setText(QStringLiteral("Mi láser"));
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("calibracion_guardar_boton")), Qt::LeftButton);
    const auto guardada = cards::buscar_calibracion(ajustes, "Mi láser");
    ASSERT_TRUE(guardada);
    EXPECT_DOUBLE_EQ(guardada->dx_mm, 11.2);
    EXPECT_DOUBLE_EQ(guardada->dy_mm, 9.5);
    EXPECT_DOUBLE_EQ(guardada->escala_x_pct, 99.5);
    delete d;

    app::ContextoDialogoHoja contexto;
    contexto.ajustes = &ajustes;
    QPointer<QDialog> hoja = app::crear_dialogo_hoja(nullptr, contexto);
    hoja->show();
    auto* papel = hoja->findChild<QComboBox*>(QStringLiteral("hoja_papel_combo"));
    papel->setCurrentIndex(papel->findText(QStringLiteral("A4")));  // margins are a sheet's
    auto* margen = hoja->findChild<QDoubleSpinBox*>(QStringLiteral("hoja_margen_spin"));
    auto* separacion = hoja->findChild<QDoubleSpinBox*>(QStringLiteral("hoja_separacion_spin"));
    teclear_caja(margen, QStringLiteral("9.5"));
    teclear_caja(separacion, QStringLiteral("11,2"));
    EXPECT_DOUBLE_EQ(margen->value(), 9.5);
    EXPECT_DOUBLE_EQ(separacion->value(), 11.2);
    // Shown back with the locale's mark and no grouping.
    separacion->setValue(12.5);
    const QString marca = GetParam().locale.decimalPoint();
    // The box shows two decimals, so 12.5 reads "12,50" in Spanish and "12.50" in C.
    EXPECT_EQ(separacion->cleanText(), QStringLiteral("12") + marca + QStringLiteral("50"));
    delete hoja;
}

TEST_P(NumerosCajas, EditorGuardaLoTecleado) {
    teclear(entrada("nombre_entry"), QStringLiteral("N"));
    teclear(entrada("ancho_entry"), QStringLiteral("11,2"));
    teclear(entrada("alto_entry"), QStringLiteral("9.5"));
    teclear(entrada("qso_spacing_entry"), QStringLiteral("6,25"));
    anadir(QStringLiteral("CALL"));
    pulsar("guardar_btn");
    EXPECT_EQ(dialogos.unico().tipo, "info");
    // The file takes its name from the nombre_entry text, "N".
    const auto plantilla = cards::leer_plantilla(plantillas() / "N.json");
    EXPECT_EQ(plantilla["tamaño_mm"][0], 11.2);
    EXPECT_EQ(plantilla["tamaño_mm"][1], 9.5);
    EXPECT_EQ(plantilla["qso_spacing_mm"], 6.25);

    // Unreadable: refused naming the box, nothing written.
    teclear(entrada("ancho_entry"), QStringLiteral("1,2,3"));
    // Drops the message of the first save, so that the error is the only one on record.
    dialogos.limpiar();
    pulsar("guardar_btn");
    EXPECT_EQ(dialogos.unico().tipo, "error");
    EXPECT_EQ(dialogos.unico().texto, "No es un número decimal válido en 'Ancho (mm)': '1,2,3'");
    // Still 11.2 from the first save, which shows that the refused one did not touch the file.
    EXPECT_EQ(cards::leer_plantilla(plantillas() / "N.json")["tamaño_mm"][0], 11.2);
}

// The name becomes part of the test's name, where googletest takes only letters, digits and
// underscores; hence "Espanol" without its tilde.
INSTANTIATE_TEST_SUITE_P(Locales, NumerosCajas,
                         ::testing::Values(Idioma{"Espanol", QLocale(QLocale::Spanish, QLocale::Spain)},
                                           Idioma{"C", QLocale::c()}),
                         [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
