// JSON files from outside that would cost a reader gigabytes or load as something they are not:
// each reader of stvcc refuses them early, naming its option and the file, and nothing is written.
#include <gtest/gtest.h>

#include "tests/e2e/stvcc/StvccProcess.h"

namespace stvcc::e2e {
namespace {

const fs::path SOURCE_DIR = fs::path(STV_SOURCE_DIR) / "tests" / "e2e" / "stvcc";
const fs::path EXECUTABLE = fs::path(STV_BINARY_DIR) / "stvcc";

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

class StvccHostileFiles : public ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        fs::copy(SOURCE_DIR / "inputs" / "hello.twc", m_work / "hello.twc");
    }
    void write(const std::string& name, const std::string& content) const {
        fs::create_directories((m_work / name).parent_path());
        std::ofstream(m_work / name, std::ios::binary) << content;
    }
};

TEST_F(StvccHostileFiles, EachReaderRefusesThemEarlyNamingTheFile) {
    // Four MiB of "[" stand for any length: the refusal comes at the 257th. The objects take some
    // 96 bytes each to hold, more than 16 times their text.
    const std::string brackets = repeated("[", 4 << 20);
    const std::string emptyObjects = "[" + repeated("{},", (256 << 10) / 3) + "{}]";
    const std::string deep = "nested deeper than 256 levels";
    const std::string large = "needs more than 4 MiB of memory to read";
    const std::string badSchema = "Error loading schema:\nerror: --schema: s.json: ";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string file;
        std::string content;
        std::string err;
    } rows[] = {
        {"natives, brackets", {"--pawn-natives", "n.json", "hello.twc"}, "n.json", brackets,
         "Error: --pawn-natives: n.json: " + deep + "\n"},
        {"natives, objects", {"--pawn-natives", "n.json", "hello.twc"}, "n.json", emptyObjects,
         "Error: --pawn-natives: n.json: " + large + "\n"},
        {"catalogue, brackets", {"--local-const", "l.json", "hello.twc"}, "l.json", brackets,
         "Error: --local-const: l.json: " + deep + "\n"},
        {"catalogue, objects", {"--local-const", "l.json", "hello.twc"}, "l.json", emptyObjects,
         "Error: --local-const: l.json: " + large + "\n"},
        {"schema, brackets", {"--schema", "s.json", "hello.twc"}, "s.json", brackets, badSchema + deep + "\n"},
        {"schema, objects", {"--schema", "s.json", "hello.twc"}, "s.json", emptyObjects, badSchema + large + "\n"},
        {"schema, an array", {"--schema", "s.json", "hello.twc"}, "s.json", "[]",
         badSchema + "not a block schema: the document is an array, not an object\n"},
        {"schema, a string", {"--schema", "s.json", "hello.twc"}, "s.json", "\"x\"",
         badSchema + "not a block schema: the document is a string, not an object\n"},
        {"schema, null", {"--schema", "s.json", "hello.twc"}, "s.json", "null",
         badSchema + "not a block schema: the document is null, not an object\n"},
        {"schema, no blocks", {"--schema", "s.json", "hello.twc"}, "s.json", R"({"binaryFormat":{"x":"y"}})",
         badSchema + "not a block schema: it has no \"blocks\" section\n"},
        {"schema, a section of the wrong kind", {"--schema", "s.json", "hello.twc"}, "s.json",
         R"({"blocks": {}, "triggers": {}, "enums": []})",
         badSchema + "not a block schema: its \"enums\" section is an array, not an object\n"},
        {"container, brackets", {"c.tws"}, "c.tws", brackets,
         "Parse error:\nerror: Failed to read TWS file: JSON text refused: " + deep + "\n"},
        {"container, objects", {"c.tws"}, "c.tws", emptyObjects,
         "Parse error:\nerror: Failed to read TWS file: JSON text refused: " + large + "\n"},
    };
    for (const auto& row : rows) {
        fs::remove_all(m_work / "hello.bin");
        write(row.file, row.content);
        const Outcome outcome = runIn(EXECUTABLE, row.args);
        EXPECT_EQ(outcome.status, 1) << row.name;
        EXPECT_EQ(outcome.out, "") << row.name;
        EXPECT_EQ(outcome.err.substr(0, row.err.size()), row.err) << row.name;
        EXPECT_FALSE(fs::exists(m_work / "hello.bin")) << row.name;
        EXPECT_FALSE(fs::exists(m_work / "c.bin")) << row.name;
        fs::remove(m_work / row.file);
    }
}

// A catalogue found rather than named is skipped with a warning, as one that is no JSON always was.
TEST_F(StvccHostileFiles, AFoundCatalogueBeyondTheLimitsIsSkippedWithAWarning) {
    write("config/localConst.json", repeated("[", 4 << 20));
    const Outcome outcome = runIn(EXECUTABLE, {"hello.twc"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "hello.bin\n");
    EXPECT_EQ(outcome.err,
              "warning: the localConst.json this run found, config/localConst.json, cannot be used (nested deeper than "
              "256 levels); its local constants are ignored\n");
}

}  // namespace
}  // namespace stvcc::e2e
