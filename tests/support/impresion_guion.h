#pragma once
// The print dialog's answer that prints into a PDF file through the printing
// system (Qt's PDF engine), for tests that read the print back.

#include <filesystem>

#include <QPrinter>
#include <QString>

#include "dialogos_guion.h"
#include "sistema/rutas.h"

namespace pruebas {

inline DialogosGuion::EleccionImpresora imprimir_en_pdf(const std::filesystem::path& pdf) {
    return [pdf](QPrinter& impresora) {
        impresora.setOutputFormat(QPrinter::PdfFormat);
        impresora.setOutputFileName(QString::fromStdString(cards::ruta_a_utf8(pdf)));
    };
}

}  // namespace pruebas
