#pragma once
// The template's QR code: a member of `campos` named QR (in any case), printed
// once on each card that has QSOs, never as text. Its members:
//   "x_mm", "y_mm"  its top-left corner, mm from the card's left and top edges
//                   (required);
//   "lado_mm"       its side, quiet zone included (default 20);
//   "correccion"    "L", "M", "Q" or "H" (default "M");
//   "contenido"     one line per QSO of the card, lines joined by "\n", each
//                   with its {FIELD}s filled from that QSO (default
//                   CONTENIDO_QR_DEFECTO).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adif/qso.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/plantilla.h"
#include "qr/codigo_qr.h"

namespace cards {

inline constexpr std::string_view NOMBRE_CAMPO_QR = CAMPO_QR;
inline constexpr std::string_view CLAVE_QR_CONTENIDO = "contenido";
inline constexpr std::string_view CLAVE_QR_LADO = "lado_mm";
inline constexpr std::string_view CLAVE_QR_CORRECCION = "correccion";
inline constexpr std::string_view CONTENIDO_QR_DEFECTO = "{CALL} {QSO_DATE} {TIME_ON} {BAND} {MODE} {RST_SENT}";
inline constexpr double LADO_QR_DEFECTO_MM = 20.0;
inline constexpr CorreccionQr CORRECCION_QR_DEFECTO = CorreccionQr::M;
// The smallest module printed: a 300 dpi printer gives it three dots, and a
// phone held at reading distance still tells such modules apart; finer ones
// run together in the ink and the code no longer reads.
inline constexpr double MODULO_QR_MINIMO_MM = 0.25;

// The title a content that does not fit is shown under.
inline constexpr std::string_view TITULO_ERROR_PLANTILLA = "Error de plantilla";

// A card whose code cannot hold its content at the template's side and
// correction; what() names the field, the card and the values.
class ErrorCabidaQr : public ErrorPlantilla {
public:
    using ErrorPlantilla::ErrorPlantilla;
};

// Whether a member of `campos` is the QR code: its key is QR in any case.
bool es_campo_qr(std::string_view clave);

struct CampoQr {
    std::string clave;  // as the template writes it, for messages
    Cara cara = Cara::anverso;  // the side it prints on, for messages
    double x_mm = 0;
    double y_mm = 0;
    double lado_mm = LADO_QR_DEFECTO_MM;
    CorreccionQr correccion = CORRECCION_QR_DEFECTO;
    std::string contenido{CONTENIDO_QR_DEFECTO};
};

// A QR member of `campos` on a card `alto_mm` high: x_mm and y_mm required
// numbers that stay finite in points, lado_mm a number above 0, correccion one
// of the four letters, contenido a text. Throws ErrorPlantilla naming the key,
// position first, in the order of the list above; the back's keys as
// "reverso.campos.QR.lado_mm".
CampoQr leer_campo_qr(const std::string& clave, const Plantilla& colocacion, double alto_mm,
                      Cara cara = Cara::anverso);
// Every QR member of one side's `campos`, in template order; nothing for a
// back the template does not have.
std::vector<CampoQr> leer_campos_qr(const PlantillaTarjeta& plantilla, Cara cara = Cara::anverso);

// A QSO's value for a field of the content, by its upper-case name.
using ValorCampoQr = std::function<std::string(const Qso& qso, std::string_view campo)>;
// The value as the log holds it.
std::string valor_en_log(const Qso& qso, std::string_view campo);

// One QSO's line: each "{NAME}" replaced by the value of the field NAME (its
// name upper-cased; empty when the QSO lacks it), text outside braces and an
// unclosed "{" copied as they are. An empty `valor` reads the log's value.
std::string rellenar_linea_qr(std::string_view plantilla, const Qso& qso, const ValorCampoQr& valor = {});
// The card's content: a line per QSO, joined by "\n".
std::string contenido_qr(const CampoQr& campo, const Grupo& grupo, const ValorCampoQr& valor = {});

// The side of one module in mm: the side less the quiet zone on both sides.
double modulo_qr_mm(const CampoQr& campo, const MatrizQr& matriz);

// A dark run of the code placed on the card, in mm from the card's top-left
// corner: what the PDF and the editor's canvas each draw, scaled.
struct RectanguloQr {
    double x = 0, y = 0, ancho = 0, alto = 0;
};
std::vector<RectanguloQr> rectangulos_qr(const CampoQr& campo, const MatrizQr& matriz);

// The card's code for a content already filled in; nothing for an empty
// content (the card prints no code). Throws ErrorCabidaQr, naming the card by
// `tarjeta` (its call), when no code holds the content or its modules would
// be smaller than MODULO_QR_MINIMO_MM.
std::optional<MatrizQr> matriz_qr(const CampoQr& campo, std::string_view contenido, std::string_view tarjeta);
// The same check for one card, throwing ErrorCabidaQr.
void comprobar_qr(const CampoQr& campo, const Grupo& grupo, const ValorCampoQr& valor = {});
// Every QR member of the template, front then back, against every card,
// before any is drawn:
// throws ErrorPlantilla for a member that cannot be read and ErrorCabidaQr
// for the first card whose content does not fit.
void comprobar_qr_grupos(const Plantilla& plantilla, const std::vector<Grupo>& grupos,
                         const ValorCampoQr& valor = {});

}  // namespace cards
