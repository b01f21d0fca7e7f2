#pragma once
// The 14 standard PDF fonts: never embedded, drawn by the viewer with its own
// copy. The twelve text fonts take Windows-1252 (WinAnsiEncoding); Symbol and
// ZapfDingbats their built-in encodings. Widths come from Adobe's metrics.

#include <string>
#include <string_view>

namespace cards::pdf {

// Index in FUENTES_ESTANDAR, or -1.
int indice_estandar(std::string_view nombre);

// The text in the encoding of font i, into `destino`; a character the font
// lacks becomes the code of "?" (in ZapfDingbats that code holds a dingbat:
// the font has no question mark). Those characters (not the C0 and C1
// controls: they are never drawn) are added to `sin_glifo` when it is given.
void convertir_estandar(std::string_view utf8, int i, std::string& destino, std::u32string* sin_glifo = nullptr);

// Width of encoded bytes in font i, in thousandths of the font size.
long ancho_estandar(int i, std::string_view codigos);

// The font's dictionary, "<< ... >>".
void anadir_diccionario_estandar(std::string& c, int i);

// UTF-8 decoding that never fails: an ill-formed sequence gives U+FFFD and
// skips one byte.
char32_t siguiente_cp(std::string_view s, std::size_t& i);

}  // namespace cards::pdf
