#include "editor_ventana.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include <QAbstractSpinBox>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include "adif/lector_adif.h"
#include "arrastre.h"
#include "carpeta_plantillas.h"
#include "estado_editor.h"
#include "filtro_eventos.h"
#include "historial.h"
#include "lectura.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/plantilla.h"
#include "plantilla/valores.h"
#include "reglas_editor.h"
#include "sistema/error_sistema.h"
#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"
#include "tabla_campos.h"
#include "textos_lineas.h"
#include "cola/agrupar_qsos.h"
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

constexpr char COLOR_CAJA_INVALIDA[] = "#dc2626";
constexpr char COLOR_ARCHIVO[] = "#dbe7f3";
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
    Ajustes* ajustes = nullptr;  // remembers where the window was when it closed

protected:
    void closeEvent(QCloseEvent* evento) override {
        if (!al_cerrar || al_cerrar()) {
            if (ajustes) ajustes->recordar_lugar_editor(saveGeometry());
            evento->accept();
        } else {
            evento->ignore();
        }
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

QGroupBox* nueva_tarjeta(const QString& titulo, QWidget* padre, bool apila_hijos) {
    return card(new QGroupBox(titulo, padre), apila_hijos);
}

QGridLayout* rejilla_de_tarjeta(QGroupBox* frame) {
    auto* g = new QGridLayout(frame);
    g->setContentsMargins(MARGEN, 8, MARGEN, 8);
    g->setHorizontalSpacing(MARGEN);
    g->setVerticalSpacing(6);
    g->setColumnStretch(1, 1);
    g->setAlignment(Qt::AlignTop);  // a card taller than its rows keeps them at its top
    return g;
}

DatosVista datos_vista(EstadoEditor& e) {
    DatosVista d;
    d.nombre = e.caja_nombre->text();
    d.ancho_texto = e.caja_ancho->text();
    d.alto_texto = e.caja_alto->text();
    d.fondo = e.ruta_fondo_completa;
    d.ruta_plantilla = e.ruta_plantilla;
    d.leer_grupo = [&e] { return leer_entero_truncado(e.qsos_por_tarjeta.get(), QString::fromUtf8(CAJA_GRUPO)); };
    d.leer_espaciado = [&e] { return leer_decimal(e.separacion_qsos_mm.get(), QString::fromUtf8(CAJA_ESPACIADO)); };
    d.etiquetas = e.imprimir_etiquetas.get();
    d.posicion = e.posicion_etiqueta.get();
    d.campos = &e.datos_campos;
    d.textos = &e.textos;
    d.lineas = &e.lineas;
    if (e.qsos_primera_llamada) {
        // The job's first card: the first call sign's first QSOs, as many as
        // a card holds (one when the box holds no number yet).
        long long grupo = 1;
        try {
            grupo = std::max(1LL, leer_entero_truncado(e.qsos_por_tarjeta.get(), QString::fromUtf8(CAJA_GRUPO)));
        } catch (const std::invalid_argument&) {
        }
        const auto n = static_cast<std::size_t>(std::min<long long>(
            grupo, static_cast<long long>(e.qsos_primera_llamada->size())));
        e.primera_tarjeta.assign(e.qsos_primera_llamada->begin(), e.qsos_primera_llamada->begin() + static_cast<std::ptrdiff_t>(n));
        d.qsos = &e.primera_tarjeta;
    }
    return d;
}

// Save's check of a number box: the reason it refuses the text, as thrown.
void comprobar_caja(const ReglaCaja& regla, const QString& texto) {
    if (const auto motivo = motivo_caja(regla, texto)) throw std::invalid_argument(motivo->toStdString());
}

// The header shows the file the editor works on, the one Save writes to:
// the file loaded or last saved.
void mostrar_archivo(EstadoEditor& e) {
    if (!e.etiqueta_archivo) return;
    const QString nativa = QDir::toNativeSeparators(e.ruta_plantilla);
    e.etiqueta_archivo->setText(abreviar_ruta(nativa));
    e.etiqueta_archivo->setToolTip(nativa);
}

// Where the Load and Save as dialogs open, UTF-8.
std::string carpeta_de_carga(EstadoEditor& e) {
    return cards::ruta_a_utf8(carpeta_para_cargar(e.plataforma->carpeta_trabajo(), e.plataforma->carpeta_documentos()));
}

const std::vector<cards::TipoArchivo>& tipos_plantilla() {
    static const std::vector<cards::TipoArchivo> tipos{{"Perfil JSON", "*.json"}};
    return tipos;
}

// guardar_plantilla_en: checks the values, builds the record and writes it,
// to `ruta_destino`, else to the file in the header, else (a template never
// saved) to plantillas/<nombre>.json. A relative background is rewritten to
// name the same image from the new file's folder. Shows its own warning or
// error dialog and returns false on failure; the template then stays marked
// changed. A save makes what it wrote the saved state of the history.
bool guardar_plantilla_en(EstadoEditor& e, const std::optional<std::filesystem::path>& ruta_destino,
                          std::filesystem::path* carpeta_usada = nullptr) {
    const QString nombre = e.caja_nombre->text().trimmed();
    if (nombre.isEmpty()) {
        e.dialogos->aviso(TITULO_PLANTILLA, "El nombre no puede estar vacío.");
        return false;
    }
    try {
        // The sizes are checked before the field list, in the form's order.
        comprobar_caja(REGLA_ANCHO, e.caja_ancho->text());
        comprobar_caja(REGLA_ALTO, e.caja_alto->text());
        if (e.datos_campos.empty()) {
            e.dialogos->aviso(TITULO_PLANTILLA, "Añade al menos un campo.");
            return false;
        }
        comprobar_caja(REGLA_GRUPO, e.qsos_por_tarjeta.get());
        comprobar_caja(REGLA_ESPACIADO, e.separacion_qsos_mm.get());

        std::filesystem::path destino;
        if (ruta_destino) {
            destino = *ruta_destino;
        } else if (!e.ruta_plantilla.isEmpty()) {
            destino = cards::ruta_desde_qt(e.ruta_plantilla);
        } else {
            comprobar_nombre_archivo(nombre);
            const std::filesystem::path carpeta =
                carpeta_para_guardar(e.plataforma->carpeta_trabajo(), e.plataforma->carpeta_documentos());
            if (carpeta_usada) *carpeta_usada = carpeta;
            std::error_code error;
            std::filesystem::create_directories(carpeta, error);
            if (error)
                throw std::runtime_error("No se pudo crear la carpeta '" + cards::ruta_a_utf8(carpeta) +
                                         "': " + cards::texto_error_sistema(error));
            destino = carpeta / cards::ruta_desde_utf8(utf8(nombre + QStringLiteral(".json")));
        }
        const std::filesystem::path antes = cards::ruta_desde_qt(e.ruta_plantilla);
        DatosVista datos = datos_vista(e);
        datos.fondo = QString::fromStdString(fondo_tras_mover(utf8(e.ruta_fondo_completa), antes, destino));
        cards::escribir_plantilla(destino, plantilla_del_editor(datos));
        e.ruta_plantilla = cards::ruta_qt(destino);
        if (datos.fondo != e.ruta_fondo_completa) {
            // The same image, named from the new folder: not a change of the template.
            e.ruta_fondo_completa = datos.fondo;
            e.ruta_fondo.set(abreviar_ruta(datos.fondo));
            e.confirmado.fondo = datos.fondo;
        }
        marcar_guardado(e);
        mostrar_archivo(e);
        sin_escapar("actualizar_canvas_preview", e.actualizar_lienzo_vista);
        if (e.al_guardar) sin_escapar("al_guardar", [&] { e.al_guardar(antes, destino); });
        return true;
    } catch (const std::exception& ex) {
        e.dialogos->error("Guardar", ex.what());
        return false;
    }
}

// What Load takes from a template file: its name and everything else the
// editor shows. Throws cards::ErrorPlantilla naming the first value it
// cannot use, in the form's order.
struct PlantillaLeida {
    QString nombre;
    EstadoPlantilla estado;
};

PlantillaLeida leer_para_editor(const cards::Plantilla& plantilla) {
    PlantillaLeida leida;
    const cards::Plantilla* nombre = cards::buscar(plantilla, "nombre");
    leida.nombre = nombre ? texto_valor(*nombre) : QString();

    EstadoPlantilla& s = leida.estado;
    const cards::Plantilla& tamano = cards::requerir(plantilla, "tamaño_mm");
    if (!tamano.is_array() || tamano.size() < 2)
        throw cards::ErrorPlantilla("El valor de 'tamaño_mm' debe ser una lista con el ancho y el alto.");
    s.ancho = texto_valor(tamano[0]);
    s.alto = texto_valor(tamano[1]);

    const cards::Plantilla* grupo = cards::buscar(plantilla, "qso_group_size");
    s.grupo = grupo ? texto_valor(*grupo) : texto_valor(cards::GRUPO_DEFECTO);
    const cards::Plantilla* espaciado = cards::buscar(plantilla, "qso_spacing_mm");
    s.espaciado = espaciado ? texto_valor(*espaciado) : texto_valor(cards::ESPACIADO_DEFECTO_MM);

    if (const cards::Plantilla* f = cards::buscar(plantilla, "fondo")) {
        if (!f->is_string()) throw cards::ErrorPlantilla("El valor de 'fondo' debe ser la ruta de una imagen.");
        s.fondo = texto_valor(*f);
    }
    const cards::Plantilla* etiquetas = cards::buscar(plantilla, "imprimir_etiquetas");
    s.etiquetas = etiquetas ? leer_imprimir_etiquetas(*etiquetas) : false;
    const cards::Plantilla* posicion = cards::buscar(plantilla, "posicion_etiqueta");
    s.posicion = posicion ? texto_valor(*posicion) : texto_valor(std::string(cards::POSICION_DEFECTO));

    const cards::Plantilla& campos = cards::requerir(plantilla, "campos");
    if (!campos.is_object()) throw cards::ErrorPlantilla("El valor de 'campos' debe ser un objeto.");
    for (auto it = campos.begin(); it != campos.end(); ++it)
        s.campos.push_back(entrada_cargada(it.key(), it.value()));

    // Fixed texts and lines are taken over as the file has them; the
    // previews leave out a member they cannot use.
    for (auto [clave, lista] : {std::pair{"textos", &s.textos}, std::pair{"lineas", &s.lineas}}) {
        if (const cards::Plantilla* v = cards::buscar(plantilla, clave)) {
            if (!v->is_array())
                throw cards::ErrorPlantilla("El valor de '" + std::string(clave) + "' debe ser una lista.");
            *lista = *v;
        }
    }
    return leida;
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
    std::vector<cards::Grupo> grupos = cards::agrupar_qsos(std::move(qsos), std::numeric_limits<long long>::max());
    if (grupos.empty()) {
        e.dialogos->aviso("Vista con el log", "El log no tiene QSOs.");
        return false;
    }
    e.qsos_primera_llamada = std::move(grupos.front());
    return true;
}

// Reads the whole file first; a file that cannot be used changes nothing in
// the window and throws. A loaded file starts a new history.
void cargar_plantilla(EstadoEditor& e, const std::filesystem::path& ruta) {
    const PlantillaLeida leida = leer_para_editor(cards::leer_plantilla(ruta));
    e.destroy_active_editor();
    e.ruta_plantilla = cards::ruta_qt(ruta);
    e.caja_nombre->setText(leida.nombre);
    e.seleccion = {};
    aplicar_estado(e, leida.estado);
    empezar_historial(e);
    mostrar_archivo(e);
}

// cargar_plantilla_existente: the Load button.
void cargar_plantilla_existente(EstadoEditor& e) {
    const auto elegida = e.dialogos->abrir_archivo("Selecciona plantilla JSON",
                                                   carpeta_de_carga(e),
                                                   tipos_plantilla());
    if (!elegida) return;
    try {
        const std::filesystem::path ruta = cards::ruta_desde_utf8(*elegida);
        cargar_plantilla(e, ruta);
        e.dialogos->info(TITULO_PLANTILLA,
                         "Plantilla '" + cards::ruta_a_utf8(ruta.filename()) + "' cargada.");
        QWidget* ventana = e.ventana;
        QTimer::singleShot(FOCO_TRAS_CARGA_MS, ventana, [ventana] {
            ventana->activateWindow();
            ventana->raise();
        });
    } catch (const std::exception& ex) {
        e.dialogos->error("Error al cargar", ex.what());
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
    fila->addSpacing(MARGEN);
    auto* archivo = new QLabel(cabecera);
    archivo->setObjectName(QStringLiteral("archivo_label"));
    archivo->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QLatin1String(COLOR_ARCHIVO)));
    archivo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    e.etiqueta_archivo = archivo;
    fila->addWidget(archivo);
    fila->addStretch(1);
    auto* cargar = boton(QStringLiteral("📂 Cargar"), "cargar_btn", "info", cabecera);
    auto* guardar = boton(QStringLiteral("💾 Guardar"), "guardar_btn", "success", cabecera);
    auto* guardar_como =
        boton(QStringLiteral("📝 Guardar como..."), "guardar_como_btn", "secondary", cabecera);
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
            if (guardar_plantilla_en(e, std::nullopt))
                e.dialogos->info(TITULO_PLANTILLA, "Plantilla '" + utf8(e.caja_nombre->text()) + "' guardada en " +
                                                       utf8(QDir::toNativeSeparators(e.ruta_plantilla)) + ".");
        });
    });
    QObject::connect(guardar_como, &QPushButton::clicked, guardar_como, [&e] {
        if (e.destruyendo) return;
        sin_escapar("guardar_perfil_como", [&e] {
            const auto elegida = e.dialogos->guardar_archivo(
                "Guardar plantilla como...", carpeta_de_carga(e), ".json",
                tipos_plantilla());
            if (!elegida) return;
            const std::filesystem::path ruta = cards::ruta_desde_utf8(*elegida);
            const std::string nuevo = cards::ruta_a_utf8(ruta.stem());
            // The entry keeps the new name also when the save then fails.
            e.caja_nombre->setText(QString::fromStdString(nuevo));
            if (guardar_plantilla_en(e, ruta))
                e.dialogos->info(TITULO_PLANTILLA, "Plantilla guardada como '" + nuevo + "'.");
        });
    });
}

