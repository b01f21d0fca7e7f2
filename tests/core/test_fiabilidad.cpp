// Hostile inputs and write faults. Each must end in a clear message, without
// a crash or a hang, and no file may be lost or left half written. Big inputs
// are made here, at test time; nothing big is kept in the tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QtGlobal>

#include "adif/lector_adif.h"
#include "carpeta_temporal.h"
#include "mensajes_vistos.h"
#include "ejecutar.h"
#include "pdf/escritor_pdf.h"
#include "pdf_leido.h"
#include "plantilla/plantilla.h"
#include "plantilla_prueba.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/rutas.h"
#include "sistema/texto.h"
#include "tarjeta/dibujo_tarjetas.h"
#include "trabajo/trabajo.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif
#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using cards::Plantilla;
using cards::Qso;
using pruebas::CarpetaTemporal;
using pruebas::MensajesVistos;
using pruebas::escribir_archivo;
using pruebas::leer_archivo;
using testing::HasSubstr;
using testing::StartsWith;

const fs::path CLI = VELCARTA_CLI;

using pruebas::colocacion;
using pruebas::contar;
using pruebas::u8;

// A 140 × 90 mm card with CALL and BAND, no labels, one QSO per card.
Plantilla plantilla_base() {
    return pruebas::plantilla_tarjeta(Plantilla{{"CALL", colocacion(10, 20)}, {"BAND", colocacion(10, 40)}},
                                      {.etiquetas = false, .por_tarjeta = 1});
}

constexpr const char* LOG_BASICO = "<CALL:6>EA1ABC <BAND:3>20m <QSO_DATE:8>20240101 <EOR>\n";

// Files whose name says they are half-written leftovers.
std::vector<std::string> temporales(const fs::path& carpeta) {
    std::vector<std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(carpeta)) {
        const std::string nombre = cards::ruta_a_utf8(e.path().filename());
        if (nombre.ends_with(".tmp") || nombre.find(".velcarta-") != std::string::npos) r.push_back(nombre);
    }
    return r;
}

// ---- Hostile inputs through the batch command ----------------------------------

// The folder of one case: the log, the template and the output go here.
struct Entrada {
    const fs::path& carpeta;
    fs::path log() const { return carpeta / "log.adi"; }
    fs::path archivo_plantilla() const { return carpeta / "plantilla.json"; }
    fs::path pdf() const { return carpeta / "tarjetas.pdf"; }
    fs::path salida() const { return carpeta / "salida"; }

    void escribir(const std::string& texto_log = LOG_BASICO, const Plantilla& plantilla = plantilla_base()) const {
        escribir_archivo(log(), texto_log);
        cards::escribir_plantilla(archivo_plantilla(), plantilla);
    }
    std::vector<std::string> un_documento() const { return {u8(log()), u8(archivo_plantilla()), "-o", u8(pdf())}; }
    std::vector<std::string> por_qsl() const {
        fs::create_directory(salida());
        return {u8(log()), u8(archivo_plantilla()), "--por-qsl", u8(salida())};
    }
};

struct CasoHostil {
    const char* nombre;
    // Prepares the files and gives the command's arguments.
    std::function<std::vector<std::string>(const Entrada&)> preparar;
    int estado;
    std::string mensaje;  // in stderr; empty: stderr must be empty
    // Further checks of what was written; may be empty.
    std::function<void(const Entrada&)> comprobar;
};

Plantilla con(std::function<void(Plantilla&)> cambio) {
    Plantilla p = plantilla_base();
    cambio(p);
    return p;
}

// One page that shows the QSO of the basic log, and no image.
void una_tarjeta_sin_fondo(const Entrada& e) {
    const auto leido = pruebas::leer_pdf(e.pdf());
    ASSERT_EQ(leido.paginas.size(), 1u);
    EXPECT_EQ(leido.paginas[0].texto_en_orden, "EA1ABC 20m");
    EXPECT_EQ(contar(leer_archivo(e.pdf()), "/Subtype /Image"), 0u);
}

void sin_pdf(const Entrada& e) { EXPECT_FALSE(fs::exists(e.pdf())); }

// A real TrueType file to damage: the one the family DejaVu Sans names (the
// install script installs it).
fs::path fuente_real() {
    const auto f = cards::archivo_de_fuente("DejaVu Sans");
    EXPECT_TRUE(f) << "DejaVu Sans no está instalada";
    return f ? f->ruta : fs::path();
}

