// Program text of N chains compiled to a device image in process, and the back end alone
// (linearizer and image writer over the checked graph). Each chain has its own global and its own
// command text, so both tables grow with N (and stay below the 16384 cells a table holds); the
// reported complexity should stay close to linear.
#include <benchmark/benchmark.h>

#include <string>

#include "stvcc/compile/CompileProgram.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace {

using namespace stvcc;

using twc::testing::builtInSchema;

std::string programText(int chains) {
    std::string text = "program \"bench\"\nconst limit = 100\n";
    for (int i = 0; i < chains; ++i) text += "int v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    for (int i = 0; i < chains; ++i) {
        const std::string v = "v" + std::to_string(i);
        text += "chain c" + std::to_string(i) + " {\n  on incoming_command(\"cmd" + std::to_string(i) + "\")\n";
        text += "  " + v + " = " + v + " + " + std::to_string(i % 97) + "\n";
        text += "  if " + v + " > limit {\n    send_answer(\"high\", " + v + ")\n  } else {\n";
        text += "    delay(1s)\n  }\n}\n";
    }
    return text;
}

void BM_CompileProgramText(benchmark::State& state) {
    const std::string text = programText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const compile::CompileResult result = compile::compileProgramText(text, builtInSchema(), {});
        if (!result.succeeded()) {
            state.SkipWithError(("the benchmark program does not compile: " +
                                 result.allDiagnostics().front().message).c_str());
            return;
        }
        benchmark::DoNotOptimize(result.image.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CompileProgramText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_LinearizeAndEmit(benchmark::State& state) {
    const compile::CompileResult compiled =
        compile::compileProgramText(programText(static_cast<int>(state.range(0))), builtInSchema(), {});
    if (!compiled.succeeded()) {
        state.SkipWithError("the benchmark program does not compile");
        return;
    }
    for (auto _ : state) {
        auto image = compile::emitImage(*compiled.graph, compiled.symbols, &builtInSchema(), nullptr);
        benchmark::DoNotOptimize(image);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LinearizeAndEmit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
