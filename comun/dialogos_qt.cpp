/*
 * Shows the Dialogos questions as modal Qt windows. Each public method wraps its window in a
 * lambda that en_hilo_gui runs on the thread of receptor_, and the caller waits for it to finish.
 * Answers come back through a local variable that starts as "cancelled", so a call that is dropped
 * reads the same as a user who backs out. Paths enter through carpeta_existente and leave with the
 * system's own separators.
 */
#include "dialogos_qt.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStringList>

#include "hilo_gui.h"
#include "textos_qt.h"

namespace comun {

namespace {

// The dialog sits over whatever holds the input at the moment: the progress
// window during a job, otherwise the active window.
QWidget* padre_actual() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    // May be null when none of the program's windows is active; the dialog then simply has no
    // parent.
    return QApplication::activeWindow();
}

// Must run on the GUI thread, as it creates a widget; exec returns once the box is closed.
void mensaje(QMessageBox::Icon icono, const std::string& titulo, const std::string& texto) {
    QMessageBox caja(icono, qs(titulo), qs(texto), QMessageBox::Ok, padre_actual());
    caja.exec();
}

}  // namespace

// Climbs one folder at a time until one exists: for /a/b/c with only /a present it tries /a/b and
// then returns /a. The path of an existing file gives the folder that holds it.
QString carpeta_existente(const std::string& carpeta) {
    if (carpeta.empty()) return {};
    // Made absolute so that the climb has a root to end at; a relative path counts from the
    // current folder.
    QString ruta = QFileInfo(qs(carpeta)).absoluteFilePath();
    while (!QFileInfo(ruta).isDir()) {
        const QString arriba = QFileInfo(ruta).absolutePath();
        // A root is its own parent. Without this stop, a drive that isn't there would loop
        // forever.
        if (arriba == ruta) return {};
        ruta = arriba;
    }
    return ruta;
}

// Qt separates filters with ";;" and the patterns inside the parentheses with blanks, which is how
// TipoArchivo already holds them. An empty list gives an empty filter.
QString filtro_qt(const std::vector<comun::TipoArchivo>& tipos) {
    QStringList partes;
    for (const auto& tipo : tipos)
        partes << qs(tipo.descripcion) + QStringLiteral(" (") + qs(tipo.patron) + QLatin1Char(')');
    return partes.join(QStringLiteral(";;"));
}

// A QObject belongs to the thread that creates it, and en_hilo_gui takes its target thread from
// there.
DialogosQt::DialogosQt() : receptor_(std::make_unique<QObject>()) {}

DialogosQt::~DialogosQt() = default;

void DialogosQt::error(const std::string& titulo, const std::string& texto) {
    // Capturing by reference works because en_hilo_gui doesn't return before the lambda has run or
    // been dropped.
    en_hilo_gui(receptor_.get(), [&] { mensaje(QMessageBox::Critical, titulo, texto); });
}

void DialogosQt::aviso(const std::string& titulo, const std::string& texto) {
    en_hilo_gui(receptor_.get(), [&] { mensaje(QMessageBox::Warning, titulo, texto); });
}

void DialogosQt::info(const std::string& titulo, const std::string& texto) {
    en_hilo_gui(receptor_.get(), [&] { mensaje(QMessageBox::Information, titulo, texto); });
}

comun::Respuesta DialogosQt::pregunta(const std::string& titulo, const std::string& texto) {
    // Stays cancelar unless Sí or No is the button clicked, which covers Escape, the close button
    // and a dropped call.
    auto respuesta = comun::Respuesta::cancelar;
    en_hilo_gui(receptor_.get(), [&] {
        QMessageBox caja(QMessageBox::Question, qs(titulo), qs(texto), QMessageBox::NoButton,
                         padre_actual());
        // The box owns its buttons, so these pointers are compared inside the lambda, while `caja`
        // still exists.
        QPushButton* si = caja.addButton(QStringLiteral("Sí"), QMessageBox::YesRole);
        QPushButton* no = caja.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        QPushButton* cancelar =
            caja.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        // Pressing Enter straight away answers yes.
        caja.setDefaultButton(si);
        // Escape and the window's close button both land here.
        caja.setEscapeButton(cancelar);
        caja.exec();
        if (caja.clickedButton() == si)
            respuesta = comun::Respuesta::si;
        else if (caja.clickedButton() == no)
            respuesta = comun::Respuesta::no;
    });
    return respuesta;
}

std::optional<std::string> DialogosQt::abrir_archivo(const std::string& titulo,
                                                     const std::string& carpeta_inicial,
                                                     const std::vector<comun::TipoArchivo>& tipos) {
    std::optional<std::string> ruta;
    en_hilo_gui(receptor_.get(), [&] {
        const QString elegida = QFileDialog::getOpenFileName(
            padre_actual(), qs(titulo), carpeta_existente(carpeta_inicial), filtro_qt(tipos));
        // Qt returns an empty string on cancel, which leaves `ruta` unset, and forward slashes on
        // every system, turned here into backslashes on Windows.
        if (!elegida.isEmpty()) ruta = QDir::toNativeSeparators(elegida).toStdString();
    });
    return ruta;
}

std::optional<std::string> DialogosQt::guardar_archivo(const std::string& titulo,
                                                       const std::string& carpeta_inicial,
                                                       const std::string& extension_defecto,
                                                       const std::vector<comun::TipoArchivo>& tipos) {
    std::optional<std::string> ruta;
    en_hilo_gui(receptor_.get(), [&] {
        // Built as an object because the static getSaveFileName has no parameter for a default
        // suffix.
        QFileDialog dialogo(padre_actual(), qs(titulo), carpeta_existente(carpeta_inicial),
                            filtro_qt(tipos));
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        // Lets the user type the name of a file that doesn't exist yet.
        dialogo.setFileMode(QFileDialog::AnyFile);
        QString sufijo = qs(extension_defecto);
        // The extension may come with or without its dot: ".adi" and "adi" both become "adi". A
        // typed name with no suffix, such as "log", then comes back as "log.adi".
        if (sufijo.startsWith(QLatin1Char('.'))) sufijo.remove(0, 1);
        dialogo.setDefaultSuffix(sufijo);
        if (dialogo.exec() == QDialog::Accepted && !dialogo.selectedFiles().isEmpty())
            ruta = QDir::toNativeSeparators(dialogo.selectedFiles().constFirst()).toStdString();
    });
    return ruta;
}

std::optional<std::string> DialogosQt::elegir_carpeta(const std::string& titulo,
                                                      const std::string& carpeta_inicial) {
    std::optional<std::string> ruta;
    en_hilo_gui(receptor_.get(), [&] {
        const QString elegida = QFileDialog::getExistingDirectory(
            padre_actual(), qs(titulo), carpeta_existente(carpeta_inicial));
        if (!elegida.isEmpty()) ruta = QDir::toNativeSeparators(elegida).toStdString();
    });
    return ruta;
}

// The dialog works on the caller's own printer object. A worker that asks is blocked meanwhile, so
// it isn't using the printer at the same time.
bool DialogosQt::elegir_impresora(QPrinter& impresora) {
    bool elegida = false;
    en_hilo_gui(receptor_.get(), [&] {
        QPrintDialog dialogo(&impresora, padre_actual());
        dialogo.setWindowTitle(QStringLiteral("Imprimir"));
        // The whole job is printed, each page at the paper's size the job
        // sets: no page range, no selection.
        dialogo.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies |
                           QAbstractPrintDialog::PrintShowPageSize);
        elegida = dialogo.exec() == QDialog::Accepted;
    });
    return elegida;
}

}  // namespace comun
