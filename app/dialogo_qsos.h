#pragma once
// "QSOs a imprimir": the filters, the order and the table of the QSOs that
// will print, with the counts of QSOs and cards and a tick per row.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "adif/qso.h"
#include "cola/orden_qsl.h"
#include "cola/seleccion_qsl.h"
#include "dialogos.h"

class QDialog;
class QWidget;

namespace app {

// What the user chose; reopening the dialog with it shows the same choice.
struct EleccionQsos {
    cards::FiltroQsl filtro;
    cards::OrdenQsl orden = cards::OrdenQsl::indicativo;
    // "Resumen para el buró" as the last page of the single document.
    bool pagina_resumen = false;
    // Log positions the user unticked.
    std::vector<std::size_t> excluidas;
    // The QSOs that will print: log positions in print order.
    std::vector<std::size_t> indices;
};

struct ContextoDialogoQsos {
    const std::vector<cards::Qso>* qsos = nullptr;  // the log read; outlives the dialog
    long long tamano_grupo = 1;                      // QSOs per card, for the card count
    comun::Dialogos* dialogos = nullptr;             // the chooser of the calls file
    EleccionQsos inicial;
    // Called with the choice when the user accepts.
    std::function<void(const EleccionQsos&)> aceptar;
};

inline constexpr char TITULO_DIALOGO_QSOS[] = "QSOs a imprimir";

// Builds the dialog, not yet shown; it deletes itself when closed.
QDialog* crear_dialogo_qsos(QWidget* padre, const ContextoDialogoQsos& contexto);

// "1.234 QSOs · 567 tarjetas": numbers grouped by dots, as in Spain. With the
// repeat filter on, also how many it left out: "… · 12 repetidas fuera".
QString texto_cuentas(std::size_t qsos, std::size_t tarjetas, std::optional<std::size_t> repetidas_fuera = {});

}  // namespace app
