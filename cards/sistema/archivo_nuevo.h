#pragma once
// Files the program writes are replaced whole: the new content goes into a
// temporary file beside the destination and takes its place only once it is
// complete, so a failure at any point leaves the old file as it was. The
// template file and the PDF writer both write through this.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cards {

// A file that could not be written or put in place; what() is the system's
// reason in UTF-8, ready to follow a colon in a message. en_uso() is true when
// the destination stayed held by another program (a PDF viewer on Windows)
// through every try, so callers can tell the user to close it.
class ErrorArchivo : public std::runtime_error {
public:
    explicit ErrorArchivo(const std::string& razon, bool en_uso = false)
        : std::runtime_error(razon), en_uso_(en_uso) {}
    bool en_uso() const { return en_uso_; }

private:
    bool en_uso_;
};

// How a finished temporary file takes the destination's place: the
// platform's replacement by default (reemplazar_por). Tests put in one that fails to see the tries and the final error.
using FuncionReemplazo = void (*)(const std::filesystem::path& temporal, const std::filesystem::path& destino,
                                  std::error_code& ec);
// Installs `f` (nullptr for the default) and returns the one it replaces.
FuncionReemplazo cambiar_funcion_reemplazo(FuncionReemplazo f);

// A destination held open by another program (or an antivirus scanner
// looking at a new file) is tried again this many times, this far apart.
inline constexpr int INTENTOS_REEMPLAZO = 10;
inline constexpr std::chrono::milliseconds ESPERA_REEMPLAZO{100};

// Why the path cannot be read or replaced as a file: "es una carpeta, no un
// archivo." or "no es un archivo normal." when something other than a
// regular file stands there (a device, a pipe); empty when it is a regular
// file or nothing exists there. Links are followed.
std::string motivo_no_regular(const std::filesystem::path& ruta);

// What the reason of a read-only destination says.
inline constexpr const char* SOLO_LECTURA = "es de solo lectura.";

class ArchivoNuevo {
public:
    // Opens a temporary file beside `destino`. A link is followed, so the
    // file it points to gets the new content and the link stays; a
    // destination that exists and is not a regular file is refused (renaming
    // over a device would replace the device itself), and so is a read-only
    // one (SOLO_LECTURA). The new file gets the permissions, owner and group
    // of the destination it replaces or, for a new name, those of
    // `permisos_de` when given (a backup as private as its original). While
    // it lives its name is in the list borrar_temporales_al_interrumpir
    // clears. Throws ErrorArchivo.
    explicit ArchivoNuevo(const std::filesystem::path& destino, const std::filesystem::path& permisos_de = {});
    // An unconfirmed file is discarded.
    ~ArchivoNuevo();
    ArchivoNuevo(const ArchivoNuevo&) = delete;
    ArchivoNuevo& operator=(const ArchivoNuevo&) = delete;

    // Appends bytes. Throws ErrorArchivo (disk full, quota, I/O error).
    void escribir(const void* datos, std::size_t n);
    void escribir(std::string_view texto) { escribir(texto.data(), texto.size()); }
    // Bytes written so far.
    std::uint64_t escritos() const;
    // The file that will be replaced (the link's target when it was a link).
    const std::filesystem::path& destino() const;

    // Completes the file and puts it in place of the destination, trying
    // again for about a second while the destination is in use. Throws
    // ErrorArchivo and removes the temporary file on failure; the old file
    // is then left as it was.
    void confirmar();
    // Completes the file and gives it the first name `nombre(1)`,
    // `nombre(2)`, ... that no file has, up to `intentos` names, never
    // replacing one; returns the name given. Throws ErrorArchivo as
    // confirmar does, and when every name is taken.
    std::filesystem::path confirmar_sin_reemplazar(const std::function<std::filesystem::path(int)>& nombre,
                                                   int intentos);
    // Removes the temporary file; nothing at the destination changes.
    void descartar();

    struct Estado;

private:
    // Closes the temporary file once all is written and returns its name;
    // a failed close (the last bytes not on disk) discards it and throws.
    std::filesystem::path cerrar_completo();

    std::unique_ptr<Estado> e_;
};

// From now on Ctrl+C, SIGTERM, SIGHUP or closing the console removes the
// temporary files of every live ArchivoNuevo before the program ends: the
// old outputs stay as they were and nothing is left beside them. Called once
// at start-up by the program and the batch command.
void borrar_temporales_al_interrumpir();

// Writes `contenido` as the whole new file at `destino`. Throws ErrorArchivo.
void reemplazar_archivo(const std::filesystem::path& destino, std::string_view contenido);

}  // namespace cards
