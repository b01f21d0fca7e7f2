// The main window: its layout, and every command driven through scripted
// dialogs with the job's entry replaced by a recorder.

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QComboBox>
#include <QDialog>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "adif/lector_adif.h"
#include "adif/log_leido.h"
#include "carpeta_temporal.h"
#include "dialogo_imagenes.h"
#include "dialogos_guion.h"
#include "hijo.h"
#include "hoja/eleccion_impresion.h"
#include "plantilla/plantilla.h"
#include "plataforma_guion.h"
#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"
#include "tema.h"
#include "dialogo_imagenes.h"
#include "ventana_principal.h"

namespace {

using comun::TipoArchivo;

// The two captions of the generate button, kept here because several tests compare against them.
// The first goes with the "danger" role while a file is missing, the second with "success" once
// both are chosen. The comparison is exact, so the U+FE0F that follows the printer sign counts
// too.
const QString GENERAR_FALTAN = QStringLiteral("\U0001F5A8\uFE0F GENERAR PDF (faltan archivos)");
const QString GENERAR_LISTO = QStringLiteral("\U0001F5A8\uFE0F GENERAR PDF");

// One record serves three kinds of job, told apart by the optional fields: a single PDF has
// pdf_salida and no folder, per-card output has carpeta_salida and modo_qsl true, and a print has
// neither. A job of images looks like per-card output here; its extra entry in the fixture's
// imagenes list is what sets it apart.
struct LlamadaTrabajo {
    QWidget* ventana = nullptr;
    std::string ruta_adif;
    std::string ruta_plantilla;
    std::optional<std::string> pdf_salida;
    std::optional<std::string> carpeta_salida;
    bool modo_qsl = false;
    // Shares ownership of the reading, so it outlives the call that was recorded and a test can
    // compare it by identity with the one the window keeps.
    std::shared_ptr<const cards::LogLeido> log;
};

// Builds a path under the test's folder with forward slashes on every platform, so it compares
// equal to the strings the scripted dialogs and the jobs carry. It creates nothing: many tests
// choose logs and templates that do not exist on disk, and the window still keeps their names.
std::string en(const pruebas::CarpetaTemporal& tmp, const std::string& relativo) {
    return (tmp.ruta() / relativo).generic_string();
}

// Holds the scripted dialogs, the scripted platform and the lists that the recorders fill; abrir()
// wires them into a new window. A test sets the optional fields first (base_recursos, ajustes,
// ajustes_impresion, leer_log), then calls abrir(), scripts a reply, presses a button and looks at
// the lists. The window keeps pointers into the fixture, so it has to go before the fixture does.
class VentanaPrincipal : public ::testing::Test {
protected:
    pruebas::CarpetaTemporal tmp;
    pruebas::DialogosGuion dialogos;
    pruebas::PlataformaGuion plataforma;
    std::vector<LlamadaTrabajo> trabajos;
    // Filled by the PDF, print and image recorders alike, so an index here matches the same index
    // in trabajos only while the test prints nothing.
    std::vector<cards::ColaQsl> colas;  // the QSOs chosen for each job
    std::vector<LlamadaTrabajo> impresiones;  // modo_qsl false, no output
    std::vector<cards::OpcionesImagen> imagenes;  // of each job of images
    std::vector<std::pair<QWidget*, editor::ContextoEditor>> editores;
    // Turns null by itself when the window is destroyed, whether by a test's delete or by closing
    // it. That lets a test check whether closing really ended the window, and makes a second
    // delete harmless.
    QPointer<QWidget> ventana;
    // Where the window looks for resources/: the project's own by default.
    std::filesystem::path base_recursos = VELCARTA_SOURCE_DIR;
    // Read once, by abrir(), so it must be set before that call. The object belongs to the test
    // and has to outlive the window: a test that uses a local one deletes the window and clears
    // this before the local goes out of scope.
    comun::AjustesPrograma* ajustes = nullptr;  // nothing remembered unless a test gives one
    QSettings* ajustes_impresion = nullptr;  // the print choice, when a test gives one
    // Tested for emptiness in abrir(): left empty, the context keeps its default reader; otherwise
    // it replaces it, which is how a test counts or holds up readings.
    app::LeerLog leer_log;                   // the program's reader unless a test gives one

    // The start folder is where the first dialog of a window without remembered folders opens, and
    // the editor's "perfiles" folder is looked for below it.
    void SetUp() override { plataforma.trabajo = en(tmp, "inicio"); }
    // Runs while the fixture's members still exist, which the window needs because its context
    // points at dialogos and plataforma and its callbacks capture this. Deleting a null pointer
    // does nothing, so tests that have already destroyed their window need no special care.
    void TearDown() override { delete ventana; }

    // With `editores_reales`, the editor button opens real editor windows.
    void abrir(app::Componentes componentes = {}, bool editores_reales = false) {
        app::ContextoVentana contexto;
        contexto.dialogos = &dialogos;
        contexto.plataforma = &plataforma;
        contexto.componentes = componentes;
        contexto.ajustes = ajustes;
        contexto.ajustes_impresion = ajustes_impresion;
        if (leer_log) contexto.leer_log = leer_log;
        // The base folder is captured by value when the window is opened: changing base_recursos
        // later affects the next window, not this one.
        contexto.recurso = [base = base_recursos](const QString& relativo) {
            return QString::fromStdString(base.generic_string()) + QLatin1Char('/') + relativo;
        };
        // Stands in for the PDF job: it stores the arguments and returns at once, so no PDF is
        // produced. The log is moved into the record, and the queue goes to its own list because
        // LlamadaTrabajo has no place for it.
        contexto.generar_pdf_desde_paths = [this](QWidget* v, const std::string& adif,
                                                  const std::string& archivo_plantilla,
                                                  const std::optional<std::string>& pdf,
                                                  const std::optional<std::string>& carpeta,
                                                  bool modo_qsl, const cards::ColaQsl& cola,
                                                  std::shared_ptr<const cards::LogLeido> log) {
            trabajos.push_back({v, adif, archivo_plantilla, pdf, carpeta, modo_qsl, std::move(log)});
            colas.push_back(cola);
        };
        // A print has no destination, hence the two empty optionals. It lands in impresiones and
        // not in trabajos, so a test can tell that a print did not also start a PDF job.
        contexto.imprimir = [this](QWidget* v, const std::string& adif, const std::string& archivo_plantilla,
                                   const cards::ColaQsl& cola, std::shared_ptr<const cards::LogLeido> log) {
            impresiones.push_back({v, adif, archivo_plantilla, std::nullopt, std::nullopt, false, std::move(log)});
            colas.push_back(cola);
        };
        // This callback is given no per-card flag, so true is written by hand: images come one per
        // card. The options are pushed together with the job, which keeps imagenes in the order of
        // the image jobs.
        contexto.generar_imagenes_desde_paths = [this](QWidget* v, const std::string& adif,
                                                       const std::string& archivo_plantilla,
                                                       const std::string& carpeta, const cards::OpcionesImagen& imagen,
                                                       const cards::ColaQsl& cola,
                                                       std::shared_ptr<const cards::LogLeido> log) {
            trabajos.push_back({v, adif, archivo_plantilla, std::nullopt, carpeta, true, std::move(log)});
            imagenes.push_back(imagen);
            colas.push_back(cola);
        };
        // Notes the parent and the context, and returns null in place of an editor window, so no
        // editor appears unless the test asked for real ones.
        contexto.abrir_editor = [this](QWidget* root, const editor::ContextoEditor& c) {
            editores.emplace_back(root, c);
            return static_cast<QWidget*>(nullptr);
        };
        // Takes the recorder's place, so with real editors the editores list stays empty and a
        // test must find the editors among the window's children.
        if (editores_reales) contexto.abrir_editor = editor::abrir_editor;
        // The previous pointer is overwritten without deleting what it pointed to, so a test that
        // opens several windows deletes each one before calling abrir() again.
        ventana = app::crear_ventana_principal(contexto);
        ventana->show();
    }

    template <class T>
    T* hijo(const char* nombre) {
        return pruebas::hijo<T>(ventana, nombre);
    }
    // Choosing a log waits until the window has read it.
    void pulsar(const char* nombre) {
        QTest::mouseClick(hijo<QPushButton>(nombre), Qt::LeftButton);
        // The string_view compares the characters; comparing the two const char* would compare
        // addresses. A test that has to look at the window while a log is still being read clicks
        // the button through QTest::mouseClick, which skips this wait.
        if (std::string_view(nombre) == "elegir_adi_btn") esperar_lectura();
    }
    QString texto(const char* nombre) { return hijo<QLabel>(nombre)->text(); }
    // Until the window has read its log (it reads it off the GUI thread).
    void esperar_lectura() {
        // qWaitFor keeps processing events while it waits, and that lets the result of the reading
        // thread reach the window; a plain sleep would block it. After ten seconds the expectation
        // fails, but the test goes on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !app::leyendo_log(ventana); }, 10000));
    }
    // Maps a widget's rectangle to window coordinates, so widgets with different parents can be
    // compared. QRect's right() and bottom() are the last pixel inside: a widget at x 12 that is
    // 616 wide has right() 627, which is why the layout checks add or subtract 1.
    QRect en_ventana(QWidget* w) { return QRect(w->mapTo(ventana, QPoint(0, 0)), w->size()); }

