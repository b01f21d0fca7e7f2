#include "editor_ventana.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "estado_editor.h"
#include "filtro_eventos.h"
#include "lectura.h"
#include "modelo_plantilla.h"
#include "plantilla.h"
#include "reglas_editor.h"
#include "rutas.h"
#include "rutas_qt.h"
#include "tabla_campos.h"
#include "textos_lineas.h"
#include "trabajo.h"
#include "adif_reader.h"
#include "valores.h"
#include "vista_previa.h"

namespace editor {

namespace {

constexpr int ANCHO_INICIAL = 1200;
constexpr int ALTO_INICIAL = 760;
constexpr int ANCHO_MINIMO = 1050;
constexpr int ALTO_MINIMO = 700;
constexpr int ALTO_CABECERA = 52;
constexpr int MARGEN = 12;
constexpr char COLOR_FONDO[] = "#f5f6f8";
constexpr char COLOR_CABECERA[] = "#3A6EA5";
constexpr char COLOR_RUTA_FONDO[] = "#6b7280";
constexpr char COLOR_FONDO_NO_ENCONTRADO[] = "#b91c1c";
constexpr char TEXTO_FONDO_NO_ENCONTRADO[] = "(no encontrado)";
constexpr int PUNTOS_TITULO = 15;
constexpr int FOCO_TRAS_CARGA_MS = 10;

constexpr char CARPETA_PERFILES[] = "perfiles";
constexpr char TITULO_PLANTILLA[] = "Plantilla";

// The editor's window: it owns the state its handlers work on.
class VentanaEditor : public QWidget {
public:
    explicit VentanaEditor(QWidget* root) : QWidget(root, Qt::Window) {}
    VentanaEditor(const VentanaEditor&) = delete;
    VentanaEditor& operator=(const VentanaEditor&) = delete;

    ~VentanaEditor() override {
        // The children go while the state their handlers reach still exists;
        // their last events find `destruyendo` set and do nothing.
        estado.destruyendo = true;
        while (!children().isEmpty()) delete children().constFirst();
    }

    EstadoEditor estado{};
    // on_editor_close: true lets the window close.
    std::function<bool()> al_cerrar{};

protected:
    void closeEvent(QCloseEvent* evento) override {
        if (!al_cerrar || al_cerrar()) evento->accept();
        else evento->ignore();
    }
};

// The group-size spin box: it holds whatever is typed ("2.5", "15", nothing),
// and its arrows step the number read from that text.
class CajaGrupo : public QAbstractSpinBox {
public:
    explicit CajaGrupo(QWidget* padre) : QAbstractSpinBox(padre) {}

    QLineEdit* campo() const { return lineEdit(); }
    std::function<void(int)> al_pasar{};

