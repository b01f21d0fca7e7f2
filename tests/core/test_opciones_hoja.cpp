// The batch command's sheet options: sets of arguments accepted and refused,
// with the exact message a refusal shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opciones_hoja.h"

namespace {

using cards::ErrorUso;
using Args = std::vector<std::string>;

// Plain arguments without sheet options. They serve both as the start of most cases and as the
// resto expected once the sheet options have been taken out.
const Args BASE = {"log.adi", "plantilla.json", "-o", "tarjetas.pdf"};

// Appends the sheet options to a copy, so BASE stays fit for comparing with resto afterwards.
Args con(Args extra) {
    Args a = BASE;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

// Without sheet options there is no choice of sheet at all, rather than a choice filled with
// defaults, and the arguments come back unchanged.
TEST(OpcionesHoja, SinOpcionesDeHojaTodoSigueIgual) {
    const auto r = cards::leer_opciones_hoja(BASE);
    EXPECT_FALSE(r.eleccion.has_value());
    EXPECT_FALSE(r.listar_etiquetas);
    EXPECT_FALSE(r.prueba_calibracion.has_value());
    EXPECT_EQ(r.resto, BASE);
    // --por-qsl is left in resto for another reader. It is refused here only when a sheet option
    // comes with it, as the cases in Rechazadas show.
    const Args por_qsl = {"log.adi", "p.json", "--por-qsl", "tarjetas"};
    EXPECT_EQ(cards::leer_opciones_hoja(por_qsl).resto, por_qsl);
}

// Compares the whole EleccionImpresion, so a case also fails when an option changes a field it
// should leave alone.
TEST(OpcionesHoja, Aceptadas) {
    struct Caso {
        const char* nombre;
        Args args;
        cards::EleccionImpresion esperada;
    };
    // Starts from a default choice with en_hoja set and applies the case's own changes. Fields
    // that a case doesn't mention are therefore expected to keep their defaults. The parameter is
    // auto because each case passes a lambda of its own type.
    auto eleccion = [](auto cambiar) {
        cards::EleccionImpresion e;
        e.en_hoja = true;
        cambiar(e);
        return e;
    };
    using cards::Marcas;
    using cards::Orientacion;
    // The comma is both decimal mark and separator, so pairs depend on how many there are.
    // "101,99" is 101 and 99, not 101.99; "1,5,-0,5" splits in the middle into 1.5 and -0.5; with
    // a semicolon, as in "99,5;100,2", the commas are decimal. When just one of --desplazamiento
    // and --escala is given, the other takes its neutral value: 0 mm or 100 %.
    const Caso casos[] = {
        {"papel solo", con({"--hoja", "A4"}), eleccion([](auto& e) { e.papel = "A4"; })},
        {"todo con papel",
         con({"--hoja", "Letter", "--orientacion", "horizontal", "--margen", "6,5", "--separacion", "2.5",
              "--empezar-en", "3", "--marcas-corte", "--calibracion", "Mi láser"}),
         eleccion([](auto& e) {
             e.papel = "Letter";
             e.orientacion = Orientacion::horizontal;
             e.margen_mm = 6.5;
             e.separacion_mm = 2.5;
             e.empezar_en = 3;
             e.marcas = Marcas::corte;
             e.calibracion = "Mi láser";
         })},
        {"medida escrita y contornos", con({"--contornos", "--hoja", "215,9x279,4", "--orientacion", "auto"}),
         eleccion([](auto& e) {
             // The paper is kept as typed, decimal commas included. The case also passes
             // --orientacion auto and expects no change to the orientation, so auto has to equal
             // the default.
             e.papel = "215,9x279,4";
             e.marcas = Marcas::contornos;
         })},
        {"etiquetas y calibración a mano",
         con({"--etiquetas", "L7163", "--empezar-en", "5", "--desplazamiento", "0.5,-1", "--escala", "99,5;100,2"}),
         eleccion([](auto& e) {
             e.etiquetas = "L7163";
             e.empezar_en = 5;
             e.calibracion_propia = cards::Calibracion{"", 0.5, -1, 99.5, 100.2};
         })},
        {"desplazamiento con comas", con({"--hoja", "A5", "--desplazamiento", "1,5,-0,5"}),
         eleccion([](auto& e) {
             e.papel = "A5";
             e.calibracion_propia = cards::Calibracion{"", 1.5, -0.5, 100, 100};
         })},
        {"escala sola", con({"--hoja", "A5", "--escala", "101,99"}), eleccion([](auto& e) {
             e.papel = "A5";
             e.calibracion_propia = cards::Calibracion{"", 0, 0, 101, 99};
         })},
        {"dúplex por el borde corto", con({"--hoja", "A4", "--duplex", "corto"}), eleccion([](auto& e) {
             e.papel = "A4";
             e.duplex = cards::Duplex::borde_corto;
         })},
        {"dúplex por el borde largo", con({"--etiquetas", "3474", "--duplex", "largo"}), eleccion([](auto& e) {
             e.etiquetas = "3474";
             e.duplex = cards::Duplex::borde_largo;
         })},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto r = cards::leer_opciones_hoja(c.args);
        // Stops the test here if there is no choice, because the next line dereferences it.
        ASSERT_TRUE(r.eleccion.has_value());
        EXPECT_EQ(*r.eleccion, c.esperada);
        // The order of options doesn't matter to resto: what remains has to be BASE exactly, with
        // no option or value left behind.
        EXPECT_EQ(r.resto, BASE);
    }
}

TEST(OpcionesHoja, ListaYHojaDePrueba) {
    // The word "lista" after --etiquetas asks for the list instead of naming a label sheet, so no
    // choice of sheet is made and no other argument is needed.
    const auto lista = cards::leer_opciones_hoja({"--etiquetas", "lista"});
    EXPECT_TRUE(lista.listar_etiquetas);
    EXPECT_FALSE(lista.eleccion.has_value());
    EXPECT_TRUE(lista.resto.empty());

    // The test sheet needs a paper and nothing else.
    const auto prueba = cards::leer_opciones_hoja({"--prueba-calibracion", "prueba.pdf", "--hoja", "Carta"});
    // Comparing the optional directly is fine without a check first: an empty one is simply
    // unequal to the text.
    EXPECT_EQ(prueba.prueba_calibracion, "prueba.pdf");
    ASSERT_TRUE(prueba.eleccion.has_value());
    EXPECT_EQ(prueba.eleccion->papel, "Carta");
    EXPECT_TRUE(prueba.resto.empty());
    // A label sheet fixes the paper as well, so it meets the test sheet's need just as --hoja
    // does.
    EXPECT_EQ(cards::leer_opciones_hoja({"--etiquetas", "3474", "--prueba-calibracion", "p.pdf"})
                  .prueba_calibracion,
              "p.pdf");
    // With --duplex the test sheet has its back page too.
    EXPECT_FALSE(prueba.duplex);
    // duplex is reported beside the choice, so whoever makes the test sheet can ask for it
    // directly.
    EXPECT_TRUE(cards::leer_opciones_hoja({"--prueba-calibracion", "p.pdf", "--hoja", "A4", "--duplex", "largo"})
                    .duplex);
}

TEST(OpcionesHoja, Rechazadas) {
    // Some cases fix which message wins when several could apply. --margen with --por-qsl and no
    // sheet gets the --por-qsl message, not the one about the missing sheet. "--etiquetas lista"
    // doesn't count as a sheet, so --margen is refused beside it. "1,5,2" could be 1.5 and 2 or 1
    // and 5.2, so it is refused instead of guessed. "10,100" is readable as a pair and fails
    // later, because 10 is below the limit of 50 %.
    const std::pair<Args, std::string> casos[] = {
        // Sheet options without a sheet.
        {con({"--margen", "5"}), "--margen necesita --hoja o --etiquetas"},
        {con({"--orientacion", "vertical"}), "--orientacion necesita --hoja o --etiquetas"},
        {con({"--separacion", "1"}), "--separacion necesita --hoja o --etiquetas"},
        {con({"--empezar-en", "2"}), "--empezar-en necesita --hoja o --etiquetas"},
        {con({"--marcas-corte"}), "--marcas-corte necesita --hoja o --etiquetas"},
        {con({"--contornos"}), "--contornos necesita --hoja o --etiquetas"},
        {con({"--calibracion", "X"}), "--calibracion necesita --hoja o --etiquetas"},
        {con({"--desplazamiento", "1,1"}), "--desplazamiento necesita --hoja o --etiquetas"},
        {con({"--escala", "100,100"}), "--escala necesita --hoja o --etiquetas"},
        {con({"--duplex", "largo"}), "--duplex necesita --hoja o --etiquetas"},
        {{"--prueba-calibracion", "p.pdf"}, "--prueba-calibracion necesita --hoja o --etiquetas"},
        {con({"--etiquetas", "lista", "--margen", "5"}), "--margen necesita --hoja o --etiquetas"},
        // Any of them with one PDF per card.
        {{"l.adi", "p.json", "--por-qsl", "d", "--hoja", "A4"},
         "--hoja no va con --por-qsl: con --por-qsl cada tarjeta es un PDF de su tamaño"},
        {{"l.adi", "p.json", "--etiquetas", "3474", "--por-qsl", "d"},
         "--etiquetas no va con --por-qsl: con --por-qsl cada tarjeta es un PDF de su tamaño"},
        {{"l.adi", "p.json", "--por-qsl", "d", "--margen", "3"},
         "--margen no va con --por-qsl: con --por-qsl cada tarjeta es un PDF de su tamaño"},
        // Options that contradict each other.
        {con({"--hoja", "A4", "--etiquetas", "3474"}), "--hoja no va con --etiquetas: las etiquetas ya fijan el papel"},
        {con({"--etiquetas", "3474", "--margen", "3"}), "--margen no va con --etiquetas: las etiquetas fijan la rejilla"},
        {con({"--etiquetas", "3474", "--orientacion", "vertical"}),
         "--orientacion no va con --etiquetas: las etiquetas fijan la rejilla"},
        {con({"--hoja", "A4", "--marcas-corte", "--contornos"}), "--marcas-corte y --contornos no van juntas: elija una"},
        {con({"--hoja", "A4", "--calibracion", "X", "--escala", "99,99"}),
         "--calibracion no va con --desplazamiento ni --escala"},
        {con({"--hoja", "A4", "--hoja", "A5"}), "--hoja aparece dos veces"},
        // Values that cannot be read or make no sense.
        {con({"--hoja"}), "falta el valor de --hoja"},
        {con({"--hoja", ""}), "el valor de --hoja no puede estar vacío"},
        {con({"--hoja", "B5"}),
         "Papel desconocido: «B5». Use A4, A5, Carta, Letter, Legal o ANCHOxALTO en mm (por ejemplo 210x297)."},
        {con({"--hoja", "A4", "--orientacion", "apaisada"}), "--orientacion espera auto, vertical u horizontal: «apaisada»"},
        {con({"--hoja", "A4", "--duplex", "ancho"}), "--duplex espera largo o corto: «ancho»"},
        {{"l.adi", "p.json", "--por-qsl", "d", "--duplex", "corto"},
         "--duplex no va con --por-qsl: con --por-qsl cada tarjeta es un PDF de su tamaño"},
        {con({"--hoja", "A4", "--margen", "5mm"}), "--margen espera un número en mm: «5mm»"},
        {con({"--hoja", "A4", "--margen", "-2"}), "El margen (-2 mm) debe estar entre 0 y 100 mm."},
        {con({"--hoja", "A4", "--separacion", "500"}), "La separación (500 mm) debe estar entre 0 y 100 mm."},
        {con({"--hoja", "A4", "--empezar-en", "0"}), "--empezar-en espera una posición desde 1 o siguiente: «0»"},
        {con({"--hoja", "A4", "--empezar-en", "2,5"}), "--empezar-en espera una posición desde 1 o siguiente: «2,5»"},
        {con({"--hoja", "A4", "--empezar-en", "99999999999"}), "--empezar-en espera una posición desde 1 o siguiente: «99999999999»"},
        {con({"--hoja", "A4", "--desplazamiento", "1,5,2"}),
         "--desplazamiento espera dos números, DX,DY en mm: «1,5,2»"},
        {con({"--hoja", "A4", "--escala", "99"}), "--escala espera dos números, SX,SY en %: «99»"},
        {con({"--hoja", "A4", "--escala", "10,100"}),
         "La calibración escala al 10 %: la escala debe estar entre 50 y 200 %."},
        {con({"--hoja", "A4", "--desplazamiento", "0,80"}),
         "La calibración desplaza 80 mm: el desplazamiento debe estar entre −50 y 50 mm."},
        // A number refused is given back as typed, not as a double prints it;
        // the limits and the other values keep their own spelling.
        {con({"--hoja", "A4", "--margen", "1e308"}), "El margen (1e308 mm) debe estar entre 0 y 100 mm."},
        {con({"--hoja", "A4", "--margen", "5.0", "--separacion", "150.00"}),
         "La separación (150.00 mm) debe estar entre 0 y 100 mm."},
        {con({"--hoja", "A4", "--desplazamiento", "0.0;1e30"}),
         "La calibración desplaza 1e30 mm: el desplazamiento debe estar entre −50 y 50 mm."},
        {con({"--hoja", "A4", "--escala", "50.0;1E308"}),
         "La calibración escala al 1E308 %: la escala debe estar entre 50 y 200 %."},
    };
    for (const auto& [args, mensaje] : casos) {
        // The expected message names the case in a failure, since the table has no separate
        // titles.
        SCOPED_TRACE(mensaje);
        try {
            cards::leer_opciones_hoja(args);
            // Reached when the arguments were accepted. The failure is non-fatal, so the loop goes
            // on with the remaining cases.
            ADD_FAILURE() << "aceptadas";
        } catch (const ErrorUso& e) {
            // The match is exact, down to the quotes and the final full stop, because this text is
            // what the user reads. An exception of another type isn't caught here and would end
            // the test before the cases that follow.
            EXPECT_EQ(e.what(), mensaje);
        }
    }
}

// The list is written by hand, so a new sheet option has to be added here before its absence from
// the help can be noticed.
TEST(OpcionesHoja, LaAyudaNombraCadaOpcion) {
    const std::string ayuda = cards::AYUDA_HOJA;
    // Some entries include the value, such as "--etiquetas NOMBRE" and "--etiquetas lista", so
    // that both uses of one option have to be explained; the bare name would be found with either.
    for (const char* o : {"--hoja", "--orientacion", "--margen", "--separacion", "--etiquetas NOMBRE",
                          "--etiquetas lista", "--empezar-en", "--marcas-corte", "--contornos",
                          "--calibracion", "--desplazamiento", "--escala", "--duplex largo|corto", "--prueba-calibracion"})
        EXPECT_NE(ayuda.find(o), std::string::npos) << o;
}

}  // namespace
