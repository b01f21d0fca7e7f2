/*
 * Turns the user's print choice into the sheet, label grid and calibration that a job needs, and
 * keeps that choice in QSettings. leer_eleccion is lenient and falls back to defaults for values
 * it cannot parse, while resolver_eleccion is strict and checks the assembled result. The enum
 * names are used for both writing and reading, so the two directions stay in step.
 */
#include "hoja/eleccion_impresion.h"

#include <QSettings>
#include <QString>

#include <algorithm>

namespace cards {

namespace {

// Shared by every read and write of the choice here; each beginGroup needs its endGroup, or later
// keys would land inside the group.
const QString GRUPO = QStringLiteral("impresion");

// These words are the stored form, and leer_eleccion recognises a value by comparing with them.
const char* nombre_orientacion(Orientacion o) {
    switch (o) {
    case Orientacion::vertical: return "vertical";
    case Orientacion::horizontal: return "horizontal";
    case Orientacion::automatica: break;
    }
    return "auto";
}

const char* nombre_marcas(Marcas m) {
    switch (m) {
    case Marcas::corte: return "corte";
    case Marcas::contornos: return "contornos";
    case Marcas::ninguna: break;
    }
    return "ninguna";
}

// Every value other than borde_corto is stored as the long edge.
const char* nombre_duplex(Duplex d) { return d == Duplex::borde_corto ? "corto" : "largo"; }

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// A label choice wins over e.papel, because the grid brings its own paper, and calibracion_propia
// wins over a named one. With neither calibration given, the default one stays, which is neutral.
ImpresionResuelta resolver_eleccion(const EleccionImpresion& e, const Existencias& existencias,
                                    QSettings& ajustes) {
    ImpresionResuelta r;
    if (!e.etiquetas.empty()) {
        const EntradaEtiquetas& entrada = buscar_etiquetas(existencias, e.etiquetas);
        r.hoja.etiquetas = entrada.rejilla;
        r.hoja.papel = entrada.rejilla.papel;
    } else {
        r.hoja.papel = leer_papel(e.papel);
    }
    r.hoja.orientacion = e.orientacion;
    r.hoja.margen_mm = e.margen_mm;
    r.hoja.separacion_mm = e.separacion_mm;
    r.hoja.empezar_en = e.empezar_en;
    r.hoja.marcas = e.marcas;
    r.hoja.duplex = e.duplex;
    // Called once all sheet values are in place, since those from the settings were parsed without
    // a range check.
    comprobar_valores_hoja(r.hoja);
    if (e.calibracion_propia) {
        r.calibracion = *e.calibracion_propia;
    } else if (!e.calibracion.empty()) {
        const auto guardada = buscar_calibracion(ajustes, e.calibracion);
        // An unknown name, for instance one deleted since it was chosen, stops the job instead of
        // printing uncalibrated.
        if (!guardada) throw ErrorHoja("No hay ninguna calibración llamada «" + e.calibracion + "».");
        r.calibracion = *guardada;
    }
    // Needed for calibracion_propia, which has not been through the checks on stored calibrations.
    comprobar_calibracion(r.calibracion);
    return r;
}

std::optional<ImpresionResuelta> resolver_eleccion_guardada(QSettings& ajustes) {
    const EleccionImpresion e = leer_eleccion(ajustes);
    if (!e.en_hoja) return std::nullopt;
    // The label stock is loaded only when the choice names a label; plain paper never looks at it.
    const Existencias existencias = e.etiquetas.empty() ? Existencias{} : cargar_existencias_programa();
    return resolver_eleccion(e, existencias, ajustes);
}

// Starts from the defaults of EleccionImpresion and overwrites only what can be read.
// calibracion_propia is not stored, so it stays at its default.
EleccionImpresion leer_eleccion(QSettings& a) {
    EleccionImpresion e;
    a.beginGroup(GRUPO);
    e.en_hoja = a.value(QStringLiteral("en_hoja"), e.en_hoja).toBool();
    e.papel = a.value(QStringLiteral("papel"), qs(e.papel)).toString().toStdString();
    const QString o = a.value(QStringLiteral("orientacion")).toString();
    // Tries each value's stored word; a missing or unknown one matches none and keeps the default.
    for (Orientacion v : {Orientacion::automatica, Orientacion::vertical, Orientacion::horizontal})
        if (o == QLatin1String(nombre_orientacion(v))) e.orientacion = v;
    bool ok = false;
    if (const double m = a.value(QStringLiteral("margen_mm")).toDouble(&ok); ok) e.margen_mm = m;
    if (const double s = a.value(QStringLiteral("separacion_mm")).toDouble(&ok); ok) e.separacion_mm = s;
    // Label positions count from 1, so a stored 0 is ignored like text that is not a number,
    // whereas a margin of 0 above is accepted.
    if (const int n = a.value(QStringLiteral("empezar_en")).toInt(&ok); ok && n >= 1) e.empezar_en = n;
    e.etiquetas = a.value(QStringLiteral("etiquetas")).toString().toStdString();
    const QString m = a.value(QStringLiteral("marcas")).toString();
    for (Marcas v : {Marcas::ninguna, Marcas::corte, Marcas::contornos})
        if (m == QLatin1String(nombre_marcas(v))) e.marcas = v;
    const QString duplex = a.value(QStringLiteral("duplex")).toString();
    for (Duplex v : {Duplex::borde_largo, Duplex::borde_corto})
        if (duplex == QLatin1String(nombre_duplex(v))) e.duplex = v;
    e.calibracion = a.value(QStringLiteral("calibracion")).toString().toStdString();
    a.endGroup();
    return e;
}

// Uses the same keys as leer_eleccion; a key renamed in one and not the other would read back as
// its default.
void guardar_eleccion(QSettings& a, const EleccionImpresion& e) {
    a.beginGroup(GRUPO);
    a.setValue(QStringLiteral("en_hoja"), e.en_hoja);
    a.setValue(QStringLiteral("papel"), qs(e.papel));
    a.setValue(QStringLiteral("orientacion"), QLatin1String(nombre_orientacion(e.orientacion)));
    a.setValue(QStringLiteral("margen_mm"), e.margen_mm);
    a.setValue(QStringLiteral("separacion_mm"), e.separacion_mm);
    a.setValue(QStringLiteral("etiquetas"), qs(e.etiquetas));
    a.setValue(QStringLiteral("empezar_en"), e.empezar_en);
    a.setValue(QStringLiteral("marcas"), QLatin1String(nombre_marcas(e.marcas)));
    a.setValue(QStringLiteral("duplex"), QLatin1String(nombre_duplex(e.duplex)));
    a.setValue(QStringLiteral("calibracion"), qs(e.calibracion));
    a.endGroup();
    a.sync();
}

// Touches one key only, so the rest of the saved choice stays as it was. Values under 1 become 1,
// the lowest that leer_eleccion accepts: 0 is stored as 1, 7 as 7.
void guardar_proxima_etiqueta(QSettings& a, int proxima) {
    a.beginGroup(GRUPO);
    a.setValue(QStringLiteral("empezar_en"), std::max(1, proxima));
    a.endGroup();
    a.sync();
}

std::string texto_proxima_etiqueta(int proxima) { return "Próxima etiqueta libre: " + std::to_string(proxima); }

}  // namespace cards
