#pragma once
// The drawing of the PDF on a QPainter: pages of the same size in points,
// each begun on the device a subclass gives (a printer's next page, a new
// image), so that what the PDF shows is where it is printed.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/lienzo.h"

namespace pintor {

// Images decoded once, and scaled once to each size they are drawn at, for
// all the pintores of one job (a card's background on a thousand cards).
// Safe to share between threads.
class CacheImagenesQt;
std::shared_ptr<CacheImagenesQt> crear_cache_imagenes_qt();

class PintorQt : public cards::Lienzo {
public:
    PintorQt(double ancho_pt, double alto_pt);
    ~PintorQt() override;

    Imagen cargar_imagen(std::shared_ptr<const cards::ImagenPdf> imagen) override;
    void dibujar_imagen(Imagen imagen, double x, double y, double ancho, double alto) override;
    void dibujar_linea(double x1, double y1, double x2, double y2, double grosor, double gris) override;
    void dibujar_rectangulo(double x, double y, double ancho, double alto, double grosor, double gris) override;
    void rellenar_celdas(double x, double y, double celda, std::span<const TramoCeldas> tramos) override;
    void recortar(double x, double y, double ancho, double alto) override;
    void quitar_recorte() override;
    void transformar_paginas(double escala_x, double escala_y, double dx, double dy) override;
    void fijar_carpeta_fuentes(std::filesystem::path carpeta) override;
    const std::filesystem::path& carpeta_fuentes() const override;
    void fijar_fuente(std::string_view nombre, double tamano) override;
    double ancho_texto(std::string_view texto, std::string_view fuente, double tamano) override;
    void dibujar_texto(double x, double y, std::string_view texto) override;
    const std::u32string& sin_glifo() const override;
    void terminar_pagina() override;
    std::size_t paginas_terminadas() const override;

    // From now on images are decoded and scaled through `cache`.
    void compartir_imagenes(std::shared_ptr<CacheImagenesQt> cache) { cache_ = std::move(cache); }

    double ancho_pt() const { return ancho_pt_; }
    double alto_pt() const { return alto_pt_; }

protected:
    // The painter of page `indice` (from 0), its device ready and nothing
    // drawn: called when the page's first drawing comes. Its device must
    // measure the page at `pixeles_por_punto` device units a point.
    virtual QPainter& empezar_pagina(std::size_t indice, double& pixeles_por_punto) = 0;
    // After the page's last drawing, every state the pintor saved restored.
    virtual void cerrar_pagina(QPainter& painter, std::size_t indice) = 0;

private:
    QPainter& pagina();

    double ancho_pt_;
    double alto_pt_;
    QTransform calibracion_;  // applied to the pages begun after it is set
    QPainter* painter_ = nullptr;  // of the open page
    int recortes_ = 0;             // clippings open on that page
    std::size_t terminadas_ = 0;
    std::filesystem::path carpeta_fuentes_;
    std::map<std::string, QFont, std::less<>> fuentes_;
    QFont fuente_;
    double tamano_ = 0;
    std::vector<QImage> imagenes_;
    std::vector<std::shared_ptr<const cards::ImagenPdf>> origenes_;  // of imagenes_, for the cache
    std::shared_ptr<CacheImagenesQt> cache_;
    std::u32string sin_glifo_;
};

// A page painted into an image at `ppp` pixels per inch, white where nothing
// is drawn: the size of the page in points at that resolution, rounded.
QImage imagen_en_blanco(double ancho_pt, double alto_pt, double ppp);

}  // namespace pintor
