/*
 * Turns a card's painted pages into encoded image files that stay provisional until the card is
 * saved. The base class is given a callback that passes a page's image to escribir, which encodes
 * it, asks destino_ for the path and keeps the ArchivoNuevo in archivos_. guardar confirms that
 * list and empties it, so a second call without new pages does nothing.
 */
#include "tarjetas_imagen.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "codificar_imagen.h"
#include "pintor_imagenes.h"
#include "sistema/archivo_nuevo.h"
#include "trabajo/salidas_trabajo.h"

namespace pintor {

namespace {

class TarjetaImagen : public PintorImagenes {
public:
    // The base is built before opciones_ and destino_, and the callback uses both through this, so
    // it must not run until the constructor ends.
    TarjetaImagen(double ancho_pt, double alto_pt, const cards::OpcionesImagen& opciones,
                  cards::OpcionesTrabajo::DestinoPagina destino)
        : PintorImagenes(ancho_pt, alto_pt, opciones.ppp,
                         [this](QImage&& imagen, std::size_t indice) { escribir(imagen, indice); }),
          opciones_(opciones),
          destino_(std::move(destino)) {}

    void guardar() override {
        // Another program may have put something at a destination meanwhile.
        for (const auto& archivo : archivos_)
            if (const std::string motivo = cards::motivo_no_reemplazar_imagen(archivo->destino(), opciones_.formato);
                !motivo.empty())
                throw std::runtime_error(motivo);
        // Confirming starts once all the checks have passed: a refusal at the third page throws
        // with the first two still unplaced.
        for (const auto& archivo : archivos_) archivo->confirmar();
        archivos_.clear();
    }

private:
    void escribir(const QImage& imagen, std::size_t indice) {
        const std::vector<unsigned char> bytes = codificar_imagen(imagen, opciones_);
        auto archivo = std::make_unique<cards::ArchivoNuevo>(destino_(indice));
        archivo->escribir(bytes.data(), bytes.size());
        archivos_.push_back(std::move(archivo));
    }

    cards::OpcionesImagen opciones_;
    cards::OpcionesTrabajo::DestinoPagina destino_;
    std::vector<std::unique_ptr<cards::ArchivoNuevo>> archivos_;
};

}  // namespace

FabricaImagenes fabrica_imagenes(const cards::OpcionesImagen& opciones) {
    return [opciones, cache = crear_cache_imagenes_qt()](double ancho_pt, double alto_pt,
                                                         cards::OpcionesTrabajo::DestinoPagina destino) {
        auto lienzo = std::make_unique<TarjetaImagen>(ancho_pt, alto_pt, opciones, std::move(destino));
        lienzo->compartir_imagenes(cache);
        return lienzo;
    };
}

}  // namespace pintor
