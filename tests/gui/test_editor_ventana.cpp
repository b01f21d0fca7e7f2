// The editor window: layout, option values, change tracking, the file
// commands Save, Save as and Load, the background and closing.

#include <QCheckBox>
#include <QFontInfo>
#include <QDir>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QRawFont>

#include <algorithm>
#include <cmath>

#include "editor_prueba.h"
#include "lectura.h"
#include "medidas.h"
#include "pdf_leido.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/plantilla.h"
#include "reglas_editor.h"
#include "sistema/rutas_qt.h"
#include "ventana_pdf.h"

using comun::Respuesta;
using pruebas::procesar;

namespace {

// Fixture for the window tests. Its base gives the open editor `ventana`, owned by `raiz`, the
// recorder `dialogos`, which answers and remembers the dialogs, and the temporary folder `tmp`. A
// test types into the boxes, queues an answer if a file dialog is due, presses a button and then
// checks three things: the dialogs recorded, the files written and the flag given by
// `cambios_sin_guardar`. The helpers that take no window act on `ventana`, so a loop that needs a
// fresh editor assigns the result of `abrir()` to it first.
class Editor : public pruebas::EditorPrueba {
public:
    // A template ready to be saved: a name and one field.
    void preparar(const QString& nombre = QStringLiteral("Tarjeta")) {
        // The name alone does not mark the template as changed; the field added next does, so
        // after this call there is something to save.
        teclear(entrada("nombre_entry"), nombre);
        anadir(QStringLiteral("CALL"));
        // Forgets the dialogs recorded so far, so that a following `unico()` speaks only of what
        // the test itself does.
        dialogos.limpiar();
    }

    // Reads a saved template back from the folder where Save puts new ones. `nombre` comes without
    // its extension and in UTF-8; it goes through `ruta_desde_utf8` so that names with accents,
    // such as "Tarjeta estándar", reach the right file.
    cards::Plantilla guardado(const std::string& nombre) {
        return cards::leer_plantilla(plantillas() / cards::ruta_desde_utf8(nombre + ".json"));
    }

    // Walks the whole temporary folder, not just the templates folder, so a file written in the
    // wrong place is found too. Empty folders do not count.
    bool hay_archivos() const {
        // With the error code, a folder that cannot be opened gives the end iterator instead of an
        // exception, and the answer is then false.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(tmp.ruta(), ec);
             it != std::filesystem::recursive_directory_iterator(); ++it)
            if (it->is_regular_file()) return true;
        return false;
    }
};

// Every symbol on the header's buttons is in a font the program installs
// (scripts/install-deps), so none shows as an empty box.
TEST_F(Editor, LosSimbolosDeLaCabeceraTienenFuente) {
    std::vector<QRawFont> fuentes;
    for (const char* familia : {"DejaVu Sans", "Liberation Sans", "Noto Color Emoji"}) {
        const QFont fuente{QString::fromLatin1(familia)};
        // Qt quietly puts another font in the place of a missing family, so the family it resolved
        // to is compared with the one asked for. Without this, the check of the symbols could pass
        // on a font that is not on the list.
        ASSERT_EQ(QFontInfo(fuente).family(), QString::fromLatin1(familia));
        fuentes.push_back(QRawFont::fromFont(fuente));
    }
    for (const char* nombre : {"cargar_btn", "guardar_btn", "guardar_como_btn"}) {
        const QString texto = hijo<QPushButton>(nombre)->text();
        // Goes by whole code points: an emoji such as U+1F4C2 takes two QChars, and neither half
        // means anything to a font when asked alone.
        for (const char32_t c : texto.toStdU32String()) {
            if (c == U' ' || c == 0xFE0F) continue;  // the blank, and the emoji selector
            // One font of the three is enough, since Qt looks for a missing glyph in other fonts.
            const bool hay = std::any_of(fuentes.begin(), fuentes.end(), [c](const QRawFont& f) {
                return f.supportsCharacter(static_cast<uint>(c));
            });
            EXPECT_TRUE(hay) << nombre << ": U+" << std::hex << static_cast<uint32_t>(c);
        }
    }
}

TEST_F(Editor, SeAbreConSusMedidasTituloYLugares) {
    EXPECT_EQ(ventana->windowTitle(), QStringLiteral("Editor de Plantillas VELCARTA"));
    EXPECT_EQ(ventana->size(), QSize(1200, 760));
    EXPECT_EQ(ventana->minimumSize(), QSize(1050, 700));
    // The editor is a window of its own although it has a parent: the parent owns it and destroys
    // it, but does not contain it on the screen, and being non-modal it leaves the parent usable.
    EXPECT_TRUE(ventana->isWindow());
    EXPECT_TRUE(ventana->isVisible());
    EXPECT_EQ(ventana->parentWidget(), &raiz);
    EXPECT_EQ(ventana->windowModality(), Qt::NonModal);
    EXPECT_EQ(ventana->palette().color(QPalette::Window), QColor(QStringLiteral("#f5f6f8")));
    EXPECT_EQ(hijo<QFrame>("cabecera_editor")->height(), 52);
    EXPECT_EQ(hijo<QLabel>("titulo_label")->text(), QStringLiteral("Editor de Plantillas VELCARTA"));

    struct Boton {
        const char* nombre;
        const char* texto;
        const char* rol;
    };
    // The `rol` property is checked along with the text because it tells the kinds of button
    // apart, and neither the name nor the text would show that it was lost.
    for (const Boton& b : {Boton{"cargar_btn", "📂 Cargar", "info"},
                           Boton{"guardar_btn", "💾 Guardar", "success"},
                           Boton{"guardar_como_btn", "📝 Guardar como...", "secondary"},
                           Boton{"buscar_fondo_btn", "🔎 Buscar", "info"},
                           Boton{"quitar_fondo_btn", "Quitar", "danger"},
                           Boton{"anadir_campo_btn", "+ Añadir (10,10, Helvetica, 10)", "primary"},
                           Boton{"vista_previa_pdf_btn", "⟲ Vista previa PDF", "info"}}) {
        SCOPED_TRACE(b.nombre);
        auto* boton = hijo<QPushButton>(b.nombre);
        ASSERT_TRUE(boton);
        EXPECT_EQ(boton->text(), QString::fromUtf8(b.texto));
        EXPECT_EQ(boton->property("rol").toString(), QString::fromUtf8(b.rol));
    }

    // The cards in the body grid: row, column, row span, column span.
    struct Lugar {
        const char* titulo;
        int fila, columna, filas, columnas;
    };
    auto* vista = hijo<QWidget>("preview_canvas");
    ASSERT_TRUE(vista);
    for (const Lugar& l : {Lugar{"Datos del perfil", 0, 0, 1, 2}, Lugar{"Agrupación de QSOs", 1, 0, 1, 1},
                           Lugar{"Etiquetas de campos", 1, 1, 1, 1},
                           Lugar{"Vista previa (escala aproximada)", 0, 2, 2, 1},
                           Lugar{"Campos añadidos", 2, 0, 1, 2}, Lugar{"Campos ADIF disponibles", 2, 2, 1, 1},
                           Lugar{"Añadir nuevo campo", 3, 0, 1, 2}}) {
        SCOPED_TRACE(l.titulo);
        QGroupBox* card = nullptr;
        // Searches all the descendants, because a card may be one level deeper than the grid. The
        // title is the key, so a renamed card fails here as not found.
        for (auto* g : ventana->findChildren<QGroupBox*>())
            if (g->title() == QString::fromUtf8(l.titulo)) card = g;
        ASSERT_TRUE(card);
        // A card sits in the grid itself or in a holder of its own.
        QWidget* en_rejilla = card;
        // The cast gives null when the parent has no grid layout. The card is then in a holder,
        // and it is the holder that the grid one level up knows; asking that grid for the card
        // itself would find nothing.
        auto* rejilla = qobject_cast<QGridLayout*>(card->parentWidget()->layout());
        if (!rejilla) {
            en_rejilla = card->parentWidget();
            rejilla = qobject_cast<QGridLayout*>(en_rejilla->parentWidget()->layout());
        }
        ASSERT_TRUE(rejilla);
        // The start values match no place in the table, so a position that is not filled in fails
        // the comparison.
        int f = -1, c = -1, fs = -1, cs = -1;
        rejilla->getItemPosition(rejilla->indexOf(en_rejilla), &f, &c, &fs, &cs);
        EXPECT_EQ(std::vector({f, c, fs, cs}), std::vector({l.fila, l.columna, l.filas, l.columnas}));
    }
    // The canvas must sit directly in a group box, with no widget between them.
    EXPECT_TRUE(qobject_cast<QGroupBox*>(vista->parentWidget()));
}