std::vector<CasoHostil> casos_hostiles() {
    std::vector<CasoHostil> casos = {
        {"log de 1 GB",
         [](const Entrada& e) {
             // Sparse where the file system allows it: nothing is written.
             e.escribir();
             fs::resize_file(e.log(), std::uintmax_t{1} << 30);
             return e.un_documento();
         },
         1, "' ocupa 1024 MB; VELCARTA lee logs de hasta 256 MB.", sin_pdf},
        {"log de una sola línea sin fin",
         [](const Entrada& e) {
             // 32 MB without a line break, the last value running to the end.
             std::string log = "<CALL:6>EA1ABC <BAND:3>20m <COMMENT:40>";
             log.append(std::size_t{32} << 20, 'x');
             e.escribir(log);
             return e.un_documento();
         },
         0, "", una_tarjeta_sin_fondo},
        {"longitud 99999999999999999999",
         [](const Entrada& e) {
             const std::string log = "<CALL:99999999999999999999>EA1ABC <BAND:3>20m <EOR>";
             e.escribir(log);
             return e.un_documento();
         },
         0, "", una_tarjeta_sin_fondo},
        {"JSON anidado 100 000 niveles",
         [](const Entrada& e) {
             e.escribir();
             escribir_archivo(e.archivo_plantilla(), std::string(100000, '[') + std::string(100000, ']'));
             return e.un_documento();
         },
         1,
         "No se pudo leer la plantilla.\n\nEl archivo anida objetos o listas a más de 512 niveles de "
         "profundidad; no es una plantilla.",
         sin_pdf},
        {"plantilla de 100 000 campos",
         [](const Entrada& e) {
             // Written as text: the test must not lean on the code under test.
             std::string texto = R"({"tamaño_mm": [140, 90], "campos": {)";
             for (int i = 0; i < 99999; ++i)
                 texto += "\"F" + std::to_string(i) + "\": {\"x_mm\": 1, \"y_mm\": 1}, ";
             texto += R"("CALL": {"x_mm": 10, "y_mm": 20}, "BAND": {"x_mm": 10, "y_mm": 40}}})";
             e.escribir();
             escribir_archivo(e.archivo_plantilla(), texto);
             return e.un_documento();
         },
         0, "", una_tarjeta_sin_fondo},
        {"plantilla de 100 MB",
         [](const Entrada& e) {
             e.escribir();
             fs::resize_file(e.archivo_plantilla(), std::uintmax_t{100} << 20);
             return e.un_documento();
         },
         1, "ocupa más de 64 MB; no es una plantilla.", sin_pdf},
        {"tamaño de letra 1e308",
         [](const Entrada& e) {
             e.escribir(LOG_BASICO, con([](Plantilla& p) { p["campos"]["CALL"]["size"] = 1e308; }));
             return e.un_documento();
         },
         1, "Error PDF: El valor de 'campos.CALL.size' está fuera de rango: 1e+308.", sin_pdf},
        {"tamaño de letra -5",
         [](const Entrada& e) {
             e.escribir(LOG_BASICO, con([](Plantilla& p) { p["campos"]["CALL"]["size"] = -5; }));
             return e.un_documento();
         },
         1,
         "Error PDF: El tamaño de letra -5 de la fuente «Helvetica» no es válido: debe ser mayor que 0 y no "
         "pasar de 600 puntos.",
         sin_pdf},
        {"tarjeta de 0 × 0 mm",
         [](const Entrada& e) {
             e.escribir(LOG_BASICO, con([](Plantilla& p) { p["tamaño_mm"] = {0, 0}; }));
             return e.un_documento();
         },
         1, "Error PDF: El tamaño de página 0 × 0 pt no es válido", sin_pdf},
        {"tarjeta de 1e9 × 1e9 mm",
         [](const Entrada& e) {
             e.escribir(LOG_BASICO, con([](Plantilla& p) { p["tamaño_mm"] = {1e9, 1e9}; }));
             return e.un_documento();
         },
         1, "cada lado debe medir entre 3 y 14400 puntos", sin_pdf},
        {"fondo que es una carpeta",
         [](const Entrada& e) {
             fs::create_directory(e.carpeta / "fondo.jpg");
             e.escribir(LOG_BASICO, con([&](Plantilla& p) { p["fondo"] = u8(e.carpeta / "fondo.jpg"); }));
             return e.un_documento();
         },
         0, "Aviso: No se encontró o no se pudo leer el fondo de la plantilla", una_tarjeta_sin_fondo},
        {"fondo JPEG truncado",
         [](const Entrada& e) {
             fs::copy_file(pruebas::dato("truncado.jpg"), e.carpeta / "fondo.jpg");
             e.escribir(LOG_BASICO, con([&](Plantilla& p) { p["fondo"] = u8(e.carpeta / "fondo.jpg"); }));
             return e.un_documento();
         },
         0, "", una_tarjeta_sin_fondo},
        {"lista de indicativos de más de 4 MB",
         [](const Entrada& e) {
             // Sparse: just over the cap without writing 4 MB.
             e.escribir();
             escribir_archivo(e.carpeta / "calls.txt", "EA1ABC\n");
             fs::resize_file(e.carpeta / "calls.txt", (std::uintmax_t{4} << 20) + 1);
             auto a = e.un_documento();
             a.insert(a.end(), {"--indicativos", u8(e.carpeta / "calls.txt")});
             return a;
         },
         2, "calls.txt': ocupa más de 4 MB, el máximo de una lista de indicativos.", sin_pdf},
        {"CALL de 10 000 caracteres",
         [](const Entrada& e) {
             const std::string log = "<CALL:10000>" + std::string(10000, 'W') + "<BAND:3>20m<EOR>";
             e.escribir(log);
             return e.por_qsl();
         },
         0, "",
         [](const Entrada& e) {
             // The file name keeps the first 120 characters.
             const fs::path pdf = e.salida() / (std::string(120, 'W') + ".pdf");
             ASSERT_TRUE(fs::is_regular_file(pdf));
             EXPECT_EQ(std::distance(fs::directory_iterator(e.salida()), fs::directory_iterator()), 1);
             const auto leido = pruebas::leer_pdf(pdf);
             ASSERT_EQ(leido.paginas.size(), 1u);
             EXPECT_THAT(leido.paginas[0].texto_en_orden, StartsWith("WWWWWWWWWW"));
         }},
        {"fuente cortada por la mitad",
         [](const Entrada& e) {
             const std::string fuente = leer_archivo(fuente_real());
             escribir_archivo(e.carpeta / "letra.ttf", fuente.substr(0, fuente.size() / 2));
             e.escribir(LOG_BASICO, con([](Plantilla& p) { p["campos"]["CALL"]["font"] = "letra.ttf"; }));
             return e.un_documento();
         },
         1, "La fuente «letra.ttf» está dañada o no es una fuente TrueType/OpenType.", sin_pdf},
        {"fuente con 4 KB al azar en medio",
         [](const Entrada& e) {
             std::string fuente = leer_archivo(fuente_real());
             std::mt19937 azar(7);
             for (std::size_t i = 0; i < 4096; ++i) fuente[fuente.size() / 2 + i] = static_cast<char>(azar());
             escribir_archivo(e.carpeta / "letra.ttf", fuente);
             e.escribir(LOG_BASICO, con([](Plantilla& p) { p["campos"]["CALL"]["font"] = "letra.ttf"; }));
             return e.un_documento();
         },
         1, "La fuente «letra.ttf» está dañada o no es una fuente TrueType/OpenType.", sin_pdf},
    };
#ifndef _WIN32
    // Files that are not files: reading them would never end, or would wait
    // for a writer forever; writing over them would replace the device.
    const auto fifo = [](const fs::path& ruta) { ASSERT_EQ(mkfifo(ruta.c_str(), 0600), 0); };
    casos.push_back({"/dev/zero como log",
                     [](const Entrada& e) {
                         e.escribir();
                         return std::vector<std::string>{"/dev/zero", u8(e.archivo_plantilla()), "-o", u8(e.pdf())};
                     },
                     1, "No se pudo abrir el archivo ADIF '/dev/zero': no es un archivo normal.", sin_pdf});
    casos.push_back({"tubería como log",
                     [=](const Entrada& e) {
                         e.escribir();
                         fs::remove(e.log());
                         fifo(e.log());
                         return e.un_documento();
                     },
                     1, "': no es un archivo normal.", sin_pdf});
    casos.push_back({"tubería como plantilla",
                     [=](const Entrada& e) {
                         e.escribir();
                         fs::remove(e.archivo_plantilla());
                         fifo(e.archivo_plantilla());
                         return e.un_documento();
                     },
                     1, "No se pudo leer la plantilla.\n\nNo se pudo abrir '", sin_pdf});
    casos.push_back({"tubería como salida",
                     [=](const Entrada& e) {
                         e.escribir();
                         fifo(e.pdf());
                         return e.un_documento();
                     },
                     1, "»: no es un archivo normal.",
                     [](const Entrada& e) { EXPECT_TRUE(fs::is_fifo(e.pdf())); }});
    casos.push_back({"tubería como lista de indicativos",
                     [=](const Entrada& e) {
                         e.escribir();
                         fifo(e.carpeta / "calls.txt");
                         auto a = e.un_documento();
                         a.insert(a.end(), {"--indicativos", u8(e.carpeta / "calls.txt")});
                         return a;
                     },
                     2, "calls.txt': no es un archivo normal.", sin_pdf});
    casos.push_back({"tubería como fuente de un campo",
                     [=](const Entrada& e) {
                         fifo(e.carpeta / "letra.ttf");
                         e.escribir(LOG_BASICO, con([](Plantilla& p) { p["campos"]["CALL"]["font"] = "letra.ttf"; }));
                         return e.un_documento();
                     },
                     1, "La fuente «letra.ttf» no es un archivo normal.", sin_pdf});
    casos.push_back({"tubería como fuente de un texto fijo",
                     [=](const Entrada& e) {
                         fifo(e.carpeta / "letra.ttf");
                         e.escribir(LOG_BASICO, con([](Plantilla& p) {
                             p["textos"] = Plantilla::array(
                                 {Plantilla{{"texto", "73"}, {"x_mm", 10}, {"y_mm", 80}, {"font", "letra.ttf"}, {"size", 10}}});
                         }));
                         return e.un_documento();
                     },
                     1, "La fuente «letra.ttf» no es un archivo normal.", sin_pdf});
#endif
    return casos;
}

