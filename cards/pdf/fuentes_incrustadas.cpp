/*
 * Turns a template's font name into a loaded face, shapes text with it, and writes the glyphs a
 * document used into its PDF. cara_por_nombre finds the file and CaraFuente::abrir checks and
 * loads it; caras_respaldo goes the same way for the fallback names. Faces are immutable and sit
 * in a process-wide cache behind a mutex, while the shaping buffers belong to one thread each.
 * FuenteDocumento is the changing, per-document side: preparar records glyphs and their text in
 * usados_, and escribir reads that record for the subset, widths and ToUnicode map, so it has to
 * run after the last preparar.
 */
#include "pdf/fuentes_incrustadas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <mutex>

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <QByteArray>
#include <QFile>

#include "pdf/compresor.h"
#include "pdf/error_pdf.h"
#include "pdf/estructura.h"
#include "pdf/fuentes_sistema.h"
#include "pdf/salida.h"
#include "pdf/sintaxis.h"
#include "pdf/tablas_fuente.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/error_sistema.h"
#include "sistema/plataforma.h"
#include "sistema/rutas_qt.h"
#include "sistema/texto.h"

namespace cards::pdf {

namespace {

constexpr const char* FUENTE_DANADA = "está dañada o no es una fuente TrueType/OpenType.";

// OpenType's "zero": the slashed zero.
constexpr hb_tag_t RASGO_CERO = HB_TAG('z', 'e', 'r', 'o');

// Whether the font's substitutions offer a feature.
bool tiene_rasgo(hb_face_t* cara, hb_tag_t rasgo) {
    // Asked with a null count, HarfBuzz returns the total number of feature tags; the second call
    // fills the vector and sets n to what it wrote. The search stops at n for that reason. A font
    // without a GSUB table gives zero tags and the answer is false.
    unsigned n = hb_ot_layout_table_get_feature_tags(cara, HB_OT_TAG_GSUB, 0, nullptr, nullptr);
    std::vector<hb_tag_t> rasgos(n);
    hb_ot_layout_table_get_feature_tags(cara, HB_OT_TAG_GSUB, 0, &n, rasgos.data());
    return std::find(rasgos.begin(), rasgos.begin() + n, rasgo) != rasgos.begin() + n;
}

// Broad families, in the order they are tried for a character the chosen
// font lacks.
#ifdef _WIN32
constexpr std::string_view RESPALDO_SISTEMA[] = {"Segoe UI",       "Arial",        "Microsoft YaHei", "Meiryo",
                                                 "Malgun Gothic",  "Nirmala UI",   "Leelawadee UI",   "Segoe UI Symbol"};
#else
constexpr std::string_view RESPALDO_SISTEMA[] = {"DejaVu Sans",      "Noto Sans",        "Noto Sans CJK JP",
                                                 "Noto Sans Arabic", "Noto Sans Hebrew", "Noto Sans Devanagari",
                                                 "Noto Sans Thai",   "Noto Sans Symbols"};
#endif

// Guards the cache of loaded faces in cara_por_nombre. It is not held while a font is searched for
// or read, so a slow file does not hold up threads that ask for a face already loaded.
std::mutex& cerrojo() {
    static std::mutex m;
    return m;
}

bool es_archivo_fuente(std::string_view nombre) {
    // Five characters is the shortest name with something before the extension: "a.ttf" passes,
    // ".ttf" alone does not and is then looked up as a family. The extension may be in capitals.
    if (nombre.size() < 5) return false;
    std::string ext(nombre.substr(nombre.size() - 4));
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

std::string leer_nombre(hb_face_t* cara, hb_ot_name_id_t id) {
    // n goes in as the buffer's size and comes out as the bytes written, without the terminator. A
    // longer name is cut to what fits in 127 bytes. A name the font does not have gives an empty
    // string, which abrir uses to choose between name pairs.
    char buf[128];
    unsigned n = sizeof buf;
    if (hb_ot_name_get_utf8(cara, id, HB_LANGUAGE_INVALID, &n, buf) == 0) return {};
    return std::string(buf, n);
}

// A PDF name holds the PostScript name's letters, digits and a few signs.
std::string nombre_pdf(std::string_view s) {
    // Dropping the other characters means the result can go after a "/" in a dictionary without
    // escapes: "Mi Fuente (1)" becomes "MiFuente1". A name with nothing left gets a fixed one,
    // since an empty BaseFont would name no font.
    std::string r;
    for (unsigned char ch : s)
        if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '-' ||
            ch == '_' || ch == '.')
            r += static_cast<char>(ch);
    return r.empty() ? std::string("Fuente") : r;
}

unsigned leer_u16(const char* p) {
    return (static_cast<unsigned>(static_cast<unsigned char>(p[0])) << 8) | static_cast<unsigned char>(p[1]);
}
int leer_s16(const char* p) { return static_cast<std::int16_t>(leer_u16(p)); }

void anadir_utf16(std::string& c, std::u32string_view texto) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    const auto unidad = [&](unsigned u) {
        for (int s = 12; s >= 0; s -= 4) c += HEX[(u >> s) & 15];
    };
    for (char32_t ch : texto) {
        // Characters above U+FFFF need two UTF-16 units. For U+1F600, v is 0xF600; its upper part
        // 0x3D gives D83D and its lower ten bits 0x200 give DE00, so D83DDE00 is written.
        if (ch >= 0x10000) {
            const unsigned v = static_cast<unsigned>(ch) - 0x10000;
            unidad(0xD800 + (v >> 10));
            unidad(0xDC00 + (v & 0x3FF));
        } else {
            unidad(static_cast<unsigned>(ch));
        }
    }
}

void anadir_glifo(std::string& c, std::uint32_t g) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    c += '<';
    for (int s = 12; s >= 0; s -= 4) c += HEX[(g >> s) & 15];
    c += '>';
}

