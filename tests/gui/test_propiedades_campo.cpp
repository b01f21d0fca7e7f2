// "Propiedades del campo": the entry ⇄ form conversion, which options each
// field shows, the way in from the field table, one undo step per "Aceptar",
// wrong values refused in the dialog, and templates saved as they were.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include <functional>
#include <string>
#include <vector>

#include "dialogo_propiedades_campo.h"
#include "editor_prueba.h"
#include "estado_editor.h"
#include "plantilla/plantilla.h"

using editor::CampoEntrada;
using editor::FormularioCampo;
using pruebas::procesar;

namespace {

// Tests the properties of a template field at two levels. The first tests call the conversion
// directly: formulario_de_entrada turns a JSON entry into the texts and flags of a form, the test
// edits the form, and entrada_de_formulario builds the new entry from the old one plus the form,
// or throws a message for a wrong value. The Propiedades fixture then works the real dialog with
// clicks and keys, and looks at the document's entry, the undo state, the field table and the
// saved file. Entries are mostly compared as dump() text, so member order and number form count
// too.
constexpr int COL_X = 1;

CampoEntrada json(const std::string& texto) { return cards::parsear_plantilla(texto); }

// A field entry as the editor makes it, with `extra` members after size.
CampoEntrada campo(const std::string& nombre, const std::string& extra = "") {
    // `extra` is raw JSON without braces. For example, campo("FREQ", "\"decimales\": 3") ends in
    // "size": 10, "decimales": 3}, and an empty `extra` adds no comma, which would make the JSON
    // invalid.
    return json(R"({"nombre": ")" + nombre + R"(", "x_mm": 10.0, "y_mm": 10.0, "font": "Helvetica", "size": 10)" +
                   (extra.empty() ? "" : ", " + extra) + "}");
}

// Each option set and cleared through the form. The JSON text is compared,
// so that numbers are numbers of the right kind and flags are true.
TEST(EntradaYFormulario, CadaOpcionPuestaYQuitada) {
    // antes is read into a form, cambio edits that form, and despues is the entry expected back.
    // As texts are compared, the members in despues have to be listed in the order in which the
    // conversion writes them.
    struct Caso {
        const char* nombre;
        CampoEntrada antes;
        std::function<void(FormularioCampo&)> cambio;
        CampoEntrada despues;
    };
    const std::vector<Caso> casos{
        {"mayúsculas", campo("CALL"), [](FormularioCampo& f) { f.mayusculas = true; },
         campo("CALL", R"("mayusculas": true)")},
        {"sin mayúsculas", campo("CALL", R"("mayusculas": true)"), [](FormularioCampo& f) { f.mayusculas = false; },
         campo("CALL")},
        {"cero tachado", campo("CALL"), [](FormularioCampo& f) { f.cero_tachado = true; },
         campo("CALL", R"("cero_tachado": true)")},
        {"sin cero tachado", campo("CALL", R"("cero_tachado": true)"),
         [](FormularioCampo& f) { f.cero_tachado = false; }, campo("CALL")},
        {"una vez", campo("BAND"), [](FormularioCampo& f) { f.una_vez = true; },
         campo("BAND", R"("una_vez": true)")},
        {"sin una vez", campo("BAND", R"("una_vez": true)"), [](FormularioCampo& f) { f.una_vez = false; },
         campo("BAND")},
        {"ancho máximo con coma", campo("QSLMSG"), [](FormularioCampo& f) { f.ancho_max_mm = QStringLiteral("40,5"); },
         campo("QSLMSG", R"("ancho_max_mm": 40.5)")},
        {"ancho y tamaño mínimo enteros", campo("QSLMSG"),
         [](FormularioCampo& f) {
             // Whole numbers typed for widths and sizes are written as decimals: "40" becomes 40.0
             // and "7" becomes 7.0. The count in decimales, further down, stays an integer: "3"
             // becomes 3.
             f.ancho_max_mm = QStringLiteral("40");
             f.tamano_min = QStringLiteral("7");
         },
         campo("QSLMSG", R"("ancho_max_mm": 40.0, "size_min": 7.0)")},
        {"sin ancho se va el tamaño mínimo", campo("QSLMSG", R"("ancho_max_mm": 40.0, "size_min": 7.0)"),
         [](FormularioCampo& f) { f.ancho_max_mm.clear(); }, campo("QSLMSG")},
        {"sin tamaño mínimo", campo("QSLMSG", R"("ancho_max_mm": 40.0, "size_min": 7.0)"),
         [](FormularioCampo& f) { f.tamano_min = QStringLiteral(" "); }, campo("QSLMSG", R"("ancho_max_mm": 40.0)")},
        {"varias líneas e interlineado", campo("QSLMSG"),
         [](FormularioCampo& f) {
             // The spacing is kept only together with multilinea; the next case clears the flag
             // and expects interlineado_mm to go with it.
             f.multilinea = true;
             f.interlineado_mm = QStringLiteral("4");
         },
         campo("QSLMSG", R"("multilinea": true, "interlineado_mm": 4.0)")},
        {"sin varias líneas se va el interlineado", campo("QSLMSG", R"("multilinea": true, "interlineado_mm": 4.0)"),
         [](FormularioCampo& f) { f.multilinea = false; }, campo("QSLMSG")},
        {"formato de fecha", campo("QSO_DATE"), [](FormularioCampo& f) { f.formato = QStringLiteral("DD-MMM-AAAA"); },
         campo("QSO_DATE", R"("formato": "DD-MMM-AAAA")")},
        {"sin formato de fecha", campo("QSO_DATE", R"("formato": "AAAAMMDD")"),
         [](FormularioCampo& f) { f.formato.clear(); }, campo("QSO_DATE")},
        {"el formato por defecto no se escribe", campo("QSO_DATE", R"("formato": "AAAAMMDD")"),
         [](FormularioCampo& f) { f.formato = QStringLiteral("DD/MM/AAAA"); }, campo("QSO_DATE")},
        {"otra fecha no tiene ese defecto", campo("QSLSDATE"),
         [](FormularioCampo& f) { f.formato = QStringLiteral("DD/MM/AAAA"); },
         campo("QSLSDATE", R"("formato": "DD/MM/AAAA")")},
        {"formato de hora", campo("TIME_OFF"), [](FormularioCampo& f) { f.formato = QStringLiteral("HHMM"); },
         campo("TIME_OFF", R"("formato": "HHMM")")},
        {"submodo", campo("MODE"), [](FormularioCampo& f) { f.formato = QStringLiteral("submodo"); },
         campo("MODE", R"("formato": "submodo")")},
        {"sin submodo", campo("MODE", R"("formato": "submodo")"), [](FormularioCampo& f) { f.formato.clear(); },
         campo("MODE")},
        {"decimales", campo("FREQ"), [](FormularioCampo& f) { f.decimales = QStringLiteral("3"); },
         campo("FREQ", R"("decimales": 3)")},
        {"cero decimales", campo("FREQ"), [](FormularioCampo& f) { f.decimales = QStringLiteral("0"); },
         campo("FREQ", R"("decimales": 0)")},
        {"sin decimales", campo("FREQ", R"("decimales": 3)"), [](FormularioCampo& f) { f.decimales.clear(); },
         campo("FREQ")},
        {"varias a la vez, en el orden de siempre", campo("COMMENT"),
         [](FormularioCampo& f) {
             // The expected entry lists mayusculas, ancho_max_mm and multilinea, whatever the
             // order of these assignments: the order is the conversion's own.
             f.multilinea = true;
             f.ancho_max_mm = QStringLiteral("60");
             f.mayusculas = true;
         },
         campo("COMMENT", R"("mayusculas": true, "ancho_max_mm": 60.0, "multilinea": true)")},
        // The QR code's defaults are never written.
        {"QR sin cambios", campo("QR"), [](FormularioCampo&) {}, campo("QR")},
        {"QR con sus valores", campo("QR"),
         [](FormularioCampo& f) {
             // All three values differ from the defaults (the six-variable text, 20 and M), so all
             // three are written.
             f.contenido = QStringLiteral("{CALL} {BAND}");
             f.lado_mm = QStringLiteral("25");
             f.correccion = QStringLiteral("H");
         },
         campo("QR", R"("contenido": "{CALL} {BAND}", "lado_mm": 25.0, "correccion": "H")")},
        {"QR vuelto a los valores por defecto",
         campo("QR", R"("contenido": "{CALL}", "lado_mm": 25.0, "correccion": "H")"),
         [](FormularioCampo& f) {
             // Each value set here equals its default, so its member is removed from the entry.
             // The side is compared as a number: the text "20.0" counts as the default 20.
             f.contenido = QStringLiteral("{CALL} {QSO_DATE} {TIME_ON} {BAND} {MODE} {RST_SENT}");
             f.lado_mm = QStringLiteral("20.0");
             f.correccion = QStringLiteral("M");
         },
         campo("QR")},
        {"QR con el contenido vacío", campo("QR", R"("contenido": "{CALL}")"),
         [](FormularioCampo& f) { f.contenido.clear(); }, campo("QR")},
        // Members the form shows as the file has them stay as they are.
        {"sin tocar, las formas del archivo", campo("FREQ", R"("mayusculas": 1, "ancho_max_mm": 30, "decimales": "2")"),
         [](FormularioCampo&) {}, campo("FREQ", R"("mayusculas": 1, "ancho_max_mm": 30, "decimales": "2")")},
        {"QR sin tocar, las formas del archivo", campo("QR", R"("lado_mm": 20, "correccion": "M")"),
         [](FormularioCampo&) {}, campo("QR", R"("lado_mm": 20, "correccion": "M")")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        FormularioCampo f = editor::formulario_de_entrada(c.antes);
        c.cambio(f);
        // The old entry goes in along with the form, so that members the user did not touch can
        // keep the file's own form: 1 for a flag, 30 without decimals, or "2" as a string.
        const CampoEntrada nueva = editor::entrada_de_formulario(c.antes, f);
        EXPECT_EQ(nueva.dump(), c.despues.dump());
        // Read back and accepted as it is, it stays.
        EXPECT_EQ(editor::entrada_de_formulario(nueva, editor::formulario_de_entrada(nueva)).dump(), nueva.dump());
    }
}

// Reading an entry gives texts for the boxes. A member that is absent reads as an empty text or an
// unset flag, except in the QR code, where defaults fill the gaps.
TEST(EntradaYFormulario, ElFormularioDeUnaEntrada) {
    const FormularioCampo f = editor::formulario_de_entrada(
        campo("QSO_DATE", R"("formato": "DD/MM/AAAA", "mayusculas": true, "ancho_max_mm": 30.0, "size_min": 6)"));
    EXPECT_EQ(f.formato, QString());  // the default one
    EXPECT_TRUE(f.mayusculas);
    EXPECT_FALSE(f.cero_tachado);
    // Numbers keep the form they have in the JSON: 30.0 reads "30.0", while the size_min of 6
    // below reads "6".
    EXPECT_EQ(f.ancho_max_mm, QStringLiteral("30.0"));
    EXPECT_EQ(f.tamano_min, QStringLiteral("6"));
    EXPECT_EQ(f.interlineado_mm, QString());

    // The QR code's defaults are filled in.
    const FormularioCampo qr = editor::formulario_de_entrada(campo("QR"));
    EXPECT_EQ(qr.contenido, QStringLiteral("{CALL} {QSO_DATE} {TIME_ON} {BAND} {MODE} {RST_SENT}"));
    EXPECT_EQ(qr.lado_mm, QStringLiteral("20"));
    EXPECT_EQ(qr.correccion, QStringLiteral("M"));
}

// Wrong values are found on the way back from form to entry, and the whole message is compared. It
// names the member by its path in the template, with the field name as the entry writes it: "call"
// gives 'campos.call.ancho_max_mm'.
TEST(EntradaYFormulario, ValoresErroneosConElMensajeDelLector) {
    struct Caso {
        const char* nombre;
        CampoEntrada antes;
        std::function<void(FormularioCampo&)> cambio;
        std::string mensaje;
    };
    // There are two kinds of refusal. Text that is no number fails first and is reported with the
    // box's label, 'Ancho máximo (mm)'. Text that parses is then checked as a value and reported
    // with the member's path and the converted number: "-3" is shown as -3.0.
    const std::vector<Caso> casos{
        {"ancho 0", campo("CALL"), [](FormularioCampo& f) { f.ancho_max_mm = QStringLiteral("0"); },
         "El valor de 'campos.CALL.ancho_max_mm' debe ser un número mayor que 0: 0.0."},
        {"ancho negativo", campo("call"), [](FormularioCampo& f) { f.ancho_max_mm = QStringLiteral("-3"); },
         "El valor de 'campos.call.ancho_max_mm' debe ser un número mayor que 0: -3.0."},
        {"ancho que no es un número", campo("CALL"), [](FormularioCampo& f) { f.ancho_max_mm = QStringLiteral("ancho"); },
         "No es un número decimal válido en 'Ancho máximo (mm)': 'ancho'"},
        {"tamaño mínimo 0", campo("CALL"),
         [](FormularioCampo& f) {
             // A valid width is needed for the minimum size to be looked at: without a width,
             // size_min is simply dropped, and the 0 would go unnoticed.
             f.ancho_max_mm = QStringLiteral("30");
             f.tamano_min = QStringLiteral("0");
         },
         "El valor de 'campos.CALL.size_min' debe ser un número mayor que 0: 0.0."},
        {"interlineado 0", campo("COMMENT"),
         [](FormularioCampo& f) {
             // Likewise, the spacing is looked at only when multilinea is set.
             f.multilinea = true;
             f.interlineado_mm = QStringLiteral("0");
         },
         "El valor de 'campos.COMMENT.interlineado_mm' debe ser un número mayor que 0: 0.0."},
        {"formato ajeno a la clase", campo("QSO_DATE"), [](FormularioCampo& f) { f.formato = QStringLiteral("HHMM"); },
         "El valor de 'campos.QSO_DATE.formato' no es un formato de fecha: \"HHMM\" (formatos: DD/MM/AAAA, "
         "AAAA-MM-DD, DD-MMM-AAAA, MM/DD/AAAA, DD.MM.AAAA, AAAAMMDD)."},
        {"formato de un archivo en un campo que no tiene", campo("CALL", R"("formato": "X")"),
         [](FormularioCampo&) {}, "El campo 'CALL' no admite 'formato': solo las fechas, las horas y MODE."},
        {"decimales de más en el archivo", campo("FREQ", R"("decimales": 12)"), [](FormularioCampo&) {},
         "El valor de 'campos.FREQ.decimales' debe ser un número entero de 0 a 9: 12."},
        {"lado del QR 0", campo("QR"), [](FormularioCampo& f) { f.lado_mm = QStringLiteral("0"); },
         "El valor de 'campos.QR.lado_mm' debe ser un número mayor que 0: 0.0."},
        {"corrección del QR", campo("QR"), [](FormularioCampo& f) { f.correccion = QStringLiteral("X"); },
         "El valor de 'campos.QR.correccion' debe ser L, M, Q o H: \"X\"."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Reading has to accept entries with wrong members, such as decimales 12 or a formato in
        // CALL. They pass into the form as they are, so that the dialog can open on them, and are
        // refused only in the conversion below.
        FormularioCampo f = editor::formulario_de_entrada(c.antes);
        c.cambio(f);
        // The lambda throws the new entry away, so the text compared is that of the error raised
        // by the conversion.
        EXPECT_EQ(pruebas::mensaje_de([&] { editor::entrada_de_formulario(c.antes, f); }), c.mensaje);
    }
    // A format the field does not take can be cleared.
    FormularioCampo f = editor::formulario_de_entrada(campo("CALL", R"("formato": "X")"));
    f.formato.clear();
    EXPECT_EQ(editor::entrada_de_formulario(campo("CALL", R"("formato": "X")"), f).dump(), campo("CALL").dump());
}

TEST(PartesDelDialogo, SegunElCampo) {
    struct Caso {
        const char* nombre;
        CampoEntrada entrada;
        // Which parts the dialog should show for the entry. texto is false only for the QR code,
        // and una_vez, compared with siempre_una_vez, is true only for CALL and QSL_VIA.
        bool formato, decimales, texto, qr, una_vez;
    };
    // "qsl_via" and "qr" are in lower case, so field names have to be matched without regard to
    // case. MI_CAMPO gets the decimals part because its entry already carries decimales, so a
    // value from a file stays within reach.
    const std::vector<Caso> casos{
        {"CALL", campo("CALL"), false, false, true, false, true},
        {"QSL_VIA", campo("qsl_via"), false, false, true, false, true},
        {"QSO_DATE", campo("QSO_DATE"), true, false, true, false, false},
        {"TIME_ON", campo("TIME_ON"), true, false, true, false, false},
        {"MODE", campo("MODE"), true, false, true, false, false},
        {"FREQ", campo("FREQ"), false, true, true, false, false},
        {"PSE_TNX", campo("PSE_TNX"), false, false, true, false, false},
        {"QR", campo("qr"), false, false, false, true, false},
        {"decimales de un archivo", campo("MI_CAMPO", R"("decimales": 1)"), false, true, true, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const editor::PartesPropiedades p = editor::partes_propiedades(c.entrada);
        EXPECT_EQ(p.formato, c.formato);
        EXPECT_EQ(p.decimales, c.decimales);
        EXPECT_EQ(p.texto, c.texto);
        EXPECT_EQ(p.qr, c.qr);
        EXPECT_EQ(p.siempre_una_vez, c.una_vez);
    }

    using E = editor::EleccionPropiedad;
    // The first text of each pair is the value for formato, the second what the user reads. An
    // empty first text stands for the default, for which no formato member is written.
    EXPECT_EQ(editor::formatos_ofrecidos(QStringLiteral("QSO_DATE")),
              (std::vector<E>{{"", "DD/MM/AAAA (por defecto)"}, {"AAAA-MM-DD", "AAAA-MM-DD"},
                              {"DD-MMM-AAAA", "DD-MMM-AAAA"}, {"MM/DD/AAAA", "MM/DD/AAAA"},
                              {"DD.MM.AAAA", "DD.MM.AAAA"}, {"AAAAMMDD", "AAAAMMDD"}}));
    EXPECT_EQ(editor::formatos_ofrecidos(QStringLiteral("TIME_OFF")),
              (std::vector<E>{{"", "Como en el log"}, {"HH:MM", "HH:MM"}, {"HHMM", "HHMM"}, {"HH:MM:SS", "HH:MM:SS"}}));
    EXPECT_EQ(editor::formatos_ofrecidos(QStringLiteral("MODE")),
              (std::vector<E>{{"", "Modo (MODE)"}, {"submodo", "Submodo cuando lo haya (SUBMODE)"}}));
}

// The summary is the tooltip of the field's name in the table: one line for each option set, with
// no line break at the end, and an empty text when there is nothing to tell.
TEST(ResumenDeOpciones, UnaLineaPorOpcion) {
    EXPECT_EQ(editor::resumen_opciones(campo("CALL")), QString());
    // A flag stored as false counts the same as an absent one.
    EXPECT_EQ(editor::resumen_opciones(campo("CALL", R"("mayusculas": false)")), QString());
    EXPECT_EQ(editor::resumen_opciones(
                  campo("QSO_DATE", R"("formato": "DD-MMM-AAAA", "mayusculas": true, "ancho_max_mm": 40.0)")),
              QStringLiteral("Formato: DD-MMM-AAAA\nMayúsculas\nAncho máximo: 40.0 mm"));
    EXPECT_EQ(editor::resumen_opciones(campo("QR", R"("lado_mm": 25.0, "correccion": "H")")),
              QStringLiteral("Lado: 25.0 mm\nCorrección: H"));
}

// Works the dialog inside the real editor window. No pointer to the dialog is kept: each helper
// looks it up again, so that after closing it they give null instead of a dangling pointer.
class Propiedades : public pruebas::EditorPrueba {
protected:
    void SetUp() override {
        EditorPrueba::SetUp();
        activar();
    }

    // Wraps `campos` in a 100 x 60 mm template, loads it and checks that loading ended with an
    // info message. That message is then cleared, so tests can expect zero dialogs afterwards.
    // Fields without font or size come out of the load with Helvetica and 10.
    std::filesystem::path cargar_campos(const std::string& campos) {
        const auto ruta = escribir_plantilla("p.json", R"({"nombre": "P", "tamaño_mm": [100, 60], "campos": )" +
                                                             campos + "}");
        cargar(ruta);
        EXPECT_EQ(dialogos.mostrados().back().tipo, "info");
        dialogos.limpiar();
        return ruta;
    }

    editor::DocumentoPlantilla& documento() { return editor::estado_de(ventana)->documento; }
    // The reference points into the document's current values, so a test that compares before and
    // after an edit has to take a copy first, as the `antes` variables do. An index out of range
    // throws in at().
    const CampoEntrada& entrada_de(std::size_t i) { return documento().valores().anverso.campos.at(i); }

    // The open dialog, if any; closed ones go at the next procesar().
    QDialog* dialogo() {
        for (auto* d : ventana->findChildren<QDialog*>(QStringLiteral("dialogo_propiedades_campo")))
            if (d->isVisible()) return d;
        return nullptr;
    }
    template <typename T>
    T* en_dialogo(const char* nombre) {
        // Null both when no dialog is open and when the open one lacks the widget. A test that
        // expects a part to be absent therefore has to make sure first that the dialog is open.
        return dialogo() ? dialogo()->findChild<T*>(QLatin1String(nombre)) : nullptr;
    }
    void pulsar_en_dialogo(const char* boton) {
        auto* b = en_dialogo<QPushButton>(boton);
        ASSERT_TRUE(b) << boton;
        QTest::mouseClick(b, Qt::LeftButton);
        // Lets pending events run, so that a dialog closed by the click is gone before the test
        // looks again.
        procesar();
    }
    // Opens the dialog of row `fila` from the button.
    void abrir_desde_boton(int fila) {
        // The click selects the row; the button is enabled only with a selected row and opens the
        // dialog for that one.
        clic_celda(fila, 0);
        ASSERT_TRUE(hijo<QPushButton>("propiedades_campo_btn")->isEnabled());
        pulsar("propiedades_campo_btn");
        ASSERT_TRUE(dialogo());
    }
    // A press, then the double click, as a mouse gives them.
    void doble_clic(int fila, int columna) {
        QTest::mouseClick(tabla()->viewport(), Qt::LeftButton, {}, celda(fila, columna).center());
        QTest::mouseDClick(tabla()->viewport(), Qt::LeftButton, {}, celda(fila, columna).center());
        procesar();
    }
    void elegir(const char* combo, const QString& valor) {
        auto* c = en_dialogo<QComboBox>(combo);
        ASSERT_TRUE(c) << combo;
        // Looks for the stored value, not the label, so an entry such as "" with the label
        // "DD/MM/AAAA (por defecto)" could be chosen too. findData() gives -1 for a value that is
        // not offered, which the check below reports.
        const int i = c->findData(valor);
        ASSERT_GE(i, 0) << valor.toStdString();
        c->setCurrentIndex(i);
    }
};

// The button has to follow the selection however it changes: by adding a row, by clicking one, by
// the row's "✖" cell, and by choosing a field on the card.
TEST_F(Propiedades, ElBotonSigueALaFilaElegida) {
    auto* boton = hijo<QPushButton>("propiedades_campo_btn");
    EXPECT_EQ(boton->text(), QStringLiteral("Propiedades…"));
    EXPECT_EQ(boton->property("rol").toString(), QStringLiteral("secondary"));
    EXPECT_FALSE(boton->isEnabled());
    // In the add row, after the add button and the row's free space.
    auto* rejilla = qobject_cast<QGridLayout*>(boton->parentWidget()->layout());
    ASSERT_TRUE(rejilla);
    int f = -1, c = -1, fs = -1, cs = -1;
    rejilla->getItemPosition(rejilla->indexOf(boton), &f, &c, &fs, &cs);
    EXPECT_EQ(std::vector({f, c}), std::vector({0, 4}));
    EXPECT_EQ(rejilla->itemAtPosition(0, 2)->widget(), hijo<QPushButton>("anadir_campo_btn"));

    anadir(QStringLiteral("CALL"));  // the new row is selected
    EXPECT_TRUE(boton->isEnabled());
    anadir(QStringLiteral("BAND"));
    clic_celda(0, 0);
    EXPECT_TRUE(boton->isEnabled());
    clic_celda(0, 5);  // "✖": no row is selected afterwards
    EXPECT_FALSE(boton->isEnabled());

    // A field chosen on the card selects its row without the table's signals.
    auto* e = editor::estado_de(ventana);
    // The selection is stored first and announced afterwards through the callback, without a click
    // on the table. The second member is the field's index written as text.
    e->seleccion = editor::SeleccionLienzo{QStringLiteral("campo"), QStringLiteral("0")};
    e->al_seleccionar();
    EXPECT_TRUE(boton->isEnabled());
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

// Changes three options of a date field in one visit to the dialog, then follows them into the
// entry, the tooltip, the unsaved mark, undo and redo.
TEST_F(Propiedades, AceptarEsUnPasoQueDeshacerQuita) {
    cargar_campos(R"({"CALL": {"x_mm": 1, "y_mm": 2}, "QSO_DATE": {"x_mm": 3, "y_mm": 4}})");
    // Both copies are taken before the dialog opens: the rows to show that the table's text stays,
    // the entry to compare with after undoing.
    const auto filas_antes = filas();
    const CampoEntrada antes = entrada_de(1);
    ASSERT_FALSE(editor::cambios_sin_guardar(ventana));

    abrir_desde_boton(1);
    EXPECT_EQ(dialogo()->windowTitle(), QStringLiteral("Propiedades del campo"));
    EXPECT_EQ(dialogo()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(en_dialogo<QLabel>("campo_label")->text(), QStringLiteral("Campo: QSO_DATE"));
    // A date: its formats, no decimals, no QR code.
    EXPECT_TRUE(en_dialogo<QComboBox>("formato_combo"));
    EXPECT_EQ(en_dialogo<QComboBox>("formato_combo")->currentText(), QStringLiteral("DD/MM/AAAA (por defecto)"));
    EXPECT_FALSE(en_dialogo<QComboBox>("decimales_combo"));
    EXPECT_FALSE(en_dialogo<QGroupBox>("qr_group"));
    EXPECT_TRUE(en_dialogo<QGroupBox>("valor_group"));
    EXPECT_TRUE(en_dialogo<QGroupBox>("ajuste_group"));
    for (const char* nombre : {"formato_combo", "mayusculas_check", "cero_tachado_check", "una_vez_check",
                               "ancho_max_entry", "tamano_min_entry", "multilinea_check", "interlineado_entry"}) {
        SCOPED_TRACE(nombre);
        ASSERT_TRUE(en_dialogo<QWidget>(nombre));
        EXPECT_FALSE(en_dialogo<QWidget>(nombre)->toolTip().isEmpty());
    }
    // The minimum size goes with a width, the spacing with lines.
    EXPECT_FALSE(en_dialogo<QLineEdit>("tamano_min_entry")->isEnabled());
    EXPECT_FALSE(en_dialogo<QLineEdit>("interlineado_entry")->isEnabled());
    EXPECT_FALSE(en_dialogo<QLabel>("error_label")->isVisible());

    elegir("formato_combo", QStringLiteral("DD-MMM-AAAA"));
    QTest::mouseClick(en_dialogo<QCheckBox>("mayusculas_check"), Qt::LeftButton);
    teclear(en_dialogo<QLineEdit>("ancho_max_entry"), QStringLiteral("40"));
    // The box follows the width as it is typed, before anything is accepted.
    EXPECT_TRUE(en_dialogo<QLineEdit>("tamano_min_entry")->isEnabled());
    pulsar_en_dialogo("aceptar_btn");
    EXPECT_EQ(dialogo(), nullptr);

    // x_mm and y_mm keep the integers of the loaded file, while the typed width "40" is written as
    // 40.0. The new members come after the existing ones.
    EXPECT_EQ(entrada_de(1).dump(),
              json(R"({"nombre": "QSO_DATE", "x_mm": 3, "y_mm": 4, "font": "Helvetica", "size": 10,
                          "formato": "DD-MMM-AAAA", "mayusculas": true, "ancho_max_mm": 40.0})")
                  .dump());
    EXPECT_TRUE(editor::cambios_sin_guardar(ventana));
    // The table's text stays; the name's tooltip tells the options.
    EXPECT_EQ(filas(), filas_antes);
    EXPECT_EQ(tabla()->topLevelItem(1)->toolTip(0),
              QStringLiteral("Formato: DD-MMM-AAAA\nMayúsculas\nAncho máximo: 40.0 mm"));
    EXPECT_EQ(tabla()->topLevelItem(0)->toolTip(0), QString());
    EXPECT_EQ(tabla()->selectedItems(), QList<QTreeWidgetItem*>{tabla()->topLevelItem(1)});

    // One step: one undo takes it all back, and nothing is left to undo.
    pulsar("deshacer_btn");
    // Format, capitals and width go back together. Loading left no step of its own, so nothing
    // remains to undo, and being back at the loaded state clears the unsaved mark too.
    EXPECT_EQ(entrada_de(1).dump(), antes.dump());
    EXPECT_FALSE(documento().puede_deshacer());
    EXPECT_FALSE(editor::cambios_sin_guardar(ventana));
    // The tooltip has to be renewed on undo as well as on accepting.
    EXPECT_EQ(tabla()->topLevelItem(1)->toolTip(0), QString());
    pulsar("rehacer_btn");
    EXPECT_EQ(entrada_de(1)["formato"], "DD-MMM-AAAA");
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

TEST_F(Propiedades, UnValorErroneoSeMuestraYNoSeGuarda) {
    cargar_campos(R"({"CALL": {"x_mm": 1, "y_mm": 2}})");
    const CampoEntrada antes = entrada_de(0);
    abrir_desde_boton(0);
    // CALL is always once per card: shown, not changeable.
    EXPECT_TRUE(en_dialogo<QCheckBox>("una_vez_check")->isChecked());
    // The box is checked although the entry has no una_vez member: its state comes from the
    // field's name, as siempre_una_vez gives it.
    EXPECT_FALSE(en_dialogo<QCheckBox>("una_vez_check")->isEnabled());
    EXPECT_FALSE(en_dialogo<QComboBox>("formato_combo"));

    teclear(en_dialogo<QLineEdit>("ancho_max_entry"), QStringLiteral("0"));
    pulsar_en_dialogo("aceptar_btn");
    // A refused value leaves the dialog open with the message inside it; the document is not
    // touched and no separate message box appears.
    ASSERT_TRUE(dialogo());
    auto* error = en_dialogo<QLabel>("error_label");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("El valor de 'campos.CALL.ancho_max_mm' debe ser un número mayor que 0: 0.0."));
    EXPECT_EQ(entrada_de(0).dump(), antes.dump());
    EXPECT_FALSE(editor::cambios_sin_guardar(ventana));

    // Put right, it is taken.
    teclear(en_dialogo<QLineEdit>("ancho_max_entry"), QStringLiteral("35,5"));
    pulsar_en_dialogo("aceptar_btn");
    EXPECT_EQ(dialogo(), nullptr);
    // The comma of "35,5" is read as the decimal mark, and the value is stored as a JSON number,
    // not as text.
    EXPECT_EQ(entrada_de(0)["ancho_max_mm"].dump(), "35.5");
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

// What is chosen in the dialog stays in its form until it is accepted. Cancelling after two
// changes therefore leaves the entry as it was, with no undo step and no unsaved mark.
TEST_F(Propiedades, CancelarNoCambiaNada) {
    cargar_campos(R"({"FREQ": {"x_mm": 1, "y_mm": 2}})");
    const CampoEntrada antes = entrada_de(0);
    abrir_desde_boton(0);
    EXPECT_TRUE(en_dialogo<QComboBox>("decimales_combo"));
    elegir("decimales_combo", QStringLiteral("2"));
    QTest::mouseClick(en_dialogo<QCheckBox>("cero_tachado_check"), Qt::LeftButton);
    pulsar_en_dialogo("cancelar_btn");
    EXPECT_EQ(dialogo(), nullptr);
    EXPECT_EQ(entrada_de(0).dump(), antes.dump());
    EXPECT_FALSE(editor::cambios_sin_guardar(ventana));
    EXPECT_FALSE(documento().puede_deshacer());
}

// Covers the other way into the dialog, with the QR code as the field, and checks that a double
// click on a number cell still opens the cell's editor.
TEST_F(Propiedades, DobleClicEnElNombreAbreElDialogo) {
    cargar_campos(R"({"CALL": {"x_mm": 1, "y_mm": 2}, "QR": {"x_mm": 3, "y_mm": 4}})");
    doble_clic(1, 0);
    ASSERT_TRUE(dialogo());
    EXPECT_EQ(en_dialogo<QLabel>("campo_label")->text(), QStringLiteral("Campo: QR (código QR)"));
    // The QR code: its own members only, with their defaults.
    EXPECT_FALSE(en_dialogo<QGroupBox>("valor_group"));
    EXPECT_FALSE(en_dialogo<QGroupBox>("ajuste_group"));
    EXPECT_EQ(en_dialogo<QLineEdit>("contenido_qr_entry")->text(),
              QStringLiteral("{CALL} {QSO_DATE} {TIME_ON} {BAND} {MODE} {RST_SENT}"));
    // The entry has no lado_mm: the box shows the default, and accepting it must not write it into
    // the entry.
    EXPECT_EQ(en_dialogo<QLineEdit>("lado_qr_entry")->text(), QStringLiteral("20"));
    EXPECT_EQ(en_dialogo<QComboBox>("correccion_qr_combo")->currentData().toString(), QStringLiteral("M"));

    // Accepted as it is: nothing written, no step.
    pulsar_en_dialogo("aceptar_btn");
    EXPECT_EQ(dialogo(), nullptr);
    // An accepted form that gives the same entry must not make an undo step, or the user would
    // have to undo a change that cannot be seen.
    EXPECT_FALSE(documento().puede_deshacer());
    EXPECT_FALSE(editor::cambios_sin_guardar(ventana));

    doble_clic(1, 0);
    ASSERT_TRUE(dialogo());
    teclear(en_dialogo<QLineEdit>("lado_qr_entry"), QStringLiteral("25"));
    elegir("correccion_qr_combo", QStringLiteral("H"));
    pulsar_en_dialogo("aceptar_btn");
    // Only the side and the correction level were changed, to values other than 20 and M, so they
    // are the only new members; the content still has its default and is left out.
    EXPECT_EQ(entrada_de(1).dump(),
              json(R"({"nombre": "QR", "x_mm": 3, "y_mm": 4, "font": "Helvetica", "size": 10,
                          "lado_mm": 25.0, "correccion": "H"})").dump());

    // A double click on a value cell edits the value, as before.
    doble_clic(0, COL_X);
    EXPECT_EQ(dialogo(), nullptr);
    EXPECT_TRUE(editor_celda());
    EXPECT_EQ(dialogos.cuantos(), 0u);
}

// The editor's save form of a template, from its members in order.
std::string forma_guardada(const std::string& json) { return cards::serializar_plantilla(cards::parsear_plantilla(json)); }

// Opening and accepting the dialog without a change must not alter a template, so a file already
// in the editor's form has to come out of a save with the same text.
TEST_F(Propiedades, PlantillasGuardadasComoEran) {
    // Written out with font, size and the general members, because the saved text is compared in
    // full: a member filled in while loading would show up as a difference.
    const std::string sin_opciones = forma_guardada(R"({"nombre": "P", "tamaño_mm": [100.0, 60.0], "fondo": "",
        "imprimir_etiquetas": false, "posicion_etiqueta": "arriba", "qso_group_size": 1, "qso_spacing_mm": 7.0,
        "campos": {"CALL": {"x_mm": 1.0, "y_mm": 2.0, "font": "Helvetica", "size": 10},
                   "QSO_DATE": {"x_mm": 3.0, "y_mm": 4.0, "font": "Helvetica", "size": 10}}})");
    // Has forms the dialog would not write for a new value, such as mayusculas 1 instead of true
    // and ancho_max_mm 30 instead of 30.0. If accepting an untouched form rewrote them, the
    // comparison below would fail.
    const std::string con_opciones = forma_guardada(R"({"nombre": "P", "tamaño_mm": [100.0, 60.0], "fondo": "",
        "imprimir_etiquetas": false, "posicion_etiqueta": "arriba", "qso_group_size": 1, "qso_spacing_mm": 7.0,
        "campos": {"CALL": {"x_mm": 1.0, "y_mm": 2.0, "font": "Helvetica", "size": 10, "mayusculas": 1,
                            "ancho_max_mm": 30, "size_min": 6.5},
                   "QSO_DATE": {"x_mm": 3.0, "y_mm": 4.0, "font": "Helvetica", "size": 10, "formato": "AAAAMMDD",
                                "multilinea": true, "interlineado_mm": 4.0},
                   "QR": {"x_mm": 5.0, "y_mm": 6.0, "font": "Helvetica", "size": 10, "contenido": "{CALL}",
                          "lado_mm": 18.0, "correccion": "Q"}}})");
    for (const std::string* original : {&sin_opciones, &con_opciones}) {
        SCOPED_TRACE(*original);
        const auto ruta = escribir_plantilla("guardada.json", *original);
        cargar(ruta);
        dialogos.limpiar();
        // Each row is opened twice, once to cancel and once to accept, so that both ways out are
        // tried on plain fields and on the QR code.
        for (int fila = 0; fila < tabla()->topLevelItemCount(); ++fila) {
            abrir_desde_boton(fila);
            pulsar_en_dialogo("cancelar_btn");
            abrir_desde_boton(fila);
            pulsar_en_dialogo("aceptar_btn");  // nothing changed: nothing written
            EXPECT_EQ(dialogo(), nullptr);
        }
        // Checked before saving, since the save would clear the mark and hide a change made by one
        // of the dialogs.
        EXPECT_FALSE(editor::cambios_sin_guardar(ventana));
        pulsar("guardar_btn");
        EXPECT_EQ(dialogos.unico().tipo, "info");
        // Compares the whole text, so a member that was added, reordered or written in another
        // number form makes the test fail.
        EXPECT_EQ(pruebas::leer_archivo(ruta), *original);
        // Removes the save message before the second template goes through the same steps under
        // the same file name.
        dialogos.limpiar();
    }
}

}  // namespace
