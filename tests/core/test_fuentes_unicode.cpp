// Fonts from files: installed families and font files embedded as subsets,
// shaped text, and fallback fonts for what the chosen font cannot show. Read
// back with poppler.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-font.h>

#include "adif/lector_adif.h"
#include "carpeta_temporal.h"
#include "dibujo_prueba.h"
#include "medidas.h"
#include "mensajes_vistos.h"
#include "ejecutar.h"
#include "pdf/escritor_pdf.h"
#include "pdf/fuentes_sistema.h"
#include "pdf_leido.h"
#include "plantilla_prueba.h"
#include "sistema/texto.h"
#include "tarjeta/dibujo_tarjetas.h"

namespace {

using cards::Grupo;
using cards::Plantilla;
using cards::Qso;
using pruebas::CarpetaTemporal;
using pruebas::MensajesVistos;
using ::testing::HasSubstr;

using pruebas::TOL;

constexpr double ALTO_MM = 90;

// One QSO a card, labels (when printed) to the left.
Plantilla archivo_plantilla(Plantilla campos, bool etiquetas = false) {
    return pruebas::plantilla_tarjeta(std::move(campos), {.nombre = "Nombres",
                                                          .alto_mm = ALTO_MM,
                                                          .etiquetas = etiquetas,
                                                          .posicion = "izquierda",
                                                          .por_tarjeta = 1});
}

// The names here print at 12 points unless a case says otherwise.
Plantilla colocacion(double x, double y, const std::string& fuente, int tamano = 12) {
    return pruebas::colocacion(x, y, fuente, tamano);
}

std::string nfkc(const std::string& s) {
    return QString::fromStdString(s).normalized(QString::NormalizationForm_KC).toStdString();
}

std::string al_reves(const std::string& s) {
    std::u32string u = cards::a_utf32(s);
    std::reverse(u.begin(), u.end());
    return cards::a_utf8(u);
}

std::vector<std::string> palabras(const std::string& s) {
    std::vector<std::string> r;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto fin = s.find(' ', i);
        r.push_back(s.substr(i, fin - i));
        if (fin == std::string::npos) break;
        i = fin + 1;
    }
    return r;
}

struct FuenteLeida {
    std::string nombre;
    bool incrustada = false;
    bool subconjunto = false;
};

std::vector<FuenteLeida> fuentes_de(const std::filesystem::path& pdf) {
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(pdf.string()));
    std::vector<FuenteLeida> r;
    if (!doc) return r;
    for (const auto& f : doc->fonts()) r.push_back({f.name(), f.is_embedded(), f.is_subset()});
    return r;
}

