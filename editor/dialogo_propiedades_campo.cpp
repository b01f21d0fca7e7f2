/*
 * Lets the user edit one field's options in a dialog and hands back a new entry. The entry is
 * first turned into a form of texts and flags, the dialog shows the parts that suit the field, and
 * on acceptance the form is compared with a fresh form of the same entry, so that only what
 * changed is written. Errors thrown on the way keep the dialog open with their message. The caller
 * that knows the document then puts the result in as an undo step, provided the field is still the
 * one that was shown.
 */
#include "dialogo_propiedades_campo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "estado_editor.h"
#include "lectura.h"
#include "piezas_formulario.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/valores.h"
#include "reglas_editor.h"
#include "sistema/texto.h"
#include "sistema/unidades.h"
#include "tema.h"

namespace editor {

namespace {

using cards::Plantilla;

constexpr char COLOR_ERROR[] = "#ff0039";
constexpr int CARACTERES_NUMERO = 8;   // the number boxes' width
constexpr int ANCHO_CONTENIDO_QR = 380;
constexpr int ANCHO_MINIMO_DIALOGO = 460;

// The boxes as their labels read, for the messages of what is not a number.
constexpr char CAJA_DECIMALES[] = "Decimales";
constexpr char CAJA_ANCHO_MAX[] = "Ancho máximo (mm)";
constexpr char CAJA_TAMANO_MIN[] = "Tamaño mínimo (pt)";
constexpr char CAJA_INTERLINEADO[] = "Interlineado (mm)";
constexpr char CAJA_LADO_QR[] = "Lado (mm)";

// The fields the card prints on its first row only, whatever the template says.
constexpr std::array<std::string_view, 2> CAMPOS_UNA_VEZ = {"CALL", "QSL_VIA"};

// The length is passed because a string_view need not end in a null character.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string clave_de(std::string_view k) { return std::string(k); }

// The entry's name as the template writes it; empty when it has no text name.
std::string nombre_de(const CampoEntrada& entrada) {
    // A missing name or one of another JSON type gives "", which the callers treat as a plain text
    // field.
    const auto it = entrada.find("nombre");
    return it != entrada.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The pointer leads into the entry itself, so it must not be kept across an insertion or erasure
// there. Null means the member is absent; a member holding JSON null still gives a pointer.
const Plantilla* miembro(const CampoEntrada& entrada, std::string_view clave) {
    const auto it = entrada.find(clave_de(clave));
    return it == entrada.end() ? nullptr : &*it;
}

// The fallback serves only an absent member; one that is present shows its own value, even if that
// value is odd.
QString texto_de(const CampoEntrada& entrada, std::string_view clave, const QString& si_falta = {}) {
    const Plantilla* v = miembro(entrada, clave);
    return v ? texto_valor(*v) : si_falta;
}

// An absent member counts as false, the same as one that is present but not true.
bool marcado(const CampoEntrada& entrada, std::string_view clave) {
    const Plantilla* v = miembro(entrada, clave);
    return v && cards::es_verdadero(*v);
}

// The entry's size in points, for the defaults that follow it.
double tamano_de(const CampoEntrada& entrada) {
    // A size that is missing or not a number, such as the text "10", gives the default size, so
    // the hints in the dialog can still be worked out.
    const Plantilla* v = miembro(entrada, "size");
    return v && v->is_number() ? v->get<double>() : static_cast<double>(cards::TAMANO_DEFECTO);
}

// Four significant digits, without trailing zeros: 12.3456 reads "12.35" and 60.0 reads "60".
QString numero_corto(double v) { return QString::number(v, 'g', 4); }
// A share as the dialog writes it: "60 %".
QString porcentaje(double parte) { return numero_corto(parte * 100) + QStringLiteral(" %"); }

// The QR code's side as the form shows it when the entry sets none.
QString lado_defecto() { return numero_corto(QR_LADO_DEFECTO_MM); }

// The QR code's members as the QR drawing reads them (its position is the
// table's, checked there).
void validar_qr(const std::string& nombre, const CampoEntrada& entrada) { cards::leer_campo_qr(nombre, entrada, 0); }

// A drop-down showing `opciones`, `valor` chosen; a value that is none of
// them (a file's own) is added, so that it shows and stays as it is.
void llenar(QComboBox* combo, const std::vector<EleccionPropiedad>& opciones, const QString& valor) {
    for (const EleccionPropiedad& o : opciones) combo->addItem(o.texto, o.valor);
    // The search is by stored value, not by the text on show. The four corrections take indexes 0
    // to 3, so a fifth value from a file is appended and chosen at index 4.
    int i = combo->findData(valor);
    if (i < 0) {
        combo->addItem(valor, valor);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

// Gives the stored value, not the label: a row reading "M (15 %)" yields "M", and a default row
// yields an empty string where its stored value is empty.
QString elegido(const QComboBox* combo) { return combo->currentData().toString(); }

}  // namespace

// Decides which sections the dialog builds and which members entrada_de_formulario may touch, so
// the two stay in step. A QR field returns early with the QR part alone; any other name, an empty
// one included, gets the text part.
PartesPropiedades partes_propiedades(const CampoEntrada& entrada) {
    PartesPropiedades p;
    // Compared in upper case, so a field named "call" follows the same rules as "CALL".
    const std::string campo = cards::mayusculas(nombre_de(entrada));
    if (campo == cards::CAMPO_QR) {
        p.qr = true;
        return p;
    }
    p.texto = true;
    // A member already in the entry brings its control up even where the field's kind would not,
    // so that the user can see it and take it out.
    p.formato = cards::clase_formato(campo) != cards::ClaseFormato::ninguna ||
                miembro(entrada, cards::CLAVE_FORMATO);
    // The same holds for the decimals: a field that is not numeric shows the box when its entry
    // has the member.
    p.decimales = cards::es_campo_numerico(campo) || miembro(entrada, cards::CLAVE_DECIMALES);
    p.siempre_una_vez = std::find(CAMPOS_UNA_VEZ.begin(), CAMPOS_UNA_VEZ.end(), campo) != CAMPOS_UNA_VEZ.end();
    return p;
}

// The first choice has an empty value, which stands for no member in the entry. The name is
// expected in upper case, as crear_dialogo_propiedades passes it.
std::vector<EleccionPropiedad> formatos_ofrecidos(const QString& campo) {
    const std::string nombre = campo.toStdString();
    const std::string_view defecto = cards::formato_por_defecto(nombre);
    std::vector<EleccionPropiedad> r;
    // The default format appears once, as the empty choice at the top, and is skipped in the loop;
    // listing it again would offer two rows with the same effect. With three formats, one of them
    // the default, the list has three rows.
    const auto lista = [&](const auto& formatos) {
        r.push_back({QString(), defecto.empty() ? QStringLiteral("Como en el log")
                                                : qs(defecto) + QStringLiteral(" (por defecto)")});
        for (std::string_view f : formatos)
            if (f != defecto) r.push_back({qs(f), qs(f)});
    };
    switch (cards::clase_formato(nombre)) {
    case cards::ClaseFormato::fecha: lista(cards::FORMATOS_FECHA); break;
    case cards::ClaseFormato::hora: lista(cards::FORMATOS_HORA); break;
    case cards::ClaseFormato::modo:
        // The mode has just these two choices: the empty one leaves the member out, the other
        // stores the submode format.
        r.push_back({QString(), QStringLiteral("Modo (MODE)")});
        r.push_back({qs(cards::FORMATO_SUBMODO), QStringLiteral("Submodo cuando lo haya (SUBMODE)")});
        break;
    case cards::ClaseFormato::ninguna: r.push_back({QString(), QStringLiteral("Sin formato")}); break;
    }
    return r;
}

std::vector<EleccionPropiedad> decimales_ofrecidos() {
    std::vector<EleccionPropiedad> r{{QString(), QStringLiteral("Como en el log")}};
    // Runs up to and including the maximum, so a maximum of 3 gives five rows: the empty one, then
    // 0, 1, 2 and 3. Zero is a real choice, rounding to a whole number, and differs from the empty
    // one.
    for (long long n = 0; n <= cards::DECIMALES_MAX; ++n) r.push_back({QString::number(n), QString::number(n)});
    return r;
}

std::vector<EleccionPropiedad> correcciones_ofrecidas() {
    // Only the letter is stored; the percentage belongs to the label.
    return {{QStringLiteral("L"), QStringLiteral("L (7 %)")},
            {QStringLiteral("M"), QStringLiteral("M (15 %)")},
            {QStringLiteral("Q"), QStringLiteral("Q (25 %)")},
            {QStringLiteral("H"), QStringLiteral("H (30 %)")}};
}

// Gives the texts and flags the dialog starts with. It fills every member of the form whatever the
// field's kind, since partes_propiedades decides later which ones count. entrada_de_formulario
// calls it again to learn what was on show, so both uses must give the same form for the same
// entry.
FormularioCampo formulario_de_entrada(const CampoEntrada& entrada) {
    FormularioCampo f;
    const std::string campo = cards::mayusculas(nombre_de(entrada));
    f.formato = texto_de(entrada, cards::CLAVE_FORMATO);
    // An entry that spells out the default format is shown as the empty choice, because
    // formatos_ofrecidos does not list the default under its own name. Without this, llenar would
    // add it as an extra row.
    if (f.formato == qs(cards::formato_por_defecto(campo))) f.formato.clear();
    f.decimales = texto_de(entrada, cards::CLAVE_DECIMALES);
    f.mayusculas = marcado(entrada, cards::CLAVE_MAYUSCULAS);
    f.cero_tachado = marcado(entrada, cards::CLAVE_CERO_TACHADO);
    f.una_vez = marcado(entrada, cards::CLAVE_UNA_VEZ);
    f.ancho_max_mm = texto_de(entrada, cards::CLAVE_ANCHO_MAX);
    f.tamano_min = texto_de(entrada, cards::CLAVE_TAMANO_MIN);
    f.multilinea = marcado(entrada, cards::CLAVE_MULTILINEA);
    f.interlineado_mm = texto_de(entrada, cards::CLAVE_INTERLINEADO);
    // The QR boxes show their defaults as real text, unlike the width and spacing boxes, which
    // stay empty when the entry has no such member.
    f.contenido = texto_de(entrada, CLAVE_QR_CONTENIDO, qs(QR_CONTENIDO_DEFECTO));
    f.lado_mm = texto_de(entrada, CLAVE_QR_LADO, lado_defecto());
    f.correccion = texto_de(entrada, CLAVE_QR_CORRECCION, qr_correccion_defecto());
    return f;
}

// Builds the changed entry on a copy, so an exception from a number reader or from the checks at
// the end leaves the original untouched. Members that the form does not know, such as the position
// and the font, pass through as they are.
CampoEntrada entrada_de_formulario(const CampoEntrada& entrada, const FormularioCampo& f) {
    // Changes are found by comparing text with text. A width the file stores in an unusual form
    // therefore keeps its exact JSON value as long as its box is left alone.
    const FormularioCampo antes = formulario_de_entrada(entrada);
    const PartesPropiedades partes = partes_propiedades(entrada);
    const std::string nombre = nombre_de(entrada);
    const std::string campo = cards::mayusculas(nombre);
    CampoEntrada nueva = entrada;
    // A member the form left as it showed it stays as the entry has it;
    // nothing (empty or the default) removes it.
    const auto poner = [&nueva](std::string_view clave, bool cambiado, std::optional<Plantilla> valor) {
        // Returns before looking at the value, so an untouched member is neither rewritten nor
        // removed, even when it spells out a default.
        if (!cambiado) return;
        if (valor) nueva[clave_de(clave)] = std::move(*valor);
        else nueva.erase(clave_de(clave));
    };
    // A blank text means no member and gives nullopt; otherwise the label goes along so that a
    // message can name the box. The calls are arguments of poner or come before it, so the text is
    // read even when it has not changed.
    const auto decimal = [](const QString& texto, const char* caja) -> std::optional<Plantilla> {
        if (texto.trimmed().isEmpty()) return std::nullopt;
        return Plantilla(leer_decimal(texto, QString::fromUtf8(caja)));
    };
    // An unticked box removes the member instead of writing false. A false already in the file
    // stays, since the box was unticked before and after.
    const auto bandera = [](bool v) { return v ? std::optional<Plantilla>(true) : std::nullopt; };

    if (partes.formato) {
        // Choosing the default by its name or by the empty row comes to the same thing: the member
        // is removed. Going from another format to the empty row erases it.
        const bool por_defecto = f.formato.isEmpty() || f.formato == qs(cards::formato_por_defecto(campo));
        poner(cards::CLAVE_FORMATO, f.formato != antes.formato,
              por_defecto ? std::nullopt : std::optional<Plantilla>(f.formato.toStdString()));
    }
    if (partes.decimales) {
        std::optional<Plantilla> n;
        // An empty choice leaves n without a value, and poner then removes the member.
        if (!f.decimales.trimmed().isEmpty()) n = leer_entero(f.decimales, QString::fromUtf8(CAJA_DECIMALES));
        poner(cards::CLAVE_DECIMALES, f.decimales != antes.decimales, n);
    }
    if (partes.texto) {
        poner(cards::CLAVE_MAYUSCULAS, f.mayusculas != antes.mayusculas, bandera(f.mayusculas));
        poner(cards::CLAVE_CERO_TACHADO, f.cero_tachado != antes.cero_tachado, bandera(f.cero_tachado));
        poner(cards::CLAVE_UNA_VEZ, f.una_vez != antes.una_vez, bandera(f.una_vez));
        poner(cards::CLAVE_ANCHO_MAX, f.ancho_max_mm != antes.ancho_max_mm, decimal(f.ancho_max_mm, CAJA_ANCHO_MAX));
        poner(cards::CLAVE_TAMANO_MIN, f.tamano_min != antes.tamano_min, decimal(f.tamano_min, CAJA_TAMANO_MIN));
        poner(cards::CLAVE_MULTILINEA, f.multilinea != antes.multilinea, bandera(f.multilinea));
        poner(cards::CLAVE_INTERLINEADO, f.interlineado_mm != antes.interlineado_mm,
              decimal(f.interlineado_mm, CAJA_INTERLINEADO));
        // Each means nothing without the other.
        if (!miembro(nueva, cards::CLAVE_ANCHO_MAX)) nueva.erase(clave_de(cards::CLAVE_TAMANO_MIN));
        // Looks at the new entry, after the changes above are in. If several lines is unticked
        // here, a spacing of 5 goes too, although its disabled box still holds the 5 and counts as
        // unchanged.
        if (!marcado(nueva, cards::CLAVE_MULTILINEA)) nueva.erase(clave_de(cards::CLAVE_INTERLINEADO));
    }
    if (partes.qr) {
        // Emptying the box and typing the default text both mean the default, so neither is
        // stored.
        const bool contenido_defecto = f.contenido.isEmpty() || f.contenido == qs(QR_CONTENIDO_DEFECTO);
        poner(CLAVE_QR_CONTENIDO, f.contenido != antes.contenido,
              contenido_defecto ? std::nullopt : std::optional<Plantilla>(f.contenido.toStdString()));
        std::optional<Plantilla> lado = decimal(f.lado_mm, CAJA_LADO_QR);
        // A side typed as the default is dropped from the entry. One that the file already spelled
        // out and nobody touched stays, because poner sees no change.
        if (lado && lado->get<double>() == QR_LADO_DEFECTO_MM) lado.reset();
        poner(CLAVE_QR_LADO, f.lado_mm != antes.lado_mm, lado);
        poner(CLAVE_QR_CORRECCION, f.correccion != antes.correccion,
              f.correccion.isEmpty() || f.correccion == qr_correccion_defecto()
                  ? std::nullopt
                  : std::optional<Plantilla>(f.correccion.toStdString()));
        // Checks the finished entry, with the removals done, so that the members are judged
        // together as they will be stored.
        validar_qr(nombre, nueva);
    }
    (void)cards::leer_opciones_campo(nombre, nueva);
    // Reached only when neither check has thrown, so a caller that gets an entry back has one that
    // passed them.
    return nueva;
}

// Lists the options an entry has, one to a line, in a fixed order that does not depend on the
// entry's own. An entry without options gives an empty string.
QString resumen_opciones(const CampoEntrada& entrada) {
    QStringList lineas;
    // Shows the value as stored, defaults included if the entry spells them out; an absent member
    // adds no line.
    const auto valor = [&](std::string_view clave, const char* etiqueta, const char* unidad = "") {
        if (miembro(entrada, clave))
            lineas << QString::fromUtf8(etiqueta) + QStringLiteral(": ") + texto_de(entrada, clave) +
                          QString::fromUtf8(unidad);
    };
    // A flag needs to be true, not just present, and adds only its label.
    const auto bandera = [&](std::string_view clave, const char* etiqueta) {
        if (marcado(entrada, clave)) lineas << QString::fromUtf8(etiqueta);
    };
    valor(cards::CLAVE_FORMATO, "Formato");
    valor(cards::CLAVE_DECIMALES, "Decimales");
    bandera(cards::CLAVE_MAYUSCULAS, "Mayúsculas");
    bandera(cards::CLAVE_CERO_TACHADO, "Cero tachado (Ø)");
    bandera(cards::CLAVE_UNA_VEZ, "Solo en la primera fila");
    valor(cards::CLAVE_ANCHO_MAX, "Ancho máximo", " mm");
    valor(cards::CLAVE_TAMANO_MIN, "Tamaño mínimo", " pt");
    bandera(cards::CLAVE_MULTILINEA, "Varias líneas");
    valor(cards::CLAVE_INTERLINEADO, "Interlineado", " mm");
    valor(CLAVE_QR_CONTENIDO, "Contenido");
    valor(CLAVE_QR_LADO, "Lado", " mm");
    valor(CLAVE_QR_CORRECCION, "Corrección");
    return lineas.join(QLatin1Char('\n'));
}

// Builds the dialog without showing it; the caller opens it. aceptada gets the new entry when the
// user accepts and the entry passes the checks, and is not called on cancel. It may be empty.
QDialog* crear_dialogo_propiedades(QWidget* padre, const CampoEntrada& entrada,
                                   std::function<void(const CampoEntrada&)> aceptada) {
    const PartesPropiedades partes = partes_propiedades(entrada);
    const FormularioCampo inicial = formulario_de_entrada(entrada);
    const QString campo = QString::fromStdString(cards::mayusculas(nombre_de(entrada)));
    const double tamano = tamano_de(entrada);

    auto* d = new QDialog(padre);
    d->setObjectName(QLatin1String(NOMBRE_DIALOGO_PROPIEDADES));
    d->setWindowTitle(QString::fromUtf8(TITULO_DIALOGO_PROPIEDADES));
    // The dialog deletes itself once closed, so the pointer returned must not be used after that,
    // nor deleted by hand.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setMinimumWidth(ANCHO_MINIMO_DIALOGO);
    auto* columna = new QVBoxLayout(d);
    columna->setContentsMargins(MARGEN + 4, MARGEN, MARGEN + 4, MARGEN);
    columna->setSpacing(MARGEN);

    auto* titulo = new QLabel(partes.qr ? QStringLiteral("Campo: %1 (código QR)").arg(campo)
                                        : QStringLiteral("Campo: %1").arg(campo), d);
    titulo->setObjectName(QStringLiteral("campo_label"));
    QFont negrita = titulo->font();
    negrita.setBold(true);
    titulo->setFont(negrita);
    columna->addWidget(titulo);

    // Every section's labels share one width, so that all boxes line up.
    std::vector<QFormLayout*> formas;
    const auto seccion = [&](const QString& nombre, const char* objeto) {
        auto* grupo = new QGroupBox(nombre, d);
        grupo->setObjectName(QLatin1String(objeto));
        auto* forma = new QFormLayout(grupo);
        // Keeps the boxes at their own width; otherwise some styles would stretch them across the
        // dialog and undo the common widths set below.
        forma->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        forma->setHorizontalSpacing(MARGEN);
        forma->setVerticalSpacing(8);
        columna->addWidget(grupo);
        formas.push_back(forma);
        return forma;
    };
    // The number boxes are all as wide, room for the longest placeholder.
    std::vector<QLineEdit*> numeros;
    // These are plain text boxes because empty is a meaningful answer: it removes the member. The
    // placeholder shows what then applies. Each box is noted in numeros for the common width.
    const auto caja_numero = [d, &numeros](const char* objeto, const QString& texto, const QString& marcador,
                                           const QString& ayuda) {
        auto* caja = new QLineEdit(texto, d);
        caja->setObjectName(QLatin1String(objeto));
        caja->setPlaceholderText(marcador);
        caja->setToolTip(ayuda);
        numeros.push_back(caja);
        return caja;
    };
    const auto casilla = [d](const char* objeto, const QString& texto, bool valor, const QString& ayuda) {
        auto* c = new QCheckBox(texto, d);
        c->setObjectName(QLatin1String(objeto));
        c->setChecked(valor);
        c->setToolTip(ayuda);
        return c;
    };
    const auto lista = [d](const char* objeto, const std::vector<EleccionPropiedad>& opciones, const QString& valor,
                           const QString& ayuda) {
        auto* combo = new QComboBox(d);
        combo->setObjectName(QLatin1String(objeto));
        llenar(combo, opciones, valor);
        combo->setToolTip(ayuda);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return combo;
    };
    // A label that shows the box's tooltip too.
    const auto fila = [](QFormLayout* forma, const QString& etiqueta, QWidget* caja) {
        // The tooltip is copied at this moment, so the box must have its own before it comes here.
        // labelForField finds the label that addRow made from the text.
        forma->addRow(etiqueta, caja);
        if (auto* l = qobject_cast<QLabel*>(forma->labelForField(caja))) l->setToolTip(caja->toolTip());
    };

    // These stay null for the parts the field does not have. The accept handler tests each one
    // before reading it, so a new control needs its pointer here and its line there.
    QComboBox* formato = nullptr;
    QComboBox* decimales = nullptr;
    QCheckBox* mayusculas = nullptr;
    QCheckBox* cero = nullptr;
    QCheckBox* una_vez = nullptr;
    QLineEdit* ancho = nullptr;
    QLineEdit* tamano_min = nullptr;
    QCheckBox* multilinea = nullptr;
    QLineEdit* interlineado = nullptr;
    QLineEdit* contenido = nullptr;
    QLineEdit* lado = nullptr;
    QComboBox* correccion = nullptr;

    if (partes.texto) {
        QFormLayout* forma = seccion(QStringLiteral("Valor"), "valor_group");
        if (partes.formato) {
            formato = lista("formato_combo", formatos_ofrecidos(campo), inicial.formato,
                            QStringLiteral("Cómo se escribe el valor en la tarjeta."));
            fila(forma, QStringLiteral("Formato:"), formato);
        }
        if (partes.decimales) {
            decimales = lista("decimales_combo", decimales_ofrecidos(), inicial.decimales,
                              QStringLiteral("Redondea el número a estas cifras decimales."));
            fila(forma, QStringLiteral("Decimales:"), decimales);
        }
        mayusculas = casilla("mayusculas_check", QStringLiteral("En mayúsculas"), inicial.mayusculas,
                             QStringLiteral("Escribe el valor en mayúsculas."));
        cero = casilla("cero_tachado_check", QStringLiteral("Cero tachado (Ø)"), inicial.cero_tachado,
                       QStringLiteral("Escribe cada cero como Ø, para no confundirlo con la letra O."));
        una_vez = casilla("una_vez_check", QStringLiteral("Solo en la primera fila"),
                          partes.siempre_una_vez || inicial.una_vez,
                          partes.siempre_una_vez
                              ? QStringLiteral("%1 se imprime siempre solo en la primera fila de la tarjeta.").arg(campo)
                              : QStringLiteral("Se imprime una vez por tarjeta, en su primera fila, aunque la "
                                               "tarjeta lleve varios QSOs."));
        // For CALL the box is ticked and disabled, as a notice and not as a choice. The accept
        // handler skips a disabled box, so the entry gains no member from it.
        una_vez->setEnabled(!partes.siempre_una_vez);
        for (QCheckBox* c : {mayusculas, cero, una_vez}) forma->addRow(QString(), c);

        QFormLayout* ajuste = seccion(QStringLiteral("Ancho y líneas"), "ajuste_group");
        ancho = caja_numero("ancho_max_entry", inicial.ancho_max_mm, QStringLiteral("Sin límite"),
                            QStringLiteral("Si el texto no cabe en este ancho, se reduce y, si aún no cabe, se "
                                           "corta con «…». Vacío: sin límite."));
        fila(ajuste, QString::fromUtf8(CAJA_ANCHO_MAX) + QLatin1Char(':'), ancho);
        // The placeholder is the size that applies when the box is empty. For a share of 0.6 and a
        // field of 10 pt it reads "6 (60 %)".
        tamano_min = caja_numero(
            "tamano_min_entry", inicial.tamano_min,
            QStringLiteral("%1 (%2)").arg(numero_corto(tamano * cards::PARTE_TAMANO_MIN),
                                          porcentaje(cards::PARTE_TAMANO_MIN)),
            QStringLiteral("El tamaño más pequeño al que se reduce el texto para caber. Vacío: el %1 de su "
                           "tamaño.").arg(porcentaje(cards::PARTE_TAMANO_MIN)));
        fila(ajuste, QString::fromUtf8(CAJA_TAMANO_MIN) + QLatin1Char(':'), tamano_min);
        multilinea = casilla("multilinea_check", QStringLiteral("Varias líneas"), inicial.multilinea,
                             QStringLiteral("Cada salto de línea del valor empieza una línea nueva; con ancho "
                                            "máximo, las líneas también se parten en los espacios."));
        ajuste->addRow(QString(), multilinea);
        // The spacing is relative to the size in points, and dividing by MM_A_PT turns it into
        // millimetres. At 10 pt and a factor of 1.2, 12 pt make about 4.23 mm, shown as "4.2 (120
        // %)".
        interlineado = caja_numero(
            "interlineado_entry", inicial.interlineado_mm,
            QStringLiteral("%1 (%2)")
                .arg(QString::number(tamano * cards::INTERLINEADO_RELATIVO / cards::MM_A_PT, 'f', 1),
                     porcentaje(cards::INTERLINEADO_RELATIVO)),
            QStringLiteral("Distancia entre las líneas. Vacío: el %1 del tamaño.")
                .arg(porcentaje(cards::INTERLINEADO_RELATIVO)));
        fila(ajuste, QString::fromUtf8(CAJA_INTERLINEADO) + QLatin1Char(':'), interlineado);

        // The minimum size goes with a width, the spacing with lines.
        const auto habilitar = [ancho, tamano_min, multilinea, interlineado] {
            // Disabling leaves the text in the box, so clearing the width and typing it again
            // brings the minimum size back as it was.
            tamano_min->setEnabled(!ancho->text().trimmed().isEmpty());
            interlineado->setEnabled(multilinea->isChecked());
        };
        QObject::connect(ancho, &QLineEdit::textChanged, d, habilitar);
        QObject::connect(multilinea, &QCheckBox::toggled, d, habilitar);
        // The signals fire only on a change, so the starting state needs this call.
        habilitar();
    }
    if (partes.qr) {
        QFormLayout* forma = seccion(QStringLiteral("Código QR"), "qr_group");
        contenido = new QLineEdit(inicial.contenido, d);
        contenido->setObjectName(QStringLiteral("contenido_qr_entry"));
        contenido->setPlaceholderText(qs(QR_CONTENIDO_DEFECTO));
        // The default text in sight whole, from its start.
        contenido->setMinimumWidth(
            std::max(ANCHO_CONTENIDO_QR, contenido->fontMetrics().horizontalAdvance(qs(QR_CONTENIDO_DEFECTO)) + 24));
        // A line edit built with a text has its cursor at the end and would show the tail of a
        // long one.
        contenido->setCursorPosition(0);
        contenido->setToolTip(QStringLiteral("El texto del código: cada {CAMPO}, como {CALL}, se sustituye por "
                                             "ese campo del QSO. Vacío: el contenido por defecto."));
        fila(forma, QStringLiteral("Contenido:"), contenido);
        lado = caja_numero("lado_qr_entry", inicial.lado_mm, lado_defecto(),
                           QStringLiteral("El lado del código. X e Y del campo son su esquina superior izquierda."));
        fila(forma, QString::fromUtf8(CAJA_LADO_QR) + QLatin1Char(':'), lado);
        correccion = lista("correccion_qr_combo", correcciones_ofrecidas(), inicial.correccion,
                           QStringLiteral("Cuánto del código puede estropearse sin dejar de leerse; más "
                                          "corrección hace el código más denso."));
        fila(forma, QStringLiteral("Corrección de errores:"), correccion);
        auto* nota = new QLabel(QStringLiteral("La fuente y el tamaño no se aplican al código QR."), d);
        nota->setObjectName(QStringLiteral("qr_nota_label"));
        nota->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(COLOR_RUTA_FONDO)));
        forma->addRow(QString(), nota);
    }
    // The common width is the larger of eight characters and the longest placeholder plus 16
    // pixels. If eight characters take 80 and the longest placeholder 90, every box is 106 wide.
    // This has to run after all the number boxes exist.
    int ancho_numeros = 0;
    for (QLineEdit* caja : numeros)
        ancho_numeros = std::max({ancho_numeros, ancho_caracteres(caja, CARACTERES_NUMERO),
                                  caja->fontMetrics().horizontalAdvance(caja->placeholderText()) + 16});
    for (QLineEdit* caja : numeros) caja->setFixedWidth(ancho_numeros);

    // One label column for every section: the widest label sets it, and a
    // row without a label (a check box) gets a blank as wide.
    int ancho_etiquetas = 0;
    // Two passes are needed: the first finds the widest label over all the sections, the second
    // applies it. With labels of 60 and 110 pixels, both columns become 110. Rows added after this
    // point would not be lined up.
    for (QFormLayout* forma : formas)
        for (int r = 0; r < forma->rowCount(); ++r)
            if (QLayoutItem* item = forma->itemAt(r, QFormLayout::LabelRole))
                ancho_etiquetas = std::max(ancho_etiquetas, item->widget()->sizeHint().width());
    for (QFormLayout* forma : formas) {
        for (int r = 0; r < forma->rowCount(); ++r) {
            if (QLayoutItem* item = forma->itemAt(r, QFormLayout::LabelRole)) {
                item->widget()->setMinimumWidth(ancho_etiquetas);
            } else {
                // addRow makes no label for an empty text, so a check box row has nothing in this
                // place. The blank holds the column open, and its height of 0 keeps it from making
                // the row taller.
                auto* blanco = new QWidget(d);
                blanco->setFixedSize(ancho_etiquetas, 0);
                forma->setWidget(r, QFormLayout::LabelRole, blanco);
            }
        }
    }

    auto* error = new QLabel(d);
    error->setObjectName(QStringLiteral("error_label"));
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(COLOR_ERROR)));
    // Hidden until there is a message, so that it takes up no room in the column.
    error->hide();
    columna->addWidget(error);
    columna->addStretch(1);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    QPushButton* aceptar = botones->button(QDialogButtonBox::Ok);
    aceptar->setText(QStringLiteral("Aceptar"));
    aceptar->setObjectName(QStringLiteral("aceptar_btn"));
    QPushButton* cancelar = botones->button(QDialogButtonBox::Cancel);
    cancelar->setText(QStringLiteral("Cancelar"));
    cancelar->setObjectName(QStringLiteral("cancelar_btn"));
    comun::poner_rol(aceptar, "primary");
    comun::poner_rol(cancelar, "secondary");
    // Some styles put an icon on the standard buttons; an empty one removes it.
    for (QPushButton* b : {aceptar, cancelar}) b->setIcon(QIcon());
    columna->addWidget(botones);

