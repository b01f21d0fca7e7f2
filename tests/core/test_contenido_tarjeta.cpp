// What the card says: formats, decimals, derived values, once per card,
// fitting and multiline, checked on the layout and read back from the PDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dibujo_prueba.h"
#include "ejecutar.h"
#include "entidad/entidades.h"
#include "pdf/escritor_pdf.h"
#include "pdf/fuentes_incrustadas.h"
#include "medidas.h"
#include "pdf_leido.h"
#include "plantilla/modelo_plantilla.h"
#include "plantilla/plantilla.h"
#include "sistema/rutas.h"
#include "plantilla_prueba.h"
#include "sistema/texto.h"
#include "tarjeta/ajuste_texto.h"
#include "tarjeta/formato_valor.h"
#include "tarjeta/valores_tarjeta.h"

namespace {

using cards::Plantilla;
using cards::Qso;
using pruebas::colocacion;
using pruebas::PT_POR_MM;
using pruebas::TOL;

// The three formatters share one rule: a value they cannot read comes back unchanged, so the card
// never loses what the log says.
TEST(FormatoValor, FechasHorasYDecimales) {
    struct Caso {
        const char* entrada;
        const char* formato;
        const char* esperado;
    };
    const Caso fechas[] = {
        {"20250107", "DD/MM/AAAA", "07/01/2025"}, {"20250107", "AAAA-MM-DD", "2025-01-07"},
        {"20250107", "DD-MMM-AAAA", "07-JAN-2025"}, {"20251231", "DD-MMM-AAAA", "31-DEC-2025"},
        {"20250107", "MM/DD/AAAA", "01/07/2025"}, {"20250107", "DD.MM.AAAA", "07.01.2025"},
        {"20250107", "AAAAMMDD", "20250107"},
        // What does not fit the format prints as the log holds it.
        {"20251307", "DD-MMM-AAAA", "20251307"}, {"2025017", "AAAA-MM-DD", "2025017"},
        {"2025-01-07", "DD/MM/AAAA", "2025-01-07"},
        // Decimal digits of any script keep their place.
        {"\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA5\xD9\xA0\xD9\xA1\xD9\xA0\xD9\xA7", "DD-MMM-AAAA",
         "\xD9\xA0\xD9\xA7-JAN-\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA5"},
    };
    // The Arabic-Indic digits take two bytes each in UTF-8, so the formatter has to move whole
    // characters and still read the month as 01 to print JAN.
    for (const Caso& c : fechas) {
        SCOPED_TRACE(std::string(c.entrada) + " " + c.formato);
        EXPECT_EQ(cards::formatear_fecha(c.entrada, c.formato), c.esperado);
    }
    // Shorter formats cut and do not round: 103045 gives 10:30. A value already holding a colon is
    // not plain digits, so 10:30 is left alone even under HHMM.
    const Caso horas[] = {
        {"103045", "HH:MM", "10:30"}, {"103045", "HHMM", "1030"}, {"103045", "HH:MM:SS", "10:30:45"},
        // No seconds in the log: none invented.
        {"1030", "HH:MM:SS", "10:30"}, {"10", "HH:MM", "10"}, {"10:30", "HHMM", "10:30"},
    };
    for (const Caso& c : horas) {
        SCOPED_TRACE(std::string(c.entrada) + " " + c.formato);
        EXPECT_EQ(cards::formatear_hora(c.entrada, c.formato), c.esperado);
    }
    struct CasoDecimal {
        const char* entrada;
        int decimales;
        const char* esperado;
    };
    // Halves round away from zero on the decimal digits as written. As a binary double -2.55 lies
    // slightly nearer zero and would give -2.5, but -2.6 is expected. A carry may lengthen the
    // number (9.999 to 10.00), a result of zero loses its minus sign, surrounding spaces are
    // dropped, and a decimal comma is not read as a number.
    const CasoDecimal decimales[] = {
        {"14.07412", 3, "14.074"}, {"14.0745", 3, "14.075"}, {"14", 2, "14.00"},   {"9.999", 2, "10.00"},
        {"-0.001", 2, "0.00"},     {" 7.5 ", 0, "8"},        {"+3.14159", 4, "3.1416"}, {".5", 0, "1"},
        {"1e1", 1, "10.0"},        {"-2.55", 1, "-2.6"},     {"abc", 2, "abc"},      {"14,074", 1, "14,074"},
    };
    for (const CasoDecimal& c : decimales) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(cards::formatear_decimales(c.entrada, c.decimales), c.esperado);
    }
    // Each zero asks for its slashed form; what cannot draw it shows "Ø".
    std::string ceros = "EA0ABC 100";
    // Works in place, adding the variation selector U+FE00 behind each zero; the zero itself stays
    // in the text.
    cards::tachar_ceros(ceros);
    EXPECT_EQ(ceros, "EA0\uFE00ABC 10\uFE000\uFE00");
    // The literal is split after \x98 because a hex escape takes every hex digit that follows, and
    // A, B and C would be read as part of it.
    EXPECT_EQ(cards::ceros_con_barra_como_o(ceros), "EA\xC3\x98" "ABC 1\xC3\x98\xC3\x98");
}

