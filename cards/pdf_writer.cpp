#include "pdf_writer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>


#include <hpdf.h>
// libharu's object layer, installed with it: pages are written here, straight
// into the file, and libharu's own objects are written into the same file.
#include <hpdf_doc.h>
#include <hpdf_objects.h>
#include <hpdf_streams.h>
#include <hpdf_utils.h>
#include <libdeflate.h>
#include <png.h>

#include "archivo_nuevo.h"
#include "rutas.h"
#include "texto.h"

namespace cards {

namespace {

// libharu writes coordinates through a float and clamps them to this range.
constexpr double COORDENADA_MAX_PT = 32767;
// Fonts whose encoding is WinAnsi; the last two use their built-in one.
constexpr std::size_t FUENTES_DE_TEXTO = 12;
// Kids per node of the page tree, well under the 8191 elements that viewers
// accept in one array.
constexpr std::size_t PAGINAS_POR_NODO = 1024;
// Object numbers: libharu keeps them in the low 24 bits; viewers accept up
// to 8,388,607.
constexpr std::uint32_t NUMERO_LIBHARU = 0x00FFFFFF;
constexpr std::size_t MAX_OBJETOS = 8'000'000;
constexpr std::size_t TROZO_GUARDADO = 64 * 1024;
// Text is placed with relative moves inside one text object; a new object
// after this many moves, or for a long jump, keeps the rounding of the
// written moves from adding up (at most some 1e-4 pt).
constexpr int MOVIMIENTOS_POR_BLOQUE = 16;
constexpr double SALTO_MAX_PT = 16384;
constexpr std::size_t TEXTO_MAX_BYTES = 65535;
// Page content is deflated at this level: on text like ours it is several
// times faster than the default level and barely larger.
constexpr int NIVEL_COMPRESION = 1;
// Pages drawn ahead of the compressor thread, at most.
constexpr std::size_t MAX_PAGINAS_EN_COLA = 256;

// A number as libharu writes it in content streams (HPDF_FToA): clamped to
// ±32767, five decimals truncated after adding 0.000005, trailing zeros
// dropped. Same float arithmetic, so the bytes are the ones libharu wrote.
void anadir_real(std::string& s, float val) {
    if (val > 32767.0f) val = 32767.0f;
    else if (val < -32767.0f) val = -32767.0f;
    if (val < 0) {
        s.push_back('-');
        val = -val;
    }
    const auto entero = static_cast<std::int32_t>(val + 0.000005);
    auto fraccion = static_cast<std::int32_t>(static_cast<float>(val - static_cast<float>(entero) + 0.000005) *
                                              100000);
    fraccion %= 100000;  // libharu writes the five lowest digits
    char buf[16];
    char* p = std::to_chars(buf, buf + sizeof buf, entero).ptr;
    if (fraccion > 0) {
        // Five digits with the trailing zeros dropped.
        int cifras = 5;
        while (fraccion % 10 == 0) {
            fraccion /= 10;
            --cifras;
        }
        *p++ = '.';
        for (int i = cifras - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + fraccion % 10);
            fraccion /= 10;
        }
        p += cifras;
    }
    s.append(buf, p);
}

void anadir_entero(std::string& s, std::uint64_t v) {
    char buf[24];
    s.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// A string operand as libharu writes it: in parentheses, with every byte
// outside printable ASCII and every delimiter as a three-digit octal escape.
void anadir_cadena(std::string& s, const char* p, std::size_t n) {
    s.push_back('(');
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (HPDF_NEEDS_ESCAPE(c)) {
            const char esc[4] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                                 static_cast<char>('0' + (c & 7))};
            s.append(esc, 4);
        } else {
            s.push_back(static_cast<char>(c));
        }
    }
    s.push_back(')');
}

