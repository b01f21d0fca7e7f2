/*
 * Reads PDFs back through two separate paths. The text and colour readers open the document with
 * poppler through one shared helper, which has already failed the test when it hands back nothing,
 * so callers just return an empty result. The stream reader bypasses poppler and scans the raw
 * bytes for zlib data. Text positions are turned from poppler's downward boxes into baselines
 * measured up from the page's bottom, which needs a known descent for the font. The word searches
 * then work on the page already read, without touching the file.
 */
#include "pdf_leido.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include <zlib.h>

#include "carpeta_temporal.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include "carpeta_temporal.h"
#include "sistema/rutas.h"

namespace pruebas {

namespace {

// poppler's text boxes span from the font's ascent to its descent; the
// baseline lies the descent above the bottom. These are the descents (per
// 1000 units of the size) poppler uses for the standard fonts, measured on
// text drawn at known baselines.
double descenso(std::string_view fuente) {
    // An embedded font: the font's PostScript name, after "ABCDEF+" for a
    // subset (Qt's PDF engine, printing to a file, writes none); the
    // descents of its hhea table.
    const bool subconjunto = fuente.size() > 7 && fuente[6] == '+';
    // The plus sign at index 6 ends a seven-character prefix: "ABCDEF+DejaVuSans" becomes
    // "DejaVuSans", so the comparisons below see the same name with or without it.
    if (subconjunto) fuente.remove_prefix(7);
    if (fuente.starts_with("DejaVuSans") || fuente.starts_with("DejaVuSerif")) return 483.0 / 2048;
    if (fuente.starts_with("LiberationSans") || fuente.starts_with("LiberationSerif")) return 434.0 / 2048;
    // These two names are recognised only with a subset prefix; without one they fall through to
    // the failure at the end.
    if (subconjunto) {
        if (fuente.starts_with("NotoSansCJK")) return 0.288;
        if (fuente.starts_with("NotoSansMono")) return 0.293;
    }
    // Matching by prefix lets "Helvetica-Bold" share the figure of "Helvetica".
    if (fuente.starts_with("Helvetica")) return 0.207;
    if (fuente.starts_with("Courier")) return 0.157;
    if (fuente.starts_with("Times")) return 0.217;
    if (fuente == "Symbol") return 0.293;
    if (fuente == "ZapfDingbats") return 0.143;
    // The failure does not stop the reading: with a descent of 0 the word's y is simply the bottom
    // of its box.
    ADD_FAILURE() << "fuente sin descenso conocido: " << fuente;
    return 0;
}

std::string utf8(const poppler::ustring& s) {
    const poppler::byte_array b = s.to_utf8();
    return std::string(b.begin(), b.end());
}

// Given to poppler as its message handler, it drops the messages; the setting holds for the whole
// process.
void callar(const std::string&, void*) {}

// Runs of white space (poppler's line and page breaks) as single blanks.
std::string palabras(const std::string& s) {
    std::string r;
    bool blanco = false;
    for (char c : s) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
            // A blank is only remembered here and written when the next word starts, so leading
            // and trailing space vanish: " a\n\nb " gives "a b".
            blanco = !r.empty();
            continue;
        }
        if (blanco) r.push_back(' ');
        blanco = false;
        r.push_back(c);
    }
    return r;
}

// The bytes are read here and handed over: poppler opens files by a narrow
// name, which on Windows is not UTF-8.
std::unique_ptr<poppler::document> abrir(const std::filesystem::path& ruta) {
    poppler::set_debug_error_function(callar, nullptr);
    std::unique_ptr<poppler::document> doc;
    // An exception while reading or loading leaves doc null, so it ends in the same test failure
    // as a file poppler rejects.
    try {
        const std::string bytes = leer_archivo(ruta);
        poppler::byte_array datos(bytes.begin(), bytes.end());
        doc.reset(poppler::document::load_from_data(&datos));
    } catch (const std::exception&) {
    }
    if (!doc) ADD_FAILURE() << "poppler no puede abrir " << cards::ruta_a_utf8(ruta);
    return doc;
}

}  // namespace

PdfLeido leer_pdf(const std::filesystem::path& ruta) {
    PdfLeido pdf;
    const auto doc = abrir(ruta);
    if (!doc) return pdf;
    for (int i = 0; i < doc->pages(); ++i) {
        const std::unique_ptr<poppler::page> p(doc->create_page(i));
        PaginaLeida pag;
        const poppler::rectf r = p->page_rect(poppler::media_box);
        pag.ancho = r.width();
        pag.alto = r.height();
        for (const poppler::text_box& caja : p->text_list(poppler::page::text_list_include_font)) {
            TextoLeido t;
            t.texto = utf8(caja.text());
            t.fuente = caja.get_font_name();
            t.tamano = caja.get_font_size();
            const poppler::rectf b = caja.bbox();  // y downwards from the top
            t.x = b.left();
            t.ancho = b.width();
            // For Helvetica at 10 points the descent is 2.07; a box bottom at 102.07 on a page 842
            // high puts the baseline 100 from the top, so y is 742.
            t.y = pag.alto - (b.bottom() - descenso(t.fuente) * t.tamano);
            pag.textos.push_back(std::move(t));
        }
        // An empty rectangle asks poppler for the text of the whole page.
        pag.texto_en_orden = palabras(utf8(p->text(poppler::rectf(), poppler::page::raw_order_layout)));
        pdf.paginas.push_back(std::move(pag));
    }
    return pdf;
}