    void stepBy(int pasos) override {
        if (al_pasar) al_pasar(pasos);
    }
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
    void fixup(QString&) const override {}

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

std::string utf8(const QString& s) { return s.toStdString(); }

int ancho_caracteres(const QWidget* w, int caracteres) {
    // Room for the frame and the theme's padding besides the characters.
    return w->fontMetrics().horizontalAdvance(QLatin1Char('0')) * caracteres + 14;
}

QPushButton* boton(const QString& texto, const char* nombre, const char* rol, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(QLatin1String(nombre));
    b->setProperty("rol", QLatin1String(rol));
    return b;
}

// card: frames one card of the body. The border is the theme's frame of a
// group box. A card that stacks its children keeps the size the grid gives
// it instead of asking for theirs: the preview's canvas asks for a new size
// at every redraw.
QGroupBox* card(QGroupBox* frame, bool apila_hijos) {
    frame->setFlat(false);
    if (apila_hijos) frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return frame;
}

QGroupBox* nueva_card(const QString& titulo, QWidget* padre, bool apila_hijos) {
    return card(new QGroupBox(titulo, padre), apila_hijos);
}

QGridLayout* rejilla_de_card(QGroupBox* frame) {
    auto* g = new QGridLayout(frame);
    g->setContentsMargins(MARGEN, 8, MARGEN, 8);
    g->setHorizontalSpacing(MARGEN);
    g->setVerticalSpacing(6);
    g->setColumnStretch(1, 1);
    g->setAlignment(Qt::AlignTop);  // a card taller than its rows keeps them at its top
    return g;
}

DatosPreview datos_preview(EstadoEditor& e) {
    DatosPreview d;
    d.nombre = e.nombre_entry->text();
    d.ancho_texto = e.ancho_entry->text();
    d.alto_texto = e.alto_entry->text();
    d.fondo = e.full_fondo_path;
    d.ruta_plantilla = e.ruta_plantilla;
    d.leer_grupo = [&e] { return leer_entero_truncado(e.qso_group_size_var.get()); };
    d.leer_espaciado = [&e] { return leer_decimal(e.qso_spacing_mm_var.get()); };
    d.etiquetas = e.imprimir_etiquetas_var.get();
    d.posicion = e.posicion_etiqueta_var.get();
    d.campos = &e.campos_data;
    d.textos = &e.textos;
    d.lineas = &e.lineas;
    if (e.qsos_primera_llamada) {
        // The job's first card: the first call sign's first QSOs, as many as
        // a card holds (one when the box holds no number yet).
        long long grupo = 1;
        try {
            grupo = std::max(1LL, leer_entero_truncado(e.qso_group_size_var.get()));
        } catch (const std::invalid_argument&) {
        }
        const auto n = static_cast<std::size_t>(std::min<long long>(
            grupo, static_cast<long long>(e.qsos_primera_llamada->size())));
        e.primera_tarjeta.assign(e.qsos_primera_llamada->begin(), e.qsos_primera_llamada->begin() + static_cast<std::ptrdiff_t>(n));
        d.qsos = &e.primera_tarjeta;
    }
    return d;
}

// An empty width or height entry stands for the default size; anything else
// must be a number.
void leer_medida(const QString& texto) {
    if (!texto.isEmpty()) leer_decimal(texto);
}

std::filesystem::path carpeta_perfiles(EstadoEditor& e) {
    return cards::ruta_desde_utf8(e.plataforma->carpeta_trabajo()) / CARPETA_PERFILES;
}

const std::vector<cards::TipoArchivo>& tipos_perfil() {
    static const std::vector<cards::TipoArchivo> tipos{{"Perfil JSON", "*.json"}};
    return tipos;
}

// guardar_perfil_logic: checks the values, builds the record and writes it,
// to `ruta_destino` or else to perfiles/<nombre>.json. Shows its own warning
// or error dialog and returns false on failure; changes_made is then kept.
bool guardar_perfil_logic(EstadoEditor& e, const std::optional<std::filesystem::path>& ruta_destino) {
    const QString nombre = e.nombre_entry->text().trimmed();
    if (nombre.isEmpty()) {
        e.dialogos->aviso(TITULO_PLANTILLA, "El nombre no puede estar vacío.");
        return false;
    }
    try {
        // The sizes are checked before the field list, in the form's order.
        leer_medida(e.ancho_entry->text());
        leer_medida(e.alto_entry->text());
        if (e.campos_data.empty()) {
            e.dialogos->aviso(TITULO_PLANTILLA, "Añade al menos un campo.");
            return false;
        }
        const cards::Perfil perfil = perfil_del_editor(datos_preview(e));

        std::filesystem::path destino;
        if (ruta_destino) {
            destino = *ruta_destino;
        } else {
            comprobar_nombre_archivo(nombre);
            const std::filesystem::path carpeta = carpeta_perfiles(e);
            std::error_code error;
            std::filesystem::create_directories(carpeta, error);
            if (error)
                throw std::runtime_error("No se pudo crear la carpeta '" + cards::ruta_a_utf8(carpeta) +
                                         "': " + error.message());
            destino = carpeta / cards::ruta_desde_utf8(utf8(nombre + QStringLiteral(".json")));
        }
        cards::escribir_plantilla(destino, perfil);
        e.ruta_plantilla = cards::ruta_qt(destino);
        e.changes_made = false;
        sin_escapar("actualizar_canvas_preview", e.actualizar_canvas_preview);
        return true;
    } catch (const std::exception& ex) {
        e.dialogos->error("Guardar", ex.what());
        return false;
    }
}

// The log of the main window (or one chosen now) read for the preview: the
// QSOs of its first call sign in the job's order. False, after saying why,
// when there is none.
bool leer_primera_llamada(EstadoEditor& e) {
    std::string ruta = e.ruta_log ? e.ruta_log() : std::string();
    if (ruta.empty()) {
        const auto elegida = e.dialogos->abrir_archivo("Selecciona log ADIF", e.plataforma->carpeta_trabajo(),
                                                       {{"Log ADIF", "*.adi *.adif *.adx"}});
        if (!elegida) return false;
        ruta = *elegida;
    }
    std::vector<cards::Qso> qsos;
    try {
        qsos = cards::leer_adif(cards::ruta_desde_utf8(ruta));
    } catch (const std::exception& ex) {
        e.dialogos->error("Vista con el log", ex.what());
        return false;
    }
    // One group as large as the first call sign's QSOs: its first rows are
    // the job's first card whatever the group size.
    std::vector<cards::Grupo> grupos = cards::group_qsos(std::move(qsos), std::numeric_limits<long long>::max());
    if (grupos.empty()) {
        e.dialogos->aviso("Vista con el log", "El log no tiene QSOs.");
        return false;
    }
    e.qsos_primera_llamada = std::move(grupos.front());
    return true;
}

// cargar_plantilla_existente: applies the file's values one after another; a
// failure stops there and leaves applied what came before.
void cargar_plantilla_existente(EstadoEditor& e) {
    const auto elegida = e.dialogos->abrir_archivo("Selecciona plantilla JSON",
                                                   cards::ruta_a_utf8(carpeta_perfiles(e)), tipos_perfil());
    if (!elegida) return;
    bool lista_a_medias = false;
    try {
        const std::filesystem::path ruta = cards::ruta_desde_utf8(*elegida);
        const cards::Perfil perfil = cards::leer_plantilla(ruta);
        e.ruta_plantilla = cards::ruta_qt(ruta);

        e.nombre_entry->clear();
        const cards::Perfil* nombre = cards::buscar(perfil, "nombre");
        e.nombre_entry->setText(nombre ? texto_valor(*nombre) : QString());

        e.ancho_entry->clear();
        const cards::Perfil& tamano = cards::requerir(perfil, "tamaño_mm");
        if (!tamano.is_array() || tamano.size() < 2)
            throw cards::ErrorPlantilla(
                "El valor de 'tamaño_mm' debe ser una lista con el ancho y el alto.");
        e.ancho_entry->setText(texto_valor(tamano[0]));
        e.alto_entry->clear();
        e.alto_entry->setText(texto_valor(tamano[1]));

        const cards::Perfil* grupo = cards::buscar(perfil, "qso_group_size");
        e.qso_group_size_var.set(grupo ? texto_valor(*grupo) : texto_valor(cards::GRUPO_DEFECTO));
        const cards::Perfil* espaciado = cards::buscar(perfil, "qso_spacing_mm");
        e.qso_spacing_mm_var.set(espaciado ? texto_valor(*espaciado) : texto_valor(cards::ESPACIADO_DEFECTO_MM));

        QString fondo;
        if (const cards::Perfil* f = cards::buscar(perfil, "fondo")) {
            if (!f->is_string())
                throw cards::ErrorPlantilla("El valor de 'fondo' debe ser la ruta de una imagen.");
            fondo = texto_valor(*f);
        }
        e.full_fondo_path = fondo;
        e.fondo_path_var.set(abreviar_ruta(fondo));

        const cards::Perfil* etiquetas = cards::buscar(perfil, "imprimir_etiquetas");
        e.imprimir_etiquetas_var.set(etiquetas ? leer_imprimir_etiquetas(*etiquetas) : false);
        const cards::Perfil* posicion = cards::buscar(perfil, "posicion_etiqueta");
        e.posicion_etiqueta_var.set(posicion ? texto_valor(*posicion) : texto_valor(std::string(cards::POSICION_DEFECTO)));

        e.campos_data.clear();
        lista_a_medias = true;
        const cards::Perfil& campos = cards::requerir(perfil, "campos");
        if (!campos.is_object())
            throw cards::ErrorPlantilla("El valor de 'campos' debe ser un objeto.");
        for (auto it = campos.begin(); it != campos.end(); ++it)
            e.campos_data.push_back(entrada_cargada(it.key(), it.value()));
        lista_a_medias = false;

        // Fixed texts and lines are taken over as the file has them; the
        // previews leave out a member they cannot use.
        for (auto [clave, lista] : {std::pair{"textos", &e.textos}, std::pair{"lineas", &e.lineas}}) {
            *lista = cards::Perfil::array();
            if (const cards::Perfil* v = cards::buscar(perfil, clave)) {
                if (!v->is_array())
                    throw cards::ErrorPlantilla("El valor de '" + std::string(clave) + "' debe ser una lista.");
                *lista = *v;
            }
        }
        if (e.actualizar_textos_lineas) e.actualizar_textos_lineas();

        e.actualizar_treeview();
        e.actualizar_canvas_preview();
        e.changes_made = false;
        e.dialogos->info(TITULO_PLANTILLA,
                         "Plantilla '" + cards::ruta_a_utf8(ruta.filename()) + "' cargada.");
        QWidget* ventana = e.ventana;
        QTimer::singleShot(FOCO_TRAS_CARGA_MS, ventana, [ventana] {
            ventana->activateWindow();
            ventana->raise();
        });
    } catch (const std::exception& ex) {
        e.dialogos->error("Error al cargar", ex.what());
        // Nothing is undone, but the table shows what the field list now holds.
        if (lista_a_medias) sin_escapar("actualizar_treeview", e.actualizar_treeview);
    }
}

void construir_cabecera(EstadoEditor& e, QVBoxLayout* columna) {
    auto* cabecera = new QFrame(e.ventana);
    cabecera->setObjectName(QStringLiteral("cabecera_editor"));
    cabecera->setStyleSheet(QStringLiteral("QFrame#cabecera_editor { background-color: %1; }")
                                .arg(QLatin1String(COLOR_CABECERA)));
    cabecera->setFixedHeight(ALTO_CABECERA);
    auto* fila = new QHBoxLayout(cabecera);
    // Each button has 6 px on either side, and the group 12 px from the edge.
    fila->setContentsMargins(16, 8, MARGEN + 6, 8);
    fila->setSpacing(MARGEN);
    auto* titulo = new QLabel(QString::fromUtf8(APP_TITLE), cabecera);
    titulo->setObjectName(QStringLiteral("titulo_label"));
    QFont fuente(QStringLiteral("Segoe UI"), PUNTOS_TITULO);
    fuente.setBold(true);
    titulo->setFont(fuente);
    titulo->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    fila->addWidget(titulo);
    fila->addStretch(1);
    auto* cargar = boton(QStringLiteral("📂 Cargar"), "cargar_btn", "info", cabecera);
    auto* guardar = boton(QStringLiteral("💾 Guardar"), "guardar_btn", "success", cabecera);
    auto* guardar_como =
        boton(QStringLiteral("🖫 Guardar como..."), "guardar_como_btn", "secondary", cabecera);
    fila->addWidget(cargar);
    fila->addWidget(guardar);
    fila->addWidget(guardar_como);
    columna->addWidget(cabecera);

    QObject::connect(cargar, &QPushButton::clicked, cargar, [&e] {
        if (!e.destruyendo) sin_escapar("cargar_plantilla_existente", [&e] { cargar_plantilla_existente(e); });
    });
    QObject::connect(guardar, &QPushButton::clicked, guardar, [&e] {
        if (e.destruyendo) return;
        sin_escapar("guardar_perfil", [&e] {
            if (guardar_perfil_logic(e, std::nullopt))
                e.dialogos->info(TITULO_PLANTILLA,
                                 "Plantilla '" + utf8(e.nombre_entry->text()) + "' guardada.");
        });
    });
    QObject::connect(guardar_como, &QPushButton::clicked, guardar_como, [&e] {
        if (e.destruyendo) return;
        sin_escapar("guardar_perfil_como", [&e] {
            const auto elegida = e.dialogos->guardar_archivo(
                "Guardar plantilla como...", cards::ruta_a_utf8(carpeta_perfiles(e)), ".json",
                tipos_perfil());
            if (!elegida) return;
            const std::filesystem::path ruta = cards::ruta_desde_utf8(*elegida);
            const std::string nuevo = cards::ruta_a_utf8(ruta.stem());
            // The entry keeps the new name also when the save then fails.
            e.nombre_entry->setText(QString::fromStdString(nuevo));
            if (guardar_perfil_logic(e, ruta))
                e.dialogos->info(TITULO_PLANTILLA, "Plantilla guardada como '" + nuevo + "'.");
        });
    });
}

void construir_datos_perfil(EstadoEditor& e, QGroupBox* frame) {
    auto* g = rejilla_de_card(frame);
    auto* etiqueta_nombre = new QLabel(QStringLiteral("Nombre del perfil:"), frame);
    etiqueta_nombre->setProperty("rol", QStringLiteral("info"));
    e.nombre_entry = new QLineEdit(frame);
    e.nombre_entry->setObjectName(QStringLiteral("nombre_entry"));
    e.nombre_entry->setMinimumWidth(ancho_caracteres(e.nombre_entry, 28));
    g->addWidget(etiqueta_nombre, 0, 0);
    g->addWidget(e.nombre_entry, 0, 1);

    e.ancho_entry = new QLineEdit(frame);
    e.ancho_entry->setObjectName(QStringLiteral("ancho_entry"));
    e.alto_entry = new QLineEdit(frame);
    e.alto_entry->setObjectName(QStringLiteral("alto_entry"));
    int fila = 1;
    for (auto [texto, entrada] : {std::pair{QStringLiteral("Ancho (mm):"), e.ancho_entry},
                                  std::pair{QStringLiteral("Alto (mm):"), e.alto_entry}}) {
        entrada->setFixedWidth(ancho_caracteres(entrada, 10));
        g->addWidget(new QLabel(texto, frame), fila, 0);
        g->addWidget(entrada, fila, 1, Qt::AlignLeft);
        ++fila;
    }

    auto* fondo = new QHBoxLayout;
    fondo->setSpacing(0);
    fondo->addWidget(new QLabel(QStringLiteral("Fondo (Imagen):"), frame));
    fondo->addSpacing(8);
    auto* ruta = new QLabel(frame);
    ruta->setObjectName(QStringLiteral("fondo_label"));
    ruta->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(COLOR_RUTA_FONDO)));
    fondo->addWidget(ruta);
    auto* no_encontrado = new QLabel(QString::fromUtf8(TEXTO_FONDO_NO_ENCONTRADO), frame);
    no_encontrado->setObjectName(QStringLiteral("fondo_no_encontrado_label"));
    no_encontrado->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(COLOR_FONDO_NO_ENCONTRADO)));
    no_encontrado->setVisible(false);
    e.fondo_no_encontrado_label = no_encontrado;
    fondo->addSpacing(6);
    fondo->addWidget(no_encontrado);
    fondo->addStretch(1);
    auto* buscar = boton(QStringLiteral("🔎 Buscar"), "buscar_fondo_btn", "info", frame);
    auto* quitar = boton(QStringLiteral("Quitar"), "quitar_fondo_btn", "danger", frame);
    fondo->addWidget(buscar);
    fondo->addSpacing(6);
    fondo->addWidget(quitar);
    g->addLayout(fondo, 3, 0, 1, 2);

    e.fondo_path_var.observar([&e, ruta] { ruta->setText(e.fondo_path_var.get()); });

    // seleccionar_fondo: the file is not opened here; the previews and the
    // renderer leave out what they cannot draw.
    QObject::connect(buscar, &QPushButton::clicked, buscar, [&e] {
        if (e.destruyendo) return;
        sin_escapar("seleccionar_fondo", [&e] {
            const auto elegida = e.dialogos->abrir_archivo("Selecciona imagen de fondo (JPG/PNG)",
                                                           e.plataforma->carpeta_trabajo(),
                                                           {{"Imagen", "*.jpg *.png"}});
            if (!elegida) return;
            e.full_fondo_path = QString::fromStdString(*elegida);
            e.fondo_path_var.set(abreviar_ruta(e.full_fondo_path));
            e.set_changed_and_refresh();
        });
    });
    // quitar_fondo: also marks the template changed when there was no background.
    QObject::connect(quitar, &QPushButton::clicked, quitar, [&e] {
        if (e.destruyendo) return;
        e.full_fondo_path.clear();
        e.fondo_path_var.set(QString());
        e.set_changed_and_refresh();
    });
}

