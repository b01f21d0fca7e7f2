// Reading a log with a progress report and a way to stop it: what the
// program's progress bar and cancel button rely on.
#include "adif/log_leido.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "adif/lector_adif.h"
#include "carpeta_temporal.h"

namespace {

using cards::ControlLectura;
using cards::InformeLectura;
using cards::Qso;

// 100,000 QSOs (about 10 MB, read by several threads), after a header and a
// byte-order mark.
std::string log_grande() {
    std::string log = "\xEF\xBB\xBFVELCARTA <PROGRAMID:8>VELCARTA <EOH>\n";
    for (int i = 0; i < 100000; ++i) {
        const std::string call = "EA" + std::to_string(i);
        log += "<CALL:" + std::to_string(call.size()) + ">" + call +
               " <QSO_DATE:8>20240101 <TIME_ON:4>1200 <BAND:3>20M <MODE:3>SSB <RST_SENT:2>59 <EOR>\n";
    }
    return log;
}

struct Aviso {
    std::uint64_t hecho;
    std::uint64_t total;
    std::thread::id hilo;
};

// The two ways in: the log with its fingerprint, and the reader alone.
struct Lector {
    const char* nombre;
    std::function<std::vector<Qso>(const std::filesystem::path&, InformeLectura&, const ControlLectura&)> leer;
};
const Lector LECTORES[] = {
    {"leer_log",
     [](const std::filesystem::path& ruta, InformeLectura& informe, const ControlLectura& control) {
         cards::LogLeido log = cards::leer_log(ruta, true, control);
         informe = log.informe;
         return std::move(log.qsos);
     }},
    {"leer_adif",
     [](const std::filesystem::path& ruta, InformeLectura& informe, const ControlLectura& control) {
         return cards::leer_adif(ruta, &informe, &control);
     }},
};

class LecturaControlada : public testing::Test {
protected:
    static void SetUpTestSuite() {
        carpeta_ = new pruebas::CarpetaTemporal;
        pruebas::escribir_archivo(ruta(), log_grande());
    }
    static void TearDownTestSuite() {
        delete carpeta_;
        carpeta_ = nullptr;
    }
    static std::filesystem::path ruta() { return *carpeta_ / "grande.adi"; }

private:
    static pruebas::CarpetaTemporal* carpeta_;
};
pruebas::CarpetaTemporal* LecturaControlada::carpeta_ = nullptr;

// Progress comes as the log is read, from the calling thread, never going
// back, and ends at the log's size; the records are those read without it.
TEST_F(LecturaControlada, InformaSegunLeeYDaLoMismo) {
    InformeLectura informe_sin;
    const std::vector<Qso> sin_control = cards::leer_adif(ruta(), &informe_sin);
    ASSERT_EQ(sin_control.size(), 100000u);
    const auto tamano = static_cast<std::uint64_t>(std::filesystem::file_size(ruta()));
    for (const Lector& lector : LECTORES) {
        SCOPED_TRACE(lector.nombre);
        std::vector<Aviso> avisos;
        ControlLectura control;
        control.progreso = [&](std::uint64_t hecho, std::uint64_t total) {
            avisos.push_back({hecho, total, std::this_thread::get_id()});
        };
        InformeLectura informe;
        const std::vector<Qso> leidos = lector.leer(ruta(), informe, control);
        EXPECT_TRUE(leidos == sin_control);
        EXPECT_EQ(informe.textos_saltados, informe_sin.textos_saltados);
        EXPECT_EQ(informe.longitudes_en_caracteres, informe_sin.longitudes_en_caracteres);

        ASSERT_GE(avisos.size(), 3u);  // some in between, not only start and end
        EXPECT_LE(avisos.size(), 40u);  // about one a megabyte, not one a record
        EXPECT_EQ(avisos.front().hecho, 0u);
        EXPECT_EQ(avisos.back().hecho, tamano);
        for (std::size_t k = 0; k < avisos.size(); ++k) {
            EXPECT_EQ(avisos[k].total, tamano);
            EXPECT_EQ(avisos[k].hilo, std::this_thread::get_id());
            if (k > 0) {
                EXPECT_GT(avisos[k].hecho, avisos[k - 1].hecho) << k;
            }
        }
    }
}

// Cancelling, here from the progress report itself, stops the reading at
// once: no report after it, and LecturaCancelada. A cancel set before the
// reading starts stops it before any record is read.
TEST_F(LecturaControlada, CancelarParaEnSeguida) {
    for (const Lector& lector : LECTORES) {
        for (const bool desde_el_principio : {false, true}) {
            SCOPED_TRACE(std::string(lector.nombre) + (desde_el_principio ? " antes" : " durante"));
            std::atomic<bool> cancelar{desde_el_principio};
            int tras_cancelar = 0;
            std::uint64_t donde = 0;
            ControlLectura control;
            control.cancelar = &cancelar;
            control.progreso = [&](std::uint64_t hecho, std::uint64_t) {
                if (cancelar) ++tras_cancelar;
                if (hecho > 0 && !cancelar) {
                    donde = hecho;
                    cancelar = true;
                }
            };
            InformeLectura informe;
            EXPECT_THROW(lector.leer(ruta(), informe, control), cards::LecturaCancelada);
            // leer_log reports the start before it hands over to the reader.
            EXPECT_LE(tras_cancelar, desde_el_principio ? 1 : 0);
            if (!desde_el_principio) {
                EXPECT_GT(donde, 0u);
                EXPECT_LT(donde, std::filesystem::file_size(ruta()));
            }
        }
    }
}

// ADX and UTF-16 logs report only their start and end.
TEST(LecturaControladaOtrasFormas, InformaAlEmpezarYAlAcabar) {
    const std::string adx = "<?xml version=\"1.0\"?><ADX><RECORDS><RECORD><CALL>W1AW</CALL></RECORD></RECORDS></ADX>";
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("<CALL:4>W1AW<EOR>")) utf16 += {c, '\0'};
    for (const std::string& log : {adx, utf16}) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> avisos;
        ControlLectura control;
        control.progreso = [&](std::uint64_t hecho, std::uint64_t total) { avisos.emplace_back(hecho, total); };
        const auto leidos = cards::leer_adif_texto(log, nullptr, &control);
        ASSERT_EQ(leidos.size(), 1u);
        EXPECT_EQ(leidos[0].get("CALL"), "W1AW");
        const std::uint64_t n = log.size();
        EXPECT_EQ(avisos, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, n}, {n, n}}));
    }
}

}  // namespace
