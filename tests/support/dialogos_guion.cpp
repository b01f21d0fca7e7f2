/*
 * Stands in for the real dialogs by recording each call and taking replies from a queue filled
 * beforehand. Message dialogs are only recorded, while questions, choosers and the print dialog
 * also take the front answer, which must be of their own kind. Tests therefore queue answers in
 * the order the dialogs will appear. One mutex guards both the record and the queue, so dialogs
 * may be raised from several threads.
 */
#include "dialogos_guion.h"

#include <gtest/gtest.h>

namespace pruebas {

void DialogosGuion::responder_ruta(std::optional<std::string> ruta) {
    std::lock_guard lock(mutex_);
    respuestas_.emplace_back(std::move(ruta));
}

void DialogosGuion::responder(comun::Respuesta r) {
    std::lock_guard lock(mutex_);
    respuestas_.emplace_back(r);
}

void DialogosGuion::responder_impresora(EleccionImpresora eleccion) {
    std::lock_guard lock(mutex_);
    respuestas_.emplace_back(std::move(eleccion));
}

void DialogosGuion::anotar(DialogoMostrado d) {
    // Taken on the thread that raised the dialog, replacing the empty id the callers pass.
    d.hilo = std::this_thread::get_id();
    std::lock_guard lock(mutex_);
    mostrados_.push_back(std::move(d));
}

// Nothing means the queue was empty. A queued cancel is different: it comes back as a value that
// itself holds an empty path.
std::optional<DialogosGuion::Respuestas> DialogosGuion::siguiente() {
    std::lock_guard lock(mutex_);
    if (respuestas_.empty()) return std::nullopt;
    auto r = std::move(respuestas_.front());
    respuestas_.pop_front();
    return r;
}

void DialogosGuion::error(const std::string& titulo, const std::string& texto) {
    anotar({"error", titulo, texto, {}, {}, {}, {}});
}

void DialogosGuion::aviso(const std::string& titulo, const std::string& texto) {
    anotar({"aviso", titulo, texto, {}, {}, {}, {}});
}

void DialogosGuion::info(const std::string& titulo, const std::string& texto) {
    anotar({"info", titulo, texto, {}, {}, {}, {}});
}

comun::Respuesta DialogosGuion::pregunta(const std::string& titulo, const std::string& texto) {
    anotar({"pregunta", titulo, texto, {}, {}, {}, {}});
    auto r = siguiente();
    // An answer of the wrong kind has already left the queue by now, so later dialogs see the one
    // after it.
    if (!r || !std::holds_alternative<comun::Respuesta>(*r)) {
        ADD_FAILURE() << "Pregunta no esperada: " << titulo << " / " << texto;
        return comun::Respuesta::cancelar;
    }
    return std::get<comun::Respuesta>(*r);
}

namespace {
// A template because the variant type is private to DialogosGuion: it can be deduced here but not
// named.
template <class Respuestas>
std::optional<std::string> como_ruta(std::optional<Respuestas> r, const std::string& titulo) {
    if (!r || !std::holds_alternative<std::optional<std::string>>(*r)) {
        ADD_FAILURE() << "Selector de archivo no esperado: " << titulo;
        return std::nullopt;
    }
    // May still be empty, which is the scripted cancel and no failure.
    return std::get<std::optional<std::string>>(*r);
}
}  // namespace

std::optional<std::string> DialogosGuion::abrir_archivo(const std::string& titulo,
                                                        const std::string& carpeta_inicial,
                                                        const std::vector<comun::TipoArchivo>& tipos) {
    anotar({"abrir", titulo, {}, carpeta_inicial, {}, tipos, {}});
    return como_ruta(siguiente(), titulo);
}

std::optional<std::string> DialogosGuion::guardar_archivo(const std::string& titulo,
                                                          const std::string& carpeta_inicial,
                                                          const std::string& extension_defecto,
                                                          const std::vector<comun::TipoArchivo>& tipos) {
    anotar({"guardar", titulo, {}, carpeta_inicial, extension_defecto, tipos, {}});
    return como_ruta(siguiente(), titulo);
}

std::optional<std::string> DialogosGuion::elegir_carpeta(const std::string& titulo,
                                                         const std::string& carpeta_inicial) {
    anotar({"carpeta", titulo, {}, carpeta_inicial, {}, {}, {}});
    return como_ruta(siguiente(), titulo);
}

bool DialogosGuion::elegir_impresora(QPrinter& impresora) {
    anotar({"imprimir", "Imprimir", {}, {}, {}, {}, {}});
    auto r = siguiente();
    if (!r || !std::holds_alternative<EleccionImpresora>(*r)) {
        ADD_FAILURE() << "Diálogo de impresión no esperado";
        return false;
    }
    const EleccionImpresora& eleccion = std::get<EleccionImpresora>(*r);
    // An empty function is the scripted cancel, so the printer is left untouched.
    if (!eleccion) return false;
    // Runs with the mutex released, so the function may use this object without deadlock.
    eleccion(impresora);
    return true;
}

// Returns a copy made under the lock, so the caller can read it while other threads go on
// recording.
std::vector<DialogoMostrado> DialogosGuion::mostrados() const {
    std::lock_guard lock(mutex_);
    return mostrados_;
}

std::size_t DialogosGuion::cuantos() const {
    std::lock_guard lock(mutex_);
    return mostrados_.size();
}

DialogoMostrado DialogosGuion::unico() const {
    std::lock_guard lock(mutex_);
    if (mostrados_.size() != 1) {
        ADD_FAILURE() << "Se esperaba un diálogo y se mostraron " << mostrados_.size();
        for (const auto& d : mostrados_) ADD_FAILURE() << "  " << d.tipo << ": " << d.titulo << " / " << d.texto;
        // The failure is not fatal, so the caller goes on with a blank record.
        return {};
    }
    return mostrados_.front();
}

// Forgets the dialogs shown but keeps the answers still queued.
void DialogosGuion::limpiar() {
    std::lock_guard lock(mutex_);
    mostrados_.clear();
}

std::size_t DialogosGuion::respuestas_pendientes() const {
    std::lock_guard lock(mutex_);
    return respuestas_.size();
}

}  // namespace pruebas
