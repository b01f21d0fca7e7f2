// A card with a second page: its back side goes to "_reverso" beside the
// front, and the card's files are put in place together or not at all.

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "carpeta_temporal.h"
#include "plantilla_prueba.h"
#include "plataforma_guion.h"
#include "sistema/rutas.h"
#include "tarjetas_imagen.h"
#include "trabajo/trabajo.h"

namespace {

namespace fs = std::filesystem;
using pruebas::escribir_archivo;
using pruebas::leer_archivo;
using pruebas::u8;

// Each test calls generar() once and then looks at what lies in the card folder. A test may put
// files there beforehand, because creating a folder that already exists is not an error.
class TarjetasImagen : public ::testing::Test {
protected:
    pruebas::CarpetaTemporal tmp;
    // Built from tmp, so it must stay declared after it: members are initialised in declaration
    // order.
    fs::path carpeta = tmp / "qsl";

    cards::ResultadoTrabajo generar() {
        // The length 10 counts the slashes of the call sign. In the file name they become
        // underscores, which gives "EA8_QB3W_P".
        escribir_archivo(tmp / "log.adi", "<CALL:10>EA8/QB3W/P <QSO_DATE:8>20250106 <EOR>\n");
        cards::Plantilla campos = cards::Plantilla::object();
        campos["CALL"] = pruebas::colocacion(10, 20, "DejaVu Sans", 24);
        escribir_archivo(tmp / "plantilla.json", pruebas::plantilla_tarjeta(campos).dump());
        fs::create_directories(carpeta);
        auto preparado = cards::preparar_trabajo(u8(tmp / "log.adi"), u8(tmp / "plantilla.json"), std::nullopt,
                                                 u8(carpeta), true);
        // A preparation that fails holds another alternative, and std::get then throws, so the
        // test stops here instead of running a job that was never prepared.
        auto& trabajo = std::get<cards::TrabajoPdf>(preparado);
        // The job was prepared for one output per card. Setting the format before generar() turns
        // those outputs into PNG images.
        trabajo.imagenes = cards::FormatoImagen::png;
        cards::OpcionesTrabajo opciones;
        opciones.lienzo_imagenes = pintor::fabrica_imagenes({});
        // Until templates have a back side, lines after the card give each
        // card a second page.
        opciones.render.lineas_finales = {"Reverso"};
        pruebas::PlataformaGuion plataforma;
        return cards::generar(trabajo, plataforma, opciones);
    }
};

TEST_F(TarjetasImagen, TheSecondPageIsTheBackSide) {
    const cards::ResultadoTrabajo r = generar();
    ASSERT_EQ(r.tarjetas.size(), 1u);
    EXPECT_TRUE(r.tarjetas[0].guardada()) << r.tarjetas[0].error;
    EXPECT_EQ(r.tarjetas[0].archivo, u8(carpeta / "EA8_QB3W_P.png"));
    const QImage frente(QString::fromStdString(u8(carpeta / "EA8_QB3W_P.png")));
    const QImage reverso(QString::fromStdString(u8(carpeta / "EA8_QB3W_P_reverso.png")));
    ASSERT_FALSE(frente.isNull());
    ASSERT_FALSE(reverso.isNull());
    EXPECT_EQ(reverso.size(), frente.size());
    // Equal sizes with different pixels show that the back is a page of its own and not a second
    // copy of the front.
    EXPECT_NE(reverso, frente);
}

TEST_F(TarjetasImagen, ABackSideThatCannotBeWrittenKeepsTheFrontOut) {
    fs::create_directories(carpeta);
    // The name is the one the back side will want, but the content is no PNG, so the job may not
    // replace it.
    escribir_archivo(carpeta / "EA8_QB3W_P_reverso.png", "notas");
    const cards::ResultadoTrabajo r = generar();
    ASSERT_EQ(r.tarjetas.size(), 1u);
    EXPECT_EQ(r.tarjetas[0].error, "No se reemplaza '" + u8(carpeta / "EA8_QB3W_P_reverso.png") +
                                       "': ya existe y no es una imagen PNG.");
    ASSERT_FALSE(r.mensajes.empty());
    EXPECT_EQ(r.mensajes[0].titulo, "Error de imagen");
    EXPECT_EQ(leer_archivo(carpeta / "EA8_QB3W_P_reverso.png"), "notas");
    // Nothing else, not even a temporary file.
    std::vector<fs::path> hay;
    for (const auto& e : fs::directory_iterator(carpeta)) hay.push_back(e.path().filename());
    // The whole listing is compared, so a front image left behind would fail here too.
    EXPECT_EQ(hay, std::vector<fs::path>{"EA8_QB3W_P_reverso.png"});
}

}  // namespace
