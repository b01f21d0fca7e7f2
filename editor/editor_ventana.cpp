/*
 * Builds the editor's window and ties its panels together through one EstadoEditor that the window
 * owns. abrir_editor copies the context into that state, sets the redraw and commit callbacks,
 * builds the panels, and only then draws, starts the history and loads the requested template.
 * set_changed_and_refresh records a step and redraws; undo, redo, Load and a change of side come
 * back through an observer of the document. The handlers hold the state by reference, so the
 * window deletes its children before the state goes.
 */
#include "editor_ventana.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "archivo_plantilla.h"
#include "arrastre.h"
#include "estado_editor.h"
#include "paneles_editor.h"
#include "piezas_formulario.h"
#include "plantilla/modelo_plantilla.h"
#include "reglas_editor.h"
#include "sistema/rutas.h"
#include "tabla_campos.h"
#include "textos_lineas.h"
#include "cola/agrupar_qsos.h"
#include "vista_con_log.h"
#include "imprimir_vista.h"
#include "vista_pdf.h"
#include "vista_previa.h"
#include "tema.h"

namespace editor {

namespace {

constexpr int ANCHO_INICIAL = 1200;
constexpr int ALTO_INICIAL = 760;
constexpr int ANCHO_MINIMO = 1050;
constexpr int ALTO_MINIMO = 700;
constexpr char COLOR_FONDO[] = "#f5f6f8";

// The editor's window: it owns the state its handlers work on.
class VentanaEditor : public QWidget {
public:
    explicit VentanaEditor(QWidget* root) : QWidget(root, Qt::Window) {}
    VentanaEditor(const VentanaEditor&) = delete;
    VentanaEditor& operator=(const VentanaEditor&) = delete;

    // C++ destroys this class's members before QWidget's destructor deletes the remaining
    // children, which would be too late for handlers that refer to `estado`. The list is read anew
    // each time round because deleting a child removes it from its parent's list.
    ~VentanaEditor() override {
        // The children go while the state their handlers reach still exists;
        // their last events find `destruyendo` set and do nothing.
        estado.destruyendo = true;
        while (!children().isEmpty()) delete children().constFirst();
    }

