// The main window with the real editor behind its button.

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "carpeta_temporal.h"
#include "dialogos_guion.h"
#include "editor_ventana.h"
#include "plataforma_guion.h"
#include "ventana_principal.h"

namespace {

// Opens two editors by pressing the main window's button twice, leaves an unsaved change in one,
// then closes the main window and expects a single question and the end of all three windows. The
// helper recognizes editors by their title among the application's top-level widgets, so a changed
// title would empty its list and stop the test at the size check. Scripted dialogs stand in for
// the user, and their answer has to be given before the close that asks for it.
QList<QWidget*> editores_abiertos() {
    QList<QWidget*> r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("Editor de Plantillas VELCARTA")) r.append(w);
    return r;
}

TEST(Integracion, EditorsOpenPerPressAndCloseWithTheMainWindowAskingForUnsavedChanges) {
    pruebas::CarpetaTemporal tmp;
    pruebas::DialogosGuion dialogos;
    pruebas::PlataformaGuion plataforma;
    plataforma.trabajo = tmp.ruta().generic_string();
    plataforma.temporal = tmp.ruta().generic_string();

    app::ContextoVentana contexto;
    contexto.dialogos = &dialogos;
    contexto.plataforma = &plataforma;
    contexto.recurso = [](const QString& relativo) {
        return QStringLiteral(VELCARTA_SOURCE_DIR) + QLatin1Char('/') + relativo;
    };
    contexto.generar_pdf_desde_paths = [](auto&&...) {};
    QPointer<QWidget> principal = app::crear_ventana_principal(contexto);
    principal->show();

    auto* boton = principal->findChild<QPushButton*>(QStringLiteral("editor_btn"));
    ASSERT_NE(boton, nullptr);
    QTest::mouseClick(boton, Qt::LeftButton);
    QTest::mouseClick(boton, Qt::LeftButton);
    const auto editores = editores_abiertos();
    ASSERT_EQ(editores.size(), 2);
    EXPECT_NE(editores[0], editores[1]);

    // Unsaved changes in one editor: closing the main window asks for that one
    // only, as its own close does; "no" discards them and everything closes.
    auto* etiquetas = editores[0]->findChild<QCheckBox*>(QStringLiteral("imprimir_etiquetas_check"));
    ASSERT_NE(etiquetas, nullptr);
    etiquetas->click();
    ASSERT_TRUE(editor::cambios_sin_guardar(editores[0]));

    // QPointer turns null when its widget is destroyed, so the end of each editor can be seen; the
    // plain pointers in the list would dangle.
    QPointer<QWidget> e0 = editores[0], e1 = editores[1];
    dialogos.responder(comun::Respuesta::no);
    principal->close();
    // Destruction may be put off until the event loop runs, so this processes events for up to 2
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return principal.isNull() && e0.isNull() && e1.isNull(); }, 2000));
    EXPECT_TRUE(principal.isNull());
    EXPECT_TRUE(e0.isNull());
    EXPECT_TRUE(e1.isNull());
    const auto d = dialogos.unico();
    EXPECT_EQ(d.tipo, "pregunta");
    EXPECT_EQ(d.titulo, "Cambios sin guardar");
}

}  // namespace
