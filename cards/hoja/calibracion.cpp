/*
 * Models a printer as a scale and an offset per axis, and computes the inverse to draw so that the
 * print lands on target, point by point or as a PDF matrix. The values can be worked out from two
 * measured crosshairs, or from one for the back's offset, and comprobar_calibracion checks them
 * before they are returned, stored or accepted from the settings. Stored calibrations are handled
 * as one list: saving and deleting read it, change it in memory and write it back whole. The test
 * sheet is built as plain lines and texts, drawn elsewhere.
 */
#include "hoja/calibracion.h"

#include <algorithm>
#include <cmath>

#include <QSettings>
#include <QString>

#include "hoja/hoja.h"
#include "sistema/unidades.h"

namespace cards {

namespace {

// A printer off by more than this is broken, not in need of calibration.
constexpr double DESPLAZAMIENTO_MAXIMO_MM = 50.0;
// Both bounds are allowed values. The lower one also keeps the scale away from zero, which
// calibrar and matriz_pdf divide by.
constexpr double ESCALA_MINIMA_PCT = 50.0;
constexpr double ESCALA_MAXIMA_PCT = 200.0;

const QString GRUPO_CALIBRACIONES = QStringLiteral("calibraciones");
// The settings file is edited by hand too: a list longer than this, or a
// name or number longer than these, is not one the program wrote.
constexpr int CALIBRACIONES_MAX = 1000;
constexpr qsizetype NOMBRE_MAX = 200;
constexpr qsizetype NUMERO_MAX = 40;
// How the orientation measured on is stored.
constexpr char ORIENTACION_VERTICAL[] = "vertical";
// Reading compares with these same two words, so changing one makes the entries already stored
// with it invalid, and leer_calibraciones leaves those out.
constexpr char ORIENTACION_HORIZONTAL[] = "horizontal";

// Test sheet: ruler ticks every mm, longer every 5 and 10 mm; numbers every 10.
constexpr double MARCA_1_MM = 2.5;
constexpr double MARCA_5_MM = 4.0;
constexpr double MARCA_10_MM = 6.0;
// Length from the centre to each end, so a whole stroke of the cross is twice this.
constexpr double BRAZO_CRUZ_MM = 5.0;
constexpr double TAMANO_NUMERO_PT = 6.0;
constexpr double TAMANO_COTA_PT = 7.0;
constexpr double TAMANO_TITULO_PT = 11.0;
constexpr double TAMANO_INSTRUCCION_PT = 8.0;
constexpr double INTERLINEA_MM = 4.5;
constexpr double ANCHO_COTA_MM = 24.0;  // room for "x 200 · y 287 mm" at 7 pt

}  // namespace

// Compares exactly, without a tolerance. The back's offset is not looked at: a calibration that
// moves only the backs still counts as neutral here, which suits callers that ask about the
// fronts.
bool Calibracion::neutra() const {
    return dx_mm == 0 && dy_mm == 0 && escala_x_pct == 100 && escala_y_pct == 100;
}

// The back's offset moves into dx_mm and dy_mm, so calibrar and matriz_pdf work for a back sheet
// without knowing about sides. Scales, name and orientation stay the same.
Calibracion Calibracion::de_reverso() const {
    Calibracion c = *this;
    if (desplazamiento_reverso) {
        c.dx_mm = desplazamiento_reverso->x;
        c.dy_mm = desplazamiento_reverso->y;
    }
    // Cleared because it is now the main offset; calling de_reverso on the result changes nothing
    // more.
    c.desplazamiento_reverso.reset();
    return c;
}

// Stops at the first bad value, in the order front offset, back offset, scales. The message names
// the calibration when it has a name.
void comprobar_calibracion(const Calibracion& c) {
    const std::string de = c.nombre.empty() ? "La calibración" : "La calibración «" + c.nombre + "»";
    // The isfinite test is needed besides the range: every comparison with NaN is false, so NaN
    // would pass the limit alone.
    const auto comprobar = [&](double d, const char* que) {
        if (!std::isfinite(d) || std::abs(d) > DESPLAZAMIENTO_MAXIMO_MM)
            throw ErrorHoja(de + " desplaza " + que + numero_mm(d) + " mm: el desplazamiento debe estar entre −" +
                            numero_mm(DESPLAZAMIENTO_MAXIMO_MM) + " y " +
                            numero_mm(DESPLAZAMIENTO_MAXIMO_MM) + " mm.");
    };
    for (double d : {c.dx_mm, c.dy_mm}) comprobar(d, "");
    if (c.desplazamiento_reverso)
        for (double d : {c.desplazamiento_reverso->x, c.desplazamiento_reverso->y}) comprobar(d, "el reverso ");
    for (double e : {c.escala_x_pct, c.escala_y_pct})
        if (!std::isfinite(e) || e < ESCALA_MINIMA_PCT || e > ESCALA_MAXIMA_PCT)
            throw ErrorHoja(de + " escala al " + numero_mm(e) + " %: la escala debe estar entre " +
                            numero_mm(ESCALA_MINIMA_PCT) + " y " + numero_mm(ESCALA_MAXIMA_PCT) + " %.");
}

// Undoes the printer's own movement, offset first and scale second. With dx 2 mm and scale 101 %,
// a point wanted at x = 103 is drawn at (103 − 2) / 1.01 = 100, and the printer puts it at 100 ×
// 1.01 + 2 = 103. The scales must not be zero, so c has to be checked beforehand.
PuntoMm calibrar(const Calibracion& c, PuntoMm p) {
    return {(p.x - c.dx_mm) / (c.escala_x_pct / 100), (p.y - c.dy_mm) / (c.escala_y_pct / 100)};
}

// The last term comes from applying calibrar to alto − y_pdf and turning the result back over. At
// 100 % it is simply +dy in points: a printer that shifts 2 mm down gets its drawing 2 mm further
// up, while dx enters with a minus sign.
std::array<double, 6> matriz_pdf(const Calibracion& c, double alto_hoja_mm) {
    const double sx = c.escala_x_pct / 100, sy = c.escala_y_pct / 100;
    const double alto = alto_hoja_mm * PT_POR_MM_EXACTO;
    // In PDF space y grows upwards from the bottom: y_pdf = alto − y.
    return {1 / sx, 0, 0, 1 / sy, -c.dx_mm * PT_POR_MM_EXACTO / sx,
            alto - (alto - c.dy_mm * PT_POR_MM_EXACTO) / sy};
}

// Solves medido = escala × nominal + desplazamiento for each axis from two points. Crosses at x 10
// and 200 measured at 12 and 203.9 give a scale of 191.9 / 190 = 1.01 and an offset of 12 − 1.01 ×
// 10 = 1.9 mm.
Calibracion calibracion_desde_medidas(PuntoMm na, PuntoMm ma, PuntoMm nb, PuntoMm mb) {
    // The nominal distances are the divisors below, so points less than 1 mm apart on either axis
    // are refused before dividing.
    if (std::abs(na.x - nb.x) < 1 || std::abs(na.y - nb.y) < 1)
        throw ErrorHoja("Para calcular la calibración hacen falta dos cruces separadas en horizontal "
                        "y en vertical.");
    const double sx = (mb.x - ma.x) / (nb.x - na.x), sy = (mb.y - ma.y) / (nb.y - na.y);
    Calibracion c;
    c.escala_x_pct = sx * 100;
    c.escala_y_pct = sy * 100;
    c.dx_mm = ma.x - sx * na.x;
    c.dy_mm = ma.y - sy * na.y;
    // Catches mistyped measurements too: the same value entered for both crosses gives a scale of
    // 0 %, which is out of range.
    comprobar_calibracion(c);
    return c;
}

// One cross is enough because the scale is taken from c. At 101 %, a cross drawn at x = 10 and
// measured at 13 gives 13 − 10.1 = 2.9 mm.
PuntoMm desplazamiento_reverso_desde_medida(const Calibracion& c, PuntoMm nominal, PuntoMm medido) {
    const PuntoMm d{medido.x - c.escala_x_pct / 100 * nominal.x, medido.y - c.escala_y_pct / 100 * nominal.y};
    // The range check works on a whole calibration, so the new offset is tried on a copy. This
    // also checks the other values of c, whose scale the result depends on.
    Calibracion comprobada = c;
    comprobada.desplazamiento_reverso = d;
    comprobar_calibracion(comprobada);
    return d;
}

// A square sheet counts as vertical; automatica is never returned.
Orientacion orientacion_de_hoja(double ancho_mm, double alto_mm) {
    return ancho_mm > alto_mm ? Orientacion::horizontal : Orientacion::vertical;
}

std::optional<std::string> aviso_orientacion(const Calibracion& c, bool horizontal) {
    // With no recorded orientation there is nothing to compare, so no warning is given.
    if (!c.orientacion_medida) return std::nullopt;
    const bool medida_horizontal = *c.orientacion_medida == Orientacion::horizontal;
    if (medida_horizontal == horizontal) return std::nullopt;
    const auto nombre = [](bool h) { return h ? std::string("horizontal") : std::string("vertical"); };
    return "La calibración «" + c.nombre + "» se midió en una hoja " + nombre(medida_horizontal) +
           " y las tarjetas se imprimen en " + nombre(horizontal) +
           ": puede que no caigan en su sitio. Imprima y mida la hoja de prueba en " + nombre(horizontal) + ".";
}

// Goes through the array once and keeps only entries that pass all the checks, in stored order.
// Repeated names are not merged here.
std::vector<Calibracion> leer_calibraciones(QSettings& ajustes) {
    std::vector<Calibracion> r;
    // The count is the file's word: only the first ones are read.
    const int n = std::min(ajustes.beginReadArray(GRUPO_CALIBRACIONES), CALIBRACIONES_MAX);
    for (int i = 0; i < n; ++i) {
        ajustes.setArrayIndex(i);
        // Both lambdas below clear this flag instead of throwing, so one bad entry does not stop
        // the others from being read.
        bool valida = true;
        const auto texto = [&](const QString& clave, qsizetype maximo) {
            QString v = ajustes.value(clave).toString();
            if (v.size() > maximo) valida = false;
            return v;
        };
        // A missing key gives the default and leaves the entry valid, while a key that is present
        // but not a number makes it invalid.
        const auto numero = [&](const QString& clave, double omision) {
            if (!ajustes.contains(clave)) return omision;
            bool ok = false;
            const double v = texto(clave, NUMERO_MAX).toDouble(&ok);
            if (!ok) valida = false;
            return v;
        };
        Calibracion c;
        c.nombre = texto(QStringLiteral("nombre"), NOMBRE_MAX).toStdString();
        c.dx_mm = numero(QStringLiteral("dx_mm"), 0.0);
        c.dy_mm = numero(QStringLiteral("dy_mm"), 0.0);
        c.escala_x_pct = numero(QStringLiteral("escala_x_pct"), 100.0);
        c.escala_y_pct = numero(QStringLiteral("escala_y_pct"), 100.0);
        // Either key alone is enough to set the back's offset; the missing coordinate is then 0,
        // not the front's.
        if (ajustes.contains(QStringLiteral("dx_reverso_mm")) || ajustes.contains(QStringLiteral("dy_reverso_mm")))
            c.desplazamiento_reverso =
                PuntoMm{numero(QStringLiteral("dx_reverso_mm"), 0.0), numero(QStringLiteral("dy_reverso_mm"), 0.0)};
        // A missing orientation leaves it unset, but an unknown word drops the whole entry.
        if (ajustes.contains(QStringLiteral("orientacion"))) {
            const QString o = texto(QStringLiteral("orientacion"), NUMERO_MAX);
            if (o == QLatin1String(ORIENTACION_VERTICAL))
                c.orientacion_medida = Orientacion::vertical;
            else if (o == QLatin1String(ORIENTACION_HORIZONTAL))
                c.orientacion_medida = Orientacion::horizontal;
            else
                valida = false;
        }
        // A hand-edited entry that cannot be used is left out, not applied.
        valida = valida && !c.nombre.empty();
        // Caught inside the loop, so that the remaining entries are read and endArray is reached.
        try {
            comprobar_calibracion(c);
        } catch (const ErrorHoja&) {
            valida = false;
        }
        if (valida) r.push_back(c);
    }
    // Must match beginReadArray: until it is called, ajustes keeps resolving keys inside the
    // array.
    ajustes.endArray();
    return r;
}

namespace {

// Replaces the whole stored list by todas; callers have to pass every calibration that should
// remain.
void escribir_calibraciones(QSettings& ajustes, const std::vector<Calibracion>& todas) {
    // Removing the group first clears entries beyond a shorter new list, and optional keys such as
    // dx_reverso_mm that an earlier entry left at the same index.
    ajustes.remove(GRUPO_CALIBRACIONES);
    ajustes.beginWriteArray(GRUPO_CALIBRACIONES, static_cast<int>(todas.size()));
    for (int i = 0; i < static_cast<int>(todas.size()); ++i) {
        const Calibracion& c = todas[static_cast<std::size_t>(i)];
        ajustes.setArrayIndex(i);
        ajustes.setValue(QStringLiteral("nombre"), QString::fromStdString(c.nombre));
        ajustes.setValue(QStringLiteral("dx_mm"), c.dx_mm);
        ajustes.setValue(QStringLiteral("dy_mm"), c.dy_mm);
        ajustes.setValue(QStringLiteral("escala_x_pct"), c.escala_x_pct);
        ajustes.setValue(QStringLiteral("escala_y_pct"), c.escala_y_pct);
        // Written only when set: a calibration without it is stored as before.
        if (c.desplazamiento_reverso) {
            ajustes.setValue(QStringLiteral("dx_reverso_mm"), c.desplazamiento_reverso->x);
            ajustes.setValue(QStringLiteral("dy_reverso_mm"), c.desplazamiento_reverso->y);
        }
        if (c.orientacion_medida)
            ajustes.setValue(QStringLiteral("orientacion"),
                             QLatin1String(c.orientacion_medida == Orientacion::horizontal ? ORIENTACION_HORIZONTAL
                                                                                           : ORIENTACION_VERTICAL));
    }
    ajustes.endArray();
    // Writes the change to permanent storage now instead of waiting for QSettings to do it later.
    ajustes.sync();
}

}  // namespace

// Checks come before reading or writing, so a rejected calibration leaves the stored list as it
// was.
void guardar_calibracion(QSettings& ajustes, const Calibracion& c) {
    if (c.nombre.empty()) throw ErrorHoja("La calibración necesita un nombre.");
    comprobar_calibracion(c);
    std::vector<Calibracion> todas = leer_calibraciones(ajustes);
    bool sustituida = false;
    // Runs on after a match: if the list holds the name twice, both entries take the new values,
    // and buscar_calibracion, which returns the first, cannot find an outdated one.
    for (Calibracion& otra : todas)
        if (otra.nombre == c.nombre) {
            otra = c;
            sustituida = true;
        }
    if (!sustituida) todas.push_back(c);
    escribir_calibraciones(ajustes, todas);
}

// Removes every entry with that name. When none matches, the list is still written back.
void borrar_calibracion(QSettings& ajustes, const std::string& nombre) {
    std::vector<Calibracion> todas = leer_calibraciones(ajustes);
    std::erase_if(todas, [&](const Calibracion& c) { return c.nombre == nombre; });
    escribir_calibraciones(ajustes, todas);
}

// Returns a copy of the first match; names are compared exactly, including case.
std::optional<Calibracion> buscar_calibracion(QSettings& ajustes, const std::string& nombre) {
    for (const Calibracion& c : leer_calibraciones(ajustes))
        if (c.nombre == nombre) return c;
    return std::nullopt;
}

// Both pages share the same rulers and crosses, and only the title and the instructions depend on
// pagina. Later steps rely on h.cruces being filled before the labels are placed.
HojaPrueba hoja_prueba_calibracion(double ancho, double alto, const std::string& nombre_papel, PaginaPrueba pagina) {
    HojaPrueba h;
    h.ancho_mm = ancho;
    h.alto_mm = alto;
    // Tens are tested first because they are multiples of 5 as well: 20 gives the longest tick, 15
    // the middle one and 13 the shortest.
    const auto largo = [](int mm) {
        return mm % 10 == 0 ? MARCA_10_MM : mm % 5 == 0 ? MARCA_5_MM : MARCA_1_MM;
    };
    // Rulers: ticks from the very edge, so the first ones show where the
    // printer starts to print.
    for (int x = 0; x <= static_cast<int>(std::floor(ancho)); ++x) {
        h.lineas.push_back({double(x), 0, double(x), largo(x)});
        // Numbers that would run off the right edge are left out: on a sheet 210 mm wide 200 is
        // written, 210 gets only its tick.
        if (x % 10 == 0 && x > 0 && x + 5 <= ancho)
            h.textos.push_back({x + 0.6, MARCA_10_MM + 2.5, TAMANO_NUMERO_PT, std::to_string(x)});
    }
    for (int y = 0; y <= static_cast<int>(std::floor(alto)); ++y) {
        h.lineas.push_back({0, double(y), largo(y), double(y)});
        if (y % 10 == 0 && y > 0 && y + 3 <= alto)
            h.textos.push_back({MARCA_10_MM + 1, y + 0.8, TAMANO_NUMERO_PT, std::to_string(y)});
    }
    const double d = CRUZ_DESDE_ESQUINA_MM;
    // This order is part of HojaPrueba's contract: the four corners, then the centre.
    h.cruces = {{d, d}, {ancho - d, d}, {d, alto - d}, {ancho - d, alto - d}, {ancho / 2, alto / 2}};
    for (const PuntoMm& c : h.cruces) {
        h.lineas.push_back({c.x - BRAZO_CRUZ_MM, c.y, c.x + BRAZO_CRUZ_MM, c.y});
        h.lineas.push_back({c.x, c.y - BRAZO_CRUZ_MM, c.x, c.y + BRAZO_CRUZ_MM});
        // The distance sits beside the cross, on the side towards the middle.
        const double x = c.x > ancho / 2 + 1 ? c.x - 2 - ANCHO_COTA_MM : c.x + 2;
        // The 1 mm margin in both tests keeps the centre cross on the right and below despite
        // rounding. On a 210 × 297 sheet the cross at (200, 287) has its label at x = 200 − 2 − 24
        // = 174, y = 285, and the one at (10, 10) at x = 12, y = 14.5.
        const double y = c.y > alto / 2 + 1 ? c.y - 2 : c.y + 4.5;
        h.textos.push_back({x, y, TAMANO_COTA_PT,
                            "x " + numero_mm(c.x) + " · y " + numero_mm(c.y) + " mm"});
    }
    const bool reverso = pagina == PaginaPrueba::reverso;
    const std::vector<std::string> instrucciones =
        reverso ? std::vector<std::string>{
                      "1. Imprima las dos páginas a doble cara, a tamaño real",
                      "   (100 %), sin «Ajustar a la página».",
                      "2. En esta cara, mida el centro de la cruz de arriba a la",
                      "   izquierda desde el borde izquierdo (x) y el borde",
                      "   superior (y) del papel, tal como ve esta cara.",
                      "3. Escriba lo que midió en «Reverso» de la calibración.",
                  }
                : std::vector<std::string>{
                      "1. Imprima esta hoja a tamaño real (100 %),",
                      "   sin «Ajustar a la página».",
                      "2. Mida con una regla el centro de cada cruz desde el",
                      "   borde izquierdo (x) y el borde superior (y) del papel.",
                      "3. Escriba lo que midió en la calibración de VELCARTA:",
                      "   cada cruz lleva al lado dónde debería estar.",
                  };
    const double x = 25;
    // Starts high enough for the text to end above the centre cross. At 297 mm with six lines the
    // title is at 148.5 − 20 − 27 = 101.5 and the last line at 131.2; the last line stays 17.3 mm
    // above the centre however many lines there are.
    double y = alto / 2 - 20 - INTERLINEA_MM * static_cast<double>(instrucciones.size());
    h.textos.push_back({x, y, TAMANO_TITULO_PT,
                        std::string(reverso ? "Prueba de calibración, reverso — " : "Prueba de calibración — ") +
                            nombre_papel +
                            (nombre_papel == medida_mm(ancho, alto) ? "" : " (" + medida_mm(ancho, alto) + ")")});
    // A wider gap than between instructions, to set the title apart.
    y += INTERLINEA_MM * 1.6;
    for (const std::string& linea : instrucciones) {
        h.textos.push_back({x, y, TAMANO_INSTRUCCION_PT, linea});
        y += INTERLINEA_MM;
    }
    return h;
}

}  // namespace cards
