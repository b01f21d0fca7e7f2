#pragma once
// The corpus of real logs beside the checkout. Without it the tests that read
// it are skipped on a developer's machine; on the build server (the variable
// CI is "true") its absence fails them, so that a missing corpus never
// passes for a clean run.

#include <filesystem>
#include <optional>
#include <string_view>

namespace pruebas {

// Whether the value of CI says the tests run on the build server: "true" in
// any letter case, or "1".
bool en_ci(std::string_view valor);

// Where the build says the corpus is.
std::filesystem::path ruta_corpus();

// `carpeta` when it is there. When it is missing, nothing, with the test
// failed (fatally) when `obligatoria`, skipped otherwise; the message names
// the folder.
std::optional<std::filesystem::path> carpeta_corpus(const std::filesystem::path& carpeta, bool obligatoria);

// The corpus folder, or nothing with the test skipped (failed on CI); the
// caller returns at once on nothing. From SetUp, nothing stops the test.
std::optional<std::filesystem::path> carpeta_corpus();

// For a test that also reads logs of its own: the corpus folder when it is
// there; a missing one is noted, and on CI it fails the test (non-fatally).
std::optional<std::filesystem::path> corpus_si_esta();

}  // namespace pruebas
