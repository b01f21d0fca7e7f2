#pragma once
// Fonts from files, embedded in the document: a template font that names an
// installed family or a font file, and the fallback fonts that draw what the
// chosen font lacks. Text is shaped with HarfBuzz (joining, right to left,
// combining marks) and each font is written once, after the last page, as
// a Type 0 font subset to the glyphs the document used.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/contenido.h"

struct hb_face_t;
struct hb_font_t;

namespace cards::pdf {

class Estructura;
class Salida;
class Compresor;

// A font file is read whole: a CJK collection weighs some 20 MB; a file
// larger than this is not a font anyone sets a card in.
inline constexpr std::uintmax_t FUENTE_MAX_BYTES = std::uintmax_t{64} << 20;

// A font file that is there and cannot be used. what() ends the sentence
// "La fuente «x» ...": "no es un archivo normal.", "está dañada o no es una
// fuente TrueType/OpenType.", "no se pudo leer: no hay permiso de acceso."
class FuenteInutil : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One face of a font file, loaded once per process and shared by documents
// and threads (it is never changed after loading).
class CaraFuente {
public:
    ~CaraFuente();
    // nullptr when nothing is at `ruta` or the file has no face `cara`.
    // Only a regular file is read (a pipe would wait for a writer forever),
    // up to FUENTE_MAX_BYTES, and its tables are checked before any use.
    // Throws FuenteInutil.
    static std::shared_ptr<const CaraFuente> abrir(const std::filesystem::path& ruta, unsigned cara);

    bool tiene(char32_t c) const;
    // Whether the font draws a slashed zero for CERO_CON_BARRA: a variant of
    // "0" for U+FE00 in its character map, or the OpenType feature "zero".
    bool tiene_cero_con_barra() const { return cero_con_barra_; }

    // A glyph as shaped: its id, its advance and offset in thousandths of
    // the size, and the first character of its cluster in the text.
    struct Glifo {
        std::uint32_t id = 0;
        double avance = 0;
        double desplazamiento = 0;
        std::uint32_t grupo = 0;
    };
    // The glyphs of the text, left to right as they are drawn.
    void dar_forma(std::u32string_view texto, std::vector<Glifo>& glifos) const;
    // The glyph's own advance, as the font's widths give it.
    double avance(std::uint32_t glifo) const;
    // Width of the shaped text in thousandths of the size.
    double ancho(std::u32string_view texto) const;

    hb_face_t* cara() const { return cara_; }
    const std::string& nombre_postscript() const { return nombre_; }
    // Where the face comes from, and the family and style its names give.
    const std::filesystem::path& ruta() const { return ruta_; }
    unsigned indice() const { return indice_; }
    const std::string& familia() const { return familia_; }
    const std::string& estilo() const { return estilo_; }

private:
    CaraFuente() = default;
    hb_face_t* cara_ = nullptr;
    hb_font_t* fuente_ = nullptr;
    double escala_ = 1;  // thousandths per font unit
    bool cero_con_barra_ = false;
    std::string nombre_;
    std::filesystem::path ruta_;
    unsigned indice_ = 0;
    std::string familia_;
    std::string estilo_;
};

// The face a template's font name gives: a path to a .ttf, .otf or .ttc file
// (relative ones from `carpeta`) or an installed family with an optional
// style. nullptr when nothing matches. Loaded faces are kept for the process.
// Throws FuenteInutil when the file found cannot be used.
std::shared_ptr<const CaraFuente> cara_por_nombre(std::string_view nombre, const std::filesystem::path& carpeta);

// The fallback faces in their order, those installed: the families in the
// environment variable VELCARTA_FUENTES_RESPALDO (separated by ";") when it is
// set, else a list of broad families for the system. One that cannot be
// used is left out.
const std::vector<std::shared_ptr<const CaraFuente>>& caras_respaldo();

// A face as one document uses it: the glyphs drawn and the text each stands
// for, to write its subset, widths and ToUnicode map at the end.
class FuenteDocumento {
public:
    explicit FuenteDocumento(std::shared_ptr<const CaraFuente> cara) : cara_(std::move(cara)) {}
    const CaraFuente& cara() const { return *cara_; }

    // Shapes the text and appends the glyphs to draw and their adjustments;
    // returns the width in thousandths of the size.
    double preparar(std::u32string_view texto, std::vector<Contenido::Glifo>& glifos, float& final);
    // Writes the font's objects, its Type 0 dictionary as object `numero`.
    void escribir(std::uint32_t numero, Estructura& estructura, Salida& salida, Compresor& compresor) const;

private:
    std::shared_ptr<const CaraFuente> cara_;
    std::map<std::uint32_t, std::u32string> usados_;  // glyph to its text
    std::vector<CaraFuente::Glifo> forma_;
};

}  // namespace cards::pdf
