// Compile time of generated device scripts of growing length. The cost per line
// should stay flat: symbol lookups are hashed and the stack walk visits each function once.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/pawn/CompileEachIteration.h"

namespace {

using pawnbench::compileEachIteration;

// About ten lines per function; every function calls the two before it, so the
// call graph is a chain of diamonds.
std::string generateScript(int lines) {
    const int functions = lines / 10;
    std::string s = "native Report(channel, value);\nnative ReadSensor(channel);\n\nnew total;\n\n";
    for (int f = 0; f < functions; ++f) {
        s += "work" + std::to_string(f) + "(x)\n{\n";
        s += "    new acc = x + " + std::to_string(f) + ";\n";
        s += "    for (new i = 0; i < 4; i++)\n        acc += ReadSensor(i);\n";
        s += "    switch (acc & 3)\n    {\n        case 0: acc++;\n        case 1, 2: acc--;\n        default: total += acc;\n    }\n";
        if (f >= 2)
            s += "    if (acc > 100)\n        acc = work" + std::to_string(f - 1) + "(acc) + work" + std::to_string(f - 2) + "(acc);\n";
        s += "    return acc;\n}\n\n";
    }
    s += "main()\n{\n    Report(0, work" + std::to_string(functions - 1) + "(1));\n    Report(1, total);\n}\n";
    return s;
}

void BM_CompileScript(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    compileEachIteration(state, "pawnbench" + std::to_string(lines), generateScript(lines));
    state.SetComplexityN(lines);
}

BENCHMARK(BM_CompileScript)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// A zero-filled global array: its run of zeros is one count in the assembler text, so the time
// is that of writing the image's data section.
void BM_CompileZeroArray(benchmark::State& state) {
    const auto cells = state.range(0);
    compileEachIteration(state, "pawnbench-zeros" + std::to_string(cells),
                         "new a[" + std::to_string(cells) + "];\nmain() { return a[" + std::to_string(cells - 1) + "]; }\n");
    state.SetComplexityN(cells);
}

BENCHMARK(BM_CompileZeroArray)->RangeMultiplier(10)->Range(10000, 10000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