void construir_agrupacion(EstadoEditor& e, QGroupBox* frame) {
    auto* g = rejilla_de_card(frame);
    auto* caja = new CajaGrupo(frame);
    caja->setObjectName(QStringLiteral("qso_group_size_spin"));
    caja->campo()->setText(e.qso_group_size_var.get());
    caja->setFixedWidth(ancho_caracteres(caja, 8) + 16);  // and the arrows
    g->addWidget(new QLabel(QStringLiteral("Nº de QSOs por QSL:"), frame), 0, 0);
    g->addWidget(caja, 0, 1, Qt::AlignLeft);

    auto* espaciado = new QLineEdit(e.qso_spacing_mm_var.get(), frame);
    espaciado->setObjectName(QStringLiteral("qso_spacing_entry"));
    espaciado->setFixedWidth(ancho_caracteres(espaciado, 10));
    g->addWidget(new QLabel(QStringLiteral("Espaciado QSO (mm):"), frame), 1, 0);
    g->addWidget(espaciado, 1, 1, Qt::AlignLeft);

    // Each widget and its variable follow each other: typing writes the
    // variable, and a write (by Load) shows in the widget.
    QObject::connect(caja->campo(), &QLineEdit::textEdited, caja,
                     [&e](const QString& texto) { e.qso_group_size_var.set(texto); });
    e.qso_group_size_var.observar([&e, caja] {
        if (caja->campo()->text() != e.qso_group_size_var.get())
            caja->campo()->setText(e.qso_group_size_var.get());
    });
    // The arrows write the variable, then run their own command.
    caja->al_pasar = [&e](int pasos) {
        if (e.destruyendo) return;
        e.qso_group_size_var.set(paso_caja_grupo(e.qso_group_size_var.get(), pasos));
        e.set_changed_and_refresh();
    };
    QObject::connect(espaciado, &QLineEdit::textEdited, espaciado,
                     [&e](const QString& texto) { e.qso_spacing_mm_var.set(texto); });
    e.qso_spacing_mm_var.observar([&e, espaciado] {
        if (espaciado->text() != e.qso_spacing_mm_var.get())
            espaciado->setText(e.qso_spacing_mm_var.get());
    });
    vincular(espaciado, [&e](QEvent* ev) {
        if (!e.destruyendo && (ev->type() == QEvent::KeyRelease || ev->type() == QEvent::FocusOut))
            e.set_changed_and_refresh();
        return false;
    });
}

