#include "plantilla/plantilla.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "plantilla/error_json.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/error_sistema.h"
#include "sistema/firmas_archivo.h"
#include "sistema/plataforma.h"
#include "sistema/rutas_qt.h"
#include "sistema/texto.h"

namespace cards {

namespace {

constexpr std::string_view SANGRIA = "  ";
constexpr std::string_view BLANCOS_JSON = " \t\n\r";

// The path as the user typed or chose it, for messages.
std::string ruta_legible(const std::filesystem::path& ruta) {
    return ruta_qt(ruta).toStdString();
}

std::string mensaje_anidamiento() {
    return "El archivo anida objetos o listas a más de " + std::to_string(PROFUNDIDAD_MAXIMA) +
           " niveles de profundidad; no es una plantilla.";
}

// Builds the record while nlohmann's parser reads the text. ordered_json's
// own parse finds each key by a linear search of its object, which made a
// template of 100,000 fields take most of a minute; here an object that grows
// past a few members gets a hash index of its keys while it is read. A
// repeated key keeps the place of its first occurrence and the value of its
// last, as the plain parse does. Nesting stops at PROFUNDIDAD_MAXIMA, before
// anything deeper is built.
class ConstructorPlantilla {
public:
    explicit ConstructorPlantilla(std::string_view texto) : texto_(texto) {}

    using number_integer_t = Plantilla::number_integer_t;
    using number_unsigned_t = Plantilla::number_unsigned_t;
    using number_float_t = Plantilla::number_float_t;
    using string_t = Plantilla::string_t;
    using binary_t = Plantilla::binary_t;

    bool null() { return poner(nullptr) != nullptr; }
    bool boolean(bool v) { return poner(v) != nullptr; }
    bool number_integer(number_integer_t v) { return poner(v) != nullptr; }
    bool number_unsigned(number_unsigned_t v) { return poner(v) != nullptr; }
    bool number_float(number_float_t v, const string_t&) { return poner(v) != nullptr; }
    bool string(string_t& v) { return poner(std::move(v)) != nullptr; }
    bool binary(binary_t& v) { return poner(Plantilla::binary(std::move(v))) != nullptr; }
    bool start_object(std::size_t) { return abrir(Plantilla::object()); }
    bool start_array(std::size_t) { return abrir(Plantilla::array()); }
    bool end_object() { return cerrar(); }
    bool end_array() { return cerrar(); }

    bool key(string_t& clave) {
        Marco& m = pila_.back();
        auto& miembros = static_cast<Miembros&>(m.valor->get_ref<Plantilla::object_t&>());
        std::size_t i = buscar(m, miembros, clave);
        if (i == miembros.size()) {
            miembros.emplace_back(std::move(clave), nullptr);
            if (!m.indice.empty())
                m.indice.emplace(miembros.back().first, i);
            else if (miembros.size() > MIEMBROS_SIN_INDICE)
                for (std::size_t k = 0; k < miembros.size(); ++k) m.indice.emplace(miembros[k].first, k);
        } else {
            miembros[i].second = nullptr;  // the later value replaces it in place
        }
        destino_ = &miembros[i].second;
        return true;
    }

    bool parse_error(std::size_t posicion, const std::string&, const nlohmann::json::exception& e) {
        error_ = "El archivo no es un JSON válido: " + describir_error_json(texto_, posicion, e) + ".";
        return false;
    }

    Plantilla tomar() { return std::move(raiz_); }
    const std::string& error() const { return error_; }

private:
    using Miembros = Plantilla::object_t::Container;
    static constexpr std::size_t MIEMBROS_SIN_INDICE = 16;

    struct Marco {
        Plantilla* valor = nullptr;
        // Key to place, once the object outgrows a linear search.
        std::unordered_map<std::string, std::size_t> indice{};
    };

    static std::size_t buscar(const Marco& m, const Miembros& miembros, const std::string& clave) {
        if (!m.indice.empty()) {
            const auto it = m.indice.find(clave);
            return it == m.indice.end() ? miembros.size() : it->second;
        }
        std::size_t i = 0;
        while (i < miembros.size() && miembros[i].first != clave) ++i;
        return i;
    }

    // Stores a value where the parser stands: the root, the end of the open
    // array, or the member whose key came last.
    Plantilla* poner(Plantilla&& v) {
        if (pila_.empty()) {
            raiz_ = std::move(v);
            return &raiz_;
        }
        Plantilla& abierto = *pila_.back().valor;
        if (abierto.is_array()) {
            abierto.get_ref<Plantilla::array_t&>().push_back(std::move(v));
            return &abierto.get_ref<Plantilla::array_t&>().back();
        }
        *destino_ = std::move(v);
        return destino_;
    }

    // Only the innermost container ever grows, so the pointers of the open
    // ones stay valid.
    bool abrir(Plantilla&& contenedor) {
        if (pila_.size() >= static_cast<std::size_t>(PROFUNDIDAD_MAXIMA)) {
            error_ = mensaje_anidamiento();
            return false;
        }
        pila_.push_back(Marco{poner(std::move(contenedor))});
        return true;
    }

