// Command-line options and response files. The settings stay in their process-wide
// variables after pc_compile returns, so a run with a trivial program shows them.
#include <gtest/gtest.h>

#include <functional>

#include "tests/stvcc/pawn/front/PawnRun.h"

using pawntest::runCompiler;
using pawntest::ScriptDir;

namespace {

// One run per row. The check takes no arguments because it reads the compiler's global settings,
// and the label is printed when the row fails.
struct OptionCase {
    std::vector<std::string> options;
    std::function<bool()> holds;
    const char* what;
};

// Several rows pin side effects as well as the value itself: -d2 leaves the optimizer at 1 where
// -d3 turns it off, -V100000 is cut to 65536, and an out-of-range -t9 gives 0 rather than a
// refusal.
TEST(PawnOptions, ValuesAndSeparators) {
    const OptionCase cases[] = {
        {{"-S=4096"}, [] { return pc_stksize == 4096; }, "-S="},
        {{"-S:4096"}, [] { return pc_stksize == 4096; }, "-S:"},
        {{"-S4096"}, [] { return pc_stksize == 4096; }, "-S"},
        {{"-S33"}, [] { return pc_stksize == 33; }, "smallest stack"},
        {{"-d0"}, [] { return sc_debug == 0; }, "-d0"},
        {{"-d2"}, [] { return sc_debug == 3 && pc_optimize == 1; }, "-d2"},
        {{"-d3"}, [] { return sc_debug == 3 && pc_optimize == 0; }, "-d3"},
        {{"-O2"}, [] { return pc_optimize == 2; }, "-O2"},
        {{"-A8", "-C32"}, [] { return sc_dataalign == 8 && pc_cellsize == 4; }, "-C32 keeps -A8"},
        {{"-C64"}, [] { return sc_dataalign == 8 && pc_cellsize == 8; }, "-C64"},
        {{"-C16"}, [] { return sc_dataalign == 2 && pc_cellsize == 2; }, "-C16"},
        {{"-V"}, [] { return pc_overlays == 1; }, "-V on"},
        {{"-V", "-V"}, [] { return pc_overlays == 0; }, "-V off again"},
        {{"-V100000"}, [] { return pc_overlays == 65536; }, "-V limit"},
        {{"-kAB", "-kCD"}, [] { return pc_cryptkey == 0xABCD; }, "-k continues the key"},
        {{"-t4"}, [] { return pc_matchedtabsize == 4; }, "-t"},
        {{"-t9"}, [] { return pc_matchedtabsize == 0; }, "-t out of range"},
        {{"-\\xyz"}, [] { return sc_ctrlchar == '\\'; }, "-\\ ignores the rest"},
        {{"-^"}, [] { return sc_ctrlchar_org == '^'; }, "-^"},
        {{"-;+"}, [] { return sc_needsemicolon == 1; }, "-;+"},
        {{"-;", "-;"}, [] { return sc_needsemicolon == 0; }, "-; toggles"},
        {{"-(+"}, [] { return optproccall == 0; }, "-(+"},
        {{"-X100"}, [] { return pc_amxlimit == 100; }, "-X"},
        {{"-XD=200"}, [] { return pc_amxram == 200; }, "-XD"},
        {{"-v0"}, [] { return verbosity == 0; }, "-v0"},
        {{"-v"}, [] { return verbosity == 2; }, "-v"},
        {{"-a", "-v3"}, [] { return verbosity == 1 && sc_asmfile == 1; }, "-a caps verbosity"},
        {{"-Tanything"}, [] { return true; }, "-T"},
    };
    ScriptDir dir;
    std::string script = dir.write("prog.p", "main(){}\n");
    // runCompiler resets the compiler state before each run, so no row sees the settings of the
    // one before. Options that build on each other, such as the two -k halves giving 0xABCD,
    // therefore have to share a row.
    for (const auto& c : cases) {
        // Assembler and listing files, when asked for, go to the test's folder.
        std::vector<std::string> args = {dir.path("scriptcc"), script, "-p", "-o" + dir.path("out")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto r = runCompiler(args);
        // Code 3 is the result of a refused option, so this only requires that the options were
        // accepted; how the compilation itself ends is left open.
        EXPECT_NE(r.code, 3) << c.what << "\n" << r.log;
        // Must run before the next call of runCompiler, which resets the variables it reads.
        EXPECT_TRUE(c.holds()) << c.what;
    }
}

// Many entries sit just outside an accepted range: -S32 is one below the smallest stack of 33, and
// -d4 is one above -d3.
TEST(PawnOptions, RefusedOptionsPrintTheUsageText) {
    const std::vector<std::string> refused[] = {
        {"-S32"}, {"-d4"}, {"-O4"}, {"-aX"}, {"-lX"}, {"-C24"}, {"-A3"}, {"-X64"}, {"-XD10"}, {"-Vx"}, {"-;x"},
        {"-(x"}, {"-"}, {"-q"},
    };
    ScriptDir dir;
    std::string script = dir.write("prog.p", "main(){}\n");
    for (const auto& options : refused) {
        std::vector<std::string> args = {dir.path("scriptcc"), script};
        args.insert(args.end(), options.begin(), options.end());
        auto r = runCompiler(args);
        EXPECT_EQ(r.code, 3) << options[0];
        // Searching backwards from position 0 can match only at the very start, so the log has to
        // begin with the usage text.
        EXPECT_EQ(r.log.rfind("Usage:", 0), 0u) << options[0];
        EXPECT_EQ(r.errors, "") << options[0];
    }
}

// The defaults in the usage text come from the current settings. The refused -q stands last so
// that the options before it have already taken effect: 500 for the stack, 0 for debugging and +
// for semicolons.
TEST(PawnOptions, UsageShowsTheSettingsReadSoFar) {
    auto r = runCompiler({"/x/scriptcc", "-S=500", "-d0", "-;+", "-q"});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.log.find("(default=500)"), std::string::npos);
    EXPECT_NE(r.log.find("debugging level (default=-d0)"), std::string::npos);
    EXPECT_NE(r.log.find("each statement (default=+)"), std::string::npos);
}

TEST(PawnOptions, ResponseFiles) {
    ScriptDir dir;
    std::string script = dir.write("prog.p", "main(){}\n");
    // Three things are covered at once: a # comment after an option is dropped, reading goes on
    // with the next line, and a last line without a line feed still counts.
    std::string resp = dir.write("opts.rsp", "-S100 # the stack\n-O2\n-d0 # last line without a line feed");
    auto r = runCompiler({dir.path("scriptcc"), script, "-p", "@" + resp});
    EXPECT_EQ(r.code, 0) << r.errors << r.log;
    EXPECT_EQ(pc_stksize, 100);
    EXPECT_EQ(pc_optimize, 2);
    EXPECT_EQ(sc_debug, 0);

    auto missing = runCompiler({dir.path("scriptcc"), script, "@" + dir.path("none.rsp")});
    // An unreadable response file is a fatal error with code 1, unlike a refused option, which
    // gives 3.
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.errors.find("fatal error 100: "), std::string::npos) << missing.errors;