// State of a new editor. Width and height start empty rather than with numbers; a save with both
// empty writes 210.0 by 148.0, as the test of the saved record shows.
TEST_F(Editor, EmpiezaVacioYSinCambios) {
    EXPECT_EQ(entrada("nombre_entry")->text(), QString());
    EXPECT_EQ(entrada("ancho_entry")->text(), QString());
    EXPECT_EQ(entrada("alto_entry")->text(), QString());
    EXPECT_EQ(caja_grupo()->text(), QStringLiteral("1"));
    EXPECT_EQ(entrada("qso_spacing_entry")->text(), QStringLiteral("7.0"));
    EXPECT_FALSE(hijo<QCheckBox>("imprimir_etiquetas_check")->isChecked());
    EXPECT_TRUE(hijo<QRadioButton>("posicion_arriba_radio")->isChecked());
    EXPECT_FALSE(hijo<QRadioButton>("posicion_izquierda_radio")->isChecked());
    EXPECT_EQ(hijo<QLabel>("fondo_label")->text(), QString());
    EXPECT_FALSE(editor::cambios_sin_guardar(ventana));

    // Closing at once asks nothing.
    EXPECT_TRUE(ventana->close());
    // The closed window is deleted through the event loop, so the events run before the guarded
    // pointer is expected to be null.
    procesar();
    EXPECT_TRUE(ventana.isNull());
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

// Editors share no state: a field added in one neither appears in the table of the other nor marks
// it as changed.
TEST_F(Editor, CadaPulsacionAbreOtraVentanaConSuEstado) {
    QPointer<QWidget> otra = abrir();
    ASSERT_TRUE(otra);
    EXPECT_NE(otra.data(), ventana.data());
    // `anadir` works on `ventana`, the first window, even though `otra` was opened later.
    anadir(QStringLiteral("CALL"));
    EXPECT_EQ(tabla()->topLevelItemCount(), 1);
    EXPECT_EQ(hijo<QTreeWidget>("campos_tree", otra)->topLevelItemCount(), 0);
    EXPECT_TRUE(editor::cambios_sin_guardar(ventana));
    EXPECT_FALSE(editor::cambios_sin_guardar(otra));

    // Both go with the window that owns them, without a question.
    auto raiz2 = std::make_unique<QWidget>();
    editor::ContextoEditor contexto{&dialogos, &plataforma};
    QPointer<QWidget> a = editor::abrir_editor(raiz2.get(), contexto);
    QPointer<QWidget> b = editor::abrir_editor(raiz2.get(), contexto);
    // Changes the spacing from 7.0 to 8, so this window would ask if it were closed by hand.
    // Without the change, the count of zero dialogs below would prove nothing about changed
    // templates.
    pruebas::EditorPrueba::teclear(hijo<QLineEdit>("qso_spacing_entry", a), QStringLiteral("8"));
    // Destroying the parent deletes its children directly, with no close event, and the question
    // belongs to closing. Both pointers become null at once, with no need to run the event loop.
    raiz2.reset();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

// What marks the template changed and what does not: a change of what the
// template holds, committed or still typed; a write of the value already
// there changes nothing.
TEST_F(Editor, CambiosQueMarcanLaPlantilla) {
    // One action on a new editor and whether it must mark the template as changed. The action
    // receives the fixture, so it can use the same helpers as the tests.
    struct Caso {
        const char* nombre;
        std::function<void(Editor&)> accion;
        bool marca;
    };
    // The cases come mostly in pairs, one action that changes a value and a similar one that does
    // not. The group box starts at 1, for example: a step down stays at 1 and marks nothing, while
    // a step up gives 2 and marks. Typing a name never counts here, and neither does a file dialog
    // that is cancelled.
    const std::vector<Caso> casos{
        {"nombre tecleado", [](Editor& t) { teclear(t.entrada("nombre_entry"), QStringLiteral("Otro")); }, false},
        {"tecla en el ancho que no cambia nada",
         [](Editor& t) { QTest::keyClick(t.entrada("ancho_entry"), Qt::Key_Right); }, false},
        {"tecla en el alto", [](Editor& t) { QTest::keyClicks(t.entrada("alto_entry"), QStringLiteral("9")); }, true},
        {"foco que sale del ancho sin cambiarlo",
         [](Editor& t) {
             // Qt delivers focus changes only in the active window; without this the box would not
             // see the focus come and go.
             t.activar();
             t.entrada("ancho_entry")->setFocus();
             // Moving the focus ends the edit of the width. The box is still empty, so committing
             // it must not count as a change.
             t.entrada("nombre_entry")->setFocus();
         },
         false},
        {"foco que sale del alto tras teclear",
         [](Editor& t) {
             t.activar();
             t.entrada("alto_entry")->setFocus();
             // Typing already marks the template, as the case of the single key shows; this one
             // checks that the commit on leaving the box keeps the mark.
             QTest::keyClicks(t.entrada("alto_entry"), QStringLiteral("90"));
             t.entrada("nombre_entry")->setFocus();
         },
         true},
        {"el mismo espaciado tecleado de nuevo",
         [](Editor& t) { teclear(t.entrada("qso_spacing_entry"), QStringLiteral("7.0")); }, false},
        {"tecleo en el espaciado", [](Editor& t) { teclear(t.entrada("qso_spacing_entry"), QStringLiteral("6,5")); }, true},
        {"tecleo en el grupo", [](Editor& t) { teclear(t.caja_grupo(), QStringLiteral("3")); }, true},
        {"flecha del grupo en su tope",
         [](Editor& t) { t.hijo<QAbstractSpinBox>("qso_group_size_spin")->stepBy(-1); }, false},
        {"flecha del grupo", [](Editor& t) { t.hijo<QAbstractSpinBox>("qso_group_size_spin")->stepBy(1); }, true},
        {"casilla de etiquetas",
         [](Editor& t) { QTest::mouseClick(t.hijo<QCheckBox>("imprimir_etiquetas_check"), Qt::LeftButton); }, true},
        {"botón de posición ya elegido",
         [](Editor& t) { QTest::mouseClick(t.hijo<QRadioButton>("posicion_arriba_radio"), Qt::LeftButton); }, false},
        {"otro botón de posición",
         [](Editor& t) { QTest::mouseClick(t.hijo<QRadioButton>("posicion_izquierda_radio"), Qt::LeftButton); }, true},
        {"quitar sin fondo", [](Editor& t) { t.pulsar("quitar_fondo_btn"); }, false},
        {"buscar fondo cancelado",
         [](Editor& t) {
             // An empty optional is the answer of a user who cancels the file dialog. It must be
             // queued before the button is pressed, because the press runs the dialog to its end.
             t.dialogos.responder_ruta(std::nullopt);
             t.pulsar("buscar_fondo_btn");
         },
         false},
        {"cargar cancelado",
         [](Editor& t) {
             t.dialogos.responder_ruta(std::nullopt);
             t.pulsar("cargar_btn");
         },
         false},
        {"guardar como cancelado",
         [](Editor& t) {
             t.dialogos.responder_ruta(std::nullopt);
             t.pulsar("guardar_como_btn");
         },
         false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each case needs its own window, since the mark of one case would still be there in the
        // next.
        ventana = abrir();
        caso.accion(*this);
        // Lets pending events finish, so that a change reported late is seen before the flag is
        // read.
        procesar();
        EXPECT_EQ(editor::cambios_sin_guardar(ventana), caso.marca);
        // Hidden, not closed: closing a changed editor would ask a question. The window stays with
        // its owner until that is destroyed.
        ventana->hide();
    }
}

// The arrows keep to 1..10, a narrower range than the 1..100 that can be typed and saved. A value
// beyond it is pulled to the limit: 15 stepped down gives 10, not 14. A fraction steps to a whole
// number, 2.5 up to 4, although saving the same text truncates it to 2. Empty text stepped up and
// letters stepped down both end at 1.
TEST_F(Editor, LasFlechasDelGrupoPasanDeUnoADiez) {
    auto* caja = hijo<QAbstractSpinBox>("qso_group_size_spin");
    struct Caso {
        const char* texto;
        int pasos;
        const char* queda;
    };
    for (const Caso& c : {Caso{"1", 1, "2"}, Caso{"10", 1, "10"}, Caso{"1", -1, "1"}, Caso{"15", -1, "10"},
                          Caso{"2.5", 1, "4"}, Caso{"", 1, "1"}, Caso{"abc", -1, "1"}}) {
        SCOPED_TRACE(c.texto);
        teclear(caja_grupo(), QString::fromUtf8(c.texto));
        caja->stepBy(c.pasos);
        EXPECT_EQ(caja_grupo()->text(), QString::fromUtf8(c.queda));
    }
    // The keyboard's arrows step as well.
    teclear(caja_grupo(), QStringLiteral("3"));
    // The key goes to the spin box itself, not to the line edit inside it where the text is typed.
    QTest::keyClick(caja, Qt::Key_Up);
    EXPECT_EQ(caja_grupo()->text(), QStringLiteral("4"));
}

// One refused save: what is typed in each box and the single dialog expected. The numbers are kept
// as text because many cases are about text that is no number.
struct CasoGuardar {
    // Becomes the ending of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* caso;
    const char* nombre;
    const char* ancho;
    const char* grupo;
    const char* espaciado;
    // Whether a field is added. Without one, the save stops at the check of the fields, provided
    // the name and the width have passed.
    bool con_campo;
    const char* tipo;    // dialog shown
    const char* titulo;
    // A std::string because some texts are written out and others are computed by the functions
    // below from the editor's own readers.
    std::string texto;
    // googletest finds this by its name and prints the case's name in its messages instead of the
    // bytes of the struct.
    friend void PrintTo(const CasoGuardar& c, std::ostream* os) { *os << c.caso; }
};

class GuardarRechazado : public Editor, public ::testing::WithParamInterface<CasoGuardar> {};

// The checks come in order: name, width, fields, option values, file; a
// refused save writes nothing and leaves the change flag as it was.
TEST_P(GuardarRechazado, MuestraUnSoloDialogoYNoEscribe) {
    const CasoGuardar& c = GetParam();
    teclear(entrada("nombre_entry"), QString::fromUtf8(c.nombre));
    if (c.con_campo) anadir(QStringLiteral("CALL"));
    teclear(entrada("ancho_entry"), QString::fromUtf8(c.ancho));
    teclear(caja_grupo(), QString::fromUtf8(c.grupo));
    teclear(entrada("qso_spacing_entry"), QString::fromUtf8(c.espaciado));
    // Drops whatever was recorded while the boxes were filled, so that the dialog examined is the
    // one of the save.
    dialogos.limpiar();
    // Compared with itself because the cases differ: SinCampos types only a name and the values
    // already there, while those with a field have changed the template.
    const bool antes = editor::cambios_sin_guardar(ventana);

    pulsar("guardar_btn");
    const auto d = dialogos.unico();
    EXPECT_EQ(d.tipo, c.tipo);
    EXPECT_EQ(d.titulo, c.titulo);
    EXPECT_EQ(d.texto, c.texto);
    // Looks in the whole temporary folder: names such as "../fuera" would otherwise leave their
    // file outside the templates folder, where a narrower check would miss it.
    EXPECT_FALSE(hay_archivos());
    EXPECT_EQ(editor::cambios_sin_guardar(ventana), antes);
}

// Message the editor's decimal reader gives for this text in this box. The table uses it where the
// point is which check answers, so the wording is not repeated there. If the reader accepted the
// text the result would be "(no falló)", which no dialog shows, so a wrongly chosen case fails
// instead of passing.
std::string decimal(const char* t, const char* caja) {
    return pruebas::mensaje_de([&] { editor::leer_decimal(QString::fromUtf8(t), QString::fromUtf8(caja)); });
}
// The same for the group box, whose reader truncates to a whole number. The box name is fixed
// because only that box uses this reader here.
std::string grupo(const char* t) {
    return pruebas::mensaje_de(
        [&] { editor::leer_entero_truncado(QString::fromUtf8(t), QString::fromUtf8(editor::CAJA_GRUPO)); });
}
// The names of the boxes as the messages quote them, 'Ancho (mm)' for instance.
constexpr const char* ANCHO = editor::CAJA_ANCHO;
constexpr const char* ESPACIADO = editor::CAJA_ESPACIADO;
// Message of the check of the name as a file name, or "(no falló)" when the name is accepted.
std::string nombre_archivo(const char* t) {
    return pruebas::mensaje_de([&] { editor::comprobar_nombre_archivo(QString::fromUtf8(t)); });
}

// Several cases are wrong in more than one way, to fix which check speaks first. The first has a
// blank name and also unreadable width, group and spacing, yet only the name is reported.
// GrupoAntesQueEspaciado has group 101 and spacing "x", and the group answers. The range cases sit
// just outside the limits: 0,9 and 1000.5 for the width, 0 and 101 for the group, -0,5 and 1001
// for the spacing, whose lower limit is 0 and not 1. A comma counts as the decimal sign, but
// "12,5,1" has two and is no number.
INSTANTIATE_TEST_SUITE_P(
    Casos, GuardarRechazado,
    ::testing::Values(
        CasoGuardar{"NombreVacioAntesQueTodo", "  ", "abc", "x", "x", false, "aviso", "Plantilla",
                    "El nombre no puede estar vacío."},
        CasoGuardar{"AnchoNoNumerico", "T", "abc", "1", "7.0", true, "error", "Guardar", decimal("abc", ANCHO)},
        CasoGuardar{"AnchoConDosComas", "T", "12,5,1", "1", "7.0", true, "error", "Guardar",
                    "No es un número decimal válido en 'Ancho (mm)': '12,5,1'"},
        CasoGuardar{"AnchoDeBlancos", "T", "  ", "1", "7.0", true, "error", "Guardar", decimal("  ", ANCHO)},
        CasoGuardar{"AnchoInfinito", "T", "inf", "1", "7.0", true, "error", "Guardar", decimal("inf", ANCHO)},
        CasoGuardar{"AnchoNan", "T", "nan", "1", "7.0", true, "error", "Guardar", decimal("nan", ANCHO)},
        CasoGuardar{"AnchoCero", "T", "0", "1", "7.0", true, "error", "Guardar",
                    "El valor de 'Ancho (mm)' debe estar entre 1 y 1000 mm."},
        CasoGuardar{"AnchoBajoUno", "T", "0,9", "1", "7.0", true, "error", "Guardar",
                    "El valor de 'Ancho (mm)' debe estar entre 1 y 1000 mm."},
        CasoGuardar{"AnchoSobreMil", "T", "1000.5", "1", "7.0", true, "error", "Guardar",
                    "El valor de 'Ancho (mm)' debe estar entre 1 y 1000 mm."},
        CasoGuardar{"AnchoAntesQueCampos", "T", "abc", "1", "7.0", false, "error", "Guardar", decimal("abc", ANCHO)},
        CasoGuardar{"SinCampos", "T", "", "1", "7.0", false, "aviso", "Plantilla", "Añade al menos un campo."},
        CasoGuardar{"GrupoVacio", "T", "", "", "7.0", true, "error", "Guardar", grupo("")},
        CasoGuardar{"GrupoConLetras", "T", "", "2a", "7.0", true, "error", "Guardar",
                    "No es un número entero válido en 'Nº de QSOs por QSL': '2a'"},
        CasoGuardar{"GrupoCero", "T", "", "0", "7.0", true, "error", "Guardar",
                    "El valor de 'Nº de QSOs por QSL' debe estar entre 1 y 100."},
        CasoGuardar{"GrupoNegativo", "T", "", "-3", "7.0", true, "error", "Guardar",
                    "El valor de 'Nº de QSOs por QSL' debe estar entre 1 y 100."},
        CasoGuardar{"GrupoEnorme", "T", "", "99999", "7.0", true, "error", "Guardar",
                    "El valor de 'Nº de QSOs por QSL' debe estar entre 1 y 100."},
        CasoGuardar{"GrupoAntesQueEspaciado", "T", "", "101", "x", true, "error", "Guardar",
                    "El valor de 'Nº de QSOs por QSL' debe estar entre 1 y 100."},
        CasoGuardar{"EspaciadoInfinito", "T", "", "1", "inf", true, "error", "Guardar", decimal("inf", ESPACIADO)},
        CasoGuardar{"EspaciadoNegativo", "T", "", "1", "-0,5", true, "error", "Guardar",
                    "El valor de 'Espaciado QSO (mm)' debe estar entre 0 y 1000 mm."},
        CasoGuardar{"EspaciadoSobreMil", "T", "", "1", "1001", true, "error", "Guardar",
                    "El valor de 'Espaciado QSO (mm)' debe estar entre 0 y 1000 mm."},
        CasoGuardar{"NombreConBarra", "../fuera", "", "1", "7.0", true, "error", "Guardar",
                    nombre_archivo("../fuera")},
        CasoGuardar{"NombreConBarraInvertida", "a\\b", "", "1", "7.0", true, "error", "Guardar",
                    nombre_archivo("a\\b")},
        CasoGuardar{"NombrePunto", ".", "", "1", "7.0", true, "error", "Guardar", nombre_archivo(".")},
        CasoGuardar{"NombreDosPuntos", "..", "", "1", "7.0", true, "error", "Guardar", nombre_archivo("..")},
        CasoGuardar{"NombreConDosPuntos", "QSL: EA8", "", "1", "7.0", true, "error", "Guardar",
                    "El nombre «QSL: EA8» no sirve como nombre de archivo: contiene «:»."},
        CasoGuardar{"NombreDeDispositivo", "nul.txt", "", "1", "7.0", true, "error", "Guardar",
                    nombre_archivo("nul.txt")}),
    [](const auto& info) { return std::string(info.param.caso); });

TEST_F(Editor, NombreQueSaldriaDePlantillasSeRechazaConMotivo) {
    // A separator would turn part of the name into a folder, so this message speaks of the folder
    // the template would leave; the names refused because of Windows have a wording of their own.
    EXPECT_EQ(nombre_archivo("a/b"),
              "El nombre 'a/b' no sirve como nombre de archivo: no puede contener / ni \\ ni ser . o .., "
              "porque la plantilla se guardaría fuera de la carpeta 'perfiles'.");
    // "(no falló)" is what `mensaje_de` returns when nothing is thrown. A dot inside the name is
    // allowed; only a name that is just "." or "..", or that ends in a dot, is refused.
    EXPECT_EQ(nombre_archivo("Tarjeta 2025.v2"), "(no falló)");
}

// Names Windows cannot store are refused on every system, each with its reason.
TEST_F(Editor, NombreQueWindowsNoGuardaSeRechazaConMotivo) {
    // The part common to the refusals for Windows, between the quoted name and its reason.
    const std::string inicio = "no sirve como nombre de archivo: ";
    // Device names are recognised in any case and by the part before the dot, so "nul.txt" is
    // refused for "nul" while "Concurso.nul" is accepted. The numbered ones are limited too: COM0
    // and LPT10 are ordinary names. The reason quotes the device as it was typed, «Aux» and not
    // «AUX».
    const struct {
        const char* nombre;
        std::string motivo;  // empty: accepted
    } casos[] = {
        {"QSL: EA8", "contiene «:»."},
        {"a<b", "contiene «<»."},
        {"a>b", "contiene «>»."},
        {"di \"hola\"", "contiene «\"»."},
        {"a|b", "contiene «|»."},
        {"¿qué?", "contiene «?»."},
        {"todo*", "contiene «*»."},
        {"tab\tulador", "contiene un carácter de control."},
        {"CON", "«CON» es el nombre de un dispositivo en Windows."},
        {"prn", "«prn» es el nombre de un dispositivo en Windows."},
        {"Aux", "«Aux» es el nombre de un dispositivo en Windows."},
        {"nul.txt", "«nul» es el nombre de un dispositivo en Windows."},
        {"com1", "«com1» es el nombre de un dispositivo en Windows."},
        {"LPT9.json", "«LPT9» es el nombre de un dispositivo en Windows."},
        {"fin.", "acaba en punto, que Windows quita."},
        {"fin ", "acaba en espacio, que Windows quita."},
        {"COM0", ""},
        {"LPT10", ""},
        {"CONSOLA", ""},
        {"Concurso.nul", ""},
        {"Ñandú 2025", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Builds the whole message from the row. For "a<b" it is: El nombre «a<b» no sirve como
        // nombre de archivo: contiene «<». An empty reason expects that nothing was thrown.
        EXPECT_EQ(nombre_archivo(c.nombre), c.motivo.empty() ? std::string("(no falló)")
                                                            : "El nombre «" + std::string(c.nombre) + "» " +
                                                                  inicio + c.motivo);
    }
}

// Follows values from the boxes to the file. Each one is typed in a form that the save has to tidy
// up, and the file is then compared as text with the record expected.
TEST_F(Editor, GuardarEscribeElRegistroEnSuOrdenYTipos) {
    // The blanks around the name are dropped in the file's name and in the record, while the
    // message quotes the name as typed, blanks included.
    preparar(QStringLiteral("  Tarjeta estándar "));
    // Saved as 2: the fraction is cut off, not rounded, and the file gets a whole number.
    teclear(caja_grupo(), QStringLiteral("2.5"));
    // Blanks around a number are accepted and do not reach the file.
    teclear(entrada("qso_spacing_entry"), QStringLiteral(" 6.5 "));
    QTest::mouseClick(hijo<QCheckBox>("imprimir_etiquetas_check"), Qt::LeftButton);
    QTest::mouseClick(hijo<QRadioButton>("posicion_izquierda_radio"), Qt::LeftButton);
    dialogos.limpiar();
    ASSERT_TRUE(editor::cambios_sin_guardar(ventana));

    pulsar("guardar_btn");
    const auto d = dialogos.unico();
    EXPECT_EQ(d.tipo, "info");
    EXPECT_EQ(d.titulo, "Plantilla");
    const auto destino = plantillas() / cards::ruta_desde_utf8("Tarjeta estándar.json");
    EXPECT_EQ(d.texto, "Plantilla '  Tarjeta estándar ' guardada en " +
                           QDir::toNativeSeparators(cards::ruta_qt(destino)).toStdString() + ".");
    // The header shows the file the editor now works on.
    EXPECT_EQ(hijo<QLabel>("archivo_label")->toolTip(), QDir::toNativeSeparators(cards::ruta_qt(destino)));
    // The label has the shortened path and its tool tip the full one, so the two are checked
    // separately.
    EXPECT_EQ(hijo<QLabel>("archivo_label")->text(),
              editor::abreviar_ruta(QDir::toNativeSeparators(cards::ruta_qt(destino))));
    EXPECT_FALSE(editor::cambios_sin_guardar(ventana));

    // Width and height were left empty, and 210.0 and 148.0 are what the save writes for them. The
    // field has the place and font offered by the button that adds it: 10, 10, Helvetica, 10.
    const cards::Plantilla esperado = cards::Plantilla::parse(R"({
        "nombre": "Tarjeta estándar", "tamaño_mm": [210.0, 148.0], "fondo": "",
        "imprimir_etiquetas": true, "posicion_etiqueta": "izquierda", "qso_group_size": 2,
        "qso_spacing_mm": 6.5,
        "campos": {"CALL": {"x_mm": 10.0, "y_mm": 10.0, "font": "Helvetica", "size": 10}}})");
    // Compared as text so that the order of the keys and the form of the numbers count: "10.0" for
    // `x_mm` and "10" for `size` are equal as values but not as text.
    EXPECT_EQ(guardado("Tarjeta estándar").dump(), esperado.dump());
}

// Group sizes within 1..100 save as whole numbers, beyond what the arrows reach.
TEST_F(Editor, GuardarGruposDelRango) {
    // 15 and 100 lie beyond the 10 where the arrows stop, and 100 and 1 are the two ends of the
    // range.
    for (const char* texto : {"15", "100", "1"}) {
        SCOPED_TRACE(texto);
        preparar(QStringLiteral("G"));
        teclear(caja_grupo(), QString::fromUtf8(texto));
        pulsar("guardar_btn");
        const cards::Plantilla grupo = guardado("G")["qso_group_size"];
        // The type is checked apart from the value, because 15 and 15.0 would compare equal.
        EXPECT_TRUE(grupo.is_number_integer());
        EXPECT_EQ(grupo, std::stoll(texto));
        // The next turn starts in a new editor, without the field and the file that this one
        // already has.
        ventana = abrir();
    }
}

// plantillas/ under the current folder cannot be made (as under Program Files):
// Save goes to the documents folder and says where, and Load opens there
// until plantillas/ here exists.
TEST_F(Editor, SinPlantillasEscribibleGuardaEnDocumentos) {
    const std::filesystem::path documentos =
        cards::ruta_desde_utf8(plataforma.carpeta_documentos()) / "VELCARTA" / "perfiles";
    // A plain file with the name of the folder makes it impossible to create the folder, on any
    // system and whatever the user's permissions.
    pruebas::escribir_archivo(plantillas(), "no es una carpeta");
    preparar(QStringLiteral("Tarjeta"));
    pulsar("guardar_btn");
    const auto d = dialogos.unico();
    EXPECT_EQ(d.tipo, "info");
    EXPECT_EQ(d.texto, "Plantilla 'Tarjeta' guardada en " +
                           QDir::toNativeSeparators(cards::ruta_qt(documentos / "Tarjeta.json")).toStdString() + ".");
    EXPECT_EQ(cards::leer_plantilla(documentos / "Tarjeta.json")["nombre"], "Tarjeta");
    // The file in the way must be left as it was, neither replaced nor removed.
    EXPECT_EQ(pruebas::leer_archivo(plantillas()), "no es una carpeta");

    // Presses Load, cancels the dialog and returns the folder it offered. The record is cleared
    // first because the lambda runs twice and `unico()` expects the dialog of this run only.
    const auto carpeta_de_carga = [this] {
        dialogos.limpiar();
        dialogos.responder_ruta(std::nullopt);
        pulsar("cargar_btn");
        return dialogos.unico().carpeta_inicial;
    };
    // The save above has already made this folder under the documents.
    EXPECT_EQ(carpeta_de_carga(), cards::ruta_a_utf8(documentos));
    // Once a real folder replaces the file, Load offers it again in the same window: the place is
    // worked out at each press and not remembered from the save, even though the new folder is
    // empty.
    std::filesystem::remove(plantillas());
    std::filesystem::create_directory(plantillas());
    EXPECT_EQ(carpeta_de_carga(), cards::ruta_a_utf8(plantillas()));
}

TEST_F(Editor, GuardarComoTomaElNombreDelArchivoElegido) {
    // The editor has no name and no field. The name comes from the file chosen, so the check of
    // the name passes and the save stops at the fields.
    dialogos.responder_ruta(cards::ruta_a_utf8(tmp / "Retratos.json"));
    pulsar("guardar_como_btn");
    // Without fields: the warning, nothing written, the entry keeps the name.
    auto d = dialogos.mostrados();
    // The file dialog and then the warning. The size is asserted because the lines below index
    // both.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].tipo, "guardar");
    EXPECT_EQ(d[0].titulo, "Guardar plantilla como...");
    EXPECT_EQ(d[0].carpeta_inicial, cards::ruta_a_utf8(plantillas()));
    EXPECT_EQ(d[0].extension, ".json");
    EXPECT_EQ(d[0].tipos, (std::vector<comun::TipoArchivo>{{"Perfil JSON", "*.json"}}));
    EXPECT_EQ(d[1].texto, "Añade al menos un campo.");
    // The name is put in its entry before the checks run, so it stays there when the save is
    // refused.
    EXPECT_EQ(entrada("nombre_entry")->text(), QStringLiteral("Retratos"));
    EXPECT_FALSE(hay_archivos());
    EXPECT_FALSE(std::filesystem::exists(plantillas()));  // Save as creates no folder

    anadir(QStringLiteral("BAND"));
    dialogos.limpiar();
    // Only the last extension is taken off: "Retratos.v2.json" names the template "Retratos.v2".
    dialogos.responder_ruta(cards::ruta_a_utf8(tmp / "Retratos.v2.json"));
    pulsar("guardar_como_btn");
    d = dialogos.mostrados();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].tipo, "info");
    EXPECT_EQ(d[1].texto, "Plantilla guardada como 'Retratos.v2'.");
    EXPECT_EQ(cards::leer_plantilla(tmp / "Retratos.v2.json")["nombre"], "Retratos.v2");
    EXPECT_FALSE(editor::cambios_sin_guardar(ventana));
}

// A file in the exact form the editor writes, with fields in no particular
// order, names in any case, and placement values of several JSON types.
std::string plantilla_completa() {
    std::string texto = R"({
  "nombre": "Tarjeta est\u00e1ndar",
  "tama\u00f1o_mm": [
    140.0,
    90.0
  ],
  "fondo": "C:/QSL/fondo.jpg",
  "imprimir_etiquetas": true,
  "posicion_etiqueta": "abajo",
  "qso_group_size": 3,
  "qso_spacing_mm": 7.5,
  "campos": {
    "QSO_DATE": {
      "x_mm": 10,
      "y_mm": 40.0,
      "font": "Helvetica",
      "size": 10
    },
    "call": {
      "x_mm": 10.0,
      "y_mm": 12.5,
      "font": "Helvetica-Bold",
      "size": 14
    },
    "MI_CAMPO": {
      "x_mm": "diez",
      "y_mm": 1e-05,
      "font": "Fantasia",
      "size": 10.5
    }
  }
})";
    // The editor ends its lines as the platform does, and the comparison is byte by byte, so each
    // newline is replaced by that ending.
    std::string con_fin;
    for (char c : texto) {
        if (c == '\n') con_fin += cards::FIN_LINEA_PLATAFORMA;
        else con_fin += c;
    }
    return con_fin;
}