    EstadoEditor estado{};
    // on_editor_close: true lets the window close.
    std::function<bool()> al_cerrar{};
    comun::AjustesPrograma* ajustes = nullptr;  // remembers where the window was when it closed

protected:
    // The window's place is recorded only when the close goes ahead; a cancelled close leaves the
    // settings as they were. Without al_cerrar the window closes unasked.
    void closeEvent(QCloseEvent* evento) override {
        if (!al_cerrar || al_cerrar()) {
            if (ajustes) ajustes->recordar_lugar_editor(saveGeometry());
            evento->accept();
        } else {
            evento->ignore();
        }
    }
};

std::string utf8(const QString& s) { return s.toStdString(); }

}  // namespace

// Returns the window already shown. It deletes itself once a close is accepted, so the pointer
// must not be used after that, and the settings object has to outlive it because closeEvent writes
// to it.
QWidget* abrir_editor(QWidget* root, const ContextoEditor& contexto) {
    auto* ventana = new VentanaEditor(root);
    ventana->setObjectName(QLatin1String(NOMBRE_VENTANA_EDITOR));
    ventana->setAttribute(Qt::WA_DeleteOnClose);
    ventana->setWindowTitle(QString::fromUtf8(APP_TITLE));
    ventana->resize(ANCHO_INICIAL, ALTO_INICIAL);
    ventana->setMinimumSize(ANCHO_MINIMO, ALTO_MINIMO);
    ventana->ajustes = contexto.ajustes;
    // Comes after resize because restoreGeometry leaves the size alone when the stored bytes are
    // empty or invalid; the window then keeps 1200 by 760.
    if (contexto.ajustes) ventana->restoreGeometry(contexto.ajustes->lugar_editor());
    QPalette paleta = ventana->palette();
    paleta.setColor(QPalette::Window, QColor(QLatin1String(COLOR_FONDO)));
    ventana->setPalette(paleta);
    ventana->setAutoFillBackground(true);

    EstadoEditor& e = ventana->estado;
    e.ventana = ventana;
    e.dialogos = contexto.dialogos;
    e.plataforma = contexto.plataforma;
    e.imagenes_disponibles = contexto.imagenes_disponibles;
    e.ruta_log = contexto.ruta_log;
    e.log_de_la_ventana = contexto.log_de_la_ventana;
    e.cache_vista = crear_cache_fondo_vista();

    // Redraws the side shown. It is set before the panels are built, and the check of lienzo_vista
    // covers a call made before the canvas exists.
    e.actualizar_lienzo_vista = [&e] {
        sin_escapar_redibujo(e, "Actualizar la vista", [&e] {
            // Told beside the path: a background that is set but cannot be
            // read prints nothing.
            if (e.etiqueta_fondo_no_encontrado)
                e.etiqueta_fondo_no_encontrado->setVisible(cards::fondo_falta(
                    utf8(e.documento.cara().fondo), cards::ruta_desde_utf8(utf8(e.documento.ruta()))));
            if (!e.lienzo_vista) return;
            // A box that holds no number is said on the card itself, as the
            // user types; the console gets a line.
            try {
                editor::actualizar_lienzo_vista(e.lienzo_vista, datos_de_lado(datos_vista(e), e.documento.lado()),
                                                e.imagenes_disponibles, *e.cache_vista);
            } catch (const std::invalid_argument& ex) {
                std::cerr << "[Editor] Actualizar la vista: " << ex.what() << std::endl;
            }
            // Reached even after a box without a number was reported above, so the selection mark
            // and actualizar_deshacer still follow the latest state.
            marcar_seleccion(e.lienzo_vista, e.seleccion);
            if (e.actualizar_deshacer) e.actualizar_deshacer();
        });
    };
    e.set_changed_and_refresh = [&e] {
        // Committing comes first because the redraw ends in actualizar_deshacer, which then finds
        // the new step counted. When nothing changed, confirmar() records nothing and the redraw
        // still happens.
        e.documento.confirmar();
        e.actualizar_lienzo_vista();
    };

    auto* columna = new QVBoxLayout(ventana);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    construir_cabecera(e, columna);

    auto* cuerpo = new QWidget(ventana);
    auto* rejilla = new QGridLayout(cuerpo);
    rejilla->setContentsMargins(MARGEN, MARGEN, MARGEN, MARGEN);
    rejilla->setHorizontalSpacing(MARGEN);
    rejilla->setVerticalSpacing(MARGEN);
    // Three columns and four rows: the profile card spans the first two columns with grouping and
    // labels side by side under it, and the preview stands to their right over both rows. Only the
    // last column and the third row, which holds the two field lists, take spare space.
    rejilla->setColumnStretch(2, 1);
    rejilla->setRowStretch(2, 1);
    columna->addWidget(cuerpo, 1);

    auto* datos = nueva_tarjeta(QStringLiteral("Datos del perfil"), cuerpo, false);
    rejilla->addWidget(datos, 0, 0, 1, 2);
    construir_datos_plantilla(e, datos);
    auto* agrupacion = nueva_tarjeta(QStringLiteral("Agrupación de QSOs"), cuerpo, false);
    rejilla->addWidget(agrupacion, 1, 0);
    construir_agrupacion(e, agrupacion);
    auto* vista = nueva_tarjeta(QStringLiteral("Vista previa (escala aproximada)"), cuerpo, true);
    rejilla->addWidget(vista, 0, 2, 2, 1);
    e.lienzo_vista = crear_lienzo_vista(vista);
    construir_selector_lado(e, vista);
    instalar_arrastre(e, e.lienzo_vista);
    // The card's rows are as high as the tallest canvas, whatever card size it
    // shows now, so that no redraw moves the layout and no card is cut.
    e.lienzo_vista->setMinimumHeight(MAX_CANVAS_HEIGHT + 2 * e.lienzo_vista->frameWidth());
    vista->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* caja_vista = new QVBoxLayout(vista);
    caja_vista->setContentsMargins(10 + MARGEN, 8 + MARGEN, 10 + MARGEN, 8 + MARGEN);
    caja_vista->addWidget(e.lienzo_vista);
    auto* etiquetas = nueva_tarjeta(QStringLiteral("Etiquetas de campos"), cuerpo, false);
    rejilla->addWidget(etiquetas, 1, 1);
    construir_etiquetas(e, etiquetas);
    auto* anadidos = nueva_tarjeta(QStringLiteral("Campos añadidos"), cuerpo, true);
    rejilla->addWidget(anadidos, 2, 0, 1, 2);
    // Beside the grid's gap, this card keeps 12 px of its own on its left.
    auto* lado_disponibles = new QWidget(cuerpo);
    auto* caja_disponibles = new QVBoxLayout(lado_disponibles);
    caja_disponibles->setContentsMargins(MARGEN, 0, 0, 0);
    // Ignored both ways, so the size this list asks for cannot push the stretched row and column;
    // it gets whatever room is left.
    lado_disponibles->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* disponibles = nueva_tarjeta(QStringLiteral("Campos ADIF disponibles"), lado_disponibles, true);
    caja_disponibles->addWidget(disponibles);
    rejilla->addWidget(lado_disponibles, 2, 2);
    auto* anadir = nueva_tarjeta(QStringLiteral("Añadir nuevo campo"), cuerpo, false);
    rejilla->addWidget(anadir, 3, 0, 1, 2);
    construir_tabla_campos(e, anadidos, disponibles, anadir);
    // Values replaced whole (undo, redo, Load) or the other side shown: after
    // the panels show them, the lists follow and the card is drawn again. A
    // selection or an open cell editor belongs to the side left.
    e.documento.observar([&e](CambioDocumento cambio) {
        // Typing, recorded steps and file changes end here. Undoing a step of the other side sends
        // lado and then restaurado, so the lists are refreshed twice, the first time with the new
        // values already in place.
        if (e.destruyendo || (cambio != CambioDocumento::restaurado && cambio != CambioDocumento::lado)) return;
        if (cambio == CambioDocumento::lado) {
            e.destroy_active_editor();
            e.seleccion = {};
        }
        if (e.actualizar_textos_lineas) e.actualizar_textos_lineas();
        e.actualizar_treeview();
    });

    // Decides whether the window may close. Changes include values written but not yet recorded as
    // a step. On yes the save's own result decides, so a save that returns false keeps the window
    // open, as cancel does.
    ventana->al_cerrar = [&e] {
        e.destroy_active_editor();
        if (!e.documento.hay_cambios()) return true;
        switch (e.dialogos->pregunta("Cambios sin guardar",
                                     "Has realizado cambios en la plantilla.\n"
                                     "¿Deseas guardarlos antes de salir?")) {
        case comun::Respuesta::si: return guardar_plantilla_en(e, std::nullopt);
        case comun::Respuesta::no: return true;
        case comun::Respuesta::cancelar: break;
        }
        return false;
    };

    // Return or the focus leaving commits the width or height.
    for (auto [entrada, regla] : {std::pair{e.caja_ancho, REGLA_ANCHO}, std::pair{e.caja_alto, REGLA_ALTO}}) {
        confirmar_al_salir(e, entrada);
        validar_al_teclear(entrada, entrada, regla);
    }

    auto* barra = new QFrame(ventana);
    auto* fila_barra = new QHBoxLayout(barra);
    fila_barra->setContentsMargins(MARGEN, 0, MARGEN, MARGEN);
    auto* pdf = comun::boton(QStringLiteral("⟲ Vista previa PDF"), "vista_previa_pdf_btn", "info", barra);
    fila_barra->addWidget(pdf);
    fila_barra->addSpacing(8);
    auto* imprimir = comun::boton(QStringLiteral("Imprimir…"), "imprimir_vista_btn", "info", barra);
    imprimir->setToolTip(QStringLiteral("Imprime la tarjeta de la vista previa PDF a tamaño real"));
    fila_barra->addWidget(imprimir);
    fila_barra->addSpacing(8);
    construir_deshacer(e, barra, fila_barra);
    auto* fijos = comun::boton(QStringLiteral("Textos y líneas..."), "textos_lineas_btn", "secondary", barra);
    fila_barra->addWidget(fijos);
    construir_textos_lineas(e, fijos);
    fila_barra->addSpacing(8);
    construir_vista_con_log(e, barra, fila_barra);
    fila_barra->addStretch(1);
    auto* ayuda = new QLabel(QString::fromUtf8(TEXTO_AYUDA_ARRASTRE_CORTO), barra);
    ayuda->setObjectName(QStringLiteral("ayuda_lienzo_label"));
    ayuda->setToolTip(QString::fromUtf8(TEXTO_AYUDA_ARRASTRE));
    ayuda->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(COLOR_RUTA_FONDO)));
    fila_barra->addWidget(ayuda);
    columna->addWidget(barra);
    // The button is also the connection's context object, so the handler goes with it.
    // datos_vista(e) is called at each click and so reads the template as it is then.
    QObject::connect(pdf, &QPushButton::clicked, pdf, [&e] {
        if (e.destruyendo) return;
        sin_escapar(e, "Generar la vista previa PDF", [&e] {
            mostrar_pdf_vista(e.ventana, datos_vista(e), *e.dialogos, *e.plataforma);
        });
    });
    QObject::connect(imprimir, &QPushButton::clicked, imprimir, [&e] {
        if (e.destruyendo) return;
        sin_escapar(e, "Imprimir la vista previa", [&e] { imprimir_vista(datos_vista(e), *e.dialogos); });
    });

    e.campo_elegido = campos_adif_disponibles().front();
    e.actualizar_campos_disponibles();
    e.actualizar_lienzo_vista();
    // The history starts after the panels are built and the first drawing is done, so values
    // written while building are neither undoable nor counted as unsaved changes.
    e.documento.empezar();
    if (!contexto.plantilla.empty()) {
        // A template that cannot be opened leaves a new one, after saying why.
        try {
            cargar_plantilla(e, cards::ruta_desde_utf8(contexto.plantilla));
        } catch (const std::exception& ex) {
            e.dialogos->error("Error al cargar", ex.what());
        }
    }
    if (contexto.guardada) {
        // The callback is copied into the lambda because `contexto` is a reference that need not
        // last as long as the window. It is set after the requested template is opened, so it is
        // not yet in place during that load.
        e.al_guardar = [guardada = contexto.guardada](const std::filesystem::path& antes,
                                                      const std::filesystem::path& despues) {
            guardada(cards::ruta_a_utf8(antes), cards::ruta_a_utf8(despues));
        };
    }

    ventana->show();
    return ventana;
}

// The cast yields nullptr for a null pointer or for a widget that is not an editor window. The
// state lives inside the window, so the result is valid only as long as the window is.
EstadoEditor* estado_de(QWidget* ventana) {
    auto* v = dynamic_cast<VentanaEditor*>(ventana);
    return v ? &v->estado : nullptr;
}

bool cambios_sin_guardar(const QWidget* ventana) {
    const auto* v = dynamic_cast<const VentanaEditor*>(ventana);
    return v && v->estado.documento.hay_cambios();
}

}  // namespace editor
