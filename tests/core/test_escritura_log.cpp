// Writing the user's files safely: marking the log against a second run and a
// logger appending to it, permissions kept (and read-only files refused) on
// every output, and no temporary file left by an interrupted run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "adif/adif_enviadas.h"
#include "adif/marcar_log.h"
#include "carpeta_temporal.h"
#include "ejecutar.h"
#include "sistema/archivo_nuevo.h"
#include "sistema/plataforma.h"
#include "sistema/rutas.h"
#include "sistema/rutas_qt.h"

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using cards::RangoRegistro;
using pruebas::CarpetaTemporal;
using pruebas::escribir_archivo;
using pruebas::leer_archivo;
using testing::HasSubstr;
using namespace std::chrono_literals;

const fs::path CLI = VELCARTA_CLI;
const fs::path PLANTILLA = pruebas::dato("plantillas/por_defecto.json");
const std::chrono::system_clock::time_point UN_DIA = std::chrono::sys_days{std::chrono::year{2026} / 12 / 17} + 12h;
const std::vector<cards::Qso::Campo> MARCA = cards::campos_marca({"20261217", 'B'});

using pruebas::contar;
using pruebas::u8;

// One record of the generated logs: the call is "X" and six digits.
std::string registro(std::size_t i) {
    std::string n = std::to_string(i);
    return "<CALL:7>X" + std::string(6 - n.size(), '0') + n +
           " <QSO_DATE:8>20240101 <TIME_ON:4>1200 <BAND:3>20m <MODE:3>SSB <QSL_SENT:1>N <EOR>\n";
}
std::string log_generado(std::size_t n) {
    std::string s = "Log generado\n<ADIF_VER:5>3.1.4 <EOH>\n";
    s.reserve(s.size() + n * 90);
    for (std::size_t i = 0; i < n; ++i) s += registro(i);
    return s;
}
std::vector<RangoRegistro> rangos(const std::string& log) {
    std::vector<RangoRegistro> r;
    for (std::size_t p = log.find("<CALL:"); p != std::string::npos; p = log.find("<CALL:", p + 1))
        r.push_back({p, log.find("<EOR>", p) + 5});
    return r;
}

// Whether the record of `call` in `log` is marked as sent.
bool marcado(const std::string& log, const std::string& call) {
    const std::size_t p = log.find("<CALL:7>" + call);
    if (p == std::string::npos) return false;
    return log.substr(p, log.find("<EOR>", p) - p).find("<QSL_SENT:1>Y") != std::string::npos;
}

std::vector<std::string> nombres(const fs::path& carpeta) {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(carpeta)) r.push_back(u8(e.path().filename()));
    std::sort(r.begin(), r.end());
    return r;
}
std::vector<std::string> temporales(const fs::path& carpeta) {
    std::vector<std::string> r;
    for (const std::string& n : nombres(carpeta))
        if (n.find(".velcarta-") != std::string::npos) r.push_back(n);
    return r;
}

std::string marcar_esperando_error(const fs::path& log, const cards::HuellaLog& huella,
                                   const std::vector<RangoRegistro>& r) {
    try {
        cards::marcar_log(log, huella, r, MARCA, UN_DIA);
    } catch (const cards::ErrorMarca& e) {
        return e.what();
    }
    ADD_FAILURE() << "se marcó";
    return {};
}

// ---- Marking, in the process ------------------------------------------------------

class EscrituraLog : public ::testing::Test {
protected:
    CarpetaTemporal tmp;
    fs::path log = tmp / "mi log.adi";
    std::string original = log_generado(20);
    std::vector<RangoRegistro> todos = rangos(original);

    void SetUp() override { escribir_archivo(log, original); }
    cards::HuellaLog huella() const { return cards::huella_log(log, leer_archivo(log)); }
};

