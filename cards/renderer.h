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
#include "plantilla.h"
#include "qso.h"

namespace cards {

inline constexpr double MM_A_PT = 2.8346456693;

double mm_to_pt(double mm_val);

// ADIF field name to the label printed before the colon, in table order.
struct EtiquetaAdif {
    std::string_view campo;
    std::string_view etiqueta;
};
extern const std::array<EtiquetaAdif, 18> ETIQUETAS_ADIF;
// The label of an upper-case field name; the name itself when it has none.
std::string_view etiqueta_de(std::string_view campo);

// "20250101" gives "01/01/2025"; anything but eight digits is returned as is.
std::string formatear_fecha(std::string_view yyyymmdd);
// "1030" and "103045" give "10:30"; text not starting with four digits as is.
std::string formatear_hora(std::string_view hhmm_or_hhmmss);

// Background images read once and shared by every document of a job.
class CacheFondos;

struct OpcionesRender {
    // Settled once at start; tests switch it off.
    bool pdf_writer_available = true;
    // Called after each finished page (cards drawn so far); may be empty.
    std::function<void(std::size_t)> progreso;
    // Shared between the calls of one job; may be null.
    std::shared_ptr<CacheFondos> fondos;
    // Called once for each character of a QSO's values that no font can
    // show (it prints as "?"); may be empty. The document is still made.
    std::function<void(const Qso& qso, char32_t caracter)> sin_glifo;
    // The template file; a font file it names by a relative path is looked
    // for in its folder. May be empty.
    std::filesystem::path ruta_plantilla;
};

std::shared_ptr<CacheFondos> crear_cache_fondos();

// The warning for a character no font can show, naming the QSO (call, date
// and time) and the character: «Ж» (U+0416).
std::string aviso_sin_glifo(const Qso& qso, char32_t caracter);

// Draws every group as one page of the template's size and saves the
// document at ruta_pdf (replaced only once the new file is complete). Reports
// its own failures through `dialogos` ("Dependencia faltante", "Error PDF")
// and then returns false.
bool _generar_pdf_logic(const std::vector<Grupo>& qso_groups, const Perfil& perfil,
                        const std::string& ruta_pdf, Dialogos& dialogos,
                        const OpcionesRender& opciones = {});

}  // namespace cards