void construir_datos_plantilla(EstadoEditor& e, QGroupBox* frame) {
    auto* g = rejilla_de_tarjeta(frame);
    auto* etiqueta_nombre = new QLabel(QStringLiteral("Nombre del perfil:"), frame);
    etiqueta_nombre->setProperty("rol", QStringLiteral("info"));
    e.caja_nombre = new QLineEdit(frame);
    e.caja_nombre->setObjectName(QStringLiteral("nombre_entry"));
    e.caja_nombre->setMinimumWidth(ancho_caracteres(e.caja_nombre, 28));
    g->addWidget(etiqueta_nombre, 0, 0);
    g->addWidget(e.caja_nombre, 0, 1);

    e.caja_ancho = new QLineEdit(frame);
    e.caja_ancho->setObjectName(QStringLiteral("ancho_entry"));
    e.caja_alto = new QLineEdit(frame);
    e.caja_alto->setObjectName(QStringLiteral("alto_entry"));
    int fila = 1;
    for (auto [texto, entrada] : {std::pair{QStringLiteral("Ancho (mm):"), e.caja_ancho},
                                  std::pair{QStringLiteral("Alto (mm):"), e.caja_alto}}) {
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
    e.etiqueta_fondo_no_encontrado = no_encontrado;
    fondo->addSpacing(6);
    fondo->addWidget(no_encontrado);
    fondo->addStretch(1);
    auto* buscar = boton(QStringLiteral("🔎 Buscar"), "buscar_fondo_btn", "info", frame);
    auto* quitar = boton(QStringLiteral("Quitar"), "quitar_fondo_btn", "danger", frame);
    fondo->addWidget(buscar);
    fondo->addSpacing(6);
    fondo->addWidget(quitar);
    g->addLayout(fondo, 3, 0, 1, 2);

    e.ruta_fondo.observar([&e, ruta] { ruta->setText(e.ruta_fondo.get()); });

    // seleccionar_fondo: the file is not opened here; the previews and the
    // renderer leave out what they cannot draw.
    QObject::connect(buscar, &QPushButton::clicked, buscar, [&e] {
        if (e.destruyendo) return;
        sin_escapar("seleccionar_fondo", [&e] {
            const auto elegida = e.dialogos->abrir_archivo("Selecciona imagen de fondo (JPG/PNG)",
                                                           e.plataforma->carpeta_trabajo(),
                                                           {{"Imagen", "*.jpg *.png"}});
            if (!elegida) return;
            e.ruta_fondo_completa = QString::fromStdString(*elegida);
            e.ruta_fondo.set(abreviar_ruta(e.ruta_fondo_completa));
            e.set_changed_and_refresh();
        });
    });
    // quitar_fondo: with no background there is nothing to change.
    QObject::connect(quitar, &QPushButton::clicked, quitar, [&e] {
        if (e.destruyendo) return;
        e.ruta_fondo_completa.clear();
        e.ruta_fondo.set(QString());
        e.set_changed_and_refresh();
    });
}

// An entry's text is one committed change when Return is pressed in it or
// the focus leaves it; until then typing only redraws the preview.
void confirmar_al_salir(EstadoEditor& e, QLineEdit* entrada) {
    vincular(entrada, [&e](QEvent* ev) {
        if (e.destruyendo) return false;
        if (ev->type() == QEvent::FocusOut) {
            e.set_changed_and_refresh();
        } else if (ev->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent*>(ev)->key();
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) e.set_changed_and_refresh();
        }
        return false;
    });
}

