// The editor's document on its own: values, history, saved state and the
// notice its widgets follow. No window is built.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "documento_plantilla.h"
#include "vista_previa.h"

namespace {

using editor::CambioDocumento;
using editor::CaraPlantilla;
using editor::DocumentoPlantilla;
using editor::Lado;
using editor::ValoresPlantilla;

ValoresPlantilla con_ancho(const char* ancho) {
    ValoresPlantilla v;
    v.ancho = QString::fromUtf8(ancho);
    return v;
}

void escribir_ancho(DocumentoPlantilla& doc, const char* ancho) {
    doc.editar([ancho](ValoresPlantilla& v) { v.ancho = QString::fromUtf8(ancho); });
}

// Typed values, committed steps, undo and redo, and the saved state: what
// "Cambios sin guardar" and the undo buttons are built on.
TEST(DocumentoPlantilla, PasosDeshacerRehacerYEstadoGuardado) {
    DocumentoPlantilla doc;
    doc.cargar(QStringLiteral("EA4XYZ"), con_ancho("140"), QStringLiteral("a.json"));
    EXPECT_FALSE(doc.hay_cambios());
    EXPECT_FALSE(doc.puede_deshacer());

    // Typing is pending until committed; committing the same values is no step.
    escribir_ancho(doc, "150");
    EXPECT_TRUE(doc.pendiente());
    EXPECT_TRUE(doc.hay_cambios());
    EXPECT_TRUE(doc.confirmar());
    EXPECT_FALSE(doc.confirmar());
    EXPECT_FALSE(doc.pendiente());
    escribir_ancho(doc, "160");
    doc.confirmar();

    doc.deshacer();
    EXPECT_EQ(doc.valores().ancho, QStringLiteral("150"));
    doc.deshacer();
    EXPECT_EQ(doc.valores().ancho, QStringLiteral("140"));
    EXPECT_FALSE(doc.hay_cambios());  // back at the loaded step
    doc.rehacer();
    EXPECT_EQ(doc.valores().ancho, QStringLiteral("150"));
    EXPECT_TRUE(doc.puede_rehacer());

    // Saving here makes this step the saved one; a new step after an undo
    // drops the redo, and the saved step with it once it is gone.
    doc.guardado_en(QStringLiteral("b.json"));
    EXPECT_EQ(doc.ruta(), QStringLiteral("b.json"));
    EXPECT_FALSE(doc.hay_cambios());
    doc.deshacer();
    EXPECT_TRUE(doc.hay_cambios());
    escribir_ancho(doc, "170");
    doc.confirmar();
    EXPECT_FALSE(doc.puede_rehacer());
    doc.deshacer();
    EXPECT_EQ(doc.valores().ancho, QStringLiteral("140"));
    EXPECT_TRUE(doc.hay_cambios());  // the saved "150" can no longer be reached

    // Saving commits what is pending, and a background renamed for the new
    // folder is the same image: no change.
    escribir_ancho(doc, "180");
    doc.guardado_en(QStringLiteral("c/d.json"), QStringLiteral("fondo.png"));
    EXPECT_FALSE(doc.hay_cambios());
    EXPECT_EQ(doc.valores().anverso.fondo, QStringLiteral("fondo.png"));
    doc.deshacer();
    EXPECT_EQ(doc.valores().ancho, QStringLiteral("140"));
}

// Whoever shows the document is told what changed, after the change.
TEST(DocumentoPlantilla, AvisaDeCadaCambio) {
    DocumentoPlantilla doc;
    std::vector<CambioDocumento> avisos;
    std::vector<QString> anchos_vistos;
    doc.observar([&](CambioDocumento c) {
        avisos.push_back(c);
        anchos_vistos.push_back(doc.valores().ancho);
    });

    doc.cargar(QStringLiteral("N"), con_ancho("90"), QString());
    EXPECT_EQ(avisos, (std::vector{CambioDocumento::restaurado, CambioDocumento::historial, CambioDocumento::archivo}));
    EXPECT_EQ(anchos_vistos.front(), QStringLiteral("90"));

    avisos.clear();
    escribir_ancho(doc, "100");
    doc.confirmar();
    doc.fijar_nombre(QStringLiteral("N"));  // the same name: nothing to tell
    doc.fijar_nombre(QStringLiteral("M"));
    doc.deshacer();
    EXPECT_EQ(avisos, (std::vector{CambioDocumento::valores, CambioDocumento::historial, CambioDocumento::archivo,
                                   CambioDocumento::restaurado, CambioDocumento::historial}));
    EXPECT_EQ(anchos_vistos.back(), QStringLiteral("90"));
    EXPECT_EQ(doc.nombre(), QStringLiteral("M"));  // the name is not part of the history
}

// The side shown does not belong to the template; the one history covers both
// sides, and undoing or redoing a step made on the side not shown shows it
// first. A step of the shared values leaves the side as it is.
TEST(DocumentoPlantilla, UnaHistoriaParaLosDosLados) {
    DocumentoPlantilla doc;
    doc.cargar(QStringLiteral("N"), con_ancho("140"), QString());
    std::vector<CambioDocumento> avisos;
    std::vector<QString> fondos_vistos;  // the back's background when each notice came
    doc.observar([&](CambioDocumento c) {
        avisos.push_back(c);
        fondos_vistos.push_back(doc.valores().reverso.fondo);
    });

    doc.mostrar_lado(Lado::reverso);
    doc.mostrar_lado(Lado::reverso);  // already shown: nothing to tell
    EXPECT_EQ(avisos, std::vector{CambioDocumento::lado});
    EXPECT_FALSE(doc.hay_cambios());
    EXPECT_FALSE(doc.valores().tiene_reverso());

    doc.editar_cara([](CaraPlantilla& c) { c.fondo = QStringLiteral("reverso.png"); });
    doc.confirmar();
    EXPECT_EQ(doc.cara().fondo, QStringLiteral("reverso.png"));
    EXPECT_EQ(doc.valores().anverso.fondo, QString());
    EXPECT_TRUE(doc.valores().tiene_reverso());
    escribir_ancho(doc, "90");
    doc.confirmar();
    doc.mostrar_lado(Lado::anverso);

    avisos.clear();
    fondos_vistos.clear();
    doc.deshacer();  // the width: both sides share it
    EXPECT_EQ(doc.lado(), Lado::anverso);
    EXPECT_EQ(avisos, (std::vector{CambioDocumento::restaurado, CambioDocumento::historial}));
    avisos.clear();
    fondos_vistos.clear();
    doc.deshacer();  // the back's background: the back is shown, its values already back
    EXPECT_EQ(doc.lado(), Lado::reverso);
    EXPECT_EQ(avisos, (std::vector{CambioDocumento::lado, CambioDocumento::restaurado, CambioDocumento::historial}));
    EXPECT_EQ(fondos_vistos.front(), QString());
    EXPECT_FALSE(doc.valores().tiene_reverso());
    EXPECT_FALSE(doc.hay_cambios());

    doc.mostrar_lado(Lado::anverso);
    doc.rehacer();
    EXPECT_EQ(doc.lado(), Lado::reverso);
    EXPECT_EQ(doc.cara().fondo, QStringLiteral("reverso.png"));

    // A save from another folder renames both backgrounds: no change.
    doc.guardado_en(QStringLiteral("c/d.json"), QStringLiteral("a.png"), QStringLiteral("r.png"));
    EXPECT_EQ(doc.valores().anverso.fondo, QStringLiteral("a.png"));
    EXPECT_EQ(doc.valores().reverso.fondo, QStringLiteral("r.png"));
    EXPECT_FALSE(doc.hay_cambios());

    // A loaded template shows its front.
    avisos.clear();
    doc.cargar(QStringLiteral("M"), con_ancho("100"), QString());
    EXPECT_EQ(doc.lado(), Lado::anverso);
    EXPECT_EQ(avisos, (std::vector{CambioDocumento::lado, CambioDocumento::restaurado, CambioDocumento::historial,
                                   CambioDocumento::archivo}));
}

// The boxes hold text; the document says what it stands for, as the
// previews and Save read it.
TEST(DocumentoPlantilla, LecturasConTipo) {
    struct Caso {
        const char* ancho;
        std::optional<double> mm;
    };
    for (const Caso& c : {Caso{"", 210.0}, Caso{"90,5", 90.5}, Caso{" 100 ", 100.0}, Caso{"abc", std::nullopt}}) {
        DocumentoPlantilla doc;
        escribir_ancho(doc, c.ancho);
        EXPECT_EQ(doc.ancho_mm(), c.mm) << c.ancho;
    }
    DocumentoPlantilla doc;
    EXPECT_EQ(doc.alto_mm(), 148.0);
    EXPECT_EQ(doc.grupo(), 1);
    EXPECT_DOUBLE_EQ(doc.espaciado_mm(), 7.0);
    doc.editar([](ValoresPlantilla& v) {
        v.grupo = QStringLiteral("2,9");
        v.espaciado = QStringLiteral("x");
    });
    EXPECT_EQ(doc.grupo(), 2);
    try {
        doc.espaciado_mm();
        ADD_FAILURE() << "a spacing that is no number";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("Espaciado QSO (mm)"), std::string::npos) << e.what();
    }

    struct CasoPosicion {
        bool etiquetas;
        const char* posicion;
        cards::PosicionEtiqueta esperada;
    };
    for (const auto& c : {CasoPosicion{false, "arriba", cards::PosicionEtiqueta::ninguna},
                          CasoPosicion{true, "arriba", cards::PosicionEtiqueta::arriba},
                          CasoPosicion{true, "izquierda", cards::PosicionEtiqueta::izquierda},
                          CasoPosicion{true, "abajo", cards::PosicionEtiqueta::ninguna}}) {
        doc.editar([&](ValoresPlantilla& v) {
            v.etiquetas = c.etiquetas;
            v.posicion = QString::fromUtf8(c.posicion);
        });
        EXPECT_EQ(doc.posicion_etiquetas(), c.esperada) << c.posicion;
    }

    // What the previews and Save read is the document.
    doc.fijar_nombre(QStringLiteral("EA1"));
    const editor::DatosVista d = doc.datos_vista();
    EXPECT_EQ(d.nombre, QStringLiteral("EA1"));
    EXPECT_EQ(d.leer_grupo(), 2);
    EXPECT_EQ(d.campos, &doc.valores().anverso.campos);
    EXPECT_EQ(d.qsos, nullptr);
}

}  // namespace