// Round trip: what the boxes cannot show exactly must still be kept, so that a load followed by a
// save gives back the same bytes.
TEST_F(Editor, CargarYGuardarDevuelveElMismoArchivo) {
    const std::string original = plantilla_completa();
    // The file's name differs from the template's on purpose. The message of the load quotes the
    // file, "otro_nombre.json", the name entry shows the template's, and Save must go back to this
    // file instead of making one named after the template.
    const auto ruta = escribir_plantilla("otro_nombre.json", original);
    cargar(ruta);

    auto d = dialogos.mostrados();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].tipo, "abrir");
    EXPECT_EQ(d[0].titulo, "Selecciona plantilla JSON");
    EXPECT_EQ(d[0].carpeta_inicial, cards::ruta_a_utf8(plantillas()));
    EXPECT_EQ(d[0].tipos, (std::vector<comun::TipoArchivo>{{"Perfil JSON", "*.json"}}));
    EXPECT_EQ(d[1].tipo, "info");
    EXPECT_EQ(d[1].titulo, "Plantilla");
    EXPECT_EQ(d[1].texto, "Plantilla 'otro_nombre.json' cargada.");

    EXPECT_EQ(entrada("nombre_entry")->text(), QStringLiteral("Tarjeta estándar"));
    EXPECT_EQ(entrada("ancho_entry")->text(), QStringLiteral("140.0"));
    EXPECT_EQ(entrada("alto_entry")->text(), QStringLiteral("90.0"));
    EXPECT_EQ(caja_grupo()->text(), QStringLiteral("3"));
    EXPECT_EQ(entrada("qso_spacing_entry")->text(), QStringLiteral("7.5"));
    EXPECT_EQ(hijo<QLabel>("fondo_label")->text(), QStringLiteral("C:/QSL/fondo.jpg"));
    EXPECT_TRUE(hijo<QCheckBox>("imprimir_etiquetas_check")->isChecked());
    // A position other than the two words selects neither button.
    EXPECT_FALSE(hijo<QRadioButton>("posicion_arriba_radio")->isChecked());
    EXPECT_FALSE(hijo<QRadioButton>("posicion_izquierda_radio")->isChecked());
    using F = std::vector<std::string>;
    // The table shows "call" in upper case and the numbers as the file writes them. A value that
    // is no number, "diez", is shown as it is and does not stop the load. The last column is the
    // mark for removing the row.
    EXPECT_EQ(filas(), (std::vector<F>{F{"QSO_DATE", "10", "40.0", "Helvetica", "10", "✖"},
                                        F{"CALL", "10.0", "12.5", "Helvetica-Bold", "14", "✖"},
                                        F{"MI_CAMPO", "diez", "1e-05", "Fantasia", "10.5", "✖"}}));
    // The Load wrote the option values, yet the template counts as unchanged.
    EXPECT_FALSE(editor::cambios_sin_guardar(ventana));

    // Save writes to the file loaded, the one the header shows.
    dialogos.limpiar();
    pulsar("guardar_btn");
    EXPECT_EQ(dialogos.unico().texto, "Plantilla 'Tarjeta estándar' guardada en " +
                                          QDir::toNativeSeparators(cards::ruta_qt(ruta)).toStdString() + ".");
    // The name shown as CALL is "call" again in the file, and the position "abajo" survives
    // although no button is selected.
    EXPECT_EQ(pruebas::leer_archivo(ruta), original);
    // Since Save had a file to write to, the folder for new templates was not needed and must not
    // appear.
    EXPECT_FALSE(std::filesystem::exists(plantillas()));
}

