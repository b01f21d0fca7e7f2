/*
 * Turns an error code, or the state of a failed QFile call, into the Spanish end of a sentence.
 * Codes pass through causa_portable first, so Windows codes and errno values meet in the same
 * std::errc conditions; a chain of comparisons then picks the wording, and the first match wins.
 * Qt's own kind of error is consulted only when the system left no cause.
 */
#include "sistema/error_sistema.h"

#include <cerrno>

#include <QFileDevice>

#include "sistema/plataforma.h"

namespace cards {

std::string texto_error_sistema(const std::error_code& ec) {
    if (!ec) return "error desconocido del sistema.";
    const std::error_code causa = causa_portable(ec);
    const std::error_condition c = causa.default_error_condition();
    using E = std::errc;
    if (c == E::permission_denied || c == E::operation_not_permitted) return "no hay permiso de acceso.";
    if (c == E::no_such_file_or_directory) return "no existe.";
    if (c == E::no_space_on_device || c == E::file_too_large) return "el disco está lleno.";
#ifdef EDQUOT
    // std::errc has no member for a used-up quota, so the raw number is compared, and only in the
    // generic category, where it is an errno value.
    if (causa.category() == std::generic_category() && causa.value() == EDQUOT)
        return "se ha agotado el espacio permitido en el disco.";
#endif
    if (c == E::device_or_resource_busy || c == E::text_file_busy || c == E::resource_unavailable_try_again)
        return "otro programa lo está usando.";
    if (c == E::read_only_file_system) return "el disco es de solo lectura.";
    if (c == E::is_a_directory) return "es una carpeta, no un archivo.";
    if (c == E::not_a_directory) return "una parte de la ruta no es una carpeta.";
    if (c == E::filename_too_long) return "el nombre o la ruta es demasiado largo.";
    if (c == E::file_exists) return "ya existe.";
    if (c == E::invalid_argument) return "el nombre no es válido.";
    if (c == E::too_many_files_open || c == E::too_many_files_open_in_system)
        return "hay demasiados archivos abiertos.";
    if (c == E::not_enough_memory) return "no hay memoria suficiente.";
    if (c == E::cross_device_link) return "está en otro disco.";
    if (c == E::io_error) return "error de lectura o escritura en el disco.";
    if (c == E::too_many_symbolic_link_levels) return "hay demasiados enlaces encadenados.";
    // A Windows code without a portable cause comes out of causa_portable unchanged, so the number
    // shown is Windows' own.
    return "error del sistema (código " + std::to_string(causa.value()) + ").";
}

std::string texto_error_archivo(const QFileDevice& archivo, const std::error_code& sistema) {
    // Qt's kinds are coarser than the system's causes, so the system's goes first.
    if (sistema) return texto_error_sistema(sistema);
    switch (archivo.error()) {
        case QFileDevice::PermissionsError: return "no hay permiso de acceso.";
        case QFileDevice::ReadError: return "no se pudo leer.";
        case QFileDevice::WriteError: return "no se pudo escribir.";
        case QFileDevice::ResourceError: return "el disco está lleno o faltan recursos del sistema.";
        case QFileDevice::OpenError: return "no se pudo abrir.";
        default: return "error desconocido del sistema.";
    }
}

}  // namespace cards
