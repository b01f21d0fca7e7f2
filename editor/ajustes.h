#pragma once
// What the program remembers between runs: the folders of the last log,
// template and output, the per-card choice and the editor's place on screen.
// Kept in the user's settings (the registry on Windows, a file elsewhere);
// tests hand in a settings file of their own.

#include <memory>
#include <string>

#include <QByteArray>
#include <QVariant>

class QSettings;

namespace editor {

enum class CarpetaRecordada { log, plantilla, salida };

class Ajustes {
public:
    // The user's own settings of the program.
    Ajustes();
    // A settings file of its own (INI form), for tests.
    explicit Ajustes(const std::string& archivo);
    ~Ajustes();
    Ajustes(const Ajustes&) = delete;
    Ajustes& operator=(const Ajustes&) = delete;

    // Empty when nothing is remembered.
    std::string carpeta(CarpetaRecordada cual) const;
    void recordar_carpeta(CarpetaRecordada cual, const std::string& carpeta);

    bool por_qsl() const;
    void recordar_por_qsl(bool marcado);

    // QWidget::saveGeometry's form; empty when nothing is remembered.
    QByteArray lugar_editor() const;
    void recordar_lugar_editor(const QByteArray& lugar);

private:
    // Each change is written at once: the program may end without unwinding
    // (a job still running at exit).
    void escribir(const char* clave, const QVariant& valor);

    std::unique_ptr<QSettings> ajustes_;
};

}  // namespace editor