    bool cerrar() {
        pila_.pop_back();
        return true;
    }

    std::string_view texto_{};  // for the place of a syntax error
    Plantilla raiz_{};
    std::vector<Marco> pila_{};
    Plantilla* destino_ = nullptr;
    std::string error_{};
};

std::string describir_ruta(const std::string& ruta) {
    return ruta.empty() ? std::string("la plantilla") : "'" + ruta + "'";
}

void anadir_u4(std::string& out, char32_t unidad) {
    constexpr char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int desplazamiento = 12; desplazamiento >= 0; desplazamiento -= 4)
        out += hex[(unidad >> desplazamiento) & 0xF];
}

// Printable ASCII stays as it is, everything else becomes an escape, so the
// file holds only ASCII bytes. Returns false for text that is not UTF-8.
bool anadir_cadena(std::string& out, std::string_view s) {
    if (!es_utf8_valido(s)) return false;
    out += '"';
    for (char32_t cp : a_utf32(s)) {
        switch (cp) {
        case U'"': out += "\\\""; break;
        case U'\\': out += "\\\\"; break;
        case U'\b': out += "\\b"; break;
        case U'\f': out += "\\f"; break;
        case U'\n': out += "\\n"; break;
        case U'\r': out += "\\r"; break;
        case U'\t': out += "\\t"; break;
        default:
            if (cp >= 0x20 && cp <= 0x7E) {
                out += static_cast<char>(cp);
            } else if (cp > 0xFFFF) {
                cp -= 0x10000;
                anadir_u4(out, 0xD800 + (cp >> 10));
                anadir_u4(out, 0xDC00 + (cp & 0x3FF));
            } else {
                anadir_u4(out, cp);
            }
        }
    }
    out += '"';
    return true;
}

class Escritor {
public:
    explicit Escritor(std::string_view fin_linea) : fin_linea_(fin_linea) {}

    std::string escribir(const Plantilla& plantilla) {
        std::string ruta;
        valor(plantilla, 0, ruta);
        return std::move(salida_);
    }

private:
    void sangrar(int nivel) {
        for (int i = 0; i < nivel; ++i) salida_ += SANGRIA;
    }

    void cadena(std::string_view s, const std::string& ruta) {
        if (!anadir_cadena(salida_, s))
            throw ErrorPlantilla("Un texto en " + describir_ruta(ruta) +
                                 " no es UTF-8 válido y no se puede guardar.");
    }

    // `ruta` names the value in messages: campos.CALL.x_mm, tamaño_mm[0].
    void valor(const Plantilla& v, int nivel, std::string& ruta) {
        if (nivel > PROFUNDIDAD_MAXIMA)
            throw ErrorPlantilla("La plantilla anida objetos o listas a más de " +
                                 std::to_string(PROFUNDIDAD_MAXIMA) + " niveles.");
        switch (v.type()) {
        case Plantilla::value_t::object:
        case Plantilla::value_t::array: compuesto(v, nivel, ruta); break;
        case Plantilla::value_t::string: cadena(v.get_ref<const std::string&>(), ruta); break;
        case Plantilla::value_t::boolean: salida_ += v.get<bool>() ? "true" : "false"; break;
        case Plantilla::value_t::null: salida_ += "null"; break;
        case Plantilla::value_t::number_integer:
            salida_ += std::to_string(v.get<std::int64_t>());
            break;
        case Plantilla::value_t::number_unsigned:
            salida_ += std::to_string(v.get<std::uint64_t>());
            break;
        case Plantilla::value_t::number_float: {
            const double d = v.get<double>();
            // JSON has no token for these; writing Infinity or NaN would make
            // a file that no JSON reader but a lenient one accepts.
            if (!std::isfinite(d))
                throw ErrorPlantilla("El valor de " + describir_ruta(ruta) +
                                     " no es un número finito (" + formatear_decimal(d) +
                                     ") y no se puede guardar.");
            salida_ += formatear_decimal(d);
            break;
        }
        default:
            throw ErrorPlantilla("El valor de " + describir_ruta(ruta) +
                                 " no tiene forma en JSON y no se puede guardar.");
        }
    }

    void compuesto(const Plantilla& v, int nivel, std::string& ruta) {
        const bool objeto = v.is_object();
        if (v.empty()) {
            salida_ += objeto ? "{}" : "[]";
            return;
        }
        salida_ += objeto ? '{' : '[';
        salida_ += fin_linea_;
        const std::size_t largo_ruta = ruta.size();
        std::size_t indice = 0;
        for (auto it = v.begin(); it != v.end(); ++it, ++indice) {
            sangrar(nivel + 1);
            if (objeto) {
                cadena(it.key(), ruta);
                salida_ += ": ";
                if (!ruta.empty()) ruta += '.';
                ruta += it.key();
            } else {
                ruta += '[' + std::to_string(indice) + ']';
            }
            valor(it.value(), nivel + 1, ruta);
            ruta.resize(largo_ruta);
            if (indice + 1 < v.size()) salida_ += ',';
            salida_ += fin_linea_;
        }
        sangrar(nivel);
        salida_ += objeto ? '}' : ']';
    }

