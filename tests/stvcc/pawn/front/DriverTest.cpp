// The driver end to end: images, result codes, the size report and independence
// of successive compilations.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "tests/stvcc/pawn/front/PawnRun.h"

using pawntest::compileScript;
using pawntest::runCompiler;
using pawntest::ScriptDir;
using pawntest::u16;
using pawntest::u32;

namespace {

// Header fields of the image: the seven table offsets follow the stack top.
constexpr std::size_t kPublics = 0x20, kNatives = 0x24, kLibraries = 0x28, kNameTable = 0x34, kOverlays = 0x38;

// The 80 bytes are made up of 60 bytes of header, 4 bytes up to the code at 64, and 16 bytes of
// code. With no globals, nothing is added for data.
TEST(PawnDriver, MainCompilesToTheSmallestImage) {
    ScriptDir dir;
    auto r = compileScript(dir, "main(){}\n");
    ASSERT_EQ(r.code, 0) << r.errors << r.log;
    EXPECT_EQ(r.errors, "");
    ASSERT_EQ(r.image.size(), 80u);
    // The first field of the image repeats its total length, so it has to agree with the size of
    // the vector.
    EXPECT_EQ(u32(r.image, 0), 80u);
    EXPECT_EQ(u16(r.image, 4), 0xF1E0u);
    EXPECT_EQ(r.image[6], 11);
    EXPECT_EQ(r.image[7], 11);
    // No publics, natives or other tables: the seven offsets all point past the header.
    for (std::size_t at = kPublics; at <= kOverlays; at += 4) EXPECT_EQ(u32(r.image, at), 0x3Cu) << at;
    // halt.p 0, proc, zero.pri, retn
    const std::vector<unsigned char> code(r.image.begin() + 64, r.image.end());
    // One 4-byte little-endian cell for each of the four instructions; the halt carries its
    // operand 0 in the same cell. That gives 4 * 4 = 16 bytes, from 64 to the end at 80.
    const std::vector<unsigned char> expected = {0xad, 0, 0, 0, 0x1e, 0, 0, 0, 0x66, 0, 0, 0, 0x20, 0, 0, 0};
    EXPECT_EQ(code, expected);
    // A 33-cell stack is within 32 cells of the estimate, so the report is printed.
    EXPECT_NE(r.log.find("Stack/heap size:        132 bytes; estimated max. use=3 cells (12 bytes)\n"), std::string::npos)
        << r.log;
}

TEST(PawnDriver, GlobalDataReachesTheImageCellByCell) {
    ScriptDir dir;
    auto r = compileScript(dir, "new a[20];\nnew b = 5;\nmain(){ return a[0] + b; }\n");
    ASSERT_EQ(r.code, 0) << r.errors;
    // Bytes 16 and 20 of the header hold the start and the end of the data, so their difference is
    // the size of the globals: 20 cells for a and one for b, 84 bytes.
    const std::uint32_t dat = u32(r.image, 16), hea = u32(r.image, 20);
    ASSERT_EQ(hea - dat, 21u * 4);
    // The iterators below run up to hea, so the test has to stop here if the image is shorter.
    ASSERT_GE(r.image.size(), hea);
    std::vector<unsigned char> expected(21 * 4, 0);
    // b follows the 20 zero cells of a, so it starts at byte 80. The cell is little-endian: its
    // low byte holds the 5 and the other three stay zero.
    expected[20 * 4] = 5;
    EXPECT_EQ(std::vector<unsigned char>(r.image.begin() + dat, r.image.begin() + hea), expected);
}

TEST(PawnDriver, NativeAndPublicGoToTheirTables) {
    ScriptDir dir;
    auto r = compileScript(dir, "native Beep();\npublic OnTick(){ Beep(); }\n");
    ASSERT_EQ(r.code, 0) << r.errors;
    ASSERT_GE(r.image.size(), 64u);
    // The image states the size of one table record itself. A table ends where the next one
    // starts, so the distance between two neighbouring offsets divided by this size is the number
    // of entries.
    const std::uint16_t defsize = u16(r.image, 10);
    EXPECT_EQ((u32(r.image, kNatives) - u32(r.image, kPublics)) / defsize, 1u);
    EXPECT_EQ((u32(r.image, kLibraries) - u32(r.image, kNatives)) / defsize, 1u);
    // The records do not hold the names checked here; these are searched for in the name table,
    // which runs up to the code offset stored at byte 12.
    std::string names(r.image.begin() + u32(r.image, kNameTable), r.image.begin() + u32(r.image, 12));
    EXPECT_NE(names.find("OnTick"), std::string::npos);
    EXPECT_NE(names.find("Beep"), std::string::npos);
}

TEST(PawnDriver, NoSourcePrintsTheUsageText) {
    auto r = runCompiler({"/opt/x/scriptcc", "-O3"});
    EXPECT_EQ(r.code, 3);
    // rfind with position 0 can match only at the start, so the usage line must open the log. It
    // shows the program name without the folder given in the first argument.
    EXPECT_EQ(r.log.rfind("Usage:   scriptcc <filename> [filename...] [options]\n\n", 0), 0u) << r.log;
    EXPECT_NE(r.log.find("-S<num>  stack/heap size in cells (default=4096)"), std::string::npos);
    EXPECT_TRUE(r.image.empty());
}

TEST(PawnDriver, ResultCodesAndMessages) {
    struct Case {
        const char* name;
        const char* source;
        int code;
        const char* message; // expected in the message lines
    };
    // The rows with "(1)" also pin the line that is reported. The public function without main
    // draws a warning only, and a warning leaves the result code at 0.
    const Case cases[] = {
        {"missing include", "#include \"nothere\"\nmain(){}\n", 1, "(1) : fatal error 100: "},
        {"no entry point", "foo(){}\n", 1, "error 13: "},
        {"warnings keep success", "public OnTick(){}\n", 0, "warning 235: "},
        {"undefined symbol", "main(){ nothing; }\n", 1, "(1) : error 17: "},
        {"brace at top level", "}\nmain(){}\n", 1, "error 54: "},
    };
    for (const auto& c : cases) {
        ScriptDir dir;
        auto r = compileScript(dir, c.source);
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.errors;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.name << "\n" << r.errors;
        // The match stops at " Error", so it holds whether the log goes on in the singular or the
        // plural.
        if (c.code != 0) {
            EXPECT_NE(r.log.find(" Error"), std::string::npos) << c.name;
        }
    }
}

// Two compilations of one source must agree in image, log and messages. The source declares a
// native and a constant, so symbols kept from the first run would meet their own declarations in
// the second.
TEST(PawnDriver, SuccessiveCompilationsAreIndependent) {
    ScriptDir dir;
    const char* source = "native Beep();\nconst X = 3;\nmain(){ Beep(); return X; }\n";
    auto first = compileScript(dir, source);
    auto second = compileScript(dir, source);
    // Without this, two runs that failed in the same way would pass the comparisons below.
    ASSERT_EQ(first.code, 0) << first.errors;
    EXPECT_EQ(first.image, second.image);
    EXPECT_EQ(first.log, second.log);
    EXPECT_EQ(first.errors, second.errors);
}

TEST(PawnDriver, ErrorCountsPerLineStartAgainInEachCompilation) {
    // Two errors on line 1, then one on the same line of the next compilation: the
    // per-place count must not carry over into a third error (fatal error 107).
    ScriptDir dir;
    auto first = compileScript(dir, "main(){ a; b; }\n");
    EXPECT_EQ(first.code, 1);
    auto second = compileScript(dir, "main(){ a; }\n");
    EXPECT_EQ(second.code, 1);
    EXPECT_EQ(second.errors.find("fatal error 107"), std::string::npos) << second.errors;
    // The single error must still be reported; otherwise the missing 107 would prove nothing.
    EXPECT_NE(second.errors.find("error 17: "), std::string::npos);
}

// The error is raised two includes deep, so three sources are open when compilation is abandoned:
// the script, outer.inc and inner.inc. All must be closed, and the next compilation must succeed.
TEST(PawnDriver, FatalErrorInsideAnIncludeLeavesNothingBehind) {
    ScriptDir dir;
    dir.write("inner.inc", "#error stop here\n");
    // Counts the open descriptors of this process through /proc, so the test needs Linux. The
    // iterator's own descriptor is counted in both calls and cancels out.
    auto openFiles = [] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
        return count;
    };
    const std::size_t before = openFiles();
    dir.write("outer.inc", "#include \"inner\"\n");
    auto failed = compileScript(dir, "#include \"outer\"\nmain(){}\n");
    EXPECT_EQ(openFiles(), before) << "a source file stayed open";
    EXPECT_EQ(failed.code, 1);
    // The message names the innermost file and its own line, not the script that started the
    // chain.
    EXPECT_NE(failed.errors.find("inner.inc (1) : fatal error 111: user error: stop here"), std::string::npos)
        << failed.errors;
    auto ok = compileScript(dir, "main(){}\n");
    EXPECT_EQ(ok.code, 0) << ok.errors;
    EXPECT_EQ(ok.image.size(), 80u);
}