std::string numero(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string hex4(unsigned v) {
    char buf[8];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    std::string s(buf, r.ptr);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (s.size() < 4) s.insert(s.begin(), '0');
    return "0x" + s;
}

// The Spanish words for the libharu codes a user can meet.
std::string_view describir_codigo(HPDF_STATUS codigo) {
    switch (codigo) {
    case HPDF_FAILD_TO_ALLOC_MEM: return "no hay memoria suficiente";
    case HPDF_FILE_IO_ERROR: return "error de lectura o escritura de archivo";
    case HPDF_FILE_OPEN_ERROR: return "no se pudo abrir el archivo";
    case HPDF_INVALID_FONT_NAME: return "nombre de fuente no válido";
    case HPDF_INVALID_FONT: return "fuente no válida";
    case HPDF_PAGE_FONT_NOT_FOUND: return "no hay ninguna fuente seleccionada";
    case HPDF_PAGE_INVALID_FONT_SIZE: return "tamaño de letra no válido";
    case HPDF_INVALID_IMAGE: return "imagen no válida";
    case HPDF_INVALID_JPEG_DATA: return "datos JPEG no válidos";
    case HPDF_UNSUPPORTED_JPEG_FORMAT: return "formato JPEG no admitido";
    case HPDF_INVALID_PNG_IMAGE: return "imagen PNG no válida";
    case HPDF_LIBPNG_ERROR: return "error al leer la imagen PNG";
    case HPDF_INVALID_COLOR_SPACE: return "espacio de color no válido";
    case HPDF_INVALID_BIT_PER_COMPONENT: return "profundidad de color no válida";
    case HPDF_PAGE_INVALID_SIZE: return "tamaño de página no válido";
    case HPDF_PAGE_OUT_OF_RANGE: return "valor fuera del intervalo admitido por la página";
    case HPDF_REAL_OUT_OF_RANGE: return "número fuera del intervalo admitido";
    case HPDF_INVALID_PAGE: return "página no válida";
    case HPDF_INVALID_PAGE_INDEX: return "índice de página no válido";
    case HPDF_PAGE_INVALID_GMODE: return "operación no permitida en este punto de la página";
    case HPDF_INVALID_PARAMETER: return "parámetro no válido";
    case HPDF_INVALID_DOCUMENT: return "documento no válido";
    case HPDF_INVALID_DOCUMENT_STATE: return "estado del documento no válido";
    case HPDF_INVALID_OBJECT: return "objeto no válido";
    case HPDF_INVALID_ENCODER:
    case HPDF_INVALID_ENCODING_NAME: return "codificación no válida";
    case HPDF_STRING_OUT_OF_RANGE: return "texto demasiado largo";
    case HPDF_NAME_OUT_OF_RANGE: return "nombre demasiado largo";
    case HPDF_ARRAY_COUNT_ERR:
    case HPDF_DICT_COUNT_ERR:
    case HPDF_XREF_COUNT_ERR: return "el documento tiene demasiados objetos";
    case HPDF_ZLIB_ERROR: return "error de compresión (zlib)";
    case HPDF_STREAM_EOF: return "fin de datos inesperado";
    default: return "error interno de la biblioteca PDF";
    }
}

// UTF-8 decoding that never fails: an ill-formed sequence gives U+FFFD and
// skips one byte.
char32_t siguiente_cp(std::string_view s, std::size_t& i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int n = 0;
    char32_t cp = 0, minimo = 0;
    if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F, minimo = 0x80;
    else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F, minimo = 0x800;
    else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07, minimo = 0x10000;
    else {
        ++i;
        return 0xFFFD;
    }
    if (s.size() - i <= static_cast<std::size_t>(n)) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= n; ++k) {
        const unsigned char d = b(i + static_cast<std::size_t>(k));
        if ((d & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(n) + 1;
    return cp;
}

char byte_win_ansi(char32_t cp) {
    const int b = a_cp1252(cp);
    return b < 0 ? '?' : static_cast<char>(static_cast<unsigned char>(b));
}

bool ascii_imprimible(std::string_view s) {
    for (char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

void convertir_win_ansi(std::string_view utf8, std::string& destino) {
    destino.clear();
    if (ascii_imprimible(utf8)) {
        destino.assign(utf8);
        return;
    }
    destino.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) destino.push_back(byte_win_ansi(siguiente_cp(utf8, i)));
}

// The built-in encodings of Symbol and ZapfDingbats: the Unicode character of
// each code from 0x20 to 0xFF (0: no glyph), after the glyph names of the
// fonts' metrics. libharu knows the codes but not their characters.
constexpr char16_t UNICODE_SYMBOL[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x2245, 0x0391, 0x0392, 0x03A7, 0x2206, 0x0395, 0x03A6, 0x0393,
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x2126,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    0xF8E5, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x00B5, 0x03BD, 0x03BF,
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0xF8E6, 0xF8E7, 0x21B5,
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0xF6DA, 0xF6D9, 0xF6DB, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    0x25CA, 0x2329, 0xF8E8, 0xF8E9, 0xF8EA, 0x2211, 0xF8EB, 0xF8EC,
    0xF8ED, 0xF8EE, 0xF8EF, 0xF8F0, 0xF8F1, 0xF8F2, 0xF8F3, 0xF8F4,
    0x0000, 0x232A, 0x222B, 0x2320, 0xF8F5, 0x2321, 0xF8F6, 0xF8F7,
    0xF8F8, 0xF8F9, 0xF8FA, 0xF8FB, 0xF8FC, 0xF8FD, 0xF8FE, 0x0000,
};
constexpr char16_t UNICODE_ZAPF_DINGBATS[224] = {
    0x0020, 0x2701, 0x2702, 0x2703, 0x2704, 0x260E, 0x2706, 0x2707,
    0x2708, 0x2709, 0x261B, 0x261E, 0x270C, 0x270D, 0x270E, 0x270F,
    0x2710, 0x2711, 0x2712, 0x2713, 0x2714, 0x2715, 0x2716, 0x2717,
    0x2718, 0x2719, 0x271A, 0x271B, 0x271C, 0x271D, 0x271E, 0x271F,
    0x2720, 0x2721, 0x2722, 0x2723, 0x2724, 0x2725, 0x2726, 0x2727,
    0x2605, 0x2729, 0x272A, 0x272B, 0x272C, 0x272D, 0x272E, 0x272F,
    0x2730, 0x2731, 0x2732, 0x2733, 0x2734, 0x2735, 0x2736, 0x2737,
    0x2738, 0x2739, 0x273A, 0x273B, 0x273C, 0x273D, 0x273E, 0x273F,
    0x2740, 0x2741, 0x2742, 0x2743, 0x2744, 0x2745, 0x2746, 0x2747,
    0x2748, 0x2749, 0x274A, 0x274B, 0x25CF, 0x274D, 0x25A0, 0x274F,
    0x2750, 0x2751, 0x2752, 0x25B2, 0x25BC, 0x25C6, 0x2756, 0x25D7,
    0x2758, 0x2759, 0x275A, 0x275B, 0x275C, 0x275D, 0x275E, 0x0000,
    0x2768, 0x2769, 0x276A, 0x276B, 0x276C, 0x276D, 0x276E, 0x276F,
    0x2770, 0x2771, 0x2772, 0x2773, 0x2774, 0x2775, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x2761, 0x2762, 0x2763, 0x2764, 0x2765, 0x2766, 0x2767,
    0x2663, 0x2666, 0x2665, 0x2660, 0x2460, 0x2461, 0x2462, 0x2463,
    0x2464, 0x2465, 0x2466, 0x2467, 0x2468, 0x2469, 0x2776, 0x2777,
    0x2778, 0x2779, 0x277A, 0x277B, 0x277C, 0x277D, 0x277E, 0x277F,
    0x2780, 0x2781, 0x2782, 0x2783, 0x2784, 0x2785, 0x2786, 0x2787,
    0x2788, 0x2789, 0x278A, 0x278B, 0x278C, 0x278D, 0x278E, 0x278F,
    0x2790, 0x2791, 0x2792, 0x2793, 0x2794, 0x2192, 0x2194, 0x2195,
    0x2798, 0x2799, 0x279A, 0x279B, 0x279C, 0x279D, 0x279E, 0x279F,
    0x27A0, 0x27A1, 0x27A2, 0x27A3, 0x27A4, 0x27A5, 0x27A6, 0x27A7,
    0x27A8, 0x27A9, 0x27AA, 0x27AB, 0x27AC, 0x27AD, 0x27AE, 0x27AF,
    0x0000, 0x27B1, 0x27B2, 0x27B3, 0x27B4, 0x27B5, 0x27B6, 0x27B7,
    0x27B8, 0x27B9, 0x27BA, 0x27BB, 0x27BC, 0x27BD, 0x27BE, 0x0000,
};

// Code point to byte, sorted by code point.
using MapaFuente = std::vector<std::pair<char32_t, unsigned char>>;

MapaFuente invertir(const char16_t (&tabla)[224]) {
    MapaFuente m;
    for (unsigned i = 0; i < 224; ++i)
        if (tabla[i] != 0) m.emplace_back(tabla[i], static_cast<unsigned char>(0x20 + i));
    std::sort(m.begin(), m.end());
    return m;
}

const MapaFuente& mapa_symbol() {
    static const MapaFuente m = invertir(UNICODE_SYMBOL);
    return m;
}

const MapaFuente& mapa_zapf_dingbats() {
    static const MapaFuente m = invertir(UNICODE_ZAPF_DINGBATS);
    return m;
}

// A character the font lacks becomes the code of "?" (in ZapfDingbats that
// code holds a dingbat: the font has no question mark).
void convertir_con_mapa(std::string_view utf8, const MapaFuente& mapa, std::string& destino) {
    destino.clear();
    destino.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = siguiente_cp(utf8, i);
        const auto it = std::lower_bound(mapa.begin(), mapa.end(), std::make_pair(cp, static_cast<unsigned char>(0)));
        destino.push_back(it != mapa.end() && it->first == cp ? static_cast<char>(it->second) : '?');
    }
}

int indice_fuente(std::string_view nombre) {
    for (std::size_t i = 0; i < FUENTES_ESTANDAR.size(); ++i)
        if (FUENTES_ESTANDAR[i] == nombre) return static_cast<int>(i);
    return -1;
}

std::string lista_fuentes() {
    std::string s;
    for (auto f : FUENTES_ESTANDAR) {
        if (!s.empty()) s += ", ";
        s += f;
    }
    return s;
}

// ---- Images -------------------------------------------------------------

// A JPEG read marker by marker up to its end-of-image marker, so that a file
// cut short is refused (libharu only reads the header and would embed it).
bool jpeg_completo(const unsigned char* p, std::size_t n) {
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
    std::size_t i = 2;
    bool cuadro = false, barrido = false;
    while (true) {
        if (i >= n || p[i] != 0xFF) return false;
        while (i < n && p[i] == 0xFF) ++i;
        if (i >= n) return false;
        const unsigned m = p[i++];
        if (m == 0xD9) return cuadro && barrido;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
        if (m == 0x00 || i + 2 > n) return false;
        const std::size_t largo = (std::size_t{p[i]} << 8) | p[i + 1];
        if (largo < 2 || largo > n - i) return false;
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) cuadro = true;
        i += largo;
        if (m != 0xDA) continue;
        if (!cuadro) return false;
        // Entropy-coded data: runs until a marker that is not a stuffed byte
        // or a restart marker.
        while (true) {
            const void* ff = std::memchr(p + i, 0xFF, n - i);
            if (!ff) return false;
            i = static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - p);
            if (i + 1 >= n) return false;
            const unsigned b = p[i + 1];
            if (b == 0x00 || (b >= 0xD0 && b <= 0xD7)) {
                i += 2;
                continue;
            }
            if (b == 0xFF) {
                ++i;
                continue;
            }
            break;
        }
        barrido = true;
    }
}

void HPDF_STDCALL ignorar_error(HPDF_STATUS, HPDF_STATUS, void* datos) {
    *static_cast<bool*>(datos) = true;
}

// Whether libharu takes the JPEG's header, tried in a document of its own so
// that a refusal never reaches a real one.
// The dictionary libharu made for the image, except its length; empty if it
// holds something other than names, numbers and arrays of numbers.
std::vector<ImagenPdf::Entrada> copiar_diccionario(HPDF_Dict img) {
    std::vector<ImagenPdf::Entrada> r;
    for (HPDF_UINT i = 0; i < img->list->count; ++i) {
        const auto* el = static_cast<const HPDF_DictElement_Rec*>(HPDF_List_ItemAt(img->list, i));
        if (!el) return {};
        if (std::strcmp(el->key, "Length") == 0) continue;
        const auto* cabecera = static_cast<const HPDF_Obj_Header*>(el->value);
        ImagenPdf::Entrada e;
        e.clave = el->key;
        switch (cabecera->obj_class & HPDF_OCLASS_ANY) {
        case HPDF_OCLASS_NAME:
            e.es_nombre = true;
            e.nombre = static_cast<const HPDF_Name_Rec*>(el->value)->value;
            break;
        case HPDF_OCLASS_NUMBER: e.numeros.push_back(static_cast<const HPDF_Number_Rec*>(el->value)->value); break;
        case HPDF_OCLASS_ARRAY: {
            const auto lista = static_cast<HPDF_Array>(el->value);
            e.es_lista = true;
            for (HPDF_UINT k = 0; k < HPDF_Array_Items(lista); ++k) {
                const auto n = static_cast<HPDF_Number>(HPDF_Array_GetItem(lista, k, HPDF_OCLASS_NUMBER));
                if (!n) return {};
                e.numeros.push_back(n->value);
            }
            break;
        }
        default: return {};
        }
        r.push_back(std::move(e));
    }
    return r;
}

bool libharu_acepta_jpeg(const std::vector<unsigned char>& bytes, std::vector<ImagenPdf::Entrada>& diccionario) {
    bool fallo = false;
    HPDF_Doc doc = HPDF_New(ignorar_error, &fallo);
    if (!doc) return false;
    const HPDF_Image img = HPDF_LoadJpegImageFromMem(doc, bytes.data(), static_cast<HPDF_UINT>(bytes.size()));
    const bool bien = img && !fallo;
    if (bien) diccionario = copiar_diccionario(img);
    HPDF_Free(doc);
    return bien;
}

// A JPEG handed to libharu as a stream it reads when saving: the bytes are
// copied once, into the document being written, instead of into memory
// streams first.
struct LectorJpeg {
    std::shared_ptr<const ImagenPdf> imagen;
    HPDF_UINT pos = 0;
    HPDF_UINT largo() const { return static_cast<HPDF_UINT>(imagen->datos.size()); }
};

HPDF_STATUS leer_jpeg(HPDF_Stream s, HPDF_BYTE* destino, HPDF_UINT* n) {
    auto* l = static_cast<LectorJpeg*>(s->attr);
    const HPDF_UINT quedan = l->largo() - l->pos;
    const HPDF_UINT k = std::min(*n, quedan);
    if (k > 0) std::memcpy(destino, l->imagen->datos.data() + l->pos, k);
    l->pos += k;
    const bool fin = k < *n;
    *n = k;
    return fin ? HPDF_STREAM_EOF : HPDF_OK;
}

HPDF_STATUS buscar_jpeg(HPDF_Stream s, HPDF_INT pos, HPDF_WhenceMode modo) {
    auto* l = static_cast<LectorJpeg*>(s->attr);
    long long p = pos;
    if (modo == HPDF_SEEK_CUR) p += l->pos;
    else if (modo == HPDF_SEEK_END) p += l->largo();
    if (p < 0 || p > l->largo()) return HPDF_STREAM_EOF;
    l->pos = static_cast<HPDF_UINT>(p);
    return HPDF_OK;
}

// The document's file while it is written: our own objects and what libharu
// writes, in pieces of a few bytes, gathered and passed on to the file.
// `escritos` counts every byte handed over, so it is the offset of the next.
struct SalidaPdf {
    ArchivoNuevo* archivo = nullptr;
    std::string trozo;
    bool fallo = false;
    std::string razon;  // the system's, after a failure
    std::uint64_t escritos = 0;
    // What the page-tree root adds to its dictionary when libharu writes it.
    std::string raiz;

    void escribir(const char* p, std::size_t n) {
        if (fallo) return;
        escritos += n;
        if (trozo.size() + n < TROZO_GUARDADO) {
            trozo.append(p, n);
            return;
        }
        vaciar();
        if (n < TROZO_GUARDADO) {
            trozo.append(p, n);
        } else {
            pasar(p, n);
        }
    }
    void escribir(std::string_view s) { escribir(s.data(), s.size()); }
    void vaciar() {
        if (!fallo && !trozo.empty()) pasar(trozo.data(), trozo.size());
        trozo.clear();
    }
    void pasar(const char* p, std::size_t n) {
        try {
            archivo->escribir(p, n);
        } catch (const ErrorArchivo& e) {
            fallo = true;
            razon = e.what();
        }
    }
};

HPDF_STATUS escribir_salida(HPDF_Stream s, const HPDF_BYTE* p, HPDF_UINT n) {
    auto* salida = static_cast<SalidaPdf*>(s->attr);
    salida->escribir(reinterpret_cast<const char*>(p), n);
    return salida->fallo ? HPDF_FILE_IO_ERROR : HPDF_OK;
}

// The page-tree root's children and count, which libharu cannot hold: they
// are objects of ours.
HPDF_STATUS escribir_raiz(HPDF_Dict, HPDF_Stream s) {
    auto* salida = static_cast<SalidaPdf*>(s->attr);
    salida->escribir(salida->raiz);
    return salida->fallo ? HPDF_FILE_IO_ERROR : HPDF_OK;
}

HPDF_INT32 posicion_jpeg(HPDF_Stream s) { return static_cast<HPDF_INT32>(static_cast<LectorJpeg*>(s->attr)->pos); }
HPDF_UINT32 tamano_jpeg(HPDF_Stream s) { return static_cast<LectorJpeg*>(s->attr)->largo(); }

struct LecturaPng {
    const unsigned char* datos = nullptr;
    std::size_t largo = 0;
    std::size_t pos = 0;
    std::vector<unsigned char> pixeles;
    std::vector<png_bytep> filas;
    png_uint_32 ancho = 0, alto = 0;
    int canales = 0;
};

void leer_png(png_structp png, png_bytep destino, png_size_t n) {
    auto* l = static_cast<LecturaPng*>(png_get_io_ptr(png));
    if (n > l->largo - l->pos) png_error(png, "truncado");
    std::memcpy(destino, l->datos + l->pos, n);
    l->pos += n;
}

// libpng reports through these; returning from the error one would abort.
void error_png(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void aviso_png(png_structp, png_const_charp) {}

// Decodes to 8-bit grey, grey+alpha, RGB or RGBA. Only trivially destructible
// locals live here: everything else is in `l`, owned by the caller, so the
// long jump of a libpng error skips no destructor.
bool decodificar_png(LecturaPng& l) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_png, aviso_png);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_user_limits(png, 100000, 100000);
    png_set_read_fn(png, &l, leer_png);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    l.ancho = png_get_image_width(png, info);
    l.alto = png_get_image_height(png, info);
    l.canales = png_get_channels(png, info);
    const std::size_t por_fila = png_get_rowbytes(png, info);
    const bool cabe = static_cast<unsigned long long>(l.ancho) * l.alto <= IMAGEN_MAX_PIXELES &&
                      png_get_bit_depth(png, info) == 8 && l.canales >= 1 && l.canales <= 4 &&
                      por_fila == std::size_t{l.ancho} * static_cast<std::size_t>(l.canales);
    bool memoria = cabe;
    if (cabe) {
        try {
            l.pixeles.resize(por_fila * l.alto);
            l.filas.resize(l.alto);
        } catch (const std::bad_alloc&) {
            memoria = false;
        }
    }
    if (!memoria) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (png_uint_32 y = 0; y < l.alto; ++y) l.filas[y] = l.pixeles.data() + por_fila * y;
    png_read_image(png, l.filas.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

std::shared_ptr<const ImagenPdf> imagen_png(const std::vector<unsigned char>& bytes) {
    LecturaPng l;
    l.datos = bytes.data();
    l.largo = bytes.size();
    if (!decodificar_png(l)) return nullptr;
    auto img = std::make_shared<ImagenPdf>();
    img->tipo = ImagenPdf::Tipo::pixeles;
    img->ancho = l.ancho;
    img->alto = l.alto;
    const std::size_t n = std::size_t{l.ancho} * l.alto;
    const bool con_alfa = l.canales == 2 || l.canales == 4;
    img->gris = l.canales <= 2;
    if (!con_alfa) {
        img->datos = std::move(l.pixeles);
        return img;
    }
    // Split colour and alpha: the PDF takes transparency as a soft mask.
    const std::size_t color = img->gris ? 1 : 3;
    img->datos.resize(n * color);
    img->alfa.resize(n);
    bool opaca = true;
    const unsigned char* s = l.pixeles.data();
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t c = 0; c < color; ++c) img->datos[k * color + c] = s[c];
        img->alfa[k] = s[color];
        opaca = opaca && s[color] == 0xFF;
        s += color + 1;
    }
    if (opaca) img->alfa.clear();
    return img;
}

