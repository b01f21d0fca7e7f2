#pragma once
// The drawing of the PDF on a printer, at actual size: every page at the
// paper's size the job sets, measured from the paper's corner, so that the
// printer's unprintable margins and no viewer's "fit to page" move a card.

#include <memory>
#include <string>

#include <QPainter>

#include "pintor_qt.h"

class QPrinter;

namespace comun {

class PintorImpresora : public pintor::PintorQt {
public:
    // Pages of `ancho_pt` by `alto_pt` on `impresora`, whose printer and
    // settings the user chose: the paper's size and orientation and the full
    // page are set on it here.
    PintorImpresora(std::shared_ptr<QPrinter> impresora, double ancho_pt, double alto_pt);
    ~PintorImpresora() override;
    PintorImpresora(const PintorImpresora&) = delete;
    PintorImpresora& operator=(const PintorImpresora&) = delete;

    // Ends the print: the printing system takes the pages drawn. Throws when
    // it refuses them.
    void guardar() override;

protected:
    QPainter& empezar_pagina(std::size_t indice, double& pixeles_por_punto) override;
    void cerrar_pagina(QPainter& painter, std::size_t indice) override;

private:
    std::shared_ptr<QPrinter> impresora_;
    QPainter painter_;
};

// The paper's size of a page of `ancho_pt` by `alto_pt` set on `impresora`:
// in millimetres, matched exactly (a printer's standard size when it is
// one), landscape when it is wider than tall; and the full page.
void fijar_papel(QPrinter& impresora, double ancho_pt, double alto_pt);

// How the messages name the printer: its name, or the file it prints to.
std::string nombre_impresora(const QPrinter& impresora);

}  // namespace comun
