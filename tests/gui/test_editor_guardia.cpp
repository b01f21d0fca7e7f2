// The editor's event guard: a failing action is shown once through the
// dialogs and the window stays usable; a redraw that keeps failing is shown
// once until a redraw finishes.

#include <QCheckBox>

#include <stdexcept>

#include "editor_prueba.h"
#include "guardia_redibujo.h"
#include "plantilla/plantilla.h"

using pruebas::procesar;

namespace {

// One guard serves every call in this test, because what it remembers from one call decides
// whether the next failure is shown.
TEST(GuardiaRedibujo, UnFalloSeMuestraUnaVezHastaQueUnRedibujoTermina) {
    pruebas::DialogosGuion dialogos;
    editor::GuardiaRedibujo guardia;
    const auto falla = [] { throw std::runtime_error("roto"); };
    const auto va_bien = [] {};
    EXPECT_FALSE(guardia.intentar(&dialogos, "Actualizar la vista", falla));
    EXPECT_FALSE(guardia.intentar(&dialogos, "Actualizar la vista", falla));
    EXPECT_FALSE(guardia.intentar(&dialogos, "Actualizar la vista", falla));
    const auto d = dialogos.unico();
    EXPECT_EQ(d.tipo, "error");
    EXPECT_EQ(d.titulo, "Error inesperado");
    EXPECT_EQ(d.texto, "No se pudo completar: Actualizar la vista.\n\nroto");

    // A redraw that finishes returns true and ends the silence, so the same failure right after it
    // is shown again.
    EXPECT_TRUE(guardia.intentar(&dialogos, "Actualizar la vista", va_bien));
    EXPECT_FALSE(guardia.intentar(&dialogos, "Actualizar la vista", falla));
    // Two dialogs from four failures: the first of the opening three, and the one after the good
    // redraw.
    EXPECT_EQ(dialogos.cuantos(), 2u);
}

class GuardiaEditor : public pruebas::EditorPrueba {
public:
    // Left empty to skip the base fixture's setup: the test must put the failing `ruta_log` in the
    // context before it opens the window itself.
    void SetUp() override {}
};

TEST_F(GuardiaEditor, UnaAccionQueFallaMuestraUnErrorYLaVentanaSigue) {
    editor::ContextoEditor contexto;
    contexto.dialogos = &dialogos;
    contexto.plataforma = &plataforma;
    // The return type is spelled out because a body that only throws would deduce void.
    contexto.ruta_log = []() -> std::string { throw std::runtime_error("sin acceso al log"); };
    ventana = editor::abrir_editor(&raiz, contexto);

    auto* marca = hijo<QCheckBox>("vista_con_log_check");
    QTest::mouseClick(marca, Qt::LeftButton);
    procesar();
    const auto d = dialogos.unico();
    EXPECT_EQ(d.tipo, "error");
    EXPECT_EQ(d.titulo, "Error inesperado");
    EXPECT_EQ(d.texto, "No se pudo completar: Vista con el log.\n\nsin acceso al log");
    // The click ticked the box, so the failed action has to leave it unticked again.
    EXPECT_FALSE(marca->isChecked());

    // The window goes on: a template is made and saved.
    dialogos.limpiar();
    teclear(entrada("nombre_entry"), QStringLiteral("Sigue"));
    anadir(QStringLiteral("CALL"));
    pulsar("guardar_btn");
    EXPECT_EQ(dialogos.unico().tipo, "info");
    // The typed name gives the file name: "Sigue" is saved as Sigue.json.
    const auto guardada = cards::leer_plantilla(plantillas() / "Sigue.json");
    EXPECT_EQ(guardada["nombre"], "Sigue");
    EXPECT_FALSE(editor::cambios_sin_guardar(ventana));
}

}  // namespace