    // Chooses the log and the template from the scripted dialogs.
    void elegir(const std::string& adif, const std::string& archivo_plantilla) {
        // Each reply is scripted before the press that uses it, because the dialog is answered
        // during the click. The log goes first and the template second, so without further choices
        // the folder remembered afterwards is the template's.
        dialogos.responder_ruta(adif);
        pulsar("elegir_adi_btn");
        dialogos.responder_ruta(archivo_plantilla);
        pulsar("cargar_plantilla_btn");
    }
    // The folder in which the next dialog opens, found by opening the log
    // dialog and cancelling it.
    std::string carpeta_del_siguiente_dialogo() {
        // Clearing first lets unico() find exactly this dialog. Cancelling keeps the probe
        // neutral: the log, the template and the remembered folder stay as they were, so it can be
        // used in the middle of a test.
        dialogos.limpiar();
        dialogos.responder_ruta(std::nullopt);
        pulsar("elegir_adi_btn");
        return dialogos.unico().carpeta_inicial;
    }
};

// Checks the window as it first appears: captions, roles, fixed size and the pixel position of
// each block. Standard output is captured around the opening because a logo that cannot be shown
// prints a line; an empty capture means it was loaded.
TEST_F(VentanaPrincipal, TieneTituloTamanoFijoIconoYLosWidgetsDeLaDisposicion) {
    testing::internal::CaptureStdout();
    abrir();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(ventana->windowTitle(), QStringLiteral("VELCARTA"));
    EXPECT_EQ(ventana->size(), QSize(640, 460));
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    EXPECT_EQ(ventana->minimumSize(), QSize(640, 460));
    EXPECT_EQ(ventana->maximumSize(), QSize(640, 460));
    // Looks for a small and a large size in the icon, so it is not one image scaled for both the
    // title bar and larger views.
    const auto tamanos = ventana->windowIcon().availableSizes();
    EXPECT_TRUE(tamanos.contains(QSize(16, 16)) && tamanos.contains(QSize(256, 256))) << tamanos.size();

    struct Boton {
        const char* nombre;
        QString texto;
        const char* rol;
    };
    const Boton botones[] = {
        {"elegir_adi_btn", QStringLiteral("\U0001F4C2 Elegir ADI"), "primary"},
        {"cargar_plantilla_btn", QStringLiteral("\U0001F4C1 Cargar plantilla"), "info"},
        {"generar_pdf_btn", GENERAR_FALTAN, "danger"},
        {"editor_btn", QStringLiteral("\u270F\uFE0F Crear o Editar plantilla"), "primary"},
    };
    for (const Boton& b : botones) {
        SCOPED_TRACE(b.nombre);
        auto* w = hijo<QPushButton>(b.nombre);
        EXPECT_EQ(w->text(), b.texto);
        EXPECT_EQ(w->property(comun::PROPIEDAD_ROL).toString(), QLatin1String(b.rol));
    }
    EXPECT_EQ(texto("adi_label"), QStringLiteral("ADIF: (no seleccionado)"));
    EXPECT_EQ(texto("perfil_label"), QStringLiteral("Plantilla: (no seleccionada)"));
    EXPECT_EQ(texto("separador_label"), QStringLiteral(" | "));
    auto* por_qsl = hijo<QCheckBox>("generar_por_qsl_check");
    EXPECT_EQ(por_qsl->text(), QStringLiteral("Generar un PDF por QSL (según plantilla)"));
    EXPECT_FALSE(por_qsl->isChecked());
    EXPECT_EQ(por_qsl->property(comun::PROPIEDAD_ROL).toString(), QStringLiteral("info"));
    auto* entrada = hijo<QGroupBox>("input_container");
    EXPECT_EQ(entrada->title(), QStringLiteral("Selección de Archivos y Plantilla"));
    EXPECT_EQ(entrada->property(comun::PROPIEDAD_ROL).toString(), QStringLiteral("info"));
    auto* credito = hijo<QLabel>("footer_label");
    EXPECT_TRUE(credito->text().contains(QStringLiteral("VELCARTA")));
    EXPECT_TRUE(credito->text().contains(QStringLiteral("v1.11")));
    EXPECT_TRUE(credito->font().bold());
    auto* logo = hijo<QLabel>("logo_label");
    EXPECT_EQ(logo->pixmap().size(), QSize(110, 110));

    // Where everything sits: the content area inside a 12-pixel margin above
    // the footer band, the items stacked and centred.
    const QRect contenido = en_ventana(hijo<QWidget>("contenido"));
    const QRect pie = en_ventana(hijo<QWidget>("footer"));
    EXPECT_EQ(contenido.topLeft(), QPoint(12, 12));
    // The content starts at 12 and ends 12 pixels before the right edge: the last column inside is
    // 640 - 12 - 1 = 627.
    EXPECT_EQ(contenido.right(), 640 - 12 - 1);
    EXPECT_EQ(pie.bottom(), 460 - 1);
    EXPECT_EQ(pie.width(), 640);
    // The 12 is the margin below the content, and the 1 steps from its last row to the first row
    // outside it.
    EXPECT_EQ(contenido.bottom() + 12 + 1, pie.top());
    const QRect caja = en_ventana(entrada);
    EXPECT_EQ(caja.top(), 12);
    EXPECT_EQ(caja.left(), 12 + 6);
    EXPECT_EQ(caja.right(), contenido.right() - 6);
    const QRect casilla = en_ventana(por_qsl);
    const QRect generar = en_ventana(hijo<QWidget>("generar_pdf_btn"));
    const QRect editor = en_ventana(hijo<QWidget>("editor_btn"));
    const QRect imagen = en_ventana(logo);
    // The outputs' row is as tall as its tallest item, the format button.
    const QRect salidas = casilla.united(en_ventana(hijo<QWidget>("opciones_imagen_btn")));
    // Each step down is the last row of the block above, plus 1 to leave it, plus the spacing.
    // With the box ending at row 99, the outputs' row would start at 99 + 1 + 12 + 4 = 116.
    EXPECT_EQ(salidas.top(), caja.bottom() + 1 + 12 + 4);
    EXPECT_EQ(generar.top(), salidas.bottom() + 1 + 8);
    EXPECT_EQ(editor.top(), generar.bottom() + 1 + 8);
    EXPECT_EQ(imagen.top(), editor.bottom() + 1 + 10);
    // One pixel of tolerance, because a centred item whose spare width is odd cannot have equal
    // space on both sides.
    for (const QRect& centrado : {generar, editor, imagen})
        EXPECT_NEAR(centrado.center().x(), contenido.center().x(), 1);
    // The per-card box and the image one are centred as a pair.
    EXPECT_NEAR(salidas.center().x(), contenido.center().x(), 1);
}

// The window is never smaller than its layout needs, whatever the font:
// nothing overlaps.
TEST_F(VentanaPrincipal, NuncaMenorQueLoQueSuDisposicionNecesita) {
    abrir();
    // The layout's own minimum depends on the font, so it is asked for here and not written down
    // as a number.
    const QSize minimo = ventana->layout()->totalMinimumSize();
    EXPECT_GE(ventana->minimumWidth(), minimo.width());
    EXPECT_GE(ventana->minimumHeight(), minimo.height());
    // expandedTo takes the larger value of each dimension separately: a layout that needed 700 x
    // 400 would give a window of 700 x 460, and one that fits leaves 640 x 460.
    EXPECT_EQ(ventana->size(), QSize(640, 460).expandedTo(minimo));
    // Each widget at least as large as its minimum, none over another.
    const auto con_nombre = ventana->findChildren<QWidget*>(QRegularExpression(QStringLiteral(".+_(btn|check|label)$")));
    // Without this floor the loops below would pass with nothing to check if the objects were
    // renamed. The pattern goes by the end of the name, so widgets such as boton_hoja or
    // input_container are not in the list.
    ASSERT_GE(con_nombre.size(), 8);
    for (QWidget* w : con_nombre) {
        // Hidden widgets take no room in the layout, so their rectangles say nothing about
        // overlaps.
        if (!w->isVisible()) continue;
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
        // Compares each visible widget with the others. Pairs in which one contains the other are
        // left out, since a child lies inside its parent's rectangle by design.
        for (QWidget* otro : con_nombre)
            if (otro != w && otro->isVisible() && !w->isAncestorOf(otro) && !otro->isAncestorOf(w))
                EXPECT_FALSE(en_ventana(w).intersects(en_ventana(otro))) << otro->objectName().toStdString();
    }
}

// Covers two ways of having no logo: images switched off as a component, and a resource folder
// without the file. In both the window opens at its usual size, with the editor button present and
// no logo label at all.
TEST_F(VentanaPrincipal, SinLogoEscribeUnaLineaYLoDemasNoCambia) {
    struct Caso {
        const char* nombre;
        bool imagenes_disponibles;
        bool sin_archivo;
        // Only the start is compared, since the rest of the line may depend on the machine, such
        // as the path of the missing file.
        std::string linea;  // its beginning
    };
    const Caso casos[] = {
        {"sin componente de imagenes", false, false, "[Info] "},
        {"sin archivo de logo", true, true, "[Advertencia] No se pudo cargar el logo: "},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Points the resources at the test's own folder, which has no logo. It is not put back
        // afterwards, so a case that needs the real resources must come before this one in the
        // table.
        if (caso.sin_archivo) base_recursos = tmp.ruta();
        testing::internal::CaptureStdout();
        abrir({caso.imagenes_disponibles});
        const std::string salida = testing::internal::GetCapturedStdout();
        // rfind with position 0 can match only at the very start, so the result is 0 exactly when
        // the output begins with the expected text.
        EXPECT_EQ(salida.rfind(caso.linea, 0), 0u) << salida;
        // The extra 1 is the newline: after "[Info] ", which is 7 characters, the output must be
        // longer than 8, so some message follows the prefix.
        EXPECT_GT(salida.size(), caso.linea.size() + 1);
        EXPECT_EQ(std::count(salida.begin(), salida.end(), '\n'), 1) << salida;
        EXPECT_EQ(ventana->findChild<QLabel*>(QStringLiteral("logo_label")), nullptr);
        EXPECT_NE(ventana->findChild<QPushButton*>(QStringLiteral("editor_btn")), nullptr);
        EXPECT_EQ(ventana->size(), QSize(640, 460));
        // Each case opens its own window, and the pointer would otherwise be overwritten with this
        // one still alive.
        delete ventana;
    }
}

// Both dialogs are cancelled, so the second also opens in the platform's start folder: a cancelled
// choice gives no folder to remember. The file types are compared in order, with the one that
// combines the three log extensions first.
TEST_F(VentanaPrincipal, LosSelectoresMuestranTituloCarpetaYTipos) {
    abrir();
    dialogos.responder_ruta(std::nullopt);
    pulsar("elegir_adi_btn");
    dialogos.responder_ruta(std::nullopt);
    pulsar("cargar_plantilla_btn");
    const auto vistos = dialogos.mostrados();
    ASSERT_EQ(vistos.size(), 2u);
    EXPECT_EQ(vistos[0].tipo, "abrir");
    EXPECT_EQ(vistos[0].titulo, "Selecciona archivo ADIF");
    EXPECT_EQ(vistos[0].carpeta_inicial, plataforma.trabajo);
    EXPECT_EQ(vistos[0].tipos, (std::vector<TipoArchivo>{{"Archivo ADIF", "*.adi *.adif *.adx"},
                                                         {"ADI", "*.adi"},
                                                         {"ADIF", "*.adif"},
                                                         {"ADX", "*.adx"},
                                                         {"Todos", "*.*"}}));
    EXPECT_EQ(vistos[1].tipo, "abrir");
    EXPECT_EQ(vistos[1].titulo, "Selecciona plantilla JSON");
    EXPECT_EQ(vistos[1].carpeta_inicial, plataforma.trabajo);
    EXPECT_EQ(vistos[1].tipos, (std::vector<TipoArchivo>{{"Perfil JSON", "*.json"}}));
}

// The log keeps its extension as written, capitals included, while the template loses just the
// last one: "tarjeta.final.json" shows as "tarjeta.final". The job at the end proves that the
// stored paths were replaced too, and not merely the labels.
TEST_F(VentanaPrincipal, EtiquetasMuestranElNombreDelArchivo) {
    abrir();
    elegir(en(tmp, "A/2024.ADI"), en(tmp, "B/tarjeta.final.json"));
    EXPECT_EQ(texto("adi_label"), QStringLiteral("ADIF: 2024.ADI"));
    EXPECT_EQ(texto("perfil_label"), QStringLiteral("Plantilla: tarjeta.final"));

    // A second choice replaces the first.
    elegir(en(tmp, "C/otro.adi"), en(tmp, "C/otra.json"));
    EXPECT_EQ(texto("adi_label"), QStringLiteral("ADIF: otro.adi"));
    EXPECT_EQ(texto("perfil_label"), QStringLiteral("Plantilla: otra"));
    dialogos.responder_ruta(en(tmp, "C/salida.pdf"));
    pulsar("generar_pdf_btn");
    ASSERT_EQ(trabajos.size(), 1u);
    EXPECT_EQ(trabajos[0].ruta_adif, en(tmp, "C/otro.adi"));
    EXPECT_EQ(trabajos[0].ruta_plantilla, en(tmp, "C/otra.json"));
}

// Runs the same steps with the log first and with the template first, since readiness must depend
// on having both files and not on which came last.
TEST_F(VentanaPrincipal, BotonGenerarPasaAListoConLosDosArchivosEnCualquierOrden) {
    for (const bool log_primero : {true, false}) {
        SCOPED_TRACE(log_primero ? "log primero" : "plantilla primero");
        abrir();
        auto* generar = hijo<QPushButton>("generar_pdf_btn");
        dialogos.responder_ruta(en(tmp, log_primero ? "A/log.adi" : "A/t.json"));
        pulsar(log_primero ? "elegir_adi_btn" : "cargar_plantilla_btn");

        // One file only: still missing, and pressing it only warns.
        EXPECT_EQ(generar->text(), GENERAR_FALTAN);
        EXPECT_EQ(generar->property(comun::PROPIEDAD_ROL).toString(), QStringLiteral("danger"));
        // Drops the record of the file dialog, so unico() below can only be the warning.
        dialogos.limpiar();
        pulsar("generar_pdf_btn");
        const auto aviso = dialogos.unico();
        EXPECT_EQ(aviso.tipo, "aviso");
        EXPECT_EQ(aviso.titulo, "Faltan archivos");
        EXPECT_EQ(aviso.texto, "Selecciona ADIF y plantilla.");
        EXPECT_TRUE(trabajos.empty());

        dialogos.responder_ruta(en(tmp, log_primero ? "A/t.json" : "A/log.adi"));
        pulsar(log_primero ? "cargar_plantilla_btn" : "elegir_adi_btn");
        EXPECT_EQ(generar->text(), GENERAR_LISTO);
        EXPECT_EQ(generar->property(comun::PROPIEDAD_ROL).toString(), QStringLiteral("success"));
        delete ventana;
    }
}

TEST_F(VentanaPrincipal, DialogoCanceladoNoCambiaNada) {
    abrir();
    elegir(en(tmp, "A/log.adi"), en(tmp, "B/t.json"));
    // Taken before the cancellations, so the labels can be compared with what they really showed.
    const QString adi = texto("adi_label"), plantilla = texto("perfil_label");

    for (const char* boton : {"elegir_adi_btn", "cargar_plantilla_btn"}) {
        dialogos.responder_ruta(std::nullopt);
        pulsar(boton);
    }
    dialogos.responder_ruta(std::nullopt);
    pulsar("generar_pdf_btn");  // the save dialog
    // The per-card box decides which output dialog appears, so it is ticked here to reach the
    // folder chooser and unticked further down to get back to the save dialog.
    QTest::mouseClick(hijo<QCheckBox>("generar_por_qsl_check"), Qt::LeftButton);
    dialogos.responder_ruta(std::nullopt);
    pulsar("generar_pdf_btn");  // the folder chooser

    EXPECT_EQ(texto("adi_label"), adi);
    EXPECT_EQ(texto("perfil_label"), plantilla);
    EXPECT_EQ(hijo<QPushButton>("generar_pdf_btn")->text(), GENERAR_LISTO);
    EXPECT_TRUE(trabajos.empty());
    // B is the folder of the template, the last choice that was accepted; none of the four
    // cancelled dialogs may have moved it.
    EXPECT_EQ(carpeta_del_siguiente_dialogo(), en(tmp, "B"));
    // The paths survived too.
    QTest::mouseClick(hijo<QCheckBox>("generar_por_qsl_check"), Qt::LeftButton);
    dialogos.responder_ruta(en(tmp, "C/x.pdf"));
    pulsar("generar_pdf_btn");
    ASSERT_EQ(trabajos.size(), 1u);
    EXPECT_EQ(trabajos[0].ruta_adif, en(tmp, "A/log.adi"));
    EXPECT_EQ(trabajos[0].ruta_plantilla, en(tmp, "B/t.json"));
}

// The remembered folder follows every successful choice, and the two output
// modes hand the job the right arguments.
TEST_F(VentanaPrincipal, CarpetaRecordadaYModosDeSalida) {
    abrir();
    dialogos.responder_ruta(en(tmp, "A/log.adi"));
    pulsar("elegir_adi_btn");
    dialogos.limpiar();
    dialogos.responder_ruta(en(tmp, "B/t.json"));
    pulsar("cargar_plantilla_btn");
    // The template dialog opens in the log's folder: with no saved settings there is one
    // remembered folder for all kinds of file.
    EXPECT_EQ(dialogos.unico().carpeta_inicial, en(tmp, "A"));

    // Ticking the box on and off changes nothing: single-document mode.
    auto* por_qsl = hijo<QCheckBox>("generar_por_qsl_check");
    QTest::mouseClick(por_qsl, Qt::LeftButton);
    QTest::mouseClick(por_qsl, Qt::LeftButton);
    dialogos.limpiar();
    dialogos.responder_ruta(en(tmp, "C/salida.pdf"));
    pulsar("generar_pdf_btn");
    const auto guardar = dialogos.unico();
    EXPECT_EQ(guardar.tipo, "guardar");
    EXPECT_EQ(guardar.titulo, "Guardar PDF como");
    EXPECT_EQ(guardar.carpeta_inicial, en(tmp, "B"));
    EXPECT_EQ(guardar.extension, ".pdf");
    EXPECT_EQ(guardar.tipos, (std::vector<TipoArchivo>{{"PDF", "*.pdf"}}));
    ASSERT_EQ(trabajos.size(), 1u);
    // The job receives the main window itself as its parent widget.
    EXPECT_EQ(trabajos[0].ventana, ventana.data());
    EXPECT_EQ(trabajos[0].ruta_adif, en(tmp, "A/log.adi"));
    EXPECT_EQ(trabajos[0].ruta_plantilla, en(tmp, "B/t.json"));
    EXPECT_EQ(trabajos[0].pdf_salida, en(tmp, "C/salida.pdf"));
    // Just one of the two outputs is filled in each mode. Here it is the file, and in the per-card
    // run below it is the folder.
    EXPECT_EQ(trabajos[0].carpeta_salida, std::nullopt);
    EXPECT_FALSE(trabajos[0].modo_qsl);

    // Per-card mode: the folder chooser opens where the PDF was saved.
    QTest::mouseClick(por_qsl, Qt::LeftButton);
    dialogos.limpiar();
    dialogos.responder_ruta(en(tmp, "D"));
    pulsar("generar_pdf_btn");
    const auto carpeta = dialogos.unico();
    EXPECT_EQ(carpeta.tipo, "carpeta");
    EXPECT_EQ(carpeta.titulo, "Selecciona carpeta de destino para las QSL");
    // After a PDF is saved, the folder remembered is the one that contains it: "C/salida.pdf"
    // gives C.
    EXPECT_EQ(carpeta.carpeta_inicial, en(tmp, "C"));
    ASSERT_EQ(trabajos.size(), 2u);
    EXPECT_EQ(trabajos[1].ruta_adif, en(tmp, "A/log.adi"));
    EXPECT_EQ(trabajos[1].ruta_plantilla, en(tmp, "B/t.json"));
    EXPECT_EQ(trabajos[1].pdf_salida, std::nullopt);
    EXPECT_EQ(trabajos[1].carpeta_salida, en(tmp, "D"));
    EXPECT_TRUE(trabajos[1].modo_qsl);

    // After a per-card run the next dialog opens in its folder itself.
    EXPECT_EQ(carpeta_del_siguiente_dialogo(), en(tmp, "D"));
}

// "Una imagen por tarjeta": in the free space right of the per-card box,
// one of the two at a time, its folder chosen as per-card PDFs' is.
TEST_F(VentanaPrincipal, LaTerceraSalidaEsUnaImagenPorTarjeta) {
    abrir();
    auto* por_qsl = hijo<QCheckBox>("generar_por_qsl_check");
    auto* casilla = hijo<QCheckBox>("imagen_por_tarjeta_check");
    auto* opciones = hijo<QPushButton>("opciones_imagen_btn");
    EXPECT_EQ(casilla->text(), QStringLiteral("Una imagen por tarjeta"));
    EXPECT_EQ(opciones->text(), QStringLiteral("PNG · 300 ppp"));
    EXPECT_FALSE(opciones->isEnabled());
    const QRect contenido = en_ventana(hijo<QWidget>("contenido"));
    // Both widgets must lie wholly in the content area, clear of the per-card box and at least as
    // wide as their size hint, so their captions are not cut.
    for (QWidget* w : {static_cast<QWidget*>(casilla), static_cast<QWidget*>(opciones)}) {
        const QRect r = en_ventana(w);
        EXPECT_TRUE(contenido.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        EXPECT_FALSE(r.intersects(en_ventana(por_qsl)));
        EXPECT_GE(r.width(), w->sizeHint().width());
    }

    elegir(en(tmp, "A/log.adi"), en(tmp, "B/t.json"));
    // The per-card box is ticked first on purpose: ticking the image box must then untick it,
    // which shows that the two exclude each other in this direction. The end of the test covers
    // the opposite one.
    QTest::mouseClick(por_qsl, Qt::LeftButton);
    QTest::mouseClick(casilla, Qt::LeftButton);
    EXPECT_FALSE(por_qsl->isChecked());
    EXPECT_TRUE(opciones->isEnabled());
    dialogos.limpiar();
    dialogos.responder_ruta(en(tmp, "D"));
    pulsar("generar_pdf_btn");
    const auto carpeta = dialogos.unico();
    EXPECT_EQ(carpeta.tipo, "carpeta");
    EXPECT_EQ(carpeta.titulo, "Selecciona carpeta de destino para las imágenes");
    ASSERT_EQ(trabajos.size(), 1u);
    EXPECT_EQ(trabajos[0].carpeta_salida, en(tmp, "D"));
    ASSERT_EQ(imagenes.size(), 1u);
    // The format dialog was never opened, so these are the defaults, and they agree with the "PNG
    // · 300 ppp" caption checked above.
    EXPECT_EQ(imagenes[0].formato, cards::FormatoImagen::png);
    EXPECT_EQ(imagenes[0].ppp, 300);

    // Ticking per-card PDFs again unticks the images.
    QTest::mouseClick(por_qsl, Qt::LeftButton);
    EXPECT_FALSE(casilla->isChecked());
    EXPECT_FALSE(opciones->isEnabled());
}

// Works on the dialog alone, without the window: it is built, its widgets are changed in code and
// the options are read back without showing it.
TEST(DialogoImagenes, TheQualityIsJpegsAlone) {
    cards::OpcionesImagen actuales;
    // Differs from the 300 that the window starts with, so finding 600 at the end proves that the
    // options passed in reached the dialog and came back out.
    actuales.ppp = 600;
    // With no parent widget nothing else would delete the dialog, so the unique_ptr owns it.
    const std::unique_ptr<QDialog> dialogo(app::crear_dialogo_imagenes(nullptr, actuales));
    auto* calidad = pruebas::hijo<QSpinBox>(dialogo.get(), "calidad_imagen_spin");
    EXPECT_FALSE(calidad->isEnabled());
    // The second entry is JPEG. Changing the index is enough to enable the quality box, as a
    // user's choice in the list would.
    pruebas::hijo<QComboBox>(dialogo.get(), "formato_imagen_combo")->setCurrentIndex(1);
    EXPECT_TRUE(calidad->isEnabled());
    calidad->setValue(75);
    const cards::OpcionesImagen elegidas = app::opciones_del_dialogo(dialogo.get());
    EXPECT_EQ(elegidas.formato, cards::FormatoImagen::jpeg);
    EXPECT_EQ(elegidas.ppp, 600);
    EXPECT_EQ(elegidas.calidad, 75);
    EXPECT_EQ(app::resumen_imagen(elegidas), QStringLiteral("JPEG · 600 ppp · 75 %"));
}

TEST_F(VentanaPrincipal, NombresLargosNoEnsanchanLaVentana) {
    abrir();
    // One unbroken word, so there is no space at which a label could wrap to fit.
    const std::string largo(180, 'x');
    elegir(en(tmp, "A/" + largo + ".adi"), en(tmp, "A/" + largo + ".json"));
    EXPECT_EQ(ventana->size(), QSize(640, 460));
    const QRect caja = en_ventana(hijo<QWidget>("input_container"));
    EXPECT_LE(caja.right(), en_ventana(hijo<QWidget>("contenido")).right());
    for (const char* nombre : {"adi_label", "perfil_label"})
        EXPECT_LE(en_ventana(hijo<QWidget>(nombre)).right(), caja.right()) << nombre;
}

// Each name has half of the status line, cut in its middle, and the whole
// path as its tooltip; short names show whole.
TEST_F(VentanaPrincipal, NombresLargosSeAbrevianEnMedioCadaUnoEnSuMitad) {
    abrir();
    const std::string log = "log_del_concurso_CQ_WW_DX_SSB_2024_estacion_multioperador_final";
    const std::string archivo_plantilla = "plantilla con un nombre bastante largo para la tarjeta del concurso";
    elegir(en(tmp, "A/" + log + ".adi"), en(tmp, "B/" + archivo_plantilla + ".json"));
    QApplication::processEvents();  // the layout's pending update
    auto* adi = hijo<QLabel>("adi_label");
    auto* plantilla = hijo<QLabel>("perfil_label");
    // The line holding both names gives the width to be shared, so the limit below follows the
    // real layout and not a fixed number.
    const int linea = hijo<QWidget>("estado_archivos")->width();
    struct Caso {
        QLabel* etiqueta;
        QString prefijo;
        std::string nombre;
        std::string ruta;
    };
    // The log is expected with its extension and the template without it, as in the labels, while
    // the tooltip has the whole path for both.
    for (const Caso& c : {Caso{adi, QStringLiteral("ADIF: "), log + ".adi", en(tmp, "A/" + log + ".adi")},
                          Caso{plantilla, QStringLiteral("Plantilla: "), archivo_plantilla, en(tmp, "B/" + archivo_plantilla + ".json")}}) {
        SCOPED_TRACE(c.nombre);
        const QString texto = c.etiqueta->text();
        const QString nombre = QString::fromStdString(c.nombre);
        // The first three and last three characters of the name must survive, with an ellipsis
        // (U+2026) somewhere in the text, which is what a cut in the middle leaves. For the log
        // those ends are "log" and "adi".
        EXPECT_TRUE(texto.startsWith(c.prefijo + nombre.left(3))) << texto.toStdString();
        EXPECT_TRUE(texto.endsWith(nombre.right(3))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QChar(0x2026))) << texto.toStdString();
        // Measured with the label's own font and including the prefix. The check after it makes
        // sure the label is wide enough to show the text it was given.
        EXPECT_LE(c.etiqueta->fontMetrics().horizontalAdvance(texto), linea / 2);
        EXPECT_GE(c.etiqueta->width(), c.etiqueta->fontMetrics().horizontalAdvance(texto));
        // Qt works with forward slashes, but the tooltip shows the path as the platform writes it,
        // with backslashes on Windows.
        EXPECT_EQ(c.etiqueta->toolTip(), QDir::toNativeSeparators(QString::fromStdString(c.ruta)));
    }
    // Both in sight, in order, inside the box.
    EXPECT_LT(en_ventana(adi).right(), en_ventana(hijo<QWidget>("separador_label")).left());
    EXPECT_LT(en_ventana(hijo<QWidget>("separador_label")).right(), en_ventana(plantilla).left());
    EXPECT_LE(en_ventana(plantilla).right(), en_ventana(hijo<QWidget>("input_container")).right());

    // Short names after long ones: the text must be worked out again from the new name, with
    // nothing left of the earlier cut.
    elegir(en(tmp, "A/corto.adi"), en(tmp, "B/breve.json"));
    EXPECT_EQ(texto("adi_label"), QStringLiteral("ADIF: corto.adi"));
    EXPECT_EQ(texto("perfil_label"), QStringLiteral("Plantilla: breve"));
}

// A file that is not a log is named for what it is when chosen, before any
// other question, and is not kept.
TEST_F(VentanaPrincipal, UnArchivoQueNoEsUnLogSeRechazaAlElegirlo) {
    abrir();
    // The refusal depends on what is in the file, so it has to exist; a path with nothing behind
    // it is accepted in other tests.
    pruebas::escribir_archivo(tmp / "notas.txt", "Apuntes del concurso\n");
    struct Caso {
        std::filesystem::path ruta;
        std::string texto;
    };
    const Caso casos[] = {
        {tmp / "notas.txt",
         "El archivo 'notas.txt' no es un log ADIF: no contiene etiquetas ADIF (como <CALL:5>) ni "
         "un elemento <ADX>."},
        {pruebas::dato("fondo.jpg"), "El archivo 'fondo.jpg' es una imagen, no un log ADIF."},
    };
    // Loading the template first leaves the log as the one thing missing, so the generate button
    // would turn ready if a refused file were kept.
    dialogos.responder_ruta(en(tmp, "B/t.json"));
    pulsar("cargar_plantilla_btn");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        dialogos.limpiar();
        dialogos.responder_ruta(c.ruta.generic_string());
        pulsar("elegir_adi_btn");
        const auto vistos = dialogos.mostrados();
        // Two dialogs, the file chooser and then the warning; the count stops the test before the
        // second one is indexed.
        ASSERT_EQ(vistos.size(), 2u);
        EXPECT_EQ(vistos[1].tipo, "aviso");
        EXPECT_EQ(vistos[1].titulo, "Archivo no válido");
        EXPECT_EQ(vistos[1].texto, c.texto);
        EXPECT_EQ(texto("adi_label"), QStringLiteral("ADIF: (no seleccionado)"));
        EXPECT_EQ(ventana->windowTitle(), QStringLiteral("VELCARTA"));
        EXPECT_EQ(hijo<QPushButton>("generar_pdf_btn")->text(), GENERAR_FALTAN);
        // The next try opens beside the refused file.
        EXPECT_EQ(carpeta_del_siguiente_dialogo(), c.ruta.parent_path().generic_string());
    }
    // A real log is taken.
    dialogos.limpiar();
    const std::filesystem::path log = pruebas::dato("adif/cp1252-crlf.adi");
    dialogos.responder_ruta(log.generic_string());
    pulsar("elegir_adi_btn");
    // The file dialog alone: a valid log brings up no warning.
    EXPECT_EQ(dialogos.cuantos(), 1u);
    EXPECT_EQ(texto("adi_label"), QStringLiteral("ADIF: cp1252-crlf.adi"));
    EXPECT_EQ(hijo<QPushButton>("generar_pdf_btn")->text(), GENERAR_LISTO);
    EXPECT_EQ(ventana->windowTitle(), QStringLiteral("cp1252-crlf.adi - VELCARTA"));
}