bool con_etiqueta_de_subconjunto(const std::string& nombre) {
    if (nombre.size() < 8 || nombre[6] != '+') return false;
    return std::all_of(nombre.begin(), nombre.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
}

class Fuentes : public pruebas::DibujoPrueba {};

// Every name of the log prints and reads back as itself, where the field
// puts it, in an embedded font (NAME) and through the fallback fonts from a
// standard one (QTH); the document passes qpdf's check and each embedded font
// is a subset.
TEST_F(Fuentes, NamesInTenScriptsPrintAndReadBack) {
    const auto qsos = cards::leer_adif(pruebas::dato("adif/nombres-del-mundo.adi"));
    ASSERT_EQ(qsos.size(), 10u);
    std::vector<Grupo> grupos;
    for (const auto& q : qsos) grupos.push_back({q});
    const Plantilla plantilla =
        archivo_plantilla(Plantilla{{"NAME", colocacion(10, 20, "DejaVu Sans")}, {"QTH", colocacion(10, 40, "Helvetica")}});
    std::vector<char32_t> sin_glifo;
    cards::OpcionesDibujo op;
    op.sin_glifo = [&](const Qso&, char32_t c) { sin_glifo.push_back(c); };
    ASSERT_TRUE(generar(grupos, plantilla, op));
    EXPECT_EQ(mensajes.cuantos(), 0u);
    EXPECT_TRUE(sin_glifo.empty());

    const auto leido = pruebas::leer_pdf(pdf);
    ASSERT_EQ(leido.paginas.size(), qsos.size());
    for (std::size_t i = 0; i < qsos.size(); ++i) {
        const auto& pagina = leido.paginas[i];
        for (const char* campo : {"NAME", "QTH"}) {
            const std::string valor = nfkc(std::string(qsos[i].get(campo)));
            SCOPED_TRACE(valor);
            // Right-to-left words may come back in visual order.
            for (const auto& palabra : palabras(valor)) {
                const bool hallada = std::any_of(pagina.textos.begin(), pagina.textos.end(), [&](const auto& t) {
                    const std::string leida = nfkc(t.texto);
                    return leida == palabra || leida == al_reves(palabra);
                });
                EXPECT_TRUE(hallada) << palabra << " en «" << pagina.texto_en_orden << "»";
            }
        }
        // The leftmost word of each field starts at the field's x.
        for (const double y_mm : {20.0, 40.0}) {
            double izquierda = 1e9;
            for (const auto& t : pagina.textos)
                if (std::abs(t.y - (ALTO_MM - y_mm) * 72 / 25.4) < 3) izquierda = std::min(izquierda, t.x);
            EXPECT_NEAR(izquierda, cards::mm_a_pt(10), TOL) << "y " << y_mm;
        }
    }

    const auto fuentes = fuentes_de(pdf);
    bool dejavu = false, cjk = false;
    for (const auto& f : fuentes) {
        if (f.nombre == "Helvetica") continue;
        EXPECT_TRUE(f.incrustada) << f.nombre;
        EXPECT_TRUE(f.subconjunto) << f.nombre;
        EXPECT_TRUE(con_etiqueta_de_subconjunto(f.nombre)) << f.nombre;
        dejavu = dejavu || f.nombre.ends_with("+DejaVuSans");
        cjk = cjk || f.nombre.find("CJK") != std::string::npos;
    }
    EXPECT_TRUE(dejavu);
    EXPECT_TRUE(cjk);

    const auto r = pruebas::ejecutar("qpdf", {"--check", pdf.string()});
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
    EXPECT_EQ(r.errores, "");
}

// A standard-font text stays in its font for what Windows-1252 holds; only
// the other characters go to a fallback font. Widths are measured with the
// fonts drawn: the value's, and the label's on the left, which ends its gap
// (2 mm) before the value.
TEST_F(Fuentes, WidthsAreMeasuredWithTheFontsDrawn) {
    const auto ancho = [](const char* t, const char* f) { return cards::ancho_texto_pdf(t, f, 12); };
    EXPECT_NEAR(ancho("Łódź", "Helvetica"),
                ancho("Ł", "DejaVu Sans") + ancho("ód", "Helvetica") + ancho("ź", "DejaVu Sans"), 1e-9);
    for (const char* fuente : {"Helvetica", "DejaVu Sans"}) {
        SCOPED_TRACE(fuente);
        const Qso qso{{"CALL", "SP9ABC"}, {"NAME", "Łódź"}};
        ASSERT_TRUE(generar({{qso}}, archivo_plantilla(Plantilla{{"NAME", colocacion(50, 20, fuente)}}, true)));
        const auto leido = pruebas::leer_pdf(pdf);
        ASSERT_EQ(leido.paginas.size(), 1u);
        EXPECT_EQ(nfkc(leido.paginas[0].texto_en_orden), "Nombre: Łódź");
        int vistos = 0;
        for (const auto& t : leido.paginas[0].textos) {
            if (t.texto == "Łódź") {
                EXPECT_NEAR(t.x, cards::mm_a_pt(50), TOL);
                EXPECT_NEAR(t.ancho, cards::ancho_texto_pdf("Łódź", fuente, 12), TOL);
                ++vistos;
            } else if (t.texto == "Nombre:") {
                EXPECT_NEAR(t.x + t.ancho, cards::mm_a_pt(50) - cards::mm_a_pt(2), TOL);
                ++vistos;
            }
        }
        EXPECT_EQ(vistos, 2);
        const auto fuentes = fuentes_de(pdf);
        const bool helvetica =
            std::any_of(fuentes.begin(), fuentes.end(), [](const auto& f) { return f.nombre == "Helvetica"; });
        EXPECT_EQ(helvetica, std::string(fuente) == "Helvetica");
        EXPECT_TRUE(std::any_of(fuentes.begin(), fuentes.end(),
                                [](const auto& f) { return f.nombre.ends_with("+DejaVuSans") && f.incrustada; }));
    }
}

// An embedded font draws shaped text: the Arabic name joins (its letters
// take their joined forms, whose widths differ from the isolated ones side
// by side) and the measured width is what poppler reads.
TEST_F(Fuentes, ArabicJoinsAndMeasuresAsDrawn) {
    const std::string nombre = "محمد";
    double aislados = 0;
    for (char32_t c : cards::a_utf32(nombre)) aislados += cards::ancho_texto_pdf(cards::a_utf8(std::u32string(1, c)), "DejaVu Sans", 20);
    const double unido = cards::ancho_texto_pdf(nombre, "DejaVu Sans", 20);
    EXPECT_GT(std::abs(unido - aislados), 0.5);
    ASSERT_TRUE(generar({{Qso{{"NAME", nombre}}}}, archivo_plantilla(Plantilla{{"NAME", colocacion(10, 20, "DejaVu Sans", 20)}})));
    const auto leido = pruebas::leer_pdf(pdf);
    ASSERT_EQ(leido.paginas.size(), 1u);
    ASSERT_EQ(leido.paginas[0].textos.size(), 1u);
    const auto& t = leido.paginas[0].textos[0];
    EXPECT_TRUE(t.texto == nombre || t.texto == al_reves(nombre)) << t.texto;
    EXPECT_NEAR(t.x, cards::mm_a_pt(10), TOL);
    EXPECT_NEAR(t.ancho, unido, TOL);
}

// Installed fonts by family and style, case ignored; never another family.
TEST(FuentesInstaladas, FamilyAndStyleMustMatch) {
    struct Caso {
        const char* nombre;
        const char* archivo;  // empty: nothing found
    };
    const Caso casos[] = {
        {"DejaVu Sans", "DejaVuSans.ttf"},
        {"dejavu sans bold", "DejaVuSans-Bold.ttf"},
        {"DejaVu Serif Italic", "DejaVuSerif-Italic.ttf"},
        {"DejaVu Sans Bold Oblique", "DejaVuSans-BoldOblique.ttf"},
        {"DejaVu", ""},
        {"Helvetica", ""},
        {"Una Fuente Que No Existe", ""},
        {"DejaVu Sans Negrita", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto f = cards::pdf::buscar_fuente_instalada(c.nombre);
        if (*c.archivo == '\0') {
            EXPECT_FALSE(f.has_value()) << f->ruta;
        } else {
            ASSERT_TRUE(f.has_value());
            EXPECT_EQ(f->ruta.filename(), c.archivo);
        }
    }
    // A collection: the face index of the family inside it.
    const auto cjk = cards::pdf::buscar_fuente_instalada("Noto Sans CJK JP");
    ASSERT_TRUE(cjk.has_value());
    EXPECT_EQ(cjk->ruta.extension(), ".ttc");
    const auto familias = cards::familias_instaladas();
    EXPECT_TRUE(std::is_sorted(familias.begin(), familias.end()));
    for (const char* f : {"DejaVu Sans", "DejaVu Serif", "Noto Sans CJK JP"})
        EXPECT_NE(std::find(familias.begin(), familias.end(), f), familias.end()) << f;
}

// A font file by path, absolute or beside the template; a missing one is
// the same "Error PDF" as an unknown name.
TEST_F(Fuentes, FontFilesByPath) {
    const auto dejavu = cards::pdf::buscar_fuente_instalada("DejaVu Serif");
    ASSERT_TRUE(dejavu.has_value());
    std::filesystem::create_directories(carpeta / "plantillas" / "letras");
    std::filesystem::copy_file(dejavu->ruta, carpeta / "plantillas" / "letras" / "mi letra.ttf");
    const Qso qso{{"NAME", "Ωmega"}, {"QTH", "Zürich"}};
    cards::OpcionesDibujo op;
    op.ruta_plantilla = carpeta / "plantillas" / "tarjeta.json";
    ASSERT_TRUE(generar({{qso}},
                        archivo_plantilla(Plantilla{{"NAME", colocacion(10, 20, "letras/mi letra.ttf")},
                                         {"QTH", colocacion(10, 40, (carpeta / "plantillas" / "letras" / "mi letra.ttf").string())}}),
                        op));
    EXPECT_EQ(mensajes.cuantos(), 0u);
    const auto leido = pruebas::leer_pdf(pdf);
    ASSERT_EQ(leido.paginas.size(), 1u);
    EXPECT_EQ(leido.paginas[0].texto_en_orden, "Ωmega Zürich");
    const auto fuentes = fuentes_de(pdf);
    ASSERT_EQ(fuentes.size(), 1u);  // one file, embedded once
    EXPECT_TRUE(fuentes[0].nombre.ends_with("+DejaVuSerif"));

    EXPECT_FALSE(generar({{qso}}, archivo_plantilla(Plantilla{{"NAME", colocacion(10, 20, "letras/otra.ttf")}}), op));
    ASSERT_EQ(mensajes.cuantos(), 1u);
    EXPECT_THAT(mensajes.mostrados().back().texto, HasSubstr("«letras/otra.ttf» no está disponible"));
}

// A character no font has prints as "?" and is reported; the document is
// still made.
TEST_F(Fuentes, CharacterNoFontHasIsReported) {
    const std::string raro = cards::a_utf8(U"A\u0378B");  // a code point with no character yet
    std::vector<char32_t> sin_glifo;
    cards::OpcionesDibujo op;
    op.sin_glifo = [&](const Qso&, char32_t c) { sin_glifo.push_back(c); };
    for (const char* fuente : {"Helvetica", "DejaVu Sans"}) {
        SCOPED_TRACE(fuente);
        sin_glifo.clear();
        ASSERT_TRUE(generar({{Qso{{"NAME", raro}}}}, archivo_plantilla(Plantilla{{"NAME", colocacion(10, 20, fuente)}}), op));
        EXPECT_EQ(sin_glifo, std::vector<char32_t>{U'\u0378'});
        EXPECT_EQ(pruebas::leer_pdf(pdf).paginas.at(0).texto_en_orden, "A?B");
    }
}

}  // namespace
