#pragma once
// A fixture for the editor window's tests: one editor over scripted dialogs
// and a scripted platform whose working folder is a fresh temporary folder.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "carpeta_temporal.h"
#include "dialogos_guion.h"
#include "editor_ventana.h"
#include "hijo.h"
#include "sistema/plataforma.h"
#include "sistema/rutas.h"
#include "vista_previa.h"

namespace pruebas {

class PlataformaGuion : public cards::Plataforma {
public:
    explicit PlataformaGuion(std::string trabajo) : trabajo_(std::move(trabajo)) {}
    void abrir_salida(const std::string&) override {}
    void abrir_vista_previa(const std::string& ruta) override { vistas_previas.push_back(ruta); }
    void pausa(std::chrono::milliseconds) override {}
    std::string nombre_sistema() override { return "Linux"; }
    std::string version_sistema() override { return "12"; }
    int version_principal_sistema() override { return 12; }
    std::string carpeta_trabajo() override { return trabajo_; }
    std::string carpeta_temporal() override { return trabajo_; }
    // A folder of the test's own: the user's real documents are never touched.
    std::string carpeta_documentos() override { return trabajo_ + "/Documentos"; }

    std::vector<std::string> vistas_previas;

private:
    std::string trabajo_;
};

// Runs the events due now, deferred deletions included.
inline void procesar() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The message a reader throws for `texto`, so that tests compare the
// user-visible text without copying it.
template <typename F>
std::string mensaje_de(F&& lectura) {
    try {
        lectura();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no falló)";
}

class EditorPrueba : public ::testing::Test {
public:
    void SetUp() override { ventana = abrir(); }

    QWidget* abrir() {
        editor::ContextoEditor contexto;
        contexto.dialogos = &dialogos;
        contexto.plataforma = &plataforma;
        return editor::abrir_editor(&raiz, contexto);
    }

    template <typename T = QWidget>
    T* hijo(const char* nombre, QWidget* en = nullptr) {
        return pruebas::hijo<T>(en ? en : ventana.data(), nombre);
    }
    QLineEdit* entrada(const char* nombre) { return hijo<QLineEdit>(nombre); }
    QTreeWidget* tabla() { return hijo<QTreeWidget>("campos_tree"); }
    QLineEdit* caja_grupo() { return hijo<QAbstractSpinBox>("qso_group_size_spin")->findChild<QLineEdit*>(); }

    void pulsar(const char* boton) {
        auto* b = hijo<QPushButton>(boton);
        if (b) QTest::mouseClick(b, Qt::LeftButton);
        procesar();
    }

    // Types `texto` over the whole content of an entry, key by key.
    static void teclear(QLineEdit* campo, const QString& texto) {
        campo->selectAll();
        if (texto.isEmpty()) QTest::keyClick(campo, Qt::Key_Backspace);
        for (const QChar c : texto) {
            // QTest maps only ASCII to keys; other characters come as text.
            if (c.unicode() < 128) QTest::keyClick(campo, c.toLatin1());
            else QTest::sendKeyEvent(QTest::Click, campo, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    void anadir(const QString& campo) {
        auto* combo = hijo<QComboBox>("campo_combobox");
        const int i = combo->findText(campo);
        ASSERT_GE(i, 0) << campo.toStdString();
        combo->setCurrentIndex(i);
        pulsar("anadir_campo_btn");
    }

    std::filesystem::path escribir_plantilla(const std::string& nombre, const std::string& texto) {
        const auto ruta = tmp / nombre;
        escribir_archivo(ruta, texto);
        return ruta;
    }

    void cargar(const std::filesystem::path& ruta) {
        dialogos.responder_ruta(cards::ruta_a_utf8(ruta));
        pulsar("cargar_btn");
    }

    std::filesystem::path plantillas() const { return tmp.ruta() / "perfiles"; }

    // What the table shows, row by row, every column.
    std::vector<std::vector<std::string>> filas() {
        std::vector<std::vector<std::string>> r;
        for (int i = 0; i < tabla()->topLevelItemCount(); ++i) {
            std::vector<std::string> fila;
            for (int c = 0; c < tabla()->columnCount(); ++c)
                fila.push_back(tabla()->topLevelItem(i)->text(c).toStdString());
            r.push_back(fila);
        }
        return r;
    }

    // The cell's box in the table's viewport.
    QRect celda(int fila, int columna) {
        QRect caja = tabla()->visualItemRect(tabla()->topLevelItem(fila));
        caja.setLeft(tabla()->header()->sectionViewportPosition(columna));
        caja.setWidth(tabla()->header()->sectionSize(columna));
        return caja;
    }

    void clic_celda(int fila, int columna) {
        QTest::mouseClick(tabla()->viewport(), Qt::LeftButton, {}, celda(fila, columna).center());
        procesar();
    }

    // The open in-place editor; closed ones may linger until deleted.
    QWidget* editor_celda() {
        for (QWidget* w : tabla()->viewport()->findChildren<QWidget*>(QStringLiteral("editor_celda")))
            if (w->isVisible()) return w;
        return nullptr;
    }

    QGraphicsView* lienzo() { return hijo<QGraphicsView>("preview_canvas"); }

    // The canvas items of a field (its value, or its label) by its row.
    QGraphicsItem* item_campo(int fila, const char* rol = "valor") {
        for (QGraphicsItem* i : lienzo()->scene()->items())
            if (i->data(editor::DATO_TIPO_ARRASTRE).toString() == QLatin1String(editor::TIPO_CAMPO) &&
                i->data(editor::DATO_CLAVE_ITEM).toString() == QString::number(fila) &&
                i->data(editor::DATO_ROL_ITEM).toString() == QLatin1String(rol))
                return i;
        return nullptr;
    }
    QPoint en_vista(QPointF escena) { return lienzo()->mapFromScene(escena); }
    QPoint centro(QGraphicsItem* item) { return en_vista(item->sceneBoundingRect().center()); }

    // Drags from a point of the canvas by `delta` pixels, in a few moves.
    void arrastrar(QPoint desde, QPoint delta, Qt::KeyboardModifiers teclas = {}) {
        QWidget* vp = lienzo()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, teclas, desde);
        for (int paso = 1; paso <= 3; ++paso) {
            const QPointF punto = desde + delta * paso / 3.0;
            QMouseEvent mover(QEvent::MouseMove, punto, vp->mapToGlobal(punto), Qt::NoButton, Qt::LeftButton,
                              teclas);
            QApplication::sendEvent(vp, &mover);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, teclas, desde + delta);
        procesar();
    }

    // Gives the window the keyboard focus, as a click on it would.
    void activar() {
        ventana->windowHandle()->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == ventana; }));
    }

    CarpetaTemporal tmp;
    DialogosGuion dialogos;
    PlataformaGuion plataforma{cards::ruta_a_utf8(tmp.ruta())};
    QWidget raiz;  // the main window; its editors go with it
    QPointer<QWidget> ventana;
};

}  // namespace pruebas