// A file that is not a template is named for what it is when chosen, and is
// not kept: no output file is asked for it.
TEST_F(VentanaPrincipal, UnArchivoQueNoEsUnaPlantillaSeRechazaAlElegirlo) {
    abrir();
    // The opening bytes of a PDF are enough for the file to be named as one; it does not need to
    // be a complete document.
    pruebas::escribir_archivo(tmp / "tarjetas.pdf", "%PDF-1.4\n");
    struct Caso {
        std::filesystem::path ruta;
        std::string texto;
    };
    const Caso casos[] = {
        {pruebas::dato("fondo.jpg"), "El archivo 'fondo.jpg' es una imagen JPEG, no una plantilla JSON."},
        {tmp / "tarjetas.pdf", "El archivo 'tarjetas.pdf' es un documento PDF, no una plantilla JSON."},
        {pruebas::dato("adif/cp1252-crlf.adi"), "El archivo 'cp1252-crlf.adi' es un log ADIF, no una plantilla JSON."},
    };
    // A valid log comes first here, so the template alone decides whether the button becomes
    // ready.
    dialogos.responder_ruta(pruebas::dato("adif/cp1252-crlf.adi").generic_string());
    pulsar("elegir_adi_btn");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        dialogos.limpiar();
        dialogos.responder_ruta(c.ruta.generic_string());
        pulsar("cargar_plantilla_btn");
        const auto vistos = dialogos.mostrados();
        ASSERT_EQ(vistos.size(), 2u);
        EXPECT_EQ(vistos[0].titulo, "Selecciona plantilla JSON");
        EXPECT_EQ(vistos[1].tipo, "aviso");
        EXPECT_EQ(vistos[1].titulo, "Archivo no válido");
        EXPECT_EQ(vistos[1].texto, c.texto);
        EXPECT_EQ(texto("perfil_label"), QStringLiteral("Plantilla: (no seleccionada)"));
        EXPECT_EQ(hijo<QPushButton>("generar_pdf_btn")->text(), GENERAR_FALTAN);
        // Generating asks for no output file without a template.
        dialogos.limpiar();
        pulsar("generar_pdf_btn");
        // Looks through whatever was shown and does not demand a single dialog: a warning about
        // missing files may appear, but no save dialog may.
        for (const auto& d : dialogos.mostrados()) EXPECT_NE(d.tipo, "guardar") << d.titulo;
        EXPECT_TRUE(trabajos.empty());
    }
    // A template is taken, and the next dialog opens beside the refused file.
    dialogos.limpiar();
    const std::filesystem::path plantilla = pruebas::dato("plantillas/estandar.json");
    dialogos.responder_ruta(plantilla.generic_string());
    pulsar("cargar_plantilla_btn");
    // The last file refused was the log in the "adif" folder, so the chooser opens there even
    // though that file was not kept.
    EXPECT_EQ(dialogos.unico().carpeta_inicial, pruebas::dato("adif").generic_string());
    EXPECT_EQ(texto("perfil_label"), QStringLiteral("Plantilla: estandar"));
    EXPECT_EQ(hijo<QPushButton>("generar_pdf_btn")->text(), GENERAR_LISTO);
}

