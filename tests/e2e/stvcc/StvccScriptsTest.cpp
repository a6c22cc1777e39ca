// Programs with scripts through the stvcc executable: what a user sees on standard output and
// error, the image the scripts end up in, and what is left in the temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "tests/e2e/stvcc/StvccProcess.h"
#include "tests/stvcc/linear/ImageDecoder.h"
#include "tests/stvcc/pawn/run/AbstractMachine.h"
#include "tests/stvcc/scripts/ScriptFixtures.h"

namespace stvcc::e2e {
namespace {

const fs::path EXECUTABLE = fs::path(STV_BINARY_DIR) / "stvcc";

const std::string NATIVES = scripts_test::accessorNatives();
const fs::path INPUTS = fs::path(STV_SOURCE_DIR) / "tests" / "e2e" / "stvcc" / "inputs";
const fs::path CONTAINERS = fs::path(STV_SOURCE_DIR) / "tests" / "stvcc" / "container" / "TwsFixtures";

// A program whose one chain runs the named scripts, after the given declarations.
std::string program(const std::string& declarations, const std::vector<std::string>& scripts) {
    std::string text = "program \"p\"\n" + declarations + "chain c on device_start {\n";
    for (const std::string& name : scripts) text += "  script(" + name + ")\n";
    return text + "}\n";
}

class StvccScripts : public ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        fs::create_directories(m_root / "tmp");
        m_tmp = fs::canonical(m_root / "tmp");
        write("natives.json", NATIVES);
    }

    // Runs stvcc in the work folder with its own temporary folder.
    Outcome run(const std::vector<std::string>& args, rlim_t maxFileBytes = 0) const {
        RunLimits limits;
        limits.maxFileBytes = maxFileBytes;
        limits.environment = {{"TMPDIR", m_tmp.string()}};
        return runIn(EXECUTABLE, args, limits);
    }

    // Runs a link to the executable in a folder outside the build tree, where no natives file lies
    // on its discovery path (the build tree has one beside stvcc).
    Outcome runWithoutShippedNatives(const std::vector<std::string>& args) {
        if (!m_lone) {
            m_lone = std::make_unique<scripts_test::ScratchDir>();
            std::error_code linked;
            fs::create_hard_link(EXECUTABLE, m_lone->path() / "stvcc", linked);
            if (linked) fs::copy_file(EXECUTABLE, m_lone->path() / "stvcc");
        }
        RunLimits limits;
        limits.environment = {{"TMPDIR", m_tmp.string()}};
        return runIn(m_lone->path() / "stvcc", args, limits);
    }

    void write(const std::string& name, const std::string& content) const {
        fs::create_directories((m_work / name).parent_path());
        std::ofstream(m_work / name, std::ios::binary) << content;
    }
    std::vector<std::uint8_t> readBytes(const std::string& name) const {
        const std::string text = slurp(m_work / name);
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }

    // What the runs left in the temporary folder.
    std::vector<fs::path> leftovers() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(m_tmp)) found.push_back(entry.path());
        return found;
    }

    // The one working directory a failed run kept, named in its note; the text with that
    // directory replaced by "{kept}".
    std::string withKeptDirectory(std::string text) const {
        const auto kept = leftovers();
        if (kept.size() != 1) return text + "\n(" + std::to_string(kept.size()) + " directories kept)";
        const std::string path = kept.front().string();
        for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path)) text.replace(at, path.size(), "{kept}");
        return text;
    }

    fs::path m_tmp;
    std::unique_ptr<scripts_test::ScratchDir> m_lone;
};