// ---- Saving ---------------------------------------------------------------

}  // namespace

std::shared_ptr<const ImagenPdf> preparar_imagen(std::vector<unsigned char> bytes) {
    if (bytes.size() > IMAGEN_MAX_BYTES) return nullptr;
    static constexpr unsigned char FIRMA_PNG[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= sizeof FIRMA_PNG && std::memcmp(bytes.data(), FIRMA_PNG, sizeof FIRMA_PNG) == 0) {
        try {
            return imagen_png(bytes);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    std::vector<ImagenPdf::Entrada> diccionario;
    if (!jpeg_completo(bytes.data(), bytes.size()) || !libharu_acepta_jpeg(bytes, diccionario)) return nullptr;
    auto img = std::make_shared<ImagenPdf>();
    img->tipo = ImagenPdf::Tipo::jpeg;
    img->diccionario = std::move(diccionario);
    img->datos = std::move(bytes);
    return img;
}

std::string a_win_ansi(std::string_view utf8) {
    std::string s;
    convertir_win_ansi(utf8, s);
    return s;
}

// ---- Page compression ------------------------------------------------------

// A deflate compressor, made when first used and kept for the next pages.
struct Compresor {
    libdeflate_compressor* c = nullptr;
    Compresor() = default;
    Compresor(const Compresor&) = delete;
    Compresor& operator=(const Compresor&) = delete;
    ~Compresor() {
        if (c) libdeflate_free_compressor(c);
    }

    // Deflates a page's content, in the zlib format of /FlateDecode, into
    // `salida`; false when the compressor cannot be made.
    bool deflactar(std::string_view crudo, std::vector<unsigned char>& salida) {
        if (!c) c = libdeflate_alloc_compressor(NIVEL_COMPRESION);
        if (!c) return false;
        salida.resize(libdeflate_zlib_compress_bound(c, crudo.size()));
        const std::size_t n = libdeflate_zlib_compress(c, crudo.data(), crudo.size(), salida.data(), salida.size());
        salida.resize(n);
        return n > 0;
    }
};

// Deflates the pages of a long document on a second thread while the next
// pages are drawn: deflating is the largest single cost of a document. It sees
// only copies of the content bytes, never a libharu object; the results come
// back in page order and the drawing thread puts them into the document.
class CompresorPaginas {
public:
    CompresorPaginas() : hilo_([this] { trabajar(); }) {}
    ~CompresorPaginas() {
        {
            std::lock_guard lock(m_);
            parar_ = true;
        }
        hay_trabajo_.notify_one();
        hilo_.join();
    }
    CompresorPaginas(const CompresorPaginas&) = delete;
    CompresorPaginas& operator=(const CompresorPaginas&) = delete;

    void encolar(std::string crudo) {
        {
            std::lock_guard lock(m_);
            pendientes_.push_back(std::move(crudo));
        }
        hay_trabajo_.notify_one();
    }

    struct Pagina {
        bool bien = false;  // false when deflating failed
        std::vector<unsigned char> bytes;
    };

    // The next page's deflated bytes, in order; false when they are not
    // ready and `esperar` is false.
    bool siguiente(bool esperar, Pagina& pagina) {
        std::unique_lock lock(m_);
        if (esperar) hay_hecho_.wait(lock, [this] { return !hechos_.empty() || sin_memoria_; });
        if (hechos_.empty()) {
            if (!sin_memoria_) return false;
            pagina = Pagina{};  // a failed page: the document fails with a message
            return true;
        }
        pagina = std::move(hechos_.front());
        hechos_.pop_front();
        return true;
    }

private:
    void trabajar() {
        for (;;) {
            std::string crudo;
            {
                std::unique_lock lock(m_);
                hay_trabajo_.wait(lock, [this] { return parar_ || !pendientes_.empty(); });
                if (pendientes_.empty()) return;
                crudo = std::move(pendientes_.front());
                pendientes_.pop_front();
            }
            // An exception must not leave this thread: it would end the
            // process. Out of memory fails the page, and so the document.
            Pagina r;
            try {
                r.bien = compresor_.deflactar(crudo, r.bytes);
            } catch (const std::bad_alloc&) {
                r = Pagina{};
            }
            {
                std::lock_guard lock(m_);
                try {
                    hechos_.push_back(std::move(r));
                } catch (const std::bad_alloc&) {
                    sin_memoria_ = true;
                }
            }
            hay_hecho_.notify_one();
        }
    }

    std::mutex m_;
    std::condition_variable hay_trabajo_;
    std::condition_variable hay_hecho_;
    std::deque<std::string> pendientes_;
    std::deque<Pagina> hechos_;
    bool parar_ = false;
    bool sin_memoria_ = false;
    Compresor compresor_;  // used by the thread alone
    std::thread hilo_;  // last: starts once everything above exists
};

// ---- The document ----------------------------------------------------------
//
// libharu holds the catalog, the information dictionary, the page-tree root,
// the fonts and the images. The pages are ours: each one goes into the file
// as soon as its content is deflated, so a long document never waits in
// memory, and nothing of a page is kept but its object number and offset.
// Numbers: ours come first (1 is the resources every page shares); libharu's
// objects are numbered after them when the document is completed, since
// libharu writes a reference from the object's number at that moment.

struct EscritorPdf::Estado {
    struct LiberarDoc {
        void operator()(HPDF_Doc d) const { HPDF_Free(d); }
    };
    std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, LiberarDoc> doc;
    // The first error libharu reported through its callback.
    HPDF_STATUS codigo = 0;
    HPDF_STATUS detalle = 0;
    // Set by the first failure (or by saving); every later call throws it.
    std::string fallo;
    bool cerrado = false;

    std::string ruta;  // where the document goes, UTF-8
    float ancho = 0;
    float alto = 0;
    bool pagina_abierta = false;
    bool en_texto = false;
    // Start of the current line inside the text object, as the viewer will
    // add up the moves written so far.
    double tx = 0;
    double ty = 0;
    int movimientos = 0;
    int fuente_pagina = -1;
    float tamano_pagina = 0;
    int fuente = -1;
    float tamano = 0;
    std::size_t terminadas = 0;

    std::array<HPDF_Font, FUENTES_ESTANDAR.size()> fuentes{};
    std::vector<HPDF_Image> imagenes;
    std::vector<std::unique_ptr<LectorJpeg>> lectores;  // read by libharu when saving
    std::string texto;  // reused for every conversion
    // The operators of the current page.
    std::string contenido;
    std::vector<unsigned char> comprimido;
    Compresor deflactor;
    // From the second page on, pages are deflated on another thread; this
    // many have been handed to it and not yet written.
    std::unique_ptr<CompresorPaginas> compresor;
    std::size_t en_compresor = 0;

    // The file: written under a temporary name beside the destination and
    // renamed over it once complete, so a failure leaves the old one intact.
    std::optional<ArchivoNuevo> archivo;
    SalidaPdf salida;
    bool abierto = false;
    // Offset of each of our objects, by number (0 is never used).
    std::vector<std::uint64_t> posiciones{0, 0};
    // Nodes of the page tree's lowest level, each with its pages' numbers.
    struct Nodo {
        std::uint32_t numero = 0;
        std::uint32_t padre = 0;
        std::uint64_t paginas = 0;
        std::vector<std::uint32_t> hijos;
    };
    std::vector<Nodo> hojas;
    std::string cabeza;  // reused for every object's text

    ~Estado() {
        compresor.reset();
        descartar_temporal();
    }

    void descartar_temporal() {
        if (!abierto) return;
        abierto = false;
        archivo.reset();
    }

    [[noreturn]] void fallar(std::string mensaje) {
        fallo = std::move(mensaje);
        compresor.reset();
        en_compresor = 0;
        en_texto = false;
        pagina_abierta = false;
        contenido.clear();
        imagenes.clear();
        fuentes.fill(nullptr);
        doc.reset();
        lectores.clear();
        descartar_temporal();
        hojas.clear();
        posiciones.clear();
        throw ErrorPdf(fallo);
    }

    void exigir_vivo() const {
        if (!fallo.empty()) throw ErrorPdf(fallo);
        if (cerrado) throw ErrorPdf("El documento PDF ya se guardó y no admite más cambios.");
    }

    // Called after every libharu call: the callback only records.
    void comprobar(std::string_view operacion) {
        if (codigo != 0) fallar_libharu(operacion);
    }

    [[noreturn]] void fallar_libharu(std::string_view operacion) {
        std::string m(operacion);
        m += ": ";
        m += describir_codigo(codigo);
        m += " (libharu, código " + hex4(codigo);
        if (detalle != 0) m += ", detalle " + std::to_string(detalle);
        m += ").";
        fallar(std::move(m));
    }

    // The compressor's only failure is memory it could not get.
    [[noreturn]] void fallar_compresion(std::string_view operacion) {
        fallar(std::string(operacion) + ": no hay memoria suficiente para comprimir la página.");
    }

    [[noreturn]] void fallar_guardado(std::string_view razon) {
        fallar("No se pudo guardar el PDF «" + ruta + "»: " + std::string(razon));
    }

    int resolver_fuente(std::string_view nombre) {
        const int i = indice_fuente(nombre);
        if (i < 0) fallar(mensaje_fuente_desconocida(nombre));
        return i;
    }

    static std::string mensaje_fuente_desconocida(std::string_view nombre) {
        return "La fuente «" + std::string(nombre) +
               "» no está disponible para el PDF. Use una de las 14 fuentes estándar: " + lista_fuentes() +
               ".";
    }

    HPDF_Font fuente_pdf(int i) {
        auto& f = fuentes[static_cast<std::size_t>(i)];
        if (f) return f;
        const bool de_texto = static_cast<std::size_t>(i) < FUENTES_DE_TEXTO;
        const std::string nombre(FUENTES_ESTANDAR[static_cast<std::size_t>(i)]);
        f = HPDF_GetFont(doc.get(), nombre.c_str(), de_texto ? "WinAnsiEncoding" : nullptr);
        comprobar("No se pudo cargar la fuente «" + nombre + "»");
        if (!f) fallar("No se pudo cargar la fuente «" + nombre + "».");
        return f;
    }

    // The text in the encoding of font i, in `texto`.
    void convertir(std::string_view utf8, int i) {
        if (static_cast<std::size_t>(i) < FUENTES_DE_TEXTO)
            convertir_win_ansi(utf8, texto);
        else
            convertir_con_mapa(utf8, FUENTES_ESTANDAR[static_cast<std::size_t>(i)] == "Symbol" ? mapa_symbol()
                                                                                               : mapa_zapf_dingbats(),
                               texto);
    }

    void asegurar_pagina() {
        if (pagina_abierta) return;
        pagina_abierta = true;
        en_texto = false;
        fuente_pagina = -1;
        contenido.clear();
    }

    // ---- The file ----

    std::uint32_t nuevo_numero() {
        // Far below what a reference may carry; a document this large would
        // have more pages than any viewer opens.
        if (posiciones.size() >= MAX_OBJETOS) fallar("El PDF tendría demasiadas páginas.");
        posiciones.push_back(0);
        return static_cast<std::uint32_t>(posiciones.size() - 1);
    }

    void empezar_objeto(std::uint32_t numero) {
        posiciones[numero] = salida.escritos;
        cabeza.clear();
        anadir_entero(cabeza, numero);
        cabeza += " 0 obj\012";
    }

    // Opens the temporary file beside the destination and writes the header.
    void abrir() {
        try {
            archivo.emplace(ruta_desde_utf8(ruta));
        } catch (const ErrorArchivo& e) {
            fallar_guardado(e.what());
        }
        abierto = true;
        salida.archivo = &*archivo;
        salida.trozo.reserve(TROZO_GUARDADO);
        // The version libharu chose for what the document uses, then bytes
        // above 127 so that the file is taken as binary.
        static constexpr std::string_view VERSIONES[] = {"1.2", "1.3", "1.4", "1.5", "1.6", "1.7"};
        const auto v = static_cast<std::size_t>(doc->pdf_version);
        std::string c = "%PDF-";
        c += v < std::size(VERSIONES) ? VERSIONES[v] : "1.7";
        c += "\012%\267\276\255\252\012";
        salida.escribir(c);
        comprobar_salida();
    }

    void comprobar_salida() {
        if (salida.fallo) fallar_guardado(salida.razon);
    }

    // Writes a finished page and its deflated content.
    void escribir_pagina(const std::vector<unsigned char>& bytes) {
        if (!abierto) abrir();
        if (hojas.empty() || hojas.back().hijos.size() == PAGINAS_POR_NODO) {
            hojas.emplace_back();
            hojas.back().numero = nuevo_numero();
            hojas.back().hijos.reserve(PAGINAS_POR_NODO);
        }
        Nodo& hoja = hojas.back();
        const std::uint32_t pagina = nuevo_numero();
        const std::uint32_t flujo = nuevo_numero();
        hoja.hijos.push_back(pagina);
        ++hoja.paginas;

        empezar_objeto(pagina);
        std::string& c = cabeza;
        c += "<<\012/Type /Page\012/Parent ";
        anadir_entero(c, hoja.numero);
        c += " 0 R\012/MediaBox [ 0 0 ";
        anadir_real(c, ancho);
        c += ' ';
        anadir_real(c, alto);
        c += " ]\012/Resources 1 0 R\012/Contents ";
        anadir_entero(c, flujo);
        c += " 0 R\012>>\012endobj\012";
        salida.escribir(c);

        empezar_objeto(flujo);
        c += "<<\012/Length ";
        anadir_entero(c, bytes.size());
        c += "\012/Filter /FlateDecode\012>>\012stream\015\012";
        salida.escribir(c);
        salida.escribir(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        salida.escribir("\012endstream\012endobj\012");
        comprobar_salida();
    }

    // Ends the page's text object and hands its content to be deflated: at
    // once for the first page, on the compressor thread for later ones.
    // Called once per page, at its end.
    void cerrar_contenido(std::string_view operacion) {
        if (en_texto) contenido += "ET\012";
        en_texto = false;
        pagina_abierta = false;
        if (terminadas == 0) {
            if (!deflactor.deflactar(contenido, comprimido)) fallar_compresion(operacion);
            contenido.clear();
            escribir_pagina(comprimido);
            return;
        }
        if (!compresor) compresor = std::make_unique<CompresorPaginas>();
        compresor->encolar(std::move(contenido));
        contenido = std::string();
        ++en_compresor;
        escribir_listas(false, operacion);
        // A slower compressor holds the drawing back instead of letting raw
        // pages pile up in memory.
        while (en_compresor > MAX_PAGINAS_EN_COLA) escribir_una(operacion);
    }

    // Writes the deflated pages that are ready (all of them when `todas`).
    void escribir_listas(bool todas, std::string_view operacion) {
        while (en_compresor > 0 && escribir_una(operacion, todas)) {
        }
    }

    // Writes the oldest page the compressor has; false when its bytes are
    // not ready and `esperar` is false.
    bool escribir_una(std::string_view operacion, bool esperar = true) {
        CompresorPaginas::Pagina r;
        if (!compresor->siguiente(esperar, r)) return false;
        if (!r.bien) fallar_compresion(operacion);
        --en_compresor;
        escribir_pagina(r.bytes);
        return true;
    }

    // ---- Completing the document ----

    // Numbers libharu's objects after ours; the number of the first one.
    std::uint32_t numerar_objetos_libharu() {
        const HPDF_Xref x = doc->xref;
        if (x->prev || x->start_offset != 0) fallar("No se pudo componer el PDF: tabla de objetos inesperada.");
        const auto base = static_cast<std::uint32_t>(posiciones.size());
        for (HPDF_UINT i = 1; i < x->entries->count; ++i) {
            const HPDF_XrefEntry entrada = HPDF_Xref_GetEntry(x, i);
            if (!entrada || !entrada->obj) fallar("No se pudo componer el PDF: tabla de objetos incompleta.");
            if (base + i > MAX_OBJETOS) fallar("El PDF tendría demasiadas páginas.");
            auto* h = static_cast<HPDF_Obj_Header*>(entrada->obj);
            h->obj_id = (h->obj_id & ~NUMERO_LIBHARU) | (base + i - 1);
        }
        return base;
    }

    static std::uint32_t numero_de(const void* objeto) {
        return static_cast<const HPDF_Obj_Header*>(objeto)->obj_id & NUMERO_LIBHARU;
    }

    void escribir_nodo(const Nodo& n) {
        empezar_objeto(n.numero);
        std::string& c = cabeza;
        c += "<<\012/Type /Pages\012/Parent ";
        anadir_entero(c, n.padre);
        c += " 0 R\012/Kids [ ";
        for (std::uint32_t h : n.hijos) {
            anadir_entero(c, h);
            c += " 0 R ";
        }
        c += "]\012/Count ";
        anadir_entero(c, n.paginas);
        c += "\012>>\012endobj\012";
        salida.escribir(c);
    }

    // The shared resources: every font the document loaded and every image.
    void escribir_recursos() {
        empezar_objeto(1);
        std::string& c = cabeza;
        c += "<<\012/ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ]\012";
        bool alguna = false;
        for (std::size_t i = 0; i < fuentes.size(); ++i) {
            if (!fuentes[i]) continue;
            if (!alguna) c += "/Font <<\012";
            alguna = true;
            c += "/F";
            anadir_entero(c, i + 1);
            c += ' ';
            anadir_entero(c, numero_de(fuentes[i]));
            c += " 0 R\012";
        }
        if (alguna) c += ">>\012";
        if (!imagenes.empty()) {
            c += "/XObject <<\012";
            for (std::size_t i = 0; i < imagenes.size(); ++i) {
                c += "/X";
                anadir_entero(c, i + 1);
                c += ' ';
                anadir_entero(c, numero_de(imagenes[i]));
                c += " 0 R\012";
            }
            c += ">>\012";
        }
        c += ">>\012endobj\012";
        salida.escribir(c);
    }

    // Everything after the last page: the page tree, the resources,
    // libharu's objects, the cross-reference table and the trailer.
    void completar() {
        // The page tree, each node holding at most PAGINAS_POR_NODO kids.
        std::vector<std::vector<Nodo>> niveles;
        niveles.push_back(std::move(hojas));
        hojas.clear();
        while (niveles.back().size() > PAGINAS_POR_NODO) {
            std::vector<Nodo> arriba;
            auto& abajo = niveles.back();
            for (std::size_t i = 0; i < abajo.size(); ++i) {
                if (i % PAGINAS_POR_NODO == 0) {
                    arriba.emplace_back();
                    arriba.back().numero = nuevo_numero();
                }
                abajo[i].padre = arriba.back().numero;
                arriba.back().hijos.push_back(abajo[i].numero);
                arriba.back().paginas += abajo[i].paginas;
            }
            niveles.push_back(std::move(arriba));
        }

        const std::uint32_t primero_libharu = numerar_objetos_libharu();
        HPDF_Doc d = doc.get();
        const std::uint32_t raiz = numero_de(d->root_pages);
        std::string& r = salida.raiz;
        r = "/Kids [ ";
        std::uint64_t total = 0;
        for (Nodo& n : niveles.back()) {
            n.padre = raiz;
            anadir_entero(r, n.numero);
            r += " 0 R ";
            total += n.paginas;
        }
        r += "]\012/Count ";
        anadir_entero(r, total);
        r += '\012';
        for (const auto& nivel : niveles)
            for (const Nodo& n : nivel) escribir_nodo(n);
        niveles.clear();
        escribir_recursos();
        comprobar_salida();

        // The root keeps its type; its kids and count are ours.
        HPDF_Dict_RemoveElement(d->root_pages, "Kids");
        HPDF_Dict_RemoveElement(d->root_pages, "Count");
        comprobar("No se pudo componer el PDF");
        d->root_pages->before_write_fn = nullptr;
        d->root_pages->write_fn = escribir_raiz;

        // libharu's objects, through a writer stream of ours set as the
        // document's output.
        if (!d->stream) d->stream = HPDF_CallbackWriter_New(d->mmgr, escribir_salida, &salida);
        if (!d->stream) {
            comprobar("No se pudo componer el PDF");
            fallar("No se pudo componer el PDF: no hay memoria suficiente.");
        }
        d->stream->attr = &salida;
        const HPDF_Xref x = d->xref;
        posiciones.resize(primero_libharu + x->entries->count - 1, 0);
        for (HPDF_UINT i = 1; i < x->entries->count; ++i) {
            const HPDF_XrefEntry entrada = HPDF_Xref_GetEntry(x, i);
            empezar_objeto(primero_libharu + i - 1);
            salida.escribir(cabeza);
            HPDF_Obj_WriteValue(entrada->obj, d->stream, nullptr);
            salida.escribir("\012endobj\012");
            comprobar_salida();
            comprobar("No se pudo componer el PDF");
        }

        // Cross-reference table: one line of exactly 20 bytes per object.
        const std::uint64_t inicio_xref = salida.escritos;
        std::string& c = cabeza;
        c = "xref\0120 ";
        anadir_entero(c, posiciones.size());
        c += "\0120000000000 65535 f\015\012";
        salida.escribir(c);
        c.clear();
        for (std::size_t i = 1; i < posiciones.size(); ++i) {
            char linea[21];
            const std::uint64_t pos = posiciones[i];
            if (pos > 9'999'999'999ULL) fallar("El PDF sería demasiado grande (más de 9 GB).");
            std::uint64_t v = pos;
            for (int k = 9; k >= 0; --k) {
                linea[k] = static_cast<char>('0' + v % 10);
                v /= 10;
            }
            std::memcpy(linea + 10, " 00000 n\015\012", 10);
            c.append(linea, 20);
            if (c.size() >= TROZO_GUARDADO) {
                salida.escribir(c);
                c.clear();
            }
        }
        c += "trailer\012<<\012/Root ";
        anadir_entero(c, numero_de(d->catalog));
        c += " 0 R\012";
        if (d->info) {
            c += "/Info ";
            anadir_entero(c, numero_de(d->info));
            c += " 0 R\012";
        }
        c += "/Size ";
        anadir_entero(c, posiciones.size());
        c += "\012>>\012startxref\012";
        anadir_entero(c, inicio_xref);
        c += "\012%%EOF\012";
        salida.escribir(c);
        salida.vaciar();
        comprobar_salida();
    }
};

namespace {
void HPDF_STDCALL anotar_error(HPDF_STATUS codigo, HPDF_STATUS detalle, void* datos) {
    auto* e = static_cast<EscritorPdf::Estado*>(datos);
    if (e->codigo == 0) {
        e->codigo = codigo;
        e->detalle = detalle;
    }
}

bool coordenada_valida(double v) { return std::isfinite(v); }
double a_pdf(double v) { return std::clamp(v, -COORDENADA_MAX_PT, COORDENADA_MAX_PT); }
}  // namespace

EscritorPdf::EscritorPdf(double ancho_pt, double alto_pt, std::string ruta_utf8) : e_(std::make_unique<Estado>()) {
    e_->ruta = std::move(ruta_utf8);
    const auto valido = [](double v) { return std::isfinite(v) && v >= PAGINA_MIN_PT && v <= PAGINA_MAX_PT; };
    if (!valido(ancho_pt) || !valido(alto_pt))
        e_->fallar("El tamaño de página " + numero(ancho_pt) + " × " + numero(alto_pt) +
                   " pt no es válido: cada lado debe medir entre 3 y 14400 puntos (de 1,06 a 5080 mm).");
    e_->ancho = static_cast<float>(ancho_pt);
    e_->alto = static_cast<float>(alto_pt);
    e_->doc.reset(HPDF_New(anotar_error, e_.get()));
    if (!e_->doc) e_->fallar("No se pudo crear el documento PDF: no hay memoria suficiente.");
    // Page content is compressed here, at a faster level than libharu's.
    HPDF_SetCompressionMode(e_->doc.get(), HPDF_COMP_IMAGE | HPDF_COMP_METADATA);
    // Cards must print at their real size, never fitted to the sheet.
    HPDF_SetViewerPreference(e_->doc.get(), HPDF_PRINT_SCALING_NONE);
    HPDF_SetInfoAttr(e_->doc.get(), HPDF_INFO_CREATOR, "VELCARTA");
    e_->comprobar("No se pudo crear el documento PDF");
}

EscritorPdf::~EscritorPdf() = default;

EscritorPdf::Imagen EscritorPdf::cargar_imagen(std::shared_ptr<const ImagenPdf> imagen) {
    e_->exigir_vivo();
    if (imagen->tipo != ImagenPdf::Tipo::jpeg || imagen->diccionario.empty() ||
        imagen->datos.size() > 0x7FFFFFFF)
        return cargar_imagen(*imagen);
    HPDF_Doc doc = e_->doc.get();
    const auto fallar = [&] {
        e_->comprobar("No se pudo cargar la imagen");
        e_->fallar("No se pudo cargar la imagen.");
    };
    // The dictionary HPDF_LoadJpegImageFromMem builds, entry by entry.
    const HPDF_Dict img = HPDF_DictStream_New(doc->mmgr, doc->xref);
    if (!img) fallar();
    img->header.obj_class |= HPDF_OSUBCLASS_XOBJECT;
    img->filter = HPDF_STREAM_FILTER_DCT_DECODE;
    for (const auto& entrada : imagen->diccionario) {
        HPDF_STATUS r = HPDF_OK;
        if (entrada.es_nombre) {
            r = HPDF_Dict_AddName(img, entrada.clave.c_str(), entrada.nombre.c_str());
        } else if (entrada.es_lista) {
            const HPDF_Array lista = HPDF_Array_New(doc->mmgr);
            if (!lista) fallar();
            r = HPDF_Dict_Add(img, entrada.clave.c_str(), lista);
            for (int n : entrada.numeros)
                if (r == HPDF_OK) r = HPDF_Array_AddNumber(lista, n);
        } else {
            r = HPDF_Dict_AddNumber(img, entrada.clave.c_str(), entrada.numeros.front());
        }
        if (r != HPDF_OK) fallar();
    }
    auto lector = std::make_unique<LectorJpeg>();
    lector->imagen = std::move(imagen);
    const HPDF_Stream flujo =
        HPDF_CallbackReader_New(doc->mmgr, leer_jpeg, buscar_jpeg, posicion_jpeg, tamano_jpeg, lector.get());
    if (!flujo) fallar();
    HPDF_Stream_Free(img->stream);
    img->stream = flujo;
    e_->lectores.push_back(std::move(lector));
    e_->comprobar("No se pudo cargar la imagen");
    e_->imagenes.push_back(img);
    return Imagen{e_->imagenes.size() - 1};
}

EscritorPdf::Imagen EscritorPdf::cargar_imagen(const ImagenPdf& imagen) {
    e_->exigir_vivo();
    HPDF_Doc doc = e_->doc.get();
    HPDF_Image img = nullptr;
    if (imagen.tipo == ImagenPdf::Tipo::jpeg) {
        img = HPDF_LoadJpegImageFromMem(doc, imagen.datos.data(), static_cast<HPDF_UINT>(imagen.datos.size()));
    } else {
        const auto espacio = imagen.gris ? HPDF_CS_DEVICE_GRAY : HPDF_CS_DEVICE_RGB;
        img = HPDF_LoadRawImageFromMem(doc, imagen.datos.data(), imagen.ancho, imagen.alto, espacio, 8);
        e_->comprobar("No se pudo cargar la imagen");
        if (img && !imagen.alfa.empty()) {
            const HPDF_Image mascara =
                HPDF_LoadRawImageFromMem(doc, imagen.alfa.data(), imagen.ancho, imagen.alto, HPDF_CS_DEVICE_GRAY, 8);
            e_->comprobar("No se pudo cargar la transparencia de la imagen");
            HPDF_Image_AddSMask(img, mascara);
        }
    }
    e_->comprobar("No se pudo cargar la imagen");
    if (!img) e_->fallar("No se pudo cargar la imagen.");
    e_->imagenes.push_back(img);
    return Imagen{e_->imagenes.size() - 1};
}

void EscritorPdf::dibujar_imagen(Imagen imagen, double x, double y, double ancho, double alto) {
    Estado& e = *e_;
    e.exigir_vivo();
    if (imagen.indice >= e.imagenes.size()) e.fallar("Imagen desconocida para este documento PDF.");
    if (!coordenada_valida(x) || !coordenada_valida(y) || !coordenada_valida(ancho) || !coordenada_valida(alto))
        e.fallar("No se puede dibujar una imagen con medidas no finitas.");
    e.asegurar_pagina();
    std::string& c = e.contenido;
    if (e.en_texto) {
        c += "ET\012";
        e.en_texto = false;
    }
    // The image's unit square scaled and moved onto the rectangle.
    c += "q\012";
    anadir_real(c, static_cast<float>(a_pdf(ancho)));
    c += " 0 0 ";
    anadir_real(c, static_cast<float>(a_pdf(alto)));
    c += ' ';
    anadir_real(c, static_cast<float>(a_pdf(x)));
    c += ' ';
    anadir_real(c, static_cast<float>(a_pdf(y)));
    c += " cm\012/X";
    anadir_entero(c, imagen.indice + 1);
    c += " Do\012Q\012";
}

void EscritorPdf::comprobar_fuente(std::string_view nombre, double tamano) {
    if (indice_fuente(nombre) < 0) throw ErrorPdf(Estado::mensaje_fuente_desconocida(nombre));
    // libharu refuses sizes not above 0 and above 600.
    if (!(tamano > 0 && tamano <= LETRA_MAX_PT))
        throw ErrorPdf("El tamaño de letra " + numero(tamano) + " de la fuente «" + std::string(nombre) +
                       "» no es válido: debe ser mayor que 0 y no pasar de 600 puntos.");
}

void EscritorPdf::fijar_fuente(std::string_view nombre, double tamano) {
    e_->exigir_vivo();
    try {
        comprobar_fuente(nombre, tamano);
    } catch (const ErrorPdf& e) {
        e_->fallar(e.what());
    }
    // Applied to the page when text is drawn, so that a field with nothing
    // to print costs nothing.
    e_->fuente = indice_fuente(nombre);
    e_->tamano = static_cast<float>(tamano);
}

double EscritorPdf::ancho_texto(std::string_view texto, std::string_view fuente, double tamano) {
    e_->exigir_vivo();
    const int i = e_->resolver_fuente(fuente);
    const HPDF_Font f = e_->fuente_pdf(i);
    e_->convertir(texto, i);
    const auto& t = e_->texto;
    const HPDF_TextWidth tw =
        HPDF_Font_TextWidth(f, reinterpret_cast<const HPDF_BYTE*>(t.data()), static_cast<HPDF_UINT>(t.size()));
    e_->comprobar("No se pudo medir el texto");
    return static_cast<double>(tw.width) * tamano / 1000.0;
}

void EscritorPdf::dibujar_texto(double x, double y, std::string_view texto) {
    Estado& e = *e_;
    e.exigir_vivo();
    if (!coordenada_valida(x) || !coordenada_valida(y))
        e.fallar("No se puede escribir un texto en la posición (" + numero(x) + ", " + numero(y) +
                 "): las coordenadas deben ser números finitos.");
    if (texto.empty()) return;
    if (e.fuente < 0) e.fallar("No se puede escribir un texto sin haber elegido una fuente.");
    e.asegurar_pagina();
    const HPDF_Font f = e.fuente_pdf(e.fuente);
    const double xc = a_pdf(x), yc = a_pdf(y);
    // The operators libharu's BeginText, SetFontAndSize, MoveTextPos, ShowText
    // and EndText would write, byte for byte, without a call per operator.
    std::string& c = e.contenido;
    if (!e.en_texto || e.movimientos >= MOVIMIENTOS_POR_BLOQUE || std::fabs(xc - e.tx) > SALTO_MAX_PT ||
        std::fabs(yc - e.ty) > SALTO_MAX_PT) {
        if (e.en_texto) c += "ET\012";
        c += "BT\012";
        e.en_texto = true;
        e.tx = e.ty = 0;
        e.movimientos = 0;
    }
    if (e.fuente_pagina != e.fuente || e.tamano_pagina != e.tamano) {
        // Every page shares the resources, where font i is named F(i+1).
        c += "/F";
        anadir_entero(c, static_cast<std::uint64_t>(e.fuente) + 1);
        c += ' ';
        anadir_real(c, e.tamano);
        c += " Tf\012";
        e.fuente_pagina = e.fuente;
        e.tamano_pagina = e.tamano;
    }
    e.convertir(texto, e.fuente);
    const auto dx = static_cast<float>(xc - e.tx);
    const auto dy = static_cast<float>(yc - e.ty);
    anadir_real(c, dx);
    c += ' ';
    anadir_real(c, dy);
    c += " Td\012";
    e.tx += dx;
    e.ty += dy;
    ++e.movimientos;
    // libharu takes at most 65535 bytes per string; each piece continues
    // where the previous one ended. Like libharu, a piece whose glyphs have
    // no width at all is left out.
    const std::string& t = e.texto;
    for (std::size_t desde = 0; desde < t.size(); desde += TEXTO_MAX_BYTES) {
        const std::size_t n = std::min(t.size() - desde, TEXTO_MAX_BYTES);
        const HPDF_TextWidth tw =
            HPDF_Font_TextWidth(f, reinterpret_cast<const HPDF_BYTE*>(t.data() + desde), static_cast<HPDF_UINT>(n));
        e.comprobar("No se pudo escribir el texto");
        if (tw.width == 0) continue;
        anadir_cadena(c, t.data() + desde, n);
        c += " Tj\012";
    }
}

void EscritorPdf::dibujar_linea(double x1, double y1, double x2, double y2, double grosor_pt) {
    Estado& e = *e_;
    e.exigir_vivo();
    for (double v : {x1, y1, x2, y2, grosor_pt})
        if (!coordenada_valida(v)) e.fallar("No se puede dibujar una línea con medidas no finitas.");
    e.asegurar_pagina();
    std::string& c = e.contenido;
    if (e.en_texto) {
        c += "ET\012";
        e.en_texto = false;
    }
    // Black, in its own graphics state so nothing after it changes.
    c += "q\0120 G\012";
    anadir_real(c, static_cast<float>(a_pdf(grosor_pt)));
    c += " w\012";
    anadir_real(c, static_cast<float>(a_pdf(x1)));
    c += ' ';
    anadir_real(c, static_cast<float>(a_pdf(y1)));
    c += " m\012";
    anadir_real(c, static_cast<float>(a_pdf(x2)));
    c += ' ';
    anadir_real(c, static_cast<float>(a_pdf(y2)));
    c += " l\012S\012Q\012";
}

void EscritorPdf::terminar_pagina() {
    Estado& e = *e_;
    e.exigir_vivo();
    e.asegurar_pagina();
    e.cerrar_contenido("No se pudo terminar la página");
    e.fuente_pagina = -1;
    ++e.terminadas;
}

std::size_t EscritorPdf::paginas_terminadas() const { return e_->terminadas; }

void EscritorPdf::guardar() {
    Estado& e = *e_;
    e.exigir_vivo();
    // A page begun and not ended still goes in.
    if (e.pagina_abierta) e.cerrar_contenido("No se pudo componer el PDF");
    if (e.compresor) {
        e.escribir_listas(true, "No se pudo componer el PDF");
        e.compresor.reset();
    }
    if (!e.abierto) e.abrir();
    e.completar();

    try {
        e.archivo->confirmar();
    } catch (const ErrorArchivo& error) {
        e.fallar_guardado(error.what());
    }
    e.abierto = false;
    e.doc.reset();
    e.cerrado = true;
}

}  // namespace cards