// The title names the log chosen last; a file refused afterwards leaves it.
TEST_F(VentanaPrincipal, ElTituloNombraElLogElegido) {
    abrir();
    EXPECT_EQ(ventana->windowTitle(), QStringLiteral("VELCARTA"));
    const std::filesystem::path logs[] = {pruebas::dato("adif/cp1252-crlf.adi"),
                                          std::filesystem::path(VELCARTA_SOURCE_DIR) / "examples" / "log_ejemplo.adi"};
    for (const std::filesystem::path& log : logs) {
        SCOPED_TRACE(log.generic_string());
        // Stops here if a sample log is not on disk, so that the title check always speaks of a
        // log that was really read.
        ASSERT_TRUE(std::filesystem::is_regular_file(log));
        dialogos.responder_ruta(log.generic_string());
        pulsar("elegir_adi_btn");
        EXPECT_EQ(ventana->windowTitle(), QString::fromStdString(log.filename().string()) + QStringLiteral(" - VELCARTA"));
    }
    dialogos.limpiar();
    dialogos.responder_ruta(pruebas::dato("fondo.jpg").generic_string());
    pulsar("elegir_adi_btn");
    // The file chooser is recorded as well, so the refusal is the last entry.
    EXPECT_EQ(dialogos.mostrados().back().titulo, "Archivo no válido");
    EXPECT_EQ(ventana->windowTitle(), QStringLiteral("log_ejemplo.adi - VELCARTA"));
}

