#pragma once
// The user's print choice as the print dialog and the batch command take it:
// one card per page (the default), or cards on a sheet of paper or of labels,
// with an optional printer calibration. Remembered between runs.

#include <optional>
#include <string>

#include "hoja/calibracion.h"
#include "hoja/existencias_etiquetas.h"
#include "hoja/hoja.h"

class QSettings;

namespace cards {

struct EleccionImpresion {
    bool en_hoja = false;  // false: one card per page of the card's size
    std::string papel = "A4";  // as leer_papel reads it
    Orientacion orientacion = Orientacion::automatica;
    double margen_mm = MARGEN_POR_DEFECTO_MM;
    double separacion_mm = SEPARACION_POR_DEFECTO_MM;
    std::string etiquetas;  // a label stock's id or code; empty: plain paper
    int empezar_en = 1;
    Marcas marcas = Marcas::ninguna;
    // How the printer turns the sheet between a template's fronts and backs.
    Duplex duplex = Duplex::borde_largo;
    std::string calibracion;  // a saved calibration's name; empty: none
    std::optional<Calibracion> calibracion_propia;  // typed values instead of a name

    bool operator==(const EleccionImpresion&) const = default;
};

// What a choice means for a job.
struct ImpresionResuelta {
    OpcionesHoja hoja;
    Calibracion calibracion;  // neutral when none was chosen
};

// The sheet options and calibration of a choice on a sheet. Throws ErrorHoja
// for an unknown paper, label stock or calibration name, or a value out of range.
ImpresionResuelta resolver_eleccion(const EleccionImpresion& eleccion, const Existencias& existencias,
                                    QSettings& ajustes);

// The saved choice as a job uses it: nothing for one card per page. Label
// stock is looked up in the program's table. Throws ErrorHoja.
std::optional<ImpresionResuelta> resolver_eleccion_guardada(QSettings& ajustes);

// The last choice, or the default for a new user. Unreadable values fall back
// to their defaults.
EleccionImpresion leer_eleccion(QSettings& ajustes);
void guardar_eleccion(QSettings& ajustes, const EleccionImpresion& eleccion);

// After a job on sheets the saved start moves on to the first free label, so
// the next job carries on where this one stopped; the rest of the choice stays.
void guardar_proxima_etiqueta(QSettings& ajustes, int proxima);

// "Próxima etiqueta libre: 20", as the batch command and the main window say it.
std::string texto_proxima_etiqueta(int proxima);

}  // namespace cards
