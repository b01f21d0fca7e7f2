/*
 * Builds the text of a made-up log in memory, record by record, by drawing values from fixed
 * tables of prefixes, names, bands and messages. One generator, seeded once per call, supplies the
 * draws; small helpers turn numbers into call signs and two-digit groups, and each value is
 * appended as a tagged field with its length. Adding, removing or moving a draw changes what a
 * given seed yields from that point on.
 */
#include "generador_log.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace {

// splitmix64: tiny, and its sequence is fixed by its definition (the
// standard library's distributions differ between implementations).
class Azar {
public:
    explicit Azar(std::uint64_t semilla) : estado_(semilla) {}
    // The state only ever advances by a fixed odd step; the mixing works on a copy. Overflow
    // wraps, as unsigned arithmetic defines.
    std::uint64_t siguiente() {
        std::uint64_t z = (estado_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must not be zero; the remainder gives 0 to n - 1.
    std::size_t menor_que(std::size_t n) { return static_cast<std::size_t>(siguiente() % n); }
    template <typename T, std::size_t N>
    const T& de(const std::array<T, N>& lista) { return lista[menor_que(N)]; }

private:
    std::uint64_t estado_;
};

// Entries must stay distinct and end in a digit, or two indices could give the same call. The
// declared size must match the list: missing entries would be empty strings that can still be
// picked.
constexpr std::array<std::string_view, 24> PREFIJOS = {
    "EA1", "EA2", "EA3", "EA4", "EA5", "EA7", "EA8", "EC1", "W1",  "K2",  "N3",  "W6",
    "DL1", "DK5", "F4",  "G3",  "I2",  "OH2", "JA1", "VK4", "PY2", "LU5", "CT1", "ON4"};

constexpr std::array<std::string_view, 16> NOMBRES = {
    "José",       "Juán Muñoz", "María",  "Iñaki",   "Jörg",        "François", "Sara Hautamäki",
    "Ana Belén",  "John",       "Bob",    "Peter",   "Ramón Núñez", "Toño",     "Mike",
    "Åsa",        "Luis"};

constexpr std::array<std::string_view, 10> PAISES = {
    "Spain",   "Germany", "France",        "Finland", "United States",
    "Canary Islands", "Italy", "Japan", "Brazil", "Argentina"};

// Name and frequency are drawn as a pair, so BAND and FREQ agree within a record.
struct Banda {
    std::string_view nombre;
    std::string_view frecuencia;
};
constexpr std::array<Banda, 6> BANDAS = {{{"40M", "7.074"},
                                           {"20M", "14.074"},
                                           {"17M", "18.100"},
                                           {"15M", "21.074"},
                                           {"10M", "28.074"},
                                           {"2M", "144.174"}}};

constexpr std::array<std::string_view, 5> MODOS = {"FT8", "SSB", "CW", "FT4", "RTTY"};
constexpr std::array<std::string_view, 4> VIAS = {"EA5XX", "LoTW", "Bureau", "M0OXO"};
constexpr std::array<std::string_view, 4> MENSAJES = {
    "Gracias por el QSO, 73!", "Tnx QSO es 73 de EA4VEL", "Muchas gracias, buen DX",
    "TNX FB QSO, hope to CU again"};
constexpr std::array<std::string_view, 4> COMENTARIOS = {
    "Antena dipolo, 100 W", "Portable, 5 W y vertical",
    "Señal fuerte, QSB ligero", "Contest: serie 001, zona 14"};

// Letters for a number, two at least, each number its own string.
std::string letras(std::size_t k) {
    std::size_t largo = 2;
    std::size_t tope = 26 * 26;
    // Skips the whole block of shorter strings: 0 to 675 give AA to ZZ, and 676 becomes 0 with
    // three letters, AAA.
    while (k >= tope) {
        k -= tope;
        ++largo;
        tope *= 26;
    }
    std::string r(largo, 'A');
    // Base 26 filled from the right: 27 leaves B and carries 1, another B, so BB.
    for (std::size_t i = largo; i-- > 0; k /= 26) r[i] = static_cast<char>('A' + k % 26);
    return r;
}

// Every prefix ends in a digit and suffixes are letters, so calls are distinct.
std::string indicativo(std::size_t i) {
    // The prefix changes fastest: 0 is EA1AA, 1 is EA2AA, and 24 returns to the first prefix as
    // EA1AB.
    std::string base = std::string(PREFIJOS[i % PREFIJOS.size()]) + letras(i / PREFIJOS.size());
    if (i % 13 == 5) return "EA8/" + base + "/P";
    return base;
}

std::size_t caracteres(std::string_view s) {
    std::size_t n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): José has 5 bytes but 4
    // characters.
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

void campo(std::string& log, std::string_view nombre, std::string_view valor,
           bool en_caracteres = false) {
    log += '<';
    log += nombre;
    log += ':';
    // Only the declared length differs, <NAME:5> or <NAME:4> for José; the value is written whole
    // in both cases.
    log += std::to_string(en_caracteres ? caracteres(valor) : valor.size());
    log += '>';
    log += valor;
    log += ' ';
}

std::string dos_cifras(std::size_t v) {
    // Keeps the last two digits and pads with zero: 7 gives 07, 123 gives 23.
    return {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

}  // namespace

std::string generar_log_adif(std::size_t n_qsos, unsigned semilla) {
    Azar azar(semilla);
    // At least 1, because menor_que divides by it; up to 5 QSOs therefore all share one call.
    const std::size_t distintos = n_qsos / 3 > 0 ? n_qsos / 3 : 1;
    std::string log;
    log.reserve(n_qsos * 320 + 200);
    log += "Log de prueba de VELCARTA\n<ADIF_VER:5>3.1.4 <PROGRAMID:8>VELCARTA <EOH>\n";
    for (std::size_t i = 0; i < n_qsos; ++i) {
        // Spreads the records over days 0 to 364; the + 1 also keeps the divisor from being zero.
        const std::size_t dia = i * 365 / (n_qsos + 1);
        const Banda& banda = azar.de(BANDAS);
        const std::string_view nombre = azar.de(NOMBRES);
        campo(log, "CALL", indicativo(azar.menor_que(distintos)));
        // Days stop at 28 so that the date exists in every month: dia 100 gives month 1 + 3 and
        // day 1 + 16, 20240417. The day can step back between records while the month does not.
        campo(log, "QSO_DATE",
              "2024" + dos_cifras(1 + dia / 31 % 12) + dos_cifras(1 + dia % 28));
        campo(log, "TIME_ON", dos_cifras(azar.menor_que(24)) + dos_cifras(azar.menor_que(60)) +
                                  dos_cifras(azar.menor_que(60)));
        campo(log, "BAND", banda.nombre);
        campo(log, "FREQ", banda.frecuencia);
        campo(log, "MODE", azar.de(MODOS));
        campo(log, "RST_SENT", "5" + std::to_string(5 + azar.menor_que(5)));
        campo(log, "RST_RCVD", "5" + std::to_string(5 + azar.menor_que(5)));
        campo(log, "NAME", nombre, azar.menor_que(2) == 0);
        campo(log, "COUNTRY", azar.de(PAISES));
        campo(log, "GRIDSQUARE", "IN" + dos_cifras(azar.menor_que(100)) + "dj");
        campo(log, "QSL_SENT", azar.menor_que(2) == 0 ? "Y" : "N");
        campo(log, "QSL_RCVD", azar.menor_que(3) == 0 ? "Y" : "N");
        // The second draw happens only when the field is written, so such a record uses one draw
        // more.
        if (azar.menor_que(4) == 0) campo(log, "QSL_VIA", azar.de(VIAS));
        campo(log, "MY_CALL", "EA4VEL");
        campo(log, "MY_GRIDSQUARE", "IN80ej");
        campo(log, "QSLMSG", azar.de(MENSAJES));
        campo(log, "COMMENT", azar.de(COMENTARIOS));
        log += "<EOR>\n";
    }
    return log;
}
