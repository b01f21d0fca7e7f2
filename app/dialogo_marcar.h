#pragma once
// After a job that saved every card: the bureau's bundles on screen and the
// question "¿Marcar estas N QSOs como enviadas?", answered by writing the
// ADIF of the cards sent, by marking them in the log itself, or by nothing.
// Nothing is recorded without asking.

#include <cstddef>
#include <functional>
#include <memory>

#include <QString>

#include "dialogos.h"
#include "trabajo_gui.h"

class QDialog;
class QWidget;

namespace app {

inline constexpr char TITULO_MARCAR[] = "Tarjetas enviadas";

// "¿Marcar estas 1.234 QSOs como enviadas?"
QString pregunta_marcar(std::size_t n_qsos);

// Builds the question over `ventana` and opens it (modal for the window); it
// deletes itself when closed. Files are chosen and results told through
// `dialogos`, which must outlive it. `marcado`, if given, is called once the
// log has been marked in place.
QDialog* preguntar_marcar_enviadas(QWidget* ventana, comun::Dialogos& dialogos,
                                   std::shared_ptr<TrabajoTerminado> hecho,
                                   std::function<void()> marcado = {});

}  // namespace app
