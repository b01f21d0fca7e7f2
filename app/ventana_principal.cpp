#include "ventana_principal.h"

#include "filtro_eventos.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "adif/informe_lectura.h"
#include "adif/lector_adif.h"
#include "adif/reconocer_log.h"
#include "cola/agrupar_qsos.h"
#include "consola.h"
#include "dialogo_marcar.h"
#include "dialogo_qsos.h"
#include "fila_hoja.h"
#include "filtro_eventos.h"
#include "plantilla/plantilla.h"
#include "sistema/rutas.h"
#include "tema.h"
#include "trabajo/trabajo.h"

namespace app {

namespace {

constexpr char TITULO[] = "QB3W - VELCARTA";
constexpr char RUTA_ICONO[] = "resources/VELCARTA_QSL.ico";
constexpr char RUTA_LOGO[] = "resources/logo_velcarta.png";
constexpr char FONDO_CONTENIDO[] = "#f5f6f8";
constexpr char FONDO_PIE[] = "#eaeaea";
constexpr char BORDE_PIE[] = "#cccccc";
constexpr char TEXTO_PIE[] = "#333333";
constexpr char CREDITO[] = "VELCARTA v1.11 \u00b7 Tarjetas QSL en PDF desde tu log ADIF";

constexpr char ADIF_SIN_ELEGIR[] = "ADIF: (no seleccionado)";
constexpr char PLANTILLA_SIN_ELEGIR[] = "Plantilla: (no seleccionada)";
constexpr char PREFIJO_ADIF[] = "ADIF: ";
constexpr char PREFIJO_PLANTILLA[] = "Plantilla: ";
constexpr int SEPARACION_ESTADO = 4;  // on either side of " | "
constexpr char TITULO_NO_ES_LOG[] = "Archivo no válido";
constexpr char TEXTO_BOTON_QSOS[] = "QSOs a imprimir…";
constexpr char TITULO_LECTURA[] = "Lectura del log";

const std::vector<cards::TipoArchivo>& tipos_log() {
    static const std::vector<cards::TipoArchivo> tipos{{"Archivo ADIF", "*.adi *.adif *.adx"},
                                                       {"ADI", "*.adi"},
                                                       {"ADIF", "*.adif"},
                                                       {"ADX", "*.adx"},
                                                       {"Todos", "*.*"}};
    return tipos;
}

// "🖨️": U+1F5A8 and the emoji presentation selector U+FE0F.
QString texto_generar(bool listo) {
    return listo ? QStringLiteral("\U0001F5A8\uFE0F GENERAR PDF")
                 : QStringLiteral("\U0001F5A8\uFE0F GENERAR PDF (faltan archivos)");
}

// What the main window holds while it lives; touched on the GUI thread only.
struct EstadoVentana {
    std::string ruta_adi;
    std::string ruta_plantilla;
    std::string ultima_carpeta;  // where all four of the window's dialogs open
    bool listo = false;          // the generate button's state
    // The folder each kind of file was last chosen from in an earlier run: a
    // dialog opens there until this run chooses a file of its kind.
    std::array<std::string, 3> carpeta_anterior{};
    // The names on show in the status line, whole.
    QString nombre_adi;
    QString nombre_plantilla;
    // The chosen log as read, for "QSOs a imprimir", and the QSOs chosen
    // there for the next job (none: every QSO).
    std::shared_ptr<const std::vector<cards::Qso>> qsos;
    std::optional<EleccionQsos> eleccion;
};

std::string& anterior(EstadoVentana& e, editor::CarpetaRecordada cual) {
    return e.carpeta_anterior[static_cast<std::size_t>(cual)];
}

QString qs(const std::string& texto) { return QString::fromStdString(texto); }

std::string carpeta_de(const std::string& archivo) {
    return QFileInfo(qs(archivo)).absolutePath().toStdString();
}

// "tarjeta.final.json" gives "tarjeta.final".
QString sin_ultima_extension(const QString& nombre) {
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    return punto > 0 ? nombre.left(punto) : nombre;
}

QPushButton* boton(const QString& texto, const char* nombre, const char* rol, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(QLatin1String(nombre));
    b->setProperty(PROPIEDAD_ROL, QLatin1String(rol));
    return b;
}

// A label that the layout may cut short: long file names must not widen the
// window.
QLabel* etiqueta_recortable(const QString& texto, const char* nombre, QWidget* padre) {
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QLatin1String(nombre));
    l->setMinimumWidth(1);
    return l;
}

// Shows "<prefijo><nombre>" in at most `ancho` pixels, the name elided in its
// middle (where a log's or template's name differs least from its kin).
void mostrar_nombre(QLabel* etiqueta, const QString& prefijo, const QString& nombre, int ancho) {
    const QFontMetrics medida = etiqueta->fontMetrics();
    const int para_nombre = std::max(0, ancho - medida.horizontalAdvance(prefijo));
    etiqueta->setText(prefijo + medida.elidedText(nombre, Qt::ElideMiddle, para_nombre));
    etiqueta->setMaximumWidth(std::max(1, ancho));
}

// The window's hook for a log marked in place, found by its name.
constexpr char NOMBRE_RELECTURA[] = "relectura_log";
class RelecturaLog : public QObject {
public:
    using QObject::QObject;
    std::function<void(const std::filesystem::path&)> releer;
};

// Why an image could not be read, in the program's words.
std::string motivo_imagen(const QImageReader& lector) {
    switch (lector.error()) {
    case QImageReader::FileNotFoundError: return "el archivo no existe.";
    case QImageReader::DeviceError: return "no se pudo leer el archivo.";
    case QImageReader::UnsupportedFormatError: return "el formato de la imagen no se admite.";
    case QImageReader::InvalidDataError: return "la imagen está dañada.";
    default: return "la imagen no se pudo leer.";
    }
}

// The logo, or nothing with one console line why.
QLabel* crear_logo(const ContextoVentana& contexto, QWidget* padre) {
    if (!contexto.componentes.imagenes_disponibles) {
        escribir_linea(stdout,
                       "[Info] El componente de im\u00e1genes no est\u00e1 disponible; "
                       "no se muestra el logo.");
        return nullptr;
    }
    QImageReader lector(contexto.recurso(QLatin1String(RUTA_LOGO)));
    const QImage imagen = lector.read();
    if (imagen.isNull()) {
        escribir_linea(stdout, "[Advertencia] No se pudo cargar el logo: " + motivo_imagen(lector));
        return nullptr;
    }
    const QPixmap pixmap = QPixmap::fromImage(imagen.scaled(
        LADO_LOGO, LADO_LOGO, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    if (pixmap.isNull()) {
        escribir_linea(stdout, "[Advertencia] No se pudo cargar el logo: la imagen no se "
                               "pudo convertir");
        return nullptr;
    }
    auto* logo = new QLabel(padre);
    logo->setObjectName(QStringLiteral("logo_label"));
    logo->setStyleSheet(QStringLiteral("background-color: %1;").arg(QLatin1String(FONDO_CONTENIDO)));
    logo->setFixedSize(LADO_LOGO, LADO_LOGO);
    logo->setPixmap(pixmap);
    return logo;
}

QFrame* crear_pie(QWidget* padre) {
    auto* pie = new QFrame(padre);
    pie->setObjectName(QStringLiteral("footer"));
    pie->setStyleSheet(QStringLiteral("#footer { background-color: %1; border: 1px solid %2; }")
                           .arg(QLatin1String(FONDO_PIE), QLatin1String(BORDE_PIE)));
    auto* capas = new QVBoxLayout(pie);
    capas->setContentsMargins(0, 0, 0, 0);
    capas->setSpacing(0);

    auto* linea = new QFrame(pie);
    linea->setObjectName(QStringLiteral("footer_linea"));
    linea->setFixedHeight(1);
    linea->setStyleSheet(QStringLiteral("background-color: %1;").arg(QLatin1String(BORDE_PIE)));
    capas->addWidget(linea);

    auto* credito = new QLabel(QString::fromUtf8(CREDITO), pie);
    credito->setObjectName(QStringLiteral("footer_label"));
    credito->setAlignment(Qt::AlignCenter);
    credito->setFont(QFont(QStringLiteral("Segoe UI"), 10, QFont::Bold));
    credito->setStyleSheet(QStringLiteral("color: %1; background-color: %2;")
                               .arg(QLatin1String(TEXTO_PIE), QLatin1String(FONDO_PIE)));
    capas->addSpacing(6);
    capas->addWidget(credito);
    capas->addSpacing(6);
    return pie;
}

}  // namespace

QWidget* crear_ventana_principal(const ContextoVentana& contexto) {
    auto* ventana = new QWidget;
    ventana->setObjectName(QStringLiteral("ventana_principal"));
    ventana->setAttribute(Qt::WA_DeleteOnClose);
    ventana->setWindowIcon(QIcon(contexto.recurso(QLatin1String(RUTA_ICONO))));
    ventana->setWindowTitle(QLatin1String(TITULO));
    ventana->setFixedSize(ANCHO_VENTANA, ALTO_VENTANA);

    auto estado = std::make_shared<EstadoVentana>();
    estado->ultima_carpeta = contexto.plataforma->carpeta_trabajo();
    editor::Ajustes* ajustes = contexto.ajustes;
    if (ajustes) {
        for (auto cual : {editor::CarpetaRecordada::log, editor::CarpetaRecordada::plantilla,
                          editor::CarpetaRecordada::salida})
            anterior(*estado, cual) = ajustes->carpeta(cual);
    }

    auto* raiz = new QVBoxLayout(ventana);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    auto* margen = new QVBoxLayout;
    margen->setContentsMargins(12, 12, 12, 12);
    raiz->addLayout(margen, 1);

    auto* contenido = new QFrame(ventana);
    contenido->setObjectName(QStringLiteral("contenido"));
    contenido->setStyleSheet(
        QStringLiteral("#contenido { background-color: %1; }").arg(QLatin1String(FONDO_CONTENIDO)));
    margen->addWidget(contenido);
    auto* pila = new QVBoxLayout(contenido);
    pila->setContentsMargins(6, 0, 6, 0);
    pila->setSpacing(0);

    auto* entrada = new QGroupBox(QStringLiteral("Selección de Archivos y Plantilla"), contenido);
    entrada->setObjectName(QStringLiteral("input_container"));
    entrada->setProperty(PROPIEDAD_ROL, QStringLiteral("info"));
    auto* fila = new QHBoxLayout(entrada);
    fila->setContentsMargins(15, 10, 15, 10);
    fila->setSpacing(0);
    QPushButton* elegir_adi =
        boton(QStringLiteral("\U0001F4C2 Elegir ADI"), "elegir_adi_btn", "primary", entrada);
    QPushButton* cargar_plantilla = boton(QStringLiteral("\U0001F4C1 Cargar plantilla"),
                                          "cargar_plantilla_btn", "info", entrada);
    // The status line: each name has half of it.
    auto* linea_estado = new QWidget(entrada);
    linea_estado->setObjectName(QStringLiteral("estado_archivos"));
    linea_estado->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* estado_fila = new QHBoxLayout(linea_estado);
    estado_fila->setContentsMargins(0, 0, 0, 0);
    estado_fila->setSpacing(0);
    QLabel* etiqueta_adi = etiqueta_recortable(QLatin1String(ADIF_SIN_ELEGIR), "adi_label", linea_estado);
    QLabel* separador = new QLabel(QStringLiteral(" | "), linea_estado);
    separador->setObjectName(QStringLiteral("separador_label"));
    QLabel* etiqueta_plantilla =
        etiqueta_recortable(QLatin1String(PLANTILLA_SIN_ELEGIR), "perfil_label", linea_estado);
    fila->addWidget(elegir_adi);
    fila->addSpacing(8);
    fila->addWidget(cargar_plantilla);
    fila->addSpacing(8 + 12);
    estado_fila->addWidget(etiqueta_adi);
    estado_fila->addSpacing(SEPARACION_ESTADO);
    estado_fila->addWidget(separador);
    estado_fila->addSpacing(SEPARACION_ESTADO);
    estado_fila->addWidget(etiqueta_plantilla);
    estado_fila->addStretch(1);
    fila->addWidget(linea_estado, 1);
    pila->addWidget(entrada);
    pila->addSpacing(12);

    auto* por_qsl =
        new QCheckBox(QStringLiteral("Generar un PDF por QSL (según plantilla)"), contenido);
    por_qsl->setObjectName(QStringLiteral("generar_por_qsl_check"));
    por_qsl->setProperty(PROPIEDAD_ROL, QStringLiteral("info"));
    if (ajustes) por_qsl->setChecked(ajustes->por_qsl());
    pila->addSpacing(4);
    pila->addWidget(por_qsl, 0, Qt::AlignHCenter);

    QPushButton* generar = boton(texto_generar(false), "generar_pdf_btn", "danger", contenido);
    pila->addSpacing(8);
    pila->addWidget(generar, 0, Qt::AlignHCenter);
    pila->addSpacing(8);

    QPushButton* editor_btn = boton(QStringLiteral("\u270F\uFE0F Crear o Editar plantilla"),
                                    "editor_btn", "primary", contenido);
    pila->addWidget(editor_btn, 0, Qt::AlignHCenter);

    if (QLabel* logo = crear_logo(contexto, contenido)) {
        pila->addSpacing(10);
        pila->addWidget(logo, 0, Qt::AlignHCenter);
        pila->addSpacing(5);
    }

    // The QSL queue's row, left: the choice of QSOs and what reading the log found.
    auto* fila_cola = new QHBoxLayout;
    fila_cola->setContentsMargins(0, 0, 0, 0);
    QPushButton* boton_qsos = boton(QString::fromUtf8(TEXTO_BOTON_QSOS), "boton_qsos", "info", contenido);
    boton_qsos->setEnabled(false);
    QLabel* etiqueta_lectura = etiqueta_recortable(QString(), "lectura_label", contenido);
    etiqueta_lectura->setCursor(Qt::PointingHandCursor);
    fila_cola->addWidget(boton_qsos);
    fila_cola->addSpacing(8);
    fila_cola->addWidget(etiqueta_lectura, 1);
    pila->addLayout(fila_cola);
    pila->addStretch(1);

    // The print choice: a row of its own at the foot of the free area.
    pila->addWidget(crear_fila_hoja(contenido, ventana, contexto.ajustes_impresion, contexto.dialogos,
                                    [estado] { return estado->ruta_plantilla; }));
    pila->addSpacing(8);

    raiz->addWidget(crear_pie(ventana));

    // The commands, over the window's state.
    cards::Dialogos* dialogos = contexto.dialogos;

    auto actualizar_estado_generar_pdf = [estado, generar] {
        estado->listo = !estado->ruta_adi.empty() && !estado->ruta_plantilla.empty();
        generar->setText(texto_generar(estado->listo));
        poner_rol(generar, estado->listo ? "success" : "danger");
    };

    auto mostrar_nombres = [estado, etiqueta_adi, etiqueta_plantilla, separador, linea_estado] {
        const int mitad =
            (linea_estado->width() - separador->sizeHint().width() - 2 * SEPARACION_ESTADO) / 2;
        if (!estado->nombre_adi.isEmpty())
            mostrar_nombre(etiqueta_adi, QLatin1String(PREFIJO_ADIF), estado->nombre_adi, mitad);
        if (!estado->nombre_plantilla.isEmpty())
            mostrar_nombre(etiqueta_plantilla, QLatin1String(PREFIJO_PLANTILLA), estado->nombre_plantilla, mitad);
    };
    editor::vincular(linea_estado, [mostrar_nombres](QEvent* ev) {
        if (ev->type() == QEvent::Resize) mostrar_nombres();
        return false;
    });

    // The folder a dialog for files of kind `cual` opens in.
    auto carpeta_para = [estado](editor::CarpetaRecordada cual) {
        const std::string& previa = anterior(*estado, cual);
        return previa.empty() ? estado->ultima_carpeta : previa;
    };
    // After a successful choice: the folder to open next, now and in later runs.
    auto recordar = [estado, ajustes](editor::CarpetaRecordada cual, const std::string& carpeta) {
        estado->ultima_carpeta = carpeta;
        anterior(*estado, cual).clear();
        if (ajustes) ajustes->recordar_carpeta(cual, carpeta);
    };

    // The chosen log read once: the line of what the reader repaired, its
    // detail as the tooltip, and the QSOs for "QSOs a imprimir".
    auto leer_log_elegido = [estado, boton_qsos, etiqueta_lectura] {
        estado->qsos.reset();
        estado->eleccion.reset();
        cards::InformeLectura informe;
        try {
            auto qsos = std::make_shared<std::vector<cards::Qso>>(
                cards::leer_adif(cards::ruta_desde_utf8(estado->ruta_adi), &informe));
            etiqueta_lectura->setText(qs(cards::resumen_lectura(qsos->size(), informe)));
            const std::string detalle = cards::detalle_lectura(informe);
            etiqueta_lectura->setToolTip(detalle.empty() ? QStringLiteral("El log se ha leído sin reparar nada.")
                                                      : qs(detalle));
            estado->qsos = std::move(qsos);
        } catch (const std::exception& e) {
            etiqueta_lectura->setText(QStringLiteral("No se pudo leer el log"));
            etiqueta_lectura->setToolTip(qs(e.what()));
        }
        boton_qsos->setEnabled(estado->qsos && !estado->qsos->empty());
    };

    // The log marked in place, if it is the one chosen here: read again, so
    // that the queue no longer offers the QSOs just marked. The filters and
    // order stay; the unticked rows were positions in the old reading.
    auto* relectura = new RelecturaLog(ventana);
    relectura->setObjectName(QLatin1String(NOMBRE_RELECTURA));
    relectura->releer = [estado, leer_log_elegido](const std::filesystem::path& log) {
        if (estado->ruta_adi.empty()) return;
        std::error_code ec;
        if (!std::filesystem::equivalent(cards::ruta_desde_utf8(estado->ruta_adi), log, ec)) return;
        std::optional<EleccionQsos> eleccion = estado->eleccion;
        leer_log_elegido();
        if (eleccion && estado->qsos) {
            eleccion->excluidas.clear();
            eleccion->indices.clear();
            estado->eleccion = std::move(eleccion);
        }
    };

    auto seleccionar_adi = [=] {
        const auto ruta = dialogos->abrir_archivo(
            "Selecciona archivo ADIF", carpeta_para(editor::CarpetaRecordada::log), tipos_log());
        if (!ruta) return;
        // A file that is not a log is not kept; the next try opens beside it.
        if (const auto motivo = cards::motivo_no_es_log(cards::ruta_desde_utf8(*ruta))) {
            estado->ultima_carpeta = carpeta_de(*ruta);
            dialogos->aviso(TITULO_NO_ES_LOG, *motivo);
            return;
        }
        estado->ruta_adi = *ruta;
        recordar(editor::CarpetaRecordada::log, carpeta_de(*ruta));
        estado->nombre_adi = QFileInfo(qs(*ruta)).fileName();
        etiqueta_adi->setToolTip(QDir::toNativeSeparators(qs(*ruta)));
        mostrar_nombres();
        actualizar_estado_generar_pdf();
        leer_log_elegido();
    };

    auto poner_plantilla = [=](const std::string& ruta) {
        estado->ruta_plantilla = ruta;
        estado->nombre_plantilla = sin_ultima_extension(QFileInfo(qs(ruta)).fileName());
        etiqueta_plantilla->setToolTip(QDir::toNativeSeparators(qs(ruta)));
        mostrar_nombres();
        actualizar_estado_generar_pdf();
    };

    auto cargar_plantilla_directo = [=] {
        const auto ruta = dialogos->abrir_archivo("Selecciona plantilla JSON",
                                                  carpeta_para(editor::CarpetaRecordada::plantilla),
                                                  {{"Perfil JSON", "*.json"}});
        if (!ruta) return;
        recordar(editor::CarpetaRecordada::plantilla, carpeta_de(*ruta));
        poner_plantilla(*ruta);
    };

    // What "QSOs a imprimir" chose, for the job; nothing chosen prints every QSO.
    auto cola_elegida = [estado] {
        cards::ColaQsl cola;
        if (estado->eleccion) {
            cola.filtro = estado->eleccion->filtro;
            cola.orden = estado->eleccion->orden;
            cola.pagina_resumen = estado->eleccion->pagina_resumen;
            cola.excluidas = estado->eleccion->excluidas;
        }
        return cola;
    };

    auto abrir_qsos = [=] {
        if (!estado->qsos) return;
        // The card count follows the template's QSOs per card when one is chosen.
        long long tamano = 1;
        if (!estado->ruta_plantilla.empty()) {
            try {
                tamano = cards::tamano_grupo(cards::leer_plantilla(cards::ruta_desde_utf8(estado->ruta_plantilla)));
            } catch (const std::exception&) {
                tamano = 1;
            }
        }
        ContextoDialogoQsos c;
        c.qsos = estado->qsos.get();
        c.tamano_grupo = tamano;
        c.dialogos = dialogos;
        if (estado->eleccion) c.inicial = *estado->eleccion;
        // The dialog keeps the log it shows alive even if another is chosen meanwhile.
        c.aceptar = [estado, qsos = estado->qsos](const EleccionQsos& e) {
            if (estado->qsos == qsos) estado->eleccion = e;
        };
        QDialog* dialogo = crear_dialogo_qsos(ventana, c);
        dialogo->open();
    };
    QObject::connect(boton_qsos, &QPushButton::clicked, ventana,
                     [=] { sin_fallos("abrir_qsos", abrir_qsos); });
    editor::vincular(etiqueta_lectura, [dialogos, etiqueta_lectura](QEvent* ev) {
        if (ev->type() != QEvent::MouseButtonRelease || etiqueta_lectura->text().isEmpty()) return false;
        dialogos->info(TITULO_LECTURA, etiqueta_lectura->toolTip().toStdString());
        return true;
    });

    const GenerarPdf generar_pdf_desde_paths = contexto.generar_pdf_desde_paths;
    auto generar_pdf_desde_gui = [=] {
        // The output location is remembered before the job runs, even if it fails.
        if (por_qsl->isChecked()) {
            const auto carpeta = dialogos->elegir_carpeta(
                "Selecciona carpeta de destino para las QSL",
                carpeta_para(editor::CarpetaRecordada::salida));
            if (!carpeta) return;
            recordar(editor::CarpetaRecordada::salida, *carpeta);
            generar_pdf_desde_paths(ventana, estado->ruta_adi, estado->ruta_plantilla, std::nullopt,
                                    *carpeta, true, cola_elegida());
        } else {
            const auto pdf = dialogos->guardar_archivo(
                "Guardar PDF como", carpeta_para(editor::CarpetaRecordada::salida), ".pdf",
                {{"PDF", "*.pdf"}});
            if (!pdf) return;
            recordar(editor::CarpetaRecordada::salida, carpeta_de(*pdf));
            generar_pdf_desde_paths(ventana, estado->ruta_adi, estado->ruta_plantilla, *pdf,
                                    std::nullopt, false, cola_elegida());
        }
    };

    if (ajustes) {
        QObject::connect(por_qsl, &QCheckBox::toggled, ventana,
                         [ajustes](bool marcado) { ajustes->recordar_por_qsl(marcado); });
    }

    QObject::connect(elegir_adi, &QPushButton::clicked, ventana,
                     [=] { sin_fallos("seleccionar_adi", seleccionar_adi); });
    QObject::connect(cargar_plantilla, &QPushButton::clicked, ventana,
                     [=] { sin_fallos("cargar_perfil_directo", cargar_plantilla_directo); });
    QObject::connect(generar, &QPushButton::clicked, ventana, [=] {
        sin_fallos("generar_pdf_desde_gui", [&] {
            if (!estado->listo) {
                dialogos->aviso("Faltan archivos", "Selecciona ADIF y plantilla.");
                return;
            }
            generar_pdf_desde_gui();
        });
    });

    // The editor opens the template loaded here; when it saves that template,
    // here or under another name, the next job prints what it saved.
    editor::ContextoEditor contexto_editor{contexto.dialogos, contexto.plataforma,
                                           contexto.componentes.escritor_pdf_disponible,
                                           contexto.componentes.imagenes_disponibles, ajustes,
                                           [estado] { return estado->ruta_adi; }};
    contexto_editor.guardada = [estado, poner_plantilla](const std::string& antes, const std::string& despues) {
        if (estado->ruta_plantilla.empty() || antes.empty()) return;
        std::error_code ec;
        if (std::filesystem::equivalent(cards::ruta_desde_utf8(estado->ruta_plantilla), cards::ruta_desde_utf8(antes), ec))
            poner_plantilla(despues);
    };
    const CrearEditor abrir_editor = contexto.abrir_editor;
    QObject::connect(editor_btn, &QPushButton::clicked, ventana, [=] {
        sin_fallos("crear_perfil", [&] {
            editor::ContextoEditor c = contexto_editor;
            c.plantilla = estado->ruta_plantilla;
            abrir_editor(ventana, c);
        });
    });

    // Closing the window closes its editors first, each as its own close
    // does: one that keeps its unsaved changes ("cancel") keeps the program open.
    editor::vincular(ventana, [ventana](QEvent* evento) {
        if (evento->type() != QEvent::Close) return false;
        const auto editores =
            ventana->findChildren<QWidget*>(QLatin1String(editor::NOMBRE_VENTANA_EDITOR), Qt::FindDirectChildrenOnly);
        for (QWidget* hijo : editores) {
            if (!hijo->close()) {
                evento->ignore();
                return true;
            }
        }
        return false;
    });

    return ventana;
}

void releer_log_marcado(QWidget* ventana, const std::filesystem::path& log) {
    if (!ventana) return;
    const auto hijos = ventana->findChildren<QObject*>(QLatin1String(NOMBRE_RELECTURA), Qt::FindDirectChildrenOnly);
    for (QObject* hijo : hijos)
        if (auto* r = dynamic_cast<RelecturaLog*>(hijo); r && r->releer) r->releer(log);
}

TrasCompletar preguntar_marcar_y_releer(cards::Dialogos& dialogos) {
    return [&dialogos](QWidget* ventana, std::shared_ptr<TrabajoTerminado> hecho) {
        const std::filesystem::path log = hecho->trabajo.ruta_log;
        preguntar_marcar_enviadas(ventana, dialogos, std::move(hecho),
                                  [v = QPointer<QWidget>(ventana), log] { releer_log_marcado(v, log); });
    };
}

}  // namespace app
