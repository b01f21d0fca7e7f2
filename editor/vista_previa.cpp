#include "vista_previa.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImageReader>
#include <QPen>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lectura.h"
#include "renderer.h"
#include "texto.h"
#include "valores.h"

namespace editor {

namespace {

constexpr double ANCHO_DEFECTO_MM = 210.0;
constexpr double ALTO_DEFECTO_MM = 148.0;
constexpr double ESCALA_MAXIMA = 3.0;        // pixels per millimetre
constexpr double PUNTOS_POR_PIXEL_ESCALA = 2.5;  // screen points = size × scale / 2.5
constexpr double SUBIDA_LINEA_BASE = 0.8;   // of a line spacing, from the top to the baseline
constexpr int MARGEN_ETIQUETA_PX = 5;
// A screen font this large already covers the whole canvas with one glyph;
// anything larger would only grow the glyph cache.
constexpr int PUNTOS_PANTALLA_MAXIMOS = 512;
// A large background is kept decoded at this many times the largest canvas, so
// that a new card size is a quick rescale and the fitted image stays sharp.
constexpr int FACTOR_REDUCCION_FONDO = 2;

constexpr double ESPACIADO_SUSTITUTO_MM = 7.0;  // a spacing of 0 in the PDF preview
constexpr const char* NOMBRE_SUSTITUTO = "PREVIEW";
constexpr const char* TITULO_DEPENDENCIA = "Dependencia faltante";
constexpr const char* TEXTO_DEPENDENCIA_PDF =
    "No está disponible el componente que genera los PDF. "
    "Instale el componente de PDF para ver la vista previa.";
constexpr const char* TITULO_VISTA_PREVIA = "Vista previa";
constexpr const char* TEXTO_SIN_CAMPOS = "Añade al menos un campo.";
constexpr const char* PREFIJO_CONSOLA = "[Vista previa PDF] ";

QString texto_aviso_medidas() { return QStringLiteral("Completa Ancho/Alto (mm)"); }
QString texto_nota_fondo() {
    return QStringLiteral("(Instale el componente de imágenes para ver el fondo)");
}

const QColor& color_aviso() { static const QColor c(Qt::red); return c; }
const QColor& color_nota() { static const QColor c(Qt::darkRed); return c; }
const QColor& relleno_tarjeta() { static const QColor c(0xEA, 0xEF, 0xF5); return c; }
const QColor& borde_tarjeta() { static const QColor c(0xD0, 0xD5, 0xDD); return c; }
const QColor& color_etiqueta() { static const QColor c(0x3A, 0x6E, 0xA5); return c; }
const QColor& color_valor() { static const QColor c(0x11, 0x18, 0x27); return c; }

std::string utf8(const QString& s) { return s.toStdString(); }

// What the canvas shows, as plain data: the painter below turns each element
// into one scene item.
struct Elemento {
    enum class Tipo { texto, rectangulo, imagen };
    Tipo tipo = Tipo::texto;
    QString rol;
    int fila = -1;         // QSO row of a field's label or value
    QPointF esquina;       // top-left corner
    QString texto;
    QFont fuente;
    QColor color;          // text colour or the rectangle's fill
    QColor borde;
    QSizeF tamano;         // rectangle
    QPixmap imagen;
};

struct Tarjeta {
    // The card in pixels and its scale; empty when the size cannot be used,
    // and then the canvas keeps the size it asked for before.
    std::optional<QSize> tamano;
    double escala = 0;
    std::vector<Elemento> elementos;
};

Elemento texto_en(QString rol, QPointF esquina, QString texto, const QFont& fuente,
                  const QColor& color) {
    Elemento e;
    e.rol = std::move(rol);
    e.esquina = esquina;
    e.texto = std::move(texto);
    e.fuente = fuente;
    e.color = color;
    return e;
}

// A width or height entry: empty stands for the default.
std::optional<double> medida_mm(const QString& texto, double defecto) {
    if (texto.isEmpty()) return defecto;
    try {
        return leer_decimal(texto);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// The card, its background and the size the canvas asks for.
Tarjeta componer_tarjeta(const DatosPreview& datos, bool images_available,
                         CacheFondoPreview& cache) {
    Tarjeta t;
    const auto ancho = medida_mm(datos.ancho_texto, ANCHO_DEFECTO_MM);
    const auto alto = medida_mm(datos.alto_texto, ALTO_DEFECTO_MM);
    std::optional<double> escala;
    double ancho_px = 0, alto_px = 0;
    if (ancho && alto) {
        escala = std::min({MAX_CANVAS_WIDTH / std::max(1.0, *ancho),
                           MAX_CANVAS_HEIGHT / std::max(1.0, *alto), ESCALA_MAXIMA});
        ancho_px = *ancho * *escala;
        alto_px = *alto * *escala;
    }
    // A card less than a pixel wide or high (zero, negative or tiny sizes) has
    // nothing to show: it gets the same hint as a size that is not a number.
    if (!escala || !(ancho_px >= 1.0 && alto_px >= 1.0)) {
        t.elementos.push_back(
            texto_en(QStringLiteral("aviso"), {10, 10}, texto_aviso_medidas(), QFont(), color_aviso()));
        return t;
    }
    const int cw = static_cast<int>(ancho_px);
    const int ch = static_cast<int>(alto_px);
    t.tamano = QSize(cw, ch);
    t.escala = *escala;

    Elemento rect;
    rect.tipo = Elemento::Tipo::rectangulo;
    rect.rol = QStringLiteral("tarjeta");
    rect.tamano = QSizeF(cw, ch);
    rect.color = relleno_tarjeta();
    rect.borde = borde_tarjeta();
    t.elementos.push_back(rect);

    if (datos.fondo.isEmpty()) return t;
    const QPoint centro(cw / 2, ch / 2);
    if (!images_available) {
        const QFont fuente(QStringLiteral("Segoe UI"), 9, QFont::Normal, true);
        const QFontMetrics fm(fuente);
        const QString nota = texto_nota_fondo();
        const QPointF esquina(centro.x() - fm.horizontalAdvance(nota) / 2.0,
                              centro.y() - fm.height() / 2.0);
        t.elementos.push_back(texto_en(QStringLiteral("nota_fondo"), esquina, nota, fuente, color_nota()));
    } else if (QFileInfo::exists(datos.fondo)) {
        QPixmap imagen = cache.fondo_ajustado(datos.fondo, QSize(cw, ch));
        if (!imagen.isNull()) {
            Elemento e;
            e.tipo = Elemento::Tipo::imagen;
            e.rol = QStringLiteral("fondo");
            e.esquina = QPointF(centro.x() - imagen.width() / 2, centro.y() - imagen.height() / 2);
            e.imagen = std::move(imagen);
            t.elementos.push_back(std::move(e));
        }
    }
    return t;
}

// Screen fonts and their metrics, made once per family and size in a redraw.
class FuentesPantalla {
public:
    struct Fuente {
        QString familia;
        int puntos = 0;
        QFont fuente;
        QFontMetrics metricas{QFont()};
    };
    const Fuente& de(const QString& familia, int puntos) {
        for (const Fuente& f : fuentes_)
            if (f.puntos == puntos && f.familia == familia) return f;
        QFont fuente(familia);
        fuente.setPointSize(puntos);
        fuentes_.push_back(Fuente{familia, puntos, fuente, QFontMetrics(fuente)});
        return fuentes_.back();
    }

private:
    std::vector<Fuente> fuentes_;
};

// The value the sample shows for a field on row `fila`.
std::string valor_de_muestra(const std::string& clave, long long fila) {
    if (fila > 0 && (clave == "CALL" || clave == "QSL_VIA")) return {};
    const cards::Qso& muestra = DUMMY_QSO();
    if (!muestra.contiene(clave)) return "<" + clave + ">";
    std::string valor(muestra.get(clave));
    if (clave == "QSO_DATE") return cards::formatear_fecha(valor);
    if (clave == "TIME_ON") return cards::formatear_hora(valor);
    return valor;
}

// One field on one row: its label (first row only) and its value. Throws when
// the entry's values cannot be used; the caller leaves the field out.
void componer_campo(const CampoEntrada& campo, long long fila, double escala, double desplazamiento_px,
                    const DatosPreview& datos, FuentesPantalla& fuentes,
                    std::vector<Elemento>& salida) {
    const double x = cards::a_real(cards::requerir(campo, "x_mm"), "x_mm");
    const double y = cards::a_real(cards::requerir(campo, "y_mm"), "y_mm");
    std::string fuente_pdf = "Helvetica";
    if (const cards::Perfil* f = cards::buscar(campo, "font")) fuente_pdf = f->get<std::string>();
    long long tamano = 10;
    if (const cards::Perfil* s = cards::buscar(campo, "size")) tamano = cards::a_entero(*s, "size");

    const double x_px = x * escala;
    const double y_px = y * escala + desplazamiento_px;
    if (!std::isfinite(x_px) || !std::isfinite(y_px))
        throw std::out_of_range("posición fuera de rango");

    const std::string clave = cards::mayusculas(cards::requerir(campo, "nombre").get<std::string>());
    const std::string valor = valor_de_muestra(clave, fila);
    if (valor.empty()) return;  // neither value nor label

    // Only the family carries over: "Times-Roman" is shown in "Times".
    const QString familia = QString::fromStdString(fuente_pdf).section(QLatin1Char('-'), 0, 0);
    const double puntos = std::trunc(static_cast<double>(tamano) * escala / PUNTOS_POR_PIXEL_ESCALA);
    const int puntos_pantalla =
        static_cast<int>(std::clamp(puntos, 1.0, static_cast<double>(PUNTOS_PANTALLA_MAXIMOS)));
    const FuentesPantalla::Fuente& fuente = fuentes.de(familia, puntos_pantalla);

    // Texts hang from their top-left corner; the template's y is the baseline.
    const int lspace = fuente.metricas.lineSpacing();
    const double y_base = y_px - SUBIDA_LINEA_BASE * lspace;

    if (datos.etiquetas && fila == 0) {
        const QString etiqueta = QString::fromUtf8(cards::etiqueta_de(clave)) + QLatin1Char(':');
        QPointF esquina(x_px, y_base);
        if (datos.posicion == QLatin1String("arriba"))
            esquina.ry() -= lspace + MARGEN_ETIQUETA_PX;
        else if (datos.posicion == QLatin1String("izquierda"))
            esquina.rx() -= fuente.metricas.horizontalAdvance(etiqueta) + MARGEN_ETIQUETA_PX;
        salida.push_back(
            texto_en(QStringLiteral("etiqueta"), esquina, etiqueta, fuente.fuente, color_etiqueta()));
        salida.back().fila = static_cast<int>(fila);
    }
    salida.push_back(texto_en(QStringLiteral("valor"), QPointF(x_px, y_base),
                              QString::fromStdString(valor), fuente.fuente, color_valor()));
    salida.back().fila = static_cast<int>(fila);
}

// Every field of every row. Reading the group size or spacing may throw; that
// failure goes to the caller.
std::vector<Elemento> componer_campos(const DatosPreview& datos, double escala) {
    const long long grupo = std::max(1LL, datos.leer_grupo());
    const double espaciado = datos.leer_espaciado();
    const long long filas = std::min(grupo, MAX_FILAS_PREVIEW);

    std::vector<Elemento> salida;
    if (!datos.campos) return salida;
    FuentesPantalla fuentes;
    for (long long i = 0; i < filas; ++i) {
        const double desplazamiento_px = static_cast<double>(i) * espaciado * escala;
        for (const CampoEntrada& campo : *datos.campos) {
            try {
                componer_campo(campo, i, escala, desplazamiento_px, datos, fuentes, salida);
            } catch (const std::exception&) {
                // An unusable entry is left out of this row only.
            }
        }
    }
    return salida;
}

void pintar(QGraphicsScene& escena, const std::vector<Elemento>& elementos) {
    for (const Elemento& e : elementos) {
        QGraphicsItem* item = nullptr;
        switch (e.tipo) {
        case Elemento::Tipo::texto: {
            auto* texto = new QGraphicsSimpleTextItem;
            texto->setFont(e.fuente);  // before the text, so the text is laid out once
            texto->setText(e.texto);
            texto->setBrush(e.color);
            item = texto;
            break;
        }
        case Elemento::Tipo::rectangulo: {
            auto* rect = new QGraphicsRectItem(QRectF(QPointF(0, 0), e.tamano));
            rect->setBrush(e.color);
            rect->setPen(QPen(e.borde, 1));
            item = rect;
            break;
        }
        case Elemento::Tipo::imagen:
            item = new QGraphicsPixmapItem(e.imagen);
            break;
        }
        item->setPos(e.esquina);
        item->setData(DATO_ROL_ITEM, e.rol);
        if (e.fila >= 0) item->setData(DATO_FILA_ITEM, e.fila);
        escena.addItem(item);
    }
}

// The canvas: a plain view whose size hint is the card's size, as the layout
// should give it room for the whole card. Its top-left corner always shows
// the card's top-left corner: a view smaller than the card cuts it at the
// right and bottom, and nothing scrolls.
class LienzoPreview final : public QGraphicsView {
public:
    explicit LienzoPreview(QWidget* parent) : QGraphicsView(parent) {
        setTransformationAnchor(QGraphicsView::NoAnchor);
        setResizeAnchor(QGraphicsView::NoAnchor);
    }

    QSize pedido() const { return pedido_; }
    void pedir(QSize tamano) {
        if (tamano == pedido_) return;
        pedido_ = tamano;
        updateGeometry();
    }
    QSize sizeHint() const override {
        const int marco = 2 * frameWidth();
        return pedido_ + QSize(marco, marco);
    }
    void mostrar_esquina() {
        horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    }

protected:
    void resizeEvent(QResizeEvent* evento) override {
        QGraphicsView::resizeEvent(evento);
        mostrar_esquina();
    }
    void wheelEvent(QWheelEvent* evento) override { evento->ignore(); }

private:
    QSize pedido_{MAX_CANVAS_WIDTH, MAX_CANVAS_HEIGHT};
};

QString crear_archivo_temporal(const std::string& carpeta) {
    QTemporaryFile archivo(
        QDir(QString::fromStdString(carpeta)).filePath(QStringLiteral("velcarta_vista_previa_XXXXXX.pdf")));
    archivo.setAutoRemove(false);
    if (!archivo.open())
        throw std::runtime_error("No se pudo crear el archivo temporal: " + utf8(archivo.errorString()));
    const QString ruta = archivo.fileName();
    archivo.close();
    return ruta;
}

}  // namespace

const cards::Qso& DUMMY_QSO() {
    static const cards::Qso muestra{
        {"CALL", "QB3W/P"},      {"QSO_DATE", "20250101"},   {"TIME_ON", "1030"},
        {"BAND", "20M"},         {"FREQ", "14.074"},         {"MODE", "FT8"},
        {"RST_SENT", "599"},     {"RST_RCVD", "599"},        {"NAME", "JOHN DOE"},
        {"COUNTRY", "SPAIN"},    {"GRIDSQUARE", "IM76LP"},   {"QSL_SENT", "Y"},
        {"QSL_RCVD", "N"},       {"QSL_VIA", "DIRECT"},      {"MY_CALL", "QB3W"},
        {"MY_GRIDSQUARE", "IG00MM"}, {"QSLMSG", "TNX FOR QSO!"}, {"COMMENT", "TEST"},
    };
    return muestra;
}

QPixmap CacheFondoPreview::fondo_ajustado(const QString& ruta, QSize destino) {
    const QFileInfo info(ruta);
    const Archivo archivo{info.absoluteFilePath(), info.size(), info.lastModified()};
    if (!leido_ || !(archivo == archivo_)) {
        decodificar(archivo);
        destino_ = QSize();
        escalada_ = QPixmap();
    }
    if (destino == destino_) return escalada_;
    destino_ = destino;
    escalada_ = QPixmap();
    if (reducida_.isNull() || original_.isEmpty()) return escalada_;

    // Fit the whole image in the card, proportions kept, scaled up or down.
    const double ratio = std::min(static_cast<double>(destino.width()) / original_.width(),
                                  static_cast<double>(destino.height()) / original_.height());
    const QSize ajustado(static_cast<int>(original_.width() * ratio),
                         static_cast<int>(original_.height() * ratio));
    if (ajustado.isEmpty()) return escalada_;
    escalada_ = QPixmap::fromImage(
        reducida_.size() == ajustado
            ? reducida_
            : reducida_.scaled(ajustado, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return escalada_;
}

void CacheFondoPreview::decodificar(const Archivo& archivo) {
    archivo_ = archivo;
    leido_ = true;
    original_ = QSize();
    reducida_ = QImage();
    ++decodificaciones_;

    QImageReader lector(archivo.ruta);
    lector.setAutoTransform(false);  // as the PDF draws it
    QSize original = lector.size();
    const QSize limite(MAX_CANVAS_WIDTH * FACTOR_REDUCCION_FONDO,
                       MAX_CANVAS_HEIGHT * FACTOR_REDUCCION_FONDO);
    if (original.isValid() && (original.width() > limite.width() || original.height() > limite.height()))
        lector.setScaledSize(original.scaled(limite, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage imagen = lector.read();
    if (imagen.isNull()) return;
    if (!original.isValid()) original = imagen.size();
    original_ = original;
    reducida_ = std::move(imagen);
}

std::shared_ptr<CacheFondoPreview> crear_cache_fondo_preview() {
    return std::make_shared<CacheFondoPreview>();
}

QGraphicsView* crear_preview_canvas(QWidget* parent) {
    auto* vista = new LienzoPreview(parent);
    vista->setObjectName(QStringLiteral("preview_canvas"));
    auto* escena = new QGraphicsScene(vista);
    // Every redraw replaces a few dozen items: an index would cost more than it saves.
    escena->setItemIndexMethod(QGraphicsScene::NoIndex);
    escena->setSceneRect(0, 0, MAX_CANVAS_WIDTH, MAX_CANVAS_HEIGHT);
    vista->setScene(escena);
    // Scene coordinates are canvas pixels from the top-left corner, whatever
    // room the layout gives the view.
    vista->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    vista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vista->setInteractive(false);
    vista->setFocusPolicy(Qt::NoFocus);
    vista->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    vista->setBackgroundBrush(Qt::white);
    vista->setStyleSheet(QStringLiteral("QGraphicsView { background: white; border: 1px solid #d9dee3; }"));
    return vista;
}

QSize tamano_pedido(const QGraphicsView* canvas) {
    if (const auto* lienzo = dynamic_cast<const LienzoPreview*>(canvas)) return lienzo->pedido();
    return canvas ? canvas->sizeHint() : QSize();
}

void actualizar_canvas_preview(QGraphicsView* canvas, const DatosPreview& datos,
                               bool images_available, CacheFondoPreview& cache) {
    QGraphicsScene* escena = canvas->scene();
    if (!escena) {
        escena = new QGraphicsScene(canvas);
        escena->setItemIndexMethod(QGraphicsScene::NoIndex);
        canvas->setScene(escena);
    }
    escena->clear();

    const Tarjeta tarjeta = componer_tarjeta(datos, images_available, cache);
    if (tarjeta.tamano) {
        escena->setSceneRect(QRectF(QPointF(0, 0), QSizeF(*tarjeta.tamano)));
        if (auto* lienzo = dynamic_cast<LienzoPreview*>(canvas)) {
            lienzo->pedir(*tarjeta.tamano);
            lienzo->mostrar_esquina();
        }
    }
    pintar(*escena, tarjeta.elementos);
    if (!tarjeta.tamano) return;
    // The card and its background are on the canvas before the options are
    // read, so a failure here leaves them shown.
    pintar(*escena, componer_campos(datos, tarjeta.escala));
}

cards::Perfil perfil_de_preview(const DatosPreview& datos) {
    const QString nombre = datos.nombre.trimmed();
    const double ancho = datos.ancho_texto.isEmpty() ? ANCHO_DEFECTO_MM : leer_decimal(datos.ancho_texto);
    const double alto = datos.alto_texto.isEmpty() ? ALTO_DEFECTO_MM : leer_decimal(datos.alto_texto);
    const long long grupo = std::max(1LL, datos.leer_grupo());
    const double espaciado = datos.leer_espaciado();

    cards::Perfil perfil = cards::Perfil::object();
    perfil["nombre"] = nombre.isEmpty() ? std::string(NOMBRE_SUSTITUTO) : utf8(nombre);
    perfil["tamaño_mm"] = cards::Perfil::array({ancho, alto});
    perfil["fondo"] = utf8(datos.fondo);
    perfil["imprimir_etiquetas"] = datos.etiquetas;
    perfil["posicion_etiqueta"] = utf8(datos.posicion);
    perfil["qso_group_size"] = grupo;
    // Rows of the PDF preview never sit on top of each other.
    perfil["qso_spacing_mm"] = espaciado == 0.0 ? ESPACIADO_SUSTITUTO_MM : espaciado;
    cards::Perfil campos = cards::Perfil::object();
    if (datos.campos) {
        for (const CampoEntrada& campo : *datos.campos) {
            const cards::Perfil& nombre_campo = cards::requerir(campo, "nombre");
            if (!nombre_campo.is_string())
                throw cards::ErrorPlantilla("El nombre de un campo no es un texto: " + nombre_campo.dump());
            cards::Perfil colocacion = cards::Perfil::object();
            for (const char* clave : {"x_mm", "y_mm", "font", "size"})
                if (const cards::Perfil* v = cards::buscar(campo, clave)) colocacion[clave] = *v;
            campos[nombre_campo.get<std::string>()] = std::move(colocacion);
        }
    }
    perfil["campos"] = std::move(campos);
    return perfil;
}

void generar_preview_pdf(const DatosPreview& datos, cards::Dialogos& dialogos,
                         cards::Plataforma& plataforma, bool pdf_writer_available) {
    if (!pdf_writer_available) {
        dialogos.error(TITULO_DEPENDENCIA, TEXTO_DEPENDENCIA_PDF);
        return;
    }
    if (!datos.campos || datos.campos->empty()) {
        dialogos.aviso(TITULO_VISTA_PREVIA, TEXTO_SIN_CAMPOS);
        return;
    }

    cards::Perfil perfil;
    QString ruta;
    try {
        perfil = perfil_de_preview(datos);
        ruta = crear_archivo_temporal(plataforma.carpeta_temporal());
    } catch (const std::exception& e) {
        // The console line for those who have one; the dialog for everyone
        // (a GUI program on Windows has no console).
        std::cerr << PREFIJO_CONSOLA << e.what() << std::endl;
        dialogos.error(TITULO_VISTA_PREVIA, e.what());
        return;
    }

    const long long copias = std::min(perfil["qso_group_size"].get<long long>(), MAX_FILAS_PREVIEW);
    const std::vector<cards::Grupo> grupos{
        cards::Grupo(static_cast<std::size_t>(copias), DUMMY_QSO())};
    cards::OpcionesRender opciones;
    opciones.pdf_writer_available = pdf_writer_available;
    if (!cards::_generar_pdf_logic(grupos, perfil, utf8(ruta), dialogos, opciones)) return;
    try {
        plataforma.abrir_vista_previa(utf8(ruta));
    } catch (...) {
        // Opening the viewer is a courtesy; the file is there either way.
    }
}

}  // namespace editor
