/*
 * Turns a list of QSOs into a complete ADIF text with the sent mark applied, and hands it to the
 * file replacement in one piece. The mark is expanded into fields once, then set on a copy of each
 * QSO, so the caller's records stay as they were.
 */
#include "adif/adif_enviadas.h"

#include "sistema/archivo_nuevo.h"

namespace cards {

namespace {

// The numbers in the tags are the byte lengths of the values after them, so changing a value means
// changing its length too.
constexpr const char* CABECERA =
    "Tarjetas QSL enviadas, escrito por VELCARTA\n"
    "<ADIF_VER:5>3.1.4 <PROGRAMID:8>VELCARTA <EOH>\n";

// Nothing is escaped: the byte length tells a reader where the value ends, even if it contains
// '<'.
void anadir_campo(std::string& s, std::string_view nombre, std::string_view valor) {
    s += '<';
    s += nombre;
    s += ':';
    s += std::to_string(valor.size());
    s += '>';
    s += valor;
    s += ' ';
}

}  // namespace

std::string fecha_utc(std::chrono::system_clock::time_point instante) {
    // floor rounds down to the start of the day for instants before 1970 too, where a plain cast
    // would round up towards zero.
    const std::chrono::year_month_day dia{std::chrono::floor<std::chrono::days>(instante)};
    const int y = static_cast<int>(dia.year());
    const unsigned m = static_cast<unsigned>(dia.month());
    const unsigned d = static_cast<unsigned>(dia.day());
    std::string r = std::to_string(y);
    r += static_cast<char>('0' + m / 10);
    r += static_cast<char>('0' + m % 10);
    r += static_cast<char>('0' + d / 10);
    r += static_cast<char>('0' + d % 10);
    return r;
}

std::vector<Qso::Campo> campos_marca(const MarcaEnviada& marca) {
    std::vector<Qso::Campo> r = {{"QSL_SENT", "Y"}, {"QSLSDATE", marca.fecha}};
    // Without a via no field is produced, so a QSL_SENT_VIA the QSO already had stays in the
    // output.
    if (marca.via) r.emplace_back("QSL_SENT_VIA", std::string(1, *marca.via));
    return r;
}

std::string texto_adif_enviadas(const std::vector<Qso>& qsos, const MarcaEnviada& marca) {
    const std::vector<Qso::Campo> marcas = campos_marca(marca);
    std::string s = CABECERA;
    for (const Qso& original : qsos) {
        Qso q = original;
        for (const auto& [nombre, valor] : marcas) q.set(nombre, valor);
        for (const auto& [nombre, valor] : q.campos()) anadir_campo(s, nombre, valor);
        s += "<EOR>\n";
    }
    return s;
}

void escribir_adif_enviadas(const std::filesystem::path& ruta, const std::vector<Qso>& qsos,
                            const MarcaEnviada& marca) {
    reemplazar_archivo(ruta, texto_adif_enviadas(qsos, marca));
}

}  // namespace cards
