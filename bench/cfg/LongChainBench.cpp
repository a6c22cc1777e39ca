#include <benchmark/benchmark.h>

#include "stvcc/cfg/CfgIntegrityPass.h"
#include "stvcc/cfg/CfgLowering.h"
#include "stvcc/cfg/RangePass.h"
#include "stvcc/cfg/ReachabilityPass.h"

namespace {

stvcc::ast::Program longChain(int steps) {
    stvcc::ast::Program program;
    stvcc::ast::Chain chain;
    chain.name = "long";
    chain.trigger.event = "device_start";
    for (int i = 0; i < steps; ++i) {
        stvcc::ast::Step step;
        step.blockName = "set";
        step.params["value"] = std::int32_t{i};
        chain.steps.push_back(std::move(step));
    }
    program.pages.push_back({"", {chain}});
    return program;
}

void BM_LowerAndCheck(benchmark::State& state) {
    const auto program = longChain(static_cast<int>(state.range(0)));
    stvcc::schema::Schema schema;
    stvcc::SymbolTable symbols;
    for (auto _ : state) {
        const auto graph = stvcc::adapters::CfgLowering().lower(program);
        stvcc::adapters::validators::ReachabilityPass reachability;
        stvcc::adapters::validators::CfgIntegrityPass integrity;
        stvcc::adapters::validators::RangePass range;
        benchmark::DoNotOptimize(reachability.validate(graph, schema, symbols));
        benchmark::DoNotOptimize(integrity.validate(graph, schema, symbols));
        benchmark::DoNotOptimize(range.validate(graph, schema, symbols));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LowerAndCheck)->Arg(10000)->Arg(100000)->Complexity();

}  // namespace
