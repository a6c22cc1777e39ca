// Lowering and the reachability, integrity and range checks over one long chain and over many short ones.
#include <benchmark/benchmark.h>

#include "stvcc/cfg/CfgIntegrityPass.h"
#include "stvcc/cfg/CfgLowering.h"
#include "stvcc/cfg/GraphChecks.h"
#include "stvcc/cfg/RangePass.h"
#include "stvcc/cfg/ReachabilityPass.h"

namespace {

stvcc::ast::Chain chainOf(std::string name, int steps) {
    stvcc::ast::Chain chain;
    chain.name = std::move(name);
    chain.trigger.event = "device_start";
    for (int i = 0; i < steps; ++i) {
        stvcc::ast::Step step;
        step.blockName = "set";
        step.params["value"] = std::int32_t{i};
        chain.steps.push_back(std::move(step));
    }
    return chain;
}

stvcc::ast::Program longChain(int steps) {
    stvcc::ast::Program program;
    program.pages.push_back({"", {chainOf("long", steps)}});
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

// The three checks over a program of many short chains, the shape of a large real program: what
// matters there is the cost per chain, not the size of one chain.
void BM_GraphChecksManyChains(benchmark::State& state) {
    stvcc::ast::Program program;
    program.pages.push_back({"", {}});
    for (int c = 0; c < state.range(0); ++c) program.pages.back().chains.push_back(chainOf("c" + std::to_string(c), 15));
    const auto graph = stvcc::adapters::CfgLowering().lower(program);
    stvcc::schema::Schema schema;
    stvcc::schema::ParamDef value;
    value.type = "int";
    value.min = 0;
    value.max = 1000000;
    schema.blocks["set"].fields = {{"value", value}};
    const stvcc::SymbolTable symbols;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stvcc::adapters::validators::runGraphChecks(graph, schema, symbols));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GraphChecksManyChains)->Arg(10000);

}  // namespace
