// Every compilation starts from the same state: what a script compiles to (result, image,
// messages, log) does not depend on what the process compiled before it, however that
// compilation ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/stvcc/pawn/front/PawnRun.h"

namespace {

struct Input {
    std::string name;
    std::string source;
    std::vector<std::string> options;
};

struct Outcome {
    int code;
    std::vector<unsigned char> image;
    std::string errors;
    std::string log;

    bool operator==(const Outcome&) const = default;
};

// Compiles as the fuzz target does: every include resolves to the script itself.
Outcome compile(const pawntest::ScriptDir& dir, const Input& input) {
    const std::string script = dir.write("script.p", input.source);
    std::vector<std::string> args = {dir.path("scriptcc"), script, "-S=64", "-O3", "-p", "-d2"};
    args.insert(args.end(), input.options.begin(), input.options.end());
    stvcc::pawn::setSourceRewrite([script](const std::string& name) -> std::optional<std::string> {
        if (name == script)
            return std::nullopt;
        return script;
    });
    pawntest::RunResult r = pawntest::runCompiler(args);
    stvcc::pawn::clearSourceRewrite();
    return {r.code, r.image, r.errors, r.log};
}

// Scripts that leave the compiler in an unusual place: a fatal error inside an include, the
// error limit, open comments and conditionals, pragmas that change settings, other options.
std::vector<Input> disturbers(const pawntest::ScriptDir& dir) {
    std::string manyErrors = "main() {\n";
    for (int i = 0; i < 30; ++i)
        manyErrors += "    undefined" + std::to_string(i) + ";\n";
    manyErrors += "}\n";
    std::string deepIncludes;
    for (int i = 0; i < 12; ++i)
        deepIncludes += "#include \"again" + std::to_string(i) + "\"\n";
    return {
        {"fatal error in an include", "#include \"x\"\n#error stop\nmain() {}\n", {}},
        {"error limit", manyErrors, {}},
        {"open comment", "main() { /* never closed\n", {}},
        {"open conditional", "#if 1\nmain() {}\n", {}},
        {"settings by pragma",
         "#pragma ctrlchar '$'\n#pragma semicolon 1\n#pragma tabsize 2\n#pragma dynamic 77\n"
         "#pragma rational Float(3)\n#pragma library core\n#pragma deprecated old\n"
         "#pragma amxlimit 100000\n#pragma warning disable 203\nmain() { new x = 1.5; }\n",
         {}},
        {"string continued", "main() { new s[] = ''a'' ...\n ''b'' ... \"c\"; }\n", {}},
        {"states", "main() { state a; f(); }\nf() <a> { state b; }\nf() <b> {}\nentry() <b> {}\n", {}},
        {"nested includes", deepIncludes + "main() {}\n", {}},
        {"packed cells and overlays", "main() { new s{} = \"abc\"; return s{0}; }\n", {"-C64", "-V", "-d3"}},
        {"key and small cells", "main() { return 1; }\n", {"-C16", "-k1234"}},
        {"error file", "main() { undefined; }\n", {"-e" + dir.path("errors.txt")}},
        {"byte-order mark and UTF-8", "\xef\xbb\xbfmain() { return '\xc3\xa9'; }\n", {}},
    };
}

// Every third script of the statement corpus, and one with errors.
std::vector<Input> scripts() {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = std::filesystem::path(STV_SOURCE_DIR) / "tests/stvcc/pawn/stmt/corpus";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<Input> inputs;
    for (std::size_t i = 0; i < files.size(); i += 3) {
        std::ifstream in(files[i], std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        inputs.push_back({files[i].filename().string(), text.str(), {}});
    }
    inputs.push_back({"with errors", "main() { new a = b; return a + ; }\n", {}});
    return inputs;
}

TEST(CompileSequence, EveryCompilationStartsFromTheSameState) {
    pawntest::ScriptDir dir;
    const std::vector<Input> plain = scripts();
    const std::vector<Input> others = disturbers(dir);
    const Input baseline{"baseline", "main() {}\n", {}};

    // Each script after the baseline, then twice after a disturber, other ones each time.
    for (std::size_t i = 0; i < plain.size(); ++i) {
        compile(dir, baseline);
        const Outcome expected = compile(dir, plain[i]);
        for (std::size_t round = 0; round < 2; ++round) {
            const Input& before = others[(i + round * 5) % others.size()];
            compile(dir, before);
            EXPECT_TRUE(compile(dir, plain[i]) == expected) << plain[i].name << " after " << before.name;
        }
    }
    // Each disturber after the baseline, then after three others.
    for (std::size_t i = 0; i < others.size(); ++i) {
        compile(dir, baseline);
        const Outcome expected = compile(dir, others[i]);
        for (std::size_t step = 1; step <= 3; ++step) {
            const Input& before = others[(i + step * 5) % others.size()];
            compile(dir, before);
            EXPECT_TRUE(compile(dir, others[i]) == expected) << others[i].name << " after " << before.name;
        }
    }
}

// An error file named by one compilation is not used by the next: its messages go to the host.
TEST(CompileSequence, ErrorFileBelongsToOneCompilation) {
    pawntest::ScriptDir dir;
    Outcome toFile = compile(dir, {"", "main() { undefined; }\n", {"-e" + dir.path("errors.txt")}});
    EXPECT_EQ(toFile.code, 1);
    EXPECT_EQ(toFile.errors, "");
    Outcome toHost = compile(dir, {"", "main() { undefined; }\n", {}});
    EXPECT_EQ(toHost.code, 1);
    EXPECT_NE(toHost.errors.find("error 17"), std::string::npos) << toHost.errors;
}

}  // namespace
