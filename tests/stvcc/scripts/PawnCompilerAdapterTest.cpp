// Tests of the compiler adapter: command line, stack estimate and sizing, working folder and images.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>

#include "stvcc/scripts/PawnCompilerAdapter.h"
#include "tests/stvcc/scripts/ScriptFixtures.h"

namespace stvcc::adapters {
namespace {

namespace fs = std::filesystem;
using scripts_test::accessorNatives;
using scripts_test::readAmx;
using scripts_test::readText;
using scripts_test::ScratchDir;

// Runs the compiler adapter on small Pawn scripts and checks the images, messages and files it
// leaves behind. Each test writes a natives file into the fixture's scratch directory, builds an
// adapter from its path and a set of options, and compiles. Images are read back through readAmx,
// while lastLog, lastErrors and lastStackNote tell about the latest compile of that adapter.
// Without a tempDir the adapter works in a private directory and keeps it after a failure, so
// tests that provoke one there remove it themselves.
class Adapter : public ::testing::Test {
protected:
    // Each call writes the same pawn_natives.json, so a test that needs two syntaxes builds and
    // uses its adapters one after the other.
    std::string natives(const std::string& syntax = "accessors") const {
        return m_dir.write("pawn_natives.json", accessorNatives(syntax));
    }
    PawnCompileOptions options() const { return PawnCompileOptions{}; }