// A number box shows, as the user types, whether Save would take its text:
// a red frame and the reason in its tooltip when not.
void validar_al_teclear(QLineEdit* entrada, QWidget* marco, const ReglaCaja& regla) {
    const auto validar = [entrada, marco, regla] {
        const auto motivo = motivo_caja(regla, entrada->text());
        marco->setProperty("invalida", motivo.has_value());
        marco->setToolTip(motivo.value_or(QString()));
        marco->setStyleSheet(motivo ? QStringLiteral("%1 { border: 2px solid %2; }")
                                          .arg(QLatin1String(marco->metaObject()->className()),
                                               QLatin1String(COLOR_CAJA_INVALIDA))
                                    : QString());
    };
    QObject::connect(entrada, &QLineEdit::textChanged, marco, validar);
    validar();
}

void construir_agrupacion(EstadoEditor& e, QGroupBox* frame) {
    auto* g = rejilla_de_tarjeta(frame);
    auto* caja = new CajaGrupo(frame);
    caja->setObjectName(QStringLiteral("qso_group_size_spin"));
    caja->campo()->setText(e.qsos_por_tarjeta.get());
    caja->setFixedWidth(ancho_caracteres(caja, 8) + 16);  // and the arrows
    g->addWidget(new QLabel(QStringLiteral("Nº de QSOs por QSL:"), frame), 0, 0);
    g->addWidget(caja, 0, 1, Qt::AlignLeft);

    auto* espaciado = new QLineEdit(e.separacion_qsos_mm.get(), frame);
    espaciado->setObjectName(QStringLiteral("qso_spacing_entry"));
    espaciado->setFixedWidth(ancho_caracteres(espaciado, 10));
    g->addWidget(new QLabel(QStringLiteral("Espaciado QSO (mm):"), frame), 1, 0);
    g->addWidget(espaciado, 1, 1, Qt::AlignLeft);

    // Each widget and its variable follow each other: typing writes the
    // variable, and a write (by Load) shows in the widget.
    QObject::connect(caja->campo(), &QLineEdit::textEdited, caja,
                     [&e](const QString& texto) { e.qsos_por_tarjeta.set(texto); });
    e.qsos_por_tarjeta.observar([&e, caja] {
        if (caja->campo()->text() != e.qsos_por_tarjeta.get())
            caja->campo()->setText(e.qsos_por_tarjeta.get());
    });
    // The arrows write the variable, then run their own command.
    caja->al_pasar = [&e](int pasos) {
        if (e.destruyendo) return;
        e.qsos_por_tarjeta.set(paso_caja_grupo(e.qsos_por_tarjeta.get(), pasos));
        e.set_changed_and_refresh();
    };
    QObject::connect(espaciado, &QLineEdit::textEdited, espaciado,
                     [&e](const QString& texto) { e.separacion_qsos_mm.set(texto); });
    e.separacion_qsos_mm.observar([&e, espaciado] {
        if (espaciado->text() != e.separacion_qsos_mm.get())
            espaciado->setText(e.separacion_qsos_mm.get());
    });
    confirmar_al_salir(e, espaciado);
    confirmar_al_salir(e, caja->campo());
    validar_al_teclear(espaciado, espaciado, REGLA_ESPACIADO);
    validar_al_teclear(caja->campo(), caja, REGLA_GRUPO);
}