TEST_F(EscrituraLog, UnLogQueOtroProcesoEstaMarcandoSeRechazaSinEscribir) {
    cards::LogAbierto otro;
    ASSERT_FALSE(otro.abrir(log));
    EXPECT_EQ(marcar_esperando_error(log, huella(), todos),
              "No se puede marcar el log '" + u8(log) +
                  "': el log lo está marcando otro proceso. No se ha escrito nada.");
    EXPECT_EQ(nombres(tmp.ruta()), std::vector<std::string>{"mi log.adi"});
    otro.cerrar();
    EXPECT_NO_THROW(cards::marcar_log(log, huella(), todos, MARCA, UN_DIA));
}

TEST_F(EscrituraLog, LasCopiasNuncaReemplazanUnArchivo) {
    // The local time of UN_DIA names the backup; found from a first run.
    const auto r = cards::marcar_log(log, huella(), {todos[0]}, MARCA, UN_DIA);
    const auto despues = rangos(leer_archivo(log));
    const std::string nombre = u8(r.copia.filename());
    const std::string base = nombre.substr(0, nombre.size() - 4);
    escribir_archivo(tmp / (base + "-2.adi"), "AJENO");
    const auto otra = cards::marcar_log(log, huella(), {despues[1]}, MARCA, UN_DIA);
    EXPECT_EQ(u8(otra.copia.filename()), base + "-3.adi");
    EXPECT_EQ(leer_archivo(r.copia), original);
    EXPECT_EQ(leer_archivo(tmp / (base + "-2.adi")), "AJENO");
}

TEST_F(EscrituraLog, UnLogConVariosNombresSeRechazaDiciendoPorQue) {
    fs::create_hard_link(log, tmp / "otro nombre.adi");
    EXPECT_EQ(marcar_esperando_error(log, huella(), todos),
              "No se puede marcar el log '" + u8(log) +
                  "': tiene más de un nombre (enlaces duros) y, al reemplazarlo, los demás nombres seguirían con el "
                  "log sin marcar. Usa el ADIF de las tarjetas enviadas. No se ha escrito nada.");
    EXPECT_EQ(leer_archivo(log), original);
    EXPECT_EQ(nombres(tmp.ruta()), (std::vector<std::string>{"mi log.adi", "otro nombre.adi"}));
}

#ifndef _WIN32
// A logger appends a QSO right at the replacement: to the old file just
// before it is renamed over, or through a file it opened just before and
// writes after. Either way the QSO ends up in the marked log.
const std::string ANADIDO = "<CALL:7>Z999999 <QSO_DATE:8>20240102 <BAND:3>40m <MODE:2>CW <EOR>\n";
void anadir_antes(const fs::path& temporal, const fs::path& destino, std::error_code& ec) {
    const int fd = ::open(destino.c_str(), O_WRONLY | O_APPEND);
    if (fd >= 0 && ::write(fd, ANADIDO.data(), ANADIDO.size()) < 0) ADD_FAILURE();
    if (fd >= 0) ::close(fd);
    fs::rename(temporal, destino, ec);
}
void anadir_despues(const fs::path& temporal, const fs::path& destino, std::error_code& ec) {
    const int fd = ::open(destino.c_str(), O_WRONLY | O_APPEND);
    fs::rename(temporal, destino, ec);
    if (fd >= 0 && ::write(fd, ANADIDO.data(), ANADIDO.size()) < 0) ADD_FAILURE();
    if (fd >= 0) ::close(fd);
}

TEST_F(EscrituraLog, LoQueUnProgramaAnadeAlReemplazarloQuedaEnElLogMarcado) {
    for (const cards::FuncionReemplazo reemplazo : {anadir_antes, anadir_despues}) {
        escribir_archivo(log, original);
        const auto anterior = cards::cambiar_funcion_reemplazo(reemplazo);
        try {
            cards::marcar_log(log, huella(), {todos[3]}, MARCA, UN_DIA);
        } catch (const cards::ErrorMarca& e) {
            ADD_FAILURE() << e.what();
        }
        cards::cambiar_funcion_reemplazo(anterior);
        EXPECT_EQ(leer_archivo(log), cards::marcar_registros(original, {todos[3]}, MARCA) + ANADIDO);
    }
}

// Permission bits of the log and of its backup, as found and as left.
struct CasoModo {
    fs::perms modo;
    bool marca;
};

