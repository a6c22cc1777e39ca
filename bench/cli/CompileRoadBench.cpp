// The whole compile road in process, program text of N chains to the device image, and the back
// end alone (linearizer and image writer over the checked graph the road left). Each chain has its
// own global and its own command text, so both tables grow with N (and stay below the 16384 cells
// a table holds); the reported complexity should stay close to linear.
#include <benchmark/benchmark.h>

#include <string>

#include "stvcc/cli/road/CompileRoad.h"
#include "stvcc/embedded/DefaultSchema.h"
#include "stvcc/linear/BinaryEmitter.h"
#include "stvcc/linear/Linearizer.h"
#include "stvcc/schema/SchemaLoader.h"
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

// Compiles the text once per iteration; N is the benchmark's argument.
void compileEachIteration(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        const CompileOutcome outcome = compileProgramText(text, builtInSchema());
        if (!outcome.succeeded()) {
            state.SkipWithError(("the benchmark program does not compile: " + outcome.error).c_str());
            return;
        }
        benchmark::DoNotOptimize(outcome.image.data());
    }
    state.SetComplexityN(state.range(0));
}

void BM_CompileRoad(benchmark::State& state) { compileEachIteration(state, programText(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_CompileRoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_LinearizeAndEmit(benchmark::State& state) {
    const CompileOutcome compiled = compileProgramText(programText(static_cast<int>(state.range(0))), builtInSchema());
    if (!compiled.succeeded()) {
        state.SkipWithError("the benchmark program does not compile");
        return;
    }
    for (auto _ : state) {
        adapters::Linearizer linearizer(&builtInSchema(), nullptr);
        auto linear = linearizer.linearize(*compiled.graph, compiled.symbols);
        auto image = adapters::BinaryEmitter().emit(linear.value());
        benchmark::DoNotOptimize(image);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LinearizeAndEmit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The fixed cost of every run of the command line: the built-in schema read from its JSON text.
void BM_LoadBuiltInSchema(benchmark::State& state) {
    const std::string text(embedded::DEFAULT_SCHEMA);
    for (auto _ : state) {
        auto loaded = adapters::SchemaLoader().load(text);
        if (!loaded.isOk()) {
            state.SkipWithError("the built-in schema does not load");
            return;
        }
        benchmark::DoNotOptimize(loaded.value().blocks.size());
    }
}
BENCHMARK(BM_LoadBuiltInSchema)->Unit(benchmark::kMicrosecond);

// One chain of N plain steps: the linearizer looks nodes up by id for each of them.
void BM_CompileOneLongChain(benchmark::State& state) {
    std::string text = "program \"bench\"\nint v = 0\nchain c on device_start {\n";
    for (std::int64_t i = 0; i < state.range(0); ++i) text += "  v = v + 1\n";
    compileEachIteration(state, text + "}\n");
}
BENCHMARK(BM_CompileOneLongChain)->Arg(8192)->Arg(65535)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Program text of N small chains, far more than the image holds (60 MiB at 1,500,000): the run
// must stop at the first chain beyond the limit, so the time is the reading of the text, not the
// compile of the whole program. Peak memory is worth watching by hand (/usr/bin/time -v).
void BM_RefuseChainsBeyondTheImage(benchmark::State& state) {
    std::string text = "program \"bench\"\nint v = 0\npage \"a\" {\n";
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        text += "  chain c" + std::to_string(i) + " on device_start { v = 1 }\n";
    }
    text += "}\n";
    for (auto _ : state) {
        const CompileOutcome outcome = compileProgramText(text, builtInSchema());
        if (outcome.succeeded() || outcome.failedStep != CompileStep::Parse) {
            state.SkipWithError("the program was not refused while it was read");
            return;
        }
        benchmark::DoNotOptimize(outcome.steps.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RefuseChainsBeyondTheImage)->Arg(70000)->Arg(1500000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
