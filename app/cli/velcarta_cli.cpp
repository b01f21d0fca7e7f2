// velcarta-cli: the generation job without windows, for scripts and bureaus.
//   velcarta-cli LOG.adi PLANTILLA.json -o TARJETAS.pdf
//   velcarta-cli LOG.adi PLANTILLA.json --por-qsl CARPETA
//   velcarta-cli LOG.adi PLANTILLA.json --imagenes CARPETA --formato jpg
//   velcarta-cli LOG.adi PLANTILLA.json -o HOJAS.pdf --hoja A4 --marcas-corte
//   velcarta-cli --entidad EA8/QB3W

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#ifdef _WIN32
#include <io.h>
// One pair of names for both systems: the second gets the descriptor of a FILE*, the first tells
// whether it is a terminal. Used on stderr to decide whether progress is shown.
#define VELCARTA_ISATTY(fd) _isatty(fd)
#define VELCARTA_FILENO(f) _fileno(f)
#else
#include <unistd.h>
#define VELCARTA_ISATTY(fd) isatty(fd)
#define VELCARTA_FILENO(f) fileno(f)
#endif

#include <QGuiApplication>
#include <QSettings>

#include "entidad/entidades.h"
#include "hoja/calibracion.h"
#include "hoja/dibujo_hojas.h"
#include "hoja/eleccion_impresion.h"
#include "hoja/existencias_etiquetas.h"
#include "opciones_cli.h"
#include "pdf/escritor_pdf.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/error_sistema.h"
#include "sistema/nombre_ajustes.h"
#include "sistema/plataforma.h"
#include "sistema/rutas.h"
#include "dialogos.h"
#include "presentar_mensaje.h"
#include "trabajo/envio_qsl.h"
#include "trabajo/salidas_trabajo.h"
#include "trabajo/trabajo.h"
#include "tarjetas_imagen.h"

namespace {

// Scripts read these values, and the end of the help text promises them: 2 for wrong arguments, 1
// for a job that failed. Keep the two in step.
constexpr int SALIDA_BIEN = 0;
constexpr int SALIDA_FALLO = 1;
constexpr int SALIDA_USO = 2;

// The words between percent signs are places that ayuda() fills with the help of other modules.
// Each must stay in the text exactly once and spelled as ayuda() looks for it.
const char* const AYUDA =
    "Uso: velcarta-cli LOG.adi PLANTILLA.json -o TARJETAS.pdf [opciones]\n"
    "     velcarta-cli LOG.adi PLANTILLA.json --por-qsl CARPETA [opciones]\n"
    "     velcarta-cli LOG.adi PLANTILLA.json --imagenes CARPETA [opciones]\n"
    "     velcarta-cli --hoja PAPEL | --etiquetas NOMBRE --prueba-calibracion ARCHIVO.pdf\n"
    "     velcarta-cli --etiquetas lista\n"
    "     velcarta-cli --entidad INDICATIVO\n"
    "\n"
    "Genera tarjetas QSL en PDF o en imágenes a partir de un log ADIF y una\n"
    "plantilla JSON.\n"
    "\n"
    "Opciones:\n"
    "  -o, --salida ARCHIVO   un solo PDF con una página por tarjeta\n"
    "  --por-qsl CARPETA      un PDF por tarjeta, con el nombre del indicativo\n"
    "  --entidad INDICATIVO   la entidad DXCC del indicativo según el archivo de\n"
    "                         países: prefijo, nombre, número DXCC, continente,\n"
    "                         zona CQ y zona ITU, separados por tabuladores\n"
    "  -h, --help             muestra esta ayuda\n"
    "\n"
    "%COLA%"
    "\n"
    "%IMAGENES%"
    "\n"
    "%HOJA%"
    "\n"
    "Estado de salida: 0 si se escribieron todas las tarjetas, 1 si algo falló,\n"
    "2 si los argumentos no son válidos.\n";

// Messages go to stderr as "Título: texto"; the batch command never asks.
class DialogosConsola : public comun::DialogosSinSelector {
public:
    void error(const std::string& t, const std::string& x) override { escribir(t, x); }
    void aviso(const std::string& t, const std::string& x) override { escribir(t, x); }
    void info(const std::string& t, const std::string& x) override { escribir(t, x); }
    // The question is written like any other message and answered with cancelar without reading
    // stdin, so a script is never left waiting.
    comun::Respuesta pregunta(const std::string& t, const std::string& x) override {
        escribir(t, x);
        return comun::Respuesta::cancelar;
    }