    std::string_view fin_linea_{};
    std::string salida_{};
};

}  // namespace

std::string formatear_decimal(double valor) {
    if (std::isnan(valor)) return "nan";
    if (std::isinf(valor)) return valor > 0 ? "inf" : "-inf";
    const std::string signo = std::signbit(valor) ? "-" : "";
    if (valor == 0) return signo + "0.0";

    // Shortest digits that read back as the same double, e.g. "1.485e+02".
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(valor),
                                 std::chars_format::scientific);
    const std::string_view cientifica(buf, static_cast<std::size_t>(r.ptr - buf));
    const auto e = cientifica.find('e');
    int exponente = 0;
    std::from_chars(cientifica.data() + e + 1 + (cientifica[e + 1] == '+'),
                    cientifica.data() + cientifica.size(), exponente);

    // Below 0.0001 and from 1e16 on, the exponent form ("1e-05", "1.5e+16")
    // is already the one wanted.
    if (exponente < -4 || exponente >= 16) return signo + std::string(cientifica);

    std::string digitos;
    for (const char c : cientifica.substr(0, e))
        if (c != '.') digitos += c;
    std::string texto = signo;
    if (exponente < 0) {
        texto += "0.";
        texto.append(static_cast<std::size_t>(-exponente - 1), '0');
        texto += digitos;
    } else {
        const auto enteros = static_cast<std::size_t>(exponente) + 1;
        if (digitos.size() < enteros) digitos.append(enteros - digitos.size(), '0');
        texto += digitos.substr(0, enteros);
        texto += '.';
        // Whole values keep their ".0".
        texto += digitos.size() > enteros ? digitos.substr(enteros) : "0";
    }
    return texto;
}

std::string serializar_plantilla(const Plantilla& plantilla, std::string_view fin_linea) {
    return Escritor(fin_linea).escribir(plantilla);
}

Plantilla parsear_plantilla(std::string_view texto) {
    // nlohmann skips a byte-order mark silently; a template file has none.
    if (texto.starts_with(BOM_UTF8))
        throw ErrorPlantilla("El archivo empieza con una marca de orden de bytes (BOM); "
                             "una plantilla se guarda en UTF-8 sin BOM.");
    if (!es_utf8_valido(texto))
        throw ErrorPlantilla("El archivo no es texto UTF-8 válido (¿está guardado en otra "
                             "codificación, como Windows-1252?).");
    if (texto.find_first_not_of(BLANCOS_JSON) == std::string_view::npos)
        throw ErrorPlantilla("El archivo está vacío: no contiene ningún valor JSON.");
    ConstructorPlantilla constructor(texto);
    if (!Plantilla::sax_parse(texto.data(), texto.data() + texto.size(), &constructor))
        throw ErrorPlantilla(constructor.error());
    return constructor.tomar();
}

Plantilla leer_plantilla(const std::filesystem::path& ruta) {
    // Only a regular file is read: a device such as /dev/zero never ends, and
    // opening a pipe waits for a writer.
    if (const std::string motivo = motivo_no_regular(ruta); !motivo.empty())
        throw ErrorPlantilla("No se pudo abrir '" + ruta_legible(ruta) + "': " + motivo);
    QFile archivo(ruta_qt(ruta));
    if (!archivo.open(QIODevice::ReadOnly))
        throw ErrorPlantilla("No se pudo abrir '" + ruta_legible(ruta) +
                             "': " + texto_error_archivo(archivo, ultimo_error_sistema()));
    const auto demasiado_grande = [&] {
        return ErrorPlantilla("'" + ruta_legible(ruta) + "' ocupa más de " +
                              std::to_string(PLANTILLA_MAX_BYTES >> 20) +
                              " MB; no es una plantilla.");
    };
    if (static_cast<std::uintmax_t>(archivo.size()) > PLANTILLA_MAX_BYTES) throw demasiado_grande();
    const QByteArray datos = archivo.readAll();
    if (archivo.error() != QFileDevice::NoError)
        throw ErrorPlantilla("No se pudo leer '" + ruta_legible(ruta) +
                             "': " + texto_error_archivo(archivo, ultimo_error_sistema()));
    if (static_cast<std::uintmax_t>(datos.size()) > PLANTILLA_MAX_BYTES) throw demasiado_grande();
    return parsear_plantilla(
        std::string_view(datos.constData(), static_cast<std::size_t>(datos.size())));
}

void escribir_plantilla(const std::filesystem::path& ruta, const Plantilla& plantilla) {
    // Serialise first: a record that cannot be written leaves the disk alone.
    const std::string texto = serializar_plantilla(plantilla);
    try {
        reemplazar_archivo(ruta, texto);
    } catch (const ErrorArchivo& e) {
        throw ErrorPlantilla("No se pudo guardar la plantilla en '" + ruta_legible(ruta) + "': " + e.what());
    }
}

}  // namespace cards
