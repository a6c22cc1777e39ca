// Tests of compiling a program's scripts: images, errors of every script and where messages point.
#include <gtest/gtest.h>

#include "stvcc/scripts/ScriptCompilationPass.h"
#include "tests/stvcc/scripts/ScriptFixtures.h"

namespace stvcc::adapters {
namespace {

namespace fs = std::filesystem;
using scripts_test::accessorNatives;
using scripts_test::readAmx;
using scripts_test::readText;
using scripts_test::ScratchDir;

// A script with neither file path nor span; tests that care about where messages point set those
// fields afterwards.
cfg::ScriptDef script(const std::string& name, const std::string& code) { return cfg::ScriptDef{name, code, {}, {}, {}, {}}; }

// A span of a single point, with start and end equal in both line and column.
Span at(const std::string& file, std::uint32_t line, std::uint32_t column) {
    Span span;
    span.file = file;
    span.startLine = span.endLine = line;
    span.startCol = span.endCol = column;
    return span;
}

// A diagnostic without spans gives a word instead of reading the front of an empty list.
std::string where(const Diagnostic& diagnostic) {
    if (diagnostic.spans.empty()) return "nowhere";
    const Span& span = diagnostic.spans.front();
    return span.file + ":" + std::to_string(span.startLine) + ":" + std::to_string(span.startCol);
}

class Pass : public ::testing::Test {
protected:
    // The sole variable the scripts may name; any other name stays as it is and reaches the
    // compiler as an undefined symbol.
    Pass() { m_indices.globals["speed"] = 0xC001; }

    // Runs the pass over the scripts with a fresh adapter; the working directory of a failure is
    // removed with the scratch folder.
    Result<ScriptCompilationPass::ImageMap, Diagnostics> run(const std::vector<cfg::ScriptDef>& scripts,
                                                             const std::string& syntax = "accessors",
                                                             const std::string& dumpDir = "",
                                                             bool madeWorkDir = false) {
        cfg::Graph graph;
        // Scripts are stored by name, so two definitions with the same name would leave just the
        // later one.
        for (const cfg::ScriptDef& def : scripts) graph.scripts[def.name] = def;
        PawnCompileOptions options;
        options.includePaths = {m_dir.path().string()};
        // With madeWorkDir the folder option stays unset and the adapter has to make a working
        // directory of its own.
        if (!madeWorkDir) options.tempDir = m_dir / "work";
        PawnCompilerAdapter adapter(m_dir.write("natives.json", accessorNatives(syntax)), options);
        ScriptCompilationPass pass(adapter, options.includePaths);
        // An empty folder name means no dump.
        pass.setDumpEnabled(!dumpDir.empty(), dumpDir);
        auto result = pass.process(graph, m_indices);
        // The pass is local to this call, so its warnings are copied into the fixture where the
        // test can still read them, also after a failed run.
        m_warnings = pass.warnings;
        return result;
    }