    QObject::connect(botones, &QDialogButtonBox::rejected, d, &QDialog::reject);
    // Captures by value, which copies the entry and the starting form as well. The handler runs
    // long after this function has returned, when a reference to its parameters would no longer be
    // valid.
    QObject::connect(botones, &QDialogButtonBox::accepted, d, [=, aceptada = std::move(aceptada)] {
        // The parts the field does not show keep what the entry has.
        FormularioCampo f = inicial;
        if (formato) f.formato = elegido(formato);
        if (decimales) f.decimales = elegido(decimales);
        if (mayusculas) f.mayusculas = mayusculas->isChecked();
        if (cero) f.cero_tachado = cero->isChecked();
        // A disabled box is ticked only for show. Reading it would make the form differ from the
        // entry and write the member for a field that does not need it.
        if (una_vez && una_vez->isEnabled()) f.una_vez = una_vez->isChecked();
        if (ancho) f.ancho_max_mm = ancho->text();
        if (tamano_min) f.tamano_min = tamano_min->text();
        if (multilinea) f.multilinea = multilinea->isChecked();
        if (interlineado) f.interlineado_mm = interlineado->text();
        if (contenido) f.contenido = contenido->text();
        if (lado) f.lado_mm = lado->text();
        if (correccion) f.correccion = elegido(correccion);
        CampoEntrada nueva;
        try {
            // Compares the form with the same entry the dialog was built from, so the user's
            // changes are all that differs.
            nueva = entrada_de_formulario(entrada, f);
        } catch (const std::exception& ex) {
            error->setText(QString::fromUtf8(ex.what()));
            error->show();
            d->adjustSize();  // room for the message, the rows as they were
            // The dialog stays open with everything as typed, so the user can correct the value
            // and accept again.
            return;
        }
        // Runs outside the try block, so what the callback throws is not shown in this dialog; the
        // one in abrir_propiedades_campo does its work inside sin_escapar.
        if (aceptada) aceptada(nueva);
        d->accept();
    });
    return d;
}

