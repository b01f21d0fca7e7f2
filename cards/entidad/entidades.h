#pragma once
// The DXCC entity of a call sign, from the amateur radio country file
// (cty.dat, with the DXCC numbers of cty.csv). The table is read once and then
// looked up from any thread: every lookup is const and takes no lock.
//
// How a call is looked up (case and surrounding spaces ignored):
//   1. The whole call, slashes included, against the file's exact calls
//      ("=KC4AAA"), which carry their own zones and beat every rule below.
//   2. /MM and /AM (maritime and aeronautical mobile) have no entity.
//   3. /P, /M, /QRP, /QRPP, /LH and any other one-letter suffix are dropped,
//      and the exact calls are tried again with what is left.
//   4. A lone digit after a slash moves the call to that call area: W3LPL/5
//      is looked up as W5LPL.
//   5. Of two parts, the location (EA8/QB3W, W1AW/KH6) is looked up as a
//      prefix.
//   6. Otherwise the longest prefix of the call that the file lists, with the
//      zones and continent that prefix overrides.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cards {

struct Entidad {
    std::string prefijo;     // the entity's main prefix as the file gives it: "K", "UA9", "3D2/c"
    std::string nombre;      // as cty.dat spells it: "United States of America"
    int dxcc = 0;            // from cty.csv; 0 when not found there
    std::string continente;  // "NA", "EU", ... (after any override)
    int cq = 0;              // CQ zone (after any override)
    int itu = 0;             // ITU zone (after any override)

    bool operator==(const Entidad&) const = default;
};

// A country file that cannot be read or is not one; what() is the Spanish
// text for the user, naming the file and, for a malformed record, the line.
class ErrorEntidades : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file names, in the program's resources and in the user's folder.
inline constexpr std::string_view ARCHIVO_CTY_DAT = "cty.dat";
inline constexpr std::string_view ARCHIVO_CTY_CSV = "cty.csv";

struct TablaEntidadesPrograma;

class TablaEntidades {
public:
    // From the texts of cty.dat and (optionally) cty.csv. Entities whose main
    // prefix starts with "*" (WAE-only, not DXCC) are left out. Throws
    // ErrorEntidades naming the file (cty.dat or cty.csv) and line of a
    // malformed record.
    static TablaEntidades leer(std::string_view cty_dat, std::string_view cty_csv = {});

    std::optional<Entidad> buscar(std::string_view indicativo) const;

    // The entity of a DXCC number (as a log's DXCC field gives it), with its
    // own zones; none for 0, for a number cty.csv does not give, or when the
    // table was read without cty.csv.
    std::optional<Entidad> por_dxcc(int dxcc) const;

    // "20230502" from the file's =VERyyyymmdd entry; empty when none.
    std::string_view version() const { return version_; }

    // The number of entities read (WAE-only ones not counted).
    std::size_t entidades() const { return entidades_.size(); }

private:
    // What an alias or an exact call leads to: an entity, and the zones and
    // continent it overrides (0 and empty: the entity's own).
    struct Coincidencia {
        std::uint32_t entidad = 0;
        std::uint8_t cq = 0;
        std::uint8_t itu = 0;
        char continente[2] = {0, 0};
    };
    // Lookups take a std::string_view without building a string.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Mapa = std::unordered_map<std::string, Coincidencia, Hash, std::equal_to<>>;
    // A Bloom filter over a map's keys: most of a lookup's tries are for
    // prefixes and calls the file does not list, and this answers them from
    // a few kilobytes instead of the map's scattered nodes.
    class Filtro {
    public:
        void preparar(std::size_t claves);
        void anadir(std::string_view clave);
        bool puede_estar(std::string_view clave) const;

    private:
        std::vector<std::uint64_t> bits_;
        std::uint64_t mascara_ = 0;
    };

    static TablaEntidades leer_con_nombres(std::string_view cty_dat, const std::string& nombre_dat,
                                           std::string_view cty_csv, const std::string& nombre_csv);
    // The readers of files name them by their path.
    friend TablaEntidades cargar_tabla_entidades(const std::filesystem::path&, const std::filesystem::path&);
    friend TablaEntidadesPrograma elegir_tabla_entidades(const std::filesystem::path&, const std::filesystem::path&);

    const Coincidencia* prefijo_mas_largo(std::string_view texto) const;
    const Coincidencia* exacto(std::string_view indicativo) const;
    std::optional<Entidad> entidad(const Coincidencia* c) const;

    std::vector<Entidad> entidades_;
    Mapa prefijos_;
    Mapa exactos_;
    Filtro filtro_prefijos_;
    Filtro filtro_exactos_;
    std::size_t largo_maximo_ = 0;  // of the longest prefix
    std::string version_;
};

// Reads the two files (each a regular file of at most 16 MiB; an empty
// `cty_csv` reads none, and every DXCC number is 0). Throws ErrorEntidades
// with the file's path in the text.
TablaEntidades cargar_tabla_entidades(const std::filesystem::path& cty_dat, const std::filesystem::path& cty_csv);

// The table the program uses, or why there is none.
struct TablaEntidadesPrograma {
    std::shared_ptr<const TablaEntidades> tabla;  // null when no country file could be read
    std::string motivo;                           // why not, in Spanish; empty with a table
    // A user's file that could not be read, when the shipped one was used
    // instead: "No se usa el archivo de países …: …"; empty otherwise.
    std::string aviso;
    std::filesystem::path cty_dat;  // the file the table comes from
};

// cty.dat (with cty.csv) of `carpeta_usuario` when it is there and its
// version is not older than the one of `carpeta_incluida` (a user's file
// without a version wins too); otherwise those of `carpeta_incluida`. A
// user's cty.dat without a cty.csv beside it takes the shipped cty.csv.
TablaEntidadesPrograma elegir_tabla_entidades(const std::filesystem::path& carpeta_usuario,
                                              const std::filesystem::path& carpeta_incluida);

// The program's table: elegir_tabla_entidades() of the user's configuration
// folder (…/AppData/Local/velcarta on Windows, ~/.config/velcarta on Linux)
// and the shipped resources/ folder, read on the first call and shared by
// every later one, from any thread.
const TablaEntidadesPrograma& tabla_entidades_programa();

// The user's configuration folder where a newer country file may be put.
std::filesystem::path carpeta_entidades_usuario();

// The resources/ folder that ships cty.dat and cty.csv with the program.
std::filesystem::path carpeta_entidades_incluidas();

}  // namespace cards
