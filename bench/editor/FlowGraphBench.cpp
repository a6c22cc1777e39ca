// Writes and reads the flow graphs of generated programs of 1k and 10k chains (every statement
// kind, pages of 50 chains and one page of them all); the reported complexity should stay
// linear in the number of chains.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>

#include "stvcc/adapters/editor/FlowGraphConverter.h"
#include "stvcc/adapters/validators/AstPassRunner.h"
#include "stvcc/twc/TwcParser.h"
#include "tests/stvcc/twc/BuiltInSchema.h"
#include "tests/stvcc/twc/GeneratedProgram.h"

namespace {

using stvcc::adapters::editor::FlowGraphConverter;

// The program as the editor server converts it: parsed, names resolved to references.
const stvcc::ast::Program& generated(int chains, int chainsPerPage) {
    // The page size is part of the key, as the same chains laid out differently are different
    // programs: {1000, 50} and {1000, 0} are built and kept apart. The references returned stay
    // valid while further layouts are added.
    static std::map<std::pair<int, int>, stvcc::ast::Program> programs;
    auto& program = programs[{chains, chainsPerPage}];
    // No pages means not built yet. Parsing happens on the first request for a layout, outside the
    // timed loops, since both callers fetch the program before they start.
    if (program.pages.empty()) {
        const auto& schema = stvcc::twc::testing::builtInSchema();
        auto parsed = stvcc::twc::TwcParser().parse(stvcc::twc::testing::generatedProgram(chains, chainsPerPage), schema,
                                                    nullptr, "bench.twc");
        if (parsed.isOk()) program = stvcc::passes::resolveReferences(parsed.value(), schema);
    }
    return program;
}

void writeFlowGraph(benchmark::State& state, int chainsPerPage) {
    const auto& program = generated(static_cast<int>(state.range(0)), chainsPerPage);
    // The converter receives the schema here, which is why fromFlowGraph below needs nothing but
    // the text.
    const FlowGraphConverter converter(stvcc::twc::testing::builtInSchema());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto result = converter.toFlowGraph(program);
        // An empty text is how a program without a flow graph shows here; timing it would give a
        // meaningless figure.
        if (result.graphJson.empty()) {
            state.SkipWithError("the generated program has no flow graph");
            break;
        }
        bytes = result.graphJson.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void readFlowGraph(benchmark::State& state, int chainsPerPage) {
    const FlowGraphConverter converter(stvcc::twc::testing::builtInSchema());
    // The input comes from the writer, so this benchmark depends on toFlowGraph working, but its
    // time is not counted.
    const std::string text = converter.toFlowGraph(generated(static_cast<int>(state.range(0)), chainsPerPage)).graphJson;
    for (auto _ : state) {
        const auto result = converter.fromFlowGraph(text);
        if (!result.ok) {
            state.SkipWithError("the flow graph does not read back");
            // Leaves the loop, not the function: the counters below are still set, though the run
            // is reported as failed.
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// With 50 chains to a page, 10,000 chains make 200 pages; 0 puts them all on one, which shows
// whether cost depends on the size of a page.
void BM_WritePagedChains(benchmark::State& state) { writeFlowGraph(state, 50); }
void BM_WriteOnePage(benchmark::State& state) { writeFlowGraph(state, 0); }
void BM_ReadPagedChains(benchmark::State& state) { readFlowGraph(state, 50); }
void BM_ReadOnePage(benchmark::State& state) { readFlowGraph(state, 0); }

// Both layouts run at the same two sizes, so their times can be compared row by row.
BENCHMARK(BM_WritePagedChains)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_WriteOnePage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadPagedChains)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadOnePage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