TEST(EntradasHostiles, ElComandoPorLotesAcabaConUnMensajeClaro) {
    for (const CasoHostil& c : casos_hostiles()) {
        SCOPED_TRACE(c.nombre);
        CarpetaTemporal carpeta;
        const Entrada e{carpeta.ruta()};
        const auto argumentos = c.preparar(e);
        const pruebas::Ejecucion r = pruebas::ejecutar(CLI, argumentos);
        ASSERT_TRUE(r.termino) << "se colgó o se cayó: " << r.errores;
        EXPECT_EQ(r.estado, c.estado) << r.errores;
        if (c.mensaje.empty())
            EXPECT_EQ(r.errores, "");
        else
            EXPECT_THAT(r.errores, HasSubstr(c.mensaje));
        if (c.comprobar) c.comprobar(e);
        EXPECT_EQ(temporales(carpeta.ruta()), std::vector<std::string>{});
    }
}

// A character no font can show (a code point with no character yet) prints
// as "?": the command still succeeds and says so once per QSO and character;
// "Ł", which a fallback font draws, is not reported.
TEST(EntradasHostiles, UnCaracterSinFuenteSeAvisaUnaVez) {
    CarpetaTemporal carpeta;
    const Entrada e{carpeta.ruta()};
    Plantilla plantilla = plantilla_base();
    plantilla["campos"]["NAME"] = colocacion(10, 60);
    plantilla["campos"]["QTH"] = colocacion(10, 70);
    e.escribir("<CALL:6>SP9ABC <QSO_DATE:8>20240101 <TIME_ON:4>1030 <NAME:11>Łukasz \u0378 <QTH:6>Kraków <EOR>\n"
               "<CALL:6>EA1ABC <QSO_DATE:8>20240102 <TIME_ON:4>1100 <NAME:4>José <EOR>\n",
               plantilla);
    const auto r = pruebas::ejecutar(CLI, e.un_documento());
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.estado, 0) << r.errores;
    EXPECT_EQ(r.errores,
              "Aviso: el QSO con SP9ABC del 01/01/2024 a las 10:30 tiene el carácter «\u0378» (U+0378), que ninguna "
              "fuente del PDF puede mostrar: se imprime «?».\n");
}

