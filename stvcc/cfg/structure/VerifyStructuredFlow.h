// verifyStructuredFlow: proves a structured tree has exactly the control flow of its chain graph.
#pragma once

#include <set>
#include <string>

#include "stvcc/Result.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/cfg/structure/StructuredFlow.h"
#include "stvcc/cfg/structure/SuccessorSlots.h"

namespace stvcc::cfg {

// Proves that `flow` describes exactly the control flow of `graph`: the tree is read back into
// successor slots, which must equal the graph's, and its first action must be the entry.
// True when proven, else the first fault found; never throws for bad input.
Result<bool, std::string> verifyStructuredFlow(const ChainGraph& graph, const std::set<std::string>& conditionals,
                                               const StructuredFlow& flow);

// The same over a graph already indexed and read into slots.
Result<bool, std::string> verifyStructuredFlow(const ChainIndex& index, const SuccessorSlots& slots,
                                               const StructuredFlow& flow);

}  // namespace stvcc::cfg
