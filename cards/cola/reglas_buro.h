#pragma once
// How a national bureau sorts the cards of one entity into bundles: a table
// that ships with the program (resources/reglas_buro.json) and that the user
// may extend with a file of the same name and format in the configuration
// folder, whose entries add to it or replace the shipped entry of the same
// entity. An entity the table does not list is one bundle under its main
// prefix.
//
//   {"reglas": [
//     {"entidad": "K", "regla": "area", "nota": "EE. UU.: K1 … K0"},
//     {"entidad": "EA8", "regla": "prefijo"}
//   ]}
//
// "entidad" is the entity's main prefix as the country file gives it; "nota"
// is free text for whoever edits the file.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "adif/qso.h"
#include "entidad/entidades.h"

namespace cards {

enum class TipoReglaBuro {
    prefijo,  // one bundle under the entity's main prefix: "EA8"
    area,     // one bundle per call area: the main prefix and the area digit, "K1"
};

struct ReglaBuro {
    std::string entidad;  // main prefix, "K"
    TipoReglaBuro tipo = TipoReglaBuro::prefijo;
    std::string nota;

    bool operator==(const ReglaBuro&) const = default;
};

using ReglasBuro = std::vector<ReglaBuro>;

// A rule file that cannot be read or is not one; what() is the Spanish text
// for the user, naming the file and, for a wrong entry, the entry.
class ErrorReglasBuro : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file name of both tables.
inline constexpr std::string_view ARCHIVO_REGLAS_BURO = "reglas_buro.json";

// Reads a table from the text of its file; `origen` names the file in
// messages. Throws ErrorReglasBuro.
ReglasBuro leer_reglas_buro(std::string_view texto, const std::string& origen);

// `base` with the rules of `propias` added; a rule for an entity already in
// `base` replaces it in place.
ReglasBuro combinar_reglas_buro(ReglasBuro base, const ReglasBuro& propias);

// Reads the shipped table and, when the file exists, the user's (each a
// regular file of at most 1 MiB). Throws ErrorReglasBuro.
ReglasBuro cargar_reglas_buro(const std::filesystem::path& incluidas,
                              const std::optional<std::filesystem::path>& del_usuario);

// The rule of an entity (by its main prefix); null when it has none.
const ReglaBuro* regla_de(const ReglasBuro& reglas, std::string_view entidad);

// The program's table, or as much of it as could be read.
struct ReglasBuroPrograma {
    ReglasBuro reglas;
    // Why a file was left out (the user's, or the shipped one): the bundles
    // then follow what remains. Empty when both were read.
    std::string aviso;
};

// The shipped table and the user's, as cargar_reglas_buro; a user's file that
// cannot be read is left out with an aviso, and so is a broken shipped one.
ReglasBuroPrograma elegir_reglas_buro(const std::filesystem::path& incluidas,
                                      const std::optional<std::filesystem::path>& del_usuario);

// elegir_reglas_buro() of the shipped file and the user's, read on the first
// call and shared by every later one, from any thread.
const ReglasBuroPrograma& reglas_buro_programa();

// resources/reglas_buro.json beside the program.
std::filesystem::path ruta_reglas_buro_incluidas();
// reglas_buro.json in the user's configuration folder (…/AppData/Local/velcarta
// on Windows, ~/.config/velcarta on Linux); empty where the system names none.
std::filesystem::path ruta_reglas_buro_usuario();

// A bundle for the bureau: its name and its place among the others.
struct PaqueteBuro {
    std::string nombre;   // "K1", "KH6", "EA8 Canary Islands", "Sin entidad"
    std::string prefijo;  // the entity's main prefix; empty: no entity, last
    // The call area, ordered 1 … 9 then 0 (the tenth district in the US and
    // Japan): 1 … 10; 0 for a bundle of a whole entity.
    int area = 0;

    bool operator==(const PaqueteBuro&) const = default;
};

inline constexpr std::string_view SIN_ENTIDAD = "Sin entidad";

// Bundles in order: by the entity's main prefix (byte order: "3DA" before
// "9A" before "DL" before "EA" before "EA8" before "K"), then by call area;
// "Sin entidad" last. A strict weak order on `prefijo` and `area`.
bool antes_que(const PaqueteBuro& a, const PaqueteBuro& b);

// The bundle of a route call ("Por ruta (buró)"): the entity of the call in
// `entidades`, refined by its rule; "Sin entidad" when the country file does
// not know it. Without a country file, the call's own prefix (prefijo_indicativo).
PaqueteBuro paquete_ruta(std::string_view indicativo_ruta, const TablaEntidades* entidades, const ReglasBuro& reglas);

// The bundle of a QSO by entity ("Por entidad DXCC"): the entity of the log's
// DXCC number when the country file knows it, else that of the call; named
// by main prefix and name, "EA8 Canary Islands"; "Sin entidad" with neither.
PaqueteBuro paquete_entidad(const Qso& q, const TablaEntidades* entidades);

// The bundle of an entity by entity: "EA8 Canary Islands"; "Sin entidad"
// for none.
PaqueteBuro paquete_de_entidad(const std::optional<Entidad>& entidad);

// The log's DXCC number; 0 when absent or not a number.
int dxcc_de(const Qso& q);

}  // namespace cards
