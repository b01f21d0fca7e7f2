#pragma once
// What the program and the editor ask of the user goes through this
// interface (the core never asks: it reports, see trabajo/mensaje.h): the GUI
// shows modal Qt dialogs (on the GUI thread, whichever thread asks), the
// batch command writes to stderr, and tests script the answers.

#include <optional>
#include <string>
#include <vector>

class QPrinter;

namespace comun {

struct TipoArchivo {
    std::string descripcion;  // "Archivo ADIF"
    std::string patron;       // "*.adi"; several patterns separated by blanks
    friend bool operator==(const TipoArchivo&, const TipoArchivo&) = default;
};

enum class Respuesta { si, no, cancelar };

class Dialogos {
public:
    virtual ~Dialogos() = default;

    virtual void error(const std::string& titulo, const std::string& texto) = 0;
    virtual void aviso(const std::string& titulo, const std::string& texto) = 0;
    virtual void info(const std::string& titulo, const std::string& texto) = 0;
    // Yes/no/cancel question; a dialog dismissed without an answer is cancelar.
    virtual Respuesta pregunta(const std::string& titulo, const std::string& texto) = 0;

    // File choosers return nothing when the user cancels.
    virtual std::optional<std::string> abrir_archivo(const std::string& titulo,
                                                     const std::string& carpeta_inicial,
                                                     const std::vector<TipoArchivo>& tipos) = 0;
    virtual std::optional<std::string> guardar_archivo(const std::string& titulo,
                                                       const std::string& carpeta_inicial,
                                                       const std::string& extension_defecto,
                                                       const std::vector<TipoArchivo>& tipos) = 0;
    virtual std::optional<std::string> elegir_carpeta(const std::string& titulo,
                                                      const std::string& carpeta_inicial) = 0;
    // The system's print dialog over `impresora`: true when the user chose
    // to print, the printer and its settings then kept in `impresora`.
    virtual bool elegir_impresora(QPrinter& impresora) = 0;
};

// For callers that have no one to choose a path (the batch command, benchmarks,
// fuzzing): every file chooser answers as if cancelled.
class DialogosSinSelector : public Dialogos {
public:
    std::optional<std::string> abrir_archivo(const std::string&, const std::string&,
                                             const std::vector<TipoArchivo>&) override {
        return std::nullopt;
    }
    std::optional<std::string> guardar_archivo(const std::string&, const std::string&, const std::string&,
                                               const std::vector<TipoArchivo>&) override {
        return std::nullopt;
    }
    std::optional<std::string> elegir_carpeta(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    bool elegir_impresora(QPrinter&) override { return false; }
};

}  // namespace comun
