#pragma once
// A path as Qt's file classes want it: the native form, decoded the way the
// system does, so that any name the file system holds can be opened.

#include <filesystem>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace cards {

inline QString ruta_qt(const std::filesystem::path& ruta) {
#ifdef _WIN32
    return QString::fromStdWString(ruta.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(ruta.native()));
#endif
}

inline std::filesystem::path ruta_desde_qt(const QString& ruta) {
#ifdef _WIN32
    return std::filesystem::path(ruta.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(ruta).toStdString());
#endif
}

}  // namespace cards
