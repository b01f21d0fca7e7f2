// The rule for the corpus of real logs: a missing corpus skips its tests on a
// developer's machine and fails them on the build server.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "corpus.h"

namespace {

TEST(CorpusCi, TheServerIsTrueInAnyCaseOrOne) {
    for (const char* si : {"true", "TRUE", "True", "1"}) EXPECT_TRUE(pruebas::en_ci(si)) << si;
    for (const char* no : {"", "0", "false", "yes", "truee", " true", "2"}) EXPECT_FALSE(pruebas::en_ci(no)) << no;
}

TEST(CorpusCi, AMissingCorpusFailsWhenRequiredNamingTheFolder) {
    EXPECT_FATAL_FAILURE(pruebas::carpeta_corpus("no-hay-corpus-aqui", true), "no-hay-corpus-aqui");
}

TEST(CorpusCi, AFolderThatIsThereIsGivenBack) {
    EXPECT_EQ(pruebas::carpeta_corpus(VELCARTA_TEST_DATA, true), std::filesystem::path(VELCARTA_TEST_DATA));
}

// Last: it ends skipped, which is what it checks.
TEST(CorpusCi, AMissingCorpusOtherwiseSkips) {
    EXPECT_EQ(pruebas::carpeta_corpus("no-hay-corpus-aqui", false), std::nullopt);
    EXPECT_TRUE(IsSkipped());
}

}  // namespace