TEST_F(EscrituraLog, ElLogYSuCopiaGuardanLosPermisosYUnoDeSoloLecturaSeRechaza) {
    using P = fs::perms;
    const CasoModo casos[] = {
        {P::owner_read | P::owner_write, true},
        {P::owner_read | P::owner_write | P::group_read, true},
        {P::owner_read | P::group_read | P::others_read, false},
    };
    for (const CasoModo& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.modo));
        CarpetaTemporal carpeta;
        const fs::path l = carpeta / "log.adi";
        escribir_archivo(l, original);
        fs::permissions(l, c.modo);
        // Root can give the log away; the marked log keeps its owner.
        const bool cambia_dueno = geteuid() == 0;
        if (cambia_dueno) {
            ASSERT_EQ(::chown(l.c_str(), 4321, 4321), 0);
        }
        if (!c.marca) {
            EXPECT_EQ(marcar_esperando_error(l, cards::huella_log(l, original), todos),
                      "No se puede marcar el log '" + u8(l) + "': es de solo lectura. No se ha escrito nada.");
            EXPECT_EQ(leer_archivo(l), original);
            EXPECT_EQ(nombres(carpeta.ruta()), std::vector<std::string>{"log.adi"});
            continue;
        }
        const auto r = cards::marcar_log(l, cards::huella_log(l, original), todos, MARCA, UN_DIA);
        for (const fs::path& p : {l, r.copia}) {
            EXPECT_EQ(fs::status(p).permissions(), c.modo) << p;
            struct stat st {};
            ASSERT_EQ(::stat(p.c_str(), &st), 0);
            if (cambia_dueno) {
                EXPECT_EQ(st.st_uid, 4321u) << p;
                EXPECT_EQ(st.st_gid, 4321u) << p;
            }
        }
        EXPECT_TRUE(marcado(leer_archivo(l), "X000005"));
    }
}
#endif

// ---- Through the batch command -----------------------------------------------------

// The batch command started and left running, for tests that need two
// processes at once or a signal.
class Proceso {
public:
    Proceso(const fs::path& programa, const std::vector<std::string>& argumentos) {
        QStringList lista;
        for (const auto& a : argumentos) lista << QString::fromStdString(a);
        p_.start(cards::ruta_qt(programa), lista);
        EXPECT_TRUE(p_.waitForStarted());
    }
    ~Proceso() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    // False when it ran past `espera` (it is then killed).
    bool esperar(std::chrono::seconds espera = 120s) {
        if (p_.waitForFinished(static_cast<int>(std::chrono::milliseconds(espera).count()))) return true;
        p_.kill();
        p_.waitForFinished();
        return false;
    }
    bool termino_bien() const { return p_.exitStatus() == QProcess::NormalExit; }
    int estado() const { return p_.exitCode(); }
    std::string errores() { return p_.readAllStandardError().toStdString(); }
    qint64 pid() const { return p_.processId(); }

private:
    QProcess p_;
};

