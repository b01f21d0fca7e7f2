#include "pdf/tramos.h"

#include <hb.h>

#include "pdf/fuentes_estandar.h"
#include "sistema/texto.h"

namespace cards::pdf {

namespace {

bool es_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool en_estandar(int estandar, char32_t c) {
    std::string u;
    anadir_utf8(u, c);
    std::string codigos;
    std::u32string falta;
    convertir_estandar(u, estandar, codigos, &falta);
    return falta.empty();
}

// Spaces, punctuation and combining marks belong to no script: they go with
// the run around them.
bool neutro(char32_t c) {
    const hb_script_t s = hb_unicode_script(hb_unicode_funcs_get_default(), c);
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED;
}

struct Eleccion {
    int estandar = -1;
    const CaraFuente* cara = nullptr;
    bool operator==(const Eleccion&) const = default;
};

}  // namespace

std::vector<Tramo> cortar_en_tramos(std::string_view utf8, int estandar, const std::shared_ptr<const CaraFuente>& cara,
                                    std::u32string* sin_glifo) {
    std::vector<Tramo> r;
    // A slashed zero asked for: the embedded font's own where it has one,
    // else "Ø".
    std::string con_o;
    if (utf8.find(CERO_CON_BARRA) != std::string_view::npos && !(estandar < 0 && cara && cara->tiene_cero_con_barra())) {
        con_o = ceros_con_barra_como_o(utf8);
        utf8 = con_o;
    }
    // The common case first: a standard font that shows every character.
    if (estandar >= 0) {
        std::string codigos;
        std::u32string falta;
        convertir_estandar(utf8, estandar, codigos, &falta);
        if (falta.empty()) {
            std::u32string t;
            for (std::size_t i = 0; i < utf8.size();) t += siguiente_cp(utf8, i);
            r.push_back({estandar, nullptr, std::move(t)});
            return r;
        }
    }
    std::u32string texto;
    for (std::size_t i = 0; i < utf8.size();) texto += siguiente_cp(utf8, i);

    const Eleccion elegida{estandar, estandar >= 0 ? nullptr : cara.get()};
    const auto& respaldo = caras_respaldo();
    const auto muestra = [&](const Eleccion& e, char32_t c) {
        return e.cara ? e.cara->tiene(c) : en_estandar(e.estandar, c);
    };
    std::vector<Eleccion> de(texto.size(), elegida);
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char32_t c = texto[i];
        if (es_control(c)) continue;
        // The selector of a slashed zero goes with its zero.
        if (c == SELECTOR_CERO_CON_BARRA && i > 0 && texto[i - 1] == U'0') {
            de[i] = de[i - 1];
            continue;
        }
        // A combining mark stays with its base when that font has it.
        if (i > 0 && de[i - 1] != elegida && hb_unicode_script(hb_unicode_funcs_get_default(), c) == HB_SCRIPT_INHERITED &&
            muestra(de[i - 1], c)) {
            de[i] = de[i - 1];
            continue;
        }
        if (muestra(elegida, c)) continue;
        bool hallada = false;
        for (const auto& f : respaldo) {
            if (f->tiene(c)) {
                de[i] = {-1, f.get()};
                hallada = true;
                break;
            }
        }
        if (!hallada) {
            if (sin_glifo && sin_glifo->find(c) == std::u32string::npos) sin_glifo->push_back(c);
            texto[i] = U'?';
        }
    }
    // Spaces and signs between two runs of one fallback font join them, so
    // that a right-to-left phrase is shaped whole.
    for (std::size_t i = 0; i < texto.size();) {
        if (de[i] != elegida || !neutro(texto[i]) || i == 0 || de[i - 1] == elegida) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < texto.size() && de[j] == elegida && neutro(texto[j])) ++j;
        if (j < texto.size() && de[j] == de[i - 1]) {
            bool todos = true;
            for (std::size_t k = i; k < j; ++k) todos = todos && de[i - 1].cara->tiene(texto[k]);
            if (todos)
                for (std::size_t k = i; k < j; ++k) de[k] = de[i - 1];
        }
        i = j;
    }
    const auto compartida = [&](const CaraFuente* p) -> std::shared_ptr<const CaraFuente> {
        if (p == cara.get()) return cara;
        for (const auto& f : respaldo)
            if (f.get() == p) return f;
        return nullptr;
    };
    for (std::size_t i = 0; i < texto.size(); ++i) {
        // Controls are not drawn by an embedded font.
        if (es_control(texto[i]) && de[i].cara) continue;
        if (r.empty() || de[i] != (r.back().cara ? Eleccion{-1, r.back().cara.get()} : Eleccion{r.back().estandar, nullptr}))
            r.push_back({de[i].estandar, de[i].cara ? compartida(de[i].cara) : nullptr, {}});
        r.back().texto += texto[i];
    }
    return r;
}

double ancho_tramos(const std::vector<Tramo>& tramos) {
    double w = 0;
    std::string u, codigos;
    for (const Tramo& t : tramos) {
        if (t.cara) {
            w += t.cara->ancho(t.texto);
            continue;
        }
        u.clear();
        for (char32_t c : t.texto) anadir_utf8(u, c);
        convertir_estandar(u, t.estandar, codigos);
        w += static_cast<double>(ancho_estandar(t.estandar, codigos));
    }
    return w;
}

}  // namespace cards::pdf
