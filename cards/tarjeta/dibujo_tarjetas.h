#pragma once
// The card renderer: groups of QSOs drawn into a PDF through a template.
// A template with a back side (`reverso`) gives each card two pages, its
// front and then its back: one document runs front, back, front, back…, and
// a card's own PDF (per-card mode) has two pages, the front first. Every
// other output of a card's sides keeps that order. On sheets, a sheet of
// fronts is followed by the sheet of their backs.

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adif/qso.h"
#include "hoja/eleccion_impresion.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/plantilla.h"
#include "qr/campo_qr.h"
#include "tarjeta/diseno_tarjeta.h"

namespace cards {

// Background images read once and shared by every document of a job.
class CacheFondos;
class Lienzo;
class TablaEntidades;

struct OpcionesDibujo {
    // Called after each card drawn (cards drawn so far); may be empty.
    std::function<void(std::size_t)> progreso;
    // When set, checked after each finished page: the document is saved
    // with the pages drawn so far and the remaining groups are left out.
    const std::atomic<bool>* cancelar = nullptr;
    // Shared between the calls of one job; may be null.
    std::shared_ptr<CacheFondos> fondos;
    // Called once for each character of a QSO's values that no font can
    // show (it prints as "?"); may be empty. The document is still made.
    std::function<void(const Qso& qso, char32_t caracter)> sin_glifo;
    // The same for a fixed text of the template, called once per document
    // for each of its characters that no font can show; may be empty.
    std::function<void(const std::string& texto, char32_t caracter)> sin_glifo_fijo;
    // The template's file: a relative background is looked up beside it
    // first, and a font file it names by a relative path is looked for in
    // its folder. Empty for a record made in memory.
    std::filesystem::path ruta_plantilla;
    // Set: every page is a sheet of paper or labels holding several cards,
    // with the printer's calibration applied. Empty: one card per page of
    // the card's size.
    std::optional<ImpresionResuelta> hoja;
    // The country file for COUNTRY, DXCC, CONT, CQZ and ITUZ of QSOs that
    // lack them; null: the program's (tabla_entidades_programa), read only
    // when a field needs it.
    std::shared_ptr<const TablaEntidades> entidades;
    // What TARJETA prints on each card ("1/2"), in the groups' order: a job
    // that draws its cards in several documents numbers them all at once.
    // Empty: numbered from the groups given.
    std::vector<std::string> numeros_tarjeta;
    // Lines printed after the cards, on pages of the card's size (of the
    // paper on sheets), in a fixed pitch font so that columns line up (the "Resumen para el buró"); empty:
    // no such page.
    std::vector<std::string> lineas_finales;
    // A QSO's value for a {FIELD} of the QR code's content; empty: the value
    // as the log holds it.
    ValorCampoQr valor_qr;
    // What the cards are drawn on, made for pages of that size in points and
    // the document's path (which it may ignore); empty: a PDF at that path.
    // A printer or images get the very drawing of the PDF.
    std::function<std::unique_ptr<Lienzo>(double ancho_pt, double alto_pt, const std::string& ruta)> lienzo;
};

std::shared_ptr<CacheFondos> crear_cache_fondos();

// Why the renderer did not produce a document: the title and text of the
// dialog that tells it ("Error PDF", "Hoja no válida").
struct FalloDibujo {
    std::string titulo;
    std::string texto;
};

// Checks, without drawing or writing anything, what every card of the
// template needs: the card size, every field's placement, font and size (a
// QR code's place, side and correction), and on sheets that the cards fit
// them ("Hoja no válida"). A job checks once before its first card.
std::optional<FalloDibujo> comprobar_dibujo(const Plantilla& plantilla, const OpcionesDibujo& opciones = {});

// The warning for a character no font can show, naming the QSO (call, date
// and time) and the character: «Ж» (U+0416).
// A QSO without a date or a time is named without them.
std::string aviso_sin_glifo(const Qso& qso, char32_t caracter);
// The warning for a character of a fixed text no font can show.
std::string aviso_sin_glifo_fijo(std::string_view texto, char32_t caracter);

// Draws every group as one page of the template's size, or as one card on
// the sheets of `opciones.hoja`, and saves the document at ruta_pdf (replaced
// only once the new file is complete), or on `opciones.lienzo`. A QR code whose content does not fit
// is a failure titled TITULO_ERROR_PLANTILLA (a job checks every card first,
// comprobar_qr_grupos).
// Returns the failure, if any, without telling anyone.
std::optional<FalloDibujo> dibujar_pdf(const std::vector<Grupo>& qso_groups, const Plantilla& plantilla,
                                       const std::string& ruta_pdf, const OpcionesDibujo& opciones = {});

}  // namespace cards