void construir_etiquetas(EstadoEditor& e, QGroupBox* frame) {
    auto* g = rejilla_de_card(frame);
    auto* marca = new QCheckBox(QStringLiteral("Imprimir nombres de campo"), frame);
    marca->setObjectName(QStringLiteral("imprimir_etiquetas_check"));
    marca->setProperty("rol", QStringLiteral("info"));
    g->addWidget(marca, 0, 0);

    auto* posiciones = new QHBoxLayout;
    posiciones->setSpacing(8);
    auto* arriba = new QRadioButton(QStringLiteral("Encima del texto"), frame);
    arriba->setObjectName(QStringLiteral("posicion_arriba_radio"));
    auto* izquierda = new QRadioButton(QStringLiteral("A la izquierda del texto"), frame);
    izquierda->setObjectName(QStringLiteral("posicion_izquierda_radio"));
    auto* grupo = new QButtonGroup(frame);
    grupo->addButton(arriba);
    grupo->addButton(izquierda);
    posiciones->addWidget(arriba);
    posiciones->addWidget(izquierda);
    posiciones->addStretch(1);
    g->addLayout(posiciones, 1, 0);

    auto mostrar = [&e, marca, arriba, izquierda, grupo] {
        marca->setChecked(e.imprimir_etiquetas_var.get());
        // A loaded position other than the two words selects neither button.
        grupo->setExclusive(false);
        arriba->setChecked(e.posicion_etiqueta_var.get() == QStringLiteral("arriba"));
        izquierda->setChecked(e.posicion_etiqueta_var.get() == QStringLiteral("izquierda"));
        grupo->setExclusive(true);
    };
    mostrar();
    e.imprimir_etiquetas_var.observar(mostrar);
    e.posicion_etiqueta_var.observar(mostrar);

    // A click writes the variable (which marks and redraws); the buttons' own
    // command then redraws once more.
    auto redibujar = [&e] { sin_escapar("actualizar_canvas_preview", e.actualizar_canvas_preview); };
    QObject::connect(marca, &QCheckBox::clicked, marca, [&e, redibujar](bool marcada) {
        if (e.destruyendo) return;
        e.imprimir_etiquetas_var.set(marcada);
        redibujar();
    });
    for (auto [boton_radio, valor] : {std::pair{arriba, QStringLiteral("arriba")},
                                      std::pair{izquierda, QStringLiteral("izquierda")}}) {
        QObject::connect(boton_radio, &QRadioButton::clicked, boton_radio, [&e, redibujar, valor] {
            if (e.destruyendo) return;
            e.posicion_etiqueta_var.set(valor);
            redibujar();
        });
    }
}

}  // namespace

