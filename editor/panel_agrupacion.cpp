/*
 * Fills the grouping card with a box for the group size and one for the spacing, and ties both to
 * the document's values. Typed text goes from the box to the document through enlazar_caja and
 * comes back through its observer, while the arrows skip the text and write the document first.
 * Reading and limiting the number is left to the rules in reglas_editor.
 */
#include "paneles_editor.h"

#include <functional>

#include <QAbstractSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

#include "estado_editor.h"
#include "piezas_formulario.h"
#include "reglas_editor.h"

namespace editor {

namespace {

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
    // Both arrows stay enabled at the limits, because paso_caja_grupo does the clamping: at "10" a
    // step up gives "10" again.
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

}  // namespace

void construir_agrupacion(EstadoEditor& e, QGroupBox* frame) {
    auto* g = rejilla_de_tarjeta(frame);
    auto* caja = new CajaGrupo(frame);
    caja->setObjectName(QStringLiteral("qso_group_size_spin"));
    caja->campo()->setText(e.documento.valores().grupo);
    caja->setFixedWidth(ancho_caracteres(caja, 8) + 16);  // and the arrows
    g->addWidget(new QLabel(QStringLiteral("Nº de QSOs por QSL:"), frame), 0, 0);
    g->addWidget(caja, 0, 1, Qt::AlignLeft);

    auto* espaciado = new QLineEdit(e.documento.valores().espaciado, frame);
    espaciado->setObjectName(QStringLiteral("qso_spacing_entry"));
    espaciado->setFixedWidth(ancho_caracteres(espaciado, 10));
    g->addWidget(new QLabel(QStringLiteral("Espaciado QSO (mm):"), frame), 1, 0);
    g->addWidget(espaciado, 1, 1, Qt::AlignLeft);

    enlazar_caja(e, caja->campo(), &ValoresPlantilla::grupo);
    enlazar_caja(e, espaciado, &ValoresPlantilla::espaciado);
    // The arrows write the value, then run their own command.
    caja->al_pasar = [&e](int pasos) {
        if (e.destruyendo) return;
        // The step starts from the document's text, not from a number kept in the widget: "2.5"
        // and one step up make 3.5, written as "4".
        const QString nuevo = paso_caja_grupo(e.documento.valores().grupo, pasos);
        e.documento.editar([&](ValoresPlantilla& v) { v.grupo = nuevo; });
        e.set_changed_and_refresh();
    };
    confirmar_al_salir(e, espaciado);
    confirmar_al_salir(e, caja->campo());
    validar_al_teclear(espaciado, espaciado, REGLA_ESPACIADO);
    // The red frame goes on the whole spin box, not on its inner line edit. CajaGrupo has no
    // Q_OBJECT, so className() gives QAbstractSpinBox, which the style sheet can match.
    validar_al_teclear(caja->campo(), caja, REGLA_GRUPO);
}

}  // namespace editor