// A move between glyphs as written, in thousandths of the size: to the
// hundredth, and none for what only the widths' rounding leaves (far below
// a thousandth of a point), so that a run without kerning is a plain string.
float ajuste(double v) {
    // 12.346 becomes 12.35 and 0.004 becomes 0. The comparison also catches the negative zero that
    // rounding -0.004 leaves, so the caller gets a plain 0.
    const double r = std::round(v * 100) / 100;
    return r == 0 ? 0.0f : static_cast<float>(r);
}

// A stream object of deflated bytes; `extra` goes into its dictionary.
void escribir_flujo(std::uint32_t numero, std::string_view extra, std::string_view crudo, Estructura& estructura,
                    Salida& salida, Compresor& compresor) {
    // Compression comes first because /Length, written before the data, is the compressed size. It
    // also means that running out of memory throws before this object has been started in the
    // output.
    std::vector<unsigned char> bytes;
    if (!compresor.deflactar(crudo, bytes))
        throw ErrorPdf("No se pudo componer el PDF: no hay memoria suficiente para comprimir una fuente.");
    std::string c;
    estructura.empezar_objeto(salida, numero, c);
    c += "<<\012/Length ";
    anadir_entero(c, bytes.size());
    c += "\012/Filter /FlateDecode\012";
    c += extra;
    c += ">>\012stream\015\012";
    salida.escribir(c);
    salida.escribir(bytes.data(), bytes.size());
    // The line break before endstream is not part of the data and is not counted in /Length.
    salida.escribir("\012endstream\012endobj\012");
}

}  // namespace

CaraFuente::~CaraFuente() {
    // abrir can throw once the object exists but before the font is made, so either pointer may
    // still be null here; HarfBuzz's destroy functions ignore null. The font holds its own
    // reference to the face, which is released first.
    hb_font_destroy(fuente_);
    hb_face_destroy(cara_);
}