TEST(ValoresDerivados, BandaPseTnxYNumeroDeTarjeta) {
    // Frequencies are in MHz. The lower edge belongs to the band, as 28 gives 10M, while a
    // frequency outside the bands, an empty value or a word gives an empty string and not an
    // error.
    const std::pair<const char*, const char*> bandas[] = {
        {"14.074", "20M"}, {"7.1", "40M"},    {"144.3", "2M"},   {"432.1", "70CM"}, {"0.1365", "2190M"},
        {"28", "10M"},     {"1296.2", "23CM"}, {"13.0", ""},     {"", ""},          {"catorce", ""},
    };
    for (const auto& [mhz, banda] : bandas) {
        SCOPED_TRACE(mhz);
        EXPECT_EQ(cards::banda_de_frecuencia(mhz), banda);
    }
    EXPECT_EQ(cards::pse_tnx(Qso{{"QSL_RCVD", "Y"}}), "TNX QSL");
    // Case and surrounding spaces do not matter. Only a Y thanks for the card; a missing field
    // asks for one, just as N does.
    EXPECT_EQ(cards::pse_tnx(Qso{{"QSL_RCVD", " y "}}), "TNX QSL");
    EXPECT_EQ(cards::pse_tnx(Qso{{"QSL_RCVD", "N"}}), "PSE QSL");
    EXPECT_EQ(cards::pse_tnx(Qso{{"CALL", "EA1ABC"}}), "PSE QSL");

    const Qso a{{"CALL", "EA1ABC"}}, b{{"CALL", "ea1abc"}}, c{{"CALL", "W1AW"}};
    // Cards are counted, not QSOs: the first group has two QSOs and is one card. Calls are
    // compared without case, so b is the second of three for EA1ABC, while W1AW has its own count.
    EXPECT_EQ(cards::numerar_tarjetas({{a, a}, {b}, {c}, {a}}),
              (std::vector<std::string>{"1/3", "2/3", "1/1", "3/3"}));
}

// A group of QSOs drawn through a template with the new members, read back.
class ContenidoTarjeta : public pruebas::DibujoPrueba {
protected:
    // The labels are turned off so that the page holds nothing but field values, which lets the
    // tests compare its full list of words.
    Plantilla plantilla_con(Plantilla campos, int por_tarjeta = 3) {
        pruebas::FormaTarjeta forma;
        forma.etiquetas = false;
        forma.por_tarjeta = por_tarjeta;
        return pruebas::plantilla_tarjeta(std::move(campos), forma);
    }
    // Takes the placement by value and lays the members over it, so the caller's object is
    // untouched and a repeated key takes the new value.
    static Plantilla con(Plantilla colocacion, const Plantilla& miembros) {
        for (auto it = miembros.begin(); it != miembros.end(); ++it) colocacion[it.key()] = it.value();
        return colocacion;
    }
    // The words printed, in drawing order.
    std::vector<std::string> palabras(std::size_t pagina = 0) {
        std::vector<std::string> r;
        const std::string texto = pruebas::leer_pdf(pdf).paginas.at(pagina).texto_en_orden;
        for (std::size_t i = 0; i < texto.size();) {
            // When no space is left, find returns npos and the minimum turns it into the end of
            // the text. The check below drops the empty pieces that double spaces would leave: "A
            // B" gives A and B.
            const std::size_t fin = std::min(texto.find(' ', i), texto.size());
            if (fin > i) r.push_back(texto.substr(i, fin - i));
            i = fin + 1;
        }
        return r;
    }
};