// The natives each script image of a device image calls, one set per script cell.
std::multiset<std::set<std::string>> scriptNatives(const std::vector<std::uint8_t>& image) {
    std::multiset<std::set<std::string>> found;
    const auto decoded = linear::testing::decodeImage(image);
    EXPECT_TRUE(decoded.isOk()) << (decoded.isOk() ? "" : decoded.error());
    if (!decoded.isOk()) return found;
    for (const auto& cell : decoded.value().consts) {
        if (cell.typeCode != 2) continue;
        const auto amx = scripts_test::readAmx(cell.bytes);
        EXPECT_TRUE(amx.has_value());
        if (!amx) continue;
        EXPECT_EQ(amx->magic, 0xF1E0);
        EXPECT_EQ(amx->fileVersion, 11);
        // The cell holds the script image and at most the padding of its last word.
        EXPECT_LE(cell.bytes.size() - amx->size, 3u);
        found.insert(std::set<std::string>(amx->natives.begin(), amx->natives.end()));
    }
    return found;
}

TEST_F(StvccScripts, InlineAndImportedScriptsCompileIntoTheImage) {
    write("prog.twc", program("int speed = 0\n"
                              "script blink = \"main() {\\n  SetVar(speed, GetVar(speed) + 1);\\n}\"\n"
                              "import \"lib/counter.p\"\n",
                              {"blink", "counter"}));
    write("lib/counter.p", "// Reports the count.\nmain() {\n  Report(GetVar(speed));\n}\n");
    const Outcome outcome = run({"--pawn-natives", "natives.json", "prog.twc"});
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "prog.bin\n");
    ASSERT_EQ(outcome.status, 0);
    EXPECT_EQ(scriptNatives(readBytes("prog.bin")),
              (std::multiset<std::set<std::string>>{{"GetVar", "SetVar"}, {"GetVar", "Report"}}));
    EXPECT_TRUE(leftovers().empty());
}

// What each script image of a device image does when run with the accessor natives, in image
// order: the natives it called, with their arguments.
std::vector<std::string> scriptRuns(const std::vector<std::uint8_t>& image) {
    std::vector<std::string> runs;
    const auto decoded = linear::testing::decodeImage(image);
    EXPECT_TRUE(decoded.isOk()) << (decoded.isOk() ? "" : decoded.error());
    if (!decoded.isOk()) return runs;
    for (const auto& cell : decoded.value().consts) {
        if (cell.typeCode != 2) continue;
        auto machine = pawnrun::AbstractMachine::load(cell.bytes);
        EXPECT_TRUE(machine.isOk()) << (machine.isOk() ? "" : machine.error());
        if (!machine.isOk()) continue;
        std::string calls;
        machine.value().registerNative("GetVar", [&calls](pawnrun::AbstractMachine&, std::span<const pawnrun::Cell> a) {
            calls += "GetVar(" + std::to_string(a[0]) + ") ";
            return pawnrun::Cell{41};
        });
        for (const char* name : {"SetVar", "Report"}) {
            machine.value().registerNative(name, [&calls, name](pawnrun::AbstractMachine&,
                                                                std::span<const pawnrun::Cell> a) {
                calls += std::string(name) + "(";
                for (std::size_t i = 0; i < a.size(); ++i) calls += (i > 0 ? ", " : "") + std::to_string(a[i]);
                calls += ") ";
                return pawnrun::Cell{0};
            });
        }
        const pawnrun::Outcome outcome = machine.value().runMain();
        runs.push_back(calls + (outcome.returned() ? "" : outcome.describe()));
    }
    return runs;
}