// Opens the dialog for the field at this index on the current side and returns at once; the change
// comes later through the callback. An index past the end gives null and opens nothing.
QDialog* abrir_propiedades_campo(EstadoEditor& e, std::size_t indice) {
    if (indice >= e.documento.cara().campos.size()) return nullptr;
    // The field of the side shown now, whichever side is shown when it is accepted.
    const Lado lado = e.documento.lado();
    // A copy, not a reference: the list can change while the dialog is open, and the callback
    // compares against this.
    const CampoEntrada antes = e.documento.cara().campos[indice];
    QDialog* d = crear_dialogo_propiedades(e.ventana, antes, [&e, lado, indice, antes](const CampoEntrada& nueva) {
        // The dialog can still call back while the editor is being torn down, when the document
        // must not be changed.
        if (e.destruyendo) return;
        sin_escapar(e, "Cambiar las propiedades del campo", [&] {
            // Reads the list afresh from the remembered side. If field 2 was deleted meanwhile and
            // another moved into its place, that one differs from the copy and nothing is written.
            const CamposData& campos = e.documento.valores().cara(lado).campos;
            // Only the entry the dialog showed; unchanged, it is no step.
            if (indice >= campos.size() || !(campos[indice] == antes) || nueva == antes) return;
            // The active editor is closed before the entry under it is replaced.
            e.destroy_active_editor();
            // What was typed elsewhere and not yet committed is a step of its own.
            e.documento.confirmar();
            // The confirm after the edit closes the step, so one undo takes back all the options
            // changed in the dialog and nothing else.
            e.documento.editar([&](ValoresPlantilla& v) { v.cara(lado).campos[indice] = nueva; });
            e.documento.confirmar();
            // The table is refreshed last, once the document holds the new entry.
            e.actualizar_treeview();
        });
    });
    d->setWindowModality(Qt::WindowModal);
    // Does not wait for an answer, unlike exec, so the locals here are gone when the callback
    // runs; that is why it captures them by value.
    d->open();
    return d;
}

}  // namespace editor