TEST_F(Editor, CargarMuestraLosNumerosEnLaFormaDelArchivo) {
    // The size 210 is shown without decimals because the file has none, unlike the 140.0 of the
    // test above. A third number in the size is ignored, and an empty object of fields is enough
    // to load.
    cargar(escribir_plantilla("p.json", R"({"tamaño_mm": [210, 148.5, 3], "campos": {}})"));
    EXPECT_EQ(dialogos.mostrados().back().tipo, "info");
    // A file without a name loads too and leaves the entry empty; it is the save that asks for a
    // name.
    EXPECT_EQ(entrada("nombre_entry")->text(), QString());
    EXPECT_EQ(entrada("ancho_entry")->text(), QStringLiteral("210"));
    EXPECT_EQ(entrada("alto_entry")->text(), QStringLiteral("148.5"));
    // Missing values take their defaults.
    EXPECT_EQ(caja_grupo()->text(), QStringLiteral("1"));
    EXPECT_EQ(entrada("qso_spacing_entry")->text(), QStringLiteral("7.0"));
    EXPECT_FALSE(hijo<QCheckBox>("imprimir_etiquetas_check")->isChecked());
    EXPECT_TRUE(hijo<QRadioButton>("posicion_arriba_radio")->isChecked());
    EXPECT_EQ(hijo<QLabel>("fondo_label")->text(), QString());
}

