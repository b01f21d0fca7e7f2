#pragma once
// The program's dialogs: modal Qt message boxes and file choosers, always
// shown on the GUI thread. A worker that asks waits until the user answers.

#include <memory>

#include <QObject>

#include "dialogos.h"

namespace comun {

class DialogosQt : public comun::Dialogos {
public:
    // Must be made on the GUI thread, after the QApplication.
    DialogosQt();
    ~DialogosQt() override;
    DialogosQt(const DialogosQt&) = delete;
    DialogosQt& operator=(const DialogosQt&) = delete;

    void error(const std::string& titulo, const std::string& texto) override;
    void aviso(const std::string& titulo, const std::string& texto) override;
    void info(const std::string& titulo, const std::string& texto) override;
    comun::Respuesta pregunta(const std::string& titulo, const std::string& texto) override;
    std::optional<std::string> abrir_archivo(const std::string& titulo,
                                             const std::string& carpeta_inicial,
                                             const std::vector<comun::TipoArchivo>& tipos) override;
    std::optional<std::string> guardar_archivo(const std::string& titulo,
                                               const std::string& carpeta_inicial,
                                               const std::string& extension_defecto,
                                               const std::vector<comun::TipoArchivo>& tipos) override;
    std::optional<std::string> elegir_carpeta(const std::string& titulo,
                                              const std::string& carpeta_inicial) override;
    bool elegir_impresora(QPrinter& impresora) override;

private:
    // Lives on the GUI thread; calls from workers are queued to it.
    std::unique_ptr<QObject> receptor_;
};

// The folder a file dialog is given: `carpeta` when it exists, else its
// nearest folder that does (a Qt dialog given a folder that does not exist
// puts its name in the file-name box), else nothing.
QString carpeta_existente(const std::string& carpeta);

// "Archivo ADIF (*.adi);;Todos (*.*)": the filter text of a Qt file dialog.
QString filtro_qt(const std::vector<comun::TipoArchivo>& tipos);

}  // namespace comun
