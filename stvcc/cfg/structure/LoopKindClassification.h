// Classifying a loop as While, DoWhile or Infinite from its header, latches and body.
#pragma once

#include <set>
#include <string>

#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/cfg/structure/DominatorTree.h"
#include "stvcc/cfg/structure/FlowTrace.h"
#include "stvcc/cfg/structure/LoopRecords.h"

namespace stvcc::cfg {

// The shape of a loop (header, latches, body with the header) for the editor graph: While,
// DoWhile or Infinite. Writes "[CFG:LOOPS] " trace lines at levels 1 and 2.
LoopKind classifyLoopKind(const std::string& header, const std::set<std::string>& latches,
                          const std::set<std::string>& body, const ChainIndex& graph,
                          const DominatorTree& dominators, const FlowTrace& trace);

// Whether `latch` only falls through to the header: its Else edge goes back to the header while
// its Then edge leads into a detour outside the body that comes back to the latch.
bool fallsThroughToHeader(const std::string& latch, const std::string& header, const std::set<std::string>& latches,
                          const std::set<std::string>& body, const ChainIndex& graph,
                          const DominatorTree& dominators);

// Whether `target` is reached from `start` without entering the body and without passing a
// condition node (other than `target` itself).
bool reachesNodeAvoidingBody(const ChainIndex& graph, const std::string& start, const std::string& target,
                             const std::set<std::string>& body);

}  // namespace stvcc::cfg
