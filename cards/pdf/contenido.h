#pragma once
// A page's content stream: the operators for text and images, written as they
// are drawn. Text is placed with relative moves inside one text object; a new
// object after some moves, or for a long jump, keeps the rounding of the
// written moves from adding up (at most some 1e-4 pt).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cards::pdf {

class Contenido {
public:
    // Starts an empty page.
    void empezar();
    // The text of a font resource ("/F3") and size, written only when they
    // change.
    void fuente(std::uint32_t recurso, float tamano);
    // Moves to (x, y), where the next shown string starts.
    void mover(double x, double y);
    // Applies a font change for a string that goes on where the last ended.
    void mover_seguido();
    // Shows encoded bytes (a string operand) at the current point; later
    // strings go on where this one ended.
    void mostrar(const char* p, std::size_t n);
    // Shows two-byte glyph codes, each moved by its adjustment first (in
    // thousandths of the size, to the right): a shaped run as one TJ.
    struct Glifo {
        std::uint16_t codigo = 0;
        float antes = 0;
    };
    void mostrar_glifos(const Glifo* g, std::size_t n, float final);
    // Image resource i stretched over the rectangle.
    void imagen(std::size_t recurso, double x, double y, double ancho, double alto);
    // A straight line, or a rectangle's outline, `grosor` points wide in a
    // grey from 0 (black) to 1 (white).
    void linea(double x1, double y1, double x2, double y2, double grosor, double gris);
    void rectangulo(double x, double y, double ancho, double alto, double grosor, double gris);
    // Rectangles filled black as one path: empezar_relleno, each
    // rectangulo_relleno, then rellenar.
    void empezar_relleno();
    void rectangulo_relleno(double x, double y, double ancho, double alto);
    void rellenar();
    // The same on a grid of cells `celda` points a side from the top-left
    // corner (x, y): empezar_relleno_celdas, each run, then rellenar.
    void empezar_relleno_celdas(double x, double y, double celda);
    void celdas_rellenas(int columna, int fila, int largo);
    // Later drawing shows only inside the rectangle, until quitar_recorte
    // gives back the state from before (recortes nest).
    void recortar(double x, double y, double ancho, double alto);
    void quitar_recorte();
    // Everything on the pages begun from now on is scaled by `escala_x`
    // across and `escala_y` up, then moved by (dx, dy) points.
    void transformar(double escala_x, double escala_y, double dx, double dy);
    // Ends the page: its operators, the page ready for the next one.
    std::string terminar();

private:
    void cerrar_texto();
    void aplicar_fuente();
    void trazo(double grosor, double gris);
    void guardar_estado();
    void restaurar_estado();

    std::string c_;
    bool en_texto_ = false;
    // Start of the current line inside the text object, as the viewer will
    // add up the moves written so far.
    double tx_ = 0, ty_ = 0;
    int movimientos_ = 0;
    std::uint32_t fuente_ = 0;  // 0: none set on this page
    float tamano_ = 0;
    std::uint32_t fuente_pedida_ = 0;
    float tamano_pedido_ = 0;
    int recortes_ = 0;  // open q ... Q pairs of clipping
    // The page's transform: scale, then offset.
    double escala_x_ = 1, escala_y_ = 1, dx_ = 0, dy_ = 0;
    bool transformada_ = false;  // this page began with a transform
};

}  // namespace cards::pdf