void construir_etiquetas(EstadoEditor& e, QGroupBox* frame) {
    auto* g = rejilla_de_tarjeta(frame);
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
        marca->setChecked(e.imprimir_etiquetas.get());
        // A loaded position other than the two words selects neither button.
        grupo->setExclusive(false);
        arriba->setChecked(e.posicion_etiqueta.get() == QStringLiteral("arriba"));
        izquierda->setChecked(e.posicion_etiqueta.get() == QStringLiteral("izquierda"));
        grupo->setExclusive(true);
    };
    mostrar();
    e.imprimir_etiquetas.observar(mostrar);
    e.posicion_etiqueta.observar(mostrar);

    // A click writes the variable (which marks and redraws); the buttons' own
    // command then redraws once more.
    // A click writes the variable (which redraws) and is one committed change.
    QObject::connect(marca, &QCheckBox::clicked, marca, [&e](bool marcada) {
        if (e.destruyendo) return;
        e.imprimir_etiquetas.set(marcada);
        e.set_changed_and_refresh();
    });
    for (auto [boton_radio, valor] : {std::pair{arriba, QStringLiteral("arriba")},
                                      std::pair{izquierda, QStringLiteral("izquierda")}}) {
        QObject::connect(boton_radio, &QRadioButton::clicked, boton_radio, [&e, valor] {
            if (e.destruyendo) return;
            e.posicion_etiqueta.set(valor);
            e.set_changed_and_refresh();
        });
    }
}