// A fixed text's character no font can show is told once for the job, not
// once per card.
TEST(EntradasHostiles, UnCaracterSinFuenteEnUnTextoFijoSeAvisaUnaVez) {
    CarpetaTemporal carpeta;
    const Entrada e{carpeta.ruta()};
    e.escribir("<CALL:6>EA1ABC <EOR>\n<CALL:6>EA2ABC <EOR>\n", con([](Plantilla& p) {
                   p["textos"] = Plantilla::array(
                       {Plantilla{{"texto", "73 \u0378"}, {"x_mm", 10}, {"y_mm", 80}, {"font", "Helvetica"}, {"size", 10}}});
               }));
    for (const auto& argumentos : {e.un_documento(), e.por_qsl()}) {
        const auto r = pruebas::ejecutar(CLI, argumentos);
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, 0) << r.errores;
        EXPECT_EQ(r.errores,
                  "Aviso: el texto fijo «73 \u0378» tiene el carácter «\u0378» (U+0378), que ninguna fuente del PDF "
                  "puede mostrar: se imprime «?».\n");
    }
}

// Sets an environment variable for the commands run while it lives.
class Entorno {
public:
    Entorno(const char* nombre, const std::string& valor) : nombre_(nombre), antes_(qgetenv(nombre)) {
        qputenv(nombre, QByteArray::fromStdString(valor));
    }
    ~Entorno() { qputenv(nombre_, antes_); }
    Entorno(const Entorno&) = delete;
    Entorno& operator=(const Entorno&) = delete;

private:
    const char* nombre_;
    QByteArray antes_;
};

// The settings file is edited by hand: a list of calibrations that says it
// holds 2147483647 is read as far as the first 1,000, at once.
TEST(EntradasHostiles, AjustesConUnaListaDeCalibracionesSinFin) {
    CarpetaTemporal carpeta;
    const Entrada e{carpeta.ruta()};
    e.escribir();
    fs::create_directories(carpeta / "config" / "VELCARTA");
    escribir_archivo(carpeta / "config" / "VELCARTA" / "VELCARTA.conf",
                     "[calibraciones]\nsize=2147483647\n1\\nombre=Mi laser\n1\\dx_mm=1.5\n");
    const Entorno config("XDG_CONFIG_HOME", u8(carpeta / "config"));
    auto argumentos = e.un_documento();
    argumentos.insert(argumentos.end(), {"--hoja", "A4", "--calibracion", "Mi laser"});
    auto r = pruebas::ejecutar(CLI, argumentos, std::chrono::seconds(30));
    ASSERT_TRUE(r.termino) << "se colgó";
    EXPECT_EQ(r.estado, 0) << r.errores;
    argumentos.back() = "Otra";
    r = pruebas::ejecutar(CLI, argumentos, std::chrono::seconds(30));
    ASSERT_TRUE(r.termino) << "se colgó";
    EXPECT_EQ(r.estado, 2);
    EXPECT_THAT(r.errores, StartsWith("velcarta-cli: No hay ninguna calibración llamada «Otra»."));
}

#ifndef _WIN32
// A fallback font that is a pipe is passed over: the job ends, and a
// character only it could have drawn prints as "?" with its warning.
TEST(EntradasHostiles, UnaFuenteDeRespaldoQueEsUnaTuberiaSeOmite) {
    CarpetaTemporal carpeta;
    const Entrada e{carpeta.ruta()};
    ASSERT_EQ(mkfifo((carpeta / "respaldo.ttf").c_str(), 0600), 0);
    const Entorno respaldo("VELCARTA_FUENTES_RESPALDO", u8(carpeta / "respaldo.ttf"));
    e.escribir("<CALL:6>SP9ABC <QSO_DATE:8>20240101 <NAME:7>Łukasz <EOR>\n",
               con([](Plantilla& p) { p["campos"]["NAME"] = colocacion(10, 60); }));
    const auto r = pruebas::ejecutar(CLI, e.un_documento(), std::chrono::seconds(30));
    ASSERT_TRUE(r.termino) << "se colgó";
    EXPECT_EQ(r.estado, 0) << r.errores;
    EXPECT_EQ(r.errores,
              "Aviso: el QSO con SP9ABC del 01/01/2024 tiene el carácter «Ł» (U+0141), que ninguna fuente del PDF "
              "puede mostrar: se imprime «?».\n");
}
#endif

