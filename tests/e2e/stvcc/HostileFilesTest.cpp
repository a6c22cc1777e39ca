// JSON files from outside that would cost a reader gigabytes or load as something they are not:
// each reader of stvcc refuses them early, naming its option and the file, and nothing is written.
#include <gtest/gtest.h>

#include <future>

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
    // Four MiB of "[" stand for any length: the refusal comes at the 257th. Two MiB of empty
    // objects pass every reader's floor: a document of eight bytes a value takes more than 1.75
    // times their text, the container's values of some 96 bytes each more than 32 MiB.
    const std::string brackets = repeated("[", 4 << 20);
    const std::string emptyObjects = "[" + repeated("{},", (2 << 20) / 3) + "{}]";
    const std::string deep = "nested deeper than 256 levels";
    const std::string large = "needs more than 3 MiB of memory to read";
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
         "Parse error:\nerror: Failed to read TWS file: JSON text refused: needs more than 32 MiB of memory to read\n"},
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

// Valid JSON with a NUL byte and garbage after it, which the JSON library took for its end: each
// outside file is refused as a request line would be, naming the option, the file and where.
TEST_F(StvccHostileFiles, ANulAndGarbageAfterTheValueAreRefusedNamingTheFile) {
    const std::string nul(1, '\0');
    const std::string where =
        "syntax error at line 1, column 3: expected nothing but white space after the value, found byte 0x00";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string file;
        std::string err;
    } rows[] = {
        {"natives", {"--pawn-natives", "n.json", "hello.twc"}, "n.json",
         "Error: --pawn-natives: n.json: invalid JSON: " + where + "\n"},
        {"catalogue", {"--local-const", "l.json", "hello.twc"}, "l.json",
         "Error: --local-const: l.json: invalid JSON: " + where + "\n"},
        {"schema", {"--schema", "s.json", "hello.twc"}, "s.json",
         "Error loading schema:\nerror: --schema: s.json: invalid JSON: " + where + "\n"},
        // Bytes that are no JSON text are taken for enciphered ones.
        {"container", {"c.tws"}, "c.tws",
         "Parse error:\nerror: Failed to read TWS file: File size is not multiple of XTEA block length\n"},
    };
    for (const auto& row : rows) {
        write(row.file, "{}" + nul + "{garbage");
        const Outcome outcome = runIn(EXECUTABLE, row.args);
        EXPECT_EQ(outcome.status, 1) << row.name;
        EXPECT_EQ(outcome.out, "") << row.name;
        EXPECT_EQ(outcome.err.substr(0, row.err.size()), row.err) << row.name;
        EXPECT_FALSE(fs::exists(m_work / "hello.bin")) << row.name;
        fs::remove(m_work / row.file);
    }
}

// 60 MiB of empty objects or of empty arrays, as any outside JSON file, is refused within three
// times its size, the process's own memory included: a document of eight bytes a value beside the
// text, the container's values no larger than its text.
TEST_F(StvccHostileFiles, SixtyMiBOfEmptyContainersAreRefusedWithinThreeTimesTheFile) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator and shadow memory are no measure of the reader's";
#endif
#endif
    constexpr std::size_t SIZE = 60 << 20;
    const std::string large = "needs more than 105 MiB of memory to read\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } options[] = {
        {"natives", {"--pawn-natives", "f.json", "hello.twc"}, "Error: --pawn-natives: f.json: " + large},
        {"catalogue", {"--local-const", "f.json", "hello.twc"}, "Error: --local-const: f.json: " + large},
        {"schema", {"--schema", "f.json", "hello.twc"}, "Error loading schema:\nerror: --schema: f.json: " + large},
        {"container", {"c.tws"},
         "Parse error:\nerror: Failed to read TWS file: JSON text refused: needs more than 60 MiB of memory to read\n"},
    };
    for (const std::string piece : {"{},", "[],"}) {
        // One file, made once, read by every option; the container is the same file by another name.
        // Written a block at a time: SIZE / 3 pieces, the last without its comma, in brackets.
        {
            const std::string block = repeated(piece, 1 << 16);
            std::ofstream file(m_work / "f.json", std::ios::binary);
            file << '[';
            for (std::size_t written = 1; written < SIZE / 3 >> 16; ++written) file << block;
            file << block.substr(0, block.size() - 1) << ']';
        }
        fs::create_hard_link(m_work / "f.json", m_work / "c.tws");
        const std::uintmax_t size = fs::file_size(m_work / "f.json");
        // The four runs at once, each with its own capture: the peak is counted per process.
        std::vector<std::future<Outcome>> runs;
        for (const auto& option : options) {
            const fs::path capture = m_root / (std::string("capture-") + option.name);
            fs::create_directories(capture);
            runs.push_back(std::async(std::launch::async, [this, &option, capture] {
                return runProcess(EXECUTABLE, option.args, m_work, capture);
            }));
        }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const Outcome outcome = runs[i].get();
            const auto& option = options[i];
            EXPECT_EQ(outcome.status, 1) << option.name << ", " << piece;
            EXPECT_EQ(outcome.err, option.err) << option.name << ", " << piece;
            EXPECT_LE(static_cast<std::uintmax_t>(outcome.peakKiB) * 1024, 3 * size) << option.name << ", " << piece;
        }
        fs::remove(m_work / "c.tws");
        fs::remove(m_work / "f.json");
    }
}

}  // namespace
}  // namespace stvcc::e2e
