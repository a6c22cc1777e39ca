// CfgStructuralAnalyzer: the loop forest, node-to-loop map and jump classes of one chain graph.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/cfg/structure/FlowTrace.h"
#include "stvcc/cfg/structure/LoopRecords.h"

namespace stvcc::cfg {

// One loop as the editor graph shows it; a value record callers may also build themselves.
struct LoopInfo {
    std::string header;
    std::set<std::string> latches;
    std::set<std::string> body;  // the header included
    LoopKind kind = LoopKind::Infinite;
    std::optional<std::string> exit;
    std::vector<ClassifiedEdge> edges;
    std::int32_t parent = -1;  // index of the enclosing loop in `loops`; -1 when outermost

    bool operator==(const LoopInfo&) const = default;
};

struct StructuralAnalysisResult {
    // Pre-order of the loop forest: every loop after the loop that encloses it.
    std::vector<LoopInfo> loops;
    // The explicit jumps whose source lies in no loop, in input order, all of class Goto.
    std::vector<ClassifiedEdge> jumps;
    std::vector<std::string> irreducibleNodes;
    // Every node of a loop body to the index of the innermost loop holding it.
    std::unordered_map<std::string, std::int32_t> loopOfNode;
    std::vector<Diagnostic> diagnostics;
    // No Goto jump anywhere and no irreducible node: the chain shows without goto steps.
    bool structured = true;
};

// The loop forest, node-to-loop map and jump classes the structured editor-graph writer needs
// for one chain graph; `jumps` are the chain's explicit jumps from the graph lowering. The loop
// analysis writes its trace lines to `trace`.
class CfgStructuralAnalyzer {
public:
    static StructuralAnalysisResult analyze(const ChainGraph& graph, const std::vector<ExplicitJumpEdge>& jumps,
                                            const FlowTrace& trace = {});
    // The same over the graph's index, for a caller that holds one already.
    static StructuralAnalysisResult analyze(const ChainIndex& index, const std::vector<ExplicitJumpEdge>& jumps,
                                            const FlowTrace& trace = {});
};

// Whether loop `ancestorIndex` encloses loop `loopIndex` through the parent links; false for any
// index out of range and for parent links that form a cycle.
bool isAncestorLoop(const std::vector<LoopInfo>& loops, int loopIndex, int ancestorIndex);

}  // namespace stvcc::cfg