// Between runs: each dialog first opens where its kind of file was chosen
// last time, and the per-card choice is kept. Within a run the dialogs follow
// the last choice, as without remembered folders.
TEST_F(VentanaPrincipal, RecuerdaCarpetasYModoEntreEjecuciones) {
    // The three runs below share this settings file; each has its own AjustesPrograma and its own
    // window, as separate launches of the program would.
    const std::string archivo = (tmp / "ajustes.ini").generic_string();
    {
        comun::AjustesPrograma primeros(archivo);
        ajustes = &primeros;
        abrir();
        EXPECT_FALSE(hijo<QCheckBox>("generar_por_qsl_check")->isChecked());
        elegir(en(tmp, "A/log.adi"), en(tmp, "B/t.json"));
        QTest::mouseClick(hijo<QCheckBox>("generar_por_qsl_check"), Qt::LeftButton);
        dialogos.responder_ruta(en(tmp, "D"));
        pulsar("generar_pdf_btn");
        ASSERT_EQ(trabajos.size(), 1u);
        // The window goes first, then the pointer, and the settings object at the closing brace:
        // the window must not outlive the settings it was given.
        delete ventana;
        ajustes = nullptr;
    }
    comun::AjustesPrograma segundos(archivo);
    ajustes = &segundos;
    abrir();
    EXPECT_TRUE(hijo<QCheckBox>("generar_por_qsl_check")->isChecked());
    dialogos.limpiar();
    // E and F differ from A and B, so the folder in which each dialog opens tells whether it came
    // from the earlier run or from this one.
    elegir(en(tmp, "E/otro.adi"), en(tmp, "F/otra.json"));
    dialogos.responder_ruta(std::nullopt);
    pulsar("generar_pdf_btn");
    auto vistos = dialogos.mostrados();
    ASSERT_EQ(vistos.size(), 3u);
    EXPECT_EQ(vistos[0].carpeta_inicial, en(tmp, "A"));
    EXPECT_EQ(vistos[1].carpeta_inicial, en(tmp, "B"));  // not E: no template chosen yet in this run
    EXPECT_EQ(vistos[2].tipo, "carpeta");
    EXPECT_EQ(vistos[2].carpeta_inicial, en(tmp, "D"));
    // A kind chosen in this run follows the run's last choice.
    EXPECT_EQ(carpeta_del_siguiente_dialogo(), en(tmp, "F"));

    // Unticked, it stays unticked in the next run.
    QTest::mouseClick(hijo<QCheckBox>("generar_por_qsl_check"), Qt::LeftButton);
    delete ventana;
    // The second settings object is still alive at this point, so the unticked box must already be
    // readable from the file through another one.
    comun::AjustesPrograma terceros(archivo);
    ajustes = &terceros;
    abrir();
    EXPECT_FALSE(hijo<QCheckBox>("generar_por_qsl_check")->isChecked());
    // TearDown runs after the local settings are gone, so the window is deleted here, and the
    // pointer is cleared so that it does not dangle.
    delete ventana;
    ajustes = nullptr;
}

TEST_F(VentanaPrincipal, CadaPulsacionDelBotonEditorAbreOtroEditor) {
    // Images are switched on so that the flag can be seen to reach each editor's context. The
    // recorder hands back null, and the second press must still ask for another editor.
    abrir({true});
    pulsar("editor_btn");
    pulsar("editor_btn");
    ASSERT_EQ(editores.size(), 2u);
    for (const auto& [root, contexto] : editores) {
        EXPECT_EQ(root, ventana.data());
        EXPECT_EQ(contexto.dialogos, &dialogos);
        EXPECT_EQ(contexto.plataforma, &plataforma);
        EXPECT_TRUE(contexto.imagenes_disponibles);
        // "Vista con el log" is given the window's reading.
        ASSERT_TRUE(contexto.log_de_la_ventana);
        EXPECT_EQ(contexto.log_de_la_ventana(), app::log_de_la_ventana(ventana));
    }
}