std::vector<std::string> argumentos(const fs::path& log, const fs::path& pdf, std::vector<std::string> extra) {
    std::vector<std::string> a = {u8(log), u8(PLANTILLA), "-o", u8(pdf)};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

const char* const OCUPADO = "el log lo está marcando otro proceso. No se ha escrito nada.";
const char* const CAMBIADO = "ha cambiado desde que se leyó";
// The other run replaced the log while this one was reading it.
const char* const CAMBIO_AL_LEER = "cambió mientras se leía; no se ha escrito nada.";

// Two marking runs at once, each of other QSOs: both sets of marks end in
// the log, or one run refuses (held, or changed under it) and writes nothing.
TEST(EscrituraLogCli, DosMarcadosALaVezNoPierdenMarcas) {
    const std::string original = log_generado(60000);
    for (int vuelta = 0; vuelta < 4; ++vuelta) {
        SCOPED_TRACE(vuelta);
        CarpetaTemporal tmp;
        const fs::path log = tmp / "log.adi";
        escribir_archivo(log, original);
        escribir_archivo(tmp / "a.txt", "X000100\nX030000\n");
        escribir_archivo(tmp / "b.txt", "X000200\nX059999\n");
        Proceso a(CLI, argumentos(log, tmp / "a.pdf", {"--marcar-log", "--indicativos", u8(tmp / "a.txt")}));
        Proceso b(CLI, argumentos(log, tmp / "b.pdf", {"--marcar-log", "--indicativos", u8(tmp / "b.txt")}));
        ASSERT_TRUE(a.esperar());
        ASSERT_TRUE(b.esperar());
        ASSERT_TRUE(a.termino_bien() && b.termino_bien());
        const std::string final = leer_archivo(log);
        const struct {
            Proceso& p;
            std::vector<std::string> calls;
        } corridas[] = {{a, {"X000100", "X030000"}}, {b, {"X000200", "X059999"}}};
        int bien = 0;
        for (const auto& c : corridas) {
            const std::string errores = c.p.errores();
            if (c.p.estado() == 0) {
                ++bien;
                for (const auto& call : c.calls) {
                    EXPECT_TRUE(marcado(final, call)) << call << "\n" << errores;
                }
            } else {
                EXPECT_EQ(c.p.estado(), 1);
                EXPECT_TRUE(errores.find(OCUPADO) != std::string::npos || errores.find(CAMBIADO) != std::string::npos ||
                            errores.find(CAMBIO_AL_LEER) != std::string::npos)
                    << errores;
                for (const auto& call : c.calls) {
                    EXPECT_FALSE(marcado(final, call)) << call;
                }
            }
        }
        EXPECT_GE(bien, 1);
        EXPECT_EQ(contar(final, "<QSL_SENT:1>Y"), 2u * bien);
        EXPECT_EQ(contar(final, "<EOR>"), 60000u);
        EXPECT_EQ(temporales(tmp.ruta()), std::vector<std::string>{});
    }
}

#ifndef _WIN32
// A logger appends QSOs, each with `>>`, while the batch command marks a
// log of 200,000 QSOs; it starts once the cards are written, at a later
// moment each time. No appended QSO may be lost: the run marks the log and
// keeps them, or refuses and leaves the log as the logger left it.
TEST(EscrituraLogCli, UnProgramaQueAnadeQsosMientrasSeMarcaNoPierdeNinguna) {
    constexpr int ANADIDOS = 300;
    const std::string original = log_generado(200000);
    std::string anadidos;
    for (int i = 0; i < ANADIDOS; ++i)
        anadidos += "<CALL:7>Z" + std::to_string(100000 + i) + " <QSO_DATE:8>20240102 <BAND:3>40m <EOR>\n";
    // $1 log, $2 the PDF whose arrival starts it, $3 the delay after.
    const std::string guion =
        "while [ ! -e \"$2\" ]; do sleep 0.005; done; sleep \"$3\"; i=100000; "
        "while [ $i -lt " + std::to_string(100000 + ANADIDOS) + " ]; do "
        "echo \"<CALL:7>Z$i <QSO_DATE:8>20240102 <BAND:3>40m <EOR>\" >> \"$1\"; i=$((i+1)); "
        "[ $((i % 15)) -eq 0 ] && sleep 0.01; done";
    int marcados = 0;
    for (const char* retraso : {"0.01", "0.03", "0.06", "0.1"}) {
        SCOPED_TRACE(retraso);
        CarpetaTemporal tmp;
        const fs::path log = tmp / "log.adi";
        const fs::path pdf = tmp / "tarjetas.pdf";
        escribir_archivo(log, original);
        escribir_archivo(tmp / "indicativos.txt", "X000010\nX100000\nX199999\n");
        Proceso anadidor(fs::path("/bin/sh"), {"-c", guion, "sh", u8(log), u8(pdf), retraso});
        Proceso cli(CLI, argumentos(log, pdf, {"--marcar-log", "--indicativos", u8(tmp / "indicativos.txt")}));
        ASSERT_TRUE(cli.esperar());
        ASSERT_TRUE(anadidor.esperar(60s));
        const std::string errores = cli.errores();
        const std::string final = leer_archivo(log);
        // Each appended QSO once, whatever the order.
        std::vector<int> vistos(ANADIDOS, 0);
        for (auto p = final.find("<CALL:7>Z"); p != std::string::npos; p = final.find("<CALL:7>Z", p + 1))
            ++vistos.at(static_cast<std::size_t>(std::stoi(final.substr(p + 9, 6)) - 100000));
        for (int i = 0; i < ANADIDOS; ++i) ASSERT_EQ(vistos[i], 1) << "Z" << 100000 + i << "\n" << errores;
        if (cli.estado() == 0) {
            ++marcados;
            for (const char* call : {"X000010", "X100000", "X199999"}) {
                EXPECT_TRUE(marcado(final, call)) << call;
            }
            EXPECT_EQ(contar(final, "<EOR>"), 200000u + ANADIDOS);
        } else {
            EXPECT_EQ(cli.estado(), 1);
            EXPECT_THAT(errores, HasSubstr(CAMBIADO));
            EXPECT_TRUE(final == original + anadidos) << "el log no quedó como lo dejó el otro programa";
        }
        EXPECT_EQ(temporales(tmp.ruta()), std::vector<std::string>{});
    }
    std::cout << marcados << " de 4 corridas marcaron el log; las demás lo rechazaron.\n";
}

// The PDF keeps its permissions, and a read-only one is refused.
TEST(EscrituraLogCli, LaSalidaGuardaSusPermisosYSiEsDeSoloLecturaSeRechaza) {
    using P = fs::perms;
    const CasoModo casos[] = {
        {P::owner_read | P::owner_write, true},
        {P::owner_read | P::owner_write | P::group_read, true},
        {P::owner_read | P::group_read | P::others_read, false},
    };
    for (const CasoModo& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.modo));
        CarpetaTemporal tmp;
        escribir_archivo(tmp / "log.adi", log_generado(3));
        const fs::path pdf = tmp / "tarjetas.pdf";
        // An old PDF: only a PDF is replaced by one.
        const std::string viejo = "%PDF-1.4\n% viejo\n";
        escribir_archivo(pdf, viejo);
        fs::permissions(pdf, c.modo);
        const auto r = pruebas::ejecutar(CLI, argumentos(tmp / "log.adi", pdf, {}));
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(fs::status(pdf).permissions(), c.modo);
        if (c.marca) {
            EXPECT_EQ(r.estado, 0) << r.errores;
            EXPECT_NE(leer_archivo(pdf), viejo);
        } else {
            EXPECT_EQ(r.estado, 1);
            EXPECT_THAT(r.errores, HasSubstr("tarjetas.pdf': es de solo lectura."));
            EXPECT_EQ(leer_archivo(pdf), viejo);
        }
        EXPECT_EQ(temporales(tmp.ruta()), std::vector<std::string>{});
    }
}

