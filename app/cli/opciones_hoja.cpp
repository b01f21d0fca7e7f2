/*
 * Reads the sheet options in two passes. The first collects options and values as text and sets
 * aside the arguments it does not know; the second checks which options may go together, then
 * converts the values into an EleccionImpresion. Numbers are also noted in Escritos as typed, so
 * that when a sheet or calibration check refuses one, the message can quote the user's spelling.
 * Refusals by those checks reach the caller as ErrorUso.
 */
#include "opciones_hoja.h"

#include <algorithm>
#include <map>

namespace cards {

// This text is separate from the option lists below, so a new option has to be added in both
// places.
const char* const AYUDA_HOJA =
    "Hojas (un PDF con varias tarjetas por página; no con --por-qsl):\n"
    "  --hoja PAPEL           A4, A5, Carta (o Letter), Legal o ANCHOxALTO en mm\n"
    "                         (por ejemplo 210x297)\n"
    "  --orientacion O        auto (la que admite más tarjetas), vertical u horizontal\n"
    "  --margen MM            margen que la impresora no alcanza (5 si no se indica)\n"
    "  --separacion MM        espacio entre tarjetas (0 si no se indica)\n"
    "  --etiquetas NOMBRE     hoja de etiquetas por su id o código del fabricante;\n"
    "                         fija papel, orientación y rejilla\n"
    "  --etiquetas lista      muestra las hojas de etiquetas conocidas\n"
    "  --empezar-en N         primera posición libre de la primera hoja (1 = arriba\n"
    "                         a la izquierda, por filas); con «siguiente», la\n"
    "                         próxima etiqueta libre que dejó el último trabajo\n"
    "  --marcas-corte         marcas de corte fuera de la rejilla\n"
    "  --contornos            contorno gris de cada tarjeta\n"
    "  --calibracion NOMBRE   calibración guardada de la impresora\n"
    "  --desplazamiento DX,DY cuánto desplaza la impresora, en mm\n"
    "  --escala SX,SY         cuánto amplía la impresora, en %\n"
    "  --duplex largo|corto   con una plantilla con reverso, cada hoja de anversos\n"
    "                         va seguida de la de sus reversos, colocados para\n"
    "                         imprimir a doble cara volteando por el borde largo\n"
    "                         (si no se indica) o por el corto\n"
    "  --prueba-calibracion ARCHIVO.pdf\n"
    "                         escribe la hoja de prueba de calibración del papel\n"
    "                         elegido; no necesita log ni plantilla; con --duplex,\n"
    "                         también la página del reverso\n"
    "Los números admiten coma decimal; con coma, separe los pares con ';' (1,5;-0,5).\n";

namespace {

// Options that take a value, and the flags.
const std::vector<std::string> CON_VALOR = {
    "--hoja", "--orientacion", "--margen", "--separacion", "--etiquetas", "--empezar-en",
    "--calibracion", "--desplazamiento", "--escala", "--prueba-calibracion", "--duplex"};
// Membership of these two lists decides the parsing: an option in the first consumes the next
// argument, one in the second stands alone, and anything else goes to the remainder.
const std::vector<std::string> INDICADORES = {"--marcas-corte", "--contornos"};

bool es(const std::vector<std::string>& lista, const std::string& a) {
    return std::find(lista.begin(), lista.end(), a) != lista.end();
}

// Numbers as the user typed them, to give them back in a message as typed:
// "1e308", not the 30 digits a double prints.
struct Escritos {
    // Kept in the order noted. If "5" and "5,0" were both given, they have the same value and
    // match at the same place; the strict p < primera then keeps the spelling noted first.
    std::vector<std::pair<double, std::string>> valores;
    void anotar(double v, const std::string& escrito) { valores.emplace_back(v, escrito); }
    // The sheet and calibration checks name the value they refuse first,
    // worded by numero_mm(), and their limits after it: that first number
    // goes back to its spelling.
    std::string en(std::string mensaje) const {
        // A comma counts as part of a number so that a search for "5" does not match inside "1,5".
        const auto cifra = [&](std::size_t i) {
            return i < mensaje.size() && ((mensaje[i] >= '0' && mensaje[i] <= '9') || mensaje[i] == ',');
        };
        std::size_t primera = std::string::npos, largo = 0;
        const std::string* escrito_primero = nullptr;
        // Keeps the earliest match among the noted values. Each search skips places where the text
        // is only a piece of a longer number, or lacks the minus sign before it: "5" is not
        // accepted within "15" or "-5".
        for (const auto& [v, escrito] : valores) {
            const std::string como_numero = numero_mm(v);
            for (auto p = mensaje.find(como_numero); p != std::string::npos && p < primera;
                 p = mensaje.find(como_numero, p + 1)) {
                const bool suelto = (p == 0 || (!cifra(p - 1) && mensaje[p - 1] != '-')) &&
                                    !cifra(p + como_numero.size());
                if (!suelto) continue;
                primera = p;
                largo = como_numero.size();
                escrito_primero = &escrito;
                break;
            }
        }
        // Only that one occurrence is replaced; a message without a noted number comes back
        // unchanged.
        if (escrito_primero) mensaje.replace(primera, largo, *escrito_primero);
        return mensaje;
    }
};

std::string recortado(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

double numero(const std::string& opcion, const std::string& valor) {
    // Only whether the text is a number is settled here; its range is checked later by
    // comprobar_valores_hoja().
    const auto v = leer_medida(valor);
    if (!v) throw ErrorUso(opcion + " espera un número en mm: «" + valor + "»");
    return *v;
}

// "DX,DY", "1.5,-0.5", or with decimal commas "1,5,-0,5" / "1,5;-0,5".
std::pair<double, double> par(const std::string& opcion, const std::string& valor, const std::string& ejemplo,
                              Escritos& escritos) {
    std::string a, b;
    // A semicolon settles the split, leaving commas free to be decimal: "1,5;-0,5" gives "1,5" and
    // "-0,5".
    if (const auto p = valor.find(';'); p != std::string::npos) {
        a = valor.substr(0, p);
        b = valor.substr(p + 1);
    } else {
        std::vector<std::size_t> comas;
        for (std::size_t i = 0; i < valor.size(); ++i)
            if (valor[i] == ',') comas.push_back(i);
        // One comma is the separator. With three, the outer two are decimal and the middle one
        // separates: "1,5,-0,5" has commas at 1, 3 and 6 and is cut at 3. Two commas, as in
        // "1,5,2", could be cut in two ways, so no cut is made and both halves stay empty.
        const std::size_t corte = comas.size() == 1 ? comas[0] : comas.size() == 3 ? comas[1] : std::string::npos;
        if (corte != std::string::npos) {
            a = valor.substr(0, corte);
            b = valor.substr(corte + 1);
        }
    }
    const auto x = leer_medida(a), y = leer_medida(b);
    if (!x || !y) throw ErrorUso(opcion + " espera dos números, " + ejemplo + ": «" + valor + "»");
    escritos.anotar(*x, recortado(a));
    escritos.anotar(*y, recortado(b));
    return {*x, *y};
}

}  // namespace

OpcionesHojaCli leer_opciones_hoja(const std::vector<std::string>& argumentos) {
    OpcionesHojaCli r;
    std::map<std::string, std::string> dadas;  // option → value ("" for flags)
    std::vector<std::string> orden;            // options in the order given, for messages
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& a = argumentos[i];
        if (!es(CON_VALOR, a) && !es(INDICADORES, a)) {
            r.resto.push_back(a);
            continue;
        }
        if (dadas.count(a)) throw ErrorUso(a + " aparece dos veces");
        std::string valor;
        if (es(CON_VALOR, a)) {
            if (i + 1 >= argumentos.size()) throw ErrorUso("falta el valor de " + a);
            // Taken without looking at its first character, since an offset may be negative, as in
            // "-1,2".
            valor = argumentos[++i];
            // Refusing an empty value here means later code can rely on at least one character, as
            // the digit test for --empezar-en does.
            if (valor.empty()) throw ErrorUso("el valor de " + a + " no puede estar vacío");
        }
        dadas[a] = valor;
        orden.push_back(a);
    }
    // Uses count() because operator[] would insert a missing option and make it look given
    // afterwards. For the same reason dadas[...] is read below only once the option is known to be
    // present.
    const auto dada = [&](const std::string& o) { return dadas.count(o) > 0; };

