#pragma once
// What the program asks of the operating system, behind one interface so that
// tests can script it.

#include <chrono>
#include <cstddef>
#include <cstdint>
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

// ---- Files the program replaces ------------------------------------------------

// What replacing a file must keep or respect of it. Links are followed.
struct DatosArchivo {
    bool existe = false;
    // No write permission for anyone (POSIX), or the read-only attribute
    // (Windows): such a file is not replaced.
    bool solo_lectura = false;
    // Names the file has (hard links): replacing one name splits them.
    std::uint64_t enlaces = 1;
    // Permission bits, owner and group (POSIX only).
    unsigned modo = 0;
    unsigned dueno = 0;
    unsigned grupo = 0;
};
// Nothing (existe false) when no file stands at `ruta`; `ec` on another failure.
DatosArchivo datos_archivo(const std::filesystem::path& ruta, std::error_code& ec);

// Gives the file open as `descriptor` (QFile::handle()) the permission bits
// of `modelo` and, where the process may, its owner and group. On Windows
// nothing: the final replacement keeps the old file's attributes and ACL.
std::error_code igualar_permisos(int descriptor, const DatosArchivo& modelo);

// Puts the finished `temporal` in place of `destino`, replacing it (Windows:
// ReplaceFileW when it exists, which keeps its attributes and ACL).
void reemplazar_por(const std::filesystem::path& temporal, const std::filesystem::path& destino,
                    std::error_code& ec);
// Gives `temporal` the name `destino` only if no file has it: file_exists
// otherwise, and nothing changes. The check and the rename are one step.
void renombrar_sin_reemplazar(const std::filesystem::path& temporal, const std::filesystem::path& destino,
                              std::error_code& ec);

// Ctrl+C, SIGTERM and SIGHUP (Ctrl+C, Ctrl+Break and closing the console on
// Windows) call `limpiar` and then end the program as they would have. A
// signal the process was started to ignore stays ignored. `limpiar` runs in a
// signal handler: it may only call async-signal-safe functions, such as
// borrar_en_interrupcion.
void al_interrumpir(void (*limpiar)());
// Removes a file by its native name; safe inside a signal handler.
void borrar_en_interrupcion(const std::filesystem::path::value_type* ruta);

// A log held open for marking. While it is held no other marking run can
// take it (POSIX: an exclusive flock on the file; Windows: it is open
// without write sharing, so no other program can open it for writing
// either). Reads and sizes come from the open file, whatever the path
// points to meanwhile.
class LogAbierto {
public:
    LogAbierto() = default;
    ~LogAbierto();
    LogAbierto(const LogAbierto&) = delete;
    LogAbierto& operator=(const LogAbierto&) = delete;

    // Opens `ruta` and takes it, without waiting: device_or_resource_busy
    // when another process holds it.
    std::error_code abrir(const std::filesystem::path& ruta);
    // Whether the file at `ruta` is still the one held (same device and
    // inode; on Windows the name cannot change hands while held).
    bool sigue_en(const std::filesystem::path& ruta) const;
    // The held file's size and modification time now, in the system's units.
    struct Sello {
        std::uint64_t tamano = 0;
        std::int64_t modificado = 0;
        friend bool operator==(const Sello&, const Sello&) = default;
    };
    std::error_code sello(Sello& s) const;
    // Names the held file has (hard links).
    std::uint64_t enlaces() const;
    // Reads `n` bytes from offset `desde` into `destino`; fewer only at the
    // file's end (`leidos` says how many).
    std::error_code leer(std::uint64_t desde, char* destino, std::size_t n, std::size_t& leidos) const;
    void cerrar();

private:
    std::intptr_t h_ = -1;
};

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
