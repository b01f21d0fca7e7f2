#pragma once
// Reading a log off the GUI thread: the window stays responsive, a progress
// window with "Cancelar" appears when the reading lasts, and the outcome comes
// back on the GUI thread. A new reading supersedes the one in course.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QObject>

#include "adif/log_leido.h"

class QWidget;

namespace app {

// How a log is read; cards::leer_log in the program.
using LeerLog = std::function<cards::LogLeido(const std::filesystem::path&, const cards::ControlLectura&)>;

struct ResultadoLectura {
    std::shared_ptr<const cards::LogLeido> log;  // when it was read
    bool cancelada = false;
    std::string error;  // why it could not be read
};

// The progress window appears only for a reading longer than this.
inline constexpr int ESPERA_PROGRESO_MS = 500;

class LectorSegundoPlano : public QObject {
public:
    // The progress window sits over `ventana`, which owns the reader.
    LectorSegundoPlano(QWidget* ventana, LeerLog leer);
    // A reading in course is abandoned: it stops and its outcome is dropped.
    ~LectorSegundoPlano() override;

    // Reads `ruta`; `hecho` gets the outcome on the GUI thread, unless another
    // reading supersedes this one first.
    void leer(const std::filesystem::path& ruta, std::function<void(const ResultadoLectura&)> hecho);
    // Stops the reading in course; its `hecho` is told at once that it was
    // cancelled.
    void cancelar();
    bool leyendo() const { return en_curso_ != nullptr; }

private:
    struct EnCurso;
    void terminar(const std::shared_ptr<EnCurso>& lectura);
    void soltar();

    QWidget* ventana_;
    LeerLog leer_;
    std::shared_ptr<EnCurso> en_curso_;
};

}  // namespace app
