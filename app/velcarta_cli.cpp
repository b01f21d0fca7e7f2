// velcarta-cli: the generation job without windows, for scripts and bureaus.
//   velcarta-cli LOG.adi PLANTILLA.json -o TARJETAS.pdf
//   velcarta-cli LOG.adi PLANTILLA.json --por-qsl CARPETA

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#ifdef _WIN32
#include <io.h>
// Both branches give the same two names, so the terminal test in main needs no platform branch of
// its own.
#define VELCARTA_ISATTY(fd) _isatty(fd)
#define VELCARTA_FILENO(f) _fileno(f)
#else
#include <unistd.h>
#define VELCARTA_ISATTY(fd) isatty(fd)
#define VELCARTA_FILENO(f) fileno(f)
#endif

#include "dialogos.h"
#include "envio_qsl.h"
#include "opciones_cola.h"
#include "plataforma.h"
#include "rutas.h"
#include "trabajo.h"

namespace {

// These values are a contract with calling scripts and are spelled out at the end of ayuda();
// change both together.
constexpr int SALIDA_BIEN = 0;
constexpr int SALIDA_FALLO = 1;
constexpr int SALIDA_USO = 2;

// The first literal is made a std::string because + cannot join two plain literals; from there on
// each + has a string on its left.
std::string ayuda() {
    return std::string(
               "Uso: velcarta-cli LOG.adi PLANTILLA.json -o TARJETAS.pdf [opciones]\n"
               "     velcarta-cli LOG.adi PLANTILLA.json --por-qsl CARPETA [opciones]\n"
               "\n"
               "Genera tarjetas QSL en PDF a partir de un log ADIF y una plantilla JSON.\n"
               "\n"
               "Opciones:\n"
               "  -o, --salida ARCHIVO   un solo PDF con una página por tarjeta\n"
               "  --por-qsl CARPETA      un PDF por tarjeta, con el nombre del indicativo\n"
               "  -h, --help             muestra esta ayuda\n"
               "\n") +
           app::AYUDA_COLA +
           "\n"
           "Estado de salida: 0 si se escribieron todas las tarjetas, 1 si algo falló,\n"
           "2 si los argumentos no son válidos.\n";
}

// Messages go to stderr as "Título: texto"; the batch command never asks.
class DialogosConsola : public cards::DialogosSinSelector {
public:
    void error(const std::string& t, const std::string& x) override { escribir(t, x); }
    void aviso(const std::string& t, const std::string& x) override { escribir(t, x); }
    void info(const std::string& t, const std::string& x) override { escribir(t, x); }
    // Nobody is there to answer, so the text is shown and the caller is told "cancel": whatever
    // the job asks about is declined.
    cards::Respuesta pregunta(const std::string& t, const std::string& x) override {
        escribir(t, x);
        return cards::Respuesta::cancelar;
    }

    // Set while a progress line is on screen, so that a message starts on a
    // line of its own.
    bool linea_abierta = false;

private:
    void escribir(const std::string& titulo, const std::string& texto) {
        // A progress line ends without a line break, so one is written first. Clearing the flag
        // keeps a second message from leaving a blank line; the next progress call sets it again.
        if (linea_abierta) {
            std::cerr << '\n';
            linea_abierta = false;
        }
        std::cerr << titulo << ": " << texto << std::endl;
    }
};

// No viewer and no pause in batch use.
class PlataformaConsola : public cards::PlataformaSistema {
public:
    void abrir_salida(const std::string&) override {}
    void pausa(std::chrono::milliseconds) override {}
};

// Returns the exit status so that main can write `return uso(...)`. It serves only the checks made
// before the job is prepared; later failures give SALIDA_FALLO.
int uso(const std::string& motivo) {
    std::cerr << "velcarta-cli: " << motivo << "\n\n" << ayuda();
    return SALIDA_USO;
}

// --enviadas and --marcar-log after the job; false when one of them failed.
bool anotar_enviadas(const cards::TrabajoPdf& trabajo, const cards::ResultadoTrabajo& resultado,
                     const app::OpcionesCola& cola) {
    if (!cola.enviadas && !cola.marcar_log) return true;
    // With nothing written there is nothing to record, which counts as success here; main still
    // returns 1 if the result is incomplete.
    const std::size_t n = cards::qsos_enviadas(resultado).size();
    if (n == 0) {
        std::cerr << "Ninguna tarjeta escrita: no se anota ninguna QSO como enviada." << std::endl;
        return true;
    }
    // Built once for both outputs, so they carry the same date even if midnight UTC passes between
    // the two writes.
    const cards::MarcaEnviada marca{cards::fecha_utc(), cola.marcar_via};
    bool bien = true;
    // Each output has its own try: a failure here clears `bien`, but the log is still marked below
    // if that was asked.
    if (cola.enviadas) {
        try {
            cards::escribir_enviadas(trabajo, resultado, cards::ruta_desde_utf8(*cola.enviadas), marca);
            std::cerr << "ADIF de tarjetas enviadas: " << *cola.enviadas << " (" << n << " QSOs)" << std::endl;
        } catch (const std::exception& e) {
            std::cerr << "Error: No se pudo escribir el ADIF de tarjetas enviadas '" << *cola.enviadas
                      << "': " << e.what() << std::endl;
            bien = false;
        }
    }
    if (cola.marcar_log) {
        try {
            // Not const, because make_preferred() changes the path in place.
            cards::LogMarcado hecho = cards::marcar_enviadas(trabajo, resultado, marca);
            std::cerr << "Log marcado: " << hecho.registros << " QSOs como enviadas; copia de seguridad: "
                      << cards::ruta_a_utf8(hecho.copia.make_preferred()) << std::endl;
        } catch (const std::exception& e) {
            std::cerr << "Error: " << e.what() << std::endl;
            bien = false;
        }
    }
    return bien;
}

}  // namespace