TEST_F(ContenidoTarjeta, CadaOpcionImprimeLoQuePide) {
    // There is no BAND here, so 20M has to be worked out from the frequency. The second QSO has
    // one, and it prints as written, in lower case.
    const Qso q1{{"CALL", "EA0ABC"}, {"QSO_DATE", "20250107"}, {"TIME_ON", "103045"}, {"FREQ", "14.07412"},
                 {"MODE", "MFSK"},   {"SUBMODE", "FT4"},       {"NAME", "josé"},     {"QSL_RCVD", "Y"}};
    const Qso q2{{"CALL", "EA0ABC"}, {"QSO_DATE", "20250108"}, {"TIME_ON", "1100"}, {"FREQ", "7.0745"},
                 {"BAND", "40m"},    {"MODE", "SSB"},          {"NAME", "josé"}};
    // Only NAME asks for una_vez, yet CALL and TARJETA are also expected once per card, while the
    // remaining fields repeat for each QSO.
    const Plantilla campos{
        {"CALL", con(colocacion(10, 10), {{"cero_tachado", true}})},
        {"NAME", con(colocacion(60, 10), {{"una_vez", true}, {"mayusculas", true}})},
        {"QSO_DATE", con(colocacion(10, 30), {{"formato", "DD-MMM-AAAA"}})},
        {"TIME_ON", con(colocacion(40, 30), {{"formato", "HH:MM:SS"}})},
        {"FREQ", con(colocacion(60, 30), {{"decimales", 3}})},
        {"BAND", colocacion(80, 30)},
        {"MODE", con(colocacion(100, 30), {{"formato", "submodo"}})},
        {"PSE_TNX", colocacion(120, 30)},
        {"TARJETA", colocacion(120, 80)},
    };
    ASSERT_TRUE(generar({{q1, q2}}, plantilla_con(campos)));
    // The second QSO has no SUBMODE, so MODE falls back to SSB, and no QSL_RCVD, so it asks for a
    // card. Its four-digit time prints without seconds although the format has them.
    EXPECT_EQ(palabras(), (std::vector<std::string>{"EA\xC3\x98" "ABC", "JOSÉ", "07-JAN-2025", "10:30:45", "14.074",
                                                    "20M", "FT4", "TNX", "QSL", "1/1", "08-JAN-2025", "11:00",
                                                    "7.075", "40m", "SSB", "PSE", "QSL"}));
}

// A slashed zero is the font's own where it has one (Noto Sans Mono has the
// OpenType feature "zero"), "Ø" where it has none (DejaVu Sans, Helvetica).
TEST_F(ContenidoTarjeta, CeroTachadoConLaFormaDeLaFuenteOConO) {
    const auto mono = cards::archivo_de_fuente("Noto Sans Mono");
#ifdef _WIN32
    // Debian's install script brings it; Windows machines seldom have it.
    if (!mono) GTEST_SKIP() << "Noto Sans Mono no está instalada";
#endif
    // Away from Windows a missing font is a failure and not a skip, so the check of the font's own
    // slashed zero cannot silently drop out there.
    ASSERT_TRUE(mono) << "Noto Sans Mono (fonts-noto-mono) no está instalada";
    const auto cara = cards::pdf::CaraFuente::abrir(mono->ruta, mono->cara);
    ASSERT_TRUE(cara->tiene_cero_con_barra());
    std::vector<cards::pdf::CaraFuente::Glifo> cero, tachado;
    cara->dar_forma(U"0", cero);
    cara->dar_forma(U"0\uFE00", tachado);
    ASSERT_FALSE(tachado.empty());
    // A different glyph number proves that the selector changed the shape and was not merely
    // ignored.
    EXPECT_NE(tachado.front().id, cero.front().id);
    // Only the zeros asked for change.
    cara->dar_forma(U"00\uFE00", tachado);
    // The selector acts only on the zero just before it. This also shows that dar_forma replaces
    // the vector's contents: if it appended, the first entry would still be the slashed glyph of
    // the previous call.
    EXPECT_EQ(tachado[0].id, cero.front().id);
    EXPECT_NE(tachado[1].id, cero.front().id);

    for (const char* fuente : {"Noto Sans Mono", "DejaVu Sans", "Helvetica"}) {
        SCOPED_TRACE(fuente);
        std::u32string sin_glifo;
        cards::OpcionesDibujo op;
        // Collects the characters reported as having no glyph. It must stay empty for the three
        // fonts, so the change to Ø has to happen without the selector or the zero being reported
        // as missing.
        op.sin_glifo = [&](const Qso&, char32_t c) { sin_glifo += c; };
        ASSERT_TRUE(generar({{Qso{{"CALL", "EA0ABC"}}}},
                            plantilla_con({{"CALL", con(colocacion(10, 10, fuente), {{"cero_tachado", true}})}}), op));
        const std::string texto = pruebas::leer_pdf(pdf).paginas.at(0).texto_en_orden;
        const bool con_o = texto.find("\xC3\x98") != std::string::npos;
        // Ø must appear in exactly the fonts without the feature, so the test fails both when the
        // fallback is missing and when it is used needlessly.
        EXPECT_EQ(con_o, std::string(fuente) != "Noto Sans Mono") << texto;
        EXPECT_TRUE(sin_glifo.empty());
    }
}

