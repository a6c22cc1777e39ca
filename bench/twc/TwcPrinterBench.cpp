// Prints generated programs of 1k and 10k chains, with loop detection for every chain as a
// caller hands it in; the reported complexity should stay linear in the number of chains.
#include <benchmark/benchmark.h>

#include <string>

#include "stvcc/twc/printer/TwcPrinter.h"
#include "tests/stvcc/twc/BuiltInSchema.h"
#include "tests/stvcc/twc/GeneratedProgram.h"
#include "tests/stvcc/twc/printer/PrinterTestSupport.h"

namespace {

using namespace stvcc;

void BM_PrintChains(benchmark::State& state) {
    const ast::Program program = twc::testing::parsedGeneratedProgram(static_cast<int>(state.range(0)));
    const auto loops = twc::testing::detectChainLoops(program);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const twc::TwcPrinter printer(&twc::testing::builtInSchema());
        const std::string text = printer.print(program, loops);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_DetectChainLoops(benchmark::State& state) {
    const ast::Program program = twc::testing::parsedGeneratedProgram(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(twc::testing::detectChainLoops(program));
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_PrintChains)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_DetectChainLoops)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