// Closing the window asks for each editor with unsaved changes as its own
// close does; "cancel" keeps that editor and the program open.
TEST_F(VentanaPrincipal, CerrarConEditoresSinGuardarPreguntaPorCadaUno) {
    struct Caso {
        const char* nombre;
        comun::Respuesta respuesta;
        bool se_cierra;
        bool escribe;
    };
    // The last two columns are whether the main window closes and whether the template is written:
    // saving does both, discarding closes without writing, and cancelling does neither.
    for (const Caso& c : {Caso{"guardar", comun::Respuesta::si, true, true},
                          Caso{"descartar", comun::Respuesta::no, true, false},
                          Caso{"cancelar", comun::Respuesta::cancelar, false, false}}) {
        SCOPED_TRACE(c.nombre);
        // The "guardar" case writes Uno.json, so without this the later cases would find that file
        // and seem to have saved.
        std::filesystem::remove_all(tmp.ruta() / "inicio" / "perfiles");
        abrir({}, true);
        pulsar("editor_btn");
        pulsar("editor_btn");
        const auto abiertos =
            ventana->findChildren<QWidget*>(QLatin1String(editor::NOMBRE_VENTANA_EDITOR), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(abiertos.size(), 2u);
        // Guarded pointers, so that after the close they tell whether each editor was destroyed.
        QPointer<QWidget> sin_cambios = abiertos[0];
        QPointer<QWidget> con_cambios = abiertos[1];
        // Gives the template the name under which it is saved, which is why the file looked for
        // below is Uno.json.
        con_cambios->findChild<QLineEdit*>(QStringLiteral("nombre_entry"))->setText(QStringLiteral("Uno"));
        QTest::mouseClick(con_cambios->findChild<QPushButton*>(QStringLiteral("anadir_campo_btn")), Qt::LeftButton);
        // If the edits had not registered, the close would ask nothing and the checks below would
        // mean little, so the test stops here.
        ASSERT_TRUE(editor::cambios_sin_guardar(con_cambios));

        dialogos.limpiar();
        // A single reply for two editors: just the changed one may ask.
        dialogos.responder(c.respuesta);
        EXPECT_EQ(ventana->close(), c.se_cierra);
        // Objects deleted with deleteLater() go when their DeferredDelete event is handled, and no
        // event loop is running here to do it. Sending those events now lets the guarded pointers
        // become null before they are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const auto d = dialogos.mostrados();
        ASSERT_EQ(d.size(), 1u);  // the unchanged editor closes without asking
        EXPECT_EQ(d[0].tipo, "pregunta");
        EXPECT_EQ(d[0].titulo, "Cambios sin guardar");
        EXPECT_EQ(ventana.isNull(), c.se_cierra);
        EXPECT_EQ(con_cambios.isNull(), c.se_cierra);
        EXPECT_EQ(std::filesystem::exists(tmp.ruta() / "inicio" / "perfiles" / "Uno.json"), c.escribe);
        if (!c.se_cierra) {
            EXPECT_TRUE(ventana->isVisible());
            EXPECT_TRUE(con_cambios->isVisible());
            // After "cancelar" the window is still there. Destroying it directly sends no close
            // event, so no question is asked again, and the next abrir() can take the pointer.
            delete ventana;
        }
    }
}

TEST_F(VentanaPrincipal, UnFalloEnUnaOrdenSeAvisaYLaVentanaSigue) {
    // Builds the context by hand, because abrir() would install the recorder where this test needs
    // a job that throws.
    app::ContextoVentana contexto;
    contexto.dialogos = &dialogos;
    contexto.plataforma = &plataforma;
    contexto.componentes.imagenes_disponibles = false;
    contexto.recurso = [](const QString& r) { return r; };
    // The generic parameter pack accepts the rest of the job's arguments without naming them,
    // since the lambda only throws.
    contexto.generar_pdf_desde_paths = [](QWidget*, auto&&...) {
        throw std::runtime_error("disco lleno");
    };
    // With images switched off the window prints its line about the logo; capturing it keeps that
    // out of the test's output.
    testing::internal::CaptureStdout();
    ventana = app::crear_ventana_principal(contexto);
    testing::internal::GetCapturedStdout();
    ventana->show();
    elegir(en(tmp, "A/log.adi"), en(tmp, "A/t.json"));
    dialogos.responder_ruta(en(tmp, "A/x.pdf"));
    testing::internal::CaptureStderr();
    pulsar("generar_pdf_btn");
    // The same failure is told twice: one line on standard error with the order's name and the
    // exception's text, and a dialog with the same two pieces. The exception must not leave the
    // click handler.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[VELCARTA] Generar el PDF: disco lleno\n");
    // The save dialog was recorded first, so the error is the last entry.
    const pruebas::DialogoMostrado aviso = dialogos.mostrados().back();
    EXPECT_EQ(aviso.tipo, "error");
    EXPECT_EQ(aviso.titulo, "Error inesperado");
    EXPECT_EQ(aviso.texto, "No se pudo completar: Generar el PDF.\n\ndisco lleno");
    EXPECT_TRUE(ventana->isVisible());
    // Opening another dialog shows that the window still answers after the failure and that its
    // folder is still known.
    EXPECT_EQ(carpeta_del_siguiente_dialogo(), en(tmp, "A"));
}

// "Hoja e impresión…": its own row below the logo, right half, nothing else
// moved; it opens the print dialog with the loaded template's card size, and
// the choice saved there shows beside it and is there in the next run.
TEST_F(VentanaPrincipal, BotonHojaDebajoDelLogoAbreElDialogoYRecuerdaLaEleccion) {
    // The print choice lives in an INI file inside the test's folder, so the user's own settings
    // are neither read nor changed.
    QSettings scratch(cards::ruta_qt(tmp / "impresion.ini"), QSettings::IniFormat);
    ajustes_impresion = &scratch;
    // A card of 100 x 60 mm, chosen for the count that the sheet dialog must show further down.
    pruebas::escribir_archivo(tmp / "t.json", R"({"nombre": "P", "tamaño_mm": [100, 60], "fondo": "", "imprimir_etiquetas": false,
        "posicion_etiqueta": "arriba", "qso_group_size": 1, "qso_spacing_mm": 7.0, "campos": {}})");
    abrir();
    EXPECT_EQ(ventana->size(), QSize(640, 460));
    auto* boton = hijo<QPushButton>("boton_hoja");
    EXPECT_EQ(boton->text(), QStringLiteral("\U0001F5A8\uFE0F Hoja e impresión…"));
    EXPECT_EQ(texto("hoja_eleccion_label"), QStringLiteral("Una tarjeta por página"));
    const QRect contenido = en_ventana(hijo<QWidget>("contenido"));
    const QRect logo = en_ventana(hijo<QWidget>("logo_label"));
    const QRect fila = en_ventana(boton);
    const QRect eleccion = en_ventana(hijo<QWidget>("hoja_eleccion_label"));
    EXPECT_GT(fila.top(), logo.bottom());
    EXPECT_LE(fila.bottom(), contenido.bottom());
    // Starting at or past the middle of the content keeps the button in the right half, with the
    // text of the choice to its right.
    EXPECT_GE(fila.left(), contenido.center().x());
    EXPECT_GT(eleccion.left(), fila.right());
    EXPECT_LE(eleccion.right(), contenido.right());

    elegir(en(tmp, "log.adi"), en(tmp, "t.json"));
    QTest::mouseClick(boton, Qt::LeftButton);
    // The click returns with the dialog still open, so it can be found as a child of the window
    // and worked through its widgets.
    QDialog* dialogo = ventana->findChild<QDialog*>(QStringLiteral("dialogo_hoja"));
    ASSERT_NE(dialogo, nullptr);
    auto* papel = dialogo->findChild<QComboBox*>(QStringLiteral("hoja_papel_combo"));
    papel->setCurrentIndex(papel->findText(QStringLiteral("A4")));
    // On a vertical A4 sheet, 210 x 297 mm, two cards of 100 mm fit across (200) and four of 60 mm
    // fit down (240, while five would need 300), which makes 8. Turned sideways it would hold 2 x
    // 3 = 6. The figure proves that the loaded template's size reached the dialog.
    EXPECT_TRUE(dialogo->findChild<QLabel*>(QStringLiteral("hoja_resumen_label"))
                    ->text()
                    .startsWith(QStringLiteral("8 por hoja (2 × 4, vertical)")));
    QTest::mouseClick(dialogo->findChild<QPushButton*>(QStringLiteral("hoja_aceptar_boton")), Qt::LeftButton);
    EXPECT_EQ(texto("hoja_eleccion_label"), QStringLiteral("A4"));
    // Read back from the settings and not from the window, so it shows that accepting really saved
    // the choice.
    EXPECT_TRUE(cards::leer_eleccion(scratch).en_hoja);
    // A long choice is cut to its room, whole in the tooltip.
    cards::EleccionImpresion larga = cards::leer_eleccion(scratch);
    // Starts from the saved A4 choice and adds three settings, each of which becomes one more part
    // of the text, separated by dots.
    larga.marcas = cards::Marcas::corte;
    larga.empezar_en = 5;
    larga.calibracion = "Inkjet de la oficina";
    cards::guardar_eleccion(scratch, larga);

    // A new window has to take the choice from the settings, as the next run of the program would;
    // the label of the old one could still hold what its dialog gave it.
    delete ventana;
    abrir();
    auto* etiqueta_larga = hijo<QLabel>("hoja_eleccion_label");
    EXPECT_EQ(etiqueta_larga->toolTip(),
              QStringLiteral("A4 · marcas de corte · desde la 5 · calibración «Inkjet de la oficina»"));
    EXPECT_TRUE(etiqueta_larga->text().startsWith(QStringLiteral("A4 · marcas")));
    EXPECT_TRUE(etiqueta_larga->text().endsWith(QStringLiteral("…")));
    // The visible text, ellipsis included, must fit the label, so the cut follows the room there
    // really is.
    EXPECT_LE(etiqueta_larga->fontMetrics().horizontalAdvance(etiqueta_larga->text()), etiqueta_larga->width());
    EXPECT_EQ(ventana->size(), QSize(640, 460));
    delete ventana;

    // With nowhere to keep the choice the button does nothing.
    ajustes_impresion = nullptr;
    // Opened without print settings: the row is still there with the default text, but the button
    // is disabled.
    abrir();
    EXPECT_FALSE(hijo<QPushButton>("boton_hoja")->isEnabled());
    EXPECT_EQ(texto("hoja_eleccion_label"), QStringLiteral("Una tarjeta por página"));
}