TEST_F(Editor, CargarLlevaElFocoALaVentana) {
    QWidget otra;
    otra.show();
    otra.activateWindow();
    // The other window has to be active before the load, or the last check could pass without the
    // load having done anything. Activation depends on the window system and takes time, so it is
    // waited for.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&otra));
    cargar(escribir_plantilla("p.json", R"({"tamaño_mm": [90, 55], "campos": {}})"));
    // Waits up to a second for the same reason: the window asked for the focus may receive it
    // later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == ventana; }, 1000));
}

// A failed Load changes nothing in the window: every value of the file is
// read before any is shown.
TEST_F(Editor, CargaFallidaNoCambiaNada) {
    struct Caso {
        const char* nombre;
        const char* archivo;
        // Text expected in the error dialog. It is empty where the wording is not fixed here, and
        // then any text that is not empty will do.
        std::string mensaje;
    };
    // The files go wrong at different depths, and several have good values before the bad one. In
    // "campo sin y_mm" BAND is complete and only MODE fails, so showing fields while reading them
    // would leave BAND in the table. The messages say where the fault is, with "Campo 'MODE': "
    // for a field and "Reverso: " before that for the back side.
    const std::vector<Caso> casos{
        {"json roto", R"({"nombre": "X",)", ""},
        {"no es un objeto", R"([1, 2])", ""},
        {"sin tamaño", R"({"nombre": "Nuevo", "campos": {}})", "Falta la clave 'tamaño_mm'."},
        {"tamaño de un elemento", R"({"nombre": "Nuevo", "tamaño_mm": [100]})",
         "El valor de 'tamaño_mm' debe ser una lista con el ancho y el alto."},
        {"fondo que no es texto", R"({"nombre": "N", "tamaño_mm": [1, 2], "fondo": 3, "campos": {}})",
         "El valor de 'fondo' debe ser la ruta de una imagen."},
        {"etiquetas que no son lógicas",
         R"({"nombre": "N", "tamaño_mm": [1, 2], "qso_group_size": 4, "imprimir_etiquetas": "o"})",
         "El valor de 'imprimir_etiquetas' no es verdadero ni falso: \"o\"."},
        {"sin campos", R"({"nombre": "N", "tamaño_mm": [1, 2]})", "Falta la clave 'campos'."},
        {"campo sin y_mm",
         R"({"nombre": "N", "tamaño_mm": [1, 2], "campos": {"BAND": {"x_mm": 1, "y_mm": 2}, "MODE": {"x_mm": 1}}})",
         "Campo 'MODE': Falta la clave 'y_mm'."},
        {"reverso que no es un objeto",
         R"({"nombre": "N", "tamaño_mm": [1, 2], "campos": {}, "reverso": ["CALL"]})",
         "El valor de 'reverso' debe ser un objeto."},
        {"fondo del reverso que no es texto",
         R"({"nombre": "N", "tamaño_mm": [1, 2], "campos": {}, "reverso": {"fondo": true}})",
         "Reverso: El valor de 'fondo' debe ser la ruta de una imagen."},
        {"campos del reverso en una lista",
         R"({"nombre": "N", "tamaño_mm": [1, 2], "campos": {}, "reverso": {"campos": []}})",
         "Reverso: El valor de 'campos' debe ser un objeto."},
        {"campo del reverso sin x_mm",
         R"({"nombre": "N", "tamaño_mm": [1, 2], "campos": {}, "reverso": {"campos": {"QSL_VIA": {"y_mm": 1}}}})",
         "Reverso: Campo 'QSL_VIA': Falta la clave 'x_mm'."},
        {"textos del reverso que no son una lista",
         R"({"nombre": "N", "tamaño_mm": [1, 2], "campos": {}, "reverso": {"textos": {}}})",
         "Reverso: El valor de 'textos' debe ser una lista."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ventana = abrir();
        // Values that differ from those in the files, so that a box overwritten by the failed load
        // would be noticed.
        teclear(entrada("nombre_entry"), QStringLiteral("Viejo"));
        teclear(entrada("ancho_entry"), QStringLiteral("50"));
        teclear(entrada("alto_entry"), QStringLiteral("60"));
        teclear(caja_grupo(), QStringLiteral("2"));
        anadir(QStringLiteral("CALL"));
        // A save clears the mark, to see that the Load leaves it so.
        pulsar("guardar_btn");
        ASSERT_FALSE(editor::cambios_sin_guardar(ventana));
        // The full path of the file just saved. A failed load must not replace it, or the next
        // Save would write over the broken file.
        const QString archivo = hijo<QLabel>("archivo_label")->toolTip();
        dialogos.limpiar();
        cargar(escribir_plantilla("roto.json", c.archivo));
        const auto d = dialogos.mostrados();
        // The dialog that chose the file and then the error.
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[1].tipo, "error");
        EXPECT_EQ(d[1].titulo, "Error al cargar");
        if (!c.mensaje.empty()) {
            EXPECT_EQ(d[1].texto, c.mensaje);
        }
        EXPECT_FALSE(d[1].texto.empty());
        EXPECT_EQ(entrada("nombre_entry")->text(), QStringLiteral("Viejo"));
        EXPECT_EQ(entrada("ancho_entry")->text(), QStringLiteral("50"));
        EXPECT_EQ(entrada("alto_entry")->text(), QStringLiteral("60"));
        EXPECT_EQ(caja_grupo()->text(), QStringLiteral("2"));
        // The field added before the load is still the only one.
        EXPECT_EQ(filas().size(), 1u);
        EXPECT_EQ(hijo<QLabel>("archivo_label")->toolTip(), archivo);
        EXPECT_FALSE(editor::cambios_sin_guardar(ventana));
        ventana->hide();
        dialogos.limpiar();
        // Removes the template this turn saved, so the next one starts with the same empty folder.
        std::filesystem::remove_all(plantillas());
    }
}