    // Set while a progress line is on screen, so that a message starts on a
    // line of its own.
    bool linea_abierta = false;

private:
    void escribir(const std::string& titulo, const std::string& texto) {
        // Progress lines end without a line break, so one is written first. Clearing the flag
        // keeps a second message from adding an empty line.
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

// The help with the sheet options in their place.
std::string ayuda() {
    std::string texto = AYUDA;
    // The number is the length of the marker, 6 for "%COLA%" and 10 for "%IMAGENES%", and has to
    // change with it. If a marker were missing, find would give npos and replace would throw
    // std::out_of_range.
    texto.replace(texto.find("%COLA%"), 6, app::AYUDA_COLA);
    texto.replace(texto.find("%HOJA%"), 6, cards::AYUDA_HOJA);
    texto.replace(texto.find("%IMAGENES%"), 10, app::AYUDA_IMAGENES);
    return texto;
}

// Writes the reason and the whole help to stderr and gives back status 2, so that callers can end
// with "return uso(...)".
int uso(const std::string& motivo) {
    std::cerr << "velcarta-cli: " << motivo << "\n\n" << ayuda();
    return SALIDA_USO;
}

// --prueba-calibracion: the test sheet of the chosen paper, turned as the
// cards would be, printed without any calibration; with --duplex its back
// page follows.
int escribir_prueba(const cards::EleccionImpresion& eleccion, const std::string& ruta, bool con_reverso) {
    cards::Papel papel;
    bool horizontal = eleccion.orientacion == cards::Orientacion::horizontal;
    try {
        // With a label stock, both the paper and the way it is turned come from the stock's grid,
        // and the orientation in eleccion is not used. The values are copied into papel and
        // horizontal because conocidas ends with this block.
        if (!eleccion.etiquetas.empty()) {
            const cards::Existencias conocidas = cards::cargar_existencias_programa();
            const cards::EntradaEtiquetas& e = cards::buscar_etiquetas(conocidas, eleccion.etiquetas);
            papel = e.rejilla.papel;
            horizontal = e.rejilla.horizontal;
        } else {
            papel = cards::leer_papel(eleccion.papel);
        }
    } catch (const cards::ErrorHoja& e) {
        // A paper or label name that is refused counts as a wrong argument, hence status 2 and the
        // help, unlike the write failures below.
        return uso(e.what());
    }
    // Whatever the paper, the sheet never replaces a file that is not a PDF.
    if (const std::string motivo = cards::motivo_no_reemplazar_pdf(cards::ruta_desde_utf8(ruta)); !motivo.empty()) {
        std::cerr << "Destino inválido: " << motivo << std::endl;
        return SALIDA_FALLO;
    }
    // The paper keeps its upright measures, so a turned sheet swaps them: 210 x 297 mm becomes 297
    // wide and 210 high.
    const double ancho = horizontal ? papel.alto_mm : papel.ancho_mm;
    const double alto = horizontal ? papel.ancho_mm : papel.alto_mm;
    try {
        // The back page is built in either case, but its address is passed only with --duplex; a
        // null pointer leaves the sheet with one page. It is a local that must last until the call
        // returns.
        const cards::HojaPrueba reverso =
            cards::hoja_prueba_calibracion(ancho, alto, papel.nombre, cards::PaginaPrueba::reverso);
        cards::escribir_hoja_prueba(cards::hoja_prueba_calibracion(ancho, alto, papel.nombre), ruta,
                                    con_reverso ? &reverso : nullptr);
    } catch (const std::exception& e) {
        std::cerr << "Error PDF: " << e.what() << std::endl;
        return SALIDA_FALLO;
    }
    std::cout << "Hoja de prueba de calibración generada: " << ruta << std::endl;
    return SALIDA_BIEN;
}

// --entidad: one line, tab-separated, for scripts; status 1 when the call has
// no entity or no country file can be read.
int escribir_entidad(const std::string& indicativo) {
    const cards::TablaEntidadesPrograma& tabla = cards::tabla_entidades_programa();
    // A warning does not stop the search, since a table may still have been loaded. Without a
    // table, motivo tells why and the status is 1.
    if (!tabla.aviso.empty()) std::cerr << "Aviso: " << tabla.aviso << std::endl;
    if (!tabla.tabla) {
        std::cerr << "Error: " << tabla.motivo << std::endl;
        return SALIDA_FALLO;
    }
    const std::optional<cards::Entidad> e = tabla.tabla->buscar(indicativo);
    if (!e) {
        std::cerr << "No hay entidad DXCC para «" << indicativo << "»." << std::endl;
        return SALIDA_FALLO;
    }
    // The result alone goes to stdout and the messages to stderr, so a script can split this line
    // by tabs. The order of the fields is the one the help announces.
    std::cout << e->prefijo << '\t' << e->nombre << '\t' << e->dxcc << '\t' << e->continente << '\t' << e->cq
              << '\t' << e->itu << std::endl;
    return SALIDA_BIEN;
}

// --enviadas and --marcar-log after the job; false when one of them failed.
bool anotar_enviadas(const cards::TrabajoPdf& trabajo, const cards::ResultadoTrabajo& resultado,
                     const app::OpcionesCola& cola) {
    // Nothing asked for counts as success, because main turns a false into exit status 1.
    if (!cola.enviadas && !cola.marcar_log) return true;
    const std::size_t n = cards::qsos_enviadas(resultado).size();
    // With no card written neither file is touched. This is not a failure here: main reports the
    // missing cards itself through resultado.completo().
    if (n == 0) {
        std::cerr << "Ninguna tarjeta escrita: no se anota ninguna QSO como enviada." << std::endl;
        return true;
    }
    // One mark serves both outputs, so the ADIF and the log carry the same date even if midnight
    // falls between the two writes.
    const cards::MarcaEnviada marca{cards::fecha_utc(), cola.marcar_via};
    bool bien = true;
    // Each output has its own try, so a failure to write the ADIF still lets the log be marked;
    // bien remembers that one of them failed.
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
            cards::LogMarcado hecho = cards::marcar_enviadas(trabajo, resultado, marca);
            // hecho is not const because make_preferred changes the path in place, to show it with
            // the system's own separators.
            std::cerr << "Log marcado: " << hecho.registros << " QSOs como enviadas; copia de seguridad: "
                      << cards::ruta_a_utf8(hecho.copia.make_preferred()) << std::endl;
        } catch (const std::exception& e) {
            std::cerr << "Error: " << e.what() << std::endl;
            bien = false;
        }
    }
    return bien;
}

// Painting needs Qt Gui (fonts, QPainter), made only when images are asked
// for; without a platform chosen it is "offscreen", so that it runs with no
// display.
std::unique_ptr<QGuiApplication> iniciar_pintura(int& argc, char** argv) {
#ifndef _WIN32
    // Qt reads this variable while the application object is being built, so it has to be set
    // before. A value already in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // QGuiApplication keeps the reference to argc and uses argv for as long as it lives, so both
    // must be main's own and not copies local to a helper.
    return std::make_unique<QGuiApplication>(argc, argv);
}

// --imagenes takes the place of -o and --por-qsl: the per-card folder, its
// files images. The refusal's text, or empty.
std::string elegir_imagenes(const app::OpcionesCli& leidas, const std::optional<std::string>& salida_pdf,
                            std::optional<std::string>& carpeta) {
    // The refusals come before carpeta is filled: once it is, --imagenes can no longer be told
    // from --por-qsl by looking at carpeta alone.
    if (!leidas.imagenes.carpeta) return {};
    if (salida_pdf || carpeta) return "--imagenes no va con -o ni con --por-qsl: indica una sola salida";
    if (leidas.cola.resumen) return "--resumen va con -o (un solo PDF), no con --imagenes";
    carpeta = leidas.imagenes.carpeta;
    return {};
}

}  // namespace

