// Compile time of large initialised and zero-filled arrays: the tables of a many-row array are
// put in front of its rows in one move, and runs of zeros are written as one count, so the cost
// per row stays flat from 25,000 to 100,000 rows.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/pawn/CompileEachIteration.h"

namespace {

enum Shape { GlobalNames, LocalNames, NumberRows };

// An initialiser of `rows` rows, one a line (a line has a length limit, a file has none).
std::string rowsScript(int rows, Shape shape) {
    std::string body;
    for (int r = 0; r < rows; ++r) {
        if (shape == NumberRows)
            body += "    [" + std::to_string(r) + ", " + std::to_string(r % 7) + ", -1],\n";
        else
            body += "    \"r" + std::to_string(r % 100000) + "\",\n";
    }
    const std::string last = std::to_string(rows - 1);
    switch (shape) {
    case GlobalNames:
        return "new const names[" + std::to_string(rows) + "]{8} = [\n" + body + "];\nmain() { return names[" + last +
               "]{1}; }\n";
    case LocalNames:
        return "main() {\n    new const names[" + std::to_string(rows) + "]{8} = [\n" + body +
               "    ];\n    return names[" + last + "]{1};\n}\n";
    case NumberRows:
        return "new table[" + std::to_string(rows) + "][3] = [\n" + body + "];\nmain() { return table[" + last +
               "][1]; }\n";
    }
    return {};
}

void BM_CompileInitialisedRows(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const auto shape = static_cast<Shape>(state.range(1));
    pawnbench::compileEachIteration(state, "pawnbench-rows" + std::to_string(rows) + "-" + std::to_string(shape),
                                    rowsScript(rows, shape));
    state.SetComplexityN(rows);
}

BENCHMARK(BM_CompileInitialisedRows)
    ->ArgsProduct({{25000, 50000, 100000}, {GlobalNames, LocalNames, NumberRows}})
    ->ArgNames({"rows", "shape"})
    ->Unit(benchmark::kMillisecond);

// A zero-filled static local array: its zeros reach the function's data as one count.
void BM_CompileZeroStaticArray(benchmark::State& state) {
    const auto cells = std::to_string(state.range(0));
    pawnbench::compileEachIteration(state, "pawnbench-static" + cells,
                                    "main() {\n    static s[" + cells + "];\n    return s[1];\n}\n");
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_CompileZeroStaticArray)->RangeMultiplier(10)->Range(10000, 10000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
