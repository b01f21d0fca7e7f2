#include "adif/lector_adif.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "adif/lectura_adi.h"
#include "adif/lectura_adx.h"
#include "adif/longitud_valor.h"
#include "adif/texto_utf16.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/error_sistema.h"
#include "sistema/firmas_archivo.h"
#include "sistema/plataforma.h"
#include "sistema/rutas_qt.h"

namespace cards {

using namespace lectura;

namespace {

// With `mapeado`, bytes are a read-only mapping of the log file.
std::vector<Qso> leer_bytes(std::string_view bytes, InformeLectura* informe, bool mapeado,
                            const ControlLectura* control) {
    // Positions inside the reader are 32-bit (see Trozo).
    if (bytes.size() > LOG_MAX_BYTES)
        throw ErrorAdif("El log ocupa " + std::to_string((bytes.size() + (1 << 20) - 1) >> 20) +
                        " MB; VELCARTA lee logs de hasta " + std::to_string(LOG_MAX_BYTES >> 20) + " MB.");
    std::optional<Avance> avance;
    if (control) {
        avance.emplace(*control, bytes.size());
        avance->empezar();
    }
    InformeLectura propio;
    InformeLectura& leido = informe ? *informe : propio;
    leido = {};
    const auto sin_bom = [](std::string_view d) {
        if (d.starts_with(BOM_UTF8)) d.remove_prefix(BOM_UTF8.size());
        return d;
    };
    std::vector<Qso> registros;
    const auto desplazar = [&](auto&& a_bytes) {
        for (std::size_t k = 0; k < registros.size(); ++k) {
            const Qso::Origen o = registros[k].origen();
            registros[k].fijar_origen({k, a_bytes(o.desde), a_bytes(o.hasta)});
        }
        for (std::size_t& posicion : leido.sin_call_omitidos) posicion = a_bytes(posicion);
    };
    if (es_utf16(bytes)) {
        // The XML reader finds the encoding of ADX by itself, and counts its
        // offsets in UTF-16 units; the ADI reader reads the text as UTF-8.
        // Either way each unit is two bytes of the file, after its mark.
        const std::size_t marca = bom_utf16(bytes) ? 2 : 0;
        const std::string texto = desde_utf16(bytes);
        if (parece_adx(sin_bom(texto))) {
            registros = leer_adx(bytes);
            const bool grande = bytes[0] == 0 || static_cast<unsigned char>(bytes[0]) == 0xFE;
            const char* lt = grande ? "\0<" : "<\0";
            desplazar([&](std::size_t u) { return std::min(2 * u, bytes.size()); });
            for (auto& q : registros) {
                Qso::Origen o = q.origen();
                o.desde = inicio_de_elemento(bytes, o.desde & ~std::size_t{1}, 2, std::string_view(lt, 2));
                q.fijar_origen(o);
            }
        } else {
            const std::string_view adi = sin_bom(texto);
            registros = leer_adi(adi, leido);
            const std::size_t bom = texto.size() - adi.size();
            Utf8AUtf16 unidades(texto);
            desplazar([&](std::size_t b) { return marca + 2 * unidades.unidades(b + bom); });
        }
        if (avance) avance->terminar();
        return registros;
    }
    const std::string_view sin_marca = sin_bom(bytes);
    const std::size_t bom = bytes.size() - sin_marca.size();
    if (parece_adx(sin_marca)) {
        // The XML reader skips the mark itself and counts from after it.
        registros = leer_adx(sin_marca);
        Utf16AUtf8 a_bytes(sin_marca);
        desplazar([&](std::size_t u) { return bom + a_bytes.bytes(u); });
        for (auto& q : registros) {
            Qso::Origen o = q.origen();
            o.desde = inicio_de_elemento(bytes, o.desde, 1, "<");
            q.fijar_origen(o);
        }
    } else {
        if (avance) avance->contar(bom);
        registros = leer_adi(sin_marca, leido, mapeado, avance ? &*avance : nullptr);
        desplazar([&](std::size_t b) { return bom + b; });
    }
    if (avance) avance->terminar();
    return registros;
}

}  // namespace

std::size_t fin_de_valor_adif(std::string_view log, std::size_t inicio, std::uint64_t longitud) {
    if (inicio >= log.size()) return log.size();
    return tramo_del_valor(log, inicio, std::min(longitud, LONGITUD_SATURADA)).fin;
}

std::vector<Qso> leer_adif_texto(std::string_view bytes, InformeLectura* informe, const ControlLectura* control) {
    return leer_bytes(bytes, informe, false, control);
}

std::vector<Qso> leer_adif(const std::filesystem::path& ruta, InformeLectura* informe,
                           const ControlLectura* control) {
    QFile archivo(ruta_qt(ruta));
    const auto prefijo = [&](const char* accion) {
        return std::string(accion) + " el archivo ADIF '" + a_std(ruta_qt(ruta)) + "': ";
    };
    // `sistema` is read right after the call that failed.
    const auto fallo = [&](const char* accion, const std::error_code& sistema) {
        return ErrorAdif(prefijo(accion) + texto_error_archivo(archivo, sistema));
    };
    const auto demasiado_grande = [&](std::uintmax_t bytes) {
        return ErrorAdif("El archivo ADIF '" + a_std(ruta_qt(ruta)) + "' ocupa " +
                         std::to_string((bytes + (1 << 20) - 1) >> 20) +
                         " MB; VELCARTA lee logs de hasta " + std::to_string(LOG_MAX_BYTES >> 20) +
                         " MB.");
    };
    // Only a regular file is read: a device such as /dev/zero never ends, and
    // opening a pipe waits for a writer.
    if (const std::string motivo = motivo_no_regular(ruta); !motivo.empty())
        throw ErrorAdif(prefijo("No se pudo abrir") + motivo);
    if (!archivo.open(QIODevice::ReadOnly)) throw fallo("No se pudo abrir", ultimo_error_sistema());
    // Reading takes several times the file's size in memory.
    if (static_cast<std::uintmax_t>(archivo.size()) > LOG_MAX_BYTES)
        throw demasiado_grande(static_cast<std::uintmax_t>(archivo.size()));
    // The file is mapped, not copied: the reader takes names and values
    // straight from the page cache, and memory holds the log once. Where
    // mapping is not possible (an empty file, some file systems) it is read.
    const qint64 tamano = archivo.size();
    if (tamano > 0) {
        if (const uchar* mapa = archivo.map(0, tamano)) {
            auto registros = leer_bytes(
                std::string_view(reinterpret_cast<const char*>(mapa), static_cast<std::size_t>(tamano)), informe,
                true, control);
            archivo.unmap(const_cast<uchar*>(mapa));
            return registros;
        }
    }
    const QByteArray datos = archivo.readAll();
    if (archivo.error() != QFileDevice::NoError) throw fallo("No se pudo leer", ultimo_error_sistema());
    if (static_cast<std::uintmax_t>(datos.size()) > LOG_MAX_BYTES)  // grew while read
        throw demasiado_grande(static_cast<std::uintmax_t>(datos.size()));
    return leer_adif_texto(
        std::string_view(datos.constData(), static_cast<std::size_t>(datos.size())), informe, control);
}

}  // namespace cards
