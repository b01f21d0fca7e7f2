#pragma once
// The card renderer: groups of QSOs drawn into a PDF through a template.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogos.h"
#include "diseno_tarjeta.h"
#include "modelo_plantilla.h"
#include "plantilla.h"
#include "qso.h"

namespace cards {

// Background images read once and shared by every document of a job.
class CacheFondos;

struct OpcionesRender {
    // Settled once at start; tests switch it off.
    bool pdf_writer_available = true;
    // Called after each finished page (cards drawn so far); may be empty.
    std::function<void(std::size_t)> progreso;
    // Shared between the calls of one job; may be null.
    std::shared_ptr<CacheFondos> fondos;
    // The template's file, beside which a relative background is looked up
    // first; empty for a record made in memory.
    std::filesystem::path ruta_plantilla;
};

std::shared_ptr<CacheFondos> crear_cache_fondos();

// Draws every group as one page of the template's size and saves the
// document at ruta_pdf (replaced only once the new file is complete). Reports
// its own failures through `dialogos` ("Dependencia faltante", "Error PDF")
// and then returns false.
bool _generar_pdf_logic(const std::vector<Grupo>& qso_groups, const Perfil& perfil,
                        const std::string& ruta_pdf, Dialogos& dialogos,
                        const OpcionesRender& opciones = {});

}  // namespace cards
