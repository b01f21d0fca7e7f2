/*
 * Finds the file and face index of an installed font from a name such as "DejaVu Sans Bold", and
 * lists the installed families. A name is first read in several ways as family and style, and the
 * readings are tried in turn until a face matches. The search has two implementations behind the
 * same two functions: fontconfig, called under a mutex, and on Windows a scan of the fonts folders
 * made once and kept. Both use mismo_nombre to compare names.
 */
#include "pdf/fuentes_sistema.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

#ifdef _WIN32
#include <cstdlib>
#include <cwctype>
#include <system_error>

#include <hb-ot.h>
#include <hb.h>

#include "sistema/rutas.h"
#else
#include <fontconfig/fontconfig.h>
#endif

namespace cards::pdf {

namespace {

// Styles a name may end with, longest first so that "Bold Italic" is taken
// whole.
constexpr std::array<std::string_view, 12> ESTILOS = {
    "Bold Oblique", "Bold Italic", "Light Italic", "Medium Italic", "SemiBold", "Oblique",
    "Italic",       "Regular",     "Light",        "Medium",        "Bold",     "Black"};

// The name split as family and style; the style may be empty.
struct Partes {
    // Views, not copies: the family points into the caller's name and must not outlive it, while a
    // style points to the constant in ESTILOS.
    std::string_view familia;
    std::string_view estilo;
};

std::vector<Partes> lecturas(std::string_view nombre) {
    // The whole name comes first, as a family may itself end in a style word. "DejaVu Sans Bold
    // Italic" is read as that family without a style, then as "DejaVu Sans" with "Bold Italic",
    // then as "DejaVu Sans Bold" with "Italic". The size test keeps at least one character for the
    // family, so "Bold" alone is not split.
    std::vector<Partes> r{{nombre, {}}};
    for (auto e : ESTILOS) {
        if (nombre.size() > e.size() + 1 && nombre[nombre.size() - e.size() - 1] == ' ' &&
            mismo_nombre(nombre.substr(nombre.size() - e.size()), e))
            r.push_back({nombre.substr(0, nombre.size() - e.size() - 1), e});
    }
    return r;
}

}  // namespace

bool mismo_nombre(std::string_view a, std::string_view b) {
    // Case, spaces, hyphens and underscores do not count: "DejaVu Sans" equals "dejavu-sans". The
    // bytes are taken as unsigned because tolower is undefined for negative values, which UTF-8
    // bytes would give where char is signed.
    const auto limpio = [](std::string_view s) {
        std::string r;
        for (unsigned char ch : s)
            if (ch != ' ' && ch != '-' && ch != '_') r += static_cast<char>(std::tolower(ch));
        return r;
    };
    return limpio(a) == limpio(b);
}

#ifndef _WIN32

namespace {

// fontconfig's configuration is loaded once and kept; its calls are not
// thread-safe on one configuration, so they go one at a time.
std::mutex& cerrojo() {
    static std::mutex m;
    return m;
}

FcConfig* configuracion() {
    // Both callers hold cerrojo() when they call this. The result of the first load is kept, even
    // a null one, so callers check for null and find no fonts in that case.
    static FcConfig* c = FcInitLoadConfigAndFonts();
    return c;
}

bool tiene_valor(FcPattern* p, const char* objeto, std::string_view buscado) {
    FcChar8* v = nullptr;
    // A pattern can hold several values for one property, such as a family name in several
    // languages, and any of them may match. The string belongs to the pattern and is not freed
    // here.
    for (int i = 0; FcPatternGetString(p, objeto, i, &v) == FcResultMatch; ++i)
        if (mismo_nombre(reinterpret_cast<const char*>(v), buscado)) return true;
    return false;
}

// Only TrueType and OpenType outlines can be embedded; the same families
// also come as Type 1 and bitmap files, which are passed over.
bool incrustable(FcPattern* p) {
    FcChar8* formato = nullptr;
    // A face whose format is not stated is treated as one that cannot be embedded.
    if (FcPatternGetString(p, FC_FONTFORMAT, 0, &formato) != FcResultMatch) return false;
    const std::string_view f(reinterpret_cast<const char*>(formato));
    return f == "TrueType" || f == "CFF";
}

}  // namespace

std::optional<ArchivoFuente> buscar_fuente_instalada(std::string_view nombre) {
    std::lock_guard bloqueo(cerrojo());
    FcConfig* config = configuracion();
    if (!config || nombre.empty()) return std::nullopt;
    for (const Partes& p : lecturas(nombre)) {
        // Every face of the family is listed and the one asked for taken
        // from them: fontconfig's best match may be another family.
        FcPattern* patron = FcPatternCreate();
        const std::string familia(p.familia);
        FcPatternAddString(patron, FC_FAMILY, reinterpret_cast<const FcChar8*>(familia.c_str()));
        FcObjectSet* objetos = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT,
                                                FC_WIDTH, FC_FONTFORMAT, nullptr);
        FcFontSet* caras = FcFontList(config, patron, objetos);
        FcObjectSetDestroy(objetos);
        FcPatternDestroy(patron);
        // A failed listing only ends this reading of the name; the next one is still tried.
        if (!caras) continue;
        std::optional<ArchivoFuente> hallada;
        int mejor = -1;
        for (int i = 0; i < caras->nfont; ++i) {
            FcPattern* f = caras->fonts[i];
            // The family is checked again with mismo_nombre, so that a face is taken for one of
            // its own family names and not for however fontconfig matched the pattern.
            if (!tiene_valor(f, FC_FAMILY, p.familia) || !incrustable(f)) continue;
            int puntos = 0;
            if (p.estilo.empty()) {
                // No style named: the regular, upright, normal-width face.
                int peso = 0, inclinacion = 0, ancho = 100;
                FcPatternGetInteger(f, FC_WEIGHT, 0, &peso);
                FcPatternGetInteger(f, FC_SLANT, 0, &inclinacion);
                FcPatternGetInteger(f, FC_WIDTH, 0, &ancho);
                // Each step away from regular costs points. In fontconfig's units, where regular
                // is 80, bold 200 and italic a slant of 100, a regular upright face scores 1000, a
                // regular italic 900 and a bold upright 880. The extra point below separates faces
                // that tie, in favour of the one styled "Regular" or "Book".
                puntos = 1000 - std::abs(peso - FC_WEIGHT_REGULAR) - inclinacion - std::abs(ancho - 100);
                if (tiene_valor(f, FC_STYLE, "Regular") || tiene_valor(f, FC_STYLE, "Book")) puntos += 1;
            } else if (tiene_valor(f, FC_STYLE, p.estilo)) {
                int ancho = 100;
                FcPatternGetInteger(f, FC_WIDTH, 0, &ancho);
                // The style already matched, so only the width separates the candidates: a
                // condensed "Bold" loses to the one of normal width.
                puntos = 1000 - std::abs(ancho - 100);
            } else {
                continue;
            }
            FcChar8* archivo = nullptr;
            int cara = 0;
            if (FcPatternGetString(f, FC_FILE, 0, &archivo) != FcResultMatch) continue;
            FcPatternGetInteger(f, FC_INDEX, 0, &cara);
            // A strict comparison keeps the first of equal faces. The path is copied into the
            // result, as archivo points into the set destroyed after the loop. Only the low 16
            // bits of the index are the face's place in the file; for variable fonts fontconfig
            // puts the named instance in the upper ones.
            if (puntos > mejor) {
                mejor = puntos;
                hallada = ArchivoFuente{std::filesystem::path(reinterpret_cast<const char*>(archivo)),
                                        static_cast<unsigned>(cara & 0xFFFF)};
            }
        }
        FcFontSetDestroy(caras);
        // An earlier reading wins over a later one, so a family that really carries the full name
        // is preferred to a split into family and style.
        if (hallada) return hallada;
    }
    return std::nullopt;
}

