#include "recursos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace app {

QString resource_path(const QString& relative_path) {
    QString base;
    if (QCoreApplication::instance()) {
        const QString junto_al_programa = QCoreApplication::applicationDirPath();
        if (QFileInfo(junto_al_programa + QStringLiteral("/resources")).isDir())
            base = junto_al_programa;
    }
    if (base.isEmpty()) base = QDir::currentPath();
    return base + QLatin1Char('/') + relative_path;
}

}  // namespace app
