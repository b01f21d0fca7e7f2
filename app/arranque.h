#pragma once
// Start-up: the component probe, the check of the Windows release, and the
// program's main steps as a function that returns the exit status.

#include "sistema/plataforma.h"
#include "dialogos.h"
#include "ventana_principal.h"

class QSettings;

namespace app {

class RegistroTrabajos;

// Which optional components are present. Needs the QApplication (the image
// readers are plugins).
Componentes sondear_componentes();

// True when the program may run: any system but Windows, or Windows 10 and
// later. Otherwise tells the user and returns false; the caller then ends
// with exit status 1.
bool verificar_version_windows(cards::Plataforma& plataforma, comun::Dialogos& dialogos);

// The program's main steps: the release check, the theme, the main window and
// its event loop until the window is closed. Returns the exit status. Jobs
// started from the window are noted in `trabajos`; folders and choices are
// remembered in `ajustes` when given, the print choice and calibrations in
// `ajustes_impresion` (in the program, the same settings:
// ajustes->impresion()).
int ejecutar(cards::Plataforma& plataforma, comun::Dialogos& dialogos,
             const Componentes& componentes, RegistroTrabajos& trabajos,
             comun::AjustesPrograma* ajustes = nullptr, QSettings* ajustes_impresion = nullptr);

// The whole program, from the program's entry.
int main(int argc, char** argv);

}  // namespace app
