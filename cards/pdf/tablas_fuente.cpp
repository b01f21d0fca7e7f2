/*
 * Checks a font file from the outside in: the table directory, then the sizes and counts the
 * tables state about one another, then each TrueType glyph. The directory becomes a map of views
 * into the caller's bytes, so nothing is copied and those bytes must outlive the map. The read
 * helpers do no bounds checks, so each size test has to stay ahead of the reads it covers. The
 * first check that fails ends the work with false.
 */
#include "pdf/tablas_fuente.h"

#include <cstdint>
#include <map>
#include <optional>

namespace cards::pdf {

namespace {

// Packs the four letters in the order u32 reads them, so tags compare as plain integers: "OTTO" is
// 0x4F54544F.
constexpr std::uint32_t etiqueta(const char (&s)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
}

// Big-endian reads; the caller has checked that the bytes are there.
std::uint32_t u8_(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t u16(std::string_view b, std::size_t i) { return u8_(b, i) << 8 | u8_(b, i + 1); }
// The narrowing to 16 bits brings the sign back: 0xFFFF reads as -1, the mark of a composite
// glyph.
std::int32_t s16(std::string_view b, std::size_t i) { return static_cast<std::int16_t>(u16(b, i)); }
std::uint32_t u32(std::string_view b, std::size_t i) { return u16(b, i) << 16 | u16(b, i + 2); }

// Each table's bytes, from the face's directory; nothing when a record
// points outside the file.
std::optional<std::map<std::uint32_t, std::string_view>> directorio(std::string_view b, unsigned cara) {
    if (b.size() < 12) return std::nullopt;
    std::size_t base = 0;
    if (u32(b, 0) == etiqueta("ttcf")) {
        const std::uint32_t caras = u32(b, 8);
        // Widened to size_t before multiplying, so a huge face count cannot wrap in 32 bits where
        // size_t is wider.
        if (cara >= caras || 12 + 4 * std::size_t{caras} > b.size()) return std::nullopt;
        base = u32(b, 12 + 4 * std::size_t{cara});
    } else if (cara != 0) {
        return std::nullopt;
    }
    // The first test keeps the subtraction from wrapping below zero; the same order is used for
    // the table ranges further down.
    if (base > b.size() || b.size() - base < 12) return std::nullopt;
    const std::uint32_t version = u32(b, base);
    if (version != 0x00010000 && version != etiqueta("OTTO") && version != etiqueta("true")) return std::nullopt;
    const std::size_t n = u16(b, base + 4);
    if ((b.size() - base - 12) / 16 < n) return std::nullopt;
    std::map<std::uint32_t, std::string_view> tablas;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = base + 12 + 16 * i;
        // Offsets count from the start of the file, not from `base`, even for a face inside a
        // collection.
        const std::size_t desde = u32(b, r + 8), largo = u32(b, r + 12);
        if (desde > b.size() || largo > b.size() - desde) return std::nullopt;
        tablas[u32(b, r)] = b.substr(desde, largo);
    }
    return tablas;
}

// A TrueType glyph: its header, contours, instructions, flags and
// coordinates (or its components) all within its bytes.
bool glifo_valido(std::string_view g, std::uint32_t glifos) {
    if (g.empty()) return true;  // a glyph with no outline, such as the space
    if (g.size() < 10) return false;
    const std::int32_t contornos = s16(g, 0);
    std::size_t p = 10;
    if (contornos >= 0) {
        // Two bytes for each contour's last point, plus two for the instruction length: 2 contours
        // need 6 bytes.
        if (g.size() - p < 2 * std::size_t(contornos) + 2) return false;
        // Starting at -1 lets the first contour end at point 0, and gives 0 points when there are
        // no contours.
        std::int64_t anterior = -1;
        for (std::int32_t i = 0; i < contornos; ++i, p += 2) {
            const std::int64_t fin = u16(g, p);
            if (fin <= anterior) return false;
            anterior = fin;
        }
        // End points rise strictly, so the last one gives the count: ends 3 and 7 mean 8 points.
        const std::size_t puntos = static_cast<std::size_t>(anterior + 1);
        p += 2 + u16(g, p);
        if (p > g.size()) return false;
        std::size_t bytes_xy = 0;
        for (std::size_t leidos = 0; leidos < puntos;) {
            if (p >= g.size()) return false;
            const std::uint32_t bandera = u8_(g, p++);
            std::size_t veces = 1;
            // Bit 8 says the next byte holds how many more points share this flag: a 3 there makes
            // 4 points in all.
            if (bandera & 8) {
                if (p >= g.size()) return false;
                veces += u8_(g, p++);
            }
            if (veces > puntos - leidos) return false;
            // A coordinate takes one byte when short, none when it repeats the previous one, else
            // two. Flag 0x12 has a short x and a full y, so 3 bytes a point.
            const std::size_t x = (bandera & 2) ? 1 : (bandera & 16) ? 0 : 2;
            const std::size_t y = (bandera & 4) ? 1 : (bandera & 32) ? 0 : 2;
            bytes_xy += veces * (x + y);
            leidos += veces;
        }
        return bytes_xy <= g.size() - p;
    }
    if (contornos != -1) return false;
    bool instrucciones = false;
    // Starts with the "more components" bit set so that the first component is read; after that
    // each component's own flags decide.
    for (std::uint32_t bandera = 0x20; bandera & 0x20;) {
        if (g.size() - p < 4) return false;
        bandera = u16(g, p);
        if (u16(g, p + 2) >= glifos) return false;
        // Flags and glyph index, then the two arguments as words or bytes, then a scale of one,
        // two or four 16-bit values. Flags 0x0009 take 4 + 4 + 2 = 10 bytes.
        p += 4 + ((bandera & 1) ? 4 : 2);
        p += (bandera & 8) ? 2 : (bandera & 0x40) ? 4 : (bandera & 0x80) ? 8 : 0;
        if (p > g.size()) return false;
        instrucciones = instrucciones || (bandera & 0x100);
    }
    if (instrucciones) {
        if (g.size() - p < 2) return false;
        p += 2 + u16(g, p);
    }
    return p <= g.size();
}

}  // namespace

bool tablas_fuente_validas(std::string_view archivo, unsigned cara) {
    const auto tablas = directorio(archivo, cara);
    if (!tablas) return false;
    // A missing table comes back as an empty view, so the size tests below refuse it just as they
    // do an empty one.
    const auto tabla = [&](const char (&nombre)[5]) {
        const auto it = tablas->find(etiqueta(nombre));
        return it == tablas->end() ? std::string_view() : it->second;
    };
    const std::string_view head = tabla("head"), maxp = tabla("maxp"), hhea = tabla("hhea"),
                           hmtx = tabla("hmtx"), cmap = tabla("cmap");
    if (head.size() < 54 || u32(head, 12) != 0x5F0F3CF5) return false;
    const std::uint32_t unidades = u16(head, 18);
    if (unidades < 16 || unidades > 16384) return false;
    if (maxp.size() < 6 || cmap.size() < 4 || hhea.size() < 36) return false;
    const std::uint32_t glifos = u16(maxp, 4);
    const std::uint32_t metricas = u16(hhea, 34);
    // More metrics than glyphs would make the subtraction in the next test wrap.
    if (glifos == 0 || metricas == 0 || metricas > glifos) return false;
    // Full metrics take 4 bytes and the remaining glyphs 2 each: 100 glyphs with 3 metrics need 12
    // + 194 = 206.
    if (hmtx.size() < 4 * std::size_t{metricas} + 2 * std::size_t{glifos - metricas}) return false;

    // CFF outlines are accepted on presence alone; the glyph walk below reads only glyf data.
    if (!tabla("CFF ").empty() || !tabla("CFF2").empty()) return true;
    // Colour bitmaps (emoji) come without outlines, as they were made.
    if (tabla("glyf").empty() && (!tabla("CBDT").empty() || !tabla("sbix").empty())) return true;
    const std::string_view glyf = tabla("glyf"), loca = tabla("loca");
    const std::int32_t formato = s16(head, 50);
    if (formato != 0 && formato != 1) return false;
    const std::size_t paso = formato ? 4 : 2;
    // One offset more than there are glyphs, since each glyph ends where the next begins.
    if (glyf.empty() || loca.size() / paso < std::size_t{glifos} + 1) return false;
    const auto desplazamiento = [&](std::size_t i) -> std::size_t {
        // The short format stores half the offset: 50 means byte 100.
        return formato ? u32(loca, 4 * i) : 2 * std::size_t{u16(loca, 2 * i)};
    };
    std::size_t desde = desplazamiento(0);
    for (std::uint32_t i = 0; i < glifos; ++i) {
        const std::size_t hasta = desplazamiento(i + 1);
        // Equal offsets are allowed and give an empty glyph. This test also keeps substr within
        // the table.
        if (hasta < desde || hasta > glyf.size()) return false;
        if (!glifo_valido(glyf.substr(desde, hasta - desde), glifos)) return false;
        desde = hasta;
    }
    return true;
}

}  // namespace cards::pdf
