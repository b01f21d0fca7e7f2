/*
 * Builds the field table, the reference text and the row that adds fields, and handles the changes
 * made through them. The entries in the document are the source: an edit in the table changes
 * them, confirms, and calls actualizar_treeview, which rebuilds the rows, the offered names and
 * the preview. Rows carry their entry's position as id, so an id holds just until the next
 * rebuild. The selection is shared with the card through e.seleccion, in both directions. One
 * in-place editor can be open at a time, held in e.active_editor, and it commits only while it is
 * still that one.
 */
#include "tabla_campos.h"

#include "plantilla/modelo_plantilla.h"

#include <optional>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dialogo_propiedades_campo.h"
#include "filtro_eventos.h"
#include "lectura.h"
#include "pdf/escritor_pdf.h"
#include "plantilla/valores.h"
#include "reglas_editor.h"
#include "sistema/texto.h"
#include "tema.h"

namespace editor {

namespace {

constexpr int COLUMNA_NOMBRE = 0;
// One width for the name column and one for each id in columnas_tabla(), in that order; a new
// column needs a width here, as the setup loop indexes this array.
constexpr int ANCHO_COLUMNAS[] = {160, 70, 70, 180, 90, 35};
constexpr int ROL_ID_FILA = Qt::UserRole;  // the row id: the entry's position as text
constexpr int ANCHO_REFERENCIA = 12;
constexpr int LINEAS_REFERENCIA = 10;
constexpr int ANCHO_MINIMO_EDITOR = 10;
constexpr int ALTO_MINIMO_EDITOR = 25;
constexpr int ANCHO_LISTA_CAMPOS = 18;  // characters

constexpr char TITULO_VALOR_INVALIDO[] = "Valor inválido";
constexpr char NOMBRE_EDITOR_CELDA[] = "editor_celda";

// Names are compared and shown in this upper-case form, while the entry keeps the name as it was
// typed or loaded.
QString mayus(const QString& s) { return QString::fromStdString(cards::mayusculas(s.toStdString())); }

QString nombre_de(const CampoEntrada& entrada) {
    const auto it = entrada.find("nombre");
    return it == entrada.end() ? QString() : texto_valor(*it);
}

// A missing member shows as an empty cell, and a number keeps its JSON form, so 10.0 reads "10.0"
// and 10 reads "10".
QString celda(const CampoEntrada& entrada, const char* clave) {
    const auto it = entrada.find(clave);
    return it == entrada.end() ? QString() : texto_valor(*it);
}

// The text of an in-place editor; a font name outside the list stands in the
// placeholder of the read-only drop-down.
QString texto_editor(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentIndex() >= 0 ? combo->currentText() : combo->placeholderText();
    if (auto* linea = qobject_cast<QLineEdit*>(w)) return linea->text();
    return {};
}

bool es_de(const QWidget* ancestro, const QWidget* w) {
    return w && (w == ancestro || ancestro->isAncestorOf(w));
}

// Closes an in-place editor now. It may be inside one of its own events,
// so it goes away once they are over.
void cerrar_editor(QWidget* w, QTreeWidget* tree) {
    // Hands the focus to the table first, otherwise hiding the focused widget lets Qt choose the
    // next one. The FocusOut this causes must not commit, so callers set e.active_editor to null
    // before calling.
    if (es_de(w, QApplication::focusWidget())) tree->setFocus(Qt::OtherFocusReason);
    w->hide();
    w->deleteLater();
}

}  // namespace

const QStringList& campos_adif_disponibles() {
    static const QStringList lista = [] {
        QStringList l;
        for (std::string_view campo : cards::campos_para_anadir()) l << QString::fromUtf8(campo.data(), campo.size());
        return l;
    }();
    return lista;
}

const QStringList& fuentes_disponibles() {
    // Made once, on the first call, so a font installed while the program runs is not offered
    // until the next start.
    static const QStringList lista = [] {
        QStringList l;
        for (const std::string& f : cards::fuentes_ofrecidas(cards::familias_instaladas()))
            l << QString::fromStdString(f);
        return l;
    }();
    return lista;
}

// These ids drive both headings and logic: the heading is the id with a capital first letter, and
// the click handlers compare the id itself. Position i here is column i + 1 of the tree, after the
// name.
const QStringList& columnas_tabla() {
    static const QStringList lista{QStringLiteral("x"), QStringLiteral("y"),
                                   QStringLiteral("fuente"), QStringLiteral("tamaño"),
                                   QStringLiteral("del")};
    return lista;
}

// An entry named "call" takes CALL out of the offer, since the names present are put in upper case
// before the comparison.
QStringList campos_ofrecidos(const CamposData& campos) {
    QStringList presentes;
    for (const auto& entrada : campos) presentes << mayus(nombre_de(entrada));
    QStringList oferta;
    for (const QString& nombre : campos_adif_disponibles())
        if (!presentes.contains(nombre)) oferta << nombre;
    return oferta;
}

// Keeps the current choice while it is still offered, or when nothing is; otherwise moves to the
// first name. After CALL is added, for example, CALL leaves the offer and the choice jumps to the
// front of the list.
QString eleccion_tras_oferta(const QStringList& oferta, const QString& actual) {
    if (oferta.isEmpty() || oferta.contains(actual)) return actual;
    return oferta.front();
}

// The column decides the JSON type stored: a double for x and y, an integer for the size, and a
// string for the font. Zero is a valid coordinate, and 1 is the smallest size. Bad text throws
// std::invalid_argument, whose message the caller shows.
cards::Plantilla validar_valor_celda(const QString& columna, const QString& texto) {
    // The box is named as the column's heading reads.
    const QString caja = columna.left(1).toUpper() + columna.mid(1);
    if (columna == QStringLiteral("x") || columna == QStringLiteral("y")) {
        const double v = leer_decimal(texto, caja);
        if (v < 0) throw std::invalid_argument("Coordenada negativa.");
        return v;
    }
    if (columna == QStringLiteral("tamaño")) {
        const long long n = leer_entero(texto, caja);
        if (n < 1) throw std::invalid_argument("Tamaño inválido.");
        return n;
    }
    return texto.toStdString();
}

QString texto_referencia() {
    static const char* const LINEAS[][2] = {
        {"CALL", "Indicativo del corresponsal"},
        {"QSO_DATE", "Fecha AAAAMMDD"},
        {"TIME_ON", "Hora HHMM/HHMMSS"},
        {"BAND", "Banda (20M)"},
        {"FREQ", "Frecuencia (14.074)"},
        {"MODE", "Modo (FT8, SSB)"},
        {"RST_SENT", "Reporte enviado"},
        {"RST_RCVD", "Reporte recibido"},
        {"GRIDSQUARE", "Locator"},
        {"QSL_SENT", "QSL enviada (Y/N)"},
        {"QSL_RCVD", "QSL recibida (Y/N)"},
        {"QSL_VIA", "QSL vía / manager"},
        {"MY_CALL", "Tu indicativo"},
        {"MY_GRIDSQUARE", "Tu locator"},
        {"QSLMSG", "Mensaje QSL"},
        {"COMMENT", "Comentario"},
        // The card's own names, worked out for each card.
        {"PSE_TNX", "PSE QSL o TNX QSL (QSL_RCVD)"},
        {"TARJETA", "Tarjeta del indicativo (1/2)"},
        {"QR", "Código QR de los QSOs"},
    };
    QString texto;
    QStringList descritos;
    for (const auto& linea : LINEAS) {
        // leftJustified pads without cutting, so a name of 13 characters such as MY_GRIDSQUARE
        // overruns the 12 columns and the added space still separates it from its text.
        texto += QString::fromUtf8(linea[0]).leftJustified(ANCHO_REFERENCIA) + QLatin1Char(' ') +
                 QString::fromUtf8(linea[1]) + QLatin1Char('\n');
        descritos << QString::fromUtf8(linea[0]);
    }
    // Then every other field that can be added, by its name alone.
    for (const QString& campo : campos_adif_disponibles())
        if (!descritos.contains(campo)) texto += campo + QLatin1Char('\n');
    return texto;
}

// Creates the widgets, then the actions kept in e, then the mouse and key hooks. The order matters
// for lambdas that copy earlier ones: seleccionar_fila needs habilitar_propiedades, and
// actualizar_treeview needs seleccionar_fila. The table is left empty; rows appear when
// actualizar_treeview is first called. Handlers hold e by reference, so it must stay alive as long
// as they can run.
void construir_tabla_campos(EstadoEditor& e, QGroupBox* card_campos, QGroupBox* card_info,
                            QGroupBox* card_anadir) {
    // "Campos añadidos": the table.
    auto* tree = new QTreeWidget(card_campos);
    tree->setObjectName(QStringLiteral("campos_tree"));
    auto* cabecera = new QTreeWidgetItem;
    cabecera->setText(COLUMNA_NOMBRE, QStringLiteral("Campo ADIF"));
    cabecera->setTextAlignment(COLUMNA_NOMBRE, Qt::AlignLeft | Qt::AlignVCenter);
    for (int i = 0; i < columnas_tabla().size() - 1; ++i) {
        const QString& id = columnas_tabla()[i];
        cabecera->setText(i + 1, id.left(1).toUpper() + id.mid(1));
    }
    // The "del" column comes last, with a blank heading: five ids put it at column 5, after the
    // name in column 0.
    const int columna_del = static_cast<int>(columnas_tabla().size());
    cabecera->setText(columna_del, QStringLiteral(" "));
    cabecera->setTextAlignment(columna_del, Qt::AlignCenter);
    tree->setHeaderItem(cabecera);
    for (int i = 0; i <= columna_del; ++i) tree->setColumnWidth(i, ANCHO_COLUMNAS[i]);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionsMovable(false);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* caja_tabla = new QVBoxLayout(card_campos);
    caja_tabla->setContentsMargins(14, 14, 14, 14);  // the card's 6 and the table's 8
    caja_tabla->addWidget(tree);
    // Every column, "✖" included, in sight without scrolling sideways.
    int ancho_tabla = 2 * tree->frameWidth() + tree->verticalScrollBar()->sizeHint().width();
    // The columns add 605 pixels to the frame and the scroll bar. The bar is set to stay visible,
    // so it takes its width even when all the rows fit.
    for (int ancho : ANCHO_COLUMNAS) ancho_tabla += ancho;
    tree->setMinimumWidth(ancho_tabla);
    card_campos->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    e.campos_tree = tree;

    // "Campos ADIF disponibles": the reference text.
    auto* info = new QPlainTextEdit(card_info);
    info->setObjectName(QStringLiteral("info_text"));
    QFont consolas(QStringLiteral("Consolas"), 10);
    consolas.setStyleHint(QFont::Monospace);
    info->setFont(consolas);
    info->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: #f7f8fa; border: none; }"));
    info->setFrameShape(QFrame::NoFrame);
    info->setLineWrapMode(QPlainTextEdit::NoWrap);
    info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    info->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    info->setMinimumHeight(QFontMetrics(consolas).lineSpacing() * LINEAS_REFERENCIA / 2);
    info->setPlainText(texto_referencia());
    info->setReadOnly(true);
    auto* caja_info = new QVBoxLayout(card_info);
    caja_info->setContentsMargins(14, 14, 14, 14);
    caja_info->addWidget(info);
    e.texto_info = info;

    // "Añadir nuevo campo": the add row.
    auto* fila = new QGridLayout(card_anadir);
    fila->setContentsMargins(16, 12, 16, 12);  // the card's 8 × 6 and each item's own
    fila->setHorizontalSpacing(16);
    fila->addWidget(new QLabel(QStringLiteral("Campo ADIF:"), card_anadir), 0, 0, Qt::AlignLeft);
    auto* combo = new QComboBox(card_anadir);
    combo->setObjectName(QStringLiteral("campo_combobox"));
    // Typed to search: the list filters on any part of the name, in any
    // letter case; a name outside the list (an application's field) is
    // taken as typed.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // completer() is null until the combo is editable, so these calls must come after
    // setEditable(true).
    combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
    combo->completer()->setFilterMode(Qt::MatchContains);
    combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    combo->setMinimumContentsLength(ANCHO_LISTA_CAMPOS);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fila->addWidget(combo, 0, 1);
    auto* anadir = new QPushButton(QStringLiteral("+ Añadir (10,10, Helvetica, 10)"), card_anadir);
    anadir->setObjectName(QStringLiteral("anadir_campo_btn"));
    anadir->setProperty(comun::PROPIEDAD_ROL, QStringLiteral("primary"));
    fila->addWidget(anadir, 0, 2);
    fila->setColumnStretch(3, 1);
    // The options of the field selected in the table, at the row's far end.
    auto* propiedades = comun::boton(QStringLiteral("Propiedades…"), "propiedades_campo_btn", "secondary", card_anadir);
    propiedades->setToolTip(QStringLiteral("Formato, decimales, ajuste y demás opciones del campo elegido en la "
                                           "tabla (también con doble clic en su nombre)."));
    propiedades->setEnabled(false);
    fila->addWidget(propiedades, 0, 4);
    e.selector_campo = combo;

    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [&e, combo](int i) {
        if (i >= 0) e.campo_elegido = combo->itemText(i);
    });
    QObject::connect(combo, &QComboBox::editTextChanged, combo, [&e](const QString& texto) {
        // Blank text is ignored, so the last choice stays in campo_elegido while the box is being
        // emptied and typed again.
        if (!texto.trimmed().isEmpty()) e.campo_elegido = texto.trimmed();
    });

