// The back side of a template (`reverso`): read with the front's readers,
// kept byte for byte, optional members, refusals that name the key inside
// `reverso`, and what the job takes from it (its background and fonts among
// the job's inputs, its QR codes, its TARJETA).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "adif/qso.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/plantilla.h"
#include "qr/campo_qr.h"
#include "tarjeta/valores_tarjeta.h"
#include "trabajo/salidas_trabajo.h"

namespace {

namespace fs = std::filesystem;
using cards::Cara;
using cards::Plantilla;

// The root comes from the VELCARTA_TEST_DATA macro, which the build has to define, so the same
// tests find their templates whatever folder the program is started in only if that macro holds an
// absolute path.
fs::path dato(const char* nombre) { return fs::path(VELCARTA_TEST_DATA) / "plantillas" / nombre; }

// The file is opened in binary so that line endings reach the byte comparison untranslated on
// Windows. A file that cannot be opened gives an empty string, not an error, so it shows up as a
// failed comparison.
std::string leer_archivo(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    // Stream buffer iterators keep blanks and line breaks, which formatted reading would skip.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The smallest template: a 140 × 90 mm card with CALL on the front.
Plantilla minima() {
    // Parsed as plain JSON. It has no back, no background and no font, so whatever a test finds
    // beyond CALL comes from what that test added.
    return Plantilla::parse(R"({"tamaño_mm": [140, 90], "campos": {"CALL": {"x_mm": 10, "y_mm": 20}}})");
}

// The file is read twice, once as raw text and once as a record, and the record written out again
// has to give the raw text. The whole text is compared, so a change in member order, number form
// or indentation fails too.
TEST(Reverso, SeGuardaByteAByteConSusMiembrosDesconocidos) {
    const std::string original = leer_archivo(dato("reverso.json"));
    const Plantilla plantilla = cards::leer_plantilla(dato("reverso.json"));
    EXPECT_EQ(cards::serializar_plantilla(plantilla, "\n"), original);
    EXPECT_EQ(plantilla["reverso"]["nota"], "miembro propio del usuario");

    // Without it, the record saves as a one-sided template always has.
    Plantilla sin = plantilla;
    // The erase works on a copy; the record read from the file keeps its back.
    sin.erase("reverso");
    const std::string texto_sin = cards::serializar_plantilla(sin, "\n");
    EXPECT_EQ(texto_sin.find("\"reverso\""), std::string::npos);
    // There is no file to compare this form with, so it is compared with itself after one more
    // reading and writing.
    EXPECT_EQ(cards::serializar_plantilla(cards::parsear_plantilla(texto_sin), "\n"), texto_sin);
    // An absent member gives an empty optional. That differs from an empty object, which gives a
    // back with nothing on it.
    EXPECT_FALSE(cards::leer_plantilla_tarjeta(sin).reverso.has_value());
    EXPECT_FALSE(cards::tiene_reverso(sin));
}

TEST(Reverso, SeLeeConLosLectoresDelAnverso) {
    // The typed reading points into the record: the record stays.
    const Plantilla plantilla = cards::leer_plantilla(dato("reverso.json"));
    const cards::PlantillaTarjeta p = cards::leer_plantilla_tarjeta(plantilla);
    EXPECT_EQ(p.fondo, "");
    // The front has one field and the back five, so a reading that mixed the sides would show in
    // the counts.
    EXPECT_EQ(p.campos->size(), 1u);
    EXPECT_TRUE(p.textos.empty());
    ASSERT_TRUE(p.reverso.has_value());
    const cards::CaraPlantilla& r = *p.reverso;
    // Addresses are compared because cara() has to hand out the stored side itself, not a copy of
    // it.
    EXPECT_EQ(&p.cara(Cara::reverso), &r);
    // The front is the base part of PlantillaTarjeta, which is why its members are read straight
    // from p. The cast gives both pointers the same type, so they can be compared.
    EXPECT_EQ(&p.cara(Cara::anverso), static_cast<const cards::CaraPlantilla*>(&p));
    EXPECT_EQ(r.fondo, "reverso.jpg");
    ASSERT_EQ(r.campos->size(), 5u);
    EXPECT_EQ(r.campos->begin().key(), "CALL");
    ASSERT_EQ(r.textos.size(), 1u);
    EXPECT_EQ(r.textos[0].texto, "Gracias por el QSO");
    EXPECT_EQ(r.textos[0].fuente, "Helvetica");
    ASSERT_EQ(r.lineas.size(), 1u);
    EXPECT_EQ(r.lineas[0].grosor_pt, cards::GROSOR_DEFECTO_PT);

    // The typed reading leaves the fields as JSON, and leer_campo decodes one at a time. It needs
    // the card height as well as the placement, and the side so that its messages can name it.
    const cards::CampoPlantilla fecha =
        cards::leer_campo("QSO_DATE", r.campos->at("QSO_DATE"), p.alto_mm, Cara::reverso);
    EXPECT_EQ(fecha.opciones.formato, "AAAA-MM-DD");
    const auto qr = cards::leer_campos_qr(p, Cara::reverso);
    ASSERT_EQ(qr.size(), 1u);
    EXPECT_EQ(qr[0].lado_mm, 25.0);
    EXPECT_EQ(qr[0].cara, Cara::reverso);
    // The same template gives one code for the back and none for the front: the side asked for
    // decides which fields are looked at.
    EXPECT_TRUE(cards::leer_campos_qr(p, Cara::anverso).empty());
    // TARJETA on the back numbers the cards.
    EXPECT_TRUE(cards::imprime_tarjeta(plantilla));
    EXPECT_FALSE(cards::imprime_tarjeta(minima()));
}

TEST(Reverso, CadaMiembroEsOpcional) {
    Plantilla plantilla = minima();
    // An explicit empty object is needed here: plain indexing of a missing key would insert null,
    // which is a different value.
    plantilla["reverso"] = Plantilla::object();
    const cards::PlantillaTarjeta p = cards::leer_plantilla_tarjeta(plantilla);
    ASSERT_TRUE(p.reverso.has_value());
    // With no 'campos' member the pointer still leads to an empty object, so callers can walk the
    // fields without a null check. The assertion stops the test before the dereference below.
    ASSERT_NE(p.reverso->campos, nullptr);
    EXPECT_TRUE(p.reverso->campos->empty());
    EXPECT_TRUE(p.reverso->fondo.empty());
    EXPECT_TRUE(p.reverso->textos.empty());
    EXPECT_TRUE(p.reverso->lineas.empty());
    EXPECT_TRUE(cards::leer_campos_qr(p, Cara::reverso).empty());
    // A null background is none, as on the front.
    plantilla["reverso"]["fondo"] = nullptr;
    // The record is read again because p was taken before the background was set.
    EXPECT_TRUE(cards::leer_plantilla_tarjeta(plantilla).reverso->fondo.empty());
}

struct CasoRechazo {
    const char* nombre;
    const char* reverso;  // the member's JSON
    const char* mensaje;
};

TEST(Reverso, LosRechazosNombranLaClaveDentroDelReverso) {
    // Each row breaks one rule. The bad line comes second, after a valid one, so
    // 'reverso.lineas[1]' shows that the index counts from zero and points at the faulty element
    // rather than at the list.
    const CasoRechazo casos[] = {
        {"no objeto", "5", "El valor de 'reverso' no es un objeto: 5."},
        {"campos lista", R"({"campos": []})", "El valor de 'reverso.campos' no es un objeto: []."},
        {"fondo número", R"({"fondo": 3})", "El valor de 'reverso.fondo' no es un texto: 3."},
        {"textos no lista", R"({"textos": "hola"})", "El valor de 'reverso.textos' no es una lista: \"hola\"."},
        {"texto sin texto", R"({"textos": [{"x_mm": 1, "y_mm": 2}]})",
         "Falta la clave 'texto' en 'reverso.textos[0]'."},
        {"texto sin y", R"({"textos": [{"texto": "a", "x_mm": 1}]})",
         "Falta la clave 'y_mm' en 'reverso.textos[0]'."},
        {"línea sin objeto", R"({"lineas": [{"x1_mm": 1, "y1_mm": 1, "x2_mm": 2, "y2_mm": 2}, 7]})",
         "El valor de 'reverso.lineas[1]' no es un objeto: 7."},
        {"grosor cero", R"({"lineas": [{"x1_mm": 1, "y1_mm": 1, "x2_mm": 2, "y2_mm": 2, "grosor_pt": 0}]})",
         "El valor de 'reverso.lineas[0].grosor_pt' debe ser un número mayor que 0: 0."},
    };
    for (const CasoRechazo& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh template for each row, so that only the row's own back can be refused.
        Plantilla plantilla = minima();
        plantilla["reverso"] = Plantilla::parse(c.reverso);
        try {
            cards::leer_plantilla_tarjeta(plantilla);
            // Without this a reading that throws nothing would pass the row unnoticed. It records
            // the failure and lets the later rows run.
            ADD_FAILURE() << "aceptada";
        } catch (const cards::ErrorPlantilla& e) {
            EXPECT_STREQ(e.what(), c.mensaje);
        }
    }
}

struct CasoCampo {
    const char* nombre;
    const char* clave;
    const char* colocacion;
    const char* mensaje;
};

// Fields are read one by one where they are used (the renderer, the
// editor): the back's name their side.
TEST(Reverso, LosCamposDelReversoSeNombranComoTales) {
    // Two ways of naming are expected. A missing key or a placement that is no object is told as
    // "campo 'CALL' del reverso"; a wrong value is told by its path, as
    // 'reverso.campos.CALL.x_mm', followed by the value in JSON form, quotes included.
    const CasoCampo casos[] = {
        {"sin x", "CALL", R"({"y_mm": 2})", "Falta la clave 'x_mm' en el campo 'CALL' del reverso."},
        {"x no número", "CALL", R"({"x_mm": "a", "y_mm": 2})",
         "El valor de 'reverso.campos.CALL.x_mm' no es un número: \"a\"."},
        {"no objeto", "CALL", "3", "La colocación del campo 'CALL' del reverso no es un objeto: 3."},
        {"tamaño", "CALL", R"({"x_mm": 1, "y_mm": 2, "size": "1.5"})",
         "El valor de 'reverso.campos.CALL.size' no es un número entero: \"1.5\"."},
        {"formato", "QSO_DATE", R"({"x_mm": 1, "y_mm": 2, "formato": "AAAA"})",
         "El valor de 'reverso.campos.QSO_DATE.formato' no es un formato de fecha: \"AAAA\" (formatos: "
         "DD/MM/AAAA, AAAA-MM-DD, DD-MMM-AAAA, MM/DD/AAAA, DD.MM.AAAA, AAAAMMDD)."},
        {"formato ajeno", "BAND", R"({"x_mm": 1, "y_mm": 2, "formato": "HH:MM"})",
         "El campo 'BAND' del reverso no admite 'formato': solo las fechas, las horas y MODE."},
    };
    for (const CasoCampo& c : casos) {
        SCOPED_TRACE(c.nombre);
        try {
            // No template is needed: the field's name, its placement, a card height of 90 mm and
            // the side are all that the reader takes.
            cards::leer_campo(c.clave, Plantilla::parse(c.colocacion), 90, Cara::reverso);
            ADD_FAILURE() << "aceptado";
        } catch (const cards::ErrorPlantilla& e) {
            EXPECT_STREQ(e.what(), c.mensaje);
        }
    }
    try {
        cards::leer_campo_qr("QR", Plantilla::parse(R"({"x_mm": 1, "y_mm": 2, "correccion": "Z"})"), 90,
                             Cara::reverso);
        ADD_FAILURE() << "aceptado";
    } catch (const cards::ErrorPlantilla& e) {
        EXPECT_STREQ(e.what(), "El valor de 'reverso.campos.QR.correccion' debe ser L, M, Q o H: \"Z\".");
    }
    // The front's messages are as they were.
    try {
        // Leaving out the side means the front, and the message then carries no "del reverso".
        cards::leer_campo("CALL", Plantilla::parse(R"({"y_mm": 2})"), 90);
        ADD_FAILURE() << "aceptado";
    } catch (const cards::ErrorPlantilla& e) {
        EXPECT_STREQ(e.what(), "Falta la clave 'x_mm' en el campo 'CALL'.");
    }
}

// A code on the back that cannot hold its content stops the job as one on
// the front does, naming its side.
TEST(Reverso, ElCodigoQrDelReversoSeCompruebaConLasTarjetas) {
    Plantilla plantilla = minima();
    plantilla["reverso"] = Plantilla::parse(R"({"campos": {"QR": {"x_mm": 1, "y_mm": 2, "lado_mm": 5}}})");
    const std::vector<cards::Grupo> grupos = {
        {cards::Qso{{"CALL", "EA1ABC"}, {"QSO_DATE", "20240301"}, {"TIME_ON", "1200"}, {"BAND", "20M"},
                    {"MODE", "SSB"}, {"RST_SENT", "59"}}}};
    try {
        cards::comprobar_qr_grupos(plantilla, grupos);
        ADD_FAILURE() << "cabe";
    } catch (const cards::ErrorCabidaQr& e) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The size needed, which follows, is left open. The message names correction M
        // although the template sets none: M is the default.
        EXPECT_EQ(std::string(e.what()).rfind("El contenido del código QR (campo 'QR' del reverso) no cabe en 5 mm "
                                              "con corrección M: la tarjeta de EA1ABC necesita",
                                              0),
                  0u)
            << e.what();
    }
}

// The back's background and font files are files the job reads: no output
// may replace them.
TEST(Reverso, SuFondoYSusFuentesSonEntradasDelTrabajo) {
    Plantilla plantilla = minima();
    plantilla["reverso"] = Plantilla::parse(
        R"({"fondo": "dorso.png", "campos": {"CALL": {"x_mm": 1, "y_mm": 2, "font": "letra.ttf"}}})");
    const fs::path archivo = fs::path("carpeta") / "plantilla.json";
    const auto entradas = cards::entradas_plantilla(plantilla, archivo);
    // The front of the minimal template brings neither a background nor a font, so both entries
    // can come only from the back.
    ASSERT_EQ(entradas.size(), 2u);
    // The relative background comes out as written, while the font is placed in the template's
    // folder: "letra.ttf" becomes carpeta/letra.ttf. The test creates neither file, so the paths
    // alone are checked.
    EXPECT_EQ(entradas[0].ruta, fs::path("dorso.png"));
    EXPECT_EQ(entradas[0].que_es, "el fondo de la plantilla");
    EXPECT_EQ(entradas[1].ruta, fs::path("carpeta") / "letra.ttf");
    EXPECT_EQ(entradas[1].que_es, "una fuente de la plantilla");
    // A back's background that is not there is told like the front's.
    EXPECT_EQ(cards::fondo_no_encontrado(plantilla, archivo), std::optional<std::string>("dorso.png"));
}

}  // namespace
