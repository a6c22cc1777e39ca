// The verified export: proven text and its script files are written together or not at all, and
// a script file never lands anywhere but beside the text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "stvcc/cli/TwcExport.h"
#include "stvcc/twc/TwcParser.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace stvcc {
namespace {

namespace fs = std::filesystem;
using twc::testing::builtInSchema;

// The body is appended to a fixed head that declares the variable x and imports run.p under the
// name run, so bodies may use both. A parse failure is recorded and an empty program returned,
// which lets the caller go on without touching a missing value.
ast::Program program(const std::string& body) {
    auto parsed = twc::TwcParser().parse("program \"p\"\nint x = 0\nimport \"run.p\" as run\n" + body, builtInSchema(),
                                         nullptr, "");
    EXPECT_TRUE(parsed.isOk());
    return parsed.isOk() ? parsed.value() : ast::Program{};
}

// Uses both names from the head of program(), so the exported text has to carry a variable and a
// script reference.
const std::string PLAIN = "chain c on device_start {\n x = 1\n script(run)\n}\n";

class TwcExport : public ::testing::Test {
protected:
    // The folder is named after the test and emptied first, because files() would also list what
    // an earlier failed run left behind. Only "out" is created: one refusal case needs "missing"
    // to be absent.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(STV_BINARY_DIR) / "cli-test-work" / info->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "out");
        // canonical() requires an existing path, so it has to come after the directories are
        // created.
        m_dir = fs::canonical(m_dir);
    }
    // The folder of a failed test stays on disk, so its files can still be looked at. The next
    // SetUp clears it.
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(m_dir);
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    // Lists regular files by their path relative to the test folder. Directories are skipped, so
    // the empty "out" does not count as something written.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir)) {
            if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), m_dir).string());
        }
        return names;
    }
    // A file that cannot be opened reads as an empty string, so files() is the check for whether
    // it exists.
    std::string read(const std::string& name) const {
        std::ifstream in(m_dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_dir;
};

TEST_F(TwcExport, ProvenTextIsWrittenWithItsScripts) {
    const TwcExportResult result =
        exportVerifiedTwc(program(PLAIN), builtInSchema(), path("out/p.twc"), {{path("out/run.p"), "main() {}"}}, {});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.diagnostics.empty());
    EXPECT_EQ(files(), (std::set<std::string>{"out/p.twc", "out/run.p"}));
    EXPECT_EQ(read("out/run.p"), "main() {}");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // and leaves the rest of the printed text open.
    EXPECT_EQ(read("out/p.twc").rfind("program \"p\"\n", 0), 0u);

    // A relative output in the working directory takes sidecars written either way.
    const fs::path previous = fs::current_path();
    // The working directory belongs to the whole process, so it is put back before the checks.
    // read() works either way because m_dir is absolute.
    fs::current_path(m_dir / "out");
    const TwcExportResult relative = exportVerifiedTwc(program(PLAIN), builtInSchema(), "q.twc", {{"./run.p", "x"}}, {});
    fs::current_path(previous);
    EXPECT_EQ(relative.error, "");
    // The second export replaced the "main() {}" of the first, so an existing script file is
    // overwritten.
    EXPECT_EQ(read("out/run.p"), "x");
}

TEST_F(TwcExport, RefusalsWriteNothing) {
    ast::Program irreproducible = program(PLAIN);
    // Changed after parsing, so the program holds something its printed text does not bring back.
    // This must be caught by comparing programs, as the text itself is expected to parse.
    irreproducible.pawnIncludes = {"extra.inc"};
    ast::Program unprintable = program("chain c on device_start {\n delay(1s)\n}\n");
    // The parameter is put straight into the parsed step, past the checks of the parser. The
    // printer then meets a value it cannot write.
    unprintable.pages[0].chains[0].steps[0].params["colour"] = 3;
    struct Case {
        const char* name;
        // A reference, so the three programs have to be declared before the table and outlive it.
        const ast::Program& program;
        std::string output;
        std::vector<SidecarFile> sidecars;
        std::string error;
        // The number of the first diagnostic, or 0 when the refusal is expected to carry an error
        // text and no diagnostics.
        int firstCode;
    };
    const ast::Program plain = program(PLAIN);
    const std::string out = path("out/p.twc");
    // The path rows show that "beside" means the same directory once the path is resolved, and a
    // different file from the output. "out/./p.twc" is refused because it is the output under
    // another spelling. In the last row the message names run.p and not p.twc, so the script file
    // is the first one attempted.
    const std::vector<Case> cases = {
        {"text that does not reproduce the program", irreproducible, out, {},
         "refusing to write " + out + " — the generated TWC does not reproduce the program", 720},
        {"text the printer could not write", unprintable, out, {},
         "refusing to write " + out + " — the generated TWC would not re-parse", 700},
        {"a script file climbing out of the output directory", plain, out, {{path("out/../run.p"), "x"}},
         "refusing to write " + path("out/../run.p") + " — a script file must lie beside " + out, 0},
        {"a script file in a directory below", plain, out, {{path("out/sub/run.p"), "x"}},
         "refusing to write " + path("out/sub/run.p") + " — a script file must lie beside " + out, 0},
        {"a script file named by a parent directory", plain, out, {{path("out/.."), "x"}},
         "refusing to write " + path("out/..") + " — a script file must lie beside " + out, 0},
        {"a script file elsewhere, given absolutely", plain, "p.twc", {{"/tmp/run.p", "x"}},
         "refusing to write /tmp/run.p — a script file must lie beside p.twc", 0},
        {"a script file that is the output", plain, out, {{path("out/./p.twc"), "x"}},
         "refusing to write " + path("out/./p.twc") + " — a script file must lie beside " + out, 0},
        {"a write that fails", plain, path("missing/p.twc"), {{path("missing/run.p"), "x"}},
         "cannot write " + path("missing/run.p") + ": directory " + path("missing") + " does not exist", 0},
    };
    for (const Case& c : cases) {
        const TwcExportResult result = exportVerifiedTwc(c.program, builtInSchema(), c.output, c.sidecars, {});
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.diagnostics.empty() ? 0 : codeNumber(result.diagnostics.front().code), c.firstCode) << c.name;
        // All cases share one folder, so a file left by one of them would also fail the cases
        // after it.
        EXPECT_EQ(files(), std::set<std::string>{}) << c.name;
    }
}

}  // namespace
}  // namespace stvcc
