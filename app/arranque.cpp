/*
 * Starts the graphical program and owns the services its window and jobs share. main() builds the
 * Qt application, then the platform, dialogs, job register and settings, and lends them to
 * ejecutar(). That function returns 1 on a Windows that is too old; otherwise it connects the
 * window to the PDF, image and print jobs and runs a local event loop until the window is
 * destroyed. Back in main(), the job register decides whether the process unwinds normally or
 * leaves at once.
 */
#include "arranque.h"

#include <QApplication>
#include <QEventLoop>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "consola.h"
#include "dialogo_marcar.h"
#include "dialogos_qt.h"
#include "recursos.h"
#include "tema.h"
#include "trabajo_gui.h"

namespace app {

Componentes sondear_componentes() {
    const auto formatos = QImageReader::supportedImageFormats();
    Componentes c;
    // Both formats are required: a list with "png" but no "jpeg" counts as images not available.
    c.imagenes_disponibles = formatos.contains("jpeg") && formatos.contains("png");
    return c;
}

bool verificar_version_windows(cards::Plataforma& plataforma, comun::Dialogos& dialogos) {
    // Other systems leave here, so the limit of 10 below is never compared with another system's
    // numbering.
    if (plataforma.nombre_sistema() != "Windows") return true;
    // The kernel's number, not the release's name: Windows Server reads as
    // "server2022" and a release Qt does not know yet as "unknown".
    if (plataforma.version_principal_sistema() >= 10) return true;
    const std::string version = plataforma.version_sistema();
    dialogos.error("Sistema no compatible",
                   "Esta versi\u00f3n de VELCARTA requiere Windows 10 o superior.\n\n"
                   "Detectado: Windows " +
                       version);
    return false;
}

int ejecutar(cards::Plataforma& plataforma, comun::Dialogos& dialogos,
             const Componentes& componentes, RegistroTrabajos& trabajos,
             comun::AjustesPrograma* ajustes, QSettings* ajustes_impresion) {
    if (!verificar_version_windows(plataforma, dialogos)) return 1;

    // qApp is dereferenced here, so a QApplication must exist before ejecutar() is called.
    comun::aplicar_tema(*qApp);

    // Each of the three lambdas below copies this struct when it is created, so a field set after
    // them would not reach the jobs. The copies still hold pointers to the caller's objects, which
    // must outlive the work that uses them.
    EntornoTrabajo entorno;
    entorno.dialogos = &dialogos;
    entorno.plataforma = &plataforma;
    entorno.registro = &trabajos;
    entorno.ajustes_impresion = ajustes_impresion;
    entorno.tras_completar = preguntar_marcar_y_releer(dialogos);

    ContextoVentana contexto;
    contexto.dialogos = &dialogos;
    contexto.plataforma = &plataforma;
    contexto.componentes = componentes;
    contexto.recurso = ruta_recurso;
    contexto.ajustes = ajustes;
    contexto.ajustes_impresion = ajustes_impresion;
    contexto.generar_pdf_desde_paths = [entorno](QWidget* ventana, const std::string& adif,
                                                 const std::string& plantilla,
                                                 const std::optional<std::string>& pdf,
                                                 const std::optional<std::string>& carpeta,
                                                 bool modo_qsl, const cards::ColaQsl& cola,
                                                 std::shared_ptr<const cards::LogLeido> log) {
        generar_pdf_desde_paths(ventana, entorno, adif, plantilla, pdf, carpeta, modo_qsl, cola, std::move(log));
    };
    contexto.generar_imagenes_desde_paths = [entorno](QWidget* ventana, const std::string& adif,
                                                      const std::string& plantilla, const std::string& carpeta,
                                                      const cards::OpcionesImagen& imagen,
                                                      const cards::ColaQsl& cola,
                                                      std::shared_ptr<const cards::LogLeido> log) {
        generar_imagenes_desde_paths(ventana, entorno, adif, plantilla, carpeta, imagen, cola, std::move(log));
    };

    contexto.imprimir = [entorno](QWidget* ventana, const std::string& adif, const std::string& plantilla,
                                  const cards::ColaQsl& cola, std::shared_ptr<const cards::LogLeido> log) {
        imprimir_desde_paths(ventana, entorno, adif, plantilla, cola, std::move(log));
    };

    // The window deletes itself when closed, and its editors and progress
    // window with it; that ends the loop.
    QPointer<QWidget> ventana = crear_ventana_principal(contexto);
    QEventLoop bucle;
    // Connected before the window is shown, so that closing it at any point during exec() ends the
    // loop.
    QObject::connect(ventana, &QObject::destroyed, &bucle, &QEventLoop::quit);
    ventana->show();
    bucle.exec();
    // QPointer turns null when its widget is destroyed, so after a normal close this deletes a
    // null pointer, which does nothing.
    delete ventana;  // only if the loop was ended by something else
    return 0;
}

int main(int argc, char** argv) {
    // Declared first so that it is destroyed last: on a normal return the objects below go in
    // reverse order while the application still exists.
    QApplication aplicacion(argc, argv);
    // Qt's own texts in the dialogs ("Aceptar", the file chooser) in Spanish,
    // where the translation is installed.
    QTranslator traduccion_qt;
    // For Spanish this looks for a file such as qtbase_es.qm in Qt's translations folder. When
    // load() fails nothing is installed and Qt's texts stay in English.
    if (traduccion_qt.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"),
                           QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        aplicacion.installTranslator(&traduccion_qt);
    cards::PlataformaSistema plataforma;
    comun::DialogosQt dialogos;
    RegistroTrabajos trabajos;
    comun::AjustesPrograma ajustes;
    const int estado =
        ejecutar(plataforma, dialogos, sondear_componentes(), trabajos, &ajustes, &ajustes.impresion());
    if (trabajos.hay_en_curso()) {
        // An abandoned worker may still be using the dialogs, the platform or
        // the application: leave without destroying anything under it.
        std::fflush(stdout);
        // _Exit() runs no destructors or exit handlers and need not flush the C streams, so
        // buffered output could be lost without these two calls.
        std::fflush(stderr);
        std::_Exit(estado);
    }
    return estado;
}

}  // namespace app