    ScratchDir m_dir;
    VariableIndexMap m_indices;
    Diagnostics m_warnings;
};

TEST_F(Pass, AProgramWithoutScriptsCompilesNothing) {
    PawnCompilerAdapter adapter(m_dir.write("natives.json", "{}"), PawnCompileOptions{});
    ScriptCompilationPass pass(adapter, {});
    // A leftover from an imagined earlier run: process must clear it even when there is nothing to
    // compile.
    pass.warnings.emplace_back(Severity::Warning, 1, "stale", DiagnosticCategory::Pawn);
    const auto result = pass.process(cfg::Graph{}, m_indices);
    ASSERT_TRUE(result.isOk());
    EXPECT_TRUE(result.value().empty());
    EXPECT_TRUE(pass.warnings.empty());
}

TEST_F(Pass, EveryScriptIsCompiledUnderItsName) {
    cfg::ScriptDef imported = script("lib", "main() { SetVar(speed, GetVar(speed) + 1); }\n");
    // The file path is for messages; the image is still found under "lib" and not under the path.
    imported.filePath = "scripts/lib.p";
    const auto result = run({script("blink", "main() { Report(GetVar(speed)); }\n"), imported});
    ASSERT_TRUE(result.isOk()) << where(result.error()[0]) << " " << result.error()[0].message;
    ASSERT_EQ(result.value().size(), 2u);
    // Reading the images back shows that they are whole: readAmx gives nothing if the stated size
    // exceeds the bytes or the heap starts above the stack top.
    for (const auto& [name, image] : result.value()) {
        const auto amx = readAmx(image);
        ASSERT_TRUE(amx.has_value()) << name;
        EXPECT_EQ(amx->magic, 0xF1E0) << name;
        // Having main alone adds no entry to the table of public functions.
        EXPECT_EQ(amx->publics, std::vector<std::string>{}) << name;
    }
    EXPECT_TRUE(result.value().contains("lib"));
}

TEST_F(Pass, NamesBecomeDeviceNumbersInScriptsAndTheFilesTheyInclude) {
    // The name stands in the included file and not in the script, so this compiles only if
    // included files are prepared as well.
    m_dir.write("uses.inc", "stock current() { return GetVar(speed); }\n");
    m_dir.write("unknown.inc", "stock current() { return GetVar(elsewhere); }\n");
    EXPECT_TRUE(run({script("a", "#include <uses.inc>\nmain() { Report(current()); }\n")}).isOk());
    // "elsewhere" has no entry in the map, so it is left in the text and the compiler reports it.
    const auto failed = run({script("b", "#include <unknown.inc>\nmain() { Report(current()); }\n")});
    ASSERT_FALSE(failed.isOk());
    EXPECT_NE(failed.error()[0].message.find("\"elsewhere\" is not defined"), std::string::npos)
        << failed.error()[0].message;
    // The compiler reads a prepared copy of the include, but the message must name the user's own
    // file, here by its canonical path.
    EXPECT_EQ(where(failed.error()[0]), fs::canonical(m_dir.path()).string() + "/unknown.inc:1:1");
}

TEST_F(Pass, MessagesPointAtTheUsersOwnFileAndLine) {
    const std::string broken = "main()\n{\n  Undefined();\n}\n";
    cfg::ScriptDef imported = script("lib", broken);
    // This path is relative to the file that imports it: "prog/main.twc" and "scripts/lib.p" give
    // "prog/scripts/lib.p".
    imported.filePath = "scripts/lib.p";
    imported.span = at("prog/main.twc", 2, 8);
    cfg::ScriptDef inlined = script("one", "main() {\n Undefined(); }");
    inlined.span = at("prog/main.twc", 7, 8);
    // With neither path nor span, the script's name takes the place of the file.
    cfg::ScriptDef fromContainer = script("tws", broken);
    const auto result = run({imported, inlined, fromContainer});
    ASSERT_FALSE(result.isOk());
    std::vector<std::string> places;
    for (const Diagnostic& diagnostic : result.error()) {
        // The message is cut at its first colon, which keeps the "Script '...'" part and drops the
        // compiler's wording.
        places.push_back(std::string(severityText(diagnostic.severity)) + " " + where(diagnostic) + " " +
                         diagnostic.message.substr(0, diagnostic.message.find(':')));
    }
    EXPECT_EQ(places, (std::vector<std::string>{
                          "error prog/scripts/lib.p:3:1 Script 'scripts/lib.p'",
                          "error prog/main.twc:7:8 Script 'one'",
                          "error tws:3:1 Script 'tws'",
                      }));
}

TEST_F(Pass, OneFailureDoesNotStopTheOthersAndKeptWarningsStay) {
    m_dir.write("x/lib.inc", "stock x() { return 1; }\n");
    m_dir.write("y/lib.inc", "stock y() { return 2; }\n");
    // Two different files with the same last name: the compiler warns (239) and skips the second.
    const auto result = run({script("a", "main() { Undefined(); }\n"),
                             script("b", "#include \"x/lib.inc\"\n#include \"y/lib.inc\"\nmain() { Report(x()); }\n")},
                            "brask-pre2022", "", true);
    ASSERT_FALSE(result.isOk());
    // One entry is the compile error of "a", the other the note about the kept directory.
    ASSERT_EQ(result.error().size(), 2u);
    EXPECT_NE(result.error()[0].message.find("Script 'a': \"Undefined\" is not defined"), std::string::npos);
    // The working directory stays for the user to look at, and the run says so once.
    EXPECT_EQ(result.error()[1].severity, Severity::Info);
    const std::string note = "Intermediate PAWN source kept for analysis: ";
    ASSERT_EQ(result.error()[1].message.substr(0, note.size()), note);
    // The adapter chose the directory, so its path can be learned only from the text behind the
    // fixed start of the note.
    const fs::path kept = result.error()[1].message.substr(note.size());
    EXPECT_TRUE(fs::exists(kept / "script.p"));
    // This directory was not placed in the scratch folder by the fixture, so the test removes it
    // itself.
    fs::remove_all(kept);
    // The warning is delivered apart from the errors, so a failed result does not swallow it.
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_EQ(codeNumber(m_warnings[0].code), 1005);
    EXPECT_EQ(m_warnings[0].message.substr(0, 12), "Script 'b': ");
}

TEST_F(Pass, AStackThatCannotBeEstimatedIsAWarning) {
    // f calls itself, so the depth of its calls, and with it the stack need, has no bound that can
    // be read from the code.
    cfg::ScriptDef recursive = script("r", "f(n) { return n > 0 ? f(n - 1) : 0; }\nmain() { Report(f(3)); }\n");
    const auto result = run({recursive, script("s", "main() { Report(1); }\n")});
    ASSERT_TRUE(result.isOk());
    // Script "s" has no recursion and adds no warning, and the warning for "r" does not turn the
    // run into a failure.
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_EQ(m_warnings[0].severity, Severity::Warning);
    EXPECT_EQ(codeNumber(m_warnings[0].code), 402);
    EXPECT_EQ(m_warnings[0].message,
              "Script 'r': its stack use cannot be estimated (due to recursion), so it keeps a stack of 33 cells, which "
              "may be too small on the device");
}

TEST_F(Pass, TheDumpShowsThePreparedText) {
    const std::string code = "// note\nmain() { Report(GetVar(speed)); }\n";
    // The nested dump folder does not exist yet and has to be created. With this syntax the number
    // is written in small letters, 0xc001, and the comment stays in the dumped text.
    ASSERT_TRUE(run({script("h", code)}, "brask-pre2022", m_dir / "dump/deep").isOk());
    EXPECT_EQ(readText(m_dir / "dump/deep/h_preprocessed.p"),
              "// Preprocessed script: h\n// Variables have been substituted with hex offsets\n\n"
              "// note\nmain() { Report(GetVar(0xc001)); }\n");
    ASSERT_TRUE(run({script("a", code)}, "accessors", m_dir / "dump").isOk());
    EXPECT_EQ(readText(m_dir / "dump/a_preprocessed.p"),
              "// Preprocessed script: a\n// Variables have been substituted with hex offsets\n\n"
              "\nmain() { Report(GetVar(0xC001)); }\n");
}

}  // namespace
}  // namespace stvcc::adapters