TEST(PawnDriver, SeveralSourcesAreOneProgramWithTheirOwnNames) {
    ScriptDir dir;
    std::string a = dir.write("a.p", "native Beep();\n");
    std::string b = dir.write("b.p", "main(){ Beep(); undefinedname; }\n");
    auto r = runCompiler({dir.path("scriptcc"), a, b, "-O3", "-p"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.errors.find(b + " (1) : error 17: "), std::string::npos) << r.errors;
    // The merged temporary is removed again.
    auto ok = runCompiler({dir.path("scriptcc"), a, dir.write("c.p", "main(){ Beep(); }\n"), "-O3", "-p"});
    EXPECT_EQ(ok.code, 0) << ok.errors;
}

// The estimate for main is 3 cells. A stack of 100 cells is more than 32 above it, so the report
// is left out unless -d2 asks for it. Recursion has no bound to estimate, and the report then says
// so.
TEST(PawnDriver, SizeReportFollowsStackAndDebugLevel) {
    ScriptDir dir;
    auto roomy = compileScript(dir, "main(){}\n", {"-S=100"});
    EXPECT_EQ(roomy.code, 0);
    EXPECT_EQ(roomy.log.find("estimated max. use"), std::string::npos) << roomy.log;
    auto debug = compileScript(dir, "main(){}\n", {"-S=100"}, "-d2");
    EXPECT_NE(debug.log.find("estimated max. use=3 cells (12 bytes)"), std::string::npos) << debug.log;
    auto recursive = compileScript(dir, "f(){ f(); }\nmain(){ f(); }\n");
    EXPECT_NE(recursive.log.find("estimated max. use: unknown, due to recursion\n"), std::string::npos)
        << recursive.log;
}

}  // namespace

