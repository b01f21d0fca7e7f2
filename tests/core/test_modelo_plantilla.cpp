// The template read into typed values: the shared tables, the background's
// lookup and the one description of a value in messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "carpeta_temporal.h"
#include "pdf/escritor_pdf.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/valores.h"
#include "sistema/rutas.h"
#include "sistema/texto.h"

namespace {

namespace fs = std::filesystem;
using cards::Plantilla;

// The current folder for one test, put back afterwards.
class EnCarpeta {
public:
    explicit EnCarpeta(const fs::path& carpeta) : antes_(fs::current_path()) { fs::current_path(carpeta); }
    ~EnCarpeta() { fs::current_path(antes_); }
    EnCarpeta(const EnCarpeta&) = delete;
    EnCarpeta& operator=(const EnCarpeta&) = delete;

private:
    fs::path antes_;
};

// The standard names come first, then the installed families as given, a
// family that repeats a standard name once.
TEST(ModeloPlantilla, LasFuentesOfrecidasSonLasEstandarYLasInstaladas) {
    const std::vector<std::string> ofrecidas =
        cards::fuentes_ofrecidas({"Consolas", "Helvetica", "Noto Sans CJK JP", "Segoe UI"});
    std::vector<std::string> esperadas(cards::FUENTES_ESTANDAR.begin(), cards::FUENTES_ESTANDAR.end());
    esperadas.insert(esperadas.end(), {"Consolas", "Noto Sans CJK JP", "Segoe UI"});
    EXPECT_EQ(ofrecidas, esperadas);
    EXPECT_EQ(cards::fuentes_ofrecidas({}).size(), cards::FUENTES_ESTANDAR.size());
}

// Whatever is installed here, every name offered is one the PDF writer draws.
TEST(ModeloPlantilla, ElEscritorPdfDibujaCadaFuenteOfrecida) {
    for (const std::string& f : cards::fuentes_ofrecidas(cards::familias_instaladas())) {
        SCOPED_TRACE(f);
        EXPECT_NO_THROW(cards::EscritorPdf::comprobar_fuente(f, 10));
    }
}

TEST(ModeloPlantilla, CadaCampoOfrecidoTieneSuEtiqueta) {
    for (std::string_view campo : cards::CAMPOS_OFRECIDOS) EXPECT_NE(cards::etiqueta_de(campo), campo) << campo;
    EXPECT_EQ(cards::etiqueta_de("SOTA_REF"), "SOTA_REF");
}

struct CasoFondo {
    const char* nombre;
    const char* fondo;
    bool junto_a_plantilla;  // a file of that name beside the template
    bool en_carpeta_actual;  // and in the current folder
    bool con_ruta_plantilla;
    const char* hallado;     // "junto", "actual", "tal cual" or "" (none)
    bool falta;
};

TEST(ModeloPlantilla, UnFondoRelativoSeBuscaJuntoALaPlantillaYLuegoEnLaCarpetaActual) {
    const CasoFondo casos[] = {
        {"junto a la plantilla gana", "img/fondo.jpg", true, true, true, "junto", false},
        {"solo en la carpeta actual", "img/fondo.jpg", false, true, true, "actual", false},
        {"en ninguna", "img/fondo.jpg", false, false, true, "tal cual", true},
        {"sin ruta de plantilla, la carpeta actual", "img/fondo.jpg", true, false, false, "tal cual", true},
        {"vacío: no hay fondo", "", true, true, true, "", false},
    };
    for (const CasoFondo& c : casos) {
        SCOPED_TRACE(c.nombre);
        pruebas::CarpetaTemporal dir;
        const fs::path carpeta_plantillas = dir / "plantillas";
        const fs::path actual = dir / "actual";
        fs::create_directories(carpeta_plantillas / "img");
        fs::create_directories(actual / "img");
        if (c.junto_a_plantilla) pruebas::escribir_archivo(carpeta_plantillas / "img" / "fondo.jpg", "x");
        if (c.en_carpeta_actual) pruebas::escribir_archivo(actual / "img" / "fondo.jpg", "x");
        const fs::path ruta_plantilla = c.con_ruta_plantilla ? carpeta_plantillas / "t.json" : fs::path();
        EnCarpeta en(actual);

        const auto r = cards::resolver_fondo(c.fondo, ruta_plantilla);
        const std::string hallado = c.hallado;
        if (hallado.empty()) {
            EXPECT_FALSE(r.has_value());
        } else {
            ASSERT_TRUE(r.has_value());
            if (hallado == "junto") EXPECT_EQ(*r, carpeta_plantillas / "img" / "fondo.jpg");
            else EXPECT_EQ(*r, fs::path("img/fondo.jpg"));
        }
        EXPECT_EQ(cards::fondo_falta(c.fondo, ruta_plantilla), c.falta);
        const Plantilla plantilla{{"fondo", c.fondo}};
        EXPECT_EQ(cards::fondo_no_encontrado(plantilla, ruta_plantilla),
                  c.falta ? std::optional<std::string>(c.fondo) : std::nullopt);
    }
}

TEST(ModeloPlantilla, UnFondoAbsolutoSeUsaTalCualYUnaCarpetaNoEsUnFondo) {
    pruebas::CarpetaTemporal dir;
    pruebas::escribir_archivo(dir / "f.png", "x");
    fs::create_directories(dir / "carpeta.png");
    const std::string absoluto = cards::ruta_a_utf8(dir / "f.png");
    EXPECT_EQ(cards::resolver_fondo(absoluto, dir / "otra" / "t.json"), dir / "f.png");
    EXPECT_FALSE(cards::fondo_falta(absoluto));
    EXPECT_TRUE(cards::fondo_falta(cards::ruta_a_utf8(dir / "carpeta.png")));
    // A `fondo` that is not a text is the renderer's error, not a missing file.
    EXPECT_EQ(cards::fondo_no_encontrado(Plantilla{{"fondo", 3}}), std::nullopt);
    EXPECT_EQ(cards::fondo_no_encontrado(Plantilla{{"nombre", "sin fondo"}}), std::nullopt);
}

TEST(Describir, CortaEnUnLimiteDeCaracterYNuncaDentroDeUno) {
    // 56 ASCII bytes and then two-byte "ñ": byte 57 falls inside one.
    for (std::size_t ascii = 50; ascii <= 58; ++ascii) {
        SCOPED_TRACE(ascii);
        const Plantilla valor = std::string(ascii, 'a') + "ñññññ";
        const std::string d = cards::describir(valor);
        EXPECT_TRUE(cards::es_utf8_valido(d)) << d;
        EXPECT_LE(d.size(), 60u);
        EXPECT_TRUE(d.ends_with("...")) << d;
    }
    std::string euros;  // three bytes each
    for (int i = 0; i < 30; ++i) euros += "€";
    const std::string d = cards::describir(Plantilla(euros));
    EXPECT_TRUE(cards::es_utf8_valido(d)) << d;
    EXPECT_EQ(d, "\"" + euros.substr(0, 54) + "...");
    EXPECT_EQ(cards::describir(Plantilla("corto")), "\"corto\"");
    // The editor's Load uses the same description.
    try {
        cards::a_real(Plantilla(std::string(40, 'x') + "ñññññññññññ"), "x_mm");
        ADD_FAILURE();
    } catch (const cards::ErrorPlantilla& e) {
        EXPECT_TRUE(cards::es_utf8_valido(e.what())) << e.what();
    }
}

}  // namespace