// ---- The ADIF reader -------------------------------------------------------------

TEST(LectorAdif, AdxAnidadoSinFinNoDesbordaLaPila) {
    // Qt's own reading of an element's text recursed once per level.
    std::string adx = "<?xml version=\"1.0\"?><ADX><RECORDS><RECORD><CALL>EA1ABC</CALL><COMMENT>";
    for (int i = 0; i < 200000; ++i) adx += "<a>";
    adx += "x";
    for (int i = 0; i < 200000; ++i) adx += "</a>";
    adx += "</COMMENT></RECORD></RECORDS></ADX>";
    const auto r = cards::leer_adif_texto(adx);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], (Qso{{"CALL", "EA1ABC"}, {"COMMENT", "x"}}));

    // An entity that expands to gigabytes is refused by the XML reader; the
    // record keeps what came before it.
    std::string bomba = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'j'; ++c) {
        bomba += std::string("<!ENTITY ") + c + " \"";
        for (int k = 0; k < 10; ++k) bomba += std::string("&") + static_cast<char>(c - 1) + ";";
        bomba += "\">";
    }
    bomba += "]><ADX><RECORDS><RECORD><CALL>EA1ABC</CALL><COMMENT>&j;</COMMENT></RECORD></RECORDS></ADX>";
    const auto b = cards::leer_adif_texto(bomba);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].get("CALL"), "EA1ABC");
    EXPECT_LT(b[0].get("COMMENT").size(), 1000u);
}

// Found by fuzz_adif: upper-casing went through QString::fromUtf8, which
// drops a U+FEFF at the start as a byte-order mark, so a tag named only that
// gave a field without a name, and "\uFEFFband" became BAND.
TEST(LectorAdif, UnaMarcaDeOrdenEnUnNombreEsUnCaracter) {
    const auto r = cards::leer_adif(pruebas::dato("adif/bom-en-nombre.adi"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], (Qso{{"CALL", "W1AW"}, {"\xEF\xBB\xBF", "N"}, {"\xEF\xBB\xBF" "BAND", "20m"}}));
    EXPECT_EQ(cards::mayusculas("\xEF\xBB\xBF" "ea1abc"), "\xEF\xBB\xBF" "EA1ABC");
}

// A CR written as a character reference, as .NET's XML writers do, was kept
// in the value; ADX line ends come out as LF like those of ADI.
TEST(LectorAdif, LosFinesDeLineaDeAdxSonLf) {
    const auto r = cards::leer_adif(pruebas::dato("adif/cr-escrito.adx"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], (Qso{{"CALL", "W1AW"}, {"ADDRESS", "Calle Mayor 1\n28013 Madrid"}, {"COMMENT", "uno\ndos\n"}}));
}

// ---- Write faults in the middle of a job --------------------------------------

// A fault that starts after the first card and ends after the third: cards
// 2 and 3 fail, each with its own dialog, and 1 and 4 are written.
struct Fallo {
    const char* nombre;
    // Why the fault cannot be made here, or nothing.
    std::function<std::optional<std::string>(const fs::path& carpeta)> imposible;
    std::function<void(const fs::path& carpeta)> empezar;
    std::function<void(const fs::path& carpeta)> acabar;
    std::string motivo;  // the system's reason, part of the message
};

void PrintTo(const Fallo& f, std::ostream* os) { *os << f.nombre; }

const std::vector<std::string> CALLS = {"A1A", "B1B", "C1C", "D1D"};

#ifndef _WIN32
rlimit limite_anterior{};
void (*senal_anterior)(int) = SIG_DFL;
#endif

