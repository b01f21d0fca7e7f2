#pragma once
// The editor's two previews: the live, scaled canvas and the PDF preview.

#include <functional>
#include <memory>

#include <QGraphicsView>
#include <QString>

#include "campos.h"
#include "dialogos.h"
#include "plataforma.h"
#include "qso.h"

namespace editor {

// The sample QSO both previews show, 18 fields.
const cards::Qso& DUMMY_QSO();

inline constexpr int MAX_CANVAS_WIDTH = 420;
inline constexpr int MAX_CANVAS_HEIGHT = 300;

// The editor's current values, as the previews read them. The two readers
// throw std::invalid_argument when their widget holds no number.
struct DatosPreview {
    QString nombre;       // name entry
    QString ancho_texto;  // width entry; empty stands for 210
    QString alto_texto;   // height entry; empty stands for 148
    QString fondo;        // full_fondo_path; empty for none
    std::function<long long()> leer_grupo;   // qso_group_size_var
    std::function<double()> leer_espaciado;  // qso_spacing_mm_var
    bool etiquetas = false;                  // imprimir_etiquetas_var
    QString posicion = QStringLiteral("arriba");  // posicion_etiqueta_var
    const CamposData* campos = nullptr;      // campos_data
};

// Background image scaled for the canvas, kept between redraws so that an
// unchanged file is not decoded again; also holds `preview_img_fondo`.
class CacheFondoPreview;
std::shared_ptr<CacheFondoPreview> crear_cache_fondo_preview();

// The canvas `preview_canvas`, a view over its own scene.
QGraphicsView* crear_preview_canvas(QWidget* parent);

// actualizar_canvas_preview: redraws the canvas from `datos`. When the group
// size or spacing cannot be read, the card and background stay drawn and the
// failure is thrown on to the caller.
void actualizar_canvas_preview(QGraphicsView* canvas, const DatosPreview& datos,
                               bool images_available, CacheFondoPreview& cache);

// generar_preview_pdf: renders one card of sample QSOs into a temporary PDF
// and opens it.
void generar_preview_pdf(const DatosPreview& datos, cards::Dialogos& dialogos,
                         cards::Plataforma& plataforma, bool pdf_writer_available);

}  // namespace editor