std::shared_ptr<const CaraFuente> CaraFuente::abrir(const std::filesystem::path& ruta, unsigned indice) {
    std::error_code ec;
    const auto estado = std::filesystem::status(ruta, ec);
    if (!std::filesystem::exists(estado)) {
        // An absent file, or a path that runs through something that is not a folder, counts as
        // "no such font" and returns nullptr. Other failures, such as a folder that may not be
        // entered, say nothing about whether the file exists and are reported as errors.
        if (!ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return nullptr;
        throw FuenteInutil("no se pudo leer: " + texto_error_sistema(ec));
    }
    // Only a regular file: opening a pipe waits for a writer, a device never ends.
    if (const std::string motivo = motivo_no_regular(ruta); !motivo.empty()) throw FuenteInutil(motivo);
    const auto demasiado_grande = [](std::uintmax_t bytes) {
        // Rounds up to whole megabytes, so that a file one byte over the 64 MB limit is reported
        // as 65 MB and not as 64, which would contradict the limit named in the same sentence.
        return FuenteInutil("ocupa " + std::to_string((bytes + (1 << 20) - 1) >> 20) +
                            " MB; VELCARTA lee fuentes de hasta " + std::to_string(FUENTE_MAX_BYTES >> 20) + " MB.");
    };
    auto bytes = std::make_unique<std::string>();
    {
        QFile f(ruta_qt(ruta));
        if (!f.open(QIODevice::ReadOnly))
            throw FuenteInutil("no se pudo leer: " + texto_error_archivo(f, ultimo_error_sistema()));
        if (static_cast<std::uintmax_t>(f.size()) > FUENTE_MAX_BYTES) throw demasiado_grande(f.size());
        // Read in one piece, one byte past the cap: the file may have grown.
        const QByteArray leido = f.read(static_cast<qint64>(FUENTE_MAX_BYTES) + 1);
        if (f.error() != QFileDevice::NoError)
            throw FuenteInutil("no se pudo leer: " + texto_error_archivo(f, ultimo_error_sistema()));
        if (static_cast<std::uintmax_t>(leido.size()) > FUENTE_MAX_BYTES) throw demasiado_grande(leido.size());
        bytes->assign(leido.constData(), static_cast<std::size_t>(leido.size()));
    }
    if (bytes->empty()) throw FuenteInutil(FUENTE_DANADA);
    const bool coleccion = bytes->size() >= 4 && bytes->compare(0, 4, "ttcf") == 0;
    if (!tablas_fuente_validas(*bytes, indice)) {
        // A face past the end of a collection is a name that matches nothing.
        if (coleccion && tablas_fuente_validas(*bytes, 0)) return nullptr;
        throw FuenteInutil(FUENTE_DANADA);
    }
    const auto largo = static_cast<unsigned>(bytes->size());
    // Ownership of the string passes to the blob, whose callback deletes it when the last
    // reference goes. The face reads its tables straight from these bytes for as long as it lives,
    // so they must not be changed or freed elsewhere. After hb_face_create the face has its own
    // reference, and the one held here is dropped.
    std::string* datos = bytes.release();
    hb_blob_t* blob = hb_blob_create(datos->data(), largo, HB_MEMORY_MODE_READONLY, datos,
                                     [](void* p) { delete static_cast<std::string*>(p); });
    std::shared_ptr<CaraFuente> c(new CaraFuente);
    c->cara_ = hb_face_create(blob, indice);
    hb_blob_destroy(blob);
    const unsigned upem = hb_face_get_upem(c->cara_);
    // HarfBuzz reads a character map it cannot parse as an empty one.
    hb_set_t* caracteres = hb_set_create();
    hb_face_collect_unicodes(c->cara_, caracteres);
    const bool sin_caracteres = hb_set_is_empty(caracteres);
    hb_set_destroy(caracteres);
    // Each of these would make the face useless later: no glyphs to draw, a division by zero in
    // escala_, or no character that could be found. Throwing here frees the face through the
    // shared_ptr.
    if (hb_face_get_glyph_count(c->cara_) == 0 || upem == 0 || sin_caracteres) throw FuenteInutil(FUENTE_DANADA);
    c->fuente_ = hb_font_create(c->cara_);
    // With the scale equal to the units per em, HarfBuzz gives positions in font units and escala_
    // turns them into thousandths: at 2048 units per em, an advance of 1024 becomes 500. The scale
    // has to be set before the font is made immutable, which is what lets threads share it.
    hb_font_set_scale(c->fuente_, static_cast<int>(upem), static_cast<int>(upem));
    hb_font_make_immutable(c->fuente_);
    c->escala_ = 1000.0 / upem;
    hb_codepoint_t variante = 0;
    c->cero_con_barra_ = hb_font_get_variation_glyph(c->fuente_, U'0', SELECTOR_CERO_CON_BARRA, &variante) ||
                         tiene_rasgo(c->cara_, RASGO_CERO);
    c->nombre_ = nombre_pdf(leer_nombre(c->cara_, HB_OT_NAME_ID_POSTSCRIPT_NAME));
    c->ruta_ = ruta;
    c->indice_ = indice;
    // The typographic names group all weights under one family; older fonts
    // have only the legacy pair.
    c->familia_ = leer_nombre(c->cara_, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
    c->estilo_ = leer_nombre(c->cara_, HB_OT_NAME_ID_TYPOGRAPHIC_SUBFAMILY);
    // Family and style are replaced together. Mixing a legacy family with a typographic style
    // could name a face twice over, as in a family that already contains "Light" followed by the
    // style "Light".
    if (c->familia_.empty()) {
        c->familia_ = leer_nombre(c->cara_, HB_OT_NAME_ID_FONT_FAMILY);
        c->estilo_ = leer_nombre(c->cara_, HB_OT_NAME_ID_FONT_SUBFAMILY);
    }
    return c;
}

bool CaraFuente::tiene(char32_t c) const {
    // Glyph 0 is the font's missing-character box, so a character mapped to it counts as lacking
    // and the caller can turn to another font.
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(fuente_, c, &g) && g != 0;
}

double CaraFuente::avance(std::uint32_t glifo) const {
    return hb_font_get_glyph_h_advance(fuente_, glifo) * escala_;
}

void CaraFuente::dar_forma(std::u32string_view texto, std::vector<Glifo>& glifos) const {
    glifos.clear();
    // One buffer per thread, kept: shaping is called for every field.
    struct Buffer {
        hb_buffer_t* b = hb_buffer_create();
        ~Buffer() { hb_buffer_destroy(b); }
    };
    thread_local Buffer buffer;
    hb_buffer_t* b = buffer.b;
    // Clearing the contents keeps the memory but drops the previous text's direction, script and
    // language. They are guessed afresh below from the new text, so the text must be added before
    // the guess.
    hb_buffer_clear_contents(b);
    hb_buffer_add_utf32(b, reinterpret_cast<const std::uint32_t*>(texto.data()), static_cast<int>(texto.size()), 0,
                        static_cast<int>(texto.size()));
    hb_buffer_guess_segment_properties(b);
    // Unkerned, as the standard fonts print: a kerned pair costs a move in
    // the page, and on a card's short texts the moves outweighed the glyphs
    // (joining, marks and ligatures are shaped all the same).
    static const hb_feature_t sin_kerning = [] {
        hb_feature_t f{};
        hb_feature_from_string("-kern", -1, &f);
        return f;
    }();
    // Each zero asked for slashed gets the feature, and only those.
    thread_local std::vector<hb_feature_t> rasgos;
    rasgos.assign(1, sin_kerning);
    if (cero_con_barra_)
        for (std::size_t i = 0; i + 1 < texto.size(); ++i)
            if (texto[i] == U'0' && texto[i + 1] == SELECTOR_CERO_CON_BARRA)
                rasgos.push_back({RASGO_CERO, 1, static_cast<unsigned>(i), static_cast<unsigned>(i + 2)});
    // The text was added as UTF-32, so a glyph's cluster is an index into texto; preparar depends
    // on this to cut out each cluster's characters. Right-to-left text comes back in drawing
    // order, with those indices falling instead of rising.
    hb_shape(fuente_, b, rasgos.data(), static_cast<unsigned>(rasgos.size()));
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &n);
    glifos.reserve(n);
    for (unsigned i = 0; i < n; ++i)
        glifos.push_back({info[i].codepoint, pos[i].x_advance * escala_, pos[i].x_offset * escala_, info[i].cluster});
}

std::shared_ptr<const CaraFuente> cara_por_nombre(std::string_view nombre, const std::filesystem::path& carpeta) {
    static std::map<std::string, std::shared_ptr<const CaraFuente>> cargadas;
    std::filesystem::path ruta;
    unsigned indice = 0;
    std::string clave;
    if (es_archivo_fuente(nombre)) {
        ruta = std::filesystem::path(std::u8string(nombre.begin(), nombre.end()));
        // The path is made absolute and normalised so that different spellings of one location,
        // such as "a/../b.ttf" and "b.ttf", share a cache entry. The face index stays 0 here: a
        // collection named by its path gives its first face.
        if (ruta.is_relative()) ruta = carpeta / ruta;
        std::error_code ec;
        const auto absoluta = std::filesystem::absolute(ruta, ec);
        if (!ec) ruta = absoluta.lexically_normal();
        const auto u8 = ruta.u8string();
        clave = "archivo:" + std::string(u8.begin(), u8.end());
    } else {
        clave = "familia:" + std::string(nombre);
    }
    {
        // The lock covers the lookup and, further down, the insertion, but not the loading between
        // them. Two threads may therefore load the same name at once; emplace keeps the first face
        // stored and the other caller goes on with its own copy, which its shared_ptr frees in the
        // end.
        std::lock_guard bloqueo(cerrojo());
        if (auto it = cargadas.find(clave); it != cargadas.end()) return it->second;
    }
    if (clave.starts_with("familia:")) {
        const auto hallada = buscar_fuente_instalada(nombre);
        if (!hallada) return nullptr;
        ruta = hallada->ruta;
        indice = hallada->cara;
    }
    auto cara = CaraFuente::abrir(ruta, indice);
    std::lock_guard bloqueo(cerrojo());
    // A name that failed is tried again next time: the file may appear.
    if (cara) cargadas.emplace(clave, cara);
    return cara;
}

const std::vector<std::shared_ptr<const CaraFuente>>& caras_respaldo() {
    static const std::vector<std::shared_ptr<const CaraFuente>> caras = [] {
        std::vector<std::string> nombres;
        // Read on the first call only, so later changes to the variable have no effect. " A ; ;B"
        // gives "A" and "B". An empty variable counts as unset and the system list is used, but a
        // lone ";" gives no names and so no fallback at all.
        if (const char* v = std::getenv("VELCARTA_FUENTES_RESPALDO"); v && *v) {
            std::string_view s(v);
            while (!s.empty()) {
                const auto corte = s.find(';');
                std::string_view n = s.substr(0, corte);
                while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
                while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
                if (!n.empty()) nombres.emplace_back(n);
                if (corte == std::string_view::npos) break;
                s.remove_prefix(corte + 1);
            }
        } else {
            for (auto n : RESPALDO_SISTEMA) nombres.emplace_back(n);
        }
        std::vector<std::shared_ptr<const CaraFuente>> r;
        for (const auto& n : nombres) {
            std::shared_ptr<const CaraFuente> c;
            try {
                c = cara_por_nombre(n, {});
            } catch (const FuenteInutil&) {
                // A fallback that cannot be used draws nothing; the next one may.
            }
            // Faces are compared by pointer: a name repeated in the list is answered from the
            // cache with the face already there, and is not tried twice for each character.
            if (c && std::find(r.begin(), r.end(), c) == r.end()) r.push_back(c);
        }
        return r;
    }();
    return caras;
}

double CaraFuente::ancho(std::u32string_view texto) const {
    std::vector<Glifo> forma;
    dar_forma(texto, forma);
    double w = 0;
    for (const auto& g : forma) w += g.avance;
    return w;
}

double FuenteDocumento::preparar(std::u32string_view texto, std::vector<Contenido::Glifo>& glifos, float& final) {
    cara_->dar_forma(texto, forma_);
    // Cluster starts in text order, to know each cluster's characters.
    std::vector<std::uint32_t> inicios;
    // Glyphs may come in falling cluster order, or several to a cluster, so the starts are sorted
    // and made unique. A cluster's characters then run from its start to the next value in this
    // list, or to the end of the text.
    inicios.reserve(forma_.size());
    for (const auto& g : forma_) inicios.push_back(g.grupo);
    std::sort(inicios.begin(), inicios.end());
    inicios.erase(std::unique(inicios.begin(), inicios.end()), inicios.end());

    double pluma = 0;   // where the shaping puts the next glyph
    double visor = 0;   // where the viewer is after the widths and moves so far
    std::uint32_t ultimo_grupo = UINT32_MAX;
    for (const auto& g : forma_) {
        // The page and the font dictionary use two-byte glyph codes, so a larger id could not be
        // written. Such a glyph is neither drawn nor counted in the width.
        if (g.id > 0xFFFF) continue;
        // The move needed to bring the viewer to where shaping wants the glyph. Take a base of
        // advance 600, then a mark of advance 0 and offset -300: the mark's move is 600 - 300 -
        // 600 = -300, leaving visor at 300 and pluma at 600. The final move is then 300, and
        // whatever follows starts at 600.
        const float antes = ajuste(pluma + g.desplazamiento - visor);
        glifos.push_back({static_cast<std::uint16_t>(g.id), antes});
        // This must be the same value escribir puts in the widths array, down to the conversion to
        // float, because visor stands for the position a viewer computes from that array.
        const float ancho_glifo = static_cast<float>(cara_->avance(g.id));
        visor += static_cast<double>(antes) + ancho_glifo;
        pluma += g.avance;
        // A glyph's text is its cluster's, taken where it starts one.
        const auto [usado, nuevo] = usados_.try_emplace(g.id);
        // For "fin" shaped as an "fi" ligature and an "n", the starts are 0 and 2: the ligature
        // stands for "fi" and the "n" for the rest. A new glyph further on in the same cluster
        // keeps an empty text, so that copying does not repeat the characters.
        if (nuevo && g.grupo != ultimo_grupo) {
            const auto fin = std::upper_bound(inicios.begin(), inicios.end(), g.grupo);
            const std::size_t hasta = fin == inicios.end() ? texto.size() : *fin;
            usado->second = texto.substr(g.grupo, hasta - g.grupo);
        }
        ultimo_grupo = g.grupo;
    }
    final = ajuste(pluma - visor);
    return pluma;
}

void FuenteDocumento::escribir(std::uint32_t numero, Estructura& estructura, Salida& salida,
                               Compresor& compresor) const {
    hb_face_t* cara = cara_->cara();
    // The subset keeps the glyph ids the pages already use.
    hb_subset_input_t* entrada = hb_subset_input_create_or_fail();
    if (!entrada) throw ErrorPdf("No se pudo componer el PDF: no hay memoria suficiente para la fuente.");
    hb_set_t* glifos = hb_subset_input_glyph_set(entrada);
    // Glyph 0 is included whether used or not, as a font program needs its missing-character
    // glyph. Keeping the ids is essential: pages already written hold them as character codes, and
    // the widths and the ToUnicode map are keyed by them.
    hb_set_add(glifos, 0);
    for (const auto& [g, texto] : usados_) hb_set_add(glifos, g);
    hb_subset_input_set_flags(entrada, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    // Shaping is done: the layout tables are of no use to a viewer.
    hb_set_t* quitar = hb_subset_input_set(entrada, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                       HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
                       HB_TAG('k', 'e', 'r', 'n'), HB_TAG('D', 'S', 'I', 'G')})
        hb_set_add(quitar, t);
    hb_face_t* subconjunto = hb_subset_or_fail(cara, entrada);
    hb_subset_input_destroy(entrada);
    if (!subconjunto)
        throw ErrorPdf("No se pudo incrustar la fuente «" + cara_->nombre_postscript() +
                       "» en el PDF: su archivo no se deja reducir a los caracteres usados.");
    hb_blob_t* blob = hb_face_reference_blob(subconjunto);
    unsigned largo = 0;
    const char* datos = hb_blob_get_data(blob, &largo);
    // The bytes are copied because they belong to the subset's blob, which is released just below,
    // before they are compressed.
    const std::string programa(datos ? datos : "", largo);
    hb_blob_destroy(blob);
    hb_face_destroy(subconjunto);

    // The kind of outline decides three things that must agree: the CIDFont subtype, whether a
    // CIDToGIDMap is written, and which FontFile key points to the program. A table the face lacks
    // comes back as an empty blob, so its length is the test.
    hb_blob_t* cff = hb_face_reference_table(cara, HB_TAG('C', 'F', 'F', ' '));
    const bool es_cff = hb_blob_get_length(cff) > 0;
    hb_blob_destroy(cff);

    // The subset tag: six capitals from the glyphs used, so that two subsets
    // of one font in different documents carry different names.
    std::uint64_t h = 1469598103934665603ULL;
    // usados_ is ordered by glyph id, so the same set of glyphs in the same font gives the same
    // tag, whatever order the text came in.
    for (const auto& [g, texto] : usados_) h = (h ^ g) * 1099511628211ULL;
    std::string nombre;
    for (int i = 0; i < 6; ++i, h /= 26) nombre += static_cast<char>('A' + h % 26);
    nombre += '+';
    nombre += cara_->nombre_postscript();

    // Metrics for the descriptor, in thousandths.
    const double escala = 1000.0 / hb_face_get_upem(cara);
    // These values stand when the head table is too short. Otherwise the box is four signed 16-bit
    // numbers from byte 36, which is why 44 bytes are needed. They are in font units: with 2048 to
    // the em, -2048 becomes -1000.
    int caja[4] = {0, -200, 1000, 900};
    hb_blob_t* head = hb_face_reference_table(cara, HB_TAG('h', 'e', 'a', 'd'));
    unsigned largo_head = 0;
    const char* p = hb_blob_get_data(head, &largo_head);
    if (p && largo_head >= 44)
        for (int i = 0; i < 4; ++i) caja[i] = static_cast<int>(leer_s16(p + 36 + 2 * i) * escala);
    hb_blob_destroy(head);
    hb_font_t* fuente = hb_font_create(cara);
    hb_font_extents_t ext{};
    hb_font_get_h_extents(fuente, &ext);
    // The ascender stands in for the height of capitals when the font does not give one.
    hb_position_t mayusculas = ext.ascender;
    hb_ot_metrics_get_position(fuente, HB_OT_METRICS_TAG_CAP_HEIGHT, &mayusculas);
    const float angulo = hb_style_get_value(fuente, HB_STYLE_TAG_SLANT_ANGLE);
    hb_font_destroy(fuente);

    // The numbers are taken before anything is written because the dictionaries refer to objects
    // that come later. The Type 0 dictionary itself uses the number passed in by the caller.
    const std::uint32_t cid = estructura.nuevo_numero();
    const std::uint32_t descriptor = estructura.nuevo_numero();
    const std::uint32_t archivo = estructura.nuevo_numero();
    const std::uint32_t unicode = estructura.nuevo_numero();

    std::string c;
    estructura.empezar_objeto(salida, numero, c);
    c += "<<\012/Type /Font\012/Subtype /Type0\012/BaseFont /" + nombre + "\012/Encoding /Identity-H\012";
    c += "/DescendantFonts [ ";
    anadir_referencia(c, cid);
    c += " ]\012/ToUnicode ";
    anadir_referencia(c, unicode);
    c += "\012>>\012endobj\012";
    salida.escribir(c);

    estructura.empezar_objeto(salida, cid, c);
    c += "<<\012/Type /Font\012/Subtype /";
    c += es_cff ? "CIDFontType0" : "CIDFontType2";
    c += "\012/BaseFont /" + nombre + "\012/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\012";
    c += "/FontDescriptor ";
    anadir_referencia(c, descriptor);
    if (!es_cff) c += "\012/CIDToGIDMap /Identity";
    c += "\012/DW 0\012/W [";
    // Consecutive glyphs share one list of widths.
    std::uint32_t siguiente = UINT32_MAX;
    // Relies on the map's rising order. Glyphs 3, 4 and 7 of widths 500, 600 and 250 are written
    // as "3 [ 500 600 ]" and "7 [ 250 ]". UINT32_MAX marks that no list is open yet; ids never
    // exceed 0xFFFF, so g + 1 cannot reach it.
    for (const auto& [g, texto] : usados_) {
        if (g != siguiente) {
            if (siguiente != UINT32_MAX) c += " ]";
            c += "\012";
            anadir_entero(c, g);
            c += " [";
        }
        c += ' ';
        anadir_real(c, static_cast<float>(cara_->avance(g)));
        siguiente = g + 1;
    }
    if (siguiente != UINT32_MAX) c += " ]";
    c += " ]\012>>\012endobj\012";
    salida.escribir(c);

    estructura.empezar_objeto(salida, descriptor, c);
    c += "<<\012/Type /FontDescriptor\012/FontName /" + nombre + "\012/Flags 4\012/FontBBox [";
    for (int v : caja) {
        c += ' ';
        c += std::to_string(v);
    }
    c += " ]\012/ItalicAngle ";
    anadir_real(c, angulo);
    c += "\012/Ascent ";
    anadir_real(c, static_cast<float>(ext.ascender * escala));
    c += "\012/Descent ";
    anadir_real(c, static_cast<float>(ext.descender * escala));
    c += "\012/CapHeight ";
    anadir_real(c, static_cast<float>(mayusculas * escala));
    c += "\012/StemV 80\012";
    c += es_cff ? "/FontFile3 " : "/FontFile2 ";
    anadir_referencia(c, archivo);
    c += "\012>>\012endobj\012";
    salida.escribir(c);

    escribir_flujo(archivo, es_cff ? "/Subtype /OpenType\012" : "", programa, estructura, salida, compresor);

    // The text each glyph stands for, so that it can be searched and copied.
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\01212 dict begin\012begincmap\012"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\012"
        "/CMapName /Adobe-Identity-UCS def\012/CMapType 2 def\0121 begincodespacerange\012<0000> <FFFF>\012"
        "endcodespacerange\012";
    std::vector<std::pair<std::uint32_t, const std::u32string*>> con_texto;
    for (const auto& [g, texto] : usados_)
        if (!texto.empty()) con_texto.emplace_back(g, &texto);
    // A bfchar block may hold at most 100 entries and must state its count first: 250 glyphs give
    // blocks of 100, 100 and 50. Glyphs without text were left out beforehand so that the counts
    // match the lines.
    for (std::size_t i = 0; i < con_texto.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, con_texto.size() - i);
        anadir_entero(cmap, n);
        cmap += " beginbfchar\012";
        for (std::size_t k = i; k < i + n; ++k) {
            anadir_glifo(cmap, con_texto[k].first);
            cmap += " <";
            // One glyph can map to several characters: the ligature "fi" is written as <00660069>.
            anadir_utf16(cmap, *con_texto[k].second);
            cmap += ">\012";
        }
        cmap += "endbfchar\012";
    }
    cmap += "endcmap\012CMapName currentdict /CMap defineresource pop\012end\012end\012";
    escribir_flujo(unicode, "", cmap, estructura, salida, compresor);
}

}  // namespace cards::pdf
