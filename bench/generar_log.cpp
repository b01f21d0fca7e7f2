// generar_log N salida.adi [semilla]: writes a made-up log of N QSOs.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "generador_log.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "Uso: generar_log N salida.adi [semilla]\n";
        return 2;
    }
    char* fin = nullptr;
    const unsigned long long n = std::strtoull(argv[1], &fin, 10);
    const unsigned long semilla = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 1;
    // No digits at all leaves fin at the start, as with "abc"; trailing text, as in "12x", leaves
    // it short of the end. Both are refused.
    if (fin == argv[1] || *fin != '\0') {
        std::cerr << "N no es un número: " << argv[1] << "\n";
        return 2;
    }
    const std::string log = generar_log_adif(static_cast<std::size_t>(n),
                                             static_cast<unsigned>(semilla));
    // Binary mode keeps each newline a single byte, so the size printed below matches the file.
    std::ofstream salida(argv[2], std::ios::binary | std::ios::trunc);
    salida.write(log.data(), static_cast<std::streamsize>(log.size()));
    // Closing flushes what is still buffered, so the test after it covers opening, writing and
    // flushing together.
    salida.close();
    if (!salida) {
        std::cerr << "No se pudo escribir " << argv[2] << "\n";
        return 1;
    }
    std::cout << n << " QSOs, " << log.size() << " bytes en " << argv[2] << "\n";
    return 0;
}