std::vector<Fallo> fallos() {
    std::vector<Fallo> r;
    // Portable, and it binds root too: a folder where the next files go.
    r.push_back({"una carpeta ocupa el nombre",
                 [](const fs::path&) { return std::optional<std::string>(); },
                 [](const fs::path& c) {
                     fs::create_directory(c / "B1B.pdf");
                     fs::create_directory(c / "C1C.pdf");
                 },
                 [](const fs::path& c) {
                     fs::remove(c / "B1B.pdf");
                     fs::remove(c / "C1C.pdf");
                 },
                 "es una carpeta, no un archivo."});
    const auto solo_lectura = [](const fs::path& c) {
        fs::permissions(c, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    };
    const auto escribible = [](const fs::path& c) {
        fs::permissions(c, fs::perms::owner_write, fs::perm_options::add);
    };
    r.push_back({"la carpeta pasa a ser de solo lectura",
                 [=](const fs::path& c) -> std::optional<std::string> {
                     // Root, and Windows, write into read-only folders.
                     const fs::path prueba = c / "prueba";
                     fs::create_directory(prueba);
                     solo_lectura(prueba);
                     bool escrito = false;
                     try {
                         escribir_archivo(prueba / "sonda", "x");
                         escrito = true;
                     } catch (const std::exception&) {
                     }
                     escribible(prueba);
                     fs::remove_all(prueba);
                     if (escrito) return "los permisos de la carpeta no se aplican aquí (¿root o Windows?)";
                     return std::nullopt;
                 },
                 solo_lectura, escribible, ""});
#ifndef _WIN32
    // A file size limit stands in for a full disk; it binds root too.
    r.push_back({"el disco se llena",
                 [](const fs::path&) { return std::optional<std::string>(); },
                 [](const fs::path&) {
                     senal_anterior = std::signal(SIGXFSZ, SIG_IGN);
                     getrlimit(RLIMIT_FSIZE, &limite_anterior);
                     rlimit l = limite_anterior;
                     l.rlim_cur = 100;  // far below one card
                     setrlimit(RLIMIT_FSIZE, &l);
                 },
                 [](const fs::path&) {
                     setrlimit(RLIMIT_FSIZE, &limite_anterior);
                     std::signal(SIGXFSZ, senal_anterior);
                 },
                 ""});
#endif
    return r;
}

class FalloEnMitadDelTrabajo : public testing::TestWithParam<Fallo> {};

TEST_P(FalloEnMitadDelTrabajo, LasDemasTarjetasSeEscribenYCadaFalloSeDice) {
    const Fallo& f = GetParam();
    CarpetaTemporal tmp;
    const fs::path salida = tmp / "salida";
    fs::create_directory(salida);
    if (const auto motivo = f.imposible(tmp.ruta())) GTEST_SKIP() << *motivo;

    cards::TrabajoPdf trabajo;
    for (const auto& c : CALLS) trabajo.qsos.push_back(Qso{{"CALL", c}, {"BAND", "20m"}});
    trabajo.plantilla = plantilla_base();
    trabajo.modo_qsl = true;
    trabajo.carpeta_salida = u8(salida);
    cards::OpcionesTrabajo opciones;
    bool en_curso = false;
    std::size_t hechas_ya = 0;
    // Each message is told as it arises: with the cards made by then.
    std::vector<std::pair<std::size_t, cards::Mensaje>> avisados;
    opciones.avisar = [&](const cards::Mensaje& m) { avisados.emplace_back(hechas_ya, m); };
    opciones.progreso = [&](std::size_t hechas, std::size_t) {
        hechas_ya = hechas;
        if (hechas == 1) f.empezar(salida), en_curso = true;
        if (hechas == 3) f.acabar(salida), en_curso = false;
    };
    MensajesVistos mensajes;
    cards::PlataformaSistema plataforma;
    cards::ResultadoTrabajo resultado;
    try {
        resultado = pruebas::generado(cards::generar(trabajo, plataforma, opciones), mensajes);
    } catch (...) {
        if (en_curso) f.acabar(salida);
        throw;
    }
    if (en_curso) f.acabar(salida);

    EXPECT_FALSE(resultado.completo());
    ASSERT_EQ(resultado.tarjetas.size(), 4u);
    // The first failure has its dialog; the second is in the summary.
    const auto mostrados = mensajes.mostrados();
    ASSERT_EQ(mostrados.size(), 2u);
    EXPECT_EQ(mostrados[0].titulo, "Error PDF");
    EXPECT_EQ(mostrados[0].texto, resultado.tarjetas[1].error);
    EXPECT_EQ(mostrados[1].titulo, "Tarjetas no guardadas");
    EXPECT_EQ(mostrados[1].texto, "No se pudieron guardar 2 tarjetas:\nB1B.pdf\nC1C.pdf");
    ASSERT_EQ(avisados.size(), 2u);
    EXPECT_EQ(avisados[0], std::make_pair(std::size_t{1}, mostrados[0]));
    EXPECT_EQ(avisados[1], std::make_pair(std::size_t{4}, mostrados[1]));
    for (std::size_t k = 1; k < 3; ++k) {
        SCOPED_TRACE(CALLS[k]);
        const std::string& error = resultado.tarjetas[k].error;
        const std::string inicio = "No se pudo guardar el PDF «" + u8(salida / (CALLS[k] + ".pdf")) + "»: ";
        EXPECT_THAT(error, StartsWith(inicio));
        EXPECT_GT(error.size(), inicio.size()) << "sin el motivo";
        EXPECT_THAT(error, HasSubstr(f.motivo));
        EXPECT_FALSE(fs::exists(salida / (CALLS[k] + ".pdf")));
    }
    for (const std::string call : {"A1A", "D1D"}) {
        SCOPED_TRACE(call);
        const auto leido = pruebas::leer_pdf(salida / (call + ".pdf"));
        ASSERT_EQ(leido.paginas.size(), 1u);
        EXPECT_EQ(leido.paginas[0].texto_en_orden, call + " 20m");
    }
    EXPECT_EQ(temporales(tmp.ruta()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(PorQsl, FalloEnMitadDelTrabajo, testing::ValuesIn(fallos()), [](const auto& info) {
    std::string nombre = info.param.nombre;
    for (char& c : nombre)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return nombre;
});

// ---- Documents are replaced only by complete ones ------------------------------

#ifndef _WIN32
TEST(GuardarPdf, UnGuardadoFallidoDejaElAnteriorByteAByte) {
    CarpetaTemporal tmp;
    const fs::path pdf = tmp / "tarjetas.pdf";
    MensajesVistos mensajes;
    const std::vector<cards::Grupo> una = {{Qso{{"CALL", "EA1ABC"}, {"BAND", "20m"}}}};
    ASSERT_TRUE(pruebas::dibujado(cards::dibujar_pdf(una, plantilla_base(), u8(pdf)), mensajes));
    const std::string anterior = leer_archivo(pdf);

    // The disk fills while the new, bigger document is written.
    std::vector<cards::Grupo> muchas(50, una.front());
    rlimit antes{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &antes), 0);
    const auto senal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit l = antes;
    l.rlim_cur = anterior.size();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &l), 0);
    const bool exito = pruebas::dibujado(cards::dibujar_pdf(muchas, plantilla_base(), u8(pdf)), mensajes);
    setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, senal);

    EXPECT_FALSE(exito);
    const auto d = mensajes.unico();
    EXPECT_EQ(d.titulo, "Error PDF");
    EXPECT_THAT(d.texto, StartsWith("No se pudo guardar el PDF «" + u8(pdf) + "»: "));
    EXPECT_EQ(leer_archivo(pdf), anterior);
    EXPECT_EQ(temporales(tmp.ruta()), std::vector<std::string>{});
}