// A file whose group size is no number loads: the box shows it in red with
// the reason, the card says why it cannot show the fields, and Save refuses it.
TEST_F(Editor, CargarUnGrupoIlegibleLoMuestraEnRojo) {
    cargar(escribir_plantilla(
        "g.json", R"({"nombre": "N", "tamaño_mm": [90, 55], "qso_group_size": "abc", "campos": {"BAND": {"x_mm": 1, "y_mm": 2}}})"));
    // The file counts as loaded: a group size that cannot be read is left for the user to correct,
    // unlike the errors that stop a load.
    EXPECT_EQ(dialogos.mostrados().back().tipo, "info");
    EXPECT_EQ(caja_grupo()->text(), QStringLiteral("abc"));
    auto* caja = hijo<QAbstractSpinBox>("qso_group_size_spin");
    // The box carries its state in this property, and the reason goes in the tool tip.
    EXPECT_TRUE(caja->property("invalida").toBool());
    EXPECT_EQ(caja->toolTip().toStdString(), grupo("abc"));
    bool aviso = false;
    // The scene mixes items of several kinds, so they are filtered by type and the reason is
    // looked for among the text ones. It must be the very message that the tool tip and Save give.
    for (QGraphicsItem* item : hijo<QGraphicsView>("preview_canvas")->scene()->items())
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item); t && t->toPlainText().toStdString() == grupo("abc"))
            aviso = true;
    EXPECT_TRUE(aviso);
    dialogos.limpiar();
    pulsar("guardar_btn");
    EXPECT_EQ(dialogos.unico().texto, grupo("abc"));

    // A number that can be read clears both the mark and the reason while typing, with no need to
    // save or to load again.
    teclear(caja_grupo(), QStringLiteral("3"));
    EXPECT_FALSE(caja->property("invalida").toBool());
    EXPECT_TRUE(caja->toolTip().isEmpty());
}

TEST_F(Editor, FondoElegidoSeMuestraAbreviado) {
    // The lengths add up as 11 + 39 + 10. The path has to be longer than 50, the most the label
    // shows, for the shortening to act.
    const std::string ruta = "/datos/qsl/" + std::string(39, 'f') + "/fondo.jpg";  // 60 characters
    ASSERT_EQ(ruta.size(), 60u);
    dialogos.responder_ruta(ruta);
    pulsar("buscar_fondo_btn");
    const auto d = dialogos.unico();
    EXPECT_EQ(d.tipo, "abrir");
    EXPECT_EQ(d.titulo, "Selecciona imagen de fondo (JPG/PNG)");
    EXPECT_EQ(d.carpeta_inicial, plataforma.carpeta_trabajo());
    EXPECT_EQ(d.tipos, (std::vector<comun::TipoArchivo>{{"Imagen", "*.jpg *.png"}}));
    // The first 15 characters, three dots and the last 32 make 50; in a path of 60 the last 32
    // begin at position 28.
    EXPECT_EQ(hijo<QLabel>("fondo_label")->text().toStdString(), ruta.substr(0, 15) + "..." + ruta.substr(28));
    EXPECT_TRUE(editor::cambios_sin_guardar(ventana));

    preparar(QStringLiteral("F"));
    pulsar("guardar_btn");
    EXPECT_EQ(guardado("F")["fondo"], ruta);  // the full path, not the one shown

    pulsar("quitar_fondo_btn");
    EXPECT_EQ(hijo<QLabel>("fondo_label")->text(), QString());
    // The save in between had cleared the mark, so this one comes from removing the background.
    EXPECT_TRUE(editor::cambios_sin_guardar(ventana));
    pulsar("guardar_btn");
    EXPECT_EQ(guardado("F")["fondo"], "");
}

// A path of up to `maxlen` characters stays as it is. A longer one keeps its first 15, then three
// dots, then as many from the end as fill `maxlen`: 32 for 50, and 2 for 20, which leaves "ng" of
// "fondo.png".
TEST(AbreviarRuta, CuentaPuntosDeCodigo) {
    struct Caso {
        QString ruta;
        int maxlen;
        QString esperada;
    };
    const QString cincuenta(50, QLatin1Char('a'));
    // Characters beyond the 16-bit range count as one each.
    const QString emoji = QStringLiteral("📂");
    QString larga_emoji;
    // 51 characters, one too many for 50, but 102 units in a QString. Counting units would cut in
    // the wrong place and could split a pair.
    for (int i = 0; i < 51; ++i) larga_emoji += emoji;
    QString quince, treinta_y_dos;
    for (int i = 0; i < 15; ++i) quince += emoji;
    for (int i = 0; i < 32; ++i) treinta_y_dos += emoji;
    // 50 in 50 and 25 in 25 are the longest that still stay whole; one character more already
    // costs the middle of the path.
    for (const Caso& c : {Caso{cincuenta, 50, cincuenta},
                          Caso{cincuenta + QStringLiteral("b"), 50,
                               QString(15, QLatin1Char('a')) + QStringLiteral("...") +
                                   QString(31, QLatin1Char('a')) + QStringLiteral("b")},
                          Caso{QStringLiteral("C:/Fotos/ñandú/fondo.png"), 20,
                               QStringLiteral("C:/Fotos/ñandú/...ng")},
                          Caso{larga_emoji, 50, quince + QStringLiteral("...") + treinta_y_dos},
                          Caso{QString(25, QLatin1Char('x')), 25, QString(25, QLatin1Char('x'))}}) {
        SCOPED_TRACE(c.ruta.toStdString());
        const QString r = editor::abreviar_ruta(c.ruta, c.maxlen);
        EXPECT_EQ(r, c.esperada);
        // Counted in code points, as the function does. Paths that fit are left out because they
        // may be shorter than the limit.
        if (c.ruta.toUcs4().size() > c.maxlen) {
            EXPECT_EQ(r.toUcs4().size(), c.maxlen);
        }
    }
}