ColorLeido color_en(const std::filesystem::path& ruta, int pagina, double x, double y) {
    const auto doc = abrir(ruta);
    if (!doc) return {};
    const std::unique_ptr<poppler::page> p(doc->create_page(pagina));
    if (!p) {
        ADD_FAILURE() << "no hay página " << pagina;
        return {};
    }
    constexpr double PPP = 36;  // enough for flat colours
    poppler::page_renderer pr;
    pr.set_image_format(poppler::image::format_rgb24);
    const poppler::image img = pr.render_page(p.get(), PPP, PPP);
    const double escala = PPP / 72.0;
    // At 36 pixels per inch a point is half a pixel, and rows run down while PDF y runs up: (100,
    // 700) on a page 842 high falls on pixel (50, 71).
    const int px = static_cast<int>(x * escala);
    const int py = static_cast<int>((p->page_rect(poppler::media_box).height() - y) * escala);
    if (!img.is_valid() || px < 0 || py < 0 || px >= img.width() || py >= img.height()) {
        ADD_FAILURE() << "no se pudo leer el punto (" << x << ", " << y << ")";
        return {};
    }
    // Rows are stepped by their byte length, which may include padding beyond the three bytes per
    // pixel.
    const auto* fila = reinterpret_cast<const unsigned char*>(img.const_data()) + py * img.bytes_per_row();
    const unsigned char* c = fila + px * 3;
    return {c[0], c[1], c[2]};
}

std::string flujos_descomprimidos(const std::filesystem::path& ruta) {
    const std::string pdf = leer_archivo(ruta);
    std::string salida;
    for (std::size_t i = pdf.find("stream"); i != std::string::npos; i = pdf.find("stream", i + 6)) {
        // The search also hits the tail of "endstream", which opens nothing.
        if (i >= 3 && pdf.compare(i - 3, 3, "end") == 0) continue;
        std::size_t inicio = i + 6;
        // A stream's data starts after CR LF or a lone LF; the word followed by anything else is
        // not taken as a stream.
        if (pdf.compare(inicio, 2, "\r\n") == 0) inicio += 2;
        else if (inicio < pdf.size() && pdf[inicio] == '\n') inicio += 1;
        else continue;
        // The range may include the line break before "endstream"; inflate stops at the end of the
        // zlib data and ignores what follows.
        const std::size_t fin = pdf.find("endstream", inicio);
        if (fin == std::string::npos) break;
        z_stream z{};
        if (inflateInit(&z) != Z_OK) continue;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pdf.data() + inicio));
        z.avail_in = static_cast<uInt>(fin - inicio);
        std::string parte;
        char bloque[16384];
        int r = Z_OK;
        // Each turn empties up to 16 KB into the result. Truncated data ends the loop too, since
        // inflate reports an error once it can make no progress.
        while (r == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(bloque);
            z.avail_out = sizeof bloque;
            r = inflate(&z, Z_NO_FLUSH);
            parte.append(bloque, sizeof bloque - z.avail_out);
        }
        inflateEnd(&z);
        // Data that is not zlib, or is cut short, never reaches Z_STREAM_END and is left out
        // whole.
        if (r == Z_STREAM_END) salida += parte + "\n";
    }
    return salida;
}

// The pointers lead into the page's own list, so the page must outlive them and its texts must not
// be changed meanwhile.
std::vector<const TextoLeido*> todos(const PaginaLeida& pagina, std::string_view texto) {
    std::vector<const TextoLeido*> r;
    for (const auto& t : pagina.textos)
        if (t.texto == texto) r.push_back(&t);
    return r;
}

const TextoLeido* buscar(const PaginaLeida& pagina, std::string_view texto) {
    for (const auto& t : pagina.textos)
        if (t.texto == texto) return &t;
    return nullptr;
}

const TextoLeido& uno(const PaginaLeida& pagina, std::string_view texto) {
    const auto v = todos(pagina, texto);
    if (v.size() != 1) {
        ADD_FAILURE() << "'" << texto << "' aparece " << v.size() << " veces";
        // Static, so that the reference returned stays valid after the call.
        static const TextoLeido vacio;
        return vacio;
    }
    return *v.front();
}

}  // namespace pruebas
