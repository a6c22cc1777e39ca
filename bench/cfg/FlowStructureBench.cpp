// Flow analyses on long and deep chains: cost should grow about linearly (ten times the steps,
// at most about eleven times the time). Once a chain no longer fits the caches, every pass over
// it pays memory latency: BM_CopyStraightChain, a plain copy of the same graph, shows what ten
// times the size costs on the machine at hand for work that is linear by construction.
#include <benchmark/benchmark.h>

#include <string>

#include "stvcc/cfg/structure/CfgStructuralAnalyzer.h"
#include "stvcc/cfg/structure/StructureFlow.h"

namespace {

using namespace stvcc::cfg;

Node node(std::string id, std::string block) {
    Node n;
    n.id = std::move(id);
    n.blockName = std::move(block);
    return n;
}

ChainGraph straightChain(int steps) {
    ChainGraph chain;
    for (int i = 0; i < steps; ++i) {
        const std::string id = "s" + std::to_string(i);
        chain.nodes.push_back(node(id, i + 1 < steps ? "set" : "return"));
        if (i + 1 < steps) chain.edges.push_back({id, "s" + std::to_string(i + 1), EdgeKind::Next});
    }
    chain.entry = "s0";
    return chain;
}

// if/else diamonds nested `depth` deep: c_i holds c_i+1 in its Then branch, each meets again at j_i.
ChainGraph nestedDiamonds(int depth, std::set<std::string>& conditionals) {
    ChainGraph chain;
    for (int i = 1; i <= depth; ++i) {
        const std::string n = std::to_string(i);
        chain.nodes.push_back(node("c" + n, "if"));
        chain.nodes.push_back(node("b" + n, "set"));
        chain.nodes.push_back(node("j" + n, "set"));
        conditionals.insert("c" + n);
        chain.edges.push_back({"c" + n, i < depth ? "c" + std::to_string(i + 1) : "a", EdgeKind::Then});
        chain.edges.push_back({"c" + n, "b" + n, EdgeKind::Else});
        chain.edges.push_back({"b" + n, "j" + n, EdgeKind::Next});
        chain.edges.push_back({"j" + n, i > 1 ? "j" + std::to_string(i - 1) : "r", EdgeKind::Next});
    }
    chain.nodes.push_back(node("a", "set"));
    chain.nodes.push_back(node("r", "return"));
    chain.edges.push_back({"a", "j" + std::to_string(depth), EdgeKind::Next});
    chain.entry = "c1";
    return chain;
}

// Loops nested `depth` deep, each left to the merge after its own condition: regions in regions
// that the simplifier drops one by one.
ChainGraph loopsLeavingToMerges(int depth, std::set<std::string>& conditionals) {
    ChainGraph chain;
    for (int i = 1; i <= depth; ++i) {
        const std::string n = std::to_string(i);
        const std::string inner = i < depth ? "p" + std::to_string(i + 1) : "b";
        chain.nodes.push_back(node("p" + n, "if"));
        chain.nodes.push_back(node("h" + n, "if"));
        chain.nodes.push_back(node("j" + n, "set"));
        conditionals.insert("p" + n);
        conditionals.insert("h" + n);
        chain.edges.push_back({"p" + n, "h" + n, EdgeKind::Then});
        chain.edges.push_back({"p" + n, "j" + n, EdgeKind::Else});
        chain.edges.push_back({"h" + n, inner, EdgeKind::Then});
        chain.edges.push_back({"h" + n, "j" + n, EdgeKind::Else});
        chain.edges.push_back({"j" + n, i > 1 ? "h" + std::to_string(i - 1) : "r", EdgeKind::Next});
    }
    chain.nodes.push_back(node("b", "set"));
    chain.nodes.push_back(node("r", "return"));
    chain.edges.push_back({"b", "h" + std::to_string(depth), EdgeKind::Next});
    chain.entry = "p1";
    return chain;
}

void BM_CopyStraightChain(benchmark::State& state) {
    const ChainGraph chain = straightChain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ChainGraph copy = chain;
        benchmark::DoNotOptimize(copy);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CopyStraightChain)->Arg(10000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_StructureStraightChain(benchmark::State& state) {
    const ChainGraph chain = straightChain(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(structureFlow(chain, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StructureStraightChain)->Arg(10000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_StructureNestedDiamonds(benchmark::State& state) {
    std::set<std::string> conditionals;
    const ChainGraph chain = nestedDiamonds(static_cast<int>(state.range(0)), conditionals);
    for (auto _ : state) benchmark::DoNotOptimize(structureFlow(chain, conditionals));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StructureNestedDiamonds)->Arg(100)->Arg(1000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_StructureLoopsLeavingToMerges(benchmark::State& state) {
    std::set<std::string> conditionals;
    const ChainGraph chain = loopsLeavingToMerges(static_cast<int>(state.range(0)), conditionals);
    for (auto _ : state) benchmark::DoNotOptimize(structureFlow(chain, conditionals));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StructureLoopsLeavingToMerges)->Arg(100)->Arg(1000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_AnalyzeStraightChain(benchmark::State& state) {
    const ChainGraph chain = straightChain(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(CfgStructuralAnalyzer::analyze(chain, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AnalyzeStraightChain)->Arg(10000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
