#pragma once
// What a generation job did with each card: the file (and page) it went to,
// the QSOs on it, and why it was not saved when it was not. The GUI and the
// batch command report from it; writing QSL status back into the log reads
// which QSOs went out on a saved card.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "cola/orden_qsl.h"
#include "trabajo/mensaje.h"

namespace cards {

struct TarjetaHecha {
    std::string archivo;     // the PDF it went into (UTF-8 path)
    std::size_t pagina = 1;  // its page there (its front's), from 1
    // Its QSOs are qsos_de(k): log indices [primer_qso, primer_qso + n_qsos)
    // of ResultadoTrabajo::indices.
    std::size_t primer_qso = 0;
    std::size_t n_qsos = 0;
    std::string error;  // empty when the card was saved
    bool guardada() const { return error.empty(); }
};

struct ResultadoTrabajo {
    // A failure of the template itself, found before any card was drawn:
    // then no card was attempted and `tarjetas` is empty.
    std::string error_plantilla;
    // One entry per card, in drawing order (by call sign unless another
    // order was chosen).
    std::vector<TarjetaHecha> tarjetas;
    // Index in the log (from 0) of every QSO on a card, card after card.
    std::vector<std::size_t> indices;
    // The cards' bundles for the bureau, in print order.
    std::vector<Paquete> paquetes;
    // The template's background, as the template writes it, when it is set
    // but could not be found or read: the cards went out without it.
    std::string fondo_no_encontrado;
    // One warning for each character of a QSO that no font could show (it
    // printed as "?"): the cards were made all the same.
    std::vector<std::string> sin_glifo;
    // The user stopped the job after a card: `tarjetas` and `indices` hold
    // the cards made until then, `sin_hacer` counts the ones left out.
    bool cancelado = false;
    std::size_t sin_hacer = 0;
    // Set when the cards went on sheets of labels larger than the card.
    std::string aviso_hoja;
    // Set when the calibration was measured on a sheet of the other orientation.
    std::string aviso_calibracion;
    // What the job told the user while it ran, in the order it told it.
    std::vector<Mensaje> mensajes;

    std::span<const std::size_t> qsos_de(std::size_t tarjeta) const {
        const TarjetaHecha& t = tarjetas[tarjeta];
        return std::span<const std::size_t>(indices).subspan(t.primer_qso, t.n_qsos);
    }
    std::size_t fallidas() const;
    // No template failure, every card saved and none left out.
    bool completo() const { return error_plantilla.empty() && fallidas() == 0 && !cancelado; }
};

inline constexpr const char* TITULO_NO_GUARDADAS = "Tarjetas no guardadas";
// How many file names the summary of failed cards lists.
inline constexpr std::size_t NOMBRES_EN_RESUMEN = 5;

// "No se pudieron guardar N tarjetas:" with the first file names (no folder),
// one a line, and "y M más." for the rest.
std::string resumen_no_guardadas(const ResultadoTrabajo& resultado);

}  // namespace cards
