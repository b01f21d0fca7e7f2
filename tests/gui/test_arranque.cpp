// Start-up: the release check, the program's main steps, resource lookup,
// the component probe and the theme's colour roles.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

#include "arranque.h"
#include "carpeta_temporal.h"
#include "dialogos_guion.h"
#include "plataforma_guion.h"
#include "recursos.h"
#include "tema.h"
#include "trabajo_gui.h"

namespace {

// Finds the window by object name among the application's top-level widgets, since ejecutar hands
// back a status and no pointer. Hidden windows are found too, so nullptr means there is no such
// window at all, and a caller that needs it on screen must also ask isVisible().
QWidget* ventana_principal() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ventana_principal")) return w;
    return nullptr;
}

// The shown text and the number compared are separate fields because they can disagree: the row
// for Windows "11" carries 10 in principal, and so does the one for "server2022".
struct CasoVersion {
    const char* sistema;
    const char* version;
    int principal;
    bool admitido;
};

class VerificarVersion : public ::testing::TestWithParam<CasoVersion> {};

// Checks the verdict and the dialogs together for one row: a refusal must explain itself, and an
// accepted system must start without a message.
TEST_P(VerificarVersion, AdmiteWindows10OPosteriorYCualquierOtroSistema) {
    const CasoVersion& caso = GetParam();
    pruebas::PlataformaGuion plataforma;
    plataforma.nombre = caso.sistema;
    plataforma.version = caso.version;
    plataforma.version_principal = caso.principal;
    pruebas::DialogosGuion dialogos;

    EXPECT_EQ(app::verificar_version_windows(plataforma, dialogos), caso.admitido);
    if (caso.admitido) {
        EXPECT_EQ(dialogos.cuantos(), 0u);
    } else {
        const auto d = dialogos.unico();
        EXPECT_EQ(d.tipo, "error");
        EXPECT_EQ(d.titulo, "Sistema no compatible");
        // The two adjacent literals merge first, then std::string makes + append the version,
        // which it could not do with two plain C pointers. For the "8.1" row the text ends in
        // "Detectado: Windows 8.1".
        EXPECT_EQ(d.texto, std::string("Esta versión de VELCARTA requiere Windows 10 o superior.\n\n"
                                       "Detectado: Windows ") +
                               caso.version);
    }
}

// The Windows rows show that the number decides: "unknown" passes with 10 while "8.1" fails with
// 6. The Linux and Darwin rows have 6 and 8, both under 10, and still pass, so the limit applies
// to Windows alone.
INSTANTIATE_TEST_SUITE_P(Versiones, VerificarVersion,
                         ::testing::Values(CasoVersion{"Windows", "10", 10, true},
                                           CasoVersion{"Windows", "11", 10, true},
                                           CasoVersion{"Windows", "server2022", 10, true},
                                           CasoVersion{"Windows", "unknown", 10, true},
                                           CasoVersion{"Windows", "8.1", 6, false},
                                           CasoVersion{"Windows", "7", 6, false},
                                           CasoVersion{"Windows", "XP", 5, false},
                                           CasoVersion{"Windows", "", 0, false},
                                           CasoVersion{"Linux", "6.1", 6, true},
                                           CasoVersion{"Darwin", "8.1", 8, true}));

// Nothing here closes a window, so ejecutar has to return by itself after the refusal.
TEST(Ejecutar, VersionRechazadaTerminaConEstado1SinVentana) {
    pruebas::PlataformaGuion plataforma;
    plataforma.nombre = "Windows";
    plataforma.version = "8.1";
    plataforma.version_principal = 6;
    pruebas::DialogosGuion dialogos;
    app::RegistroTrabajos trabajos;

    EXPECT_EQ(app::ejecutar(plataforma, dialogos, {}, trabajos), 1);
    EXPECT_EQ(dialogos.unico().texto,
              "Esta versión de VELCARTA requiere Windows 10 o superior.\n\nDetectado: Windows 8.1");
    EXPECT_EQ(ventana_principal(), nullptr);
}

