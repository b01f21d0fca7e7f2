/*
 * Gives each test a folder of its own on disk and small helpers for whole files in it. The
 * constructor claims a new folder and keeps its path in ruta_, and the destructor makes the
 * content writable again before deleting the tree. The file helpers throw when a file cannot be
 * opened.
 */
#include "carpeta_temporal.h"
#include "sistema/rutas.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace pruebas {

CarpetaTemporal::CarpetaTemporal() {
    static std::atomic<unsigned> contador{0};
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int intento = 0; intento < 100; ++intento) {
        // The counter is shared by the whole process, so two folders made in one run differ even
        // if the random number repeats.
        auto candidata = base / ("velcarta-prueba-" + std::to_string(rd()) + "-" +
                                 std::to_string(contador++));
        // False means the name already exists, so another is tried; other errors throw.
        if (std::filesystem::create_directory(candidata)) {
            ruta_ = candidata;
            return;
        }
    }
    throw std::runtime_error("no se pudo crear una carpeta temporal");
}

CarpetaTemporal::~CarpetaTemporal() {
    // The overloads taking ec don't throw, which matters in a destructor, where an escaping
    // exception ends the program.
    std::error_code ec;
    // Restore write permission on anything a test made read-only.
    for (auto it = std::filesystem::recursive_directory_iterator(ruta_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    // The walk above visits only what is inside ruta_, not ruta_ itself.
    std::filesystem::permissions(ruta_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(ruta_, ec);
}

void escribir_archivo(const std::filesystem::path& ruta, std::string_view contenido) {
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("no se pudo escribir " + cards::ruta_a_utf8(ruta));
    f.write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
}

std::string leer_archivo(const std::filesystem::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) throw std::runtime_error("no se pudo leer " + cards::ruta_a_utf8(ruta));
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::size_t contar(std::string_view pajar, std::string_view aguja) {
    std::size_t n = 0;
    // The search resumes one character after the last match's start: "aa" in "aaa" counts 2.
    for (auto p = pajar.find(aguja); p != std::string_view::npos; p = pajar.find(aguja, p + 1)) ++n;
    return n;
}

std::filesystem::path dato(const std::string& nombre) {
    return std::filesystem::path(VELCARTA_TEST_DATA) / nombre;
}

}  // namespace pruebas