// Goes from the cheapest checks to the costly work. The arguments are read first, and the modes
// that need no log (help, entity, label list, test sheet) answer and return. Then the sheet, the
// outputs and the filters are settled, the log and template are read, and the cards are generated.
// Recording what was sent comes last, as it needs the result. Wrong arguments leave through uso(),
// while failures of the job return SALIDA_FALLO.
int main(int argc, char** argv) {
    cards::borrar_temporales_al_interrumpir();
    const cards::ConsolaUtf8 consola;
    const std::vector<std::string> todos = cards::argumentos_utf8(argc, argv);
    app::OpcionesCli leidas;
    try {
        // The program's own name is skipped. The test for an empty list keeps begin() + 1 from
        // going past the end.
        leidas = app::leer_opciones(std::vector<std::string>(todos.begin() + (todos.empty() ? 0 : 1), todos.end()));
    } catch (const cards::ErrorUso& e) {
        return uso(e.what());
    }
    if (leidas.ayuda) {
        std::cout << ayuda();
        return SALIDA_BIEN;
    }
    if (leidas.entidad) return escribir_entidad(*leidas.entidad);
    // These are references into leidas, which lives until main ends.
    const cards::OpcionesHojaCli& hoja = leidas.hoja;
    const app::OpcionesCola& cola_pedida = leidas.cola;
    const std::vector<std::string>& args = leidas.resto;

    // These two modes return before elegir_imagenes is reached, so the clash with --imagenes has
    // to be caught here.
    if (leidas.imagenes.carpeta && (hoja.listar_etiquetas || hoja.prueba_calibracion))
        return uso("--imagenes no va con --etiquetas lista ni con --prueba-calibracion");
    if (hoja.listar_etiquetas) {
        if (!args.empty() || hoja.eleccion) return uso("--etiquetas lista no va con otras opciones");
        try {
            std::cout << cards::tabla_existencias(cards::cargar_existencias_programa());
        } catch (const std::exception& e) {
            std::cerr << "Error: " << e.what() << std::endl;
            return SALIDA_FALLO;
        }
        return SALIDA_BIEN;
    }
    if (hoja.prueba_calibracion) {
        if (!args.empty()) return uso("--prueba-calibracion no lleva log, plantilla ni salida");
        // The sheet exists to measure the printer's own error. If it were printed already shifted
        // or scaled, the measures would show only what the old calibration left over. This branch
        // needs hoja.eleccion to be set.
        if (!hoja.eleccion->calibracion.empty() || hoja.eleccion->calibracion_propia)
            return uso("la hoja de prueba se imprime sin calibración: quite --calibracion, --desplazamiento y --escala");
        return escribir_prueba(*hoja.eleccion, *hoja.prueba_calibracion, hoja.duplex);
    }

    // The sheet, its label stock and calibration are settled before the log
    // is read: a name that is not known is a wrong argument.
    std::optional<cards::ImpresionResuelta> impresion;
    if (hoja.eleccion) {
        cards::Existencias conocidas;
        // The stocks are loaded only when a label is named, so a label file that cannot be read
        // does not stop a job on plain paper. That failure is status 1, while an unknown name
        // found below is status 2.
        if (!hoja.eleccion->etiquetas.empty()) {
            try {
                conocidas = cards::cargar_existencias_programa();
            } catch (const std::exception& e) {
                std::cerr << "Error: " << e.what() << std::endl;
                return SALIDA_FALLO;
            }
        }
        try {
            // The calibrations and the next free label saved by the program.
            QSettings ajustes(QString::fromLatin1(cards::ORGANIZACION_AJUSTES),
                              QString::fromLatin1(cards::PROGRAMA_AJUSTES));
            // A copy, because the options read are const here and the starting label may be
            // replaced by the one saved after an earlier job.
            cards::EleccionImpresion eleccion = *hoja.eleccion;
            if (hoja.empezar_en_siguiente) eleccion.empezar_en = cards::leer_eleccion(ajustes).empezar_en;
            impresion = cards::resolver_eleccion(eleccion, conocidas, ajustes);
        } catch (const cards::ErrorHoja& e) {
            return uso(e.what());
        }
    }

    std::vector<std::string> posicionales;
    std::optional<std::string> salida_pdf;
    std::optional<std::string> carpeta;
    // leer_opciones has already taken out the options it knows, so what is left should be the
    // outputs and the two file names. A repeated output option overwrites the earlier value in
    // this loop.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" || a == "--salida" || a == "--por-qsl") {
            // The next argument is taken as the value even if it begins with a dash, so only the
            // end of the list counts as missing.
            if (i + 1 >= args.size()) return uso("falta el valor de " + a);
            (a == "--por-qsl" ? carpeta : salida_pdf) = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" does not get here: it has one character and is kept as a file name.
            return uso("opción desconocida: " + a);
        } else {
            posicionales.push_back(a);
        }
    }
    // Has to run before the outputs are counted below, because it puts the image folder into
    // carpeta. Without that, --imagenes alone would look like no output at all.
    if (const std::string motivo = elegir_imagenes(leidas, salida_pdf, carpeta); !motivo.empty()) return uso(motivo);
    // From here on, this optional tells an image job from a PDF one; carpeta is set for --imagenes
    // and --por-qsl alike.
    const std::optional<cards::OpcionesImagen> imagenes =
        leidas.imagenes.carpeta ? std::optional(leidas.imagenes.imagen) : std::nullopt;
    if (posicionales.size() != 2) return uso("se esperan un log ADIF y una plantilla");
    // Equal answers mean both outputs or neither, and both cases are refused. After this test
    // exactly one of the two is set.
    if (salida_pdf.has_value() == carpeta.has_value())
        return uso("indica -o ARCHIVO, --por-qsl CARPETA o --imagenes CARPETA (uno de ellos)");
    if ((salida_pdf && salida_pdf->empty()) || (carpeta && carpeta->empty()))
        return uso("la salida no puede estar vacía");
    // A slip of the keyboard must not replace a file the job reads, nor
    // write two outputs onto one file.
    std::vector<cards::SalidaTrabajo> salidas;
    if (salida_pdf) salidas.push_back({cards::ruta_desde_utf8(*salida_pdf)});
    // A folder is described together with the extension of the files it will receive, .pdf unless
    // images were asked for, so that the clash check is not limited to the folder's own path.
    if (carpeta)
        salidas.push_back({cards::ruta_desde_utf8(*carpeta), true,
                           imagenes ? std::string(cards::extension_imagen(imagenes->formato)) : ".pdf"});
    if (cola_pedida.enviadas) salidas.push_back({cards::ruta_desde_utf8(*cola_pedida.enviadas)});
    std::vector<cards::EntradaTrabajo> entradas =
        cards::entradas_trabajo(cards::ruta_desde_utf8(posicionales[0]), cards::ruta_desde_utf8(posicionales[1]));
    // The list of calls is read by the job too, so it joins the files that no output may replace.
    // The text names it in the refusal.
    if (cola_pedida.indicativos_archivo)
        entradas.push_back({cards::ruta_desde_utf8(*cola_pedida.indicativos_archivo), "la lista de indicativos"});
    // First of two checks, made with the paths known from the arguments. The files named by the
    // template are compared with the same salidas once it has been read.
    if (const std::string choque = cards::choque_salidas(entradas, salidas); !choque.empty()) return uso(choque);
    // elegir_imagenes has already refused --resumen with images, so a folder at this point comes
    // from --por-qsl and the message can say so.
    if (cola_pedida.resumen && carpeta) return uso("--resumen va con -o (un solo PDF), no con --por-qsl");
    cards::ColaQsl cola;
    cola.filtro = cola_pedida.filtro;
    cola.orden = cola_pedida.orden;
    cola.pagina_resumen = cola_pedida.resumen;
    cola.marcar_log = cola_pedida.marcar_log;
    // Follows --marcar-log and must be set before leer_log_trabajo is called, because it is handed
    // to that reading.
    cola.tomar_huella = cola_pedida.marcar_log;
    if (cola_pedida.indicativos_archivo) {
        try {
            // Replaces the calls copied with the filter above, so this has to come after that
            // copy.
            cola.filtro.indicativos = cards::leer_indicativos(cards::ruta_desde_utf8(*cola_pedida.indicativos_archivo));
        } catch (const std::exception& e) {
            return uso(std::string("--indicativos: ") + e.what());
        }
        // A file without calls is refused as a wrong argument instead of going on with an empty
        // list.
        if (cola.filtro.indicativos.empty())
            return uso("--indicativos: el archivo '" + *cola_pedida.indicativos_archivo + "' no tiene indicativos");
    }

    // The per-card folder is made when missing; anything else standing there is refused.
    bool crear_carpeta = false;
    if (carpeta) {
        std::error_code ec;
        // status follows links, so a link to a folder is accepted as a folder. The folder is only
        // looked at here; it is created after the log and template have been prepared, so that a
        // refusal before then leaves no empty folder behind.
        const auto estado = std::filesystem::status(cards::ruta_desde_utf8(*carpeta), ec);
        if (std::filesystem::exists(estado) && !std::filesystem::is_directory(estado))
            return uso((imagenes ? "--imagenes" : "--por-qsl") + std::string(" necesita una carpeta y '") + *carpeta +
                       "' no lo es");
        crear_carpeta = !std::filesystem::exists(estado);
    }

    DialogosConsola dialogos;
    PlataformaConsola plataforma;
    // True for images as well as for --por-qsl, since both write one file per card.
    const bool modo_qsl = carpeta.has_value();
    if (const auto falta = cards::comprobar_archivos(posicionales[0], posicionales[1])) {
        comun::presentar(*falta, dialogos);
        return SALIDA_FALLO;
    }
    // The result holds either the log or a message that explains why it could not be read. The
    // same pattern follows for the preparation: a message is shown and ends the run with status 1.
    auto leido = cards::leer_log_trabajo(posicionales[0], cola.tomar_huella);
    if (const auto* fallo = std::get_if<cards::Mensaje>(&leido)) {
        comun::presentar(*fallo, dialogos);
        return SALIDA_FALLO;
    }
    // The log is moved out of leido, which must not be read after this call.
    auto preparacion = cards::preparar_trabajo(std::get<cards::LogLeido>(std::move(leido)), posicionales[1],
                                               salida_pdf, carpeta, modo_qsl, cola);
    if (const auto* parada = std::get_if<cards::Mensaje>(&preparacion)) {
        comun::presentar(*parada, dialogos);
        return SALIDA_FALLO;
    }
    // Points inside preparacion, which must stay alive and unassigned while the job is used. It is
    // not const because the sheet and the image format are added below, before generar.
    cards::TrabajoPdf* trabajo = &std::get<cards::TrabajoPdf>(preparacion);
    // The template's own files are known once it is read; nothing is written yet.
    if (const std::string choque =
            cards::choque_salidas(cards::entradas_plantilla(trabajo->plantilla, trabajo->ruta_plantilla), salidas);
        !choque.empty())
        return uso(choque);
    trabajo->hoja = impresion;
    // Declared at this level so that the application object outlives generar and the canvas
    // factory in opciones, which is declared later and so destroyed earlier.
    std::unique_ptr<QGuiApplication> pintura;
    if (imagenes) {
        pintura = iniciar_pintura(argc, argv);
        trabajo->imagenes = imagenes->formato;
    }
    // Notes on the job go to stderr, which leaves stdout with just the final line of a successful
    // run.
    if (cola.filtro.sin_repetidas != cards::Repetida::no)
        std::cerr << cards::texto_repetidas_fuera(cola.filtro.sin_repetidas, trabajo->repetidas_fuera) << std::endl;
    if (cola_pedida.informe) {
        std::cerr << "Lectura del log: " << cards::resumen_lectura(trabajo->qsos.size(), trabajo->informe) << std::endl;
        std::cerr << cards::detalle_lectura(trabajo->informe);
    }
    if (crear_carpeta) {
        std::error_code ec;
        // Missing parent folders are created too. The error code overload lets the failure be
        // reported with the path and status 1 instead of an exception leaving main.
        std::filesystem::create_directories(cards::ruta_desde_utf8(*carpeta), ec);
        if (ec) {
            std::cerr << "Error: No se pudo crear la carpeta '" << *carpeta << "': " << cards::texto_error_sistema(ec)
                      << std::endl;
            return SALIDA_FALLO;
        }
        std::cerr << "Carpeta creada: " << *carpeta << std::endl;
    }

    cards::OpcionesTrabajo opciones;
    // Left unset for a PDF job. For images, the application object has been created above by this
    // point.
    if (imagenes) opciones.lienzo_imagenes = pintor::fabrica_imagenes(*imagenes);
    opciones.avisar = [&dialogos](const cards::Mensaje& mensaje) { comun::presentar(mensaje, dialogos); };
    // Progress is shown only on a terminal. The carriage return rewrites one line in place, as in
    // "Tarjetas: 3/120", which would pile up in a redirected log.
    if (VELCARTA_ISATTY(VELCARTA_FILENO(stderr))) {
        opciones.progreso = [&](std::size_t hechas, std::size_t total) {
            std::cerr << "\rTarjetas: " << hechas << "/" << total << std::flush;
            // Tells DialogosConsola that the cursor is in the middle of a line, so that a warning
            // arriving during the job starts on a new one.
            dialogos.linea_abierta = true;
        };
    }

    // Outside the try because the warnings, the record of sent cards and the exit status all use
    // it afterwards.
    cards::ResultadoTrabajo resultado;
    try {
        resultado = cards::generar(*trabajo, plataforma, opciones);
    } catch (const std::exception& e) {
        if (dialogos.linea_abierta) std::cerr << '\n';
        std::cerr << "Error: " << e.what() << std::endl;
        return SALIDA_FALLO;
    }
    // The messages below go straight to stderr and not through dialogos, so the progress line has
    // to be closed here.
    if (dialogos.linea_abierta) std::cerr << '\n';
    if (const std::string fondo = cards::aviso_fondo(resultado); !fondo.empty())
        std::cerr << "Aviso: " << fondo << std::endl;
    if (!resultado.aviso_hoja.empty()) std::cerr << "Aviso: " << resultado.aviso_hoja << std::endl;
    if (!resultado.aviso_calibracion.empty()) std::cerr << "Aviso: " << resultado.aviso_calibracion << std::endl;
    // A character no font can show printed as "?": the job still succeeds.
    for (const std::string& aviso : resultado.sin_glifo) std::cerr << aviso << std::endl;
    // The bundles follow the country file and the bureau's rules: a file of
    // them that could not be read is said beside the summary.
    if (cola.orden != cards::OrdenQsl::indicativo)
        for (const std::string& aviso : cards::avisos_buro_programa()) std::cerr << "Aviso: " << aviso << std::endl;
    // The bundle summary is printed when the order is not plain by call, or when a summary page
    // was asked for.
    if (cola.orden != cards::OrdenQsl::indicativo || cola.pagina_resumen)
        std::cerr << cards::resumen_texto(resultado.paquetes);
    // The next job on these sheets starts where this one stopped.
    if (const auto proxima = cards::proxima_etiqueta_trabajo(*trabajo, resultado)) {
        // Same organisation and program names as when the sheet was settled, so that a later run
        // asking for the next free label reads what is saved here.
        QSettings ajustes(QString::fromLatin1(cards::ORGANIZACION_AJUSTES), QString::fromLatin1(cards::PROGRAMA_AJUSTES));
        cards::guardar_proxima_etiqueta(ajustes, *proxima);
        std::cerr << cards::texto_proxima_etiqueta(*proxima) << std::endl;
    }
    // What went out is recorded for the cards written, even when others failed.
    const bool anotado = anotar_enviadas(*trabajo, resultado, cola_pedida);
    if (!resultado.completo()) {
        // Every card that was not saved, not only the first.
        if (modo_qsl)
            for (const auto& t : resultado.tarjetas)
                if (!t.guardada()) std::cerr << "No guardada: " << t.archivo << ": " << t.error << std::endl;
        std::cerr << "No se generaron todas las tarjetas." << std::endl;
        return SALIDA_FALLO;
    }
    // All the cards were written but the ADIF or the log mark failed: still status 1, so that a
    // script notices.
    if (!anotado) return SALIDA_FALLO;
    // The path comes from the prepared job, not from the argument as typed.
    std::cout << (imagenes ? "Imágenes generadas correctamente: " : "PDF generado correctamente: ")
              << (modo_qsl ? trabajo->carpeta_salida : trabajo->pdf_salida) << std::endl;
    return SALIDA_BIEN;
}
