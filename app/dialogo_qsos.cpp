/*
 * Turns a log already read into a choice of QSOs to print. The widgets start from the earlier
 * choice, and a change in a filter or in the order runs `filtrar`: it reads the widgets, selects
 * and sorts log positions, hands them to the table's model and ends in `contar`, which writes the
 * counts and sets the Accept button. The model's tick callback goes straight to `contar`, as ticks
 * do not alter the selection. Accept gathers the widgets and the model's ticks into one
 * `EleccionQsos` for the caller. Rows are positions in the caller's log, which the closures hold
 * by reference, so it must stay alive and in place while the dialog exists.
 */
#include "dialogo_qsos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <array>
#include <chrono>
#include <memory>

#include "modelo_qsos.h"
#include "sistema/rutas.h"
#include "textos_qt.h"

namespace app {

namespace {

constexpr int ANCHO_DIALOGO = 760;
constexpr int ALTO_DIALOGO = 560;
constexpr int ALTO_FILA = 22;
// Put on a date field that does not read as a date; an empty style sheet takes it off again.
constexpr char ERROR_CAMPO[] = "QLineEdit { background-color: #fde2e2; }";
constexpr int ESPACIO_REPETIDAS = 16;
constexpr char AYUDA_INCLUIR_N[] =
    "Con Pendientes, también QSL_SENT N. ADIF dice que N es «no enviar», pero algunos "
    "programas de log escriben N para «aún no enviada».";
constexpr char AYUDA_SIN_REPETIDAS[] =
    "Deja fuera las QSOs cuyo indicativo (o indicativo y banda, o indicativo, banda y modo) "
    "ya tiene una tarjeta enviada (QSL_SENT Y) en este log.";

// One route checkbox: `letra` is what goes into the filter, as a one-character string, and
// `nombre` is the widget's object name. `etiqueta` has accented letters, so it is read with
// fromUtf8.
struct Via {
    char letra;
    const char* etiqueta;
    const char* nombre;
};
// The order here is the order on screen. '-' travels in the filter like the other letters and
// stands for QSOs without a route.
constexpr std::array<Via, 5> VIAS = {{{'B', "Buró", "via_b_check"},
                                      {'D', "Directa", "via_d_check"},
                                      {'E', "Electrónica", "via_e_check"},
                                      {'M', "Mánager", "via_m_check"},
                                      {'-', "Sin vía", "via_sin_check"}}};

using comun::qs;

// Writes a count with a dot between groups of three digits.
QString agrupado(std::size_t n) {
    const std::string cifras = std::to_string(n);
    std::string r;
    for (std::size_t i = 0; i < cifras.size(); ++i) {
        // A dot goes before a digit when the digits left, itself included, are a multiple of
        // three: in 1234567 that is at i = 1 (6 left) and i = 4 (3 left), giving 1.234.567. The
        // test i > 0 keeps 123 from starting with a dot.
        if (i > 0 && (cifras.size() - i) % 3 == 0) r += '.';
        r += cifras[i];
    }
    return qs(r);
}

// "20m, 40M" as a list; empty items dropped.
std::vector<std::string> lista(const QString& texto) {
    std::vector<std::string> r;
    // SkipEmptyParts drops what lies between two adjacent commas, but an item of blanks survives
    // it and falls at the test after trimming: "20m, ,40M" gives 20M and 40M.
    for (const QString& x : texto.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString t = x.trimmed();
        if (!t.isEmpty()) r.push_back(t.toUpper().toStdString());
    }
    return r;
}

// A date as typed: nothing (no limit), a valid YYYYMMDD, or invalid.
std::optional<std::optional<std::string>> fecha(const QString& texto) {
    const QString t = texto.trimmed();
    // The outer optional tells whether the text could be read, the inner one whether there is a
    // limit. An empty field is therefore a good reading that holds no date.
    if (t.isEmpty()) return std::optional<std::string>();
    bool numero = false;
    t.toInt(&numero);
    // A date half typed, such as 2024, is invalid until it has its eight characters, so the field
    // stays red meanwhile.
    if (t.size() != 8 || !numero) return std::nullopt;
    const std::chrono::year_month_day dia{std::chrono::year(t.left(4).toInt()),
                                          std::chrono::month(t.mid(4, 2).toUInt()),
                                          std::chrono::day(t.mid(6, 2).toUInt())};
    // The calendar has the last word: 20240230 has eight digits but February has no day 30, so it
    // is invalid, while 20240229 passes because 2024 is a leap year.
    if (!dia.ok()) return std::nullopt;
    return std::optional<std::string>(t.toStdString());
}

// A text field owned by `padre`, with `ayuda` as the grey example shown while it is empty.
QLineEdit* entrada(const char* nombre, const QString& ayuda, QWidget* padre) {
    auto* e = new QLineEdit(padre);
    e->setObjectName(QLatin1String(nombre));
    e->setPlaceholderText(ayuda);
    return e;
}

// Joins a saved list into the text of its field, so that reopening the dialog shows it; with ", "
// the result can be read back by `lista`. An empty list gives an empty text.
QString unir(const std::vector<std::string>& lista, const char* separador) {
    QStringList r;
    for (const auto& x : lista) r << qs(x);
    return r.join(QLatin1String(separador));
}

}  // namespace

// The singular is used for exactly 1, so zero reads "0 QSOs". `repetidas_fuera` holding 0 is still
// told, as "0 repetidas fuera"; without a value that part is missing.
QString texto_cuentas(std::size_t qsos, std::size_t tarjetas, std::optional<std::size_t> repetidas_fuera) {
    QString r = agrupado(qsos) + (qsos == 1 ? QStringLiteral(" QSO") : QStringLiteral(" QSOs")) +
                QStringLiteral(" \u00b7 ") + agrupado(tarjetas) +
                (tarjetas == 1 ? QStringLiteral(" tarjeta") : QStringLiteral(" tarjetas"));
    if (repetidas_fuera)
        r += QStringLiteral(" \u00b7 ") + agrupado(*repetidas_fuera) +
             (*repetidas_fuera == 1 ? QStringLiteral(" repetida fuera") : QStringLiteral(" repetidas fuera"));
    return r;
}

// Creates the widgets, fills them from `contexto.inicial`, then defines the closures and connects
// them. The closures capture `contexto` by copy, so the caller's own object may go once this
// returns; what its pointers lead to may not.
QDialog* crear_dialogo_qsos(QWidget* padre, const ContextoDialogoQsos& contexto) {
    auto* dialogo = new QDialog(padre);
    dialogo->setObjectName(QStringLiteral("dialogo_qsos"));
    // The widgets and the model descend from the dialog and go with it, which is why the closures
    // can keep plain pointers to them.
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->setWindowTitle(QString::fromUtf8(TITULO_DIALOGO_QSOS));
    dialogo->resize(ANCHO_DIALOGO, ALTO_DIALOGO);

    const std::vector<cards::Qso>& qsos = *contexto.qsos;
    auto* modelo = new ModeloQsos(qsos, dialogo);
    // The earlier unticked positions go in before the tick callback is set and before the first
    // `filtrar`, so the first count already runs with them in place.
    modelo->excluir(contexto.inicial.excluidas);
    const cards::FiltroQsl& f = contexto.inicial.filtro;

    auto* raiz = new QVBoxLayout(dialogo);
    auto* filtros = new QGroupBox(QStringLiteral("Filtros"), dialogo);
    filtros->setObjectName(QStringLiteral("filtros_group"));
    auto* rejilla = new QGridLayout(filtros);

    auto* pendientes = new QCheckBox(QStringLiteral("Pendientes"), filtros);
    pendientes->setObjectName(QStringLiteral("pendientes_check"));
    pendientes->setToolTip(QStringLiteral("QSL_SENT R, Q o sin valor"));
    pendientes->setChecked(f.pendientes);
    auto* responder = new QCheckBox(QStringLiteral("Responder"), filtros);
    responder->setObjectName(QStringLiteral("responder_check"));
    responder->setToolTip(QStringLiteral("Tarjeta recibida y la nuestra sin enviar"));
    responder->setChecked(f.responder);
    auto* incluir_n = new QCheckBox(QStringLiteral("También N"), filtros);
    incluir_n->setObjectName(QStringLiteral("incluir_n_check"));
    incluir_n->setToolTip(QString::fromUtf8(AYUDA_INCLUIR_N));
    incluir_n->setChecked(f.incluir_n);
    // N is an addition to Pendientes and means nothing alone. The box is greyed out but keeps its
    // tick, so turning Pendientes back on restores it.
    incluir_n->setEnabled(f.pendientes);
    auto* sin_repetidas = new QCheckBox(QStringLiteral("Sin repetidas"), filtros);
    sin_repetidas->setObjectName(QStringLiteral("sin_repetidas_check"));
    sin_repetidas->setToolTip(QString::fromUtf8(AYUDA_SIN_REPETIDAS));
    sin_repetidas->setChecked(f.sin_repetidas != cards::Repetida::no);
    auto* clave_repetidas = new QComboBox(filtros);
    clave_repetidas->setObjectName(QStringLiteral("repetidas_combo"));
    // Combo positions must match those of NOMBRES_REPETIDA, because `filtro_actual` uses the
    // current position as an index into that table. Sorting or skipping items here would select
    // another level.
    for (const auto& n : cards::NOMBRES_REPETIDA) {
        clave_repetidas->addItem(qs(n.etiqueta));
        if (n.nivel == f.sin_repetidas) clave_repetidas->setCurrentIndex(clave_repetidas->count() - 1);
    }
    clave_repetidas->setEnabled(sin_repetidas->isChecked());
    auto* fila_estado = new QHBoxLayout;
    fila_estado->addWidget(pendientes);
    fila_estado->addWidget(incluir_n);
    fila_estado->addWidget(responder);
    fila_estado->addSpacing(ESPACIO_REPETIDAS);
    fila_estado->addWidget(sin_repetidas);
    fila_estado->addWidget(clave_repetidas);
    fila_estado->addStretch(1);
    rejilla->addWidget(new QLabel(QStringLiteral("Estado:"), filtros), 0, 0);
    rejilla->addLayout(fila_estado, 0, 1, 1, 3);

    auto* fila_via = new QHBoxLayout;
    std::vector<std::pair<char, QCheckBox*>> vias;
    for (const Via& v : VIAS) {
        auto* c = new QCheckBox(QString::fromUtf8(v.etiqueta), filtros);
        c->setObjectName(QLatin1String(v.nombre));
        // The filter keeps routes as strings, so the letter becomes a string of one character for
        // the search.
        c->setChecked(std::find(f.vias.begin(), f.vias.end(), std::string(1, v.letra)) != f.vias.end());
        fila_via->addWidget(c);
        // The letter is kept beside its checkbox, as the widget itself does not carry it.
        vias.emplace_back(v.letra, c);
    }
    fila_via->addStretch(1);
    rejilla->addWidget(new QLabel(QStringLiteral("Vía:"), filtros), 1, 0);
    rejilla->addLayout(fila_via, 1, 1, 1, 3);

    QLineEdit* desde = entrada("desde_entry", QStringLiteral("AAAAMMDD"), filtros);
    QLineEdit* hasta = entrada("hasta_entry", QStringLiteral("AAAAMMDD"), filtros);
    // A limit that is not set shows as an empty field, which `fecha` reads back as no limit.
    desde->setText(f.desde ? qs(*f.desde) : QString());
    hasta->setText(f.hasta ? qs(*f.hasta) : QString());
    rejilla->addWidget(new QLabel(QStringLiteral("Desde:"), filtros), 2, 0);
    rejilla->addWidget(desde, 2, 1);
    rejilla->addWidget(new QLabel(QStringLiteral("Hasta:"), filtros), 2, 2);
    rejilla->addWidget(hasta, 2, 3);

    QLineEdit* bandas = entrada("bandas_entry", QStringLiteral("20M, 40M"), filtros);
    QLineEdit* modos = entrada("modos_entry", QStringLiteral("FT8, SSB"), filtros);
    bandas->setText(unir(f.bandas, ", "));
    modos->setText(unir(f.modos, ", "));
    rejilla->addWidget(new QLabel(QStringLiteral("Bandas:"), filtros), 3, 0);
    rejilla->addWidget(bandas, 3, 1);
    rejilla->addWidget(new QLabel(QStringLiteral("Modos:"), filtros), 3, 2);
    rejilla->addWidget(modos, 3, 3);

    QLineEdit* indicativos = entrada("indicativos_entry", QStringLiteral("EA4XX DL1AA ..."), filtros);
    indicativos->setText(unir(f.indicativos, " "));
    auto* archivo_indicativos = new QPushButton(QStringLiteral("Desde archivo…"), filtros);
    archivo_indicativos->setObjectName(QStringLiteral("indicativos_archivo_btn"));
    rejilla->addWidget(new QLabel(QStringLiteral("Indicativos:"), filtros), 4, 0);
    rejilla->addWidget(indicativos, 4, 1, 1, 2);
    rejilla->addWidget(archivo_indicativos, 4, 3);
    raiz->addWidget(filtros);

    auto* fila_orden = new QHBoxLayout;
    auto* orden = new QComboBox(dialogo);
    orden->setObjectName(QStringLiteral("orden_combo"));
    // As with the repeats, a position in the combo is an index into MODOS_ORDEN, which
    // `orden_actual` relies on.
    for (const auto& m : cards::MODOS_ORDEN) {
        orden->addItem(QString::fromUtf8(m.etiqueta.data(), static_cast<qsizetype>(m.etiqueta.size())));
        if (m.orden == contexto.inicial.orden) orden->setCurrentIndex(orden->count() - 1);
    }
    fila_orden->addWidget(new QLabel(QStringLiteral("Orden:"), dialogo));
    fila_orden->addWidget(orden);
    // This box changes neither the rows nor the counts, so it is not connected to `filtrar` and is
    // read when the user accepts.
    auto* resumen = new QCheckBox(QStringLiteral("Página «Resumen para el buró» al final"), dialogo);
    resumen->setObjectName(QStringLiteral("resumen_check"));
    resumen->setToolTip(QStringLiteral("Añade al PDF una última página con los paquetes: prefijo (o entidad) y "
                                       "número de tarjetas, en el orden de impresión. Solo con un único PDF."));
    resumen->setChecked(contexto.inicial.pagina_resumen);
    fila_orden->addWidget(resumen);
    fila_orden->addStretch(1);
    auto* cuentas = new QLabel(dialogo);
    cuentas->setObjectName(QStringLiteral("cuentas_label"));
    fila_orden->addWidget(cuentas);
    raiz->addLayout(fila_orden);

    auto* tabla = new QTableView(dialogo);
    tabla->setObjectName(QStringLiteral("qsos_table"));
    tabla->setModel(modelo);
    tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla->setAlternatingRowColors(true);
    // Fixed row heights: the view never measures 100,000 rows.
    tabla->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tabla->verticalHeader()->setDefaultSectionSize(ALTO_FILA);
    tabla->verticalHeader()->hide();
    tabla->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The table has the stretch, so extra height goes to it and not to the filters.
    raiz->addWidget(tabla, 1);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), dialogo);
    cancelar->setObjectName(QStringLiteral("cancelar_btn"));
    auto* aceptar = new QPushButton(QStringLiteral("Aceptar"), dialogo);
    aceptar->setObjectName(QStringLiteral("aceptar_btn"));
    aceptar->setDefault(true);
    botones->addWidget(cancelar);
    botones->addWidget(aceptar);
    raiz->addLayout(botones);

    // What the widgets say now; dates that do not read as dates are shown in
    // red and left out of the filter.
    const auto filtro_actual = [=]() {
        // Starts from a default filter, so a field that is not assigned below keeps the default of
        // `FiltroQsl`.
        cards::FiltroQsl r;
        r.pendientes = pendientes->isChecked();
        // The tick of a greyed-out N box must not count, so Pendientes is checked too.
        r.incluir_n = r.pendientes && incluir_n->isChecked();
        r.responder = responder->isChecked();
        // The level is taken from the combo when its box is ticked; otherwise the filter keeps its
        // default. A combo without a current item gives -1, which as an unsigned index would be
        // huge, hence the max with 0.
        if (sin_repetidas->isChecked())
            r.sin_repetidas =
                cards::NOMBRES_REPETIDA[static_cast<std::size_t>(std::max(0, clave_repetidas->currentIndex()))].nivel;
        for (const auto& [letra, c] : vias)
            if (c->isChecked()) r.vias.emplace_back(1, letra);
        // Both dates take the same path: the field paired with the member it fills. Reading the
        // filter thus also repaints the two fields.
        for (auto [campo, destino] : {std::pair{desde, &r.desde}, std::pair{hasta, &r.hasta}}) {
            const auto leida = fecha(campo->text());
            campo->setStyleSheet(leida ? QString() : QLatin1String(ERROR_CAMPO));
            // `*leida` is the inner optional, so an empty field assigns "no limit" and an
            // unreadable one assigns nothing.
            if (leida) *destino = *leida;
        }
        r.bandas = lista(bandas->text());
        r.modos = lista(modos->text());
        // Callsigns have their own reader instead of `lista`, since the field separates them by
        // spaces and not by commas.
        r.indicativos = cards::indicativos_de_texto(indicativos->text().toStdString());
        return r;
    };
    const auto orden_actual = [=]() {
        return cards::MODOS_ORDEN[static_cast<std::size_t>(std::max(0, orden->currentIndex()))].orden;
    };
    // The message to show when the filters leave no QSO, empty otherwise. It is shared through a
    // pointer because `filtrar` writes it and `contar` reads it, and closures that capture by
    // value would each have a copy of their own.
    auto vaciada = std::make_shared<std::optional<std::string>>();
    // QSOs left out as repeats, when that filter is on.
    auto repetidas_fuera = std::make_shared<std::optional<std::size_t>>();
    const auto contar = [=, &qsos]() {
        // With nothing selected the reason takes the place of the counts. Accept is left alone
        // here, since `filtrar` has already disabled it.
        if (*vaciada) {
            cuentas->setText(qs(**vaciada));
            return;
        }
        // Ticked rows decide both numbers. The cards depend on how these QSOs group, up to
        // `tamano_grupo` per card, so they are counted from the positions and not by a division.
        const std::vector<std::size_t> marcadas = modelo->marcadas();
        cuentas->setText(texto_cuentas(marcadas.size(), cards::contar_tarjetas(qsos, marcadas, contexto.tamano_grupo),
                                       *repetidas_fuera));
        // Unticking the last row disables Accept and ticking one enables it again, so an empty
        // choice cannot be accepted.
        aceptar->setEnabled(!marcadas.empty());
    };
    // Does the whole selection again from the widgets. The order matters: the two shared values
    // must be set before `contar` reads them, and the positions must be sorted before they are
    // moved into the model.
    const auto filtrar = [=, &qsos]() {
        incluir_n->setEnabled(pendientes->isChecked());
        clave_repetidas->setEnabled(sin_repetidas->isChecked());
        const cards::FiltroQsl filtro = filtro_actual();
        cards::SeleccionQsl s = cards::seleccionar_qsos(qsos, filtro, &modelo->repetidas());
        *vaciada = s.vaciada_por ? std::optional<std::string>(cards::mensaje_sin_qsos(*s.vaciada_por, filtro))
                                 : std::nullopt;
        *repetidas_fuera = filtro.sin_repetidas != cards::Repetida::no ? std::optional(s.repetidas_fuera) : std::nullopt;
        // Only the disabling is done here; `contar` enables the button again once there are ticked
        // rows.
        if (*vaciada) aceptar->setEnabled(false);
        cards::ordenar_indices(qsos, s.indices, orden_actual());
        modelo->mostrar(std::move(s.indices));
        contar();
    };
    // The model keeps a copy of `contar`, so a change of tick updates the counts without selecting
    // or sorting again.
    modelo->al_cambiar_marca = contar;

    // The connections come after the initial values are set, so filling the widgets above does not
    // filter the log once per field.
    for (QCheckBox* c : {pendientes, incluir_n, responder, sin_repetidas})
        QObject::connect(c, &QCheckBox::toggled, dialogo, filtrar);
    QObject::connect(clave_repetidas, &QComboBox::currentIndexChanged, dialogo, filtrar);
    for (const auto& [letra, c] : vias) QObject::connect(c, &QCheckBox::toggled, dialogo, filtrar);
    // textChanged fires on each keystroke, so the table follows the typing.
    for (QLineEdit* e : {desde, hasta, bandas, modos, indicativos})
        QObject::connect(e, &QLineEdit::textChanged, dialogo, filtrar);
    QObject::connect(orden, &QComboBox::currentIndexChanged, dialogo, filtrar);
    QObject::connect(archivo_indicativos, &QPushButton::clicked, dialogo, [=]() {
        const auto ruta = contexto.dialogos->abrir_archivo(
            "Lista de indicativos", "", {{"Texto", "*.txt"}, {"Todos los archivos", "*.*"}});
        // A cancelled chooser leaves the field as it was.
        if (!ruta) return;
        try {
            // The file replaces the field's text instead of adding to it, and the change of text
            // runs `filtrar` through its signal. If reading throws, setText is not reached and the
            // old callsigns stay.
            indicativos->setText(unir(cards::leer_indicativos(cards::ruta_desde_utf8(*ruta)), " "));
        } catch (const std::exception& e) {
            contexto.dialogos->error("Error", e.what());
        }
    });
    QObject::connect(cancelar, &QPushButton::clicked, dialogo, &QDialog::reject);
    QObject::connect(aceptar, &QPushButton::clicked, dialogo, [=]() {
        // The widgets are read again rather than remembered from the last `filtrar`. The ticks
        // come from the model: `excluidas` so that reopening can restore them, `indices` as the
        // list to print.
        EleccionQsos e;
        e.filtro = filtro_actual();
        e.orden = orden_actual();
        e.pagina_resumen = resumen->isChecked();
        e.excluidas = modelo->excluidas();
        e.indices = modelo->marcadas();
        // The caller gets the choice before the dialog closes; Cancel never comes through here.
        if (contexto.aceptar) contexto.aceptar(e);
        dialogo->accept();
    });

    // The first run fills the table, the counts and the state of Accept, which have no content
    // until now.
    filtrar();
    return dialogo;
}

}  // namespace app