// Undo and redo: two buttons and the keys Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z
// (in a text box its own undo takes Ctrl+Z). What is typed but not yet
// committed becomes a step first, so it is what an undo takes back.
void construir_deshacer(EstadoEditor& e, QWidget* barra, QHBoxLayout* fila) {
    auto* deshacer = boton(QStringLiteral("↶ Deshacer"), "deshacer_btn", "secondary", barra);
    auto* rehacer = boton(QStringLiteral("↷ Rehacer"), "rehacer_btn", "secondary", barra);
    deshacer->setToolTip(QStringLiteral("Deshacer (Ctrl+Z)"));
    rehacer->setToolTip(QStringLiteral("Rehacer (Ctrl+Y)"));
    fila->addWidget(deshacer);
    fila->addWidget(rehacer);

    auto* accion_deshacer = new QAction(QStringLiteral("Deshacer"), e.ventana);
    accion_deshacer->setObjectName(QStringLiteral("deshacer_accion"));
    accion_deshacer->setShortcut(QKeySequence::Undo);
    auto* accion_rehacer = new QAction(QStringLiteral("Rehacer"), e.ventana);
    accion_rehacer->setObjectName(QStringLiteral("rehacer_accion"));
    accion_rehacer->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (QAction* a : {accion_deshacer, accion_rehacer}) {
        a->setShortcutContext(Qt::WindowShortcut);
        e.ventana->addAction(a);
    }
    const auto paso = [&e](bool atras) {
        if (e.destruyendo) return;
        sin_escapar(atras ? "deshacer" : "rehacer", [&e, atras] {
            e.destroy_active_editor();
            confirmar_cambio(e);
            if (atras) e.historial->undo();
            else e.historial->redo();
        });
    };
    QObject::connect(accion_deshacer, &QAction::triggered, e.ventana, [paso] { paso(true); });
    QObject::connect(accion_rehacer, &QAction::triggered, e.ventana, [paso] { paso(false); });
    QObject::connect(deshacer, &QPushButton::clicked, e.ventana, [paso] { paso(true); });
    QObject::connect(rehacer, &QPushButton::clicked, e.ventana, [paso] { paso(false); });
    // Text typed but not committed can be undone too; a redo would drop it.
    e.actualizar_deshacer = [&e, deshacer, rehacer] {
        const bool pendiente = !(estado_actual(e) == e.confirmado);
        deshacer->setEnabled(e.historial->canUndo() || pendiente);
        rehacer->setEnabled(e.historial->canRedo() && !pendiente);
    };
    QObject::connect(e.historial, &QUndoStack::indexChanged, deshacer, [&e] {
        if (!e.destruyendo) e.actualizar_deshacer();
    });
    e.actualizar_deshacer();
}

}  // namespace

