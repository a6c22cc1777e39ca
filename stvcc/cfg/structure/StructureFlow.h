// structureFlow: turns one chain graph into a proven tree of nested blocks, conditions and loops.
#pragma once

#include <set>
#include <string>

#include "stvcc/Result.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/cfg/structure/StructuredFlow.h"

namespace stvcc::cfg {

// Turns the goto-style graph of one chain into a tree of nested blocks, conditions and loops,
// proven to have exactly the graph's successors. `conditionals` are the ids of the two-way
// actions. Every failure is the error alternative: kind 1 for irreducible flow, 0 otherwise.
Result<StructuredFlow, FlowError> structureFlow(const ChainGraph& graph, const std::set<std::string>& conditionals);

}  // namespace stvcc::cfg