// ejecutar keeps control until the window is closed, so the checks on the open window run from a
// timer started beforehand and fired by the event loop inside that call.
TEST(Ejecutar, MuestraLaVentanaYTerminaConEstado0AlCerrarla) {
    pruebas::CarpetaTemporal tmp;
    pruebas::PlataformaGuion plataforma;
    plataforma.nombre = "Windows";
    plataforma.version = "11";
    plataforma.trabajo = tmp.ruta().generic_string();
    pruebas::DialogosGuion dialogos;
    app::RegistroTrabajos trabajos;

    // Proves that the callback reached a visible window. Without it the test could pass with none
    // of the checks inside the callback having run.
    bool vista = false;
    QTimer cerrar;
    QObject::connect(&cerrar, &QTimer::timeout, [&] {
        QWidget* v = ventana_principal();
        // A tick that comes before the window is on screen does nothing; the timer repeats, so a
        // later one tries again.
        if (!v || !v->isVisible()) return;
        vista = true;
        // EXPECT and not ASSERT in this callback: an ASSERT would leave it before close(), and
        // ejecutar would go on waiting.
        EXPECT_EQ(v->windowTitle(), QStringLiteral("VELCARTA"));
        EXPECT_EQ(v->size(), QSize(640, 460));
        EXPECT_EQ(QApplication::font().family(), QStringLiteral("Segoe UI"));
        EXPECT_EQ(QApplication::font().pointSize(), 10);
        v->close();
    });
    // Has to start before ejecutar is called, because the next statements run after the window has
    // gone.
    cerrar.start(10);
    testing::internal::CaptureStdout();  // the logo is not found from here
    const int estado = app::ejecutar(plataforma, dialogos, {}, trabajos);
    // The text is thrown away, but the call is needed: it ends the capture and gives stdout back
    // to the tests that follow.
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(estado, 0);
    EXPECT_TRUE(vista);
    EXPECT_EQ(dialogos.cuantos(), 0u);
    // The search also sees hidden windows, so this asks for the window to be destroyed and not
    // merely closed.
    EXPECT_EQ(ventana_principal(), nullptr);
    EXPECT_FALSE(trabajos.hay_en_curso());
}

TEST(Recursos, FueraDeLaInstalacionSeBuscanEnLaCarpetaDeTrabajo) {
    pruebas::CarpetaTemporal tmp;
    // The current folder belongs to the whole process, so it is kept here and put back before the
    // check; otherwise later tests would run from a temporary folder that is gone.
    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(tmp.ruta().generic_string())));
    // Built from the folder as Qt reports it after the change, not from tmp, because the same
    // folder may be spelled differently there, for instance through a symbolic link.
    const QString esperado = QDir::currentPath() + QStringLiteral("/resources/logo_velcarta.png");
    const QString obtenido = app::ruta_recurso(QStringLiteral("resources/logo_velcarta.png"));
    QDir::setCurrent(antes);
    EXPECT_EQ(obtenido, esperado);
}

TEST(Componentes, LosLectoresJpegYPngDeQtCuentanComoImagenes) {
    const app::Componentes c = app::sondear_componentes();
    EXPECT_TRUE(c.imagenes_disponibles);
}

// Draws the widget into an image, which works without showing it, and looks for one pixel of
// exactly this colour. The masks drop the alpha byte, so 0xff102030 and 0x00102030 count as equal.
// Blended edge pixels do not match, so the colour must appear pure somewhere.
bool tiene_color(QWidget& w, const char* color) {
    const QImage imagen = w.grab().toImage();
    const QRgb buscado = QColor(color).rgb();
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x)
            if ((imagen.pixel(x, y) & 0xffffff) == (buscado & 0xffffff)) return true;
    return false;
}

// A role changed at run time must reach the screen; a check button shows its
// role in the indicator.
TEST(Tema, ElRolSeDibujaYCambiaEnMarcha) {
    comun::aplicar_tema(*qApp);
    QPushButton boton(QStringLiteral("GENERAR PDF"));
    boton.setProperty(comun::PROPIEDAD_ROL, QStringLiteral("danger"));
    // The button is never shown, so no layout gives it a size; without this the grab would not be
    // of a button at its natural size.
    boton.resize(boton.sizeHint());
    EXPECT_TRUE(tiene_color(boton, comun::cosmo::DANGER));
    comun::poner_rol(&boton, "success");
    EXPECT_TRUE(tiene_color(boton, comun::cosmo::SUCCESS));
    // Finding the new colour is not enough: the old one must be gone, or the role would be only
    // half redrawn.
    EXPECT_FALSE(tiene_color(boton, comun::cosmo::DANGER));

    QCheckBox casilla(QStringLiteral("Generar un PDF por QSL"));
    casilla.setProperty(comun::PROPIEDAD_ROL, QStringLiteral("info"));
    casilla.resize(casilla.sizeHint());
    // The unticked box is the control case: since the colour is absent here, finding it after
    // setChecked can only come from the indicator.
    EXPECT_FALSE(tiene_color(casilla, comun::cosmo::INFO));
    casilla.setChecked(true);
    EXPECT_TRUE(tiene_color(casilla, comun::cosmo::INFO));
}

}  // namespace
