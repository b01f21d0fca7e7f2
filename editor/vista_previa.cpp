#include "vista_previa.h"

// Filled in with the preview.
namespace editor {
class CacheFondoPreview {};
std::shared_ptr<CacheFondoPreview> crear_cache_fondo_preview() { return std::make_shared<CacheFondoPreview>(); }
const cards::Qso& DUMMY_QSO() { static const cards::Qso q; return q; }
QGraphicsView* crear_preview_canvas(QWidget* parent) {
    auto* v = new QGraphicsView(parent);
    v->setObjectName(QStringLiteral("preview_canvas"));
    v->setScene(new QGraphicsScene(v));
    return v;
}
void actualizar_canvas_preview(QGraphicsView*, const DatosPreview&, bool, CacheFondoPreview&) {}
void generar_preview_pdf(const DatosPreview&, cards::Dialogos&, cards::Plataforma&, bool) {}
}  // namespace editor
