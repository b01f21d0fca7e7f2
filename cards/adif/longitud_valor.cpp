#include "adif/longitud_valor.h"

#include <array>

namespace cards::lectura {

namespace {

enum class Saltos : unsigned char { como_bytes, uno, dos };

// Byte position after L units from s, or NINGUNO when they run past the
// barrier (a tag no value may hold). The end of the data clamps.
std::size_t avanzar(std::string_view d, std::size_t s, std::uint64_t L, bool caracteres,
                    Saltos saltos, std::size_t barrera) {
    const std::size_t n = d.size();
    std::size_t k = s;
    std::uint64_t cuenta = 0;
    while (cuenta < L) {
        if (k >= barrera) return barrera == n ? n : NINGUNO;
        const auto c = static_cast<unsigned char>(d[k]);
        std::size_t ancho = 1;
        unsigned peso = 1;
        if ((c == '\r' || c == '\n') && saltos != Saltos::como_bytes) {
            if (c == '\r' && k + 1 < n && d[k + 1] == '\n') ancho = 2;
            peso = saltos == Saltos::uno ? 1 : 2;
        } else if (caracteres && c >= 0xC2) {
            ancho = std::max<std::size_t>(1, largo_utf8(d, k));
        }
        // A line break worth two units with one left stays out.
        if (cuenta + peso > L) break;
        k += ancho;
        cuenta += peso;
    }
    return k;
}

struct EtiquetaDentro {
    std::size_t inicio = 0;
    std::size_t fin = 0;        // just past '>'
    std::size_t fin_valor = 0;  // just past its own value, by bytes
};

// How well a value ending at c fits: 0 it cuts a character or a tag, else
// what follows it.
int encaje(std::string_view d, std::size_t s, std::size_t c,
           const std::array<EtiquetaDentro, ETIQUETAS_DENTRO_MAXIMAS>& dentro, std::size_t nd) {
    if (parte_un_caracter(d, s, c)) return 0;
    for (std::size_t k = 0; k < nd && dentro[k].inicio < c; ++k)
        if (dentro[k].fin > c || dentro[k].fin_valor > c) return 0;
    return lo_que_sigue(d, c);
}

}  // namespace

Tramo tramo_dudoso(std::string_view d, std::size_t s, std::uint64_t L, std::size_t crudo) {
    const std::size_t n = d.size();
    // The declared bytes ending where the next tag, the record's <EOR> or the
    // end of the log begins (blanks between) are the writer's own count, even
    // when the value holds text that reads as a tag ("<EOR>" in a comment):
    // no other reading is looked at. A length that runs past the end of the
    // log is no such count. Only a value ending in a line break right before
    // the tag is weighed against the others below: that break is more likely
    // the separator, swallowed by a line break counted twice.
    const bool crudo_exacto = L <= n - s && !parte_un_caracter(d, s, crudo) && lo_que_sigue(d, crudo) == 3;
    if (crudo_exacto && (crudo == n || es_blanco_ascii(d[crudo]) || crudo == s ||
                         (d[crudo - 1] != '\n' && d[crudo - 1] != '\r')))
        return {crudo, crudo};
    // No reading of L units spans more than 4 L bytes.
    const std::size_t alcance = L > (n - s) / 4 ? n : s + static_cast<std::size_t>(4 * L);

    std::array<EtiquetaDentro, ETIQUETAS_DENTRO_MAXIMAS> dentro;
    std::size_t nd = 0;
    std::size_t barrera = n;
    std::size_t pos = s;
    while (pos < alcance) {
        const void* lt = std::memchr(d.data() + pos, '<', alcance - pos);
        if (lt == nullptr) break;
        const auto p = static_cast<std::size_t>(static_cast<const char*>(lt) - d.data());
        Etiqueta t;
        if (!leer_etiqueta(d, p, t)) {
            pos = p + 1;
            continue;
        }
        if (t.clase == Clase::fin_registro || t.clase == Clase::fin_cabecera) {
            barrera = p;
            break;
        }
        if (t.clase == Clase::campo) {
            if (nd == dentro.size()) {
                barrera = p;
                break;
            }
            const auto resto = static_cast<std::uint64_t>(n - t.fin);
            dentro[nd++] = {p, t.fin, t.fin + static_cast<std::size_t>(std::min(t.longitud, resto))};
        }
        pos = t.fin;
    }

    // The readings in order of trust: the declared bytes first, then
    // characters, then line breaks counted once or twice.
    std::array<std::size_t, 6> candidatos{};
    std::size_t nc = 0;
    if (crudo <= barrera || crudo_exacto) candidatos[nc++] = crudo;
    // No reading of L units takes fewer than L / 2 bytes (line breaks counted twice).
    const bool cabe = barrera == n || (L + 1) / 2 <= barrera - s;
    for (const Saltos saltos : {Saltos::como_bytes, Saltos::uno, Saltos::dos}) {
        if (!cabe) break;
        for (const bool caracteres : {false, true}) {
            if (!caracteres && saltos == Saltos::como_bytes) continue;
            const std::size_t c = avanzar(d, s, L, caracteres, saltos, barrera);
            if (c != NINGUNO) candidatos[nc++] = c;
        }
    }

    // The most trusted of the best-fitting readings. Between two that fit
    // equally, a value rarely ends in a line break: that one is more likely
    // the separator, swallowed by a line break counted twice.
    // The declared bytes ending where only blanks stand before the next tag
    // are the writer's own count with its separator after it: a line break
    // counted once would take the separator into the value.
    if (crudo <= barrera && crudo < n && es_blanco_ascii(d[crudo]) && encaje(d, s, crudo, dentro, nd) == 3)
        return {crudo, crudo};

    int mejor = 0;
    std::size_t elegido = crudo;
    for (std::size_t k = 0; k < nc; ++k) {
        const std::size_t c = candidatos[k];
        // The exact declared bytes fit whatever tags they hold.
        int e = c == crudo && crudo_exacto ? 3 : encaje(d, s, c, dentro, nd);
        if (e == 0) continue;
        e = 2 * e + ((c > s && (d[c - 1] == '\n' || d[c - 1] == '\r')) ? 0 : 1);
        if (e > mejor) {
            mejor = e;
            elegido = c;
        }
    }
    if (mejor > 0) return {elegido, elegido};

    // No reading ends cleanly: the length is too long. The value ends at the
    // first tag it would swallow, without the blanks that separated them.
    const std::size_t primera = nd > 0 ? dentro[0].inicio : barrera;
    if (primera < crudo) {
        std::size_t fin = primera;
        while (fin > s && es_blanco_ascii(d[fin - 1])) --fin;
        return {fin, primera};
    }
    return {crudo, crudo};
}

}  // namespace cards::lectura
