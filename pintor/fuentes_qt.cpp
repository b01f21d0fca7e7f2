#include "fuentes_qt.h"

#include <QFontDatabase>
#include <QSet>
#include <QString>

#include <optional>
#include <string>

#include "pdf/escritor_pdf.h"
#include "sistema/rutas_qt.h"

namespace pintor {

namespace {

// A font the PDF embeds is drawn with the same face: its file goes into Qt's
// font database once and the face is asked for by its own family and style.
// Unhinted and unkerned, so that its advances are the ones the PDF uses.
std::optional<QFont> fuente_incrustada(std::string_view fuente_pdf, const std::filesystem::path& carpeta) {
    const std::optional<cards::ArchivoFuentePdf> archivo = cards::archivo_de_fuente(fuente_pdf, carpeta);
    if (!archivo) return std::nullopt;
    static QSet<QString> cargados;
    const QString ruta = cards::ruta_qt(archivo->ruta);
    if (!cargados.contains(ruta)) {
        cargados.insert(ruta);
        QFontDatabase::addApplicationFont(ruta);
    }
    QFont f(QString::fromStdString(archivo->familia));
    if (!archivo->estilo.empty()) f.setStyleName(QString::fromStdString(archivo->estilo));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    f.setPixelSize(PIXELES_FUENTE_BASE);
    return f;
}

}  // namespace

QFont fuente_qt(std::string_view fuente_pdf, const std::filesystem::path& carpeta) {
    const QString nombre = QString::fromUtf8(fuente_pdf.data(), static_cast<qsizetype>(fuente_pdf.size()));
    QFont f;
    const QString familia = nombre.section(QLatin1Char('-'), 0, 0);
    if (familia == QLatin1String("Helvetica"))
        f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                       QStringLiteral("Helvetica")});
    else if (familia == QLatin1String("Times"))
        f.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                       QStringLiteral("Nimbus Roman"), QStringLiteral("Times")});
    else if (familia == QLatin1String("Courier"))
        f.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                       QStringLiteral("Nimbus Mono PS"), QStringLiteral("Courier")});
    else if (auto incrustada = fuente_incrustada(fuente_pdf, carpeta))
        return *incrustada;
    else
        f.setFamily(nombre);
    const QString estilo = nombre.section(QLatin1Char('-'), 1);
    f.setBold(estilo.contains(QLatin1String("Bold")));
    f.setItalic(estilo.contains(QLatin1String("Italic")) || estilo.contains(QLatin1String("Oblique")));
    f.setPixelSize(PIXELES_FUENTE_BASE);
    return f;
}

}  // namespace pintor