// A link to the document keeps pointing to it: the file behind it gets the
// new content.
TEST(GuardarPdf, UnEnlaceSeSigue) {
    CarpetaTemporal tmp;
    fs::create_directory(tmp / "real");
    escribir_archivo(tmp / "real" / "tarjetas.pdf", "VIEJO");
    fs::create_symlink(fs::path("real") / "tarjetas.pdf", tmp / "enlace.pdf");
    MensajesVistos mensajes;
    ASSERT_TRUE(pruebas::dibujado(cards::dibujar_pdf({{Qso{{"CALL", "EA1ABC"}, {"BAND", "20m"}}}}, plantilla_base(),
                                          u8(tmp / "enlace.pdf")), mensajes));
    EXPECT_TRUE(fs::is_symlink(tmp / "enlace.pdf"));
    EXPECT_EQ(pruebas::leer_pdf(tmp / "real" / "tarjetas.pdf").paginas.size(), 1u);
}
#endif

// A viewer holding the old document open refuses the replace for a while (on
// Windows); a stand-in replace fails the first `fallos_pendientes` times.
std::atomic<int> fallos_pendientes{0};
std::atomic<int> intentos{0};
void reemplazo_ocupado(const fs::path& temporal, const fs::path& destino, std::error_code& ec) {
    ++intentos;
    if (fallos_pendientes > 0) {
        --fallos_pendientes;
        ec = std::make_error_code(std::errc::device_or_resource_busy);
        return;
    }
    fs::rename(temporal, destino, ec);
}

class DestinoOcupado : public testing::Test {
protected:
    void SetUp() override {
        intentos = 0;
        anterior_ = cards::cambiar_funcion_reemplazo(reemplazo_ocupado);
    }
    void TearDown() override { cards::cambiar_funcion_reemplazo(anterior_); }

    bool generar(const fs::path& pdf, MensajesVistos& mensajes) {
        return pruebas::dibujado(cards::dibujar_pdf({{Qso{{"CALL", "EA1ABC"}, {"BAND", "20m"}}}}, plantilla_base(), u8(pdf)), mensajes);
    }

private:
    cards::FuncionReemplazo anterior_ = nullptr;
};

TEST_F(DestinoOcupado, UnArchivoLiberadoPocoDespuesSeReemplaza) {
    CarpetaTemporal tmp;
    escribir_archivo(tmp / "tarjetas.pdf", "VIEJO");
    fallos_pendientes = 3;
    MensajesVistos mensajes;
    EXPECT_TRUE(generar(tmp / "tarjetas.pdf", mensajes));
    EXPECT_EQ(intentos, 4);
    EXPECT_EQ(pruebas::leer_pdf(tmp / "tarjetas.pdf").paginas.size(), 1u);
    EXPECT_EQ(temporales(tmp.ruta()), std::vector<std::string>{});
}

TEST_F(DestinoOcupado, UnArchivoQueSigueAbiertoSeDiceYElAnteriorQueda) {
    CarpetaTemporal tmp;
    escribir_archivo(tmp / "tarjetas.pdf", "VIEJO");
    fallos_pendientes = 1000;
    MensajesVistos mensajes;
    EXPECT_FALSE(generar(tmp / "tarjetas.pdf", mensajes));
    EXPECT_EQ(intentos, cards::INTENTOS_REEMPLAZO);
    const auto d = mensajes.unico();
    EXPECT_EQ(d.titulo, "Error PDF");
    EXPECT_EQ(d.texto, "El PDF «" + u8(tmp / "tarjetas.pdf") +
                           "» está abierto en otro programa. Ciérralo y vuelve a generar.");
    EXPECT_EQ(leer_archivo(tmp / "tarjetas.pdf"), "VIEJO");
    EXPECT_EQ(temporales(tmp.ruta()), std::vector<std::string>{});
}