    // A response file that names itself stops instead of recursing for ever.
    std::string self = dir.path("self.rsp");
    dir.write("self.rsp", "@" + self + "\n");
    auto loop = runCompiler({dir.path("scriptcc"), script, "@" + self});
    EXPECT_EQ(loop.code, 1);
    EXPECT_NE(loop.errors.find("fatal error 100: "), std::string::npos) << loop.errors;
}

TEST(PawnOptions, ConfigurationFileBesideTheProgram) {
    ScriptDir dir;
    std::string script = dir.write("prog.p", "main(){}\n");
    // The file lies in the folder of the program path given as the first argument.
    dir.write(".cfg", "-S=77\n");
    auto r = runCompiler({dir.path("scriptcc"), script, "-p"});
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_EQ(pc_stksize, 77);
    // The command line wins over the configuration file, so 88 replaces 77.
    auto overridden = runCompiler({dir.path("scriptcc"), script, "-p", "-S=88"});
    EXPECT_EQ(pc_stksize, 88);
}

TEST(PawnOptions, FileNames) {
    // A nonzero force replaces an existing extension; otherwise one is added only where none
    // exists. A dot in a folder name or at the start of a file name does not begin an extension,
    // so "dir.old/prog" and ".hidden" both get ".p".
    struct Row {
        const char* name;
        const char* ext;
        int force;
        const char* result;
        int appended;
    };
    const Row rows[] = {
        {"prog", ".p", 0, "prog.p", 1},
        {"prog.x", ".p", 0, "prog.x", 0},
        {"prog.x", ".p", 1, "prog.p", 1},
        {"dir.old/prog", ".p", 0, "dir.old/prog.p", 1},
        {".hidden", ".p", 0, ".hidden.p", 1},
        {"a/.hidden", ".p", 0, "a/.hidden.p", 1},
    };
    for (const auto& row : rows) {
        // set_extension edits the name in place, so it needs a writable copy with room for the
        // longer result.
        char buffer[300];
        std::snprintf(buffer, sizeof buffer, "%s", row.name);
        EXPECT_EQ(set_extension(buffer, row.ext, row.force), row.appended) << row.name;
        EXPECT_STREQ(buffer, row.result) << row.name;
    }
}

TEST(PawnOptions, IncludeFolderRelativeToTheCompilersOwn) {
    ScriptDir dir;
    dir.write("include/sub/lib.inc", "const FromSub = 1;\n");
    std::string script = dir.write("prog.p", "#include <lib>\n#if FromSub != 1\n#error no\n#endif\nmain(){}\n");
    // No other include folder is given and the library exists only in include/sub, so <lib> is
    // found only if ~ becomes the include folder beside the program path.
    auto r = runCompiler({dir.path("scriptcc"), script, "-p", "-i~/sub"});
    EXPECT_EQ(r.code, 0) << r.errors;
}

}  // namespace