// Whole numbers count as false only when 0. Words are taken in any case and may be cut short: "Fa"
// is false and "of" is off. "o" is refused because it begins both "on" and "off". Blanks are not
// trimmed, and a decimal such as 1.0, null and lists are refused.
TEST(ImprimirEtiquetasAlCargar, AceptaLogicosEnterosYPalabras) {
    struct Caso {
        const char* json;
        int esperado;  // 1 true, 0 false, -1 refused
    };
    for (const Caso& c : {Caso{"true", 1}, Caso{"false", 0}, Caso{"0", 0}, Caso{"7", 1}, Caso{"-1", 1},
                          Caso{"\"1\"", 1}, Caso{"\"0\"", 0}, Caso{"\"TRUE\"", 1}, Caso{"\"Fa\"", 0},
                          Caso{"\"t\"", 1}, Caso{"\"y\"", 1}, Caso{"\"n\"", 0}, Caso{"\"No\"", 0},
                          Caso{"\"ON\"", 1}, Caso{"\"of\"", 0}, Caso{"\"off\"", 0}, Caso{"\"o\"", -1},
                          Caso{"\"\"", -1}, Caso{"\"2\"", -1}, Caso{"\"truee\"", -1}, Caso{"\" true\"", -1},
                          Caso{"1.0", -1}, Caso{"null", -1}, Caso{"[]", -1}}) {
        SCOPED_TRACE(c.json);
        const auto valor = cards::Plantilla::parse(c.json);
        // A refusal is an exception, not a value, so it needs a branch of its own.
        if (c.esperado < 0) {
            EXPECT_THROW(editor::leer_imprimir_etiquetas(valor), cards::ErrorPlantilla);
        } else {
            EXPECT_EQ(editor::leer_imprimir_etiquetas(valor), c.esperado == 1);
        }
    }
}

TEST_F(Editor, CerrarConCambiosPregunta) {
    // `se_cierra` is both the result of `close()` and whether the window is gone afterwards;
    // `escribe` tells whether the file must exist. They differ for "no", which closes without
    // writing.
    struct Caso {
        const char* nombre;
        Respuesta respuesta;
        const char* nombre_plantilla;
        bool se_cierra;
        bool escribe;
        const char* otro_dialogo;  // after the question
    };
    // When the answer is yes but the name is empty, the save is refused and the window must stay
    // open, or the changes would be lost.
    for (const Caso& c : {Caso{"sí guarda y cierra", Respuesta::si, "Cierre", true, true, nullptr},
                          Caso{"sí con nombre vacío", Respuesta::si, "", false, false, "El nombre no puede estar vacío."},
                          Caso{"no cierra sin guardar", Respuesta::no, "Cierre", true, false, nullptr},
                          Caso{"cancelar", Respuesta::cancelar, "Cierre", false, false, nullptr}}) {
        SCOPED_TRACE(c.nombre);
        ventana = abrir();
        preparar(QString::fromUtf8(c.nombre_plantilla));
        // Queued before closing, because the question is asked inside `close()`.
        dialogos.responder(c.respuesta);
        // `close()` returns false when the window refuses the close event.
        EXPECT_EQ(ventana->close(), c.se_cierra);
        procesar();
        EXPECT_EQ(ventana.isNull(), c.se_cierra);
        const auto d = dialogos.mostrados();
        ASSERT_GE(d.size(), 1u);
        EXPECT_EQ(d[0].tipo, "pregunta");
        EXPECT_EQ(d[0].titulo, "Cambios sin guardar");
        EXPECT_EQ(d[0].texto, "Has realizado cambios en la plantilla.\n¿Deseas guardarlos antes de salir?");
        ASSERT_EQ(d.size(), c.otro_dialogo ? 2u : 1u);  // no message after a save on closing
        if (c.otro_dialogo) {
            EXPECT_EQ(d[1].texto, c.otro_dialogo);
        }
        EXPECT_EQ(std::filesystem::exists(plantillas() / "Cierre.json"), c.escribe);
        // The pointer is null after the cases that closed; the windows still open are only hidden,
        // since closing them would ask again.
        if (ventana) ventana->hide();
        dialogos.limpiar();
        // The first case leaves Cierre.json, and the later ones with the same name check that it
        // is not there.
        std::filesystem::remove_all(plantillas());
    }
}

// Agrees with the change flag, which a typed name does not set: a name with nothing else is closed
// without a question and is not kept.
TEST_F(Editor, CerrarTrasCambiarSoloElNombreNoPregunta) {
    teclear(entrada("nombre_entry"), QStringLiteral("Nada"));
    EXPECT_TRUE(ventana->close());
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

// The next editor opens where the last one was closed, also in a later run.
TEST_F(Editor, RecuerdaSuLugarEnPantalla) {
    const std::string archivo = cards::ruta_a_utf8(tmp / "ajustes.ini");
    // Larger than the minimum of 1050 by 700, so the window can take it exactly, and different
    // from the size of 1200 by 760 it opens with.
    const QRect lugar(40, 30, 1100, 720);
    {
        // The inner block destroys the first settings object before the second is made, as at the
        // end of a run. What the second editor knows can then only come from the file.
        comun::AjustesPrograma ajustes(archivo);
        editor::ContextoEditor contexto{&dialogos, &plataforma, true, &ajustes};
        QPointer<QWidget> primero = editor::abrir_editor(&raiz, contexto);
        EXPECT_EQ(primero->size(), QSize(1200, 760));  // nothing remembered yet
        primero->setGeometry(lugar);
        // Lets the new place take effect before the window closes and its geometry is remembered.
        procesar();
        EXPECT_TRUE(primero->close());
        procesar();
    }
    comun::AjustesPrograma ajustes(archivo);
    editor::ContextoEditor contexto{&dialogos, &plataforma, true, &ajustes};
    QPointer<QWidget> segundo = editor::abrir_editor(&raiz, contexto);
    procesar();
    EXPECT_EQ(segundo->geometry(), lugar);
    // The window belongs to `raiz`, which outlives this function, while the settings given to it
    // are local. It is deleted here, while they still exist.
    delete segundo.data();
}

TEST_F(Editor, VistaPreviaPdfSinCamposAvisa) {
    pulsar("vista_previa_pdf_btn");
    const auto d = dialogos.unico();
    EXPECT_EQ(d.tipo, "aviso");
    EXPECT_EQ(d.titulo, "Vista previa");
}

// "⟲ Vista previa PDF" shows the card the renderer made in a window of the
// program, made on the first press and reloaded on the next; the system's
// viewer opens only from that window's button.
TEST_F(Editor, VistaPreviaPdfEnUnaVentanaDelPrograma) {
    cargar(escribir_plantilla("pequena.json", R"({"nombre": "Pequeña", "tamaño_mm": [90.0, 55.0],
        "campos": {"CALL": {"x_mm": 10.0, "y_mm": 20.0}}})"));
    dialogos.limpiar();
    // Looks only at the direct children of the editor, which owns the preview, and gives null
    // while there is none. It is called again after each press, to see whether the same window is
    // used.
    const auto vista_pdf = [&]() -> comun::VentanaPdf* {
        for (QObject* h : ventana->children())
            if (auto* v = dynamic_cast<comun::VentanaPdf*>(h)) return v;
        return nullptr;
    };
    EXPECT_EQ(vista_pdf(), nullptr);

    pulsar("vista_previa_pdf_btn");
    EXPECT_EQ(dialogos.cuantos(), 0u);
    comun::VentanaPdf* vista = vista_pdf();
    ASSERT_TRUE(vista);
    EXPECT_TRUE(vista->isWindow());
    EXPECT_TRUE(vista->isVisible());
    EXPECT_EQ(vista->windowModality(), Qt::NonModal);
    EXPECT_EQ(vista->windowTitle(), QStringLiteral("Vista previa PDF"));
    EXPECT_EQ(vista->paginas(), 1);
    EXPECT_EQ(hijo<QLabel>("pagina_label", vista)->text(), QStringLiteral("Página 1 de 1"));
    EXPECT_TRUE(plataforma.vistas_previas.empty()) << "no viewer opened by itself";

    // The page's image is the card's page at the zoom.
    const pruebas::PdfLeido pdf = pruebas::leer_pdf(vista->ruta());
    ASSERT_EQ(pdf.paginas.size(), 1u);
    EXPECT_NEAR(pdf.paginas[0].ancho, 90 * pruebas::PT_POR_MM, pruebas::TOL);
    const auto imagen = [&] { return hijo<QLabel>("pagina_1", vista)->pixmap().size(); };
    const auto a_escala = [&] {
        // Points to pixels at the window's scale, rounded up so that the edge of the page is not
        // cut. The small amount taken off first stops a product a hair above a whole number from
        // costing one pixel more.
        const auto px = [&](double pt) { return static_cast<int>(std::ceil(pt * vista->escala() - 1e-6)); };
        return QSize(px(pdf.paginas[0].ancho), px(pdf.paginas[0].alto));
    };
    EXPECT_EQ(imagen(), a_escala());
    vista->poner_zoom({comun::ModoZoom::porcentaje, 200});
    EXPECT_EQ(imagen(), a_escala());
    // Worked out without the window's own scale: 90 mm are about 255.12 points, and at 200% and 96
    // pixels per inch that is 680.3, so 681 pixels.
    EXPECT_EQ(imagen().width(), static_cast<int>(std::ceil(pdf.paginas[0].ancho * 2 * 96 / 72 - 1e-6)));

    // Pressed again: the same window, with the card made anew.
    const std::filesystem::path primero = vista->ruta();
    pulsar("vista_previa_pdf_btn");
    EXPECT_EQ(vista_pdf(), vista);
    EXPECT_NE(vista->ruta(), primero);
    EXPECT_EQ(vista->paginas(), 1);
    // Reloading keeps the zoom the user chose; it does not go back to the first one.
    EXPECT_EQ(vista->zoom(), (comun::Zoom{comun::ModoZoom::porcentaje, 200}));
    EXPECT_EQ(imagen(), a_escala());

    QTest::mouseClick(hijo<QPushButton>("abrir_visor_btn", vista), Qt::LeftButton);
    procesar();
    // Exactly one call to the viewer, and with the second file, the one on view now.
    EXPECT_EQ(plataforma.vistas_previas, std::vector<std::string>{cards::ruta_a_utf8(vista->ruta())});
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

}  // namespace

namespace {

// A background the template names but that is not there: "(no encontrado)"
// beside its path. A relative one is looked up beside the template first.
TEST_F(Editor, FondoNoEncontradoSeDiceJuntoALaRuta) {
    std::filesystem::create_directories(tmp / "img");
    // The content is no image: the note depends on whether the file is there, not on whether it
    // can be drawn.
    pruebas::escribir_archivo(tmp / "img" / "fondo.png", "x");
    struct Caso {
        const char* fondo;
        bool falta;
    };
    // No background at all is not a missing one, so the empty path shows no note.
    for (const Caso& c : {Caso{"img/fondo.png", false}, Caso{"img/otro.png", true}, Caso{"", false}}) {
        SCOPED_TRACE(c.fondo);
        // Written straight in the temporary folder, so "img/fondo.png" is found beside the
        // template.
        const auto ruta = escribir_plantilla(
            "t.json", std::string(R"({"nombre": "T", "tamaño_mm": [100.0, 50.0], "fondo": ")") + c.fondo +
                          R"(", "campos": {"CALL": {"x_mm": 10.0, "y_mm": 10.0}}})");
        cargar(ruta);
        dialogos.limpiar();
        auto* nota = hijo<QLabel>("fondo_no_encontrado_label");
        ASSERT_NE(nota, nullptr);
        EXPECT_EQ(nota->text(), QStringLiteral("(no encontrado)"));
        // The label has the same text in all the cases and only its visibility changes, which is
        // why the text alone says nothing.
        EXPECT_EQ(!nota->isHidden(), c.falta);
        EXPECT_EQ(hijo<QLabel>("fondo_label")->text(), QString::fromUtf8(c.fondo));
    }
    pulsar("quitar_fondo_btn");
    EXPECT_TRUE(hijo<QLabel>("fondo_no_encontrado_label")->isHidden());
}

}  // namespace

