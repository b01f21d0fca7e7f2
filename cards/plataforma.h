#pragma once
// What the program asks of the operating system, behind one interface so that
// tests can script it.

#include <chrono>
#include <string>

namespace cards {

class Plataforma {
public:
    virtual ~Plataforma() = default;

    // Opens a finished output (a PDF or a folder) with the system's default
    // application and does not wait. Failures are ignored.
    virtual void abrir_salida(const std::string& ruta) = 0;
    // Opens a preview PDF; on macOS and Linux waits until the launcher
    // ("open" / "xdg-open") returns. Failures are ignored.
    virtual void abrir_vista_previa(const std::string& ruta) = 0;
    virtual void pausa(std::chrono::milliseconds duracion) = 0;

    // "Windows", "Linux", "Darwin", ...
    virtual std::string nombre_sistema() = 0;
    // The release name: "10", "11", "8.1", "7" on Windows.
    virtual std::string version_sistema() = 0;
    virtual std::string carpeta_trabajo() = 0;
    virtual std::string carpeta_temporal() = 0;
};

// The real platform (Win32 shell, "open" or "xdg-open" without a shell).
class PlataformaSistema : public Plataforma {
public:
    void abrir_salida(const std::string& ruta) override;
    void abrir_vista_previa(const std::string& ruta) override;
    void pausa(std::chrono::milliseconds duracion) override;
    std::string nombre_sistema() override;
    std::string version_sistema() override;
    std::string carpeta_trabajo() override;
    std::string carpeta_temporal() override;
};

}  // namespace cards
