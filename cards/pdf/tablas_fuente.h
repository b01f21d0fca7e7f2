#pragma once
// A font file's tables checked before HarfBuzz uses them. HarfBuzz clamps a
// table that runs past the end of the file and treats one it cannot read as
// empty, so a truncated or damaged file would draw wrong glyphs, or none,
// without a word; these checks say so before the first card.

#include <string_view>

namespace cards::pdf {

// True when face `cara` of the file (an sfnt, or a collection of them) has
// a table directory inside the file, the tables every embedded font needs
// (head, maxp, cmap, hhea, hmtx, and glyf with loca, CFF or colour
// bitmaps), their sizes
// agreeing with the glyph count, and TrueType outlines that parse within
// their own bytes.
bool tablas_fuente_validas(std::string_view archivo, unsigned cara);

}  // namespace cards::pdf
