// Parses generated program texts of 1k and 10k chains with the built-in schema; the reported
// complexity should stay linear in the size of the text.
#include <benchmark/benchmark.h>

#include <string>

#include "stvcc/twc/TwcLexer.h"
#include "stvcc/twc/TwcParser.h"
#include "tests/stvcc/twc/BuiltInSchema.h"
#include "tests/stvcc/twc/GeneratedProgram.h"

namespace {

void parseGenerated(benchmark::State& state, int chainsPerPage) {
    const std::string text = stvcc::twc::testing::generatedProgram(static_cast<int>(state.range(0)), chainsPerPage);
    const auto& schema = stvcc::twc::testing::builtInSchema();
    for (auto _ : state) {
        stvcc::twc::TwcParser parser;
        auto result = parser.parse(text, schema, nullptr, "bench.twc");
        if (!result.isOk()) {
            state.SkipWithError("generated program does not parse");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// Chains in pages of 50.
void BM_ParsePagedChains(benchmark::State& state) { parseGenerated(state, 50); }

// Every chain at top level: one page whose chain names must all be kept unique.
void BM_ParseTopLevelChains(benchmark::State& state) { parseGenerated(state, 0); }

void BM_Tokenize(benchmark::State& state) {
    const std::string text = stvcc::twc::testing::generatedProgram(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        stvcc::twc::TwcLexer lexer;
        benchmark::DoNotOptimize(lexer.tokenize(text, "bench.twc"));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

BENCHMARK(BM_ParsePagedChains)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ParseTopLevelChains)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_Tokenize)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
