// Field names kept once for the program, and records that hold names the
// registry could not keep. In a program of its own: it fills the registry.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "adif/lector_adif.h"
#include "adif/nombres_campo.h"
#include "adif/qso.h"

namespace {

namespace nc = cards::nombres_campo;

TEST(NombresCampo, OneNumberPerNameFromAnyThread) {
    EXPECT_EQ(nc::buscar("APP_VELCARTA_NUNCA_VISTO"), nc::SIN_NUMERO);
    const std::uint16_t call = nc::numero("CALL");
    EXPECT_EQ(nc::numero("CALL"), call);
    EXPECT_EQ(nc::buscar("CALL"), call);
    EXPECT_EQ(nc::nombre(call), "CALL");
    const cards::Qso q{{"BAND", "20M"}, {"CALL", "EA4XX"}};
    EXPECT_EQ(q.get(cards::NombreCampo("CALL")), "EA4XX");
    EXPECT_EQ(q.get(cards::NombreCampo("QTH")), "");
    EXPECT_NE(nc::numero("CALLS"), call);
    EXPECT_EQ(nc::numero(std::string(256, 'X')), nc::SIN_NUMERO) << "too long to keep";

    // Two readers meeting the same new names at once get the same numbers.
    std::vector<std::uint16_t> a(500), b(500);
    const auto numerar = [](std::vector<std::uint16_t>& r) {
        for (std::size_t k = 0; k < r.size(); ++k) r[k] = nc::numero("APP_HILO_" + std::to_string(k));
    };
    std::thread otro([&] { numerar(a); });
    numerar(b);
    otro.join();
    EXPECT_EQ(a, b);
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(nc::nombre(a[k]), "APP_HILO_" + std::to_string(k));
}

TEST(NombresCampo, NamesPastAFullRegistryStayInTheirRecords) {
    const cards::Qso antes{{"CALL", "EA4XX"}, {"BAND", "20M"}};
    std::size_t k = 0;
    while (nc::numero("APP_RELLENO_" + std::to_string(k)) != nc::SIN_NUMERO) ++k;
    EXPECT_GT(k, 1000u);
    EXPECT_NE(nc::numero("BAND"), nc::SIN_NUMERO) << "names kept before stay kept";

    // Built in code: kept and unkept names side by side, changed and added.
    cards::Qso q{{"CALL", "EA4XX"}, {"APP_NUEVO", "uno"}, {"BAND", "20M"}};
    EXPECT_EQ(q.get("APP_NUEVO"), "uno");
    EXPECT_EQ(q.get("BAND"), "20M");
    EXPECT_FALSE(q.contiene("APP_OTRO"));
    q.set("APP_NUEVO", "dos");
    q.set("CALL", "EA4YY");
    q.anadir_unico("APP_OTRO", "tres");
    EXPECT_TRUE(q.campos() == std::vector<cards::Qso::Campo>(
                                  {{"CALL", "EA4YY"}, {"APP_NUEVO", "dos"}, {"BAND", "20M"}, {"APP_OTRO", "tres"}}));
    EXPECT_EQ(cards::Qso(q), q);

    // Names looked up once read the same values from either kind of record.
    const cards::NombreCampo banda("BAND"), nuevo("APP_NUEVO"), ausente("APP_AUSENTE");
    EXPECT_EQ(nuevo.numero(), nc::SIN_NUMERO);
    EXPECT_EQ(q.get(banda), "20M");
    EXPECT_EQ(q.get(nuevo), "dos");
    EXPECT_EQ(q.get(ausente), "");
    EXPECT_EQ(antes.get(banda), "20M");
    EXPECT_EQ(antes.get(nuevo), "");
    EXPECT_EQ(cards::Qso().get(banda), "");
    EXPECT_NE(q, antes);
    cards::Qso sin_nuevos = antes;
    sin_nuevos.set("BAND", "40M");
    EXPECT_EQ(sin_nuevos.get("BAND"), "40M");
    EXPECT_EQ(sin_nuevos, (cards::Qso{{"CALL", "EA4XX"}, {"BAND", "40M"}}));

    // Read from a log: an unkept name named twice keeps its first place and
    // its last value, as any name does; lower case is read upper case.
    const auto leidos = cards::leer_adif_texto(
        "<app_sin_sitio:1>a <CALL:4>K1AB <APP_SIN_SITIO:1>b <BAND:3>40M <EOR>\n"
        "<CALL:4>K2CD <BAND:3>80M <EOR>\n");
    ASSERT_EQ(leidos.size(), 2u);
    EXPECT_TRUE(leidos[0].campos() ==
                std::vector<cards::Qso::Campo>({{"APP_SIN_SITIO", "b"}, {"CALL", "K1AB"}, {"BAND", "40M"}}));
    EXPECT_EQ(leidos[1], (cards::Qso{{"CALL", "K2CD"}, {"BAND", "80M"}}));
}

}  // namespace