QWidget* abrir_editor(QWidget* root, const ContextoEditor& contexto) {
    auto* ventana = new VentanaEditor(root);
    ventana->setObjectName(QLatin1String(NOMBRE_VENTANA_EDITOR));
    ventana->setAttribute(Qt::WA_DeleteOnClose);
    ventana->setWindowTitle(QString::fromUtf8(APP_TITLE));
    ventana->resize(ANCHO_INICIAL, ALTO_INICIAL);
    ventana->setMinimumSize(ANCHO_MINIMO, ALTO_MINIMO);
    ventana->ajustes = contexto.ajustes;
    if (contexto.ajustes) ventana->restoreGeometry(contexto.ajustes->lugar_editor());
    QPalette paleta = ventana->palette();
    paleta.setColor(QPalette::Window, QColor(QLatin1String(COLOR_FONDO)));
    ventana->setPalette(paleta);
    ventana->setAutoFillBackground(true);

    EstadoEditor& e = ventana->estado;
    e.ventana = ventana;
    e.dialogos = contexto.dialogos;
    e.plataforma = contexto.plataforma;
    e.escritor_pdf_disponible = contexto.escritor_pdf_disponible;
    e.imagenes_disponibles = contexto.imagenes_disponibles;
    e.ruta_log = contexto.ruta_log;
    e.cache_vista = crear_cache_fondo_vista();

    e.actualizar_lienzo_vista = [&e] {
        // Told beside the path: a background that is set but cannot be read
        // prints nothing.
        if (e.etiqueta_fondo_no_encontrado)
            e.etiqueta_fondo_no_encontrado->setVisible(cards::fondo_falta(
                utf8(e.ruta_fondo_completa), cards::ruta_desde_utf8(utf8(e.ruta_plantilla))));
        if (!e.lienzo_vista) return;
        // What cannot be drawn is said on the card itself; the console gets a line.
        sin_escapar("actualizar_canvas_preview", [&e] {
            editor::actualizar_lienzo_vista(e.lienzo_vista, datos_vista(e), e.imagenes_disponibles,
                                              *e.cache_vista);
        });
        marcar_seleccion(e.lienzo_vista, e.seleccion);
        if (e.actualizar_deshacer) e.actualizar_deshacer();
    };
    e.set_changed_and_refresh = [&e] {
        confirmar_cambio(e);
        sin_escapar("actualizar_canvas_preview", e.actualizar_lienzo_vista);
    };
    // A write to an option redraws; the change is committed by the widget's
    // own command (a click, Return, the focus leaving).
    const auto redibujar = [&e] { sin_escapar("actualizar_canvas_preview", e.actualizar_lienzo_vista); };
    e.imprimir_etiquetas.observar(redibujar);
    e.posicion_etiqueta.observar(redibujar);
    e.qsos_por_tarjeta.observar(redibujar);
    e.separacion_qsos_mm.observar(redibujar);
    e.historial = new QUndoStack(ventana);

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

    auto* datos = nueva_tarjeta(QStringLiteral("Datos del perfil"), cuerpo, false);
    rejilla->addWidget(datos, 0, 0, 1, 2);
    construir_datos_plantilla(e, datos);
    auto* agrupacion = nueva_tarjeta(QStringLiteral("Agrupación de QSOs"), cuerpo, false);
    rejilla->addWidget(agrupacion, 1, 0);
    construir_agrupacion(e, agrupacion);
    auto* vista = nueva_tarjeta(QStringLiteral("Vista previa (escala aproximada)"), cuerpo, true);
    rejilla->addWidget(vista, 0, 2, 2, 1);
    e.lienzo_vista = crear_lienzo_vista(vista);
    instalar_arrastre(e, e.lienzo_vista);
    // The card's rows are as high as the tallest canvas, whatever card size it
    // shows now, so that no redraw moves the layout and no card is cut.
    e.lienzo_vista->setMinimumHeight(MAX_CANVAS_HEIGHT + 2 * e.lienzo_vista->frameWidth());
    vista->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* caja_vista = new QVBoxLayout(vista);
    caja_vista->setContentsMargins(10 + MARGEN, 8 + MARGEN, 10 + MARGEN, 8 + MARGEN);
    caja_vista->addWidget(e.lienzo_vista);
    auto* etiquetas = nueva_tarjeta(QStringLiteral("Etiquetas de campos"), cuerpo, false);
    rejilla->addWidget(etiquetas, 1, 1);
    construir_etiquetas(e, etiquetas);
    auto* anadidos = nueva_tarjeta(QStringLiteral("Campos añadidos"), cuerpo, true);
    rejilla->addWidget(anadidos, 2, 0, 1, 2);
    // Beside the grid's gap, this card keeps 12 px of its own on its left.
    auto* lado_disponibles = new QWidget(cuerpo);
    auto* caja_disponibles = new QVBoxLayout(lado_disponibles);
    caja_disponibles->setContentsMargins(MARGEN, 0, 0, 0);
    lado_disponibles->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* disponibles = nueva_tarjeta(QStringLiteral("Campos ADIF disponibles"), lado_disponibles, true);
    caja_disponibles->addWidget(disponibles);
    rejilla->addWidget(lado_disponibles, 2, 2);
    auto* anadir = nueva_tarjeta(QStringLiteral("Añadir nuevo campo"), cuerpo, false);
    rejilla->addWidget(anadir, 3, 0, 1, 2);
    construir_tabla_campos(e, anadidos, disponibles, anadir);

    ventana->al_cerrar = [&e] {
        e.destroy_active_editor();
        if (!hay_cambios(e)) return true;
        switch (e.dialogos->pregunta("Cambios sin guardar",
                                     "Has realizado cambios en la plantilla.\n"
                                     "¿Deseas guardarlos antes de salir?")) {
        case cards::Respuesta::si: return guardar_plantilla_en(e, std::nullopt);
        case cards::Respuesta::no: return true;
        case cards::Respuesta::cancelar: break;
        }
        return false;
    };

    // Typing in the width or height redraws; Return or the focus leaving commits.
    for (auto [entrada, regla] : {std::pair{e.caja_ancho, REGLA_ANCHO}, std::pair{e.caja_alto, REGLA_ALTO}}) {
        QObject::connect(entrada, &QLineEdit::textEdited, entrada, [&e] {
            if (!e.destruyendo) sin_escapar("actualizar_canvas_preview", e.actualizar_lienzo_vista);
        });
        confirmar_al_salir(e, entrada);
        validar_al_teclear(entrada, entrada, regla);
    }

    auto* barra = new QFrame(ventana);
    auto* fila_barra = new QHBoxLayout(barra);
    fila_barra->setContentsMargins(MARGEN, 0, MARGEN, MARGEN);
    auto* pdf = boton(QStringLiteral("⟲ Vista previa PDF"), "vista_previa_pdf_btn", "info", barra);
    fila_barra->addWidget(pdf);
    fila_barra->addSpacing(8);
    construir_deshacer(e, barra, fila_barra);
    auto* fijos = boton(QStringLiteral("Textos y líneas..."), "textos_lineas_btn", "secondary", barra);
    fila_barra->addWidget(fijos);
    construir_textos_lineas(e, fijos);
    fila_barra->addSpacing(8);
    auto* con_log = new QCheckBox(QStringLiteral("Vista con el log"), barra);
    con_log->setObjectName(QStringLiteral("vista_con_log_check"));
    con_log->setToolTip(QStringLiteral("Muestra la primera tarjeta del log elegido en lugar del QSO de muestra"));
    fila_barra->addWidget(con_log);
    QObject::connect(con_log, &QCheckBox::clicked, con_log, [&e, con_log](bool marcada) {
        if (e.destruyendo) return;
        sin_escapar("vista_con_log", [&e, con_log, marcada] {
            e.qsos_primera_llamada.reset();
            if (marcada && !leer_primera_llamada(e)) con_log->setChecked(false);
            sin_escapar("actualizar_canvas_preview", e.actualizar_lienzo_vista);
        });
    });
    fila_barra->addStretch(1);
    auto* ayuda = new QLabel(QString::fromUtf8(TEXTO_AYUDA_ARRASTRE_CORTO), barra);
    ayuda->setObjectName(QStringLiteral("ayuda_lienzo_label"));
    ayuda->setToolTip(QString::fromUtf8(TEXTO_AYUDA_ARRASTRE));
    ayuda->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(COLOR_RUTA_FONDO)));
    fila_barra->addWidget(ayuda);
    columna->addWidget(barra);
    QObject::connect(pdf, &QPushButton::clicked, pdf, [&e] {
        if (e.destruyendo) return;
        sin_escapar("generar_preview_pdf", [&e] {
            generar_pdf_vista(datos_vista(e), *e.dialogos, *e.plataforma, e.escritor_pdf_disponible);
        });
    });

    e.campo_elegido = campos_adif_disponibles().front();
    e.actualizar_campos_disponibles();
    sin_escapar("actualizar_canvas_preview", e.actualizar_lienzo_vista);
    empezar_historial(e);
    if (!contexto.plantilla.empty()) {
        // A template that cannot be opened leaves a new one, after saying why.
        try {
            cargar_plantilla(e, cards::ruta_desde_utf8(contexto.plantilla));
        } catch (const std::exception& ex) {
            e.dialogos->error("Error al cargar", ex.what());
        }
    }
    if (contexto.guardada) {
        e.al_guardar = [guardada = contexto.guardada](const std::filesystem::path& antes,
                                                      const std::filesystem::path& despues) {
            guardada(cards::ruta_a_utf8(antes), cards::ruta_a_utf8(despues));
        };
    }

    ventana->show();
    return ventana;
}

EstadoEditor* estado_de(QWidget* ventana) {
    auto* v = dynamic_cast<VentanaEditor*>(ventana);
    return v ? &v->estado : nullptr;
}

bool cambios_sin_guardar(const QWidget* ventana) {
    const auto* v = dynamic_cast<const VentanaEditor*>(ventana);
    return v && hay_cambios(v->estado);
}

}  // namespace editor
