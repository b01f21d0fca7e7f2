/*
 * Keeps a template's live values beside a copy of what the last step left, and turns the
 * difference into undo steps. Edits write to valores_ and send a notice; confirmar() then compares
 * the two copies and appends a step. Undo and redo move indice_ over pasos_ and put one copy back
 * through restaurar(). guardado_ holds the step count at the last load or save, so hay_cambios()
 * needs only that number and the pending check.
 */
#include "documento_plantilla.h"

#include <stdexcept>

#include "lectura.h"
#include "reglas_editor.h"
#include "vista_previa.h"

namespace editor {

namespace {

// The side a step changed, when it changed one side only.
std::optional<Lado> lado_cambiado(const ValoresPlantilla& antes, const ValoresPlantilla& despues) {
    const bool anverso = !(antes.anverso == despues.anverso);
    const bool reverso = !(antes.reverso == despues.reverso);
    // Equal flags mean both sides changed or neither did. A step that only alters the card's width
    // gives false and false, so no side is named and undoing it leaves the shown side alone.
    if (anverso == reverso) return std::nullopt;
    return reverso ? Lado::reverso : Lado::anverso;
}

}  // namespace

void DocumentoPlantilla::mostrar_lado(Lado lado) {
    if (lado == lado_) return;
    lado_ = lado;
    avisar(CambioDocumento::lado);
}

void DocumentoPlantilla::editar_cara(const std::function<void(CaraPlantilla&)>& cambio) {
    cambio(valores_.cara(lado_));
    avisar(CambioDocumento::valores);
}

void DocumentoPlantilla::editar(const std::function<void(ValoresPlantilla&)>& cambio) {
    cambio(valores_);
    avisar(CambioDocumento::valores);
}

void DocumentoPlantilla::fijar_nombre(const QString& nombre) {
    if (nombre == nombre_) return;
    nombre_ = nombre;
    avisar(CambioDocumento::archivo);
}

std::optional<double> DocumentoPlantilla::ancho_mm() const {
    return medida_caja_mm(valores_.ancho, cards::ANCHO_DEFECTO_MM);
}

std::optional<double> DocumentoPlantilla::alto_mm() const {
    return medida_caja_mm(valores_.alto, cards::ALTO_DEFECTO_MM);
}

long long DocumentoPlantilla::grupo() const {
    return leer_entero_truncado(valores_.grupo, QString::fromUtf8(CAJA_GRUPO));
}

double DocumentoPlantilla::espaciado_mm() const {
    return leer_decimal(valores_.espaciado, QString::fromUtf8(CAJA_ESPACIADO));
}

cards::PosicionEtiqueta DocumentoPlantilla::posicion_etiquetas() const {
    // The qualifier is needed: inside this member the bare name would find the member itself, not
    // the free function with two arguments.
    return editor::posicion_etiquetas(valores_.etiquetas, valores_.posicion);
}

void DocumentoPlantilla::cargar(const QString& nombre, ValoresPlantilla valores, const QString& ruta) {
    nombre_ = nombre;
    ruta_ = ruta;
    pasos_.clear();
    indice_ = 0;
    guardado_ = 0;
    valores_ = std::move(valores);
    // With both copies equal and indice_ and guardado_ both 0, hay_cambios() is false by the time
    // the first notice goes out.
    confirmado_ = valores_;
    if (lado_ != Lado::anverso) {
        lado_ = Lado::anverso;
        avisar(CambioDocumento::lado);
    }
    avisar(CambioDocumento::restaurado);
    avisar(CambioDocumento::historial);
    avisar(CambioDocumento::archivo);
}

void DocumentoPlantilla::guardado_en(const QString& ruta, const std::optional<QString>& fondo,
                                     const std::optional<QString>& fondo_reverso) {
    bool renombrado = false;
    for (auto [nuevo, lado] : {std::pair{&fondo, Lado::anverso}, std::pair{&fondo_reverso, Lado::reverso}}) {
        if (!*nuevo || **nuevo == valores_.cara(lado).fondo) continue;
        // The same image, named from the new folder: not a change of the template.
        valores_.cara(lado).fondo = **nuevo;
        // Written to both copies, so the new name alone leaves pendiente() false and confirmar()
        // below records no step for it.
        confirmado_.cara(lado).fondo = **nuevo;
        renombrado = true;
    }
    if (renombrado) avisar(CambioDocumento::valores);
    confirmar();
    ruta_ = ruta;
    guardado_ = indice_;
    avisar(CambioDocumento::historial);
    avisar(CambioDocumento::archivo);
}

bool DocumentoPlantilla::confirmar() {
    if (!pendiente()) return false;
    pasos_.resize(indice_);
    // With five steps, saved at 5 and undone to 3, a new edit cuts pasos_ to 3. Keeping guardado_
    // at 5 would make the template look saved again after two new steps, though those steps
    // differ.
    if (guardado_ && *guardado_ > indice_) guardado_.reset();
    pasos_.push_back(Paso{confirmado_, valores_});
    ++indice_;
    confirmado_ = valores_;
    avisar(CambioDocumento::historial);
    return true;
}

void DocumentoPlantilla::empezar() {
    confirmado_ = valores_;
    pasos_.clear();
    indice_ = 0;
    guardado_ = 0;
    avisar(CambioDocumento::historial);
}

void DocumentoPlantilla::deshacer() {
    if (!puede_deshacer()) return;
    --indice_;
    // indice_ counts the steps done, so after the decrement it is the index of the step being
    // undone. restaurar() copies its values before it sends a notice.
    const Paso& paso = pasos_[indice_];
    restaurar(paso.antes, lado_cambiado(paso.antes, paso.despues));
}

void DocumentoPlantilla::rehacer() {
    if (!puede_rehacer()) return;
    ++indice_;
    const Paso& paso = pasos_[indice_ - 1];
    restaurar(paso.despues, lado_cambiado(paso.antes, paso.despues));
}

void DocumentoPlantilla::restaurar(const ValoresPlantilla& valores, std::optional<Lado> lado) {
    valores_ = valores;
    confirmado_ = valores;
    if (lado && *lado != lado_) {
        lado_ = *lado;
        avisar(CambioDocumento::lado);
    }
    avisar(CambioDocumento::restaurado);
    avisar(CambioDocumento::historial);
}

void DocumentoPlantilla::observar(std::function<void(CambioDocumento)> observador) {
    observadores_.push_back(std::move(observador));
}

void DocumentoPlantilla::avisar(CambioDocumento cambio) {
    // An observer may add observers; those wait for the next change.
    const auto observadores = observadores_;
    for (const auto& f : observadores) f(cambio);
}

DatosVista DocumentoPlantilla::datos_vista(const cards::Grupo* qsos) const {
    DatosVista d;
    d.nombre = nombre_;
    d.ancho_texto = valores_.ancho;
    d.alto_texto = valores_.alto;
    d.fondo = valores_.anverso.fondo;
    d.ruta_plantilla = ruta_;
    d.leer_grupo = [this] { return grupo(); };
    d.leer_espaciado = [this] { return espaciado_mm(); };
    d.etiquetas = valores_.etiquetas;
    d.posicion = valores_.posicion;
    // These are pointers into valores_, and the two readers above capture this document, so the
    // result must not outlive it. A box without a number throws when its reader is called, not
    // here.
    d.campos = &valores_.anverso.campos;
    d.textos = &valores_.anverso.textos;
    d.lineas = &valores_.anverso.lineas;
    if (valores_.tiene_reverso()) {
        const CaraPlantilla& r = valores_.reverso;
        d.reverso = CaraVista{r.fondo, &r.campos, &r.textos, &r.lineas,
                              valores_.reverso_leido.is_null() ? nullptr : &valores_.reverso_leido};
    }
    d.qsos = qsos;
    return d;
}

}  // namespace editor
