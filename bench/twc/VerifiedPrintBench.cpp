// Verified printing of generated programs of 200 and 2,000 chains: print, read back, two images and
// their comparison. The reported complexity should stay linear in the number of chains.
#include <benchmark/benchmark.h>

#include <string>

#include "stvcc/twc/printer/VerifiedPrint.h"
#include "tests/stvcc/twc/BuiltInSchema.h"
#include "tests/stvcc/twc/GeneratedProgram.h"

namespace {

using namespace stvcc;

void BM_VerifiedPrint(benchmark::State& state) {
    const ast::Program program = twc::testing::parsedGeneratedProgram(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const twc::VerifiedPrintResult result = twc::printVerifiedTwc(program, twc::testing::builtInSchema());
        if (!result.verified) state.SkipWithError("the generated program did not prove");
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_VerifiedPrint)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