// Ctrl+C or SIGTERM while a big document is being written: the temporary
// file goes, the old document stays byte for byte, and the exit says so.
TEST(EscrituraLogCli, UnaInterrupcionNoDejaElTemporalYElPdfAnteriorQueda) {
    const std::string original = log_generado(200000);
    for (const int senal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(senal);
        CarpetaTemporal tmp;
        escribir_archivo(tmp / "log.adi", original);
        const fs::path pdf = tmp / "tarjetas.pdf";
        const std::string viejo = "%PDF-1.4 un documento anterior\n";
        escribir_archivo(pdf, viejo);
        Proceso cli(CLI, argumentos(tmp / "log.adi", pdf, {}));
        const auto limite = std::chrono::steady_clock::now() + 120s;
        while (temporales(tmp.ruta()).empty() && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(2ms);
        ASSERT_FALSE(temporales(tmp.ruta()).empty()) << "el PDF nunca empezó a escribirse";
        ASSERT_EQ(::kill(static_cast<pid_t>(cli.pid()), senal), 0);
        ASSERT_TRUE(cli.esperar(60s));
        EXPECT_FALSE(cli.termino_bien() && cli.estado() == 0) << "terminó como si nada";
        EXPECT_EQ(temporales(tmp.ruta()), std::vector<std::string>{});
        EXPECT_EQ(leer_archivo(pdf), viejo);
    }
}
#endif

}  // namespace
