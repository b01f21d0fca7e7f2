#pragma once
// What the program remembers between runs: the folders of the last log,
// template and output, the per-card choice, the editor's place on screen, and
// the print choice with its calibrations (shared with the batch command).
// Kept in the user's settings (the registry on Windows, a file elsewhere);
// tests hand in a settings file of their own.

#include <memory>
#include <string>

#include <QByteArray>
#include <QVariant>

class QSettings;

namespace comun {

enum class CarpetaRecordada { log, plantilla, salida };

class AjustesPrograma {
public:
    // The user's own settings of the program.
    AjustesPrograma();
    // A settings file of its own (INI form), for tests.
    explicit AjustesPrograma(const std::string& archivo);
    ~AjustesPrograma();
    AjustesPrograma(const AjustesPrograma&) = delete;
    AjustesPrograma& operator=(const AjustesPrograma&) = delete;

    // Empty when nothing is remembered.
    std::string carpeta(CarpetaRecordada cual) const;
    void recordar_carpeta(CarpetaRecordada cual, const std::string& carpeta);

    bool por_qsl() const;
    void recordar_por_qsl(bool marcado);

    // QWidget::saveGeometry's form; empty when nothing is remembered.
    QByteArray lugar_editor() const;
    void recordar_lugar_editor(const QByteArray& lugar);

    // The same settings for the print choice and the calibrations, which the
    // core reads and writes under keys of their own.
    QSettings& impresion() { return *ajustes_; }

private:
    // Each change is written at once: the program may end without unwinding
    // (a job still running at exit).
    void escribir(const char* clave, const QVariant& valor);

    std::unique_ptr<QSettings> ajustes_;
};

}  // namespace comun