    ScratchDir m_dir;
};

TEST_F(Adapter, TheCompilerCommandLine) {
    PawnCompileOptions withPaths;
    withPaths.debugLevel = 2;
    withPaths.includePaths = {"a", "b"};
    const PawnCompilerAdapter adapter(natives(), withPaths);
    // The working directory comes first among the include paths, ahead of the given ones in their
    // own order. The number passed in becomes -S, and -d2 comes from debugLevel.
    EXPECT_EQ(adapter.compilerArguments("d", 33),
              (std::vector<std::string>{"d/scriptcc", "d/script.p", "-S=33", "-O3", "-d2", "-id", "-ia", "-ib"}));
    const PawnCompilerAdapter historical(natives("brask-pre2022"), options());
    // The historical syntax adds -p, and the default debug level adds no -d option.
    EXPECT_EQ(historical.compilerArguments("d", 40),
              (std::vector<std::string>{"d/scriptcc", "d/script.p", "-S=40", "-O3", "-p", "-id"}));
}

TEST_F(Adapter, ReadsTheStackEstimateOfTheSizeReport) {
    // The number wanted is the one in cells, 10, not the 40 bytes after it. Where no number
    // follows, the answer is -1. A number too large for an int is held at INT_MAX - 32, so that
    // adding the 32 spare cells still gives at most INT_MAX.
    const std::pair<std::string, int> cases[] = {
        {"Stack/heap size:      132 bytes; estimated max. use=10 cells (40 bytes)\n", 10},
        {"estimated max.\tuse = 7", 7},
        {"estimated max. use: unknown, due to recursion\n", -1},
        {"estimated max. use=", -1},
        {"", -1},
        {"estimated max. use=99999999999999999999", INT_MAX - 32},
    };
    for (const auto& [log, expected] : cases) {
        EXPECT_EQ(PawnCompilerAdapter::parseEstimatedStackSize(log), expected) << log;
    }
}

TEST_F(Adapter, SizesTheStackFromTheEstimate) {
    const std::string script = "main() { Report(GetVar(1)); }\n";
    struct Case {
        const char* name;
        std::int32_t stackSize;
        bool autoStack;
        bool estimated;
    };
    // The stack only grows: it becomes the estimate plus 32 cells when that is more than the
    // configured size. With 200 configured, this script's small estimate changes nothing.
    for (const Case c : {Case{"default", 33, true, true}, Case{"no automatic sizing", 33, false, false},
                         Case{"already large enough", 200, true, false}}) {
        PawnCompileOptions given;
        given.stackSize = c.stackSize;
        given.autoStack = c.autoStack;
        PawnCompilerAdapter adapter(natives(), given);
        const auto image = adapter.compile(script);
        ASSERT_TRUE(image.isOk()) << c.name << ": " << image.error();
        const auto amx = readAmx(image.value());
        ASSERT_TRUE(amx.has_value()) << c.name;
        const int estimate = PawnCompilerAdapter::parseEstimatedStackSize(adapter.lastLog());
        if (c.estimated) {
            // An estimate of 2 is the smallest that makes a difference here, as 2 + 32 = 34 is the
            // first sum above 33.
            ASSERT_GE(estimate, 2) << adapter.lastLog();
            EXPECT_EQ(amx->stackCells(), static_cast<std::uint32_t>(estimate + 32)) << c.name;
        } else {
            EXPECT_EQ(amx->stackCells(), static_cast<std::uint32_t>(c.stackSize)) << c.name;
        }
        // Natives are numbered in the order of their first call.
        EXPECT_EQ(amx->natives, (std::vector<std::string>{"GetVar", "Report"})) << c.name;
        // The note is only for a stack that could not be sized, so it stays empty even when
        // automatic sizing is off.
        EXPECT_TRUE(adapter.lastStackNote().empty());
    }
}

// The text with the adapter's working directory in it named "<dir>".
std::string withoutDir(std::string text, const PawnCompilerAdapter& adapter) {
    const std::string dir = adapter.getTempDir();
    // The search goes on from the start of the replacement, which works because "<dir>" does not
    // contain the directory's path. The path must not be empty, since an empty text is found at
    // every position and the loop would not end.
    for (std::size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at)) {
        text.replace(at, dir.size(), "<dir>");
    }
    return text;
}

// Automatic sizing compiles once; what it gives must be what a first compilation followed by a
// second one with the estimated stack (where one was due) gives: image, failure text and messages.
TEST_F(Adapter, OneCompilationGivesWhatASecondOneWithTheEstimateGave) {
    // Cells take 4 bytes. In the amxlimit 1200 case, 33 cells are only 132 bytes, but a[300] and
    // 32 spare cells already need 1328, so the first stack fits and the estimated one does not.
    // The 600000000 cells of the last case are 2.4 billion bytes, more than the 2147483647 a
    // signed 32-bit number holds.
    const std::pair<const char*, std::string> cases[] = {
        {"estimate above the stack", "main() { new a[40]; a[1] = GetVar(1); Report(a[1]); }\n"},
        {"no function", "new x;\n"},
        {"the script sizes its stack", "#pragma dynamic 50\nmain() { new a[40]; a[1] = 2; Report(a[1]); }\n"},
        {"the script asks for the default", "#pragma dynamic 33\nmain() { new a[40]; Report(a[0]); }\n"},
        {"recursion", "f(n) { new a[40]; return n > 0 ? f(n - 1) + a[0] : 0; }\nmain() { Report(f(3)); }\n"},
        {"a warning stays once", "main() { new unused; new a[40]; Report(a[0]); }\n"},
        {"an error", "main() { new a[40]; Missing(a[0]); }\n"},
        // A memory limit the first stack meets and the estimated one does not.
        {"limit met only by the first stack", "#pragma amxlimit 1200\nmain() { new a[300]; Report(a[0]); }\n"},
        {"limit met by neither", "#pragma amxlimit 100\nmain() { new a[300]; Report(a[0]); }\n"},
        // A stack whose top no header field can hold.
        {"estimate beyond the header", "main() { new a[600000000]; Report(a[0]); }\n"},
    };
    for (const int debugLevel : {1, 2}) {
        for (const auto& [name, script] : cases) {
            SCOPED_TRACE(std::string(name) + ", debug level " + std::to_string(debugLevel));
            PawnCompileOptions given;
            given.debugLevel = debugLevel;
            // One working directory for both: debug information names the script's path.
            given.tempDir = m_dir / "work";
            PawnCompilerAdapter once(natives(), given);
            PawnCompilerAdapter twice(natives(), given);
            // This compile must be finished before the other adapter starts, because both write
            // their script to the same working directory.
            const auto single = once.compile(script);
            auto reference = twice.compileWithStack(script, 33);
            // The first log decides whether a second compile is due. A failed compile is not
            // repeated, and recursion gives -1, so in both cases the result with 33 cells stands
            // as the reference.
            if (const int estimate = PawnCompilerAdapter::parseEstimatedStackSize(twice.lastLog());
                reference.isOk() && estimate >= 2 && estimate + 32 > 33) {
                reference = twice.compileWithStack(script, estimate + 32);
            }
            ASSERT_EQ(single.isOk(), reference.isOk()) << (single.isOk() ? reference.error() : single.error());
            if (single.isOk()) {
                EXPECT_EQ(single.value(), reference.value());
            } else {
                EXPECT_EQ(withoutDir(single.error(), once), withoutDir(reference.error(), twice));
            }
            // The log and the messages must match the last reference compile alone, so a warning
            // may not appear twice.
            EXPECT_EQ(once.lastLog(), twice.lastLog());
            EXPECT_EQ(withoutDir(once.lastErrors(), once), withoutDir(twice.lastErrors(), twice));
        }
    }
}

// A script without an estimate still compiles; the note gives the compiler's reason and the size
// that was kept.
TEST_F(Adapter, SaysWhyAStackCouldNotBeSized) {
    const std::pair<std::string, std::string> cases[] = {
        {"f(n) { return n > 0 ? f(n - 1) : 0; }\nmain() { Report(f(3)); }\n", "(due to recursion)"},
        {"main() { sleep 10; Report(1); }\n", "(due to \"sleep\" instruction)"},
    };
    for (const auto& [script, reason] : cases) {
        PawnCompilerAdapter adapter(natives(), options());
        const auto image = adapter.compile(script);
        ASSERT_TRUE(image.isOk()) << image.error();
        // The size stays what it was: programs that compiled before compile to the same image.
        EXPECT_EQ(readAmx(image.value())->stackCells(), 33u);
        EXPECT_NE(adapter.lastStackNote().find(reason), std::string::npos) << adapter.lastStackNote();
        EXPECT_NE(adapter.lastStackNote().find("33 cells"), std::string::npos);
    }
}

TEST_F(Adapter, WorksInAPrivateDirectoryItRemovesAfterSuccess) {
    // Declared outside the block so that the path outlives the adapter, whose destruction removes
    // the directory.
    std::string workDir;
    {
        PawnCompilerAdapter adapter(natives(), options());
        ASSERT_TRUE(adapter.compile("main() { Report(1); }\n").isOk());
        // The second compile reuses the directory of the first, and script.p then holds the later
        // script.
        ASSERT_TRUE(adapter.compile("main() { Report(2); }\n").isOk());
        workDir = adapter.getTempDir();
        EXPECT_EQ(fs::path(workDir).parent_path(), fs::temp_directory_path());
        EXPECT_EQ(fs::path(workDir).filename().string().substr(0, 11), "stvcc_pawn_");
        struct stat info {};
        ASSERT_EQ(::stat(workDir.c_str(), &info), 0);
        // The mask leaves only the permission bits; 0700 gives access to the owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_TRUE(fs::is_directory(fs::path(workDir) / "include"));
        EXPECT_EQ(readText(fs::path(workDir) / "script.p"), "#include \"tessar.inc\"\n#line 0\nmain() { Report(2); }\n");
        EXPECT_EQ(adapter.mainScriptPath(), workDir + "/script.p");
    }
    EXPECT_FALSE(fs::exists(workDir));
}

TEST_F(Adapter, KeepsTheDirectoryOfAFailureAndSaysWhere) {
    std::string workDir;
    std::string failure;
    {
        PawnCompilerAdapter adapter(natives(), options());
        const auto failed = adapter.compile("main() { Undefined(); }\n");
        ASSERT_FALSE(failed.isOk());
        failure = failed.error();
        workDir = adapter.getTempDir();
        // The failure text begins with the compiler's messages, and the place of the kept source
        // is added at the end.
        EXPECT_EQ(adapter.lastErrors(), failure.substr(0, adapter.lastErrors().size()));
        // A later success does not cancel the keeping: the directory must still exist after the
        // adapter is gone.
        EXPECT_TRUE(adapter.compile("main() { Report(1); }\n").isOk());
    }
    EXPECT_NE(failure.find(workDir + "/script.p (1) : error 17: \"Undefined\" is not defined"), std::string::npos)
        << failure;
    // 45 is the length of the fixed sentence with its leading line break, so this compares
    // everything from there to the end and shows that the path comes last.
    EXPECT_EQ(failure.substr(failure.size() - workDir.size() - 45),
              "\nIntermediate PAWN source kept for analysis: " + workDir);
    EXPECT_TRUE(fs::exists(fs::path(workDir) / "script.p"));
    fs::remove_all(workDir);
}

TEST_F(Adapter, AGivenDirectoryIsUsedAsItIs) {
    PawnCompileOptions given;
    given.tempDir = m_dir / "given";
    {
        PawnCompilerAdapter adapter(natives(), given);
        ASSERT_TRUE(adapter.compile("main() {}").isOk());
        EXPECT_EQ(readText(m_dir / "given/script.p"), "#include \"tessar.inc\"\n#line 0\nmain() {}");
        // An empty script has no function to start with and fails, but script.p is still written
        // with the two added lines. The message does not say where the source is kept, since the
        // caller chose the directory.
        const auto empty = adapter.compile("");
        ASSERT_FALSE(empty.isOk());
        EXPECT_EQ(empty.error().find("Intermediate"), std::string::npos);
        EXPECT_EQ(readText(m_dir / "given/script.p"), "#include \"tessar.inc\"\n#line 0\n");
        EXPECT_EQ(readText(m_dir / "given/tessar.inc"), adapter.includeText());
    }
    EXPECT_TRUE(fs::exists(m_dir / "given/script.p"));
}

// The core takes its own folder for its system include folder, or the folder's parent when it has
// none; nothing outside the working directory may find its way into a script.
TEST_F(Adapter, NothingBesideTheWorkingDirectoryIsRead) {
    // The scratch directory is the parent of "work", so this file lies just where a search in the
    // parent would find it, and its #error would then fail the compile.
    m_dir.write("include/default.inc", "#error planted beside the working directory\n");
    m_dir.write(".cfg", "-Dplanted\n");
    PawnCompileOptions given;
    given.tempDir = m_dir / "work";
    PawnCompilerAdapter adapter(natives(), given);
    const auto image = adapter.compile("main() { Report(1); }\n");
    EXPECT_TRUE(image.isOk()) << image.error();
    // This subfolder gives the core an include folder of its own, which keeps it from turning to
    // the parent.
    EXPECT_TRUE(fs::is_directory(m_dir / "work/include"));
}

TEST_F(Adapter, AWorkingFileThatCannotBeWrittenFailsTheCompile) {
    PawnCompileOptions given;
    given.tempDir = m_dir / "work";
    // A directory named script.p cannot be opened for writing, whatever rights the user running
    // the test has. It has to exist before the compile.
    fs::create_directories(m_dir / "work/script.p");
    PawnCompilerAdapter adapter(natives(), given);
    const auto failed = adapter.compile("main() {}\n");
    ASSERT_FALSE(failed.isOk());
    EXPECT_EQ(failed.error(), "cannot write " + (m_dir / "work") + "/script.p: Is a directory");
}

TEST_F(Adapter, ABrokenNativesFileIsReportedNotThrown) {
    m_dir.write("bad.json", "{ broken");
    // Nothing is compiled here: the natives file's error can be read as soon as the adapter is
    // built.
    const PawnCompilerAdapter missing(m_dir / "none.json", options());
    EXPECT_EQ(missing.nativesError(), "cannot read file");
    const PawnCompilerAdapter broken(m_dir / "bad.json", options());
    EXPECT_EQ(broken.nativesError().substr(0, 14), "invalid JSON: ");
    EXPECT_EQ(broken.nativesCount(), 0u);
}

// Whatever a compilation met, the next one starts from the same state as the first.
TEST_F(Adapter, ABadScriptLeavesNothingForTheNextCompile) {
    const std::string good = "new total;\nmain() { total = GetVar(1) + 2; Report(total); }\n";
    // The image from an adapter that has compiled nothing else, kept as the measure for the one
    // that goes through the bad scripts.
    std::vector<std::uint8_t> fresh;
    {
        PawnCompilerAdapter adapter(natives(), options());
        auto image = adapter.compile(good);
        ASSERT_TRUE(image.isOk()) << image.error();
        fresh = image.value();
    }
    std::string binary = "main() {\n";
    // 37 is odd, so i * 37 modulo 256 passes through every byte value once in 256 steps, and 512
    // steps give each one twice. The first byte is a zero, so the script also has text after a
    // null character.
    for (int i = 0; i < 512; ++i) binary += static_cast<char>((i * 37) % 256);
    const std::string bad[] = {
        binary,
        "#include \"missing.inc\"\nmain() {}\n",
        "main() { " + std::string(20000, 'a') + "; }\n",
        "main() { \xC3\x28 \xFF\xFE; }\n",
        "forward f(); main() { f(); } f() { new a[10]; return a[11]; }\n",
    };
    // One adapter takes the whole list, so each script also runs after the failures before it.
    PawnCompilerAdapter adapter(natives(), options());
    for (const std::string& script : bad) {
        EXPECT_FALSE(adapter.compile(script).isOk()) << script.substr(0, 40);
    }
    const auto again = adapter.compile(good);
    ASSERT_TRUE(again.isOk()) << again.error();
    // The two adapters work in different private directories, so equality also requires that the
    // directory's name does not get into the image at the default debug level.
    EXPECT_EQ(again.value(), fresh);
    // The failures made the adapter keep its directory, even though the last compile succeeded.
    fs::remove_all(adapter.getTempDir());
}

}  // namespace
}  // namespace stvcc::adapters
