// A whole compile of a program with 100 scripts of 50 lines each: the road from program text to the
// device image, every script prepared, written, compiled twice (the second time with its estimated
// stack) and read back into the image. Each script reads and writes the program's variables through
// the accessor natives, so the variable substitution runs on every script.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "stvcc/cli/road/CompileRoad.h"
#include "stvcc/scripts/EmbeddedScriptCompiler.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace {

using namespace stvcc;

// One script of exactly 50 lines, as the body of a program text string literal.
std::string scriptLiteral(int index) {
    const std::string n = std::to_string(index);
    std::string lines;
    auto line = [&](const std::string& text) { lines += text + "\\n"; };
    line("new history[8];");
    for (int f = 0; f < 5; ++f) {
        const std::string name = "step" + std::to_string(f);
        line("stock " + name + "(value) {");
        line("    new sum = " + std::to_string(f + index % 7) + ";");
        line("    for (new i = 0; i < 8; i++) {");
        line("        history[i] = history[i] + value * i;");
        line("        if (history[i] > 1000) history[i] = history[i] % 97; else sum += history[i];");
        line("    }");
        line("    return sum;");
        line("}");
    }
    line("main() {");
    line("    new value = GetVar(counter) + " + n + ";");
    line("    switch (value % 4) {");
    line("        case 0: value = step0(value) + step1(value);");
    line("        case 1: value = step2(value);");
    line("        case 2: value = step3(value) - step4(value);");
    line("        default: value = value * 2;");
    line("    }");
    line("    SetVar(total, value);");
    lines += "}";
    return lines;
}

std::string programText(int scripts) {
    std::string text = "program \"scripts\"\nint counter = 0\nint total = 0\n";
    for (int i = 0; i < scripts; ++i) text += "script s" + std::to_string(i) + " = \"" + scriptLiteral(i) + "\"\n";
    for (int i = 0; i < scripts; ++i) {
        text += "chain c" + std::to_string(i) + " {\n  on incoming_command(\"run" + std::to_string(i) + "\")\n";
        text += "  script(s" + std::to_string(i) + ")\n}\n";
    }
    return text;
}

// The natives file the program's scripts are compiled against, in a folder of its own.
class NativesFolder {
public:
    NativesFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "stvcc-scripts-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
        std::ofstream(m_path / "pawn_natives.json")
            << R"({"natives": [{"id": 1, "name": "GetVar", "params": ["id"]},
                               {"id": 2, "name": "SetVar", "params": ["id", "value"]}]})";
    }
    ~NativesFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string file() const { return (m_path / "pawn_natives.json").string(); }

private:
    std::filesystem::path m_path;
};

void BM_ProgramWithScripts(benchmark::State& state) {
    const NativesFolder natives;
    adapters::EmbeddedScriptCompiler scripts;
    CompileRequest request = programTextRequest(programText(static_cast<int>(state.range(0))),
                                                twc::testing::builtInSchema(), "scripts.twc");
    request.pawnNativesPath = natives.file();
    request.scriptCompiler = &scripts;
    for (auto _ : state) {
        SilentCompileSink sink;
        const CompileOutcome outcome = runCompileRoad(request, sink);
        if (!outcome.succeeded()) {
            state.SkipWithError(("the benchmark program does not compile: " + outcome.error).c_str());
            return;
        }
        benchmark::DoNotOptimize(outcome.image.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProgramWithScripts)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
