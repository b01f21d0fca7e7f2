#pragma once
// What the ADIF reader repaired or left out while reading a log: real
// loggers write lengths in characters, values in Windows-1252, a last record
// without <EOR>, text between fields. The reader copes with all of it; this
// tells the user, so nothing is lost unnoticed.

#include <cstddef>
#include <string>
#include <vector>

namespace cards {

struct InformeLectura {
    // Values whose length counted characters (or line breaks as one or two)
    // instead of bytes.
    std::size_t longitudes_en_caracteres = 0;
    // Values that were not valid UTF-8 and were read as Windows-1252.
    std::size_t valores_windows_1252 = 0;
    // Stretches of text between fields (not blanks) that were skipped.
    std::size_t textos_saltados = 0;
    // A last record cut off by the end of the log without <EOR>, kept
    // because it has a CALL.
    bool ultimo_sin_eor_guardado = false;
    // Byte offsets in the file of last records without <EOR> and without
    // CALL, left out (at most one in an ADI log).
    std::vector<std::size_t> sin_call_omitidos;

    // Values read other than as written: character lengths and Windows-1252.
    std::size_t valores_reparados() const { return longitudes_en_caracteres + valores_windows_1252; }
    // Nothing to tell.
    bool vacio() const {
        return valores_reparados() == 0 && textos_saltados == 0 && !ultimo_sin_eor_guardado &&
               sin_call_omitidos.empty();
    }
};

// One line for the main window: "1.234 QSOs · 3 valores reparados" (or
// "1.234 QSOs" alone when nothing was repaired), with "· 1 registro omitido"
// and "· 2 textos saltados" when there were any.
std::string resumen_lectura(std::size_t n_qsos, const InformeLectura& informe);

// The detail, one line each, in Spanish; empty when nothing to tell.
std::string detalle_lectura(const InformeLectura& informe);

// 1234 -> "1.234", as Spanish writes counts.
std::string con_miles(std::size_t n);

}  // namespace cards
