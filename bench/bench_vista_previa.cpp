// The live preview is redrawn on every key release: one redraw of a busy
// template (20 fields, 3 rows, labels, a 4000 × 3000 JPEG background) must
// stay well under a frame.
//
//   build/bench/bench_vista_previa --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
//
// Each iteration lets the event loop run afterwards, untimed, as it does
// between two key releases: the scene finishes its bookkeeping of removed
// items there, and without it every redraw would get slower than the last.
#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>

#include "lectura.h"
#include "vista_previa.h"

namespace {

const char* const CAMPOS[] = {"CALL",    "QSO_DATE", "TIME_ON",    "BAND",     "FREQ",
                              "MODE",    "RST_SENT", "RST_RCVD",   "NAME",     "COUNTRY",
                              "GRIDSQUARE", "QSL_SENT", "QSL_RCVD", "QSL_VIA", "MY_CALL",
                              "MY_GRIDSQUARE", "QSLMSG", "COMMENT", "SOTA_REF", "call"};
const char* const FUENTES[] = {"Helvetica", "Helvetica-Bold", "Times-Roman", "Courier"};

struct Escenario {
    QString fondo;
    editor::CamposData campos;

    editor::DatosVista datos(const QString& ancho = QStringLiteral("140"),
                               const QString& alto = QStringLiteral("90")) const {
        editor::DatosVista d;
        d.nombre = QStringLiteral("Banco");
        d.ancho_texto = ancho;
        d.alto_texto = alto;
        d.fondo = fondo;
        d.leer_grupo = [] { return editor::leer_entero_truncado(QStringLiteral("3"), QString()); };
        d.leer_espaciado = [] { return editor::leer_decimal(QStringLiteral("7.0"), QString()); };
        d.etiquetas = true;
        d.campos = &campos;
        return d;
    }
};

Escenario* escenario = nullptr;

// A photograph-like background: a gradient with noise, so that JPEG has work to do.
QString crear_fondo(const QString& carpeta) {
    QImage img(4000, 3000, QImage::Format_RGB32);
    {
        QPainter p(&img);
        QLinearGradient g(0, 0, 4000, 3000);
        g.setColorAt(0, QColor(30, 80, 160));
        g.setColorAt(1, QColor(240, 200, 120));
        p.fillRect(img.rect(), g);
    }
    QRandomGenerator azar(42);
    for (int y = 0; y < img.height(); ++y) {
        auto* fila = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = static_cast<int>(azar.bounded(40)) - 20;
            const QRgb c = fila[x];
            fila[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255),
                           qBound(0, qBlue(c) + n, 255));
        }
    }
    const QString ruta = QDir(carpeta).filePath(QStringLiteral("fondo_4000x3000.jpg"));
    if (!img.save(ruta, "JPG", 90)) std::cerr << "no se pudo escribir " << ruta.toStdString() << '\n';
    return ruta;
}

editor::CamposData crear_campos() {
    editor::CamposData campos;
    int i = 0;
    for (const char* nombre : CAMPOS) {
        campos.push_back(cards::Plantilla{{"nombre", nombre},
                                       {"x_mm", 8.0 + (i % 3) * 42.0},
                                       {"y_mm", 12.0 + (i / 3) * 6.5},
                                       {"font", FUENTES[i % 4]},
                                       {"size", 8 + i % 5}});
        ++i;
    }
    return campos;
}

// A redraw with nothing cached: the first one after choosing the background.
void BM_PrimerRedibujo(benchmark::State& state) {
    std::unique_ptr<QGraphicsView> canvas(editor::crear_lienzo_vista(nullptr));
    const editor::DatosVista datos = escenario->datos();
    for (auto _ : state) {
        auto cache = editor::crear_cache_fondo_vista();
        editor::actualizar_lienzo_vista(canvas.get(), datos, true, *cache);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrimerRedibujo)->Unit(benchmark::kMillisecond)->Iterations(5);

// A key release that changes nothing: the common case.
void BM_Redibujo(benchmark::State& state) {
    std::unique_ptr<QGraphicsView> canvas(editor::crear_lienzo_vista(nullptr));
    auto cache = editor::crear_cache_fondo_vista();
    const editor::DatosVista datos = escenario->datos();
    editor::actualizar_lienzo_vista(canvas.get(), datos, true, *cache);
    for (auto _ : state) {
        editor::actualizar_lienzo_vista(canvas.get(), datos, true, *cache);
        // Between two key releases the event loop runs; the scene does its
        // deferred bookkeeping there.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["decodificaciones"] = static_cast<double>(cache->decodificaciones());
}
BENCHMARK(BM_Redibujo)->Unit(benchmark::kMillisecond);

// Typing into the width entry: every redraw is a new card size, so the
// background is rescaled (from the copy held, not from the file).
void BM_RedibujoConNuevoAncho(benchmark::State& state) {
    std::unique_ptr<QGraphicsView> canvas(editor::crear_lienzo_vista(nullptr));
    auto cache = editor::crear_cache_fondo_vista();
    const editor::DatosVista a = escenario->datos(QStringLiteral("140"));
    const editor::DatosVista b = escenario->datos(QStringLiteral("150"));
    editor::actualizar_lienzo_vista(canvas.get(), a, true, *cache);
    bool cual = false;
    for (auto _ : state) {
        editor::actualizar_lienzo_vista(canvas.get(), cual ? a : b, true, *cache);
        cual = !cual;
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RedibujoConNuevoAncho)->Unit(benchmark::kMillisecond);

// The redraw and what the event loop does after it: the scene's bookkeeping
// and the paint of the shown canvas.
void BM_RedibujoYPintado(benchmark::State& state) {
    std::unique_ptr<QGraphicsView> canvas(editor::crear_lienzo_vista(nullptr));
    canvas->resize(444, 324);
    canvas->show();
    auto cache = editor::crear_cache_fondo_vista();
    const editor::DatosVista datos = escenario->datos();
    editor::actualizar_lienzo_vista(canvas.get(), datos, true, *cache);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        editor::actualizar_lienzo_vista(canvas.get(), datos, true, *cache);
        QCoreApplication::processEvents();
        canvas->viewport()->repaint();
    }
}
BENCHMARK(BM_RedibujoYPintado)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir carpeta;
    if (!carpeta.isValid()) {
        std::cerr << "no se pudo crear una carpeta temporal\n";
        return 1;
    }
    Escenario e{crear_fondo(carpeta.path()), crear_campos()};
    escenario = &e;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
