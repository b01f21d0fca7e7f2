/*
 * Applies the editor's rules on values and text without touching a widget. One group of functions
 * turns JSON into what the editor shows or keeps, another turns typed text into numbers or into
 * the reason it is refused. Bad input ends as an empty optional, a message or an exception,
 * depending on the function, so a caller must know which to expect.
 */
#include "reglas_editor.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QList>

#include "plantilla/modelo_plantilla.h"
#include "plantilla/numeros.h"
#include "plantilla/valores.h"
#include "qr/campo_qr.h"
#include "sistema/nombres_archivo.h"

namespace editor {

namespace {

constexpr int CABEZA_RUTA = 15;
constexpr int RESTO_RUTA = CABEZA_RUTA + 3;  // the head and "..."
// The arrows' range, narrower than the 1 to 100 that REGLA_GRUPO accepts: a typed "15" is valid,
// but one step in either direction takes it to 10.
constexpr double GRUPO_MINIMO = 1;
constexpr double GRUPO_MAXIMO = 10;

// ASCII only, so the result does not depend on the locale and the bytes of other UTF-8 letters
// pass unchanged.
char minuscula_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<double> medida_caja_mm(const QString& texto, double defecto) {
    if (texto.isEmpty()) return defecto;
    try {
        // The box name is empty because the exception's text is dropped here; callers learn just
        // that there is no number. No range is checked.
        return leer_decimal(texto, QString());
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

cards::PosicionEtiqueta posicion_etiquetas(bool etiquetas, const QString& posicion) {
    if (!etiquetas) return cards::PosicionEtiqueta::ninguna;
    if (posicion == QLatin1String(cards::POSICION_ARRIBA.data(), cards::POSICION_ARRIBA.size()))
        return cards::PosicionEtiqueta::arriba;
    if (posicion == QLatin1String(cards::POSICION_IZQUIERDA.data(), cards::POSICION_IZQUIERDA.size()))
        return cards::PosicionEtiqueta::izquierda;
    return cards::PosicionEtiqueta::ninguna;
}

QString abreviar_ruta(const QString& ruta, int maxlen) {
    // Counting code points keeps a surrogate pair whole at the cut. With 60 of them and maxlen 50,
    // the result is the first 15, "..." and the last 50 - 18 = 32.
    const auto cps = ruta.toUcs4();
    if (cps.size() <= maxlen) return ruta;
    const auto desde = [](const auto& parte) {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(parte.constData()), parte.size());
    };
    // Below a maxlen of 18 there is no room for a tail; the max stops a negative count from
    // reaching last().
    const qsizetype cola = std::max(0, maxlen - RESTO_RUTA);
    return desde(cps.first(std::min<qsizetype>(CABEZA_RUTA, cps.size()))) + QStringLiteral("...") +
           desde(cps.last(cola));
}

QString texto_valor(const cards::Plantilla& valor) {
    switch (valor.type()) {
    case cards::Plantilla::value_t::string:
        return QString::fromStdString(valor.get_ref<const std::string&>());
    case cards::Plantilla::value_t::boolean:
        return valor.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case cards::Plantilla::value_t::number_integer:
        return QString::number(valor.get<long long>());
    case cards::Plantilla::value_t::number_unsigned:
        return QString::number(valor.get<unsigned long long>());
    case cards::Plantilla::value_t::number_float:
        return QString::fromStdString(cards::formatear_decimal(valor.get<double>()));
    default:
        return QString::fromStdString(valor.dump());
    }
}

bool leer_imprimir_etiquetas(const cards::Plantilla& valor) {
    if (valor.is_boolean()) return valor.get<bool>();
    // Unsigned goes first because is_number_integer() is true for it as well. A float such as 1.0
    // matches no branch and ends in the throw.
    if (valor.is_number_unsigned()) return valor.get<unsigned long long>() != 0;
    if (valor.is_number_integer()) return valor.get<long long>() != 0;
    if (valor.is_string()) {
        const std::string& s = valor.get_ref<const std::string&>();
        if (s == "0") return false;
        if (s == "1") return true;
        struct Palabra {
            std::string_view texto;
            bool valor;
        };
        static constexpr std::array<Palabra, 6> PALABRAS{{{"true", true}, {"false", false},
                                                          {"yes", true}, {"no", false},
                                                          {"on", true}, {"off", false}}};
        std::string minusculas(s);
        std::transform(minusculas.begin(), minusculas.end(), minusculas.begin(), minuscula_ascii);
        const Palabra* hallada = nullptr;
        int cuantas = 0;
        for (const Palabra& p : PALABRAS) {
            // Counts the words the text begins: "t" fits one and gives true, "o" fits "on" and
            // "off" and is refused. Every word starts with the empty text, hence the guard.
            if (!minusculas.empty() && p.texto.starts_with(minusculas)) {
                hallada = &p;
                ++cuantas;
            }
        }
        if (cuantas == 1) return hallada->valor;
    }
    throw cards::ErrorPlantilla("El valor de 'imprimir_etiquetas' no es verdadero ni falso: " +
                                cards::describir(valor) + ".");
}

CampoEntrada entrada_cargada(const std::string& nombre, const cards::Plantilla& colocacion) {
    try {
        CampoEntrada entrada = CampoEntrada::object();
        entrada["nombre"] = nombre;
        // Values are taken over without being converted, so an x_mm written as a string stays a
        // string until something parses it.
        entrada["x_mm"] = cards::requerir(colocacion, "x_mm");
        entrada["y_mm"] = cards::requerir(colocacion, "y_mm");
        const cards::Plantilla* font = cards::buscar(colocacion, "font");
        entrada["font"] = font ? *font : cards::Plantilla(std::string(cards::FUENTE_DEFECTO));
        const cards::Plantilla* size = cards::buscar(colocacion, "size");
        entrada["size"] = size ? *size : cards::Plantilla(cards::TAMANO_DEFECTO);
        for (std::string_view clave : MIEMBROS_OPCIONALES)
            if (const cards::Plantilla* v = cards::buscar(colocacion, clave)) entrada[std::string(clave)] = *v;
        return entrada;
    } catch (const cards::ErrorPlantilla& e) {
        throw cards::ErrorPlantilla("Campo '" + nombre + "': " + e.what());
    }
}

void comprobar_nombre_archivo(const QString& nombre) {
    if (nombre.contains(QLatin1Char('/')) || nombre.contains(QLatin1Char('\\')) ||
        nombre == QStringLiteral(".") || nombre == QStringLiteral(".."))
        throw std::invalid_argument(
            "El nombre '" + nombre.toStdString() +
            "' no sirve como nombre de archivo: no puede contener / ni \\ ni ser . o .., "
            "porque la plantilla se guardaría fuera de la carpeta 'perfiles'.");
    const std::string texto = nombre.toStdString();
    if (const std::string motivo = cards::motivo_nombre_no_valido(texto); !motivo.empty())
        throw std::invalid_argument("El nombre «" + texto + "» no sirve como nombre de archivo: " + motivo);
}

QString paso_caja_grupo(const QString& texto, int pasos) {
    const auto v = cards::leer_numero_tecleado(texto.toStdString());
    if (!v) return QString::number(GRUPO_MINIMO);
    // Clamping comes before rounding, and both limits are whole numbers, so rounding cannot leave
    // the range.
    const double nuevo = std::clamp(*v + pasos, GRUPO_MINIMO, GRUPO_MAXIMO);
    return QString::number(nuevo, 'f', 0);
}

std::optional<QString> motivo_caja(const ReglaCaja& regla, const QString& texto) {
    if (regla.vacia_vale && texto.isEmpty()) return std::nullopt;
    const QString caja = QString::fromUtf8(regla.caja);
    double valor = 0;
    try {
        // Both readers throw with the message meant for the user. A group size is cut before the
        // range check, so "0.9" counts as 0 and is refused, while "100.5" counts as 100 and
        // passes.
        valor = regla.entero ? static_cast<double>(leer_entero_truncado(texto, caja)) : leer_decimal(texto, caja);
    } catch (const std::invalid_argument& e) {
        return QString::fromUtf8(e.what());
    }
    if (valor >= regla.minimo && valor <= regla.maximo) return std::nullopt;
    return QStringLiteral("El valor de '%1' debe estar entre %2 y %3%4.")
        .arg(caja, QString::number(regla.minimo), QString::number(regla.maximo), QString::fromUtf8(regla.unidad));
}

}  // namespace editor
