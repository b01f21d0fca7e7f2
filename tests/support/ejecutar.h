#pragma once
// Runs a program of the build, as a user or a script would, and collects its
// exit status and output.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pruebas {

struct Ejecucion {
    // False when the program crashed or was killed for running too long; the
    // status below then means nothing.
    bool termino = false;
    int estado = -1;
    std::string salida;   // stdout, UTF-8
    std::string errores;  // stderr
};

// Arguments go as UTF-8 text. A program still running after `espera` is
// killed, so a hang fails the test instead of stalling the suite.
Ejecucion ejecutar(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
                   std::chrono::seconds espera = std::chrono::seconds(120));

}  // namespace pruebas