// Each run writes the scripts into a working folder of a random name; the debug information names
// them without it, so the same program compiled twice gives the same image.
TEST_F(StvccScripts, TwoDebugCompilesGiveIdenticalImages) {
    write("prog.twc", program("int speed = 0\n"
                              "script blink = \"main() {\\n  SetVar(speed, GetVar(speed) + 1);\\n}\"\n"
                              "import \"lib/counter.p\"\n",
                              {"blink", "counter"}));
    write("lib/counter.p", "#include \"twice.inc\"\nmain() {\n  ReportTwice(GetVar(speed));\n}\n");
    write("lib/twice.inc", "ReportTwice(value) {\n  Report(value);\n  Report(value + 1);\n}\n");
    for (const char* output : {"first.bin", "second.bin"}) {
        const Outcome outcome =
            run({"--debug", "-I", "lib", "--pawn-natives", "natives.json", "prog.twc", "-o", output});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
    }
    ASSERT_EQ(run({"-I", "lib", "--pawn-natives", "natives.json", "prog.twc", "-o", "plain.bin"}).status, 0);
    const std::vector<std::uint8_t> first = readBytes("first.bin");
    EXPECT_TRUE(first == readBytes("second.bin")) << "the two images differ";
    EXPECT_GT(first.size(), readBytes("plain.bin").size()) << "the debug information is missing";
    // 49152 (0xC000) is the number the scripts know the program's first variable by
    EXPECT_EQ(scriptRuns(first), (std::vector<std::string>{"GetVar(49152) SetVar(49152, 42) ",
                                                           "GetVar(49152) Report(41) Report(42) "}));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(StvccScripts, VerboseRunsSayWhatTheScriptStepDid) {
    write("prog.twc", program("script one = \"main() { Report(1); }\"\nscript two = \"main() { Report(2); }\"\n",
                              {"one", "two"}));
    const Outcome outcome = run({"-v", "--pawn-natives=natives.json", "prog.twc"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string out = outcome.out;
    const std::size_t from = out.find("Compiling PAWN scripts...");
    ASSERT_NE(from, std::string::npos) << out;
    EXPECT_EQ(out.substr(from, out.find("Linearizing...") - from),
              "Compiling PAWN scripts...\n  Using natives: natives.json\n  Natives loaded: 4\n  Compiled 2 scripts\n");
}

TEST_F(StvccScripts, ABrokenScriptIsReportedAtTheAuthorsOwnLines) {
    write("prog.twc", program("int speed = 0\n"
                              "script blink = \"main() {\\n  Undefined();\\n}\"\n"
                              "import \"lib/broken.p\"\n",
                              {"blink", "broken"}));
    // Never closed: the message about it carries a line number in its text too.
    write("lib/broken.p", "main()\n{\n  Missing(GetVar(speed));\n");
    const Outcome outcome = run({"--pawn-natives", "natives.json", "prog.twc"});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(withKeptDirectory(outcome.err),
              "PAWN compilation errors:\n"
              "error: Script 'blink': \"Undefined\" is not defined\n"
              "  --> prog.twc:3:8\n"
              "error: Script 'lib/broken.p': \"Missing\" is not defined\n"
              "  --> lib/broken.p:3:1\n"
              "error: Script 'lib/broken.p': compound statement from line 3 is not closed\n"
              "  --> lib/broken.p:4:1\n"
              "info: Intermediate PAWN source kept for analysis: {kept}\n");
    EXPECT_EQ(outcome.status, 1);
    // What the note promises is there to look at.
    ASSERT_EQ(leftovers().size(), 1u);
    EXPECT_TRUE(fs::exists(leftovers().front() / "script.p"));
    EXPECT_FALSE(fs::exists(m_work / "prog.bin"));
}

TEST_F(StvccScripts, TheNativesFileIsProvenBeforeAnythingElse) {
    write("hello.twc", "program \"hello\"\nint n = 0\nchain c on device_start {\n  n = 1\n}\n");
    write("scripted.twc", program("script x = \"main() {}\"\n", {"x"}));
    write("bad.json", "{ natives");
    write("capital.json", "{\"variable_substitution\": \"Accessors\"}");
    write("malformed.json", "{\"natives\": [{\"id\": 1, \"name\": \"A\"}]}");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--pawn-natives", "missing.json", "hello.twc"}, "Error: --pawn-natives: missing.json: file not found\n"},
        {{"--pawn-natives", "bad.json", "hello.twc"},
         "Error: --pawn-natives: bad.json: invalid JSON: syntax error at line 1, column 3: expected a string for a "
         "member name, found 'natives'\n"},
        {{"--pawn-natives", "capital.json", "hello.twc"},
         "Error: --pawn-natives: capital.json: unknown variable_substitution: Accessors\n"},
        {{"--pawn-natives", "malformed.json", "scripted.twc"},
         "Error: --pawn-natives: malformed.json: malformed entry: natives[0]: \"params\" is missing\n"},
    };
    for (const auto& [args, err] : cases) {
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.out, "") << args[1];
        EXPECT_EQ(outcome.err, err) << args[1];
        EXPECT_EQ(outcome.status, 1) << args[1];
    }
    // A found file that does not load is named by what found it.
    write("config/pawn_natives.json", "{\"variable_substitution\": \"new\"}");
    const Outcome found = runWithoutShippedNatives({"scripted.twc"});
    EXPECT_EQ(found.err, "Error: pawn_natives.json: config/pawn_natives.json: unknown variable_substitution: new\n");
    EXPECT_EQ(found.status, 1);
    // No file at all: the search list, and how to name one.
    fs::remove_all(m_work / "config");
    const Outcome none = runWithoutShippedNatives({"scripted.twc"});
    EXPECT_EQ(none.err.substr(0, 47), "Error: cannot find pawn_natives.json\nSearched:\n");
    EXPECT_NE(none.err.find("\n  config/pawn_natives.json\nUse --pawn-natives <file> to select it explicitly\n"),
              std::string::npos)
        << none.err;
    EXPECT_EQ(none.status, 1);
    EXPECT_FALSE(fs::exists(m_work / "hello.bin"));
    EXPECT_TRUE(leftovers().empty());
}

// A FIFO has no end: one named like an include file or found as the natives file is refused at
// once instead of stalling the run.
TEST_F(StvccScripts, AFifoAmongTheScriptFilesIsRefusedNotWaitedOn) {
    ASSERT_EQ(mkfifo((m_work / "fifo.inc").c_str(), 0600), 0);
    write("inc.twc", program("script x = \"#include \\\"fifo.inc\\\"\\nmain() { Report(1); }\"\n", {"x"}));
    const Outcome included = run({"--pawn-natives", "natives.json", "inc.twc"});
    EXPECT_EQ(withKeptDirectory(included.err),
              "PAWN compilation errors:\nerror: Script 'x': cannot read from file: \"fifo.inc\"\n  --> inc.twc:2:8\n"
              "info: Intermediate PAWN source kept for analysis: {kept}\n");
    EXPECT_EQ(included.status, 1);

    fs::create_directory(m_work / "config");
    ASSERT_EQ(mkfifo((m_work / "config" / "pawn_natives.json").c_str(), 0600), 0);
    write("plain.twc", program("script x = \"main() { Report(1); }\"\n", {"x"}));
    const Outcome found = runWithoutShippedNatives({"plain.twc"});
    EXPECT_EQ(found.err, "Error: pawn_natives.json: config/pawn_natives.json: not a regular file\n");
    EXPECT_EQ(found.status, 1);
}

TEST_F(StvccScripts, TheStandardIncludeFolderServesFloatWithoutAnOption) {
    write("prog.twc",
          program("script f = \"#include <float>\\nmain() { new Float:x = 1.5; Report(floatround(x * 2 + 0.5)); }\"\n",
                  {"f"}));
    const Outcome outcome = run({"--pawn-natives", "natives.json", "prog.twc"});
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(scriptNatives(readBytes("prog.bin")),
              (std::multiset<std::set<std::string>>{{"Report", "float", "floatadd", "floatmul", "floatround"}}));
}

TEST_F(StvccScripts, AStackThatCannotBeSizedIsAWarning) {
    write("prog.twc",
          program("script r = \"f(n) { return n > 0 ? f(n - 1) : 0; }\\nmain() { Report(f(3)); }\"\n", {"r"}));
    const Outcome outcome = run({"--pawn-natives", "natives.json", "prog.twc"});
    EXPECT_EQ(outcome.out, "prog.bin\n");
    EXPECT_EQ(outcome.err,
              "PAWN compilation warnings:\n"
              "warning: Script 'r': its stack use cannot be estimated (due to recursion), so it keeps a stack of 33 "
              "cells, which may be too small on the device\n");
    EXPECT_EQ(outcome.status, 0);
}

TEST_F(StvccScripts, AFullDiskFailsTheScriptInsteadOfCompilingATruncatedOne) {
    std::string big = "main() {\n";
    for (int i = 0; i < 400; ++i) big += "  Report(" + std::to_string(i) + ");\n";
    big += "}\n";
    write("big.p", big);
    write("prog.twc", program("import \"big.p\"\n", {"big"}));
    const Outcome outcome = run({"--pawn-natives", "natives.json", "prog.twc"}, 4096);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(withKeptDirectory(outcome.err),
              "PAWN compilation errors:\n"
              "error: Script 'big.p': cannot write {kept}/script.p: File too large\n"
              "Intermediate PAWN source kept for analysis: {kept}\n");
    EXPECT_EQ(outcome.status, 1);
}

// Whatever a script holds, the run ends with the compiler's diagnostics: no crash, no hang.
TEST_F(StvccScripts, BadScriptsEndInDiagnostics) {
    std::string garbage = "main() {\n";
    for (int i = 0; i < 2048; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
    write("garbage.p", garbage);
    write("long.p", "main() { Report(" + std::string(100000, '1') + " + Unknown); }\n");
    write("cycle.p", "#include \"a.inc\"\nmain() { Report(a() + b()); }\n");
    write("a.inc", "#include \"b.inc\"\nstock a() { return Undefined; }\n");
    write("b.inc", "#include \"a.inc\"\nstock b() { return 2; }\n");
    write("utf8.p", "main() { Report(1); \xC3\x28 \xFF\xFE }\n");
    write("missing.p", "#include \"nowhere.inc\"\nmain() {}\n");
    for (const char* name : {"garbage", "long", "cycle", "utf8", "missing"}) {
        write(std::string(name) + ".twc", program(std::string("import \"") + name + ".p\"\n", {name}));
        const Outcome outcome = run({"--pawn-natives", "natives.json", std::string(name) + ".twc"});
        EXPECT_EQ(outcome.status, 1) << name << "\n" << outcome.err;
        EXPECT_EQ(outcome.err.substr(0, 32), "PAWN compilation errors:\nerror: ") << name << "\n" << outcome.err;
        EXPECT_NE(outcome.err.find("Script '" + std::string(name) + ".p': "), std::string::npos) << name;
        for (const fs::path& kept : leftovers()) fs::remove_all(kept);
    }
}

// A natives file declaring every device native the generated configuration scripts call, strfloat
// among them as float.inc declares it, compiles a configured program to the image it gets without
// strfloat in the file; another heading for strfloat is refused in plain words.
TEST_F(StvccScripts, ANativesFileWithEveryDeviceNativeServesTheConfigurationScripts) {
    fs::copy(INPUTS / "natives", m_work);
    fs::copy_file(INPUTS / "configured.twc", m_work / "configured.twc");
    const Outcome all = run({"--pawn-natives", "device-natives.json", "configured.twc", "-o", "all.bin"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, "");
    const Outcome without =
        run({"--pawn-natives", "device-natives-without-strfloat.json", "configured.twc", "-o", "without.bin"});
    EXPECT_EQ(without.status, 0) << without.err;
    EXPECT_FALSE(readBytes("all.bin").empty());
    EXPECT_EQ(readBytes("all.bin"), readBytes("without.bin"));

    const Outcome untagged =
        run({"--pawn-natives", "device-natives-untagged-strfloat.json", "configured.twc", "-o", "untagged.bin"});
    EXPECT_EQ(untagged.status, 1);
    EXPECT_NE(untagged.err.find("error: Script 'stvcfg_init': user error: the natives file declares strfloat with "
                                "another heading than Float:strfloat(const string[])\n"),
              std::string::npos)
        << untagged.err;
    EXPECT_FALSE(fs::exists(m_work / "untagged.bin"));
    for (const fs::path& kept : leftovers()) fs::remove_all(kept);
}

// A number no double holds is named with the option, the file and where it stands, and carries a
// code in the JSON report; the JSON library's own words never reach the user.
TEST_F(StvccScripts, ANumberBeyondADoubleInAnOutsideFileIsReportedWithTheFileAndACode) {
    fs::copy(INPUTS / "natives", m_work);
    fs::copy_file(INPUTS / "configured.twc", m_work / "configured.twc");
    fs::create_directories(m_work / "config");
    fs::copy_file(m_work / "beyond-double.json", m_work / "config" / "pawn_natives.json");
    write("catalogue.json", "{\"localConst\": {\"a\": {\"id\": 1e999}}}");
    const std::string where =
        "invalid JSON: syntax error at line 2, column 10: expected a number within the range of doubles, found '1e999'";
    const struct {
        std::vector<std::string> args;
        std::string message;
        int code;
    } cases[] = {
        {{"--pawn-natives", "beyond-double.json", "configured.twc"}, "--pawn-natives: beyond-double.json: " + where,
         402},
        {{"configured.twc"}, "pawn_natives.json: config/pawn_natives.json: " + where, 402},
        {{"--local-const", "catalogue.json", "configured.twc"},
         "--local-const: catalogue.json: invalid JSON: syntax error at line 1, column 29: expected a number within the "
         "range of doubles, found '1e999'",
         208},
    };
    // ./config/pawn_natives.json is found only where no shipped natives file lies beside stvcc.
    for (const auto& row : cases) {
        const Outcome text = runWithoutShippedNatives(row.args);
        EXPECT_EQ(text.status, 1);
        EXPECT_EQ(text.out, "");
        EXPECT_EQ(text.err, "Error: " + row.message + "\n");

        std::vector<std::string> args{"--diagnostics-format", "json"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const Outcome json = runWithoutShippedNatives(args);
        EXPECT_EQ(json.status, 1);
        const nlohmann::json report = nlohmann::json::parse(json.err);
        ASSERT_EQ(report["diagnostics"].size(), 1u) << json.err;
        EXPECT_EQ(report["diagnostics"][0]["code"], row.code) << json.err;
        EXPECT_EQ(report["diagnostics"][0]["severity"], "error");
        EXPECT_EQ(report["diagnostics"][0]["message"], row.message);
        EXPECT_FALSE(fs::exists(m_work / "configured.bin"));
    }
}

// Converting, editing a script file and writing it back is what the two conversions are for. The
// script "counter" is named counter_script in program text (a global has its name), so --to-twc
// writes counter_script.p, and --to-tws reads it back from there into the image.
TEST_F(StvccScripts, AScriptEditedAfterToTwcReachesTheImageThroughToTws) {
    fs::copy_file(CONTAINERS / "scripted.tws", m_work / "scripted.tws");
    fs::create_directories(m_work / "text");
    const Outcome converted = run({"scripted.tws", "--to-twc", "-o", "text/scripted.twc"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    ASSERT_TRUE(fs::exists(m_work / "text" / "counter_script.p"));
    EXPECT_FALSE(fs::exists(m_work / "text" / "counter.p"));

    write("text/counter_script.p", "main() {\n    Report(7);\n}\n");
    const Outcome updated = run({"scripted.tws", "--to-tws", "--scripts-from", "text", "-o", "edited.tws"});
    ASSERT_EQ(updated.status, 0) << updated.err;
    EXPECT_EQ(updated.err,
              "note: script 'blink' <- text/blink.p (unchanged)\nnote: script 'counter' <- text/counter_script.p\n");

    const Outcome original = run({"--pawn-natives", "natives.json", "scripted.tws", "-o", "original.bin"});
    ASSERT_EQ(original.status, 0) << original.err;
    const Outcome edited = run({"--pawn-natives", "natives.json", "edited.tws", "-o", "edited.bin"});
    ASSERT_EQ(edited.status, 0) << edited.err;
    using Natives = std::multiset<std::set<std::string>>;
    EXPECT_EQ(scriptNatives(readBytes("original.bin")), (Natives{{}, {}}));
    EXPECT_EQ(scriptNatives(readBytes("edited.bin")), (Natives{{}, {"Report"}}));
}

}  // namespace
}  // namespace stvcc::e2e
