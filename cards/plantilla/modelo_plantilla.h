#pragma once
// The template record read into typed values. The record (`Plantilla`) stays
// what is saved; each reader of it (the card renderer, the editor's Load and
// previews, the job) takes from here the defaults and requirements of the
// keys it uses, and the messages that name the key.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plantilla/cara.h"
#include "plantilla/opciones_campo.h"
#include "plantilla/plantilla.h"

namespace cards {

// What a reader assumes for a key the record lacks.
inline constexpr double ANCHO_DEFECTO_MM = 210.0;
inline constexpr double ALTO_DEFECTO_MM = 148.0;
inline constexpr double ESPACIADO_DEFECTO_MM = 7.0;
inline constexpr std::string_view FUENTE_DEFECTO = "Helvetica";
inline constexpr long long TAMANO_DEFECTO = 10;
inline constexpr long long GRUPO_DEFECTO = 1;
inline constexpr std::string_view POSICION_DEFECTO = "arriba";
inline constexpr std::string_view POSICION_ARRIBA = "arriba";
inline constexpr std::string_view POSICION_IZQUIERDA = "izquierda";
inline constexpr double GROSOR_DEFECTO_PT = 0.5;

// An ADIF field the editor offers, with the label printed before the colon.
struct EtiquetaAdif {
    std::string_view campo;
    std::string_view etiqueta;
};
// The label table, in label order.
extern const std::array<EtiquetaAdif, 18> ETIQUETAS_ADIF;
// The eighteen fields the editor offers for adding, in offer order.
extern const std::array<std::string_view, 18> CAMPOS_OFRECIDOS;
// The label of an upper-case field name ("QSL" for PSE_TNX, "Tarjeta" for
// TARJETA); the name itself when it has none.
std::string_view etiqueta_de(std::string_view campo);
// Every field of the ADIF 3.1 field list, in alphabetical order.
extern const std::vector<std::string_view> CAMPOS_ADIF_31;
// Names that are no ADIF field, filled by the card itself: "PSE QSL" or
// "TNX QSL", the card's number among its call's cards, the QR code.
inline constexpr std::string_view CAMPO_PSE_TNX = "PSE_TNX";
inline constexpr std::string_view CAMPO_TARJETA = "TARJETA";
inline constexpr std::string_view CAMPO_QR = "QR";
inline constexpr std::array<std::string_view, 3> CAMPOS_PROPIOS = {CAMPO_PSE_TNX, CAMPO_TARJETA, CAMPO_QR};
// What the editor offers for adding: the eighteen offered fields in offer
// order, the card's own names, then every other field of the ADIF 3.1 list
// in alphabetical order.
std::vector<std::string_view> campos_para_anadir();

// The names of the editor's font list, in offer order: the fourteen standard
// PDF fonts, then the installed families given (familias_instaladas()), in
// their order, less any that repeats a standard name.
std::vector<std::string> fuentes_ofrecidas(const std::vector<std::string>& instaladas);

// Where labels go: above the value, to its left, or nowhere (labels off, or a
// position that is neither word).
enum class PosicionEtiqueta { ninguna, arriba, izquierda };

// One member of `campos` as the card renderer and the previews use it.
struct CampoPlantilla {
    std::string nombre;  // upper case, as QSO fields are looked up
    double x_mm = 0;
    double y_mm = 0;
    std::string fuente{FUENTE_DEFECTO};
    double tamano = static_cast<double>(TAMANO_DEFECTO);
    OpcionesCampo opciones;
};

// One member of `textos`: a text printed as it is on every card, black.
struct TextoFijo {
    std::string texto;
    double x_mm = 0;
    double y_mm = 0;  // baseline, as for fields
    std::string fuente{FUENTE_DEFECTO};
    double tamano = static_cast<double>(TAMANO_DEFECTO);
};

// One member of `lineas`: a black straight line on every card.
struct LineaFija {
    double x1_mm = 0;
    double y1_mm = 0;
    double x2_mm = 0;
    double y2_mm = 0;
    double grosor_pt = GROSOR_DEFECTO_PT;
};

// What one side of the card prints: the front's members are the template's
// own, the back's those inside `reverso`.
struct CaraPlantilla {
    std::string fondo;  // as the template gives it; empty for none
    // An object inside the record read; an empty one for a back without.
    const Plantilla* campos = nullptr;
    std::vector<TextoFijo> textos;
    std::vector<LineaFija> lineas;
};

// The keys the card renderer uses, minus the fields. The front side is the
// base; size, spacing and labels are the whole card's, both sides alike.
struct PlantillaTarjeta : CaraPlantilla {
    double ancho_mm = 0;
    double alto_mm = 0;
    double espaciado_mm = ESPACIADO_DEFECTO_MM;
    PosicionEtiqueta etiquetas = PosicionEtiqueta::ninguna;
    std::optional<CaraPlantilla> reverso;  // none: the card has one side

