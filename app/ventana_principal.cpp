#include "ventana_principal.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGridLayout>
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
#include "adif/log_leido.h"
#include "adif/reconocer_log.h"
#include "cola/agrupar_qsos.h"
#include "cola/orden_qsl.h"
#include "cola/seleccion_qsl.h"
#include "consola.h"
#include "dialogo_imagenes.h"
#include "dialogo_marcar.h"
#include "dialogo_qsos.h"
#include "fila_hoja.h"
#include "filtro_eventos.h"
#include "guardia_eventos.h"
#include "lector_segundo_plano.h"
#include "plantilla/plantilla.h"
#include "plantilla/reconocer_plantilla.h"
#include "sistema/rutas.h"
#include "tema.h"
#include "textos_qt.h"
#include "trabajo/trabajo.h"

namespace app {

namespace {

constexpr char TITULO[] = "VELCARTA";
constexpr char SEPARADOR_TITULO[] = " - ";  // between the log's file name and the program's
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
constexpr char TITULO_ARCHIVO_NO_VALIDO[] = "Archivo no válido";  // a log or template refused when chosen
constexpr char TEXTO_BOTON_QSOS[] = "QSOs a imprimir…";
constexpr char TEXTO_IMPRIMIR[] = "Imprimir…";
constexpr int SEPARACION_IMPRIMIR = 12;  // between it and the generate button
constexpr int SEPARACION_SALIDAS = 12;   // between the per-card box and the image one
constexpr char TITULO_LECTURA[] = "Lectura del log";
constexpr char LEYENDO[] = "Leyendo el log…";
constexpr char LECTURA_CANCELADA[] = "Lectura del log cancelada";

const std::vector<comun::TipoArchivo>& tipos_log() {
    static const std::vector<comun::TipoArchivo> tipos{{"Archivo ADIF", "*.adi *.adif *.adx"},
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
    // The chosen log as last read (none while it is read, when it could not
    // be read or the reading was cancelled): the reading line, "QSOs a
    // imprimir" and the job all use this one reading. And the QSOs chosen in
    // "QSOs a imprimir" for the next job (none: every QSO).
    std::shared_ptr<const cards::LogLeido> log;
    std::optional<EleccionQsos> eleccion;
};

std::string& anterior(EstadoVentana& e, comun::CarpetaRecordada cual) {
    return e.carpeta_anterior[static_cast<std::size_t>(cual)];
}

using comun::boton;
using comun::qs;

std::string carpeta_de(const std::string& archivo) {
    return QFileInfo(qs(archivo)).absolutePath().toStdString();
}

// "tarjeta.final.json" gives "tarjeta.final".
QString sin_ultima_extension(const QString& nombre) {
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    return punto > 0 ? nombre.left(punto) : nombre;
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

// Whether the log's file is no longer as it was read: another size or time,
// or no fingerprint taken (it changed while it was read).
bool cambiado_en_disco(const cards::LogLeido& log) {
    if (!log.huella) return true;
    std::error_code ec;
    const std::uintmax_t tamano = std::filesystem::file_size(log.ruta, ec);
    if (ec) return true;
    const auto modificado = std::filesystem::last_write_time(log.ruta, ec);
    return ec || tamano != log.huella->tamano || modificado != log.huella->modificado;
}

// ---- The builders: the widgets and their layout, nothing wired ----

// The window itself: title and icon; its size once its layout is built.
QWidget* crear_marco(const ContextoVentana& contexto) {
    auto* ventana = new QWidget;
    ventana->setObjectName(QStringLiteral("ventana_principal"));
    ventana->setAttribute(Qt::WA_DeleteOnClose);
    ventana->setWindowIcon(QIcon(contexto.recurso(QLatin1String(RUTA_ICONO))));
    ventana->setWindowTitle(QLatin1String(TITULO));
    return ventana;
}

// The row of the log and the template: their buttons and the status line,
// where each name has half of it.
struct FilaArchivos {
    QGroupBox* caja = nullptr;
    QPushButton* elegir_adi = nullptr;
    QPushButton* cargar_plantilla = nullptr;
    QWidget* linea_estado = nullptr;
    QLabel* etiqueta_adi = nullptr;
    QLabel* separador = nullptr;
    QLabel* etiqueta_plantilla = nullptr;
};

FilaArchivos crear_fila_archivos(QWidget* padre) {
    FilaArchivos f;
    f.caja = new QGroupBox(QStringLiteral("Selección de Archivos y Plantilla"), padre);
    f.caja->setObjectName(QStringLiteral("input_container"));
    f.caja->setProperty(comun::PROPIEDAD_ROL, QStringLiteral("info"));
    auto* fila = new QHBoxLayout(f.caja);
    fila->setContentsMargins(15, 10, 15, 10);
    fila->setSpacing(0);
    f.elegir_adi = boton(QStringLiteral("\U0001F4C2 Elegir ADI"), "elegir_adi_btn", "primary", f.caja);
    f.cargar_plantilla =
        boton(QStringLiteral("\U0001F4C1 Cargar plantilla"), "cargar_plantilla_btn", "info", f.caja);
    f.linea_estado = new QWidget(f.caja);
    f.linea_estado->setObjectName(QStringLiteral("estado_archivos"));
    f.linea_estado->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* estado_fila = new QHBoxLayout(f.linea_estado);
    estado_fila->setContentsMargins(0, 0, 0, 0);
    estado_fila->setSpacing(0);
    f.etiqueta_adi = etiqueta_recortable(QLatin1String(ADIF_SIN_ELEGIR), "adi_label", f.linea_estado);
    f.separador = new QLabel(QStringLiteral(" | "), f.linea_estado);
    f.separador->setObjectName(QStringLiteral("separador_label"));
    f.etiqueta_plantilla =
        etiqueta_recortable(QLatin1String(PLANTILLA_SIN_ELEGIR), "perfil_label", f.linea_estado);
    fila->addWidget(f.elegir_adi);
    fila->addSpacing(8);
    fila->addWidget(f.cargar_plantilla);
    fila->addSpacing(8 + 12);
    estado_fila->addWidget(f.etiqueta_adi);
    estado_fila->addSpacing(SEPARACION_ESTADO);
    estado_fila->addWidget(f.separador);
    estado_fila->addSpacing(SEPARACION_ESTADO);
    estado_fila->addWidget(f.etiqueta_plantilla);
    estado_fila->addStretch(1);
    fila->addWidget(f.linea_estado, 1);
    return f;
}

// The output mode and the two commands, centred one under the other; the
// print command beside the generate one, which stays centred.
struct Ordenes {
    QCheckBox* por_qsl = nullptr;
    // The third output, beside per-card PDFs, and its format.
    QCheckBox* imagenes = nullptr;
    QPushButton* opciones_imagen = nullptr;
    QPushButton* generar = nullptr;
    QPushButton* imprimir = nullptr;
    QPushButton* editor = nullptr;
};

Ordenes crear_ordenes(QVBoxLayout* pila, QWidget* padre) {
    Ordenes o;
    o.por_qsl = new QCheckBox(QStringLiteral("Generar un PDF por QSL (según plantilla)"), padre);
    o.por_qsl->setObjectName(QStringLiteral("generar_por_qsl_check"));
    o.por_qsl->setProperty(comun::PROPIEDAD_ROL, QStringLiteral("info"));
    o.imagenes = new QCheckBox(QStringLiteral("Una imagen por tarjeta"), padre);
    o.imagenes->setObjectName(QStringLiteral("imagen_por_tarjeta_check"));
    o.imagenes->setProperty(comun::PROPIEDAD_ROL, QStringLiteral("info"));
    o.opciones_imagen = boton(resumen_imagen({}), "opciones_imagen_btn", "info", padre);
    o.opciones_imagen->setEnabled(false);
    // The image box and its format beside the per-card box, the pair
    // centred: centring the first box alone would need the second's width on
    // both sides, more than the window has.
    auto* imagen = new QWidget(padre);
    auto* fila_imagen = new QHBoxLayout(imagen);
    fila_imagen->setContentsMargins(0, 0, 0, 0);
    fila_imagen->setSpacing(6);
    fila_imagen->addWidget(o.imagenes);
    fila_imagen->addWidget(o.opciones_imagen);
    auto* fila_salidas = new QHBoxLayout;
    fila_salidas->setContentsMargins(0, 0, 0, 0);
    fila_salidas->setSpacing(0);
    fila_salidas->addStretch(1);
    fila_salidas->addWidget(o.por_qsl);
    fila_salidas->addSpacing(SEPARACION_SALIDAS);
    fila_salidas->addWidget(imagen);
    fila_salidas->addStretch(1);
    pila->addSpacing(4);
    pila->addLayout(fila_salidas);

    o.generar = boton(texto_generar(false), "generar_pdf_btn", "danger", padre);
    o.imprimir = boton(QString::fromUtf8(TEXTO_IMPRIMIR), "imprimir_btn", "primary", padre);
    o.imprimir->setToolTip(QStringLiteral("Imprime las tarjetas a tamaño real, sin pasar por un visor de PDF"));
    // As tall as its neighbour, whose emoji makes it taller.
    o.imprimir->setMinimumHeight(o.generar->sizeHint().height());
    // As much room on the left as the print command takes on the right.
    auto* fila = new QHBoxLayout;
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    fila->addStretch(1);
    fila->addSpacing(o.imprimir->sizeHint().width() + SEPARACION_IMPRIMIR);
    fila->addWidget(o.generar);
    fila->addSpacing(SEPARACION_IMPRIMIR);
    fila->addWidget(o.imprimir);
    fila->addStretch(1);
    pila->addSpacing(8);
    pila->addLayout(fila);
    pila->addSpacing(8);

    o.editor = boton(QStringLiteral("\u270F\uFE0F Crear o Editar plantilla"), "editor_btn", "primary", padre);
    pila->addWidget(o.editor, 0, Qt::AlignHCenter);
    return o;
}

// The QSL queue's row: the choice of QSOs and, beside it, the reading line
// (what reading the log found).
struct FilaLectura {
    QHBoxLayout* fila = nullptr;
    QPushButton* boton_qsos = nullptr;
    QLabel* etiqueta_lectura = nullptr;
};

FilaLectura crear_fila_lectura(QWidget* padre) {
    FilaLectura f;
    f.fila = new QHBoxLayout;
    f.fila->setContentsMargins(0, 0, 0, 0);
    f.boton_qsos = boton(QString::fromUtf8(TEXTO_BOTON_QSOS), "boton_qsos", "info", padre);
    f.boton_qsos->setEnabled(false);
    f.etiqueta_lectura = etiqueta_recortable(QString(), "lectura_label", padre);
    f.etiqueta_lectura->setCursor(Qt::PointingHandCursor);
    f.fila->addWidget(f.boton_qsos);
    f.fila->addSpacing(8);
    f.fila->addWidget(f.etiqueta_lectura, 1);
    return f;
}

struct PiezasVentana {
    FilaArchivos archivos;
    Ordenes ordenes;
    FilaLectura lectura;
};

// The whole layout: the free area (the rows above, the logo, the print row)
// in its margin, and the footer.
PiezasVentana crear_piezas(QWidget* ventana, const ContextoVentana& contexto,
                           std::function<std::string()> plantilla_elegida,
                           std::function<std::optional<std::size_t>(long long)> tarjetas_elegidas) {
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

    PiezasVentana p;
    p.archivos = crear_fila_archivos(contenido);
    pila->addWidget(p.archivos.caja);
    pila->addSpacing(12);

    p.ordenes = crear_ordenes(pila, contenido);

    if (QLabel* logo = crear_logo(contexto, contenido)) {
        pila->addSpacing(10);
        pila->addWidget(logo, 0, Qt::AlignHCenter);
        pila->addSpacing(5);
    }

    p.lectura = crear_fila_lectura(contenido);
    pila->addLayout(p.lectura.fila);
    pila->addStretch(1);

    // The print choice: a row of its own at the foot of the free area.
    pila->addWidget(crear_fila_hoja(contenido, ventana, contexto.ajustes_impresion, contexto.dialogos,
                                    std::move(plantilla_elegida), std::move(tarjetas_elegidas)));
    pila->addSpacing(8);

    raiz->addWidget(crear_pie(ventana));
    return p;
}

// ---- The wiring: the commands over the window's state ----

// The window's commands; a child of the window, found by its name when the
// log chosen here was marked in place.
constexpr char NOMBRE_CONTROL[] = "control_ventana";

class ControlVentana : public QObject {
public:
    ControlVentana(QWidget* ventana, const ContextoVentana& contexto, const PiezasVentana& piezas,
                   std::shared_ptr<EstadoVentana> estado)
        : QObject(ventana), ventana_(ventana), contexto_(contexto), p_(piezas), estado_(std::move(estado)),
          lector_(new LectorSegundoPlano(ventana, contexto.leer_log)) {
        setObjectName(QLatin1String(NOMBRE_CONTROL));
    }

    void cablear() {
        recordar_lo_anterior();
        cablear_archivos();
        cablear_cola();
        cablear_generar();
        cablear_imprimir();
        cablear_editor();
        cablear_cierre();
    }

    // The log marked in place, if it is the one chosen here: read again, so
    // that the queue no longer offers the QSOs just marked. The filters and
    // order stay; the unticked rows were positions in the old reading.
    void releer(const std::filesystem::path& log) {
        if (estado_->ruta_adi.empty()) return;
        std::error_code ec;
        if (!std::filesystem::equivalent(cards::ruta_desde_utf8(estado_->ruta_adi), log, ec)) return;
        std::optional<EleccionQsos> eleccion = estado_->eleccion;
        if (eleccion) {
            eleccion->excluidas.clear();
            eleccion->indices.clear();
        }
        leer_log_elegido([this, eleccion = std::move(eleccion)] {
            if (eleccion && estado_->log) estado_->eleccion = eleccion;
        });
    }

    std::shared_ptr<const cards::LogLeido> log() const { return estado_->log; }
    bool leyendo() const { return lector_->leyendo(); }

private:
    // The folders and the mode of an earlier run.
    void recordar_lo_anterior() {
        estado_->ultima_carpeta = contexto_.plataforma->carpeta_trabajo();
        if (comun::AjustesPrograma* ajustes = contexto_.ajustes) {
            for (auto cual : {comun::CarpetaRecordada::log, comun::CarpetaRecordada::plantilla,
                              comun::CarpetaRecordada::salida})
                anterior(*estado_, cual) = ajustes->carpeta(cual);
            p_.ordenes.por_qsl->setChecked(ajustes->por_qsl());
        }
    }

    void actualizar_estado_generar_pdf() {
        estado_->listo = !estado_->ruta_adi.empty() && !estado_->ruta_plantilla.empty();
        p_.ordenes.generar->setText(texto_generar(estado_->listo));
        comun::poner_rol(p_.ordenes.generar, estado_->listo ? "success" : "danger");
    }

    void mostrar_nombres() {
        const FilaArchivos& f = p_.archivos;
        const int mitad =
            (f.linea_estado->width() - f.separador->sizeHint().width() - 2 * SEPARACION_ESTADO) / 2;
        if (!estado_->nombre_adi.isEmpty())
            mostrar_nombre(f.etiqueta_adi, QLatin1String(PREFIJO_ADIF), estado_->nombre_adi, mitad);
        if (!estado_->nombre_plantilla.isEmpty())
            mostrar_nombre(f.etiqueta_plantilla, QLatin1String(PREFIJO_PLANTILLA), estado_->nombre_plantilla, mitad);
    }

    // The folder a dialog for files of kind `cual` opens in.
    std::string carpeta_para(comun::CarpetaRecordada cual) const {
        const std::string& previa = anterior(*estado_, cual);
        return previa.empty() ? estado_->ultima_carpeta : previa;
    }

    // After a successful choice: the folder to open next, now and in later runs.
    void recordar(comun::CarpetaRecordada cual, const std::string& carpeta) {
        estado_->ultima_carpeta = carpeta;
        anterior(*estado_, cual).clear();
        if (contexto_.ajustes) contexto_.ajustes->recordar_carpeta(cual, carpeta);
    }

    // The chosen log read once, off the GUI thread: the line of what the
    // reader repaired, its detail as the tooltip, and the QSOs for "QSOs a
    // imprimir". `despues` runs once it is read, unless cancelled.
    void leer_log_elegido(std::function<void()> despues = {}) {
        estado_->log.reset();
        estado_->eleccion.reset();
        p_.lectura.boton_qsos->setEnabled(false);
        p_.lectura.etiqueta_lectura->setText(QString::fromUtf8(LEYENDO));
        p_.lectura.etiqueta_lectura->setToolTip(QString());
        if (despues) tras_lectura_.push_back(std::move(despues));
        lector_->leer(cards::ruta_desde_utf8(estado_->ruta_adi),
                      [this](const ResultadoLectura& r) { mostrar_lectura(r); });
    }

    void mostrar_lectura(const ResultadoLectura& r) {
        QLabel* etiqueta_lectura = p_.lectura.etiqueta_lectura;
        if (r.log) {
            etiqueta_lectura->setText(qs(cards::resumen_lectura(r.log->qsos.size(), r.log->informe)));
            const std::string detalle = cards::detalle_lectura(r.log->informe);
            etiqueta_lectura->setToolTip(detalle.empty() ? QStringLiteral("El log se ha leído sin reparar nada.")
                                                         : qs(detalle));
        } else if (r.cancelada) {
            etiqueta_lectura->setText(QString::fromUtf8(LECTURA_CANCELADA));
            etiqueta_lectura->setToolTip(QString());
        } else {
            etiqueta_lectura->setText(QStringLiteral("No se pudo leer el log"));
            etiqueta_lectura->setToolTip(qs(r.error));
        }
        estado_->log = r.log;
        p_.lectura.boton_qsos->setEnabled(estado_->log && !estado_->log->qsos.empty());
        std::vector<std::function<void()>> siguen = std::move(tras_lectura_);
        tras_lectura_.clear();
        if (r.cancelada) return;
        for (const auto& f : siguen)
            comun::sin_escapar(contexto_.dialogos, "Leer el log", f);
    }

    // Runs `trabajo` with the chosen log as it is on disk: a log changed since
    // it was read (its size or time) is read again first, and a reading in
    // course is waited for.
    void con_log_al_dia(std::function<void()> trabajo) {
        if (!lector_->leyendo() && estado_->log && cambiado_en_disco(*estado_->log)) {
            // The filters and order stay; the unticked rows were positions in the old reading.
            std::optional<EleccionQsos> eleccion = estado_->eleccion;
            if (eleccion) {
                eleccion->excluidas.clear();
                eleccion->indices.clear();
            }
            leer_log_elegido([this, eleccion] {
                if (eleccion && estado_->log) estado_->eleccion = eleccion;
            });
        }
        if (lector_->leyendo()) {
            tras_lectura_.push_back(std::move(trabajo));
            return;
        }
        trabajo();
    }

    void seleccionar_adi() {
        comun::Dialogos* dialogos = contexto_.dialogos;
        const auto ruta = dialogos->abrir_archivo("Selecciona archivo ADIF",
                                                  carpeta_para(comun::CarpetaRecordada::log), tipos_log());
        if (!ruta) return;
        // A file that is not a log is not kept; the next try opens beside it.
        if (const auto motivo = cards::motivo_no_es_log(cards::ruta_desde_utf8(*ruta))) {
            estado_->ultima_carpeta = carpeta_de(*ruta);
            dialogos->aviso(TITULO_ARCHIVO_NO_VALIDO, *motivo);
            return;
        }
        estado_->ruta_adi = *ruta;
        tras_lectura_.clear();  // they were for the log chosen before
        recordar(comun::CarpetaRecordada::log, carpeta_de(*ruta));
        estado_->nombre_adi = QFileInfo(qs(*ruta)).fileName();
        ventana_->setWindowTitle(estado_->nombre_adi + QLatin1String(SEPARADOR_TITULO) + QLatin1String(TITULO));
        p_.archivos.etiqueta_adi->setToolTip(QDir::toNativeSeparators(qs(*ruta)));
        mostrar_nombres();
        actualizar_estado_generar_pdf();
        leer_log_elegido();
    }

    void poner_plantilla(const std::string& ruta) {
        estado_->ruta_plantilla = ruta;
        estado_->nombre_plantilla = sin_ultima_extension(QFileInfo(qs(ruta)).fileName());
        p_.archivos.etiqueta_plantilla->setToolTip(QDir::toNativeSeparators(qs(ruta)));
        mostrar_nombres();
        actualizar_estado_generar_pdf();
    }

    void cargar_plantilla_directo() {
        const auto ruta = contexto_.dialogos->abrir_archivo("Selecciona plantilla JSON",
                                                            carpeta_para(comun::CarpetaRecordada::plantilla),
                                                            {{"Perfil JSON", "*.json"}});
        if (!ruta) return;
        // A file that is not a template is not kept; the next try opens beside it.
        if (const auto motivo = cards::motivo_no_es_plantilla(cards::ruta_desde_utf8(*ruta))) {
            estado_->ultima_carpeta = carpeta_de(*ruta);
            contexto_.dialogos->aviso(TITULO_ARCHIVO_NO_VALIDO, *motivo);
            return;
        }
        recordar(comun::CarpetaRecordada::plantilla, carpeta_de(*ruta));
        poner_plantilla(*ruta);
    }

    void cablear_archivos() {
        editor::vincular(p_.archivos.linea_estado, [this](QEvent* ev) {
            if (ev->type() == QEvent::Resize) mostrar_nombres();
            return false;
        });
        comun::Dialogos* dialogos = contexto_.dialogos;
        QObject::connect(p_.archivos.elegir_adi, &QPushButton::clicked, ventana_,
                         [this, dialogos] { comun::sin_escapar(dialogos, "Elegir el log", [this] { seleccionar_adi(); }); });
        QObject::connect(p_.archivos.cargar_plantilla, &QPushButton::clicked, ventana_, [this, dialogos] {
            comun::sin_escapar(dialogos, "Cargar la plantilla", [this] { cargar_plantilla_directo(); });
        });
    }

    // What "QSOs a imprimir" chose, for the job; nothing chosen prints every QSO.
    cards::ColaQsl cola_elegida() const {
        cards::ColaQsl cola;
        if (estado_->eleccion) {
            cola.filtro = estado_->eleccion->filtro;
            cola.orden = estado_->eleccion->orden;
            cola.pagina_resumen = estado_->eleccion->pagina_resumen;
            cola.excluidas = estado_->eleccion->excluidas;
        }
        return cola;
    }

    void abrir_qsos() {
        if (!estado_->log) return;
        // The card count follows the template's QSOs per card when one is chosen.
        long long tamano = 1;
        if (!estado_->ruta_plantilla.empty()) {
            try {
                tamano = cards::tamano_grupo(cards::leer_plantilla(cards::ruta_desde_utf8(estado_->ruta_plantilla)));
            } catch (const std::exception&) {
                tamano = 1;
            }
        }
        ContextoDialogoQsos c;
        c.qsos = &estado_->log->qsos;
        c.tamano_grupo = tamano;
        c.dialogos = contexto_.dialogos;
        if (estado_->eleccion) c.inicial = *estado_->eleccion;
        // The dialog keeps the log it shows alive even if another is chosen meanwhile.
        c.aceptar = [estado = estado_, log = estado_->log](const EleccionQsos& e) {
            if (estado->log == log) estado->eleccion = e;
        };
        QDialog* dialogo = crear_dialogo_qsos(ventana_, c);
        dialogo->open();
    }

    void cablear_cola() {
        comun::Dialogos* dialogos = contexto_.dialogos;
        QLabel* etiqueta_lectura = p_.lectura.etiqueta_lectura;
        QObject::connect(p_.lectura.boton_qsos, &QPushButton::clicked, ventana_, [this, dialogos] {
            comun::sin_escapar(dialogos, "Mostrar los QSOs a imprimir", [this] { abrir_qsos(); });
        });
        editor::vincular(etiqueta_lectura, [dialogos, etiqueta_lectura](QEvent* ev) {
            if (ev->type() != QEvent::MouseButtonRelease || etiqueta_lectura->text().isEmpty()) return false;
            dialogos->info(TITULO_LECTURA, etiqueta_lectura->toolTip().toStdString());
            return true;
        });
    }

    // The output location is remembered before the job runs, even if it fails.
    void generar_pdf_desde_gui() {
        comun::Dialogos* dialogos = contexto_.dialogos;
        if (p_.ordenes.imagenes->isChecked() && contexto_.generar_imagenes_desde_paths) {
            const auto carpeta = dialogos->elegir_carpeta("Selecciona carpeta de destino para las imágenes",
                                                          carpeta_para(comun::CarpetaRecordada::salida));
            if (!carpeta) return;
            recordar(comun::CarpetaRecordada::salida, *carpeta);
            con_log_al_dia([this, carpeta = *carpeta] {
                comun::sin_escapar(contexto_.dialogos, "Generar las imágenes", [&] {
                    contexto_.generar_imagenes_desde_paths(ventana_, estado_->ruta_adi, estado_->ruta_plantilla,
                                                           carpeta, imagen_, cola_elegida(), estado_->log);
                });
            });
        } else if (p_.ordenes.por_qsl->isChecked()) {
            const auto carpeta = dialogos->elegir_carpeta("Selecciona carpeta de destino para las QSL",
                                                          carpeta_para(comun::CarpetaRecordada::salida));
            if (!carpeta) return;
            recordar(comun::CarpetaRecordada::salida, *carpeta);
            con_log_al_dia([this, carpeta = *carpeta] {
                comun::sin_escapar(contexto_.dialogos, "Generar el PDF", [&] {
                    contexto_.generar_pdf_desde_paths(ventana_, estado_->ruta_adi, estado_->ruta_plantilla,
                                                      std::nullopt, carpeta, true, cola_elegida(), estado_->log);
                });
            });
        } else {
            const auto pdf = dialogos->guardar_archivo(
                "Guardar PDF como", carpeta_para(comun::CarpetaRecordada::salida), ".pdf", {{"PDF", "*.pdf"}});
            if (!pdf) return;
            recordar(comun::CarpetaRecordada::salida, carpeta_de(*pdf));
            con_log_al_dia([this, pdf = *pdf] {
                comun::sin_escapar(contexto_.dialogos, "Generar el PDF", [&] {
                    contexto_.generar_pdf_desde_paths(ventana_, estado_->ruta_adi, estado_->ruta_plantilla, pdf,
                                                      std::nullopt, false, cola_elegida(), estado_->log);
                });
            });
        }
    }

    // The print goes the way of one document: "Generar un PDF por QSL" is
    // for files.
    void imprimir_desde_gui() {
        con_log_al_dia([this] {
            comun::sin_escapar(contexto_.dialogos, "Imprimir", [&] {
                contexto_.imprimir(ventana_, estado_->ruta_adi, estado_->ruta_plantilla, cola_elegida(),
                                   estado_->log);
            });
        });
    }

    void cablear_imprimir() {
        p_.ordenes.imprimir->setEnabled(static_cast<bool>(contexto_.imprimir));
        comun::Dialogos* dialogos = contexto_.dialogos;
        QObject::connect(p_.ordenes.imprimir, &QPushButton::clicked, ventana_, [this, dialogos] {
            comun::sin_escapar(dialogos, "Imprimir", [this, dialogos] {
                if (!estado_->listo) {
                    dialogos->aviso("Faltan archivos", "Selecciona ADIF y plantilla.");
                    return;
                }
                imprimir_desde_gui();
            });
        });
    }

    void cablear_generar() {
        if (comun::AjustesPrograma* ajustes = contexto_.ajustes) {
            QObject::connect(p_.ordenes.por_qsl, &QCheckBox::toggled, ventana_,
                             [ajustes](bool marcado) { ajustes->recordar_por_qsl(marcado); });
        }
        cablear_imagenes();
        comun::Dialogos* dialogos = contexto_.dialogos;
        QObject::connect(p_.ordenes.generar, &QPushButton::clicked, ventana_, [this, dialogos] {
            comun::sin_escapar(dialogos, "Generar el PDF", [this, dialogos] {
                if (!estado_->listo) {
                    dialogos->aviso("Faltan archivos", "Selecciona ADIF y plantilla.");
                    return;
                }
                generar_pdf_desde_gui();
            });
        });
    }

    // One output at a time: per-card PDFs or images (neither is one PDF).
    void cablear_imagenes() {
        const Ordenes o = p_.ordenes;
        o.imagenes->setEnabled(static_cast<bool>(contexto_.generar_imagenes_desde_paths));
        QObject::connect(o.imagenes, &QCheckBox::toggled, ventana_, [o](bool marcado) {
            if (marcado) o.por_qsl->setChecked(false);
            o.opciones_imagen->setEnabled(marcado);
        });
        QObject::connect(o.por_qsl, &QCheckBox::toggled, ventana_, [o](bool marcado) {
            if (marcado) o.imagenes->setChecked(false);
        });
        QObject::connect(o.opciones_imagen, &QPushButton::clicked, ventana_, [this] {
            if (const auto elegidas = pedir_opciones_imagen(ventana_, imagen_)) {
                imagen_ = *elegidas;
                p_.ordenes.opciones_imagen->setText(resumen_imagen(imagen_));
            }
        });
    }

    // The editor opens the template loaded here; when it saves that template,
    // here or under another name, the next job prints what it saved.
    void cablear_editor() {
        auto estado = estado_;
        editor::ContextoEditor contexto_editor{contexto_.dialogos, contexto_.plataforma,
                                               contexto_.componentes.imagenes_disponibles, contexto_.ajustes,
                                               [estado] { return estado->ruta_adi; }};
        // "Vista con el log" takes the log read here and reads nothing.
        contexto_editor.log_de_la_ventana = [estado] { return estado->log; };
        contexto_editor.guardada = [estado, control = QPointer<ControlVentana>(this)](const std::string& antes,
                                                                                  const std::string& despues) {
            if (!control || estado->ruta_plantilla.empty() || antes.empty()) return;
            std::error_code ec;
            if (std::filesystem::equivalent(cards::ruta_desde_utf8(estado->ruta_plantilla),
                                            cards::ruta_desde_utf8(antes), ec))
                control->poner_plantilla(despues);
        };
        const CrearEditor abrir_editor = contexto_.abrir_editor;
        QWidget* ventana = ventana_;
        QObject::connect(p_.ordenes.editor, &QPushButton::clicked, ventana_,
                         [estado, contexto_editor, abrir_editor, ventana, dialogos = contexto_.dialogos] {
                             comun::sin_escapar(dialogos, "Abrir el editor de plantillas", [&] {
                                 editor::ContextoEditor c = contexto_editor;
                                 c.plantilla = estado->ruta_plantilla;
                                 abrir_editor(ventana, c);
                             });
                         });
    }

    // Closing the window closes its editors first, each as its own close
    // does: one that keeps its unsaved changes ("cancel") keeps the program open.
    void cablear_cierre() {
        QWidget* ventana = ventana_;
        editor::vincular(ventana, [ventana](QEvent* evento) {
            if (evento->type() != QEvent::Close) return false;
            const auto editores = ventana->findChildren<QWidget*>(QLatin1String(editor::NOMBRE_VENTANA_EDITOR),
                                                                  Qt::FindDirectChildrenOnly);
            for (QWidget* hijo : editores) {
                if (!hijo->close()) {
                    evento->ignore();
                    return true;
                }
            }
            return false;
        });
    }

    QWidget* ventana_;
    ContextoVentana contexto_;
    PiezasVentana p_;
    std::shared_ptr<EstadoVentana> estado_;
    cards::OpcionesImagen imagen_;  // "Una imagen por tarjeta"
    LectorSegundoPlano* lector_;
    // What waits for the reading in course: it runs once the log is read (or
    // could not be), and is dropped when the reading is cancelled.
    std::vector<std::function<void()>> tras_lectura_;
};

ControlVentana* control_de(QWidget* ventana) {
    return ventana ? ventana->findChild<ControlVentana*>(QLatin1String(NOMBRE_CONTROL), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

}  // namespace

QWidget* crear_ventana_principal(const ContextoVentana& contexto) {
    QWidget* ventana = crear_marco(contexto);
    // The state exists before the widgets: the print row asks it for the
    // chosen template.
    auto estado = std::make_shared<EstadoVentana>();
    // The cards the next job makes of the log read, as "QSOs a imprimir" left it.
    const auto tarjetas = [estado](long long qsos_por_tarjeta) -> std::optional<std::size_t> {
        if (!estado->log) return std::nullopt;
        const auto& qsos = estado->log->qsos;
        std::vector<std::size_t> indices =
            cards::seleccionar_qsos(qsos, estado->eleccion ? estado->eleccion->filtro : cards::FiltroQsl{}).indices;
        if (estado->eleccion)
            std::erase_if(indices, [&](std::size_t i) {
                return std::find(estado->eleccion->excluidas.begin(), estado->eleccion->excluidas.end(), i) !=
                       estado->eleccion->excluidas.end();
            });
        return cards::contar_tarjetas(qsos, indices, qsos_por_tarjeta);
    };
    PiezasVentana piezas =
        crear_piezas(ventana, contexto, [estado] { return estado->ruta_plantilla; }, tarjetas);
    // The designed size, unless the layout needs more (a wider font): then
    // its minimum, so that no widget overlaps another.
    ventana->setFixedSize(QSize(ANCHO_VENTANA, ALTO_VENTANA).expandedTo(ventana->layout()->totalMinimumSize()));
    auto* control = new ControlVentana(ventana, contexto, piezas, estado);
    control->cablear();
    return ventana;
}

std::shared_ptr<const cards::LogLeido> log_de_la_ventana(QWidget* ventana) {
    const ControlVentana* control = control_de(ventana);
    return control ? control->log() : nullptr;
}

bool leyendo_log(QWidget* ventana) {
    const ControlVentana* control = control_de(ventana);
    return control && control->leyendo();
}

void releer_log_marcado(QWidget* ventana, const std::filesystem::path& log) {
    if (ControlVentana* control = control_de(ventana)) control->releer(log);
}

TrasCompletar preguntar_marcar_y_releer(comun::Dialogos& dialogos) {
    return [&dialogos](QWidget* ventana, std::shared_ptr<TrabajoTerminado> hecho) {
        const std::filesystem::path log = hecho->trabajo.ruta_log;
        preguntar_marcar_enviadas(ventana, dialogos, std::move(hecho),
                                  [v = QPointer<QWidget>(ventana), log] { releer_log_marcado(v, log); });
    };
}

}  // namespace app