// Any other failure is not waited on: it is said once, with its reason.
TEST_F(DestinoOcupado, OtroFalloNoSeReintenta) {
    CarpetaTemporal tmp;
    escribir_archivo(tmp / "plantilla.json", "{}");
    const auto anterior = cards::cambiar_funcion_reemplazo(
        [](const fs::path&, const fs::path&, std::error_code& ec) {
            ++intentos;
            ec = std::make_error_code(std::errc::no_space_on_device);
        });
    try {
        cards::reemplazar_archivo(tmp / "plantilla.json", "{\"nombre\": \"x\"}");
        ADD_FAILURE() << "el reemplazo no falló";
    } catch (const cards::ErrorArchivo& e) {
        EXPECT_FALSE(e.en_uso());
    }
    cards::cambiar_funcion_reemplazo(anterior);
    EXPECT_EQ(intentos, 1);
    EXPECT_EQ(leer_archivo(tmp / "plantilla.json"), "{}");
    EXPECT_EQ(temporales(tmp.ruta()), std::vector<std::string>{});
}

// Two editors save the same template at once (or the file changes on disk
// while one has it open): the file is always exactly one of the writes.
TEST(EscribirPlantilla, DosEscriturasALaVezDejanUnaEntera) {
    CarpetaTemporal tmp;
    const fs::path ruta = tmp / "plantilla.json";
    // Big enough that a write takes several system calls.
    const auto con_campos = [](const char* nombre, int n) {
        Plantilla p = plantilla_base();
        p["nombre"] = nombre;
        for (int i = 0; i < n; ++i) p["campos"]["F" + std::to_string(i)] = colocacion(i, i);
        return p;
    };
    const Plantilla a = con_campos("A", 2000);
    const Plantilla b = con_campos("B", 3000);
    const std::string texto_a = cards::serializar_plantilla(a);
    const std::string texto_b = cards::serializar_plantilla(b);

    cards::escribir_plantilla(ruta, a);
    cards::escribir_plantilla(ruta, b);
    EXPECT_EQ(leer_archivo(ruta), texto_b) << "la escritura posterior gana";

    std::atomic<bool> fin{false};
    std::atomic<int> mezclados{0};
    std::atomic<int> lecturas{0};
    std::thread lector([&] {
        while (!fin) {
            try {
                const std::string t = leer_archivo(ruta);
                if (t != texto_a && t != texto_b) ++mezclados;
                ++lecturas;
            } catch (const std::exception&) {
                // Windows may refuse to open a file that is being replaced.
            }
        }
    });
    const auto escritor = [&](const Plantilla& p) {
        for (int i = 0; i < 25; ++i) {
            try {
                cards::escribir_plantilla(ruta, p);
            } catch (const cards::ErrorPlantilla&) {
                // A save may fail while the other replaces the file; the
                // file must stay whole all the same.
            }
        }
    };
    std::thread ea(escritor, std::cref(a));
    std::thread eb(escritor, std::cref(b));
    ea.join();
    eb.join();
    fin = true;
    lector.join();

    EXPECT_EQ(mezclados.load(), 0) << "de " << lecturas.load() << " lecturas";
    const std::string final = leer_archivo(ruta);
    EXPECT_TRUE(final == texto_a || final == texto_b);
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.ruta()), fs::directory_iterator()), 1)
        << "quedaron archivos temporales";
}

// ---- The log and the template are only read ------------------------------------

TEST(SoloLectura, UnTrabajoNoEscribeNiElLogNiLaPlantilla) {
    CarpetaTemporal tmp;
    const Entrada e{tmp.ruta()};
    e.escribir();
    const std::string log = leer_archivo(e.log());
    const std::string archivo_plantilla = leer_archivo(e.archivo_plantilla());
    const auto hora_log = fs::last_write_time(e.log());
    const auto hora_plantilla = fs::last_write_time(e.archivo_plantilla());
#ifdef __linux__
    // The kernel tells of every opening for writing, even one that writes
    // nothing.
    const int avisos = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(avisos, 0);
    const uint32_t escritura = IN_MODIFY | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF | IN_ATTRIB;
    const uint32_t lectura = IN_CLOSE_NOWRITE;
    ASSERT_GE(inotify_add_watch(avisos, e.log().c_str(), escritura | lectura), 0);
    ASSERT_GE(inotify_add_watch(avisos, e.archivo_plantilla().c_str(), escritura | lectura), 0);
#endif
    for (const auto& argumentos : {e.un_documento(), e.por_qsl()}) {
        const pruebas::Ejecucion r = pruebas::ejecutar(CLI, argumentos);
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.estado, 0) << r.errores;
    }
#ifdef __linux__
    alignas(inotify_event) char buffer[4096];
    uint32_t vistos = 0;
    for (ssize_t n; (n = read(avisos, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            vistos |= reinterpret_cast<inotify_event*>(p)->mask;
    close(avisos);
    EXPECT_NE(vistos & lectura, 0u) << "la vigilancia no vio ni las lecturas";
    EXPECT_EQ(vistos & escritura, 0u) << "máscara de sucesos: " << std::hex << vistos;
#endif
    EXPECT_EQ(leer_archivo(e.log()), log);
    EXPECT_EQ(leer_archivo(e.archivo_plantilla()), archivo_plantilla);
    EXPECT_EQ(fs::last_write_time(e.log()), hora_log);
    EXPECT_EQ(fs::last_write_time(e.archivo_plantilla()), hora_plantilla);
}

}  // namespace