TEST_F(ContenidoTarjeta, LaEntidadSaleDelIndicativoSiElLogNoLaTrae) {
    const std::filesystem::path datos = std::filesystem::path(VELCARTA_TEST_DATA) / "entidades";
    cards::OpcionesDibujo op;
    // The table is loaded once and shared through the options by the four drawings below.
    op.entidades = std::make_shared<const cards::TablaEntidades>(
        cards::cargar_tabla_entidades(datos / "cty.dat", datos / "cty.csv"));
    const Plantilla campos{{"CALL", colocacion(10, 10)},  {"COUNTRY", colocacion(40, 10)},
                           {"DXCC", colocacion(10, 30)},  {"CONT", colocacion(30, 30)},
                           {"CQZ", colocacion(50, 30)},   {"ITUZ", colocacion(70, 30)}};
    struct Caso {
        Qso qso;
        std::vector<std::string> palabras;
    };
    // A lower-case call is looked up all the same and printed as written. For EA1ABC the log gives
    // COUNTRY and CQZ, and the table fills in 281, EU and 37. The values are split at spaces, so a
    // long country name takes several entries.
    const Caso casos[] = {
        {Qso{{"CALL", "EA8/QB3W"}}, {"EA8/QB3W", "Canary", "Islands", "29", "AF", "33", "36"}},
        {Qso{{"CALL", "w3lpl/5"}}, {"w3lpl/5", "United", "States", "of", "America", "291", "NA", "4", "7"}},
        // The log's own values win; a call the file does not know leaves the rest empty.
        {Qso{{"CALL", "EA1ABC"}, {"COUNTRY", "España"}, {"CQZ", "14"}}, {"EA1ABC", "España", "281", "EU", "14", "37"}},
        {Qso{{"CALL", "W1AW/MM"}}, {"W1AW/MM"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.qso.get("CALL"));
        ASSERT_TRUE(generar({{c.qso}}, plantilla_con(campos), op));
        EXPECT_EQ(palabras(), c.palabras);
    }
}

TEST_F(ContenidoTarjeta, UnTextoLargoMenguaHastaSuMinimoYLuegoSeCorta) {
    // tamano_min is the size at which shrinking has to stop and cutting begins.
    struct Caso {
        const char* nombre;
        const char* valor;
        Plantilla miembros;
        bool cortado;
        double tamano_min;  // what the size may not go below
    };
    // The field starts at 12 points and by default may shrink to 60 % of that, 7.2 points. A
    // size_min replaces this limit, so at 11 points 26 letters are already too many for 30 mm,
    // about 85 points.
    const Caso casos[] = {
        {"cabe: como está", "EA1ABC", {{"ancho_max_mm", 40}}, false, 12},
        {"mengua", "ABCDEFGHIJKLMNOP", {{"ancho_max_mm", 30}}, false, 12 * 0.6},
        {"se corta al 60 %", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOP", {{"ancho_max_mm", 30}}, true, 12 * 0.6},
        {"se corta en size_min", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", {{"ancho_max_mm", 30}, {"size_min", 11}}, true, 11},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Plantilla colocado = colocacion(10, 20, "Helvetica", 12);
        for (auto it = c.miembros.begin(); it != c.miembros.end(); ++it) colocado[it.key()] = it.value();
        ASSERT_TRUE(generar({{Qso{{"QTH", c.valor}}}}, plantilla_con({{"QTH", colocado}})));
        const auto leido = pruebas::leer_pdf(pdf);
        ASSERT_EQ(leido.paginas.at(0).textos.size(), 1u);
        const pruebas::TextoLeido& t = leido.paginas[0].textos[0];
        const double ancho_max = c.miembros["ancho_max_mm"].get<double>() * PT_POR_MM;
        EXPECT_LE(t.ancho, ancho_max + TOL);
        EXPECT_GE(t.tamano, c.tamano_min - TOL);
        EXPECT_LE(t.tamano, 12);
        const std::string puntos(cards::PUNTOS_CORTE);
        // The strict comparison asks for at least one character of the value before the cut mark,
        // and it keeps the subtraction from going below zero.
        const bool termina_en_puntos = t.texto.size() > puntos.size() &&
                                       t.texto.compare(t.texto.size() - puntos.size(), puntos.size(), puntos) == 0;
        EXPECT_EQ(termina_en_puntos, c.cortado) << t.texto;
        if (c.cortado) {
            // A cut is allowed only once shrinking is exhausted, so a cut text stands exactly at
            // its minimum size.
            EXPECT_DOUBLE_EQ(t.tamano, c.tamano_min);
            // With a start position of 0, rfind works as a prefix test: what remains without the
            // cut mark must be the beginning of the value.
            EXPECT_EQ(std::string(c.valor).rfind(t.texto.substr(0, t.texto.size() - puntos.size()), 0), 0u);
            // As much of the value as fits: one character more would not.
            EXPECT_GT(t.ancho, ancho_max * 0.9);
        } else {
            EXPECT_EQ(t.texto, c.valor);
        }
    }
}

TEST_F(ContenidoTarjeta, MultilineaBajaDesdeLaLineaBaseYEnvuelveEnLosEspacios) {
    // The address mixes both kinds of line ending. CRLF must count as one break: as two, Madrid
    // would fall 10 mm below the first line and not 5.
    const Qso q{{"CALL", "EA1ABC"}, {"ADDRESS", "Calle Mayor 1\r\n28001 Madrid\nSpain"}};
    // Lines 5 mm apart, downwards from the baseline at 20 mm.
    ASSERT_TRUE(generar(
        {{q}}, plantilla_con({{"ADDRESS", con(colocacion(10, 20), {{"multilinea", true}, {"interlineado_mm", 5}})}})));
    auto leido = pruebas::leer_pdf(pdf);
    // The template measures down from the top of the card and the PDF up from the bottom, so each
    // expected height is the 90 mm of the card minus the distance.
    const double alto = 90 * PT_POR_MM;
    EXPECT_NEAR(pruebas::uno(leido.paginas[0], "Calle").y, alto - 20 * PT_POR_MM, TOL);
    EXPECT_NEAR(pruebas::uno(leido.paginas[0], "Madrid").y, alto - 25 * PT_POR_MM, TOL);
    EXPECT_NEAR(pruebas::uno(leido.paginas[0], "Spain").y, alto - 30 * PT_POR_MM, TOL);

    // Within 20 mm the first line wraps at a space; every line fits; the
    // spacing defaults to 1.2 times the size.
    ASSERT_TRUE(generar({{q}}, plantilla_con({{"ADDRESS", con(colocacion(10, 20), {{"multilinea", true},
                                                                                   {"ancho_max_mm", 20}})}})));
    leido = pruebas::leer_pdf(pdf);
    const double base = alto - 20 * PT_POR_MM;
    EXPECT_NEAR(pruebas::uno(leido.paginas[0], "Calle").y, base, TOL);
    // Lines made by wrapping and lines from the address share the same step, 12 points here. The
    // first two address lines both wrap, so three lines become five.
    EXPECT_NEAR(pruebas::uno(leido.paginas[0], "1").y, base - 12, TOL);
    EXPECT_NEAR(pruebas::uno(leido.paginas[0], "28001").y, base - 24, TOL);
    EXPECT_NEAR(pruebas::uno(leido.paginas[0], "Madrid").y, base - 36, TOL);
    EXPECT_NEAR(pruebas::uno(leido.paginas[0], "Spain").y, base - 48, TOL);
    // The limit is a width counted from the field's own left edge at 10 mm, so the right edge may
    // reach 30 mm.
    for (const auto& t : leido.paginas[0].textos) EXPECT_LE(t.x + t.ancho, (10 + 20) * PT_POR_MM + TOL) << t.texto;

    // Without multilinea the value stays on one line, as before.
    std::vector<cards::LineaAjustada> lineas;
    cards::CampoDiseno c;
    c.tamano = 10;
    // The line ending stays inside the text: without multilinea nothing splits the value or cleans
    // it.
    cards::ajustar_lineas("a\r\nb", c, nullptr, lineas);
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(lineas[0].texto, "a\r\nb");
}

// TARJETA counts a call's cards over the whole job, also when each card is
// a PDF of its own.
TEST(ContenidoTarjetaCli, TarjetaCuentaLasDelIndicativoEnTodoElTrabajo) {
    pruebas::CarpetaTemporal tmp;
    const auto u8 = [](const std::filesystem::path& p) { return cards::ruta_a_utf8(p); };
    std::string adif = "<ADIF_VER:5>3.1.0<EOH>\n";
    // Three QSOs with EA1ABC at two per card make two cards, and W1AW sits between them in the
    // log. ADIF lengths count bytes, which is what strlen gives.
    for (const char* llamada : {"EA1ABC", "W1AW", "EA1ABC", "EA1ABC"})
        adif += "<CALL:" + std::to_string(std::strlen(llamada)) + ">" + llamada +
                "<QSO_DATE:8>20250101<TIME_ON:4>1200<BAND:3>20M<MODE:3>SSB<EOR>\n";
    const auto log = tmp / "log.adi";
    pruebas::escribir_archivo(log, adif);
    const auto json = tmp / "plantilla.json";
    pruebas::FormaTarjeta forma;
    forma.por_tarjeta = 2;
    forma.etiquetas = false;
    cards::escribir_plantilla(
        json, pruebas::plantilla_tarjeta({{"CALL", colocacion(10, 10)}, {"TARJETA", colocacion(100, 10)}}, forma));
    const auto carpeta = tmp / "tarjetas";
    // Runs the real command-line program, so the numbering is checked across separate files and
    // not inside a single drawing call.
    const pruebas::Ejecucion r = pruebas::ejecutar(VELCARTA_CLI, {u8(log), u8(json), "--por-qsl", u8(carpeta)});
    // Checked before the exit status, which means something only if the program ended by itself.
    ASSERT_TRUE(r.termino);
    ASSERT_EQ(r.estado, 0) << r.errores;
    std::vector<std::string> vistos;
    for (const auto& entrada : std::filesystem::directory_iterator(carpeta))
        vistos.push_back(pruebas::leer_pdf(entrada.path()).paginas.at(0).texto_en_orden);
    // A directory is listed in no fixed order, so the texts are sorted before they are compared.
    std::sort(vistos.begin(), vistos.end());
    EXPECT_EQ(vistos, (std::vector<std::string>{"EA1ABC 1/2", "EA1ABC 2/2", "W1AW 1/1"}));
}

TEST(OpcionesCampo, ValoresQueNoSirvenNombranLaClave) {
    // Each message must name the full path of the key and show the rejected value as JSON, with
    // quotes around text and none around numbers.
    const std::pair<Plantilla, const char*> casos[] = {
        {{{"formato", "YYYY"}},
         "El valor de 'campos.QSO_DATE.formato' no es un formato de fecha: \"YYYY\" (formatos: DD/MM/AAAA, "
         "AAAA-MM-DD, DD-MMM-AAAA, MM/DD/AAAA, DD.MM.AAAA, AAAAMMDD)."},
        {{{"decimales", 12}}, "El valor de 'campos.QSO_DATE.decimales' debe ser un número entero de 0 a 9: 12."},
        {{{"ancho_max_mm", 0}}, "El valor de 'campos.QSO_DATE.ancho_max_mm' debe ser un número mayor que 0: 0."},
        {{{"interlineado_mm", "x"}}, "El valor de 'campos.QSO_DATE.interlineado_mm' no es un número: \"x\"."},
    };
    for (const auto& [miembros, mensaje] : casos) {
        SCOPED_TRACE(mensaje);
        Plantilla colocado = colocacion(10, 10);
        for (auto it = miembros.begin(); it != miembros.end(); ++it) colocado[it.key()] = it.value();
        try {
            cards::leer_campo("QSO_DATE", colocado, 90);
            // Reached only if leer_campo accepts the value. It records a failure without throwing,
            // so the catch below cannot hide it.
            ADD_FAILURE() << "aceptado";
        } catch (const cards::ErrorPlantilla& e) {
            // Both sides are C strings, so the contents have to be compared; EXPECT_EQ would
            // compare the pointers.
            EXPECT_STREQ(e.what(), mensaje);
        }
    }
    try {
        // HH:MM is a good format in itself, so the refusal must come from the field. The name
        // appears in the message in lower case, as the template wrote it.
        cards::leer_campo("call", [] {
            Plantilla p = colocacion(10, 10);
            p["formato"] = "HH:MM";
            return p;
        }(), 90);
        ADD_FAILURE() << "aceptado";
    } catch (const cards::ErrorPlantilla& e) {
        EXPECT_STREQ(e.what(), "El campo 'call' no admite 'formato': solo las fechas, las horas y MODE.");
    }
}

}  // namespace
