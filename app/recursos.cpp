/*
 * Converts between QString and the UTF-8 view cards::ruta_recurso takes.
 */
#include "recursos.h"

#include <QDir>

#include "sistema/ruta_recursos.h"
#include "sistema/rutas_qt.h"

namespace app {

QString ruta_recurso(const QString& relative_path) {
    // Named so the view passed below points at live bytes.
    const QByteArray utf8 = relative_path.toUtf8();
    const auto ruta = cards::ruta_recurso(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return QDir::fromNativeSeparators(cards::ruta_qt(ruta));
}

}  // namespace app
