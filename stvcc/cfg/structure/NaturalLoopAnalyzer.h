// NaturalLoopAnalyzer: the natural loops of a chain graph with latches, bodies, exits and nesting.
#pragma once

#include <vector>

#include "stvcc/cfg/Graph.h"
#include "stvcc/cfg/structure/FlowTrace.h"
#include "stvcc/cfg/structure/LoopRecords.h"

namespace stvcc::cfg {

class ChainIndex;
class DominatorTree;

// The natural loops of one chain graph with their latches, bodies, kinds, canonical exits,
// enclosing loops and the classes of the explicit jumps that start in them. A loop that a
// reachable jump enters in the middle is not reported; its nodes are listed as irreducible with
// warning 1100. Writes "[CFG:LOOPS] " trace lines to `trace`.
class NaturalLoopAnalyzer {
public:
    static LoopAnalysisResult analyze(const ChainGraph& graph, const DominatorTree& dominators,
                                      const std::vector<ExplicitJumpEdge>& jumps, const FlowTrace& trace = {});
    // For callers that already indexed the graph.
    static LoopAnalysisResult analyze(const ChainIndex& index, const DominatorTree& dominators,
                                      const std::vector<ExplicitJumpEdge>& jumps, const FlowTrace& trace = {});
};

}  // namespace stvcc::cfg
