#pragma once
// "Vista previa PDF": a PDF the program made, shown in a window of the
// program: every page, one under the other; a zoom (fit to width, the whole
// page, percentages; Ctrl+wheel, Ctrl++ and Ctrl+-); page by page
// navigation; and the system's own viewer a click away.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <QSize>
#include <QSizeF>
#include <QRect>
#include <QWidget>

#include "sistema/plataforma.h"

namespace comun {

inline constexpr char TITULO_VENTANA_PDF[] = "Vista previa PDF";
inline constexpr char NOMBRE_VENTANA_PDF[] = "ventana_pdf";
inline constexpr char TEXTO_ABRIR_VISOR[] = "Abrir en el visor del sistema";
inline constexpr char TEXTO_AJUSTAR_ANCHO[] = "Ajustar al ancho";
inline constexpr char TEXTO_AJUSTAR_PAGINA[] = "Ajustar a la página";

// The PDFs shown are the program's own; a bigger file is not read.
inline constexpr std::uintmax_t PDF_VISTA_MAX_BYTES = std::uintmax_t{256} << 20;

// 100 % shows a page at its printed size on a screen of 96 pixels per inch
// (Windows at 100 % scale): 96/72 pixels per point.
inline constexpr double PIXELES_POR_PUNTO_100 = 96.0 / 72.0;
// The percentages of the list, and the steps of Ctrl++, Ctrl+- and the wheel.
inline constexpr std::array<int, 9> PASOS_ZOOM{25, 50, 75, 100, 125, 150, 200, 300, 400};
// Grey around and between the pages, in pixels.
inline constexpr int MARGEN_PAGINAS = 12;

enum class ModoZoom { ancho, pagina, porcentaje };

struct Zoom {
    ModoZoom modo = ModoZoom::pagina;
    int porcentaje = 100;  // for ModoZoom::porcentaje
    friend bool operator==(const Zoom&, const Zoom&) = default;
};

// The pixels per point at which pages of `paginas_pt` show in a viewport of
// `area` pixels (no scroll bars), `barra` being the width a vertical scroll
// bar takes when the pages are taller than the area. Fit to width: the
// widest page fills the width between the margins; the whole page: each page
// fits the area; a percentage as PIXELES_POR_PUNTO_100 says. Kept so that no
// page drawn at `dpr` device pixels per pixel passes
// paginas::MAX_PIXELES_PAGINA.
double escala_zoom(const Zoom& zoom, QSize area, int barra, const std::vector<QSizeF>& paginas_pt, double dpr);

// The percentage that `escala` pixels per point stands for.
double porcentaje_de_escala(double escala);

// The step of PASOS_ZOOM after `porcentaje` (`direccion` > 0) or before it;
// the last or the first step at the ends.
int paso_zoom(double porcentaje, int direccion);

// Where pages of `tamanos` pixels go in the scrolled area: one under the
// other, MARGEN_PAGINAS apart and around, each centred in `ancho_area` or in
// the widest page with its margins; `total` is the size of the whole.
struct ColocacionPaginas {
    std::vector<QRect> paginas;
    QSize total;
};
ColocacionPaginas colocar_paginas(const std::vector<QSize>& tamanos, int ancho_area);

// Reads a PDF whole: a regular file (never a pipe), up to
// PDF_VISTA_MAX_BYTES, closed before it returns. Throws cards::ErrorArchivo
// "No se pudo leer la vista previa PDF '<ruta>': <motivo>".
QByteArray leer_pdf_vista(const std::filesystem::path& ruta);

class VentanaPdf : public QWidget {
public:
    // A window of its own owned by `dueno` (it closes with it); not modal;
    // deleted when closed. `plataforma` opens the system's viewer and must
    // outlive the window.
    VentanaPdf(cards::Plataforma& plataforma, QWidget* dueno);
    ~VentanaPdf() override;
    VentanaPdf(const VentanaPdf&) = delete;
    VentanaPdf& operator=(const VentanaPdf&) = delete;

    // Shows the PDF at `ruta`, read whole (the file is not kept open). The
    // zoom stays, and so does the page shown if the new PDF has it. Throws
    // cards::ErrorArchivo or paginas::ErrorPdf with the reason; the window
    // then shows what it showed.
    void cargar(const std::filesystem::path& ruta);

    const std::filesystem::path& ruta() const;
    int paginas() const;
    // The page (from 0) the window is at: the last one gone to, or the one
    // across the middle of the view after scrolling.
    int pagina_actual() const;
    void ir_a_pagina(int pagina);
    Zoom zoom() const;
    void poner_zoom(Zoom zoom);
    // Pixels per point the pages show at now.
    double escala() const;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// Shows `ruta` in `dueno`'s "Vista previa PDF", made on first use and
// reloaded after, and brings it to the front. Throws as VentanaPdf::cargar;
// a window made for a PDF that cannot be shown is not left behind.
VentanaPdf* mostrar_vista_pdf(QWidget* dueno, const std::filesystem::path& ruta, cards::Plataforma& plataforma);

}  // namespace comun
