/*
 * Finds the corpus folder and decides what its absence means for the running test. The CI
 * variable, read through en_ci, chooses between failing the test and a milder outcome, which is a
 * skip in carpeta_corpus and a printed note in corpus_si_esta. Both return nothing in that case,
 * so callers check the result before reading.
 */
#include "corpus.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <cctype>
#include <iostream>

namespace pruebas {

namespace {

bool ci_del_entorno() { return en_ci(qEnvironmentVariable("CI").toStdString()); }

}  // namespace

bool en_ci(std::string_view valor) {
    if (valor == "1") return true;
    constexpr std::string_view verdad = "true";
    if (valor.size() != verdad.size()) return false;
    // The sizes are already equal here. The cast keeps bytes above 127 from reaching tolower as
    // negative values, which is undefined.
    for (std::size_t i = 0; i < valor.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(valor[i])) != verdad[i]) return false;
    return true;
}

std::filesystem::path ruta_corpus() { return VELCARTA_ADIF_CORPUS; }

std::optional<std::filesystem::path> carpeta_corpus(const std::filesystem::path& carpeta, bool obligatoria) {
    if (std::filesystem::is_directory(carpeta)) return carpeta;
    // GTEST_FAIL and GTEST_SKIP return from a void function: these lambdas.
    if (obligatoria)
        [&] { GTEST_FAIL() << "sin corpus en " << carpeta << " (CI=true: el corpus es obligatorio)"; }();
    else
        [&] { GTEST_SKIP() << "sin corpus en " << carpeta; }();
    // Reached after a failure or a skip alike, as each macro's return leaves only its lambda.
    return std::nullopt;
}

std::optional<std::filesystem::path> carpeta_corpus() { return carpeta_corpus(ruta_corpus(), ci_del_entorno()); }

std::optional<std::filesystem::path> corpus_si_esta() {
    const std::filesystem::path carpeta = ruta_corpus();
    if (std::filesystem::is_directory(carpeta)) return carpeta;
    if (ci_del_entorno())
        ADD_FAILURE() << "sin corpus en " << carpeta << " (CI=true: el corpus es obligatorio)";
    else
        std::cout << "[ aviso ] sin corpus en " << carpeta << "\n";
    return std::nullopt;
}

}  // namespace pruebas
