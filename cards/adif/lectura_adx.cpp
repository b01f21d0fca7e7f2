#include "adif/lectura_adx.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include "adif/registro_en_curso.h"
#include "adif/reserva_qso.h"
#include "adif/texto_utf16.h"
#include "sistema/texto.h"

namespace cards::lectura {

namespace {

QStringView atributo(const QXmlStreamAttributes& atributos, QStringView nombre) {
    for (const auto& a : atributos)
        if (a.name().compare(nombre, Qt::CaseInsensitive) == 0) return a.value();
    return {};
}

// The text of the element just opened, its children's text included. Qt's
// readElementText(IncludeChildElements) does the same by recursion, one call
// per level, so a file nested 100,000 deep overflowed the stack.
QString texto_del_elemento(QXmlStreamReader& xml) {
    QString texto;
    for (long long nivel = 1; nivel > 0 && !xml.atEnd();) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: texto += xml.text(); break;
        case QXmlStreamReader::StartElement: ++nivel; break;
        case QXmlStreamReader::EndElement: --nivel; break;
        default: break;
        }
    }
    // The XML reader turns written line ends into LF, but a CR written as
    // &#13; (as .NET's writers do) stays; line ends come out as LF as in ADI.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto;
}

}  // namespace

// ADX, the XML form: <RECORD> elements whose children are the fields; an
// application field is <APP PROGRAMID= FIELDNAME=> and a user-defined one
// <USERDEF FIELDNAME=>. Records after a fault in the XML are lost.
std::vector<Qso> leer_adx(std::string_view bytes) {
    QXmlStreamReader xml(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    std::vector<Qso> registros;
    ReservaQso reserva;
    RegistroEnCurso actual({}, reserva);
    bool en_registro = false;
    // Offsets in UTF-16 units of the decoded text; made bytes at the end.
    qint64 inicio_registro = 0;
    const auto cerrar = [&](qint64 hasta) {
        registros.push_back(actual.cerrar());
        registros.back().fijar_origen({0, static_cast<std::size_t>(inicio_registro),
                                       static_cast<std::size_t>(hasta)});
    };
    while (!xml.atEnd()) {
        // Blanks between elements are a token of their own: the offset
        // before a start tag is its '<'.
        const qint64 antes = xml.characterOffset();
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement &&
            xml.name().compare(u"RECORD", Qt::CaseInsensitive) == 0) {
            if (en_registro && !actual.vacio()) cerrar(xml.characterOffset());
            en_registro = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const QStringView elemento = xml.name();
        if (elemento.compare(u"RECORD", Qt::CaseInsensitive) == 0) {
            actual.descartar();
            en_registro = true;
            inicio_registro = antes;
            continue;
        }
        if (!en_registro) continue;
        QString nombre;
        const QXmlStreamAttributes atributos = xml.attributes();
        if (elemento.compare(u"USERDEF", Qt::CaseInsensitive) == 0)
            nombre = atributo(atributos, u"FIELDNAME").toString();
        else if (elemento.compare(u"APP", Qt::CaseInsensitive) == 0)
            nombre = QStringLiteral("APP_") + atributo(atributos, u"PROGRAMID").toString() +
                     QLatin1Char('_') + atributo(atributos, u"FIELDNAME").toString();
        else
            nombre = elemento.toString();
        const QString valor = texto_del_elemento(xml);
        const std::string campo(recortar(a_std(nombre)));
        if (!campo.empty())
            actual.anadir(actual.copiar(mayusculas(campo)), actual.copiar(a_std(valor)));
    }
    if (en_registro && actual.tiene_indicativo()) cerrar(xml.characterOffset());
    return registros;
}

bool parece_adx(std::string_view d) {
    std::size_t k = 0;
    while (k < d.size() && es_blanco_ascii(d[k])) ++k;
    const std::string_view resto = d.substr(k);
    return igual_sin_caso_ascii(resto.substr(0, 5), "<?XML") || igual_sin_caso_ascii(resto.substr(0, 4), "<ADX");
}

std::size_t inicio_de_elemento(std::string_view d, std::size_t desde, std::size_t paso, std::string_view lt) {
    for (std::size_t k = desde; k + lt.size() <= d.size(); k -= paso) {
        if (d.substr(k, lt.size()) == lt) return k;
        if (k < paso) break;
    }
    return desde;
}

}  // namespace cards::lectura
