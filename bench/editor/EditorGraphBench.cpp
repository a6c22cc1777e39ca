// Exports generated programs of 1k and 10k chains (every statement kind, pages of 50 chains) as
// editor graphs in both modes and imports them back; the reported complexity should stay linear
// in the number of chains.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/adapters/validators/AstPassRunner.h"
#include "stvcc/twc/TwcParser.h"
#include "tests/stvcc/twc/BuiltInSchema.h"
#include "tests/stvcc/twc/GeneratedProgram.h"

namespace {

using stvcc::adapters::editor::EditorGraphConverter;
using stvcc::adapters::editor::EditorGraphMode;

// The program as the editor server converts it: parsed, names resolved to references.
const stvcc::ast::Program& generated(int chains) {
    // Kept for the whole run, so that the export and import benchmarks of one size share a single
    // parse. Inserting into a std::map does not move its other elements, so references handed out
    // earlier stay valid.
    static std::map<int, stvcc::ast::Program> programs;
    auto& program = programs[chains];
    // Indexing the map has just created an empty program if there was none, and having no pages
    // marks it as still to be built. A failed parse leaves it that way, so the next call tries
    // again.
    if (program.pages.empty()) {
        const auto& schema = stvcc::twc::testing::builtInSchema();
        auto parsed = stvcc::twc::TwcParser().parse(stvcc::twc::testing::generatedProgram(chains), schema, nullptr, "bench.twc");
        if (parsed.isOk()) program = stvcc::passes::resolveReferences(parsed.value(), schema);
    }
    return program;
}

void exportEditorGraph(benchmark::State& state, EditorGraphMode mode) {
    const auto& program = generated(static_cast<int>(state.range(0)));
    const EditorGraphConverter converter;
    // Declared outside the loop because the rate below needs the size after the last iteration.
    // Each iteration converts the same program.
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto result = converter.toEditorGraph(program, mode);
        bytes = result.graphJson.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void importEditorGraph(benchmark::State& state, EditorGraphMode mode) {
    const EditorGraphConverter converter;
    // Exported before the timed loop, so the import figures hold no export time.
    const std::string text = converter.toEditorGraph(generated(static_cast<int>(state.range(0))), mode).graphJson;
    const auto& schema = stvcc::twc::testing::builtInSchema();
    for (auto _ : state) {
        const auto result = converter.fromEditorGraph(text, schema);
        if (!result.ok) {
            state.SkipWithError("the editor graph does not read back");
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
    // Import counts the bytes it reads, export those it writes; for one program and mode both are
    // the same text.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// BENCHMARK registers a function that takes only the state, so each mode gets a wrapper.
void BM_ExportStructured(benchmark::State& state) { exportEditorGraph(state, EditorGraphMode::Structured); }
void BM_ExportFlat(benchmark::State& state) { exportEditorGraph(state, EditorGraphMode::Flat); }
void BM_ImportStructured(benchmark::State& state) { importEditorGraph(state, EditorGraphMode::Structured); }
void BM_ImportFlat(benchmark::State& state) { importEditorGraph(state, EditorGraphMode::Flat); }

// Complexity fits the times of both sizes to a line through N, the value given to SetComplexityN.
BENCHMARK(BM_ExportStructured)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ExportFlat)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ImportStructured)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ImportFlat)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