// The prefix file is read before the program from the include folders; only a
// missing "default.inc" is silently skipped.
TEST(PawnDriver, PrefixFile) {
    ScriptDir dir;
    // The script compiles only if the constant was defined before its first line, so result code 0
    // proves that the prefix file was read first.
    std::string script = dir.write("script.p", "#if Prefixed != 1\n#error no prefix\n#endif\nmain(){}\n");
    dir.write("pre.inc", "const Prefixed = 1;\n");
    auto named = runCompiler({dir.path("scriptcc"), script, "-ppre", "-i" + dir.path()});
    EXPECT_EQ(named.code, 0) << named.errors;

    // A prefix file named on the command line must exist: its absence is a fatal error that names
    // it.
    auto missing = runCompiler({dir.path("scriptcc"), script, "-pnothere", "-i" + dir.path()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.errors.find("fatal error 100: "), std::string::npos) << missing.errors;
    EXPECT_NE(missing.errors.find("nothere"), std::string::npos) << missing.errors;

    // A separate script is needed here because script.p stops without its prefix. The folder has
    // no default.inc, and its absence must not even leave a warning.
    auto byDefault = runCompiler({dir.path("scriptcc"), dir.write("plain.p", "main(){}\n")});
    EXPECT_EQ(byDefault.code, 0) << byDefault.errors;
    EXPECT_EQ(byDefault.errors, "");
}