// Save writes the file in the header: the one loaded, wherever it is; a new
// template goes to plantillas/ and is then the file Save writes.
TEST_F(Editor, GuardarEscribeEnElArchivoDeLaCabecera) {
    // A folder other than the one for new templates, and with a blank in its name.
    std::filesystem::create_directory(tmp / "mis plantillas");
    const auto ruta = escribir_plantilla(
        "mis plantillas/p.json", R"({"nombre": "P", "tamaño_mm": [100, 50], "campos": {"CALL": {"x_mm": 10, "y_mm": 10}}})");
    cargar(ruta);
    EXPECT_EQ(hijo<QLabel>("archivo_label")->toolTip(), QDir::toNativeSeparators(cards::ruta_qt(ruta)));
    teclear(entrada("ancho_entry"), QStringLiteral("150"));
    // The template's name changes but the file's must not: Save follows the path in the header,
    // not the name.
    teclear(entrada("nombre_entry"), QStringLiteral("Otro nombre"));
    dialogos.limpiar();
    pulsar("guardar_btn");
    EXPECT_EQ(dialogos.unico().tipo, "info");
    const auto guardada = cards::leer_plantilla(ruta);
    // The typed "150" is written as a decimal, and the file loaded is the one that has it.
    EXPECT_EQ(guardada["tamaño_mm"][0], 150.0);
    EXPECT_EQ(guardada["nombre"], "Otro nombre");
    EXPECT_FALSE(std::filesystem::exists(plantillas()));
    EXPECT_FALSE(editor::cambios_sin_guardar(ventana));
}

// The first save names the file after the template; from then on that file belongs to the editor,
// as if it had been loaded.
TEST_F(Editor, GuardarUnaPlantillaNuevaVaAPlantillasYLuegoAEseArchivo) {
    teclear(entrada("nombre_entry"), QStringLiteral("Nueva"));
    anadir(QStringLiteral("CALL"));
    pulsar("guardar_btn");
    const auto ruta = plantillas() / "Nueva.json";
    ASSERT_TRUE(std::filesystem::exists(ruta));
    EXPECT_EQ(hijo<QLabel>("archivo_label")->toolTip(), QDir::toNativeSeparators(cards::ruta_qt(ruta)));
    // Renamed, it is still the same file.
    teclear(entrada("nombre_entry"), QStringLiteral("Renombrada"));
    teclear(entrada("ancho_entry"), QStringLiteral("120"));
    pulsar("guardar_btn");
    EXPECT_EQ(cards::leer_plantilla(ruta)["nombre"], "Renombrada");
    // A new name must not leave a second file behind.
    EXPECT_FALSE(std::filesystem::exists(plantillas() / "Renombrada.json"));
}

// "Guardar como…" into another folder keeps a relative background naming the
// same image: relative when the image is in the new folder or below it,
// absolute otherwise.
TEST_F(Editor, GuardarComoMantieneElFondoRelativo) {
    namespace fs = std::filesystem;
    fs::create_directories(tmp / "a" / "plantillas");
    fs::create_directories(tmp / "a" / "img");
    fs::create_directories(tmp / "b");
    pruebas::escribir_archivo(tmp / "a" / "img" / "fondo.png", "imagen");
    // The back side's background too.
    const auto ruta = escribir_plantilla("a/plantillas/p.json",
                                         R"({"nombre": "P", "tamaño_mm": [100, 50], "fondo": "../img/fondo.png",)"
                                         R"( "campos": {"CALL": {"x_mm": 10, "y_mm": 10}},)"
                                         R"( "reverso": {"fondo": "../img/fondo.png"}})");
    cargar(ruta);
    struct Caso {
        fs::path destino;
        std::string fondo;
    };
    // For a/copia.json the image is below the new folder, and the path becomes "img/fondo.png".
    // From b/ it could only be reached by going up, so the path is written absolute and without
    // any "..".
    const Caso casos[] = {
        {tmp / "a" / "copia.json", "img/fondo.png"},
        {tmp / "b" / "copia.json", cards::ruta_a_utf8(fs::absolute(tmp / "a" / "img" / "fondo.png").lexically_normal())},
    };
    // Both copies are made from the same window, so the second starts from the editor as the first
    // left it.
    for (const Caso& c : casos) {
        SCOPED_TRACE(cards::ruta_a_utf8(c.destino));
        dialogos.limpiar();
        dialogos.responder_ruta(cards::ruta_a_utf8(c.destino));
        pulsar("guardar_como_btn");
        const auto guardada = cards::leer_plantilla(c.destino);
        EXPECT_EQ(guardada["fondo"], c.fondo);
        EXPECT_EQ(guardada["reverso"]["fondo"], c.fondo);
        // Resolves the saved path from the new file, to confirm that it leads to an image that
        // exists and not just that the text is the one expected.
        EXPECT_FALSE(cards::fondo_falta(guardada["fondo"].get<std::string>(), c.destino));
        // Asks about the label in relation to the editor, so the answer does not depend on whether
        // the editor itself is on the screen.
        EXPECT_FALSE(hijo<QLabel>("fondo_no_encontrado_label")->isVisibleTo(ventana));
        EXPECT_FALSE(editor::cambios_sin_guardar(ventana));
    }
    // The original is not touched.
    EXPECT_EQ(cards::leer_plantilla(ruta)["fondo"], "../img/fondo.png");
    EXPECT_EQ(cards::leer_plantilla(ruta)["reverso"]["fondo"], "../img/fondo.png");
}

