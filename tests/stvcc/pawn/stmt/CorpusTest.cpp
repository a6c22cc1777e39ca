// Realistic device scripts compile without a message into structurally sound images.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/stvcc/pawn/stmt/StmtRun.h"

namespace {

// Compiles the .p files of the corpus directory beside this source, expecting no message and a
// sound image, and compiles one of them twice to compare the images. The directory is derived from
// __FILE__, so the source tree must be reachable at run time.
std::vector<std::filesystem::path> corpus() {
    std::vector<std::filesystem::path> files;
    const auto dir = std::filesystem::path(__FILE__).parent_path() / "corpus";
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".p") files.push_back(entry.path());
    // Directory iteration has no specified order; sorting makes the runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps line endings and bytes as they are on disk.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PawnCorpus, EveryScriptCompilesCleanlyToASoundImage) {
    const auto files = corpus();
    // Without a minimum, an empty directory would pass the loop unnoticed.
    ASSERT_GE(files.size(), 20u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const stmttest::Compiled c = stmttest::compile(readFile(file));
        EXPECT_EQ(c.run.code, 0);
        EXPECT_EQ(c.run.errors, "");
        if (c.run.code == 0) {
            EXPECT_EQ(stmttest::checkImage(c), "");
        }
    }
}

// The same script twice gives the same image: nothing of one compilation leaks into the next.
TEST(PawnCorpus, StateMachineCompilesTheSameTwice) {
    const auto files = corpus();
    auto found = std::find_if(files.begin(), files.end(),
                              [](const auto& p) { return p.filename().string().find("named_automaton") != std::string::npos; });
    ASSERT_NE(found, files.end());
    const std::string text = readFile(*found);
    const stmttest::Compiled first = stmttest::compile(text);
    const stmttest::Compiled second = stmttest::compile(text);
    // Two failed compiles could also have equal images, so success comes first.
    ASSERT_EQ(first.run.code, 0) << first.run.errors;
    EXPECT_EQ(first.run.image, second.run.image);
}

}  // namespace
