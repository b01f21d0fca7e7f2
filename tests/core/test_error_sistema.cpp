// What the user reads when the system refuses a file: one Spanish wording per
// cause, whatever language the system speaks, each a lower-case end of
// sentence with its full stop.
#include <gtest/gtest.h>

#include <QFile>

#include <system_error>

#include "carpeta_temporal.h"
#include "sistema/error_sistema.h"
#include "sistema/plataforma.h"
#include "sistema/rutas_qt.h"

namespace {

TEST(ErrorSistema, CadaCausaTieneSuTexto) {
    using E = std::errc;
    const struct {
        std::errc causa;
        const char* texto;
    } casos[] = {
        {E::permission_denied, "no hay permiso de acceso."},
        {E::operation_not_permitted, "no hay permiso de acceso."},
        {E::no_such_file_or_directory, "no existe."},
        {E::no_space_on_device, "el disco está lleno."},
        {E::file_too_large, "el disco está lleno."},
        {E::device_or_resource_busy, "otro programa lo está usando."},
        {E::text_file_busy, "otro programa lo está usando."},
        {E::read_only_file_system, "el disco es de solo lectura."},
        {E::is_a_directory, "es una carpeta, no un archivo."},
        {E::not_a_directory, "una parte de la ruta no es una carpeta."},
        {E::filename_too_long, "el nombre o la ruta es demasiado largo."},
        {E::file_exists, "ya existe."},
        {E::too_many_files_open, "hay demasiados archivos abiertos."},
        {E::not_enough_memory, "no hay memoria suficiente."},
        {E::io_error, "error de lectura o escritura en el disco."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(cards::texto_error_sistema(std::make_error_code(c.causa)), c.texto);
#ifndef _WIN32
        // errno as the system reports it reads the same.
        EXPECT_EQ(cards::texto_error_sistema(std::error_code(static_cast<int>(c.causa), std::system_category())),
                  c.texto);
#endif
    }
    EXPECT_EQ(cards::texto_error_sistema({}), "error desconocido del sistema.");
    // A cause without a wording of its own still reads as a sentence.
    EXPECT_EQ(cards::texto_error_sistema(std::make_error_code(std::errc::protocol_error)),
              "error del sistema (código " + std::to_string(static_cast<int>(std::errc::protocol_error)) + ").");
}

TEST(ErrorSistema, UnArchivoQueNoExisteDiceQueNoExiste) {
    pruebas::CarpetaTemporal tmp;
    QFile archivo(cards::ruta_qt(tmp / "no está.adi"));
    ASSERT_FALSE(archivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(cards::texto_error_archivo(archivo, cards::ultimo_error_sistema()), "no existe.");
}

}  // namespace
