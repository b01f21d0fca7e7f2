#pragma once
// The order cards are printed in, and the bundles it makes for the bureau.
// Ordering works on the cards agrupar_qsos made, so one call's QSOs share cards
// exactly as without it; only the sequence of the cards changes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adif/qso.h"
#include "cola/reglas_buro.h"
#include "entidad/entidades.h"

namespace cards {

enum class OrdenQsl {
    indicativo,  // by call, as agrupar_qsos leaves them
    ruta,        // by the route call's bundle (paquete_ruta), then by route call
    dxcc,        // by entity (paquete_entidad), then by call
};

// The key QSOs are grouped into cards and sorted by call with: CALL in upper
// case (Unicode), as written. Not trimmed: a value with blanks is what the log
// holds, and a blank call stays a call of its own rather than joining the
// QSOs without one. agrupar_qsos, the card counts and the dialog's order all
// use it, so they always agree.
std::string clave_indicativo(const Qso& q);

// The orders as the batch command and the dialog name them.
struct ModoOrden {
    OrdenQsl orden;
    std::string_view nombre;    // "--orden" value
    std::string_view etiqueta;  // shown in the dialog
};
inline constexpr ModoOrden MODOS_ORDEN[] = {
    {OrdenQsl::indicativo, "indicativo", "Por indicativo"},
    {OrdenQsl::ruta, "ruta", "Por ruta (buró)"},
    {OrdenQsl::dxcc, "dxcc", "Por entidad DXCC"},
};
std::optional<OrdenQsl> orden_por_nombre(std::string_view nombre);

// The prefix of a call: its characters up to and including the first digit
// that follows a letter ("DL1" for DL1XX, "9A1" for 9A1AA, "3DA0" for 3DA0X);
// a portable prefix written before the call is itself the prefix ("EA8/" for
// EA8/QB3W); upper case. A call without such a digit is its own prefix.
// Bundles of cards in call order, and of the bureau without a country file.
std::string prefijo_indicativo(std::string_view indicativo);

// What the bureau's bundles are made from: the country file and the bureau's
// rules (cola/reglas_buro.h).
struct CriterioBuro {
    const TablaEntidades* entidades = nullptr;  // null: by the call's prefix, no entities
    const ReglasBuro* reglas = nullptr;         // null: no rules, a bundle per entity
};
// The program's: tabla_entidades_programa() and reglas_buro_programa(), read
// on the first call.
CriterioBuro criterio_buro_programa();
// Why the program's bundles may not be what the user expects (a country file
// or a rule file that could not be read), one text each; none when all is well.
std::vector<std::string> avisos_buro_programa();

// Where a card goes: QSL_VIA when present (the manager), else CALL; upper case.
std::string indicativo_ruta(const Qso& q);

// A bundle: consecutive cards of one prefix (or entity), in print order.
struct Paquete {
    std::string nombre;  // "K1", "EA8", "EA8 Canary Islands", "Sin entidad"
    std::size_t tarjetas = 0;
};

// Puts the cards in the chosen order (stable: equal keys keep the order
// agrupar_qsos gave) and returns the bundles in print order, each bundle's
// cards together, the bundles as antes_que orders them. A card is placed by
// its first QSO. OrdenQsl::indicativo leaves the cards as they are and counts
// bundles by the prefix of their call. `criterio` null: the program's, read
// only when the order needs it. `de_donde`, when given, receives for each
// card in its new place the place it had.
std::vector<Paquete> ordenar_grupos(std::vector<Grupo>& grupos, OrdenQsl orden,
                                    const CriterioBuro* criterio = nullptr,
                                    std::vector<std::size_t>* de_donde = nullptr);

// The same order for single QSOs, as a list of positions in `qsos` (for
// showing what will print before grouping): by bundle, then by route call
// (ruta), then by call.
void ordenar_indices(const std::vector<Qso>& qsos, std::vector<std::size_t>& indices,
                     OrdenQsl orden, const CriterioBuro* criterio = nullptr);

// Cards the QSOs at `indices` make with group_size QSOs per card at most.
std::size_t contar_tarjetas(const std::vector<Qso>& qsos, const std::vector<std::size_t>& indices,
                            long long group_size);

// The bundle summary for the screen and stderr, a line per bundle:
//   Resumen para el buró (3 tarjetas en 2 paquetes):
//     DL   2 tarjetas
//     EA8  1 tarjeta
inline constexpr const char* TITULO_RESUMEN = "Resumen para el buró";
std::string resumen_texto(const std::vector<Paquete>& paquetes);

}  // namespace cards
