#pragma once
// The editor's live, scaled canvas and the values both previews read
// (the PDF preview is in vista_pdf.h).

#include <QGraphicsView>
#include <QSize>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "adif/qso.h"
#include "cache_fondo_vista.h"
#include "campos.h"
#include "cara_plantilla.h"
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
// "valor"; "qr" for a QR code's square, moved as a field, with "modulos_qr"
// or "nota_qr" inside it), the fields' items their row under DATO_FILA_ITEM,
// and the fixed lines and texts their place in `lineas` or `textos` under
// DATO_INDICE_ITEM.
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

// One side's own items, as DatosVista's front members hold them, and the
// side's record as Load read it (null for none): Save keeps the members it had.
struct CaraVista {
    QString fondo;
    const CamposData* campos = nullptr;
    const cards::Plantilla* textos = nullptr;
    const cards::Plantilla* lineas = nullptr;
    const cards::Plantilla* leida = nullptr;
};

// The editor's current values, as the previews read them. The two readers
// throw std::invalid_argument when their widget holds no number. The
// background, fields, texts and lines are the front's; the canvas draws the
// side these members hold (see datos_de_lado).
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
    // The back side, when the template has one.
    std::optional<CaraVista> reverso{};
    // The QSOs shown instead of the sample (the first card of a log), one
    // per row; null or empty for the sample.
    const cards::Grupo* qsos = nullptr;
};

// One side of the card as a card of its own, as the canvas draws it: the
// shared values with that side's background, fields, texts and lines (a
// template without a back side has an empty one) and no back side.
DatosVista datos_de_lado(const DatosVista& datos, Lado lado);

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

}  // namespace editor
