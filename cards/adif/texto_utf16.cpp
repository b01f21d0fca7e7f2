/*
 * Recognises UTF-16 logs from their first bytes and converts them to UTF-8 through Qt's decoder.
 * es_utf16() checks the length itself; desde_utf16() and bom_utf16() index the first two bytes
 * unchecked, so their callers must pass at least two.
 */
#include "adif/texto_utf16.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace cards::lectura {

std::string a_std(QStringView s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

bool es_utf16(std::string_view d) {
    if (d.size() < 4) return false;
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(d[k]); };
    if ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF)) return true;
    return (b(0) != 0 && b(1) == 0 && b(2) != 0 && b(3) == 0) ||
           (b(0) == 0 && b(1) != 0 && b(2) == 0 && b(3) != 0);
}

std::string desde_utf16(std::string_view d) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(d[k]); };
    // Big end first needs its mark or a leading zero byte, as in 00 3C; everything else is decoded
    // as little end first.
    const bool grande = (b(0) == 0xFE && b(1) == 0xFF) || (b(0) == 0 && b(1) != 0);
    QStringDecoder decodificador(grande ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    const QString texto =
        decodificador(QByteArrayView(d.data(), static_cast<qsizetype>(d.size())));
    return a_std(texto);
}

bool bom_utf16(std::string_view d) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(d[k]); };
    return (b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF);
}

}  // namespace cards::lectura
