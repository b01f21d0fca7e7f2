#pragma once
// The editor's two previews: the live, scaled canvas and the PDF preview.

#include <QDateTime>
#include <QGraphicsView>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

#include "adif/qso.h"
#include "campos.h"
#include "sistema/plataforma.h"
#include "dialogos.h"

namespace editor {

// The sample QSO both previews show, 18 fields.
const cards::Qso& DUMMY_QSO();

inline constexpr int MAX_CANVAS_WIDTH = 420;
inline constexpr int MAX_CANVAS_HEIGHT = 300;

// Both previews draw at most this many QSO rows, whatever group size is typed:
// on a canvas at most 300 px high, further rows only pile onto the ones drawn,
// and a typed 100000 must not stall every key press.
inline constexpr long long MAX_FILAS_PREVIEW = 300;

// Every item on the canvas carries its role under this data key ("aviso",
// "tarjeta", "fondo", "nota_fondo", "linea", "texto_fijo", "etiqueta",
// "valor"), the fields' items their row under DATO_FILA_ITEM, and the fixed
// lines and texts their place in `lineas` or `textos` under DATO_INDICE_ITEM.
inline constexpr int DATO_ROL_ITEM = 0;
inline constexpr int DATO_FILA_ITEM = 1;
// Items that can be picked up and moved carry their kind ("campo" for a
// field's label and value) and their key (for a field, its position in
// datos_campos) under these data keys; see arrastre.h.
inline constexpr int DATO_TIPO_ARRASTRE = 2;
inline constexpr int DATO_CLAVE_ITEM = 3;
inline constexpr char TIPO_CAMPO[] = "campo";
// Fixed texts and lines are moved as their role names them.
inline constexpr char TIPO_TEXTO_FIJO[] = "texto_fijo";
inline constexpr char TIPO_LINEA[] = "linea";
// Fixed texts and lines carry their place in their list under this key
// (and, to be moved, their role as kind and that place as key).
inline constexpr int DATO_INDICE_ITEM = 4;

// The editor's current values, as the previews read them. The two readers
// throw std::invalid_argument when their widget holds no number.
struct DatosVista {
    QString nombre;       // name entry
    QString ancho_texto;  // width entry; empty stands for 210
    QString alto_texto;   // height entry; empty stands for 148
    QString fondo;        // ruta_fondo_completa; empty for none
    QString ruta_plantilla;  // the template's file, if it has one: a relative
                             // background is looked up beside it first
    std::function<long long()> leer_grupo;   // qsos_por_tarjeta
    std::function<double()> leer_espaciado;  // separacion_qsos_mm
    bool etiquetas = false;                  // imprimir_etiquetas_var
    QString posicion = QStringLiteral("arriba");  // posicion_etiqueta_var
    const CamposData* campos = nullptr;      // datos_campos
    // The fixed texts and lines, as the template's `textos` and `lineas`
    // lists (each member an object, values with their JSON type); null or
    // empty for none.
    const cards::Plantilla* textos = nullptr;
    const cards::Plantilla* lineas = nullptr;
    // The QSOs shown instead of the sample (the first card of a log), one
    // per row; null or empty for the sample.
    const cards::Grupo* qsos = nullptr;
};

// Background image scaled for the canvas, kept between redraws so that an
// unchanged file is not decoded again; also holds `imagen_fondo_vista`.
// A file counts as changed when its path, size or modification time differs.
class CacheFondoVista {
public:
    // The image stretched over a card of `destino` pixels, as the PDF draws
    // it, or a null pixmap when the file cannot be read or the card is empty.
    QPixmap fondo_sobre_tarjeta(const QString& ruta, QSize destino);

    // The scaled image the canvas shows now (null when none).
    const QPixmap& imagen_fondo_vista() const { return escalada_; }
    // How many times an image file has been decoded.
    std::size_t decodificaciones() const { return decodificaciones_; }

private:
    struct Archivo {
        QString ruta;
        qint64 bytes = -1;
        QDateTime modificado;
        friend bool operator==(const Archivo&, const Archivo&) = default;
    };
    void decodificar(const Archivo& archivo);

    // The decoded file, reduced to a few times the canvas so that a new card
    // size rescales it without decoding the file again.
    Archivo archivo_{};
    bool leido_ = false;
    QSize original_{};
    QImage reducida_{};
    // The last scaled image, for the card size it was made for.
    QSize destino_{};
    QPixmap escalada_{};
    std::size_t decodificaciones_ = 0;
};
std::shared_ptr<CacheFondoVista> crear_cache_fondo_vista();

// The canvas `lienzo_vista`, a view over its own scene. Its requested size
// (what it asks of the layout, border excluded) starts at 420 by 300.
QGraphicsView* crear_lienzo_vista(QWidget* parent);
// The size the canvas last asked for: the card's size in pixels.
QSize tamano_pedido(const QGraphicsView* canvas);

// Canvas pixels per millimetre of the card last drawn; 0 before any card.
double escala_lienzo(const QGraphicsView* canvas);

// actualizar_lienzo_vista: redraws the canvas from `datos`. When the group
// size or spacing cannot be read, the card and background stay drawn, the
// reason is written on the card (role "aviso") and the failure is thrown on
// to the caller.
void actualizar_lienzo_vista(QGraphicsView* canvas, const DatosVista& datos,
                               bool imagenes_disponibles, CacheFondoVista& cache);

// The template record as Save writes it, built from the editor's values: the
// name trimmed, 210 by 148 for empty sizes, the group size and spacing as
// read, each field's values with their JSON type, then `textos` and
// `lineas` as they are when the template has some. Throws
// std::invalid_argument when a width, height, group size or spacing is not a
// number, and cards::ErrorPlantilla for a field entry without a text name.
cards::Plantilla plantilla_del_editor(const DatosVista& datos);

// The template record the PDF preview hands to the renderer, built from the
// editor's values ("PREVIEW" for an empty name, 210 by 148 for empty sizes,
// a group size of at least 1, a spacing of 0 sent as 7.0). Throws
// std::invalid_argument when a width, height, group size or spacing is not a
// number, and cards::ErrorPlantilla for a field entry without a text name.
cards::Plantilla plantilla_de_vista(const DatosVista& datos);

// generar_pdf_vista: renders one card of sample QSOs into a temporary PDF
// and opens it. A value that is not a number ends it before any file is made,
// with an error dialog "Vista previa" that gives the reason.
void generar_pdf_vista(const DatosVista& datos, cards::Dialogos& dialogos,
                         cards::Plataforma& plataforma, bool escritor_pdf_disponible);

}  // namespace editor
