/*
 * Shows one card side's fixed texts and lines in a window with two editable tables, and lets the
 * same objects be dragged on the canvas. Both routes write through `editar_cara` and then refill
 * the tables through `actualizar_textos_lineas`, so the template holds the data and the tables are
 * only a view of it. Row number, list index and canvas key are the same number, which is why every
 * list member keeps a row. `construir_textos_lineas` must run before the tables' handlers can
 * work, since it sets the refill operation they call.
 */
#include "textos_lineas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "lectura.h"
#include "plantilla/modelo_plantilla.h"
#include "reglas_editor.h"
#include "tema.h"

namespace editor {

namespace {

constexpr char TITULO_VALOR_INVALIDO[] = "Valor inválido";
// The window says which side's texts and lines it lists.
constexpr char TITULO_FIJOS_ANVERSO[] = "Textos y líneas";
constexpr char TITULO_FIJOS_REVERSO[] = "Textos y líneas (reverso)";
constexpr int ANCHO_VENTANA = 620;
constexpr int ALTO_VENTANA = 420;
constexpr int ANCHO_COLUMNA_TEXTO = 220;  // "Confirmando QSO con" on one line

// A column of one of the two tables: the member it shows and its heading.
struct Columna {
    const char* clave;
    const char* titulo;
};
// The keys are used three times: to read a cell's text from the object, to write an edited cell
// back, and to pick the check in `valor_fijo`. The order here is the column order on screen.
constexpr std::array<Columna, 5> COLUMNAS_TEXTOS = {{
    {"texto", "Texto"}, {"x_mm", "X (mm)"}, {"y_mm", "Y (mm)"}, {"font", "Fuente"}, {"size", "Tamaño"}}};
constexpr std::array<Columna, 5> COLUMNAS_LINEAS = {{
    {"x1_mm", "X1 (mm)"}, {"y1_mm", "Y1 (mm)"}, {"x2_mm", "X2 (mm)"}, {"y2_mm", "Y2 (mm)"}, {"grosor_pt", "Grosor (pt)"}}};

// Finds a column heading by its key, for use in error messages; an unknown key gives an empty
// string. Both tables can sit in one loop list only because they have the same type, five columns
// each, so giving one of them a sixth column stops this from compiling.
const char* titulo_de(std::string_view clave) {
    for (const auto* columnas : {&COLUMNAS_TEXTOS, &COLUMNAS_LINEAS})
        for (const Columna& c : *columnas)
            if (clave == c.clave) return c.titulo;
    return "";
}

// A number member moved by `d`; a member that is not a number is left as it is.
// Rounded to a millionth of a millimetre, so 50 + 0.1 is stored as 50.1.
void desplazar(cards::Plantilla& objeto, const char* clave, double d) {
    const auto it = objeto.find(clave);
    if (it != objeto.end() && it->is_number()) *it = std::round((it->get<double>() + d) * 1e6) / 1e6;
}

// A number member, or nothing.
std::optional<double> numero(const cards::Plantilla& objeto, const char* clave) {
    const auto it = objeto.find(clave);
    if (it == objeto.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// The member of `lista` the canvas names by `clave` (its index), when it is an object.
std::optional<std::size_t> miembro(const cards::Plantilla& lista, const QString& clave) {
    bool es_numero = false;
    const int i = clave.toInt(&es_numero);
    // The range test has to come before `lista[i]`, which must not be read past the end. In a list
    // of 3, "2" gives 2, while "3", "-1" and "abc" give nothing.
    if (!es_numero || i < 0 || static_cast<std::size_t>(i) >= lista.size() || !lista[i].is_object())
        return std::nullopt;
    return static_cast<std::size_t>(i);
}

// The moves below write the template and the window's tables and commit
// nothing: a drag commits once when released.
void colocar_texto_fijo(EstadoEditor& e, std::size_t indice, double x_mm, double y_mm) {
    // `indice` must already be known to name an object in the list; the callers check it, nothing
    // is checked here. The position is absolute and replaces whatever the two members held.
    e.documento.editar_cara([&](CaraPlantilla& c) {
        c.textos[indice]["x_mm"] = x_mm;
        c.textos[indice]["y_mm"] = y_mm;
    });
    // Tested first because a move does not depend on the window having been set up.
    if (e.actualizar_textos_lineas) e.actualizar_textos_lineas();
}

// Both ends get the same shift, so length and slope are kept. As above, the caller has checked
// `indice`.
void desplazar_linea(EstadoEditor& e, std::size_t indice, double dx_mm, double dy_mm) {
    e.documento.editar_cara([&](CaraPlantilla& c) {
        cards::Plantilla& l = c.lineas[indice];
        desplazar(l, "x1_mm", dx_mm);
        desplazar(l, "x2_mm", dx_mm);
        desplazar(l, "y1_mm", dy_mm);
        desplazar(l, "y2_mm", dy_mm);
    });
    if (e.actualizar_textos_lineas) e.actualizar_textos_lineas();
}

// A line is placed by the top-left corner of the box around it, so that
// neither end goes off the card's top or left edge.
std::optional<QPointF> esquina_linea(const cards::Plantilla& l) {
    const auto x1 = numero(l, "x1_mm"), y1 = numero(l, "y1_mm");
    const auto x2 = numero(l, "x2_mm"), y2 = numero(l, "y2_mm");
    // A line lacking any of its four numbers has no corner, so it cannot be picked up or dragged.
    if (!x1 || !y1 || !x2 || !y2) return std::nullopt;
    // The corner need not be one of the ends: a line from (10, 20) to (50, 12) gives (10, 12).
    return QPointF(std::min(*x1, *x2), std::min(*y1, *y2));
}

// Fixed texts and lines are picked up on the card like fields.
void registrar_arrastre(EstadoEditor& e) {
    // Each entry is a pair: the first function tells where the object is, the second puts it at a
    // new place. Both look the key up again on every call, as the list or the side may have
    // changed in between. They hold `e` by reference, so it must outlive them.
    e.arrastrables[QString::fromLatin1(TIPO_TEXTO_FIJO)] = Arrastrable{
        [&e](const QString& clave) -> std::optional<QPointF> {
            const cards::Plantilla& textos = e.documento.cara().textos;
            const auto i = miembro(textos, clave);
            if (!i) return std::nullopt;
            const auto x = numero(textos[*i], "x_mm"), y = numero(textos[*i], "y_mm");
            if (!x || !y) return std::nullopt;
            return QPointF(*x, *y);
        },
        [&e](const QString& clave, QPointF mm) {
            if (const auto i = miembro(e.documento.cara().textos, clave)) colocar_texto_fijo(e, *i, mm.x(), mm.y());
        }};
    e.arrastrables[QString::fromLatin1(TIPO_LINEA)] = Arrastrable{
        [&e](const QString& clave) -> std::optional<QPointF> {
            const cards::Plantilla& lineas = e.documento.cara().lineas;
            const auto i = miembro(lineas, clave);
            return i ? esquina_linea(lineas[*i]) : std::nullopt;
        },
        [&e](const QString& clave, QPointF mm) {
            const auto i = miembro(e.documento.cara().lineas, clave);
            if (!i) return;
            // The drag gives the new place of the corner, while `desplazar_linea` wants a shift,
            // so the present corner is subtracted. With the corner at (10, 12) and a target of
            // (15, 10) the shift is (5, -2), and a line (10, 12)-(50, 12) becomes (15, 10)-(55,
            // 10).
            if (const auto desde = esquina_linea(e.documento.cara().lineas[*i]))
                desplazar_linea(e, *i, mm.x() - desde->x(), mm.y() - desde->y());
        }};
}

template <std::size_t N>
void llenar(QTableWidget* tabla, const cards::Plantilla& lista, const std::array<Columna, N>& columnas) {
    // Setting an item emits `cellChanged`, whose handler in `seccion` would store the cell again
    // and queue another refill, without end. Blocked signals leave that handler to real edits.
    const QSignalBlocker bloqueo(tabla);
    tabla->setRowCount(static_cast<int>(lista.size()));
    for (std::size_t fila = 0; fila < lista.size(); ++fila) {
        const cards::Plantilla& objeto = lista[fila];
        for (std::size_t k = 0; k < N; ++k) {
            QString texto;
            // A member that is not an object still gets its row, with blank cells, so that row
            // numbers keep matching list indices.
            if (objeto.is_object())
                if (const auto it = objeto.find(columnas[k].clave); it != objeto.end()) texto = texto_valor(*it);
            // The table owns its items and deletes the one it replaces, so a refill must not run
            // while an item is still reporting its own change.
            tabla->setItem(static_cast<int>(fila), static_cast<int>(k), new QTableWidgetItem(texto));
        }
    }
}

template <std::size_t N>
QTableWidget* nueva_tabla(const char* nombre, const std::array<Columna, N>& columnas, QWidget* padre) {
    auto* tabla = new QTableWidget(0, static_cast<int>(N), padre);
    tabla->setObjectName(QLatin1String(nombre));
    QStringList titulos;
    for (const Columna& c : columnas) titulos << QString::fromUtf8(c.titulo);
    tabla->setHorizontalHeaderLabels(titulos);
    tabla->horizontalHeader()->setStretchLastSection(true);
    tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla->setSelectionMode(QAbstractItemView::SingleSelection);
    tabla->setWordWrap(false);
    if (std::string_view(columnas[0].clave) == "texto") tabla->setColumnWidth(0, ANCHO_COLUMNA_TEXTO);
    return tabla;
}

// One list's table with its add and remove buttons.
template <std::size_t N>
QTableWidget* seccion(EstadoEditor& e, QVBoxLayout* columna, QWidget* padre, const QString& titulo,
                      const char* nombre_tabla, cards::Plantilla CaraPlantilla::*lista,
                      const std::array<Columna, N>& columnas, cards::Plantilla (*nuevo)(), const char* nombre_anadir,
                      const char* nombre_quitar) {
    // `lista` is a pointer to member, so one function serves both lists, and each handler applies
    // it to the side being edited at that moment rather than the one shown when the window was
    // built. The connections use `tabla` as context and end with it.
    columna->addWidget(new QLabel(titulo, padre));
    QTableWidget* tabla = nueva_tabla(nombre_tabla, columnas, padre);
    columna->addWidget(tabla);
    auto* botones = new QHBoxLayout;
    auto* anadir = new QPushButton(QStringLiteral("Añadir"), padre);
    anadir->setObjectName(QLatin1String(nombre_anadir));
    auto* quitar = new QPushButton(QStringLiteral("Quitar"), padre);
    quitar->setObjectName(QLatin1String(nombre_quitar));
    quitar->setProperty(comun::PROPIEDAD_ROL, QStringLiteral("danger"));
    botones->addWidget(anadir);
    botones->addWidget(quitar);
    botones->addStretch(1);
    columna->addLayout(botones);

    QObject::connect(anadir, &QPushButton::clicked, tabla, [&e, lista, nuevo, tabla] {
        if (e.destruyendo) return;
        e.documento.editar_cara([lista, nuevo](CaraPlantilla& c) { (c.*lista).push_back(nuevo()); });
        e.set_changed_and_refresh();
        e.actualizar_textos_lineas();
        // The new row exists only after the refill above, so it can be selected only now.
        tabla->selectRow(tabla->rowCount() - 1);
    });
    QObject::connect(quitar, &QPushButton::clicked, tabla, [&e, lista, tabla] {
        if (e.destruyendo) return;
        const int fila = tabla->currentRow();
        // `currentRow` is -1 when no cell is current; then nothing is removed and nothing is
        // committed.
        if (fila < 0 || static_cast<std::size_t>(fila) >= (e.documento.cara().*lista).size()) return;
        e.documento.editar_cara([lista, fila](CaraPlantilla& c) { (c.*lista).erase((c.*lista).begin() + fila); });
        e.set_changed_and_refresh();
        e.actualizar_textos_lineas();
    });
    QObject::connect(tabla, &QTableWidget::cellChanged, tabla, [&e, lista, columnas, tabla](int fila, int col) {
        if (e.destruyendo || fila < 0 || static_cast<std::size_t>(fila) >= (e.documento.cara().*lista).size())
            return;
        try {
            const char* clave = columnas[static_cast<std::size_t>(col)].clave;
            // The value is checked before the template is touched, so a refused text throws here
            // and leaves the list as it was.
            cards::Plantilla valor = valor_fijo(clave, tabla->item(fila, col)->text());
            e.documento.editar_cara([&](CaraPlantilla& c) {
                cards::Plantilla& objeto = (c.*lista)[static_cast<std::size_t>(fila)];
                // Editing a blank row of a non-object member turns that member into an object
                // holding just the edited value.
                if (!objeto.is_object()) objeto = cards::Plantilla::object();
                objeto[clave] = std::move(valor);
            });
            e.set_changed_and_refresh();
        } catch (const std::invalid_argument& ex) {
            e.dialogos->error(TITULO_VALOR_INVALIDO, ex.what());
        }
        // Shows what the list now holds, a refused value undone; once the
        // item that changed is out of its own signal.
        QMetaObject::invokeMethod(tabla, [&e] {
            // Asked again because this runs later from the event loop, when the editor may have
            // begun to close.
            if (!e.destruyendo) e.actualizar_textos_lineas();
        }, Qt::QueuedConnection);
    });
    return tabla;
}

}  // namespace

cards::Plantilla texto_fijo_nuevo() {
    cards::Plantilla t = cards::Plantilla::object();
    t["texto"] = "73";
    t["x_mm"] = 10.0;
    t["y_mm"] = 10.0;
    t["font"] = std::string(cards::FUENTE_DEFECTO);
    t["size"] = cards::TAMANO_DEFECTO;
    return t;
}

cards::Plantilla linea_nueva() {
    cards::Plantilla l = cards::Plantilla::object();
    l["x1_mm"] = 10.0;
    l["y1_mm"] = 12.0;
    l["x2_mm"] = 50.0;
    l["y2_mm"] = 12.0;
    l["grosor_pt"] = cards::GROSOR_DEFECTO_PT;
    return l;
}

// Turns a cell's text into the value to store, chosen by the column's key: text as typed for
// `texto` and `font`, a whole number for `size`, a decimal for the rest. Refusals are thrown as
// `std::invalid_argument`, which the cell handler shows as a message.
cards::Plantilla valor_fijo(const char* clave, const QString& texto) {
    const std::string k = clave;
    if (k == "texto" || k == "font") return texto.toStdString();
    const std::string titulo = std::string(titulo_de(k));
    const QString caja = QString::fromStdString(titulo);
    const std::string prefijo = "«" + titulo + "»: ";
    if (k == "size") {
        const long long n = leer_entero(texto, caja);
        if (n < 1) throw std::invalid_argument(prefijo + "el tamaño debe ser al menos 1.");
        return n;
    }
    const double v = leer_decimal(texto, caja);
    // Written as a negation so that a value that is not a number is refused along with 0 and
    // negatives.
    if (k == "grosor_pt" && !(v > 0)) throw std::invalid_argument(prefijo + "el grosor debe ser mayor que 0.");
    return v;
}

// Moves a text to an absolute position and commits at once, unlike a drag step. An index out of
// range or a member that is not an object is ignored without a commit.
void mover_texto_fijo(EstadoEditor& e, std::size_t indice, double x_mm, double y_mm) {
    const cards::Plantilla& textos = e.documento.cara().textos;
    if (indice >= textos.size() || !textos[indice].is_object()) return;
    colocar_texto_fijo(e, indice, x_mm, y_mm);
    e.set_changed_and_refresh();
}

// Takes a shift, not a position, and commits at once.
void mover_linea(EstadoEditor& e, std::size_t indice, double dx_mm, double dy_mm) {
    const cards::Plantilla& lineas = e.documento.cara().lineas;
    if (indice >= lineas.size() || !lineas[indice].is_object()) return;
    desplazar_linea(e, indice, dx_mm, dy_mm);
    e.set_changed_and_refresh();
}

void construir_textos_lineas(EstadoEditor& e, QPushButton* abrir) {
    registrar_arrastre(e);
    // Both lambdas below share these pointers. A `QPointer` turns null when its widget is
    // destroyed, so a refill then skips it and the next click builds the window anew.
    auto ventana = std::make_shared<QPointer<QDialog>>();
    auto tablas = std::make_shared<std::array<QPointer<QTableWidget>, 2>>();
    e.actualizar_textos_lineas = [&e, ventana, tablas] {
        if (*ventana)
            (*ventana)->setWindowTitle(QString::fromUtf8(e.documento.lado() == Lado::reverso ? TITULO_FIJOS_REVERSO
                                                                                              : TITULO_FIJOS_ANVERSO));
        if ((*tablas)[0]) llenar((*tablas)[0].data(), e.documento.cara().textos, COLUMNAS_TEXTOS);
        if ((*tablas)[1]) llenar((*tablas)[1].data(), e.documento.cara().lineas, COLUMNAS_LINEAS);
    };
    QObject::connect(abrir, &QPushButton::clicked, abrir, [&e, ventana, tablas] {
        if (e.destruyendo) return;
        if (!*ventana) {
            auto* d = new QDialog(e.ventana);
            d->setObjectName(QLatin1String(NOMBRE_VENTANA_FIJOS));
            d->resize(ANCHO_VENTANA, ALTO_VENTANA);
            auto* columna = new QVBoxLayout(d);
            (*tablas)[0] = seccion(e, columna, d, QStringLiteral("Textos fijos (y: línea base)"), "textos_tabla",
                                   &CaraPlantilla::textos, COLUMNAS_TEXTOS, &texto_fijo_nuevo, "anadir_texto_btn",
                                   "quitar_texto_btn");
            (*tablas)[1] = seccion(e, columna, d, QStringLiteral("Líneas"), "lineas_tabla", &CaraPlantilla::lineas,
                                   COLUMNAS_LINEAS, &linea_nueva, "anadir_linea_btn", "quitar_linea_btn");
            *ventana = d;
            // Called after the window and both tables are stored, because it reaches them through
            // those pointers to set the title and fill the rows.
            e.actualizar_textos_lineas();
        }
        (*ventana)->show();
        (*ventana)->raise();
        (*ventana)->activateWindow();
    });
}

}  // namespace editor
