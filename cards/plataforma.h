#pragma once
// What the program asks of the operating system, behind one interface so that
// tests can script it.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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
    // The release name, for messages: "10", "11", "8.1", "7", "server2022"
    // on Windows.
    virtual std::string version_sistema() = 0;
    // The kernel's major version, for decisions: 10 on Windows 10, 11 and
    // their servers, 6 on Windows 7 to 8.1.
    virtual int version_principal_sistema() = 0;
    virtual std::string carpeta_trabajo() = 0;
    virtual std::string carpeta_temporal() = 0;
    // The user's documents folder (Windows' "Documentos").
    virtual std::string carpeta_documentos() = 0;
};

// The real platform (Win32 shell, "open" or "xdg-open" without a shell).
class PlataformaSistema : public Plataforma {
public:
    void abrir_salida(const std::string& ruta) override;
    void abrir_vista_previa(const std::string& ruta) override;
    void pausa(std::chrono::milliseconds duracion) override;
    std::string nombre_sistema() override;
    std::string version_sistema() override;
    int version_principal_sistema() override;
    std::string carpeta_trabajo() override;
    std::string carpeta_temporal() override;
    std::string carpeta_documentos() override;
};

// Gives back the pages of a read-only file mapping in [inicio, inicio +
// bytes) that are already read: they leave the process's memory and come
// back from the file if touched again. Only whole pages inside the range go.
// Never for memory that is not a mapping of an unchanged file.
void soltar_paginas_leidas(const void* inicio, std::size_t bytes);
// Memory filled at once and kept together (a reader's lots): large pages
// where the system gives them, one page fault for a lot instead of hundreds.
// `inicio` is aligned to a page.
void preferir_paginas_grandes(void* inicio, std::size_t bytes);

// The last error the system reported to this thread (errno; on Windows
// GetLastError's code as its portable cause). Read it right after the failing
// call, before anything else can change it.
std::error_code ultimo_error_sistema();
// A Windows system error as the portable cause it stands for (access denied
// is permission_denied, a sharing violation is busy, ...), so that one list
// of wordings serves both systems; any other error as it is.
std::error_code causa_portable(const std::error_code& ec);

// The program's arguments in UTF-8, argv[0] first. Windows hands `argv` over
// in the ANSI code page, so there they come from the wide command line.
std::vector<std::string> argumentos_utf8(int argc, char** argv);

// The folder of the running executable; empty when the system does not say.
std::filesystem::path carpeta_programa();

// While one lives, UTF-8 text written to the console shows as such: a Windows
// console is switched to UTF-8 output and back at the end. Nothing elsewhere.
class ConsolaUtf8 {
public:
    ConsolaUtf8();
    ~ConsolaUtf8();
    ConsolaUtf8(const ConsolaUtf8&) = delete;
    ConsolaUtf8& operator=(const ConsolaUtf8&) = delete;

private:
    unsigned pagina_anterior_ = 0;
};

}  // namespace cards
