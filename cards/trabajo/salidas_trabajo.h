#pragma once
// What a job may write: never a file it reads (the log, the template, the
// template's background or font files), never the same file twice, and a
// PDF never over a file that is not one. The batch command refuses such
// arguments before anything is written; the program refuses the chosen
// destination; the job checks each per-card file before drawing it.

#include <filesystem>
#include <string>
#include <vector>

#include "plantilla/plantilla.h"
#include "trabajo/formato_imagen.h"

namespace cards {

// A file the job reads.
struct EntradaTrabajo {
    std::filesystem::path ruta;
    // For the message: "el log ni la plantilla", "el fondo de la plantilla",
    // "una fuente de la plantilla".
    std::string que_es;
};

// A file the job writes, or a folder of per-card files (then any file
// inside it with their extension, "*.pdf" or the images', is one of them).
struct SalidaTrabajo {
    std::filesystem::path ruta;
    bool carpeta_pdf = false;
    std::string extension_carpeta = ".pdf";
};

// The log and the template.
std::vector<EntradaTrabajo> entradas_trabajo(const std::filesystem::path& log,
                                             const std::filesystem::path& archivo_plantilla);
// The files the template itself reads: its background and the font files it
// names (relative ones beside it). A template that cannot be read as cards
// gives what could be read of it: its drawing is refused anyway.
std::vector<EntradaTrabajo> entradas_plantilla(const Plantilla& plantilla, const std::filesystem::path& archivo_plantilla);

// Whether the two paths are one file: the same file through any links when
// both exist; never when only one exists; else the same spelling once made
// absolute (letter case aside on Windows, where names are compared so).
bool mismo_archivo(const std::filesystem::path& a, const std::filesystem::path& b);

// Why these outputs may not be written, as the end of a sentence after the
// program's name ("la salida no puede ser el fondo de la plantilla:
// C:\QSL\fondo.png"); empty when they may.
std::string choque_salidas(const std::vector<EntradaTrabajo>& entradas, const std::vector<SalidaTrabajo>& salidas);

// Why a PDF may not replace what stands at `ruta`: a file that is not empty
// and does not start as a PDF does ("%PDF-"), so that a slip never turns a
// log, a template or a picture into cards; or a read-only file. A whole
// sentence naming the file; empty when nothing stands there, or a PDF.
std::string motivo_no_reemplazar_pdf(const std::filesystem::path& ruta);
// The same for a per-card image: what stands there must be an image of that
// format ("No se reemplaza '…': ya existe y no es una imagen PNG.").
std::string motivo_no_reemplazar_imagen(const std::filesystem::path& ruta, FormatoImagen formato);

}  // namespace cards