// The QSL queue's row, below the logo: what reading the log found (its
// detail a click away) and "QSOs a imprimir…", whose choice the next job
// prints; a new log starts with every QSO again.
TEST_F(VentanaPrincipal, FilaDeLaColaBajoElLogo) {
    abrir();
    auto* boton_qsos = hijo<QPushButton>("boton_qsos");
    auto* lectura = hijo<QLabel>("lectura_label");
    EXPECT_EQ(boton_qsos->text(), QStringLiteral("QSOs a imprimir…"));
    // Before a log is chosen there is nothing to pick from, so the button is off and the reading
    // line is empty.
    EXPECT_FALSE(boton_qsos->isEnabled());
    EXPECT_TRUE(lectura->text().isEmpty());
    const QRect logo = en_ventana(hijo<QWidget>("logo_label"));
    const QRect boton = en_ventana(boton_qsos);
    EXPECT_GT(boton.top(), logo.bottom());
    // The 12 pixels are the content's margin above the footer, which the row must not enter.
    EXPECT_LT(boton.bottom(), en_ventana(hijo<QWidget>("footer")).top() - 12);
    EXPECT_EQ(boton.left(), 12 + 6);
    EXPECT_GE(en_ventana(lectura).left(), boton.right());
    EXPECT_NEAR(en_ventana(lectura).center().y(), boton.center().y(), 2);

    const std::string log = en(tmp, "log.adi");
    // Three contacts whose QSL_SENT differs (R, Y and none), so the pending filter has something
    // to tell apart. The name ends in the single byte E9, not valid UTF-8 there, and NAME:4 counts
    // it as one. The space after the escape also matters: a hex digit in its place would be taken
    // as part of it.
    pruebas::escribir_archivo(log, "<EOH>\n<CALL:4>EA4X <QSL_SENT:1>R <NAME:4>Jos\xE9 <EOR>\n"
                                   "<CALL:4>DL1A <QSL_SENT:1>Y <EOR>\n<CALL:4>F5ZZ <EOR>\n");
    pruebas::escribir_archivo(en(tmp, "t.json"), R"({"qso_group_size": 2})");
    elegir(log, en(tmp, "t.json"));
    cards::InformeLectura informe;
    // The test reads the same log by itself and builds the expected summary from that report, so
    // the wording is not repeated here.
    cards::leer_adif(cards::ruta_desde_utf8(log), &informe);
    EXPECT_EQ(lectura->text().toStdString(), cards::resumen_lectura(3, informe));
    EXPECT_TRUE(boton_qsos->isEnabled());
    dialogos.limpiar();
    // The reading line is a label that answers to clicks: the dialog it opens must carry the same
    // text as its tooltip.
    QTest::mouseClick(lectura, Qt::LeftButton);
    EXPECT_EQ(dialogos.unico().titulo, "Lectura del log");
    EXPECT_EQ(QString::fromStdString(dialogos.unico().texto), lectura->toolTip());

    // Nothing chosen: every QSO.
    dialogos.responder_ruta(en(tmp, "a.pdf"));
    pulsar("generar_pdf_btn");
    ASSERT_EQ(colas.size(), 1u);
    // Until the dialog has been accepted, the queue handed to the job selects every contact.
    EXPECT_TRUE(colas[0].elige_todas());

    pulsar("boton_qsos");
    auto* dialogo = ventana->findChild<QDialog*>(QStringLiteral("dialogo_qsos"));
    ASSERT_NE(dialogo, nullptr);
    EXPECT_TRUE(dialogo->isVisible());
    // Both boxes are changed and then accepted; the next job must carry the filter and the summary
    // page.
    QTest::mouseClick(dialogo->findChild<QCheckBox*>(QStringLiteral("pendientes_check")), Qt::LeftButton);
    QTest::mouseClick(dialogo->findChild<QCheckBox*>(QStringLiteral("resumen_check")), Qt::LeftButton);
    QTest::mouseClick(dialogo->findChild<QPushButton*>(QStringLiteral("aceptar_btn")), Qt::LeftButton);
    dialogos.responder_ruta(en(tmp, "b.pdf"));
    pulsar("generar_pdf_btn");
    ASSERT_EQ(colas.size(), 2u);
    EXPECT_TRUE(colas[1].filtro.pendientes);
    EXPECT_TRUE(colas[1].pagina_resumen);

    // The very same log is chosen again, so the reset comes from the act of choosing and not from
    // a different path.
    elegir(log, en(tmp, "t.json"));
    dialogos.responder_ruta(en(tmp, "c.pdf"));
    pulsar("generar_pdf_btn");
    ASSERT_EQ(colas.size(), 3u);
    EXPECT_TRUE(colas[2].elige_todas());
}

// The editor opens the template loaded here, a new one when none is.
TEST_F(VentanaPrincipal, ElBotonEditorAbreLaPlantillaCargada) {
    abrir();
    // Pressed before any template is loaded, so the first editor is given an empty path, which
    // stands for a new template.
    pulsar("editor_btn");
    const std::string log = en(tmp, "log.adi");
    pruebas::escribir_archivo(log, "<EOH>\n<CALL:4>EA4X <EOR>\n");
    pruebas::escribir_archivo(en(tmp, "t.json"), "{}");
    elegir(log, en(tmp, "t.json"));
    pulsar("editor_btn");
    ASSERT_EQ(editores.size(), 2u);
    EXPECT_EQ(editores[0].second.plantilla, "");
    EXPECT_EQ(editores[1].second.plantilla, en(tmp, "t.json"));
}

// After the editor saves the template loaded here, under its own name or
// another, the window shows and prints what was saved.
TEST_F(VentanaPrincipal, GuardarEnElEditorRefrescaLaPlantillaCargada) {
    // Real editors are needed: the test types in the editor's fields and presses its own buttons.
    abrir({}, true);
    const std::string log = en(tmp, "log.adi");
    pruebas::escribir_archivo(log, "<EOH>\n<CALL:4>EA4X <EOR>\n");
    const std::string archivo_plantilla = en(tmp, "t.json");
    // A width of 140 and one field are enough to see that the editor has loaded this very file and
    // to give it something to save.
    pruebas::escribir_archivo(
        archivo_plantilla, R"({"nombre": "T", "tamaño_mm": [140, 90], "campos": {"CALL": {"x_mm": 10, "y_mm": 10}}})");
    elegir(log, archivo_plantilla);
    pulsar("editor_btn");
    // The variable shares its name with the namespace, but a name before :: is looked up among
    // namespaces and types only, so editor::NOMBRE_VENTANA_EDITOR still finds the constant.
    auto* editor = ventana->findChild<QWidget*>(QLatin1String(editor::NOMBRE_VENTANA_EDITOR));
    ASSERT_NE(editor, nullptr);
    auto* nombre = editor->findChild<QLineEdit*>(QStringLiteral("nombre_entry"));
    auto* ancho = editor->findChild<QLineEdit*>(QStringLiteral("ancho_entry"));
    EXPECT_EQ(nombre->text(), QStringLiteral("T"));
    EXPECT_EQ(ancho->text(), QStringLiteral("140"));

    ancho->setText(QStringLiteral("150"));
    dialogos.limpiar();
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("guardar_btn")), Qt::LeftButton);
    // Saving under its own name asks for no path: the one dialog is the notice that follows.
    EXPECT_EQ(dialogos.unico().tipo, "info");
    // Read again from disk, to prove that the 150 typed in the editor reached the file.
    EXPECT_EQ(cards::leer_plantilla(cards::ruta_desde_utf8(archivo_plantilla))["tamaño_mm"][0], 150.0);

    const std::string otra = en(tmp, "otra.json");
    dialogos.limpiar();
    dialogos.responder_ruta(otra);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("guardar_como_btn")), Qt::LeftButton);
    // Saving under another name moves the window to the new file. The label, the tooltip and the
    // path given to the next job must all follow; a stale path would print the old template.
    EXPECT_EQ(texto("perfil_label"), QStringLiteral("Plantilla: otra"));
    EXPECT_EQ(hijo<QLabel>("perfil_label")->toolTip(), QDir::toNativeSeparators(QString::fromStdString(otra)));
    dialogos.responder_ruta(en(tmp, "a.pdf"));
    pulsar("generar_pdf_btn");
    ASSERT_EQ(trabajos.size(), 1u);
    EXPECT_EQ(trabajos[0].ruta_plantilla, otra);

    // A template that is not the one loaded here changes nothing.
    const std::string tercera = en(tmp, "tercera.json");
    pruebas::escribir_archivo(
        tercera, R"({"nombre": "X", "tamaño_mm": [140, 90], "campos": {"CALL": {"x_mm": 10, "y_mm": 10}}})");
    // The editor now loads a third template by itself and saves it as a fourth. The window's
    // template was not the one being edited, so the label must go on naming "otra".
    dialogos.limpiar();
    dialogos.responder_ruta(tercera);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cargar_btn")), Qt::LeftButton);
    dialogos.responder_ruta(en(tmp, "cuarta.json"));
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("guardar_como_btn")), Qt::LeftButton);
    EXPECT_EQ(texto("perfil_label"), QStringLiteral("Plantilla: otra"));
}

// ---- The chosen log, read once off the GUI thread ----

// A reader that counts its readings, and that waits for its cancellation on a
// log named "lento.adi" (a reading that lasts until the window stops it).
struct LectorContado {
    // Shared between this object and the copies of the reader it hands out, so they add to one
    // count. It is atomic because the readings happen on another thread while the test looks at
    // the number.
    std::shared_ptr<std::atomic<int>> lecturas = std::make_shared<std::atomic<int>>(0);