QWidget* crear_perfil(QWidget* root, const ContextoEditor& contexto) {
    auto* ventana = new VentanaEditor(root);
    ventana->setObjectName(QLatin1String(NOMBRE_VENTANA_EDITOR));
    ventana->setAttribute(Qt::WA_DeleteOnClose);
    ventana->setWindowTitle(QString::fromUtf8(APP_TITLE));
    ventana->resize(ANCHO_INICIAL, ALTO_INICIAL);
    ventana->setMinimumSize(ANCHO_MINIMO, ALTO_MINIMO);
    QPalette paleta = ventana->palette();
    paleta.setColor(QPalette::Window, QColor(QLatin1String(COLOR_FONDO)));
    ventana->setPalette(paleta);
    ventana->setAutoFillBackground(true);

    EstadoEditor& e = ventana->estado;
    e.ventana = ventana;
    e.dialogos = contexto.dialogos;
    e.plataforma = contexto.plataforma;
    e.pdf_writer_available = contexto.pdf_writer_available;
    e.images_available = contexto.images_available;
    e.ruta_log = contexto.ruta_log;
    e.cache_preview = crear_cache_fondo_preview();

    e.actualizar_canvas_preview = [&e] {
        // Told beside the path: a background that is set but cannot be read
        // prints nothing.
        if (e.fondo_no_encontrado_label)
            e.fondo_no_encontrado_label->setVisible(cards::fondo_falta(
                utf8(e.full_fondo_path), cards::ruta_desde_utf8(utf8(e.ruta_plantilla))));
        if (e.preview_canvas)
            editor::actualizar_canvas_preview(e.preview_canvas, datos_preview(e), e.images_available,
                                              *e.cache_preview);
    };
    // Serves as variable observer, event handler and command alike.
    e.set_changed_and_refresh = [&e] {
        e.changes_made = true;
        sin_escapar("actualizar_canvas_preview", e.actualizar_canvas_preview);
    };
    e.imprimir_etiquetas_var.observar([&e] { e.set_changed_and_refresh(); });
    e.posicion_etiqueta_var.observar([&e] { e.set_changed_and_refresh(); });
    e.qso_group_size_var.observar([&e] { e.set_changed_and_refresh(); });
    e.qso_spacing_mm_var.observar([&e] { e.set_changed_and_refresh(); });

    auto* columna = new QVBoxLayout(ventana);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    construir_cabecera(e, columna);

    auto* cuerpo = new QWidget(ventana);
    auto* rejilla = new QGridLayout(cuerpo);
    rejilla->setContentsMargins(MARGEN, MARGEN, MARGEN, MARGEN);
    rejilla->setHorizontalSpacing(MARGEN);
    rejilla->setVerticalSpacing(MARGEN);
    rejilla->setColumnStretch(2, 1);
    rejilla->setRowStretch(2, 1);
    columna->addWidget(cuerpo, 1);

    auto* datos = nueva_card(QStringLiteral("Datos del perfil"), cuerpo, false);
    rejilla->addWidget(datos, 0, 0, 1, 2);
    construir_datos_perfil(e, datos);
    auto* agrupacion = nueva_card(QStringLiteral("Agrupación de QSOs"), cuerpo, false);
    rejilla->addWidget(agrupacion, 1, 0);
    construir_agrupacion(e, agrupacion);
    auto* vista = nueva_card(QStringLiteral("Vista previa (escala aproximada)"), cuerpo, true);
    rejilla->addWidget(vista, 0, 2, 2, 1);
    e.preview_canvas = crear_preview_canvas(vista);
    // The card's rows are as high as the tallest canvas, whatever card size it
    // shows now, so that no redraw moves the layout and no card is cut.
    e.preview_canvas->setMinimumHeight(MAX_CANVAS_HEIGHT + 2 * e.preview_canvas->frameWidth());
    vista->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* caja_vista = new QVBoxLayout(vista);
    caja_vista->setContentsMargins(10 + MARGEN, 8 + MARGEN, 10 + MARGEN, 8 + MARGEN);
    caja_vista->addWidget(e.preview_canvas);
    auto* etiquetas = nueva_card(QStringLiteral("Etiquetas de campos"), cuerpo, false);
    rejilla->addWidget(etiquetas, 1, 1);
    construir_etiquetas(e, etiquetas);
    auto* anadidos = nueva_card(QStringLiteral("Campos añadidos"), cuerpo, true);
    rejilla->addWidget(anadidos, 2, 0, 1, 2);
    // Beside the grid's gap, this card keeps 12 px of its own on its left.
    auto* lado_disponibles = new QWidget(cuerpo);
    auto* caja_disponibles = new QVBoxLayout(lado_disponibles);
    caja_disponibles->setContentsMargins(MARGEN, 0, 0, 0);
    lado_disponibles->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* disponibles = nueva_card(QStringLiteral("Campos ADIF disponibles"), lado_disponibles, true);
    caja_disponibles->addWidget(disponibles);
    rejilla->addWidget(lado_disponibles, 2, 2);
    auto* anadir = nueva_card(QStringLiteral("Añadir nuevo campo"), cuerpo, false);
    rejilla->addWidget(anadir, 3, 0, 1, 2);
    construir_tabla_campos(e, anadidos, disponibles, anadir);

    ventana->al_cerrar = [&e] {
        e.destroy_active_editor();
        if (!e.changes_made) return true;
        switch (e.dialogos->pregunta("Cambios sin guardar",
                                     "Has realizado cambios en la plantilla.\n"
                                     "¿Deseas guardarlos antes de salir?")) {
        case cards::Respuesta::si: return guardar_perfil_logic(e, std::nullopt);
        case cards::Respuesta::no: return true;
        case cards::Respuesta::cancelar: break;
        }
        return false;
    };

    // Any key released in, or the focus leaving, the width or height entry
    // marks the template changed, also when the text stayed the same.
    for (QLineEdit* entrada : {e.ancho_entry, e.alto_entry}) {
        vincular(entrada, [&e](QEvent* ev) {
            if (!e.destruyendo && (ev->type() == QEvent::KeyRelease || ev->type() == QEvent::FocusOut))
                e.set_changed_and_refresh();
            return false;
        });
    }

    auto* barra = new QFrame(ventana);
    auto* fila_barra = new QHBoxLayout(barra);
    fila_barra->setContentsMargins(MARGEN, 0, MARGEN, MARGEN);
    auto* pdf = boton(QStringLiteral("⟲ Vista previa PDF"), "vista_previa_pdf_btn", "info", barra);
    fila_barra->addWidget(pdf);
    fila_barra->addSpacing(8);
    auto* fijos = boton(QStringLiteral("Textos y líneas..."), "textos_lineas_btn", "secondary", barra);
    fila_barra->addWidget(fijos);
    construir_textos_lineas(e, fijos);
    fila_barra->addSpacing(8);
    auto* con_log = new QCheckBox(QStringLiteral("Vista con el log"), barra);
    con_log->setObjectName(QStringLiteral("vista_con_log_check"));
    con_log->setToolTip(QStringLiteral("Muestra la primera tarjeta del log elegido en lugar del QSO de muestra"));
    fila_barra->addWidget(con_log);
    fila_barra->addStretch(1);
    QObject::connect(con_log, &QCheckBox::clicked, con_log, [&e, con_log](bool marcada) {
        if (e.destruyendo) return;
        sin_escapar("vista_con_log", [&e, con_log, marcada] {
            e.qsos_primera_llamada.reset();
            if (marcada && !leer_primera_llamada(e)) con_log->setChecked(false);
            sin_escapar("actualizar_canvas_preview", e.actualizar_canvas_preview);
        });
    });
    columna->addWidget(barra);
    QObject::connect(pdf, &QPushButton::clicked, pdf, [&e] {
        if (e.destruyendo) return;
        sin_escapar("generar_preview_pdf", [&e] {
            generar_preview_pdf(datos_preview(e), *e.dialogos, *e.plataforma, e.pdf_writer_available);
        });
    });

    e.campo_elegido = campos_adif_disponibles().front();
    e.actualizar_campos_disponibles();
    sin_escapar("actualizar_canvas_preview", e.actualizar_canvas_preview);

    ventana->show();
    return ventana;
}

EstadoEditor* estado_de(QWidget* ventana) {
    auto* v = dynamic_cast<VentanaEditor*>(ventana);
    return v ? &v->estado : nullptr;
}

bool cambios_sin_guardar(const QWidget* ventana) {
    const auto* v = dynamic_cast<const VentanaEditor*>(ventana);
    return v && v->estado.changes_made;
}

}  // namespace editor
