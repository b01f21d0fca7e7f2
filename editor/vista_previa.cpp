#include "vista_previa.h"

#include "fuentes_vista.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImageReader>
#include <QPainterPath>
#include <QPen>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "entidad/entidades.h"
#include "lectura.h"
#include "pdf/escritor_pdf.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/valores.h"
#include "reglas_editor.h"
#include "sistema/error_sistema.h"
#include "sistema/plataforma.h"
#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"
#include "sistema/texto.h"
#include "presentar_mensaje.h"
#include "qr/campo_qr.h"
#include "tarjeta/diseno_tarjeta.h"
#include "tarjeta/valores_tarjeta.h"

namespace editor {

namespace {

using cards::ALTO_DEFECTO_MM;
using cards::ANCHO_DEFECTO_MM;
constexpr double ESCALA_MAXIMA = 3.0;        // pixels per millimetre
// Sizes the PDF writer refuses are still shown, at least this large.
constexpr double TAMANO_MINIMO_PT = 1;

constexpr char PROPIEDAD_ESCALA[] = "px_por_mm";
constexpr double MARGEN_AVISO_PX = 10;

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
// Fixed texts and lines print black; they show so.
const QColor& color_fijo() { static const QColor c(Qt::black); return c; }
// A QR code prints black; one that cannot be printed shows as a grey square.
const QColor& color_qr() { static const QColor c(Qt::black); return c; }
const QColor& relleno_qr_sin_codigo() { static const QColor c(0xB8, 0xBE, 0xC6); return c; }
const QColor& color_nota_qr() { static const QColor c(0x33, 0x3A, 0x44); return c; }
QString texto_qr_no_cabe() { return QStringLiteral("QR: no cabe"); }
QString texto_qr_vacio() { return QStringLiteral("QR vacío"); }

std::string utf8(const QString& s) { return s.toStdString(); }

// What the canvas shows, as plain data: the painter below turns each element
// into one scene item.
struct Elemento {
    enum class Tipo { texto, rectangulo, imagen, linea, qr };
    Tipo tipo = Tipo::texto;
    QString rol;
    int fila = -1;         // QSO row of a field's label or value
    QString clave;         // a field's position in datos_campos; empty for others
    int indice = -1;       // place of a fixed text or line in its list
    QPointF esquina;       // top-left corner
    QString texto;
    QFont fuente;
    QColor color;          // text colour or the rectangle's fill
    QColor borde;
    QSizeF tamano;         // rectangle
    QPixmap imagen;
    double escala = 1;     // of a text: its font is drawn at this scale
    QPointF fin;           // a line's second end (`esquina` is the first)
    double grosor = 1;     // a line's width in pixels
    // A QR code (`tamano` its side): its dark runs in pixels from its
    // corner, or the note shown instead of a code that cannot be printed.
    std::vector<QRectF> cuadros;
    QString nota;
};

struct Tarjeta {
    // The card in pixels and its scale; empty when the size cannot be used,
    // and then the canvas keeps the size it asked for before.
    std::optional<QSize> tamano;
    double escala = 0;
    double alto_mm = 0;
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

// Where the background's file is: beside the template first for a relative path.
QString ruta_fondo(const DatosVista& datos) {
    const auto ruta = cards::resolver_fondo(utf8(datos.fondo), cards::ruta_desde_utf8(utf8(datos.ruta_plantilla)));
    return ruta ? cards::ruta_qt(*ruta) : QString();
}

// The card, its background and the size the canvas asks for.
Tarjeta componer_tarjeta(const DatosVista& datos, bool imagenes_disponibles,
                         CacheFondoVista& cache) {
    Tarjeta t;
    const auto ancho = medida_caja_mm(datos.ancho_texto, ANCHO_DEFECTO_MM);
    const auto alto = medida_caja_mm(datos.alto_texto, ALTO_DEFECTO_MM);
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
    t.alto_mm = *alto;

    Elemento rect;
    rect.tipo = Elemento::Tipo::rectangulo;
    rect.rol = QStringLiteral("tarjeta");
    rect.tamano = QSizeF(cw, ch);
    rect.color = relleno_tarjeta();
    rect.borde = borde_tarjeta();
    t.elementos.push_back(rect);

    if (datos.fondo.isEmpty()) return t;
    const QPoint centro(cw / 2, ch / 2);
    if (!imagenes_disponibles) {
        const QFont fuente(QStringLiteral("Segoe UI"), 9, QFont::Normal, true);
        const QFontMetrics fm(fuente);
        const QString nota = texto_nota_fondo();
        const QPointF esquina(centro.x() - fm.horizontalAdvance(nota) / 2.0,
                              centro.y() - fm.height() / 2.0);
        t.elementos.push_back(texto_en(QStringLiteral("nota_fondo"), esquina, nota, fuente, color_nota()));
    } else if (const QString ruta = ruta_fondo(datos); QFileInfo::exists(ruta)) {
        // Stretched over the whole card, as the PDF draws it.
        QPixmap imagen = cache.fondo_sobre_tarjeta(ruta, QSize(cw, ch));
        if (!imagen.isNull()) {
            Elemento e;
            e.tipo = Elemento::Tipo::imagen;
            e.rol = QStringLiteral("fondo");
            e.esquina = QPointF(0, 0);
            e.imagen = std::move(imagen);
            t.elementos.push_back(std::move(e));
        }
    }
    return t;
}

// The sample row: DUMMY_QSO, and "<NAME>" for a field the sample lacks and
// the card cannot work out.
cards::Qso muestra_para(const std::vector<cards::CampoDiseno>& campos) {
    cards::Qso muestra = DUMMY_QSO();
    for (const cards::CampoDiseno& c : campos)
        if (!muestra.contiene(c.nombre) && c.derivado == cards::Derivado::ninguno)
            muestra.set(c.nombre, "<" + c.nombre + ">");
    return muestra;
}

// Every field of every row, placed as the PDF places them and scaled to the
// canvas. Reading the group size or spacing may throw; that failure goes to
// the caller. An entry that cannot be used is left out.
std::vector<Elemento> componer_campos(const DatosVista& datos, double escala, double alto_mm) {
    const long long grupo = std::max(1LL, datos.leer_grupo());
    const double espaciado = datos.leer_espaciado();
    // A log's first card has as many rows as it has QSOs.
    const bool con_log = datos.qsos && !datos.qsos->empty();
    const auto filas = static_cast<std::size_t>(
        std::min(con_log ? static_cast<long long>(datos.qsos->size()) : grupo, MAX_FILAS_PREVIEW));

    std::vector<Elemento> salida;
    if (!datos.campos) return salida;
    const cards::PosicionEtiqueta etiquetas = posicion_etiquetas(datos.etiquetas, datos.posicion);
    const double pixeles_por_punto = escala / cards::MM_A_PT;
    const std::filesystem::path carpeta = carpeta_fuentes(datos);
    std::vector<QFont> fuentes;
    const cards::MedirTexto medir = [&](std::string_view texto, std::string_view fuente, double tamano) {
        try {
            return ancho_pdf(texto, fuente, tamano, carpeta);
        } catch (const std::exception&) {
            // No PDF metrics for this name: the screen font's own.
            const QFont f = fuente_pantalla(fuente, carpeta);
            const QString t = QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
            return QFontMetricsF(f).horizontalAdvance(t) * tamano / PIXELES_FUENTE_BASE;
        }
    };

    cards::DisenoTarjeta diseno;
    diseno.medir = medir;
    diseno.alto_pt = cards::mm_a_pt(alto_mm);
    diseno.espaciado_pt = cards::mm_a_pt(espaciado);
    std::vector<std::size_t> entrada_de;  // the datos_campos entry of each laid-out field
    for (std::size_t i = 0; i < datos.campos->size(); ++i) {
        const CampoEntrada& entrada = (*datos.campos)[i];
        try {
            const cards::Plantilla& nombre = cards::requerir(entrada, "nombre");
            if (!nombre.is_string()) continue;
            // The QR code is drawn by componer_qr, never as text.
            if (cards::es_campo_qr(nombre.get_ref<const std::string&>())) continue;
            const cards::CampoPlantilla campo = cards::leer_campo(nombre.get<std::string>(), entrada, alto_mm);
            diseno.campos.push_back(cards::disenar_campo(campo, alto_mm, etiquetas, medir));
            fuentes.push_back(fuente_pantalla(campo.fuente, carpeta));
            entrada_de.push_back(i);
        } catch (const std::exception&) {
            // An unusable entry is left out.
        }
    }
    // The country file is read the first time a field needs it.
    for (const cards::CampoDiseno& c : diseno.campos)
        if (cards::de_entidad(c.derivado)) diseno.entidades = cards::tabla_entidades_programa().tabla.get();
    const cards::Qso muestra = muestra_para(diseno.campos);
    std::vector<cards::TextoColocado> textos;
    cards::colocar_textos(
        diseno, filas,
        [&](std::size_t fila) -> const cards::Qso& { return con_log ? (*datos.qsos)[fila] : muestra; }, textos);

    salida.reserve(textos.size());
    for (const cards::TextoColocado& t : textos) {
        const QFont& fuente = fuentes[t.campo];
        const double tamano_px = std::clamp(t.tamano, TAMANO_MINIMO_PT, cards::LETRA_MAX_PT) * pixeles_por_punto;
        const double escala_texto = tamano_px / PIXELES_FUENTE_BASE;
        // Texts hang from their top-left corner; the layout gives the baseline.
        const double x = t.x * pixeles_por_punto;
        const double base = (diseno.alto_pt - t.y) * pixeles_por_punto;
        const double arriba = base - QFontMetricsF(fuente).ascent() * escala_texto;
        if (!std::isfinite(x) || !std::isfinite(arriba)) continue;
        const bool etiqueta = t.tipo == cards::TextoColocado::Tipo::etiqueta;
        salida.push_back(texto_en(etiqueta ? QStringLiteral("etiqueta") : QStringLiteral("valor"), QPointF(x, arriba),
                                  QString::fromStdString(cards::ceros_con_barra_como_o(t.texto)), fuente,
                                  etiqueta ? color_etiqueta() : color_valor()));
        salida.back().fila = static_cast<int>(t.fila);
        salida.back().escala = escala_texto;
        salida.back().clave = QString::number(entrada_de[t.campo]);
    }
    return salida;
}

// The template's QR codes, from the same matrix and runs the PDF draws, the
// content filled from the log's first card or from the sample repeated over
// the group's rows. A code that cannot be printed (its content does not fit,
// or is empty) shows as a grey square with a short note. Reading the group
// size may throw; an entry that cannot be used is left out.
std::vector<Elemento> componer_qr(const DatosVista& datos, double escala, double alto_mm) {
    std::vector<Elemento> salida;
    if (!datos.campos) return salida;
    const bool con_log = datos.qsos && !datos.qsos->empty();
    cards::Grupo muestra;
    for (std::size_t i = 0; i < datos.campos->size(); ++i) {
        const CampoEntrada& entrada = (*datos.campos)[i];
        const auto nombre = entrada.find("nombre");
        if (nombre == entrada.end() || !nombre->is_string() ||
            !cards::es_campo_qr(nombre->get_ref<const std::string&>()))
            continue;
        if (!con_log && muestra.empty())
            muestra.assign(static_cast<std::size_t>(std::clamp(datos.leer_grupo(), 1LL, MAX_FILAS_PREVIEW)),
                           DUMMY_QSO());
        const cards::Grupo& grupo = con_log ? *datos.qsos : muestra;
        try {
            const cards::CampoQr campo = cards::leer_campo_qr(nombre->get<std::string>(), entrada, alto_mm);
            Elemento e;
            e.tipo = Elemento::Tipo::qr;
            e.rol = QStringLiteral("qr");
            e.clave = QString::number(i);
            e.esquina = QPointF(campo.x_mm * escala, campo.y_mm * escala);
            e.tamano = QSizeF(campo.lado_mm * escala, campo.lado_mm * escala);
            if (!std::isfinite(e.esquina.x()) || !std::isfinite(e.esquina.y()) || !std::isfinite(e.tamano.width()))
                continue;
            try {
                const auto matriz =
                    cards::matriz_qr(campo, cards::contenido_qr(campo, grupo, cards::valores_para_qr(nullptr)),
                                     grupo.front().get("CALL"));
                if (!matriz) {
                    e.nota = texto_qr_vacio();
                } else {
                    for (const cards::RectanguloQr& r : cards::rectangulos_qr(campo, *matriz))
                        e.cuadros.emplace_back((r.x - campo.x_mm) * escala, (r.y - campo.y_mm) * escala,
                                               r.ancho * escala, r.alto * escala);
                }
            } catch (const cards::ErrorCabidaQr&) {
                e.nota = texto_qr_no_cabe();
            }
            salida.push_back(std::move(e));
        } catch (const cards::ErrorPlantilla&) {
            // An unusable entry is left out.
        }
    }
    return salida;
}

// The template's fixed lines and texts, placed as the PDF places them. A
// member that cannot be used is left out, the others keep their index.
std::vector<Elemento> componer_fijos(const DatosVista& datos, double escala, double alto_mm) {
    std::vector<Elemento> salida;
    const double pixeles_por_punto = escala / cards::MM_A_PT;
    const double alto_pt = cards::mm_a_pt(alto_mm);
    if (datos.lineas && datos.lineas->is_array()) {
        for (std::size_t i = 0; i < datos.lineas->size(); ++i) {
            cards::Plantilla una = cards::Plantilla::object();
            una["lineas"] = cards::Plantilla::array({(*datos.lineas)[i]});
            try {
                const cards::LineaDiseno l = cards::disenar_linea(cards::leer_lineas(una, alto_mm).front(), alto_mm);
                Elemento e;
                e.tipo = Elemento::Tipo::linea;
                e.rol = QStringLiteral("linea");
                e.indice = static_cast<int>(i);
                e.esquina = QPointF(l.x1 * pixeles_por_punto, (alto_pt - l.y1) * pixeles_por_punto);
                e.fin = QPointF(l.x2 * pixeles_por_punto, (alto_pt - l.y2) * pixeles_por_punto);
                e.grosor = l.grosor * pixeles_por_punto;
                e.color = color_fijo();
                salida.push_back(std::move(e));
            } catch (const std::exception&) {
                // An unusable line is left out.
            }
        }
    }
    if (datos.textos && datos.textos->is_array()) {
        for (std::size_t i = 0; i < datos.textos->size(); ++i) {
            cards::Plantilla uno = cards::Plantilla::object();
            uno["textos"] = cards::Plantilla::array({(*datos.textos)[i]});
            try {
                const cards::TextoFijoDiseno t =
                    cards::disenar_texto_fijo(cards::leer_textos(uno, alto_mm).front(), alto_mm);
                const QFont fuente = fuente_pantalla(t.fuente, carpeta_fuentes(datos));
                const double tamano_px = std::clamp(t.tamano, TAMANO_MINIMO_PT, cards::LETRA_MAX_PT) * pixeles_por_punto;
                const double escala_texto = tamano_px / PIXELES_FUENTE_BASE;
                const double x = t.x * pixeles_por_punto;
                const double arriba =
                    (alto_pt - t.y) * pixeles_por_punto - QFontMetricsF(fuente).ascent() * escala_texto;
                if (!std::isfinite(x) || !std::isfinite(arriba)) continue;
                salida.push_back(texto_en(QStringLiteral("texto_fijo"), QPointF(x, arriba),
                                          QString::fromStdString(t.texto), fuente, color_fijo()));
                salida.back().indice = static_cast<int>(i);
                salida.back().escala = escala_texto;
            } catch (const std::exception&) {
                // An unusable text is left out.
            }
        }
    }
    return salida;
}

// A QR code: a square of its side, transparent so that its quiet zone picks
// it up too, with its dark runs over it in black as one shape; grey with its
// note when it has no code to show.
QGraphicsItem* item_qr(const Elemento& e) {
    auto* marco = new QGraphicsRectItem(QRectF(QPointF(0, 0), e.tamano));
    marco->setPen(Qt::NoPen);
    if (e.nota.isEmpty()) {
        QPainterPath camino;
        for (const QRectF& r : e.cuadros) camino.addRect(r);
        auto* modulos = new QGraphicsPathItem(camino, marco);
        modulos->setPen(Qt::NoPen);
        modulos->setBrush(color_qr());
        modulos->setData(DATO_ROL_ITEM, QStringLiteral("modulos_qr"));
        return marco;
    }
    marco->setBrush(relleno_qr_sin_codigo());
    auto* nota = new QGraphicsSimpleTextItem(e.nota, marco);
    QFont fuente = nota->font();
    // An eighth of the side, never unreadably small: on a small square the
    // note spills over its sides, centred.
    fuente.setPixelSize(std::clamp(static_cast<int>(e.tamano.width() / 8), 8, 14));
    nota->setFont(fuente);
    nota->setBrush(color_nota_qr());
    const QRectF caja = nota->boundingRect();
    nota->setPos((e.tamano.width() - caja.width()) / 2, (e.tamano.height() - caja.height()) / 2);
    nota->setData(DATO_ROL_ITEM, QStringLiteral("nota_qr"));
    return marco;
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
            texto->setScale(e.escala);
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
        case Elemento::Tipo::linea: {
            // Drawn from its own origin, the first end, so that moving the
            // item moves the whole line.
            auto* linea = new QGraphicsLineItem(QLineF(QPointF(0, 0), e.fin - e.esquina));
            QPen pluma(e.color, std::max(e.grosor, 1.0));
            pluma.setCapStyle(Qt::FlatCap);
            linea->setPen(pluma);
            item = linea;
            break;
        }
        case Elemento::Tipo::qr:
            item = item_qr(e);
            break;
        }
        item->setPos(e.esquina);
        item->setData(DATO_ROL_ITEM, e.rol);
        if (e.fila >= 0) item->setData(DATO_FILA_ITEM, e.fila);
        if (!e.clave.isEmpty()) {
            item->setData(DATO_TIPO_ARRASTRE, QString::fromLatin1(TIPO_CAMPO));
            item->setData(DATO_CLAVE_ITEM, e.clave);
        }
        if (e.indice >= 0) {
            item->setData(DATO_INDICE_ITEM, e.indice);
            item->setData(DATO_TIPO_ARRASTRE, e.rol);
            item->setData(DATO_CLAVE_ITEM, QString::number(e.indice));
        }
        escena.addItem(item);
    }
}

// The canvas: a plain view whose size hint is the card's size, as the layout
// should give it room for the whole card. Its top-left corner always shows
// the card's top-left corner: a view smaller than the card cuts it at the
// right and bottom, and nothing scrolls.
class LienzoVista final : public QGraphicsView {
public:
    explicit LienzoVista(QWidget* parent) : QGraphicsView(parent) {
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

DatosVista datos_de_lado(const DatosVista& datos, Lado lado) {
    DatosVista d = datos;
    d.reverso.reset();
    if (lado == Lado::anverso) return d;
    const CaraVista cara = datos.reverso.value_or(CaraVista{});
    d.fondo = cara.fondo;
    d.campos = cara.campos;
    d.textos = cara.textos;
    d.lineas = cara.lineas;
    return d;
}

QGraphicsView* crear_lienzo_vista(QWidget* parent) {
    auto* vista = new LienzoVista(parent);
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
    if (const auto* lienzo = dynamic_cast<const LienzoVista*>(canvas)) return lienzo->pedido();
    return canvas ? canvas->sizeHint() : QSize();
}

void actualizar_lienzo_vista(QGraphicsView* canvas, const DatosVista& datos,
                               bool imagenes_disponibles, CacheFondoVista& cache) {
    QGraphicsScene* escena = canvas->scene();
    if (!escena) {
        escena = new QGraphicsScene(canvas);
        escena->setItemIndexMethod(QGraphicsScene::NoIndex);
        canvas->setScene(escena);
    }
    escena->clear();

    const Tarjeta tarjeta = componer_tarjeta(datos, imagenes_disponibles, cache);
    if (tarjeta.tamano) {
        escena->setSceneRect(QRectF(QPointF(0, 0), QSizeF(*tarjeta.tamano)));
        if (auto* lienzo = dynamic_cast<LienzoVista*>(canvas)) {
            lienzo->pedir(*tarjeta.tamano);
            lienzo->mostrar_esquina();
        }
    }
    escena->setProperty(PROPIEDAD_ESCALA, tarjeta.tamano ? tarjeta.escala : 0.0);
    pintar(*escena, tarjeta.elementos);
    if (!tarjeta.tamano) return;
    pintar(*escena, componer_fijos(datos, tarjeta.escala, tarjeta.alto_mm));
    // The card and its background are on the canvas before the options are
    // read, so a failure here leaves them shown, with the reason over them.
    try {
        pintar(*escena, componer_campos(datos, tarjeta.escala, tarjeta.alto_mm));
        pintar(*escena, componer_qr(datos, tarjeta.escala, tarjeta.alto_mm));
    } catch (const std::exception& e) {
        auto* aviso = new QGraphicsTextItem(QString::fromUtf8(e.what()));
        aviso->setDefaultTextColor(color_aviso());
        aviso->setTextWidth(std::max(1.0, escena->sceneRect().width() - 2 * MARGEN_AVISO_PX));
        aviso->setPos(MARGEN_AVISO_PX, MARGEN_AVISO_PX);
        aviso->setData(DATO_ROL_ITEM, QStringLiteral("aviso"));
        escena->addItem(aviso);
        throw;
    }
}

double escala_lienzo(const QGraphicsView* canvas) {
    return canvas && canvas->scene() ? canvas->scene()->property(PROPIEDAD_ESCALA).toDouble() : 0.0;
}

}  // namespace editor