    // "lista" asks for a listing and does not choose a sheet, so it is removed from both
    // containers. Otherwise the rules below would take it for a label's name and, for example,
    // refuse it together with --hoja.
    if (dada("--etiquetas") && dadas["--etiquetas"] == "lista") {
        r.listar_etiquetas = true;
        dadas.erase("--etiquetas");
        std::erase(orden, std::string("--etiquetas"));
    }
    // --por-qsl is not a sheet option, so it is looked for in the remainder and stays there for
    // the command.
    if (std::find(r.resto.begin(), r.resto.end(), "--por-qsl") != r.resto.end() && !orden.empty())
        throw ErrorUso(orden.front() + " no va con --por-qsl: con --por-qsl cada tarjeta es un PDF de su tamaño");
    const bool hoja = dada("--hoja"), etiquetas = dada("--etiquetas");
    if (!hoja && !etiquetas) {
        // This covers --prueba-calibracion too: the test sheet needs a paper or a label sheet to
        // be chosen.
        if (!orden.empty()) throw ErrorUso(orden.front() + " necesita --hoja o --etiquetas");
        return r;
    }
    if (hoja && etiquetas) throw ErrorUso("--hoja no va con --etiquetas: las etiquetas ya fijan el papel");
    if (etiquetas)
        for (const char* o : {"--orientacion", "--margen", "--separacion"})
            if (dada(o))
                throw ErrorUso(std::string(o) + " no va con --etiquetas: las etiquetas fijan la rejilla");
    if (dada("--marcas-corte") && dada("--contornos"))
        throw ErrorUso("--marcas-corte y --contornos no van juntas: elija una");
    if (dada("--calibracion") && (dada("--desplazamiento") || dada("--escala")))
        throw ErrorUso("--calibracion no va con --desplazamiento ni --escala");

