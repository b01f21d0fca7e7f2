#pragma once
// What the core reported, gathered in order for the tests to look at: the
// message that stopped a job's preparation, the messages of a job, the
// failure of a document.

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "tarjeta/dibujo_tarjetas.h"
#include "trabajo/mensaje.h"
#include "trabajo/resultado_trabajo.h"
#include "trabajo/trabajo.h"

namespace pruebas {

class MensajesVistos {
public:
    void anotar(const cards::Mensaje& m) { vistos_.push_back(m); }
    void anotar(const std::vector<cards::Mensaje>& ms) { vistos_.insert(vistos_.end(), ms.begin(), ms.end()); }

    const std::vector<cards::Mensaje>& mostrados() const { return vistos_; }
    std::size_t cuantos() const { return vistos_.size(); }
    // The one message reported; fails the test when there were none or several.
    cards::Mensaje unico() const {
        EXPECT_EQ(vistos_.size(), 1u);
        return vistos_.empty() ? cards::Mensaje{} : vistos_.front();
    }
    void limpiar() { vistos_.clear(); }

private:
    std::vector<cards::Mensaje> vistos_;
};

// The job prepared, or nothing with the message that stopped it noted.
inline std::optional<cards::TrabajoPdf> preparado(cards::TrabajoPreparado r, MensajesVistos& vistos) {
    if (const auto* m = std::get_if<cards::Mensaje>(&r)) {
        vistos.anotar(*m);
        return std::nullopt;
    }
    return std::move(std::get<cards::TrabajoPdf>(r));
}

// The job's result, its messages noted.
inline cards::ResultadoTrabajo generado(cards::ResultadoTrabajo r, MensajesVistos& vistos) {
    vistos.anotar(r.mensajes);
    return r;
}

// Whether the document was made; its failure is noted as an error message.
inline bool dibujado(const std::optional<cards::FalloDibujo>& fallo, MensajesVistos& vistos) {
    if (fallo) vistos.anotar(cards::Mensaje{cards::TipoMensaje::error, fallo->titulo, fallo->texto});
    return !fallo;
}

}  // namespace pruebas