    app::LeerLog lector() const {
        // The capture copies the shared pointer and not the counter, so the count stays valid even
        // if the reader outlives the LectorContado that made it.
        return [lecturas = lecturas](const std::filesystem::path& ruta, const cards::ControlLectura& control) {
            ++*lecturas;
            // Spins until the window raises the cancel flag and then ends as a cancelled reading
            // does. Nothing else stops it, so a test that chooses this file has to cancel the
            // reading or replace it.
            if (ruta.filename() == "lento.adi") {
                while (!control.cancelar->load()) std::this_thread::yield();
                throw cards::LecturaCancelada();
            }
            return cards::leer_log(ruta, true, control);
        };
    }
};

// The reading line and "QSOs a imprimir" show the one reading the window
// keeps, which is also what the job and the editor are given.
TEST_F(VentanaPrincipal, LaLineaDeLecturaYLaColaSalenDeUnaSolaLectura) {
    LectorContado contado;
    leer_log = contado.lector();
    abrir();
    const std::string log = en(tmp, "log.adi");
    pruebas::escribir_archivo(log, "<EOH>\n<CALL:4>EA4X <QSL_SENT:1>R <EOR>\n<CALL:4>DL1A <EOR>\n");
    pruebas::escribir_archivo(en(tmp, "t.json"), "{}");
    elegir(log, en(tmp, "t.json"));
    // Choosing both files costs one reading; loading the template must not start another.
    EXPECT_EQ(*contado.lecturas, 1);
    const auto leido = app::log_de_la_ventana(ventana);
    ASSERT_NE(leido, nullptr);
    EXPECT_EQ(leido->ruta, cards::ruta_desde_utf8(log));
    EXPECT_EQ(texto("lectura_label").toStdString(), cards::resumen_lectura(2, leido->informe));

    pulsar("boton_qsos");
    auto* dialogo = ventana->findChild<QDialog*>(QStringLiteral("dialogo_qsos"));
    ASSERT_NE(dialogo, nullptr);
    EXPECT_EQ(dialogo->findChild<QAbstractItemView*>(QStringLiteral("qsos_table"))->model()->rowCount(), 2);
    // Closes the list without accepting it, so the queue stays as it was.
    dialogo->reject();
    dialogos.responder_ruta(en(tmp, "a.pdf"));
    pulsar("generar_pdf_btn");
    ASSERT_EQ(trabajos.size(), 1u);
    // Compares the shared pointers, so the job must hold the very object the window keeps and not
    // an equal copy. The count after it confirms that neither the list nor the job read the file
    // again.
    EXPECT_EQ(trabajos[0].log, leido);
    EXPECT_EQ(*contado.lecturas, 1);
    EXPECT_EQ(app::log_de_la_ventana(ventana), leido);
}

// A reading cancelled leaves no log read and says so; a log chosen while
// another is being read takes its place.
TEST_F(VentanaPrincipal, UnaLecturaCanceladaOSustituidaNoDejaLog) {
    LectorContado contado;
    leer_log = contado.lector();
    abrir();
    const std::string lento = en(tmp, "lento.adi");
    const std::string log = en(tmp, "log.adi");
    pruebas::escribir_archivo(lento, "<EOH>\n<CALL:4>EA4X <EOR>\n");
    pruebas::escribir_archivo(log, "<EOH>\n<CALL:4>EA4X <EOR>\n<CALL:4>DL1A <EOR>\n<CALL:4>F5ZZ <EOR>\n");

    dialogos.responder_ruta(lento);
    // Clicked directly and not through pulsar(), which would wait for a reading that does not end
    // by itself.
    QTest::mouseClick(hijo<QPushButton>("elegir_adi_btn"), Qt::LeftButton);
    EXPECT_TRUE(app::leyendo_log(ventana));
    EXPECT_EQ(texto("lectura_label"), QStringLiteral("Leyendo el log…"));
    EXPECT_FALSE(hijo<QPushButton>("boton_qsos")->isEnabled());
    auto* progreso = ventana->findChild<QProgressDialog*>(QStringLiteral("lectura_progreso"));
    ASSERT_NE(progreso, nullptr);
    // The progress dialog is expected to have one push button, so it is looked up by type. After
    // the click the window must stop counting as reading at once, with no wait for the thread.
    progreso->findChild<QPushButton*>()->click();  // "Cancelar"
    EXPECT_FALSE(app::leyendo_log(ventana));
    EXPECT_EQ(texto("lectura_label"), QStringLiteral("Lectura del log cancelada"));
    EXPECT_FALSE(hijo<QPushButton>("boton_qsos")->isEnabled());
    EXPECT_EQ(app::log_de_la_ventana(ventana), nullptr);

    // The same slow log is started once more, this time to be replaced by another choice while it
    // is still being read.
    dialogos.responder_ruta(lento);
    QTest::mouseClick(hijo<QPushButton>("elegir_adi_btn"), Qt::LeftButton);
    ASSERT_TRUE(app::leyendo_log(ventana));
    // elegir() waits for the reading to end, so this also shows that the replaced reading does not
    // keep the window busy.
    elegir(log, en(tmp, "t.json"));
    const auto leido = app::log_de_la_ventana(ventana);
    ASSERT_NE(leido, nullptr);
    EXPECT_EQ(leido->ruta, cards::ruta_desde_utf8(log));
    // The slow log has one contact and this one has three, so the summary tells which reading the
    // window kept.
    EXPECT_EQ(texto("lectura_label").toStdString(), cards::resumen_lectura(3, leido->informe));
    EXPECT_TRUE(hijo<QPushButton>("boton_qsos")->isEnabled());
}

// A log changed on disk since it was read is read again before the job.
TEST_F(VentanaPrincipal, ElLogCambiadoSeReleeAntesDelTrabajo) {
    LectorContado contado;
    leer_log = contado.lector();
    abrir();
    const std::string log = en(tmp, "log.adi");
    pruebas::escribir_archivo(log, "<EOH>\n<CALL:4>EA4X <EOR>\n");
    pruebas::escribir_archivo(en(tmp, "t.json"), "{}");
    elegir(log, en(tmp, "t.json"));
    dialogos.responder_ruta(en(tmp, "a.pdf"));
    pulsar("generar_pdf_btn");
    ASSERT_EQ(trabajos.size(), 1u);
    // The file has not changed since it was chosen, so the first job uses the reading already
    // made.
    EXPECT_EQ(*contado.lecturas, 1);

    // One contact becomes two, so both the file and the expected summary differ from what the
    // window holds.
    pruebas::escribir_archivo(log, "<EOH>\n<CALL:4>EA4X <EOR>\n<CALL:4>DL1A <EOR>\n");
    dialogos.responder_ruta(en(tmp, "b.pdf"));
    pulsar("generar_pdf_btn");
    // The new reading also runs off the GUI thread, and pulsar() does not wait after the generate
    // button. The job is recorded once that reading ends, so checking sooner would find only the
    // first one.
    esperar_lectura();
    ASSERT_EQ(trabajos.size(), 2u);
    EXPECT_EQ(*contado.lecturas, 2);
    const auto leido = app::log_de_la_ventana(ventana);
    ASSERT_NE(leido, nullptr);
    EXPECT_EQ(leido->qsos.size(), 2u);
    // The reading line must be brought up to date as well, not just the log kept for the job.
    EXPECT_EQ(texto("lectura_label").toStdString(), cards::resumen_lectura(2, leido->informe));
}

}  // namespace

namespace {

// "Imprimir…" sits beside the generate button, which stays centred; it
// prints the log and template chosen, with the log the window has read, and
// without them only warns as the generate button does.
TEST_F(VentanaPrincipal, ImprimirJuntoAGenerarYConLosArchivosElegidos) {
    abrir();
    auto* imprimir = hijo<QPushButton>("imprimir_btn");
    EXPECT_EQ(imprimir->text(), QStringLiteral("Imprimir…"));
    // Enabled even with nothing chosen: pressing it explains what is missing.
    EXPECT_TRUE(imprimir->isEnabled());
    const QRect generar = en_ventana(hijo<QWidget>("generar_pdf_btn"));
    const QRect boton = en_ventana(imprimir);
    EXPECT_EQ(boton.top(), generar.top());
    // The gap between the buttons is 12 pixels; the 1 steps past the last column of the generate
    // button.
    EXPECT_EQ(boton.left(), generar.right() + 1 + 12);
    EXPECT_LE(boton.right(), en_ventana(hijo<QWidget>("contenido")).right());

    pulsar("imprimir_btn");
    const auto aviso = dialogos.unico();
    EXPECT_EQ(aviso.tipo, "aviso");
    EXPECT_EQ(aviso.titulo, "Faltan archivos");
    EXPECT_EQ(aviso.texto, "Selecciona ADIF y plantilla.");
    EXPECT_TRUE(impresiones.empty());

    // The log is written so that there is a reading to hand over; the template is just a name
    // here, since the recorder does not open it.
    pruebas::escribir_archivo(tmp / "log.adi", "<EOH><CALL:6>EA1AAA <QSO_DATE:8>20240101 <TIME_ON:4>1200 <EOR>\n");
    elegir(en(tmp, "log.adi"), en(tmp, "t.json"));
    dialogos.limpiar();
    pulsar("imprimir_btn");
    // Printing has no destination to ask for, so with both files chosen the window shows no dialog
    // of its own before handing over the job.
    EXPECT_EQ(dialogos.cuantos(), 0u);
    ASSERT_EQ(impresiones.size(), 1u);
    EXPECT_EQ(impresiones[0].ventana, ventana.data());
    EXPECT_EQ(impresiones[0].ruta_adif, en(tmp, "log.adi"));
    EXPECT_EQ(impresiones[0].ruta_plantilla, en(tmp, "t.json"));
    EXPECT_EQ(impresiones[0].log, app::log_de_la_ventana(ventana));
    // The comparison before this one would also hold if both pointers were null, so the reading is
    // checked to exist.
    EXPECT_NE(impresiones[0].log, nullptr);
    EXPECT_TRUE(trabajos.empty());
}

}  // namespace
