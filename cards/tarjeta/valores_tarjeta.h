#pragma once
// What a field prints for one QSO: the log's own value when it has one,
// otherwise what the card works out (the band of the frequency, PSE or TNX
// QSL, the card's number, the entity of the call), then formatted as the
// template asks.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adif/qso.h"
#include "cola/banda_qso.h"
#include "entidad/entidades.h"
#include "tarjeta/diseno_tarjeta.h"

namespace cards {

// Which value a field name can be worked out as.
Derivado derivado_de(std::string_view campo_mayusculas);
// Whether that value comes from the country file.
inline bool de_entidad(Derivado d) {
    return d == Derivado::pais || d == Derivado::dxcc || d == Derivado::continente || d == Derivado::zona_cq ||
           d == Derivado::zona_itu;
}

inline constexpr std::string_view TEXTO_TNX_QSL = "TNX QSL";
inline constexpr std::string_view TEXTO_PSE_QSL = "PSE QSL";
// "TNX QSL" when the QSO's QSL_RCVD is Y, otherwise "PSE QSL".
std::string_view pse_tnx(const Qso& qso);

// Whether a card's fields print TARJETA, and whether a template's do: only
// then are the cards numbered.
bool imprime_tarjeta(const DisenoTarjeta& diseno);
bool imprime_tarjeta(const Plantilla& plantilla);

// For each group, "n/m": its number among the groups of its call sign
// (clave_indicativo of its first QSO) and how many those are.
std::vector<std::string> numerar_tarjetas(const std::vector<Grupo>& grupos);

// What a QR code's {FIELD} stands for: the log's value, or the one the card
// works out when the log has none (TARJETA aside: a code names QSOs, not
// cards). The country file is the one given, else the program's, read the
// first time a QSO needs it.
std::function<std::string(const Qso&, std::string_view)> valores_para_qr(
    std::shared_ptr<const TablaEntidades> entidades);

// What the values of one card share: its number, the country file, and
// the entity last looked up (a card's QSOs share their call).
struct ContextoValores {
    std::string_view numero_tarjeta = NUMERO_TARJETA_UNICA;
    const TablaEntidades* entidades = nullptr;
    std::string indicativo_buscado;
    std::optional<Entidad> entidad;
    bool buscada = false;
};

// The text `campo` prints for `qso` before lines and fitting, into `destino`
// (its buffer reused).
void poner_valor(const CampoDiseno& campo, const Qso& qso, ContextoValores& contexto, std::string& destino);

}  // namespace cards
