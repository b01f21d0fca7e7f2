/*
 * Builds the operator text of one PDF page in a single string. empezar starts the page, the
 * drawing calls append to it, and terminar closes what is open and hands the string over. Text
 * objects open on demand in mover and end before the graphics state is saved or restored. A font
 * is only noted when requested and written when text is placed, so the fields for the written font
 * must follow the state a viewer would have.
 */
#include "pdf/contenido.h"

#include <cmath>

#include "pdf/sintaxis.h"

namespace cards::pdf {

namespace {
constexpr int MOVIMIENTOS_POR_BLOQUE = 16;
constexpr double SALTO_MAX_PT = 16384;
}  // namespace

void Contenido::empezar() {
    c_.clear();
    en_texto_ = false;
    // 0 never matches a real resource, so the first text of each page writes its font. Resource
    // numbers must therefore start at 1.
    fuente_ = 0;
    recortes_ = 0;
    // Remembered for terminar: transformar may change the values while this page is open, yet the
    // closing Q must match the q written here.
    transformada_ = escala_x_ != 1 || escala_y_ != 1 || dx_ != 0 || dy_ != 0;
    if (transformada_) {
        // The page's own transform, undone by the Q that ends the page.
        c_ += "q\012";
        anadir_real(c_, static_cast<float>(escala_x_));
        c_ += " 0 0 ";
        anadir_real(c_, static_cast<float>(escala_y_));
        c_ += ' ';
        anadir_real(c_, static_cast<float>(dx_));
        c_ += ' ';
        anadir_real(c_, static_cast<float>(dy_));
        c_ += " cm\012";
    }
}

void Contenido::transformar(double escala_x, double escala_y, double dx, double dy) {
    escala_x_ = escala_x;
    escala_y_ = escala_y;
    dx_ = dx;
    dy_ = dy;
}

void Contenido::guardar_estado() {
    // A text object may not contain q or Q, so it ends first; the next mover opens a new one.
    cerrar_texto();
    c_ += "q\012";
}

// The font belongs to the graphics state: after Q it is written again.
void Contenido::restaurar_estado() {
    cerrar_texto();
    c_ += "Q\012";
    fuente_ = 0;
}

void Contenido::trazo(double grosor, double gris) {
    anadir_real(c_, static_cast<float>(grosor));
    c_ += " w ";
    anadir_real(c_, static_cast<float>(gris));
    c_ += " G\012";
}

void Contenido::linea(double x1, double y1, double x2, double y2, double grosor, double gris) {
    guardar_estado();
    trazo(grosor, gris);
    anadir_real(c_, static_cast<float>(x1));
    c_ += ' ';
    anadir_real(c_, static_cast<float>(y1));
    c_ += " m ";
    anadir_real(c_, static_cast<float>(x2));
    c_ += ' ';
    anadir_real(c_, static_cast<float>(y2));
    c_ += " l S\012";
    restaurar_estado();
}

namespace {
void anadir_rectangulo(std::string& c, double x, double y, double ancho, double alto) {
    anadir_real(c, static_cast<float>(x));
    c += ' ';
    anadir_real(c, static_cast<float>(y));
    c += ' ';
    anadir_real(c, static_cast<float>(ancho));
    c += ' ';
    anadir_real(c, static_cast<float>(alto));
    c += " re";
}
}  // namespace

void Contenido::rectangulo(double x, double y, double ancho, double alto, double grosor, double gris) {
    guardar_estado();
    trazo(grosor, gris);
    anadir_rectangulo(c_, x, y, ancho, alto);
    c_ += " S\012";
    restaurar_estado();
}

void Contenido::empezar_relleno() {
    guardar_estado();
    c_ += "0 g\012";
}

// Only adds to the path: between the start call and rellenar nothing but path pieces may come.
void Contenido::rectangulo_relleno(double x, double y, double ancho, double alto) {
    anadir_rectangulo(c_, x, y, ancho, alto);
    c_ += '\012';
}

void Contenido::empezar_relleno_celdas(double x, double y, double celda) {
    guardar_estado();
    // One cell a unit, rows downwards from the top-left corner.
    c_ += "0 g\012";
    anadir_real(c_, static_cast<float>(celda));
    c_ += " 0 0 ";
    anadir_real(c_, static_cast<float>(-celda));
    c_ += ' ';
    anadir_real(c_, static_cast<float>(x));
    c_ += ' ';
    anadir_real(c_, static_cast<float>(y));
    c_ += " cm\012";
}

// Units are cells, because of the matrix set by empezar_relleno_celdas. With cells of 5 pt from
// (100, 700), column 2, row 3 and length 4 cover x 110 to 130 and y 680 to 685. Negative values
// become 0.
void Contenido::celdas_rellenas(int columna, int fila, int largo) {
    anadir_entero(c_, static_cast<std::uint64_t>(std::max(columna, 0)));
    c_ += ' ';
    anadir_entero(c_, static_cast<std::uint64_t>(std::max(fila, 0)));
    c_ += ' ';
    anadir_entero(c_, static_cast<std::uint64_t>(std::max(largo, 0)));
    c_ += " 1 re\012";
}

void Contenido::rellenar() {
    c_ += "f\012";
    restaurar_estado();
}

void Contenido::recortar(double x, double y, double ancho, double alto) {
    guardar_estado();
    anadir_rectangulo(c_, x, y, ancho, alto);
    c_ += " W n\012";
    ++recortes_;
}

void Contenido::quitar_recorte() {
    // Without this check, an extra call would write a Q that closes the page's own transform or
    // has no matching q.
    if (recortes_ == 0) return;
    restaurar_estado();
    --recortes_;
}

void Contenido::fuente(std::uint32_t recurso, float tamano) {
    // Applied when text is shown, so that a font chosen for nothing costs
    // nothing.
    fuente_pedida_ = recurso;
    tamano_pedido_ = tamano;
}

void Contenido::cerrar_texto() {
    if (en_texto_) c_ += "ET\012";
    en_texto_ = false;
}

void Contenido::aplicar_fuente() {
    if (fuente_ != fuente_pedida_ || tamano_ != tamano_pedido_) {
        c_ += "/F";
        anadir_entero(c_, fuente_pedida_);
        c_ += ' ';
        anadir_real(c_, tamano_pedido_);
        c_ += " Tf\012";
        fuente_ = fuente_pedida_;
        tamano_ = tamano_pedido_;
    }
}

// Writes no Td, which would count from the start of the last move and not from the end of the
// shown text.
void Contenido::mover_seguido() { aplicar_fuente(); }

void Contenido::mover(double x, double y) {
    // The 17th move of an object opens the next one, which returns the origin to (0, 0).
    if (!en_texto_ || movimientos_ >= MOVIMIENTOS_POR_BLOQUE || std::fabs(x - tx_) > SALTO_MAX_PT ||
        std::fabs(y - ty_) > SALTO_MAX_PT) {
        cerrar_texto();
        c_ += "BT\012";
        en_texto_ = true;
        tx_ = ty_ = 0;
        movimientos_ = 0;
    }
    aplicar_fuente();
    const auto dx = static_cast<float>(x - tx_);
    const auto dy = static_cast<float>(y - ty_);
    anadir_real(c_, dx);
    c_ += ' ';
    anadir_real(c_, dy);
    c_ += " Td\012";
    // Adds the rounded moves instead of storing x and y, so the next move makes up for this one's
    // rounding. Going to (100, 700) and then (150, 690) moves by 100 700 and then by 50 -10.
    tx_ += dx;
    ty_ += dy;
    ++movimientos_;
}

void Contenido::mostrar(const char* p, std::size_t n) {
    anadir_cadena(c_, p, n);
    c_ += " Tj\012";
}

// Two glyphs with 50 before the second become an array of string, -50, string, shown by TJ.
// `final` goes after the last glyph and shifts where the next string starts. At least one glyph is
// needed, or Tj would have no operand.
void Contenido::mostrar_glifos(const Glifo* g, std::size_t n, float final) {
    // Two bytes a glyph in literal strings, between the adjustments; a run
    // with none is a plain Tj.
    bool ajustes = final != 0;
    for (std::size_t i = 0; i < n && !ajustes; ++i) ajustes = g[i].antes != 0;
    // The bytes as they are, but for the delimiters and the line ends a
    // reader would change.
    const auto byte = [&](char ch) {
        if (ch == '(' || ch == ')' || ch == '\\') {
            c_ += '\\';
        } else if (ch == '\r') {
            c_ += "\\r";
            return;
        }
        c_ += ch;
    };
    bool abierta = false;  // a string is open
    if (ajustes) c_ += '[';
    for (std::size_t i = 0; i < n; ++i) {
        if (g[i].antes != 0) {
            if (abierta) c_ += ')';
            abierta = false;
            c_ += ' ';
            // TJ moves left for positive numbers.
            anadir_real(c_, -g[i].antes);
            c_ += ' ';
        }
        if (!abierta) c_ += '(';
        abierta = true;
        byte(static_cast<char>(g[i].codigo >> 8));
        byte(static_cast<char>(g[i].codigo & 0xFF));
    }
    if (abierta) c_ += ')';
    if (!ajustes) {
        c_ += " Tj\012";
        return;
    }
    if (final != 0) {
        c_ += ' ';
        anadir_real(c_, -final);
    }
    c_ += "] TJ\012";
}

void Contenido::imagen(std::size_t recurso, double x, double y, double ancho, double alto) {
    // fuente_ keeps its value: no font is set between this q and its Q, so Q brings back the same
    // one.
    cerrar_texto();
    // The image's unit square scaled and moved onto the rectangle.
    c_ += "q\012";
    anadir_real(c_, static_cast<float>(ancho));
    c_ += " 0 0 ";
    anadir_real(c_, static_cast<float>(alto));
    c_ += ' ';
    anadir_real(c_, static_cast<float>(x));
    c_ += ' ';
    anadir_real(c_, static_cast<float>(y));
    c_ += " cm\012/X";
    anadir_entero(c_, recurso);
    c_ += " Do\012Q\012";
}

std::string Contenido::terminar() {
    while (recortes_ > 0) quitar_recorte();
    // Clips were opened inside the transform, so their Qs come first and the transform's comes
    // last.
    cerrar_texto();
    if (transformada_) c_ += "Q\012";
    fuente_ = 0;
    std::string r = std::move(c_);
    c_ = std::string();
    return r;
}

}  // namespace cards::pdf