    EleccionImpresion e;
    e.en_hoja = true;
    Escritos escritos;
    // The paper and value checks throw ErrorHoja; the outer handler turns it into ErrorUso, so
    // callers have one type to catch.
    try {
        if (hoja) {
            e.papel = dadas["--hoja"];
            // Called only for its check, so that a bad paper is refused before the other values
            // are read; the result is not kept.
            leer_papel(e.papel);
        }
        if (etiquetas) e.etiquetas = dadas["--etiquetas"];
        if (dada("--orientacion")) {
            const std::string& o = dadas["--orientacion"];
            if (o == "auto")
                e.orientacion = Orientacion::automatica;
            else if (o == "vertical")
                e.orientacion = Orientacion::vertical;
            else if (o == "horizontal")
                e.orientacion = Orientacion::horizontal;
            else
                throw ErrorUso("--orientacion espera auto, vertical u horizontal: «" + o + "»");
        }
        // Each option is paired with the address of its field in e, so a field whose option is
        // absent keeps its default.
        for (const auto& [opcion, destino] : {std::pair{"--margen", &e.margen_mm}, {"--separacion", &e.separacion_mm}})
            if (dada(opcion)) {
                *destino = numero(opcion, dadas[opcion]);
                escritos.anotar(*destino, recortado(dadas[opcion]));
            }
        if (dada("--empezar-en")) {
            const std::string& n = dadas["--empezar-en"];
            r.empezar_en_siguiente = n == "siguiente";
            // Six digits at most keep std::stoi() within int, and it runs only when they are all
            // digits. "007" gives 7, while "0" and "1234567" are refused.
            const bool cifras = n.size() <= 6 && std::all_of(n.begin(), n.end(), [](char c) {
                return c >= '0' && c <= '9';
            });
            if (!r.empezar_en_siguiente) {
                if (!cifras || std::stoi(n) < 1)
                    throw ErrorUso("--empezar-en espera una posición desde 1 o siguiente: «" + n + "»");
                e.empezar_en = std::stoi(n);
            }
        }
        if (dada("--marcas-corte")) e.marcas = Marcas::corte;
        if (dada("--contornos")) e.marcas = Marcas::contornos;
        if (dada("--duplex")) {
            const std::string& d = dadas["--duplex"];
            if (d == "largo")
                e.duplex = Duplex::borde_largo;
            else if (d == "corto")
                e.duplex = Duplex::borde_corto;
            else
                throw ErrorUso("--duplex espera largo o corto: «" + d + "»");
            // Records that the option was given at all, which the edge stored in e.duplex does not
            // tell.
            r.duplex = true;
        }
        if (dada("--calibracion")) e.calibracion = dadas["--calibracion"];
        if (dada("--desplazamiento") || dada("--escala")) {
            // Either option may come alone; the pair that is not given keeps its default and is
            // checked along with the other.
            Calibracion c;
            if (dada("--desplazamiento"))
                std::tie(c.dx_mm, c.dy_mm) =
                    par("--desplazamiento", dadas["--desplazamiento"], "DX,DY en mm", escritos);
            if (dada("--escala"))
                std::tie(c.escala_x_pct, c.escala_y_pct) = par("--escala", dadas["--escala"], "SX,SY en %", escritos);
            try {
                comprobar_calibracion(c);
            } catch (const ErrorHoja& error) {
                // en() puts the typed number back into the message before it leaves as ErrorUso.
                throw ErrorUso(escritos.en(error.what()));
            }
            e.calibracion_propia = c;
        }
        OpcionesHoja valores;
        // Built only to run the common checks, then dropped. With labels the paper comes from the
        // label sheet, so "A4" just fills the field while the start position is checked.
        valores.papel = leer_papel(hoja ? e.papel : "A4");
        valores.margen_mm = e.margen_mm;
        valores.separacion_mm = e.separacion_mm;
        valores.empezar_en = e.empezar_en;
        try {
            comprobar_valores_hoja(valores);
        } catch (const ErrorHoja& error) {
            throw ErrorUso(escritos.en(error.what()));
        }
    } catch (const ErrorHoja& error) {
        throw ErrorUso(error.what());
    }
    // Assigned only after the checks have passed; an eleccion that is set is what tells the caller
    // that the cards go on sheets.
    r.eleccion = e;
    if (dada("--prueba-calibracion")) r.prueba_calibracion = dadas["--prueba-calibracion"];
    return r;
}

}  // namespace cards