    // The side asked for; the back only when there is one.
    const CaraPlantilla& cara(Cara c) const { return c == Cara::reverso ? *reverso : *this; }
};

// The renderer's reading of the record: `tamaño_mm` two numbers, spacing a
// number (default 7.0), `campos` an object, `fondo` a text or null, labels by
// truthiness and position, then `textos` and `lineas` when present (see
// leer_textos and leer_lineas), then `reverso` when present: an object whose
// `fondo`, `campos`, `textos` and `lineas` are read as the front's, each
// optional. Throws ErrorPlantilla naming the key ("reverso.campos").
PlantillaTarjeta leer_plantilla_tarjeta(const Plantilla& plantilla);
// Whether the record has a back side, a member `reverso`; whether it can be
// read is leer_plantilla_tarjeta's to say.
bool tiene_reverso(const Plantilla& plantilla);
// The place of a member of `campos` on a card `alto_mm` high: x_mm and y_mm
// required numbers that stay finite in points. Throws ErrorPlantilla naming
// the field.
struct PosicionCampo {
    double x_mm = 0;
    double y_mm = 0;
};
PosicionCampo leer_posicion_campo(const std::string& clave, const Plantilla& colocacion, double alto_mm,
                                  Cara cara = Cara::anverso);
// One member of `campos` on a card `alto_mm` high: x_mm and y_mm required
// numbers that stay finite in points, font a text (default Helvetica), size a
// whole number (default 10), then its options (leer_opciones_campo). Throws
// ErrorPlantilla naming the field, position first, then font and size.
CampoPlantilla leer_campo(const std::string& clave, const Plantilla& colocacion, double alto_mm,
                          Cara cara = Cara::anverso);

// `textos` of `plantilla` (the template, or its `reverso` for the back),
// absent or a list of objects: `texto` a text, `x_mm` and `y_mm` required
// numbers that stay finite in points, `font` a text (default Helvetica),
// `size` a whole number (default 10). Throws ErrorPlantilla naming the key
// ("textos[2].x_mm", "reverso.textos[2].x_mm").
std::vector<TextoFijo> leer_textos(const Plantilla& plantilla, double alto_mm, Cara cara = Cara::anverso);
// `lineas`, absent or a list of objects: the four ends required numbers that
// stay finite in points, `grosor_pt` a number above 0 (default 0.5). Throws
// ErrorPlantilla naming the key.
std::vector<LineaFija> leer_lineas(const Plantilla& plantilla, double alto_mm, Cara cara = Cara::anverso);

// The job's reading: `qso_group_size`, default 1, cut toward zero.
long long leer_grupo(const Plantilla& plantilla);

// The background's file: a relative path is looked up beside the template
// (when its path is known) and then in the current folder. The path as given
// when it is found in neither, and nothing for an empty `fondo`.
std::optional<std::filesystem::path> resolver_fondo(std::string_view fondo,
                                                    const std::filesystem::path& ruta_plantilla = {});
// Whether `fondo` is set but names no regular file that can be opened,
// wherever it is looked up.
bool fondo_falta(std::string_view fondo, const std::filesystem::path& ruta_plantilla = {});
// The record's `fondo`, as the template gives it, when it is set and cannot be
// found or read; nothing when there is none or it is there. For the one
// warning the job and the batch command give. The back's `fondo` is looked
// at after the front's.
std::optional<std::string> fondo_no_encontrado(const Plantilla& plantilla,
                                               const std::filesystem::path& ruta_plantilla = {});

}  // namespace cards
