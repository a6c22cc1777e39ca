// One chain lowered alone to a graph of its own, with the step each node stands for.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "stvcc/Result.h"
#include "stvcc/ast/Program.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/cfg/structure/FlowTrace.h"

namespace stvcc::adapters {

// One chain as a graph of its own, with the step each of its nodes stands for.
struct LoweredChain {
    cfg::ChainGraph graph;
    // Node id to its step in the chain that was lowered, which must outlive this; the steps keep
    // their control-flow fields (see flatStep).
    std::unordered_map<std::string, const ast::Step*> stepsById;
};

// The step as one action of a graph: block, parameters, placement and region mark, with empty
// control-flow fields and no spans.
ast::Step flatStep(const ast::Step& step);

// Rules a chain's steps must pass before they are lowered (the passes' chain structure rules);
// empty: none. The caller hands them in, so the analyses stay below the passes.
using ChainRules = std::function<Diagnostics(const ast::Chain&)>;

// Lowers one chain alone: from its explicit editor edges when it has any (node ids are the
// steps' editor ids, which must all be present and distinct), otherwise from its steps through
// the graph lowering, after the given rules. Never throws; the error is the message of the first
// problem. The edges road writes its trace lines to `trace`.
Result<LoweredChain, std::string> lowerChain(const ast::Chain& chain, const ChainRules& rules,
                                             const cfg::FlowTrace& trace = {});

}  // namespace stvcc::adapters