int main(int argc, char** argv) {
    // Named and declared first, so it lasts until main returns and is destroyed after the other
    // locals.
    const cards::ConsolaUtf8 consola;
    const std::vector<std::string> todos = cards::argumentos_utf8(argc, argv);
    // Help wins over everything else, even where it stands as an option's value: `-o --help`
    // prints the help and returns 0.
    for (std::size_t i = 1; i < todos.size(); ++i) {
        if (todos[i] == "-h" || todos[i] == "--help") {
            std::cout << ayuda();
            return SALIDA_BIEN;
        }
    }
    // The program name is skipped, but only if there is one: begin() + 1 on an empty vector would
    // be past its end. The result holds either an error text or the queue options plus the
    // arguments left over.
    auto leidas = app::leer_opciones_cola({todos.begin() + (todos.empty() ? 0 : 1), todos.end()});
    if (const auto* error = std::get_if<std::string>(&leidas)) return uso(*error);
    const app::OpcionesCola cola_pedida = std::get<app::OpcionesColaLeidas>(leidas).opciones;
    std::vector<std::string> args = std::move(std::get<app::OpcionesColaLeidas>(leidas).resto);
    // The name goes back to position 0 so that the loop below can start at 1, as with the full
    // arguments.
    args.insert(args.begin(), todos.empty() ? std::string() : todos.front());

    std::vector<std::string> posicionales;
    std::optional<std::string> salida_pdf;
    std::optional<std::string> carpeta;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" || a == "--salida" || a == "--por-qsl") {
            // The next argument is taken as the value whatever it looks like, even with a leading
            // dash, and ++i keeps it from being read again as an argument. If an option is
            // repeated, the last value stays.
            if (i + 1 >= args.size()) return uso("falta el valor de " + a);
            (a == "--por-qsl" ? carpeta : salida_pdf) = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" does not get here: its size is 1, so it counts as a positional argument.
            return uso("opción desconocida: " + a);
        } else {
            posicionales.push_back(a);
        }
    }
    if (posicionales.size() != 2) return uso("se esperan un log ADIF y una plantilla");
    // Equal means both given or neither given; exactly one is needed, and modo_qsl later rests on
    // that.
    if (salida_pdf.has_value() == carpeta.has_value())
        return uso("indica -o ARCHIVO o --por-qsl CARPETA (uno de los dos)");
    if ((salida_pdf && salida_pdf->empty()) || (carpeta && carpeta->empty()))
        return uso("la salida no puede estar vacía");
    // A slip of the keyboard must not replace the log or the template.
    for (const auto& salida : {salida_pdf, cola_pedida.enviadas}) {
        if (!salida) continue;
        for (const auto& entrada : posicionales) {
            // Compares the files themselves, so another spelling of the same path is caught too.
            // For an output that does not exist yet the call sets `ec` and returns false, which
            // lets it pass.
            std::error_code ec;
            if (std::filesystem::equivalent(cards::ruta_desde_utf8(entrada), cards::ruta_desde_utf8(*salida), ec))
                return uso("la salida no puede ser el log ni la plantilla: " + *salida);
        }
    }
    if (cola_pedida.resumen && carpeta) return uso("--resumen va con -o (un solo PDF), no con --por-qsl");
    cards::ColaQsl cola;
    cola.filtro = cola_pedida.filtro;
    cola.orden = cola_pedida.orden;
    cola.pagina_resumen = cola_pedida.resumen;
    cola.marcar_log = cola_pedida.marcar_log;
    if (cola_pedida.indicativos_archivo) {
        try {
            // The list from the file replaces the call signs already in the filter.
            cola.filtro.indicativos = cards::leer_indicativos(cards::ruta_desde_utf8(*cola_pedida.indicativos_archivo));
        } catch (const std::exception& e) {
            return uso(std::string("--indicativos: ") + e.what());
        }
        if (cola.filtro.indicativos.empty())
            return uso("--indicativos: el archivo '" + *cola_pedida.indicativos_archivo + "' no tiene indicativos");
    }

    // The per-card folder is made when missing; anything else standing there is refused.
    bool crear_carpeta = false;
    // Only decided here; the folder is made after the job has been prepared, so a log or template
    // that is refused leaves no empty folder behind.
    if (carpeta) {
        std::error_code ec;
        // With `ec` a missing path does not throw. A status that cannot be determined also counts
        // as not existing, and the creation below then reports the error.
        const auto estado = std::filesystem::status(cards::ruta_desde_utf8(*carpeta), ec);
        if (std::filesystem::exists(estado) && !std::filesystem::is_directory(estado))
            return uso("--por-qsl necesita una carpeta y '" + *carpeta + "' no lo es");
        crear_carpeta = !std::filesystem::exists(estado);
    }

    DialogosConsola dialogos;
    PlataformaConsola plataforma;
    const bool modo_qsl = carpeta.has_value();
    auto trabajo = cards::preparar_trabajo(posicionales[0], posicionales[1], salida_pdf, carpeta,
                                           modo_qsl, dialogos, cola);
    if (!trabajo) return SALIDA_FALLO;
    if (cola_pedida.informe) {
        std::cerr << "Lectura del log: " << cards::resumen_lectura(trabajo->qsos.size(), trabajo->informe) << std::endl;
        std::cerr << cards::detalle_lectura(trabajo->informe);
    }
    if (crear_carpeta) {
        std::error_code ec;
        // Makes missing parents as well. `ec` is tested instead of the return value, which is also
        // false when the folder already exists.
        std::filesystem::create_directories(cards::ruta_desde_utf8(*carpeta), ec);
        if (ec) {
            std::cerr << "Error: No se pudo crear la carpeta '" << *carpeta << "': " << ec.message()
                      << std::endl;
            return SALIDA_FALLO;
        }
        std::cerr << "Carpeta creada: " << *carpeta << std::endl;
    }

    cards::OpcionesTrabajo opciones;
    // Only for a terminal: redirected to a file, the carriage returns would pile up as one long
    // line. Without the callback linea_abierta stays false.
    if (VELCARTA_ISATTY(VELCARTA_FILENO(stderr))) {
        opciones.progreso = [&](std::size_t hechas, std::size_t total) {
            std::cerr << "\rTarjetas: " << hechas << "/" << total << std::flush;
            dialogos.linea_abierta = true;
        };
    }

    cards::ResultadoTrabajo resultado;
    try {
        resultado = cards::generar(*trabajo, dialogos, plataforma, opciones);
    } catch (const std::exception& e) {
        if (dialogos.linea_abierta) std::cerr << '\n';
        std::cerr << "Error: " << e.what() << std::endl;
        return SALIDA_FALLO;
    }
    // The flag may stay set, since the messages from here on go straight to stderr and not through
    // `dialogos`.
    if (dialogos.linea_abierta) std::cerr << '\n';
    if (const std::string fondo = cards::aviso_fondo(resultado); !fondo.empty())
        std::cerr << "Aviso: " << fondo << std::endl;
    // A character no font can show printed as "?": the job still succeeds.
    for (const std::string& aviso : resultado.sin_glifo) std::cerr << aviso << std::endl;
    if (cola.orden != cards::OrdenQsl::indicativo || cola.pagina_resumen)
        std::cerr << cards::resumen_texto(resultado.paquetes);
    // What went out is recorded for the cards written, even when others failed.
    const bool anotado = anotar_enviadas(*trabajo, resultado, cola_pedida);
    // Tested after the recording but before `anotado`, so missing cards are reported even when the
    // recording failed too.
    if (!resultado.completo()) {
        // Every card that was not saved, not only the first.
        if (modo_qsl)
            for (const auto& t : resultado.tarjetas)
                if (!t.guardada()) std::cerr << "No guardada: " << t.archivo << ": " << t.error << std::endl;
        std::cerr << "No se generaron todas las tarjetas." << std::endl;
        return SALIDA_FALLO;
    }
    // All cards were saved but the recording failed: status 1, without the success line.
    if (!anotado) return SALIDA_FALLO;
    // The result goes to stdout while progress and messages go to stderr, so a script can capture
    // it alone.
    std::cout << "PDF generado correctamente: "
              << (modo_qsl ? trabajo->output_dir : trabajo->output_pdf) << std::endl;
    return SALIDA_BIEN;
}
