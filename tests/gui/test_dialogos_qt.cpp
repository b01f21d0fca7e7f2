// The Qt file dialogs given a folder that does not exist (the editor's
// "plantillas" before the first save): they open in the nearest folder that
// does, with nothing put in the file-name box.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "carpeta_temporal.h"
#include "dialogos_qt.h"

namespace {

// Runs `accion` on the first modal dialog that appears.
void al_aparecer_modal(std::function<void(QFileDialog*)> accion) {
    // A modal file dialog blocks its caller, so the action is set up beforehand and run from the
    // event loop. The timer has no parent and lives until it finds a dialog.
    auto* sondeo = new QTimer;
    // accion is captured by value because this function returns before the first timeout.
    QObject::connect(sondeo, &QTimer::timeout, sondeo, [sondeo, accion] {
        if (auto* dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // Stopping first keeps a later timeout from running accion twice; deleteLater is used
            // because the timer is still emitting the signal being handled.
            sondeo->stop();
            sondeo->deleteLater();
            accion(dialogo);
        }
    });
    sondeo->start(5);
}

// Gives the path in Qt's form, with forward slashes, so comparisons do not depend on the
// platform's separators.
QString qs(const std::filesystem::path& ruta) {
    return QDir(QString::fromStdString(ruta.string())).absolutePath();
}

TEST(CarpetaExistente, LaCarpetaOLaMasCercanaQueExiste) {
    pruebas::CarpetaTemporal tmp;
    std::filesystem::create_directories(tmp / "a/b");
    pruebas::escribir_archivo(tmp / "a/log.adi", "<EOR>");
    EXPECT_EQ(comun::carpeta_existente((tmp / "a/b").string()), qs(tmp / "a/b"));
    EXPECT_EQ(comun::carpeta_existente((tmp / "perfiles").string()), qs(tmp.ruta()));
    // Three missing levels are climbed, from z past y and x up to tmp; for a file, the next check
    // expects the folder that holds it.
    EXPECT_EQ(comun::carpeta_existente((tmp / "x/y/z").string()), qs(tmp.ruta()));
    EXPECT_EQ(comun::carpeta_existente((tmp / "a/log.adi").string()), qs(tmp / "a"));
    EXPECT_EQ(comun::carpeta_existente(""), QString());
}

TEST(DialogosQt, UnaCarpetaQueNoExisteNoLlenaLaCajaDelNombre) {
    pruebas::CarpetaTemporal tmp;
    comun::DialogosQt dialogos;
    for (const bool abrir : {true, false}) {
        SCOPED_TRACE(abrir ? "abrir" : "guardar");
        QString carpeta, nombre;
        // Set up before the call that opens the dialog. Capturing by reference works because that
        // call returns only after the dialog closes, while carpeta and nombre are in scope.
        al_aparecer_modal([&](QFileDialog* dialogo) {
            carpeta = dialogo->directory().absolutePath();
            auto* caja = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(caja, nullptr);
            nombre = caja->text();
            dialogo->reject();
        });
        const std::string plantillas = (tmp / "perfiles").string();
        const auto ruta = abrir ? dialogos.abrir_archivo("Selecciona plantilla JSON", plantillas,
                                                         {{"Perfil JSON", "*.json"}})
                                : dialogos.guardar_archivo("Guardar plantilla como...", plantillas,
                                                           ".json", {{"Perfil JSON", "*.json"}});
        // reject() counts as a cancel, so neither call returns a path.
        EXPECT_EQ(ruta, std::nullopt);
        EXPECT_EQ(carpeta, qs(tmp.ruta()));
        EXPECT_EQ(nombre, QString());
    }
}

}  // namespace
