/*
 * Turns the template's QR members into codes placed on a card. leer_campos_qr reads one side's
 * members into CampoQr values; contenido_qr fills the content pattern for a card, matriz_qr
 * encodes the result and refuses one that cannot be printed, and rectangulos_qr converts the dark
 * runs to millimetres. comprobar_qr_grupos goes through the same reading, filling and encoding but
 * throws the matrix away, leaving just the errors. No state is kept between calls, so a check
 * holds for the drawn card if both use the same CampoQr and the same ValorCampoQr.
 */
#include "qr/campo_qr.h"

#include <charconv>
#include <cmath>

#include "plantilla/valores.h"
#include "sistema/texto.h"
#include "sistema/unidades.h"

namespace cards {

namespace {

// A measure as the messages write it: at most two decimals, cut rather than
// rounded (a module of 0.2499 mm is not "0,25"), with a decimal comma.
std::string decimal_es(double valor) {
    // The 1e-9 makes up for binary rounding: 0.29 * 100 comes out just under 29 and floor alone
    // would give 0.28. It is too small to lift 24.99, which is still cut to 24.
    const double cortado = std::floor(valor * 100 + 1e-9) / 100;
    char texto[64];
    const auto r = std::to_chars(texto, texto + sizeof texto, cortado, std::chars_format::fixed, 2);
    std::string s(texto, r.ptr);
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The zeros go before the point, so 20.00 shrinks to "20." and then "20". Since two decimals
    // are always written, the zero loop stops at the point and cannot eat the zeros of the whole
    // part.
    if (!s.empty() && s.back() == '.') s.pop_back();
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

std::string inicio_mensaje(const CampoQr& campo) {
    return "El contenido del código QR (campo " + campo_en_cara(campo.clave, campo.cara) + ") no cabe en " + decimal_es(campo.lado_mm) +
           " mm con corrección " + letra_correccion(campo.correccion) + ": ";
}

std::string nombre_tarjeta(std::string_view tarjeta) {
    return tarjeta.empty() ? std::string("una tarjeta sin indicativo") : "la tarjeta de " + std::string(tarjeta);
}

}  // namespace

bool es_campo_qr(std::string_view clave) { return igual_sin_caso_ascii(clave, NOMBRE_CAMPO_QR); }

// Members left out of the template keep the defaults of CampoQr. The position is read first
// because the range check on the side needs it, and the first bad member is the one reported.
CampoQr leer_campo_qr(const std::string& clave, const Plantilla& colocacion, double alto_mm, Cara cara) {
    CampoQr c;
    c.clave = clave;
    c.cara = cara;
    const std::string nombre_clave = prefijo_clave(cara) + "campos." + clave;
    const PosicionCampo p = leer_posicion_campo(clave, colocacion, alto_mm, cara);
    c.x_mm = p.x_mm;
    c.y_mm = p.y_mm;
    if (const Plantilla* v = buscar(colocacion, CLAVE_QR_LADO)) {
        const std::string k = nombre_clave + "." + std::string(CLAVE_QR_LADO);
        c.lado_mm = a_real(*v, k);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // sides.
        if (!(c.lado_mm > 0))
            throw ErrorPlantilla("El valor de '" + k + "' debe ser un número mayor que 0: " + describir(*v) + ".");
        // The far corner, too, is a place on the page.
        if (!std::isfinite(mm_a_pt(c.x_mm + c.lado_mm)) || !std::isfinite(mm_a_pt(alto_mm - c.y_mm - c.lado_mm)))
            throw ErrorPlantilla("El valor de '" + k + "' está fuera de rango: " + describir(*v) + ".");
    }
    if (const Plantilla* v = buscar(colocacion, CLAVE_QR_CORRECCION)) {
        // A value that is not a string becomes nullopt here, so a wrong type and an unknown letter
        // end in the same message.
        const std::optional<CorreccionQr> correccion =
            v->is_string() ? correccion_de_letra(v->get_ref<const std::string&>()) : std::nullopt;
        if (!correccion)
            throw ErrorPlantilla("El valor de '" + nombre_clave + "." + std::string(CLAVE_QR_CORRECCION) +
                                 "' debe ser L, M, Q o H: " + describir(*v) + ".");
        c.correccion = *correccion;
    }
    if (const Plantilla* v = buscar(colocacion, CLAVE_QR_CONTENIDO)) {
        if (!v->is_string())
            throw ErrorPlantilla("El valor de '" + nombre_clave + "." + std::string(CLAVE_QR_CONTENIDO) +
                                 "' no es un texto: " + describir(*v) + ".");
        c.contenido = v->get<std::string>();
    }
    return c;
}

std::vector<CampoQr> leer_campos_qr(const PlantillaTarjeta& plantilla, Cara cara) {
    std::vector<CampoQr> campos;
    // A template without a back gives an empty list before its back is asked for.
    if (cara == Cara::reverso && !plantilla.reverso) return campos;
    const Plantilla* todos = plantilla.cara(cara).campos;
    if (!todos) return campos;
    // Keys are compared without case, so "QR" and "qr" in one template are two members and each
    // gives its own code.
    for (auto it = todos->begin(); it != todos->end(); ++it)
        if (es_campo_qr(it.key())) campos.push_back(leer_campo_qr(it.key(), it.value(), plantilla.alto_mm, cara));
    return campos;
}

std::string valor_en_log(const Qso& qso, std::string_view campo) { return std::string(qso.get(campo)); }

std::string rellenar_linea_qr(std::string_view plantilla, const Qso& qso, const ValorCampoQr& valor) {
    std::string linea;
    linea.reserve(plantilla.size());
    std::size_t i = 0;
    while (i < plantilla.size()) {
        const std::size_t abre = plantilla.find('{', i);
        // Without an opening brace, npos is carried over to cierra, so one test covers both "no
        // more fields" and "brace left open". With "{CALL} {X" the first field is filled and " {X"
        // is copied as it stands.
        const std::size_t cierra = abre == std::string_view::npos ? abre : plantilla.find('}', abre + 1);
        if (cierra == std::string_view::npos) {
            linea.append(plantilla.substr(i));
            break;
        }
        linea.append(plantilla.substr(i, abre - i));
        const std::string campo = mayusculas(plantilla.substr(abre + 1, cierra - abre - 1));
        linea += valor ? valor(qso, campo) : valor_en_log(qso, campo);
        // Scanning goes on in the pattern after the closing brace. The value just inserted is not
        // scanned, so braces inside a QSO's data stay literal.
        i = cierra + 1;
    }
    return linea;
}

std::string contenido_qr(const CampoQr& campo, const Grupo& grupo, const ValorCampoQr& valor) {
    std::string contenido;
    for (std::size_t i = 0; i < grupo.size(); ++i) {
        // The separator goes before each line but the first, so three QSOs give two "\n" and the
        // content has none at its end.
        if (i > 0) contenido += '\n';
        contenido += rellenar_linea_qr(campo.contenido, grupo[i], valor);
    }
    return contenido;
}

// The quiet zone counts on both sides: a code of 21 modules in a side of 20 mm gives 20 / (21 +
// 8), about 0.69 mm a module.
double modulo_qr_mm(const CampoQr& campo, const MatrizQr& matriz) {
    return campo.lado_mm / (matriz.lado + 2 * ZONA_QUIETA_MODULOS);
}

std::vector<RectanguloQr> rectangulos_qr(const CampoQr& campo, const MatrizQr& matriz) {
    const double modulo = modulo_qr_mm(campo, matriz);
    // Each edge from its own module count, so that runs of neighbouring rows
    // meet exactly.
    const auto x = [&](int columna) { return campo.x_mm + (ZONA_QUIETA_MODULOS + columna) * modulo; };
    const auto y = [&](int fila) { return campo.y_mm + (ZONA_QUIETA_MODULOS + fila) * modulo; };
    std::vector<RectanguloQr> rectangulos;
    for (const TramoQr& t : tramos_oscuros(matriz))
        rectangulos.push_back({x(t.columna), y(t.fila), x(t.columna + t.largo) - x(t.columna), y(t.fila + 1) - y(t.fila)});
    return rectangulos;
}

// Checks go from cheap to costly: empty content, then byte count, then the encoding, and last the
// module size, which needs the matrix's side.
std::optional<MatrizQr> matriz_qr(const CampoQr& campo, std::string_view contenido, std::string_view tarjeta) {
    if (contenido.empty()) return std::nullopt;
    const std::size_t capacidad = capacidad_maxima_qr(campo.correccion);
    // codificar_qr has the same limit, but its message cannot name the card, so the length is
    // tested here first.
    if (contenido.size() > capacidad)
        throw ErrorCabidaQr(inicio_mensaje(campo) + nombre_tarjeta(tarjeta) + " lleva " +
                            std::to_string(contenido.size()) + " bytes y un código QR admite como mucho " +
                            std::to_string(capacidad) + " con esa corrección.");
    MatrizQr matriz;
    try {
        // An ErrorQr is rethrown as ErrorCabidaQr, with the field and side in front, so callers
        // handle one type. A std::bad_alloc is not caught and passes through as it is.
        matriz = codificar_qr(contenido, campo.correccion);
    } catch (const ErrorQr& e) {
        throw ErrorCabidaQr(inicio_mensaje(campo) + e.what());
    }
    const double modulo = modulo_qr_mm(campo, matriz);
    // With a side of 20 mm, 69 modules give 20 / 77, about 0.259 mm, and pass. The next version
    // has 73 and gives 20 / 81, about 0.247 mm, so it is refused, and the message asks for 81 *
    // 0.25 = 20.25 mm.
    if (modulo < MODULO_QR_MINIMO_MM) {
        const double lado_minimo = (matriz.lado + 2 * ZONA_QUIETA_MODULOS) * MODULO_QR_MINIMO_MM;
        throw ErrorCabidaQr(inicio_mensaje(campo) + nombre_tarjeta(tarjeta) + " necesita un código de " +
                            std::to_string(matriz.lado) + " × " + std::to_string(matriz.lado) +
                            " módulos, y con su margen en blanco cada módulo mediría " + decimal_es(modulo) +
                            " mm, menos que el mínimo imprimible de " + decimal_es(MODULO_QR_MINIMO_MM) +
                            " mm. Acorte el contenido, elija una corrección más baja o dé al código al menos " +
                            decimal_es(lado_minimo) + " mm de lado.");
    }
    return matriz;
}

void comprobar_qr(const CampoQr& campo, const Grupo& grupo, const ValorCampoQr& valor) {
    // The matrix is dropped, as just the exceptions matter here. The call is a view into the first
    // QSO's text, which stays valid because the group is not changed meanwhile.
    matriz_qr(campo, contenido_qr(campo, grupo, valor), grupo.empty() ? std::string_view() : grupo.front().get("CALL"));
}

void comprobar_qr_grupos(const Plantilla& plantilla, const std::vector<Grupo>& grupos, const ValorCampoQr& valor) {
    // Both sides are read in full before any content is built, so a malformed member on the back
    // is reported ahead of a front code that does not fit.
    const PlantillaTarjeta p = leer_plantilla_tarjeta(plantilla);
    std::vector<CampoQr> campos = leer_campos_qr(p, Cara::anverso);
    for (CampoQr& c : leer_campos_qr(p, Cara::reverso)) campos.push_back(std::move(c));
    for (const CampoQr& campo : campos) {
        // In byte mode the code's size depends on the content's length alone:
        // the card with the longest content is the one to check.
        std::size_t mas_largo = 0;
        const Grupo* cual = nullptr;
        for (const Grupo& grupo : grupos) {
            // A card without QSOs has no content to check. If all the groups are empty, cual stays
            // null and the member is not checked at all.
            if (grupo.empty()) continue;
            const std::size_t n = contenido_qr(campo, grupo, valor).size();
            // The !cual test lets the first card in even when its content has 0 bytes. The strict
            // comparison keeps the earliest of equally long cards, so that is the one the message
            // names.
            if (!cual || n > mas_largo) {
                mas_largo = n;
                cual = &grupo;
            }
        }
        if (cual) comprobar_qr(campo, *cual, valor);
    }
}

}  // namespace cards