    e.actualizar_campos_disponibles = [&e, combo] {
        const QStringList oferta = campos_ofrecidos(e.documento.cara().campos);
        // Without the blocker, clear() and addItems() would fire the two handlers above and
        // overwrite campo_elegido before eleccion_tras_oferta reads it.
        const QSignalBlocker bloqueo(combo);
        combo->clear();
        combo->addItems(oferta);
        e.campo_elegido = eleccion_tras_oferta(oferta, e.campo_elegido);
        // With nothing offered the choice stays on show as the placeholder.
        combo->setPlaceholderText(e.campo_elegido);
        combo->setCurrentIndex(static_cast<int>(oferta.indexOf(e.campo_elegido)));
        // With no matching item an editable combo is left with an empty text, so the choice is
        // written by hand.
        if (combo->currentIndex() < 0) combo->setEditText(e.campo_elegido);
    };

    // "Propiedades…" needs a selected row.
    const auto habilitar_propiedades = [tree, propiedades] {
        QTreeWidgetItem* actual = tree->currentItem();
        // An item can be current without being selected, so both are checked.
        propiedades->setEnabled(actual && actual->isSelected());
    };
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, propiedades, habilitar_propiedades);
    const auto abrir_propiedades = [&e](QTreeWidgetItem* item) {
        if (e.destruyendo || !item) return;
        sin_escapar(e, "Abrir las propiedades del campo", [&] {
            bool es_numero = false;
            const int i = item->data(COLUMNA_NOMBRE, ROL_ID_FILA).toString().toInt(&es_numero);
            if (!es_numero || i < 0) return;
            // An open cell editor is dropped without committing, so it cannot write to its old
            // position after the dialog has opened.
            e.destroy_active_editor();
            abrir_propiedades_campo(e, static_cast<std::size_t>(i));
        });
    };
    QObject::connect(propiedades, &QPushButton::clicked, propiedades, [tree, abrir_propiedades] {
        if (QTreeWidgetItem* item = tree->currentItem(); item && item->isSelected()) abrir_propiedades(item);
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, propiedades,
                     [abrir_propiedades](QTreeWidgetItem* item, int columna) {
                         if (columna == COLUMNA_NOMBRE) abrir_propiedades(item);
                     });

    // The row of the field selected on the card, selected without telling
    // the card back.
    const auto seleccionar_fila = [&e, tree, habilitar_propiedades] {
        // Blocked signals stop currentItemChanged from writing e.seleccion back and marking the
        // card again. itemSelectionChanged is silenced too, which is why habilitar_propiedades is
        // called by hand at the end.
        const QSignalBlocker bloqueo(tree);
        bool es_numero = false;
        const int fila = e.seleccion.clave.toInt(&es_numero);
        QTreeWidgetItem* item = e.seleccion.tipo == QLatin1String(TIPO_CAMPO) && es_numero
                                    ? tree->topLevelItem(fila) : nullptr;
        tree->clearSelection();
        tree->setCurrentItem(item);
        if (item) {
            item->setSelected(true);
            tree->scrollToItem(item);
        }
        habilitar_propiedades();
    };
    e.al_seleccionar = seleccionar_fila;
    // A row chosen in the table selects its field on the card.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [&e, tree](QTreeWidgetItem* item) {
        if (e.destruyendo) return;
        // The row id becomes the selection's key, the same text that indice_de turns back into a
        // position. With no current row the selection is emptied.
        e.seleccion = item ? SeleccionLienzo{QString::fromLatin1(TIPO_CAMPO),
                                             item->data(COLUMNA_NOMBRE, ROL_ID_FILA).toString()}
                           : SeleccionLienzo{};
        marcar_seleccion(e.lienzo_vista, e.seleccion);
    });

    // A field on the card moves by its x_mm and y_mm, its label with it.
    const auto indice_de = [&e](const QString& clave) -> std::optional<std::size_t> {
        bool es_numero = false;
        const int i = clave.toInt(&es_numero);
        // The key may be older than the list, so a position past the end counts as no field and
        // the drag does nothing.
        if (!es_numero || i < 0 || static_cast<std::size_t>(i) >= e.documento.cara().campos.size())
            return std::nullopt;
        return static_cast<std::size_t>(i);
    };
    e.arrastrables[QString::fromLatin1(TIPO_CAMPO)] = Arrastrable{
        [&e, indice_de](const QString& clave) -> std::optional<QPointF> {
            const auto i = indice_de(clave);
            if (!i) return std::nullopt;
            const CampoEntrada& entrada = e.documento.cara().campos[*i];
            // Load keeps JSON types, so a coordinate can be a string; going through its text reads
            // both forms. If either one is not a number, the field has no position to drag from.
            const auto x = cards::leer_decimal(celda(entrada, "x_mm").toStdString());
            const auto y = cards::leer_decimal(celda(entrada, "y_mm").toStdString());
            if (!x || !y) return std::nullopt;
            return QPointF(*x, *y);
        },
        [&e, indice_de, tree](const QString& clave, QPointF mm) {
            const auto i = indice_de(clave);
            if (!i) return;
            e.documento.editar_cara([&](CaraPlantilla& c) {
                // A drag stores plain numbers, even where the entry held strings, and does not
                // confirm the change here.
                c.campos[*i]["x_mm"] = mm.x();
                c.campos[*i]["y_mm"] = mm.y();
            });
            // The table's rows are the entries in order.
            if (QTreeWidgetItem* fila = tree->topLevelItem(clave.toInt())) {
                // Rewrites the two cells in place, leaving the rows and the selection alone,
                // unlike actualizar_treeview. Reading the entry back gives the same text a rebuild
                // would show.
                const CampoEntrada& entrada = e.documento.cara().campos[*i];
                fila->setText(1, celda(entrada, "x_mm"));
                fila->setText(2, celda(entrada, "y_mm"));
            }
        }};

    e.actualizar_treeview = [&e, tree, seleccionar_fila] {
        {
            // Clearing with signals on would report a null current row and empty e.seleccion, and
            // seleccionar_fila could not find the row again.
            const QSignalBlocker bloqueo(tree);
            tree->clear();
        }
        // A deletion, or a change to a side with fewer fields, can leave the key past the end:
        // with three entries, key "3" is dropped and "2" stays.
        if (e.seleccion.tipo == QLatin1String(TIPO_CAMPO) &&
            e.seleccion.clave.toULongLong() >= e.documento.cara().campos.size())
            e.seleccion = {};
        const CamposData& campos = e.documento.cara().campos;
        for (std::size_t i = 0; i < campos.size(); ++i) {
            const CampoEntrada& entrada = campos[i];
            auto* item = new QTreeWidgetItem(tree);
            // The id is the entry's position now. Inserting or erasing an entry shifts the ones
            // after it, so the rows must be rebuilt after such a change.
            item->setData(COLUMNA_NOMBRE, ROL_ID_FILA, QString::number(i));
            item->setText(0, mayus(nombre_de(entrada)));
            // The options set show in the name's tooltip; the cell's text stays the name.
            item->setToolTip(0, resumen_opciones(entrada));
            item->setText(1, celda(entrada, "x_mm"));
            item->setText(2, celda(entrada, "y_mm"));
            item->setText(3, celda(entrada, "font"));
            item->setText(4, celda(entrada, "size"));
            item->setText(5, QStringLiteral("✖"));
            for (int c : {1, 2, 4, 5}) item->setTextAlignment(c, Qt::AlignCenter);
        }
        seleccionar_fila();
        e.actualizar_campos_disponibles();
        e.actualizar_lienzo_vista();
    };

    e.destroy_active_editor = [&e, tree] {
        if (QWidget* w = e.active_editor) {
            // Cleared before closing: moving the focus sends FocusOut to the editor, and its hook
            // commits while it is still the active one.
            e.active_editor = nullptr;
            cerrar_editor(w, tree);
        }
    };

    auto anadir_campo_a_lista = [&e, tree] {
        const QString texto = e.campo_elegido.trimmed();
        if (texto.isEmpty()) {
            e.dialogos->aviso("Campo vacío", "Selecciona un campo ADIF.");
            return;
        }
        // Duplicates are found regardless of letter case, so "call" is refused when CALL is there.
        // The entry itself stores the trimmed text as typed.
        const QString clave = mayus(texto);
        for (const auto& entrada : e.documento.cara().campos) {
            if (mayus(nombre_de(entrada)) == clave) {
                e.dialogos->aviso("Duplicado", "'" + texto.toStdString() + "' ya está añadido.");
                return;
            }
        }
        CampoEntrada nueva = CampoEntrada::object();
        nueva["nombre"] = texto.toStdString();
        nueva["x_mm"] = 10.0;
        nueva["y_mm"] = 10.0;
        nueva["font"] = std::string(cards::FUENTE_DEFECTO);
        nueva["size"] = cards::TAMANO_DEFECTO;
        // Edit, confirm, rebuild: the rebuild reads the entries, so it must come after the edit.
        // It also takes a listed name out of the offer and moves the choice on.
        e.documento.editar_cara([&nueva](CaraPlantilla& c) { c.campos.push_back(std::move(nueva)); });
        e.documento.confirmar();
        e.actualizar_treeview();
        // The new row is the last one, often below the rows in sight.
        QTreeWidgetItem* fila_nueva = tree->topLevelItem(tree->topLevelItemCount() - 1);
        // Signals are on here, so this also selects the new field on the card.
        tree->setCurrentItem(fila_nueva);
        tree->scrollToItem(fila_nueva);
    };
    QObject::connect(anadir, &QPushButton::clicked, anadir, [&e, anadir_campo_a_lista] {
        if (!e.destruyendo) sin_escapar(e, "Añadir el campo", anadir_campo_a_lista);
    });

    // Commit of an in-place edit, with what was fixed when the editor opened.
    // An editor that is no longer the active one was closed: it never commits.
    auto on_text_edit_finish = [&e, tree](QWidget* w, const QString& columna, std::size_t data_index) {
        // An edit can be asked to commit more than once, for example by a choice in the list and
        // by the focus leaving; the first call clears active_editor and later ones stop here.
        if (e.destruyendo || e.active_editor != w) return;
        const QString texto = texto_editor(w);
        e.active_editor = nullptr;
        cerrar_editor(w, tree);
        const QStringList& columnas = columnas_tabla();
        if (!columnas.mid(0, 4).contains(columna)) return;
        try {
            // The row must still be there (checked first, as the cell before it).
            (void)e.documento.cara().campos.at(data_index);
            // Validation comes before the edit, so a refused value throws while the document is
            // still untouched.
            const cards::Plantilla valor = validar_valor_celda(columna, texto);
            const char* clave = columna == columnas[0]   ? "x_mm"
                                : columna == columnas[1] ? "y_mm"
                                : columna == columnas[2] ? "font"
                                                         : "size";
            e.documento.editar_cara([&](CaraPlantilla& c) { c.campos[data_index][clave] = valor; });
            e.documento.confirmar();
            e.actualizar_treeview();
            if (const int filas = tree->topLevelItemCount(); filas > 0) {
                // The rebuild destroyed the old items, so the row is looked up again by position,
                // held to the last row in case there are fewer.
                QTreeWidgetItem* item =
                    tree->topLevelItem(std::min(static_cast<int>(data_index), filas - 1));
                item->setSelected(true);
                tree->setCurrentItem(item);
            }
        } catch (const std::exception& ex) {
            e.dialogos->error(TITULO_VALOR_INVALIDO, ex.what());
            sin_escapar(e, "Actualizar la lista de campos", e.actualizar_treeview);
        }
    };

    // Returns true when the press was on the "del" column of a row, which tells the caller to keep
    // the event from the table.
    auto on_treeview_click_delete = [&e, tree](const QPoint& punto) {
        const QModelIndex indice = tree->indexAt(punto);
        if (!indice.isValid() || indice.column() == COLUMNA_NOMBRE) return false;
        QTreeWidgetItem* item = tree->itemAt(punto);
        const QString columna = columnas_tabla().value(indice.column() - 1);
        if (columna != QStringLiteral("del") || !item) return false;
        const int posicion = tree->indexOfTopLevelItem(item);
        if (posicion < 0) return false;
        if (static_cast<std::size_t>(posicion) < e.documento.cara().campos.size()) {
            e.destroy_active_editor();
            e.documento.editar_cara([posicion](CaraPlantilla& c) { c.campos.erase(c.campos.begin() + posicion); });
            // Entries after the erased one move up by one, so an old key could name a different
            // field: after erasing 1, key "2" means the former 3.
            e.seleccion = {};
            e.documento.confirmar();
            e.actualizar_treeview();
        }
        return true;
    };

    auto on_treeview_click = [&e, tree, on_text_edit_finish](const QPoint& punto) {
        const QModelIndex indice = tree->indexAt(punto);
        if (!indice.isValid()) return;
        QTreeWidgetItem* item = tree->itemAt(punto);
        if (!item || indice.column() == COLUMNA_NOMBRE) return;
        const QString columna = columnas_tabla().value(indice.column() - 1);
        if (columna.isEmpty() || columna == QStringLiteral("del")) return;
        e.destroy_active_editor();
        const QRect caja = tree->visualRect(indice);
        if (caja.isEmpty() || !tree->viewport()->rect().intersects(caja)) return;
        bool es_numero = false;
        const int data_index = item->data(COLUMNA_NOMBRE, ROL_ID_FILA).toString().toInt(&es_numero);
        // The throw is caught by sin_escapar in the press hook, which then ends the handling of
        // that press.
        if (!es_numero || data_index < 0) throw std::invalid_argument("Fila sin posición válida.");
        const QString actual = item->text(indice.column());

        QWidget* w = nullptr;
        QComboBox* lista = nullptr;
        if (columna == QStringLiteral("fuente")) {
            lista = new QComboBox(tree->viewport());
            lista->setEditable(false);
            lista->addItems(fuentes_disponibles());
            lista->setMaxVisibleItems(FILAS_LISTA_FUENTES);
            lista->setFont(QFont(QStringLiteral("Segoe UI"), 11));
            lista->setFocusPolicy(Qt::StrongFocus);
            // A font outside the list gives -1, so nothing is selected and the placeholder shows
            // its name; texto_editor returns that placeholder, and committing without a choice
            // keeps the font.
            const int i = static_cast<int>(fuentes_disponibles().indexOf(actual));
            lista->setPlaceholderText(actual);
            lista->setCurrentIndex(i);
            w = lista;
        } else {
            auto* linea = new QLineEdit(tree->viewport());
            linea->setFont(QFont(QStringLiteral("Segoe UI"), 10));
            linea->setText(actual);
            w = linea;
        }
        w->setObjectName(QLatin1String(NOMBRE_EDITOR_CELDA));
        // The cell's rectangle is in viewport coordinates, as is the editor, its child. Small
        // cells still get an editor of at least 10 by 25 pixels.
        w->setGeometry(caja.x() + 1, caja.y() + 1, std::max(caja.width(), ANCHO_MINIMO_EDITOR),
                       std::max(caja.height(), ALTO_MINIMO_EDITOR));
        // Set before the hooks run and the focus moves, because they ignore an editor that is not
        // the active one.
        e.active_editor = w;

        const auto idx = static_cast<std::size_t>(data_index);
        // Column and position are copied now, so a later change of the current row cannot redirect
        // the commit.
        auto confirmar = [on_text_edit_finish, w, columna, idx] { on_text_edit_finish(w, columna, idx); };
        vincular(w, [&e, w, lista, tree, confirmar](QEvent* ev) {
            if (e.destruyendo || e.active_editor != w) return false;
            if (ev->type() == QEvent::KeyPress) {
                const int tecla = static_cast<QKeyEvent*>(ev)->key();
                if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                    sin_escapar(e, "Cambiar el valor del campo", confirmar);
                    return true;
                }
                if (tecla == Qt::Key_Escape) {
                    // Escape closes without committing; with the pointer cleared, the FocusOut
                    // that follows is ignored by the check at the top.
                    e.active_editor = nullptr;
                    cerrar_editor(w, tree);
                    return true;
                }
            } else if (ev->type() == QEvent::FocusOut) {
                // The font list opening takes the focus into its popup.
                if (static_cast<QFocusEvent*>(ev)->reason() == Qt::PopupFocusReason) return false;
                // Qt has already set the new focus widget when FocusOut arrives. Focus inside the
                // editor or its list view is not leaving, and with no focused widget es_de returns
                // false, so the edit is committed.
                QWidget* nuevo = QApplication::focusWidget();
                if (es_de(w, nuevo) || (lista && es_de(lista->view(), nuevo))) return false;
                if (nuevo == tree || nuevo == tree->viewport()) {
                    // A click in the table: its own handling closes this editor
                    // or gives it the focus back; a commit is due only if
                    // neither happened.
                    QTimer::singleShot(0, w, [&e, w, confirmar] {
                        if (e.active_editor == w && !es_de(w, QApplication::focusWidget()))
                            sin_escapar(e, "Cambiar el valor del campo", confirmar);
                    });
                    return false;
                }
                sin_escapar(e, "Cambiar el valor del campo", confirmar);
            }
            return false;
        });
        if (lista) {
            // Only a choice made in the open list commits. On the closed list
            // the arrows, End, a letter or the wheel move the choice (Qt calls
            // that "activated" too); Return or the focus leaving commits it.
            auto lista_abierta = std::make_shared<bool>(false);
            // The open list lives in a popup window of its own, so its Show and Hide events are
            // watched there. The flag is shared because the popup's hook and the activated handler
            // both need it.
            QWidget* desplegable = lista->view()->window();
            vincular(desplegable, [lista_abierta, desplegable](QEvent* ev) {
                if (ev->type() == QEvent::Show) {
                    *lista_abierta = true;
                } else if (ev->type() == QEvent::Hide) {
                    // The list hides before it reports the choice made in it.
                    QTimer::singleShot(0, desplegable, [lista_abierta] { *lista_abierta = false; });
                }
                return false;
            });
            QObject::connect(lista, &QComboBox::activated, lista, [&e, confirmar, lista_abierta](int) {
                if (*lista_abierta) sin_escapar(e, "Cambiar el valor del campo", confirmar);
            });
        }
        // A child made after its parent is on screen starts hidden, so it needs show() before it
        // can take the focus.
        w->show();
        w->setFocus(Qt::MouseFocusReason);
        // The table's own handling of this click comes next and may take the
        // focus: the editor takes it back once that is over.
        QTimer::singleShot(0, w, [&e, w] {
            if (e.active_editor == w) w->setFocus(Qt::OtherFocusReason);
        });
    };

    // treeview_click_master: every press of the first button on the table
    // first closes an open editor, then removes or opens one. Returning true
    // ends the table's own handling (no row gets selected).
    vincular(tree->viewport(), [&e, on_treeview_click_delete, on_treeview_click](QEvent* ev) {
        if (e.destruyendo) return false;
        if (ev->type() != QEvent::MouseButtonPress && ev->type() != QEvent::MouseButtonDblClick)
            return false;
        const auto* raton = static_cast<QMouseEvent*>(ev);
        if (raton->button() != Qt::LeftButton) return false;
        const QPoint punto = raton->position().toPoint();
        bool detener = true;  // a failure ends the handling of this click
        sin_escapar(e, "Editar la lista de campos", [&] {
            // Closing first means an uncommitted text is dropped when another cell is pressed.
            e.destroy_active_editor();
            // A removal leaves detener true: the row under the pointer has been replaced by the
            // rebuild, and the table must not act on it. After an editor is opened, the table goes
            // on to select the row as usual.
            if (on_treeview_click_delete(punto)) return;
            on_treeview_click(punto);
            detener = false;
        });
        return detener;
    });
    // A press on a heading closes an open editor too.
    vincular(tree->header()->viewport(), [&e](QEvent* ev) {
        if (!e.destruyendo && (ev->type() == QEvent::MouseButtonPress ||
                               ev->type() == QEvent::MouseButtonDblClick) &&
            static_cast<QMouseEvent*>(ev)->button() == Qt::LeftButton)
            e.destroy_active_editor();
        // False lets the heading go on with the press, for example to resize a column.
        return false;
    });
    // The Delete key removes nothing from the table.
    vincular(tree, [](QEvent* ev) {
        return ev->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(ev)->key() == Qt::Key_Delete;
    });
}

}  // namespace editor