std::vector<std::string> familias_instaladas() {
    std::vector<std::string> r;
    {
        std::lock_guard bloqueo(cerrojo());
        FcConfig* config = configuracion();
        if (!config) return r;
        FcPattern* patron = FcPatternCreate();
        FcObjectSet* objetos = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
        FcFontSet* caras = FcFontList(config, patron, objetos);
        FcObjectSetDestroy(objetos);
        FcPatternDestroy(patron);
        if (caras) {
            for (int i = 0; i < caras->nfont; ++i) {
                FcChar8* v = nullptr;
                // The first family is the face's own name; later ones are
                // localised or grouping names.
                FcPattern* cara = caras->fonts[i];
                if (incrustable(cara) && FcPatternGetString(cara, FC_FAMILY, 0, &v) == FcResultMatch)
                    r.emplace_back(reinterpret_cast<const char*>(v));
            }
            FcFontSetDestroy(caras);
        }
    }
    // There is one entry per face, so a family with four styles appears four times. unique removes
    // only neighbours, hence the sort first. The lock is already released here because r is local.
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

#else  // _WIN32

namespace {

struct CaraWindows {
    ArchivoFuente archivo;
    std::string familia;  // typographic family, else the legacy one
    std::string estilo;
};

std::string nombre_ot(hb_face_t* cara, hb_ot_name_id_t id) {
    unsigned n = 0;
    // With no buffer the call returns the name's full length, which sizes the string. The extra
    // byte is for the terminator HarfBuzz writes; tam then comes back without it, and the final
    // resize cuts it off.
    n = hb_ot_name_get_utf8(cara, id, hb_language_from_string("en", -1), &n, nullptr);
    if (n == 0) n = hb_ot_name_get_utf8(cara, id, HB_LANGUAGE_INVALID, &n, nullptr);
    if (n == 0) return {};
    std::string s(n + 1, '\0');
    unsigned tam = n + 1;
    hb_ot_name_get_utf8(cara, id, hb_language_from_string("en", -1), &tam, s.data());
    if (tam == 0) {
        tam = n + 1;
        hb_ot_name_get_utf8(cara, id, HB_LANGUAGE_INVALID, &tam, s.data());
    }
    s.resize(tam);
    return s;
}

std::vector<std::filesystem::path> carpetas() {
    std::vector<std::filesystem::path> r;
    const auto variable = [](const wchar_t* n) -> std::wstring {
        const wchar_t* v = _wgetenv(n);
        return v ? std::wstring(v) : std::wstring();
    };
    const std::wstring windir = variable(L"WINDIR");
    // Fonts may be installed for the whole machine or for one user, in separate folders. A
    // variable that is not set simply leaves its folder out.
    if (!windir.empty()) r.push_back(std::filesystem::path(windir) / L"Fonts");
    const std::wstring local = variable(L"LOCALAPPDATA");
    if (!local.empty()) r.push_back(std::filesystem::path(local) / L"Microsoft" / L"Windows" / L"Fonts");
    return r;
}

// Every face in the fonts folders, read once.
const std::vector<CaraWindows>& caras_instaladas() {
    static const std::vector<CaraWindows> caras = [] {
        std::vector<CaraWindows> r;
        for (const auto& carpeta : carpetas()) {
            std::error_code ec;
            // Errors go to ec instead of being thrown: a folder that is absent or cannot be read
            // ends its own loop, and the next folder is still scanned.
            for (std::filesystem::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
                std::wstring ext = it->path().extension().wstring();
                for (auto& ch : ext) ch = static_cast<wchar_t>(std::towlower(ch));
                if (ext != L".ttf" && ext != L".otf" && ext != L".ttc") continue;
                const std::string ruta = ruta_a_utf8(it->path());
                hb_blob_t* blob = hb_blob_create_from_file_or_fail(ruta.c_str());
                if (!blob) continue;
                const unsigned n = hb_face_count(blob);
                // A collection holds several faces and a plain font file one; the index i is kept
                // with the path so that the right face can be opened later. The blob is released
                // after the loop, each face having held its own reference meanwhile.
                for (unsigned i = 0; i < n; ++i) {
                    hb_face_t* cara = hb_face_create(blob, i);
                    CaraWindows c;
                    c.archivo = {it->path(), i};
                    c.familia = nombre_ot(cara, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
                    c.estilo = nombre_ot(cara, HB_OT_NAME_ID_TYPOGRAPHIC_SUBFAMILY);
                    if (c.familia.empty()) {
                        c.familia = nombre_ot(cara, HB_OT_NAME_ID_FONT_FAMILY);
                        c.estilo = nombre_ot(cara, HB_OT_NAME_ID_FONT_SUBFAMILY);
                    }
                    hb_face_destroy(cara);
                    // A face without a family name could not be matched by any request, nor
                    // listed.
                    if (!c.familia.empty()) r.push_back(std::move(c));
                }
                hb_blob_destroy(blob);
            }
        }
        return r;
    }();
    return caras;
}

}  // namespace

std::optional<ArchivoFuente> buscar_fuente_instalada(std::string_view nombre) {
    for (const Partes& p : lecturas(nombre)) {
        for (const CaraWindows& c : caras_instaladas()) {
            if (!mismo_nombre(c.familia, p.familia)) continue;
            // Without a style in the name, the face must be called "Regular" or "Normal". "Arial
            // Bold" finds nothing as a family of that name and is then matched as "Arial" with
            // "Bold". The first match in folder order is returned.
            const std::string_view estilo = p.estilo.empty() ? std::string_view("Regular") : p.estilo;
            if (mismo_nombre(c.estilo, estilo) || (p.estilo.empty() && mismo_nombre(c.estilo, "Normal")))
                return c.archivo;
        }
    }
    return std::nullopt;
}

std::vector<std::string> familias_instaladas() {
    std::vector<std::string> r;
    for (const CaraWindows& c : caras_instaladas()) r.push_back(c.familia);
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

#endif

}  // namespace cards::pdf
