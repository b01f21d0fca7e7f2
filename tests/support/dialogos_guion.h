#pragma once
// Scripted dialogs for tests: records every dialog shown and answers the
// choosers and questions from a queue. A chooser or question that arrives with
// no answer queued fails the test instead of hanging.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "dialogos.h"

namespace pruebas {

struct DialogoMostrado {
    std::string tipo;  // "error", "aviso", "info", "pregunta", "abrir", "guardar", "carpeta", "imprimir"
    std::string titulo;
    std::string texto;            // message dialogs
    std::string carpeta_inicial;  // choosers
    std::string extension;        // save dialog
    std::vector<comun::TipoArchivo> tipos;
    std::thread::id hilo;
};

class DialogosGuion : public comun::Dialogos {
public:
    // Answers, consumed in order by the choosers (a path, or nullopt for
    // cancel) and by questions.
    void responder_ruta(std::optional<std::string> ruta);
    void responder(comun::Respuesta r);
    // The print dialog's answer: what the user sets on the printer before
    // "Imprimir" (impresion_guion.h prints into a PDF file); empty: cancel.
    using EleccionImpresora = std::function<void(QPrinter&)>;
    void responder_impresora(EleccionImpresora eleccion);

    void error(const std::string& titulo, const std::string& texto) override;
    void aviso(const std::string& titulo, const std::string& texto) override;
    void info(const std::string& titulo, const std::string& texto) override;
    comun::Respuesta pregunta(const std::string& titulo, const std::string& texto) override;
    std::optional<std::string> abrir_archivo(const std::string& titulo,
                                             const std::string& carpeta_inicial,
                                             const std::vector<comun::TipoArchivo>& tipos) override;
    std::optional<std::string> guardar_archivo(const std::string& titulo,
                                               const std::string& carpeta_inicial,
                                               const std::string& extension_defecto,
                                               const std::vector<comun::TipoArchivo>& tipos) override;
    std::optional<std::string> elegir_carpeta(const std::string& titulo,
                                              const std::string& carpeta_inicial) override;
    bool elegir_impresora(QPrinter& impresora) override;

    std::vector<DialogoMostrado> mostrados() const;
    std::size_t cuantos() const;
    // The one dialog shown; fails the test when there were none or several.
    DialogoMostrado unico() const;
    void limpiar();
    std::size_t respuestas_pendientes() const;

private:
    using Respuestas = std::variant<std::optional<std::string>, comun::Respuesta, EleccionImpresora>;
    void anotar(DialogoMostrado d);
    std::optional<Respuestas> siguiente();

    mutable std::mutex mutex_;
    std::vector<DialogoMostrado> mostrados_;
    std::deque<Respuestas> respuestas_;
};

}  // namespace pruebas
