// Structural analysis of a chain graph for the editor-graph writer: loops, their nesting and jump classes.
#include "stvcc/cfg/structure/CfgStructuralAnalyzer.h"

#include <algorithm>
#include <climits>

#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/cfg/structure/DominatorTree.h"
#include "stvcc/cfg/structure/NaturalLoopAnalyzer.h"

namespace stvcc::cfg {
namespace {

// The size test makes the relation strict, so loops with equal bodies do not enclose each other.
// std::includes needs both bodies sorted the same way, which ordered sets provide. {a,b,c}
// encloses {b,c}, but not {b,d}.
bool strictlyEncloses(const NaturalLoop& outer, const NaturalLoop& inner) {
    return inner.body.size() < outer.body.size() &&
           std::includes(outer.body.begin(), outer.body.end(), inner.body.begin(), inner.body.end());
}

// The loop that encloses `loop` among the loops headed by its parent header: the smallest whose
// body strictly holds its body. Two loops can share a header, so the header alone does not name
// the parent, and the loop itself is never its own parent.
int enclosingLoop(const std::vector<NaturalLoop>& loops, std::size_t loop) {
    const std::optional<std::string>& header = loops[loop].parentHeader;
    if (!header) return -1;
    int found = -1;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (i == loop || loops[i].header != *header || !strictlyEncloses(loops[i], loops[loop])) continue;
        // The strict comparison keeps the earlier loop when two candidates are equally large. With
        // candidate bodies of 8 and 5 nodes, the one with 5 wins.
        if (found < 0 || loops[i].body.size() < loops[static_cast<std::size_t>(found)].body.size()) {
            found = static_cast<int>(i);
        }
    }
    // Still -1 when no loop under that header strictly holds this one; the caller then treats the
    // loop as a root.
    return found;
}

ClassifiedEdge asGoto(const ExplicitJumpEdge& jump) {
    return {jump.from, jump.to, jump.kind, jump.branch, JumpClass::Goto};
}

}  // namespace

StructuralAnalysisResult CfgStructuralAnalyzer::analyze(const ChainGraph& graph,
                                                        const std::vector<ExplicitJumpEdge>& jumps,
                                                        const FlowTrace& trace) {
    // The temporary index lives until the inner call has returned, which covers the whole
    // analysis.
    return analyze(ChainIndex(graph), jumps, trace);
}

StructuralAnalysisResult CfgStructuralAnalyzer::analyze(const ChainIndex& index,
                                                        const std::vector<ExplicitJumpEdge>& jumps,
                                                        const FlowTrace& trace) {
    const DominatorTree dominators(index, DomDirection::Forward);
    LoopAnalysisResult analysis = NaturalLoopAnalyzer::analyze(index, dominators, jumps, trace);

    StructuralAnalysisResult result;
    result.irreducibleNodes = std::move(analysis.irreducibleNodes);
    result.diagnostics = std::move(analysis.diagnostics);
    // The loops stay inside `analysis` and are only read from here on, so this reference holds
    // until the end of the function.
    const std::vector<NaturalLoop>& loops = analysis.loops;

    // The forest: roots and child lists, each ordered by the header's reverse post-order position.
    std::vector<int> parentOf(loops.size(), -1);
    std::vector<std::vector<std::size_t>> children(loops.size());
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        parentOf[i] = enclosingLoop(loops, i);
        if (parentOf[i] >= 0) {
            children[static_cast<std::size_t>(parentOf[i])].push_back(i);
        } else {
            roots.push_back(i);
        }
    }
    auto headerKey = [&](std::size_t i) {
        const int position = dominators.rpoPosition(loops[i].header);
        // A header without a reverse post-order position sorts after all the others.
        return position < 0 ? INT_MAX : position;
    };
    auto byHeader = [&](std::size_t a, std::size_t b) { return headerKey(a) < headerKey(b); };
    // The sort has to be stable: loops that share a header have equal keys and keep the analyzer's
    // order, so the result is repeatable.
    std::stable_sort(roots.begin(), roots.end(), byHeader);
    for (auto& list : children) std::stable_sort(list.begin(), list.end(), byHeader);

    // Pre-order with an explicit stack: loops can nest as deep as the chain is long.
    std::vector<std::size_t> visiting;
    std::vector<int> visitPosition(loops.size(), -1);
    // Roots and children are pushed in reverse so that the first is popped first. With roots 0 and
    // 1 and loop 2 inside 0, the visits run 0, 2, 1. A parent's body is strictly larger than its
    // child's, so parent links cannot form a cycle and each loop is visited once.
    std::vector<std::size_t> pending(roots.rbegin(), roots.rend());
    while (!pending.empty()) {
        const std::size_t loop = pending.back();
        pending.pop_back();
        visitPosition[loop] = static_cast<int>(visiting.size());
        visiting.push_back(loop);
        for (auto child = children[loop].rbegin(); child != children[loop].rend(); ++child) pending.push_back(*child);
    }

    for (const std::size_t i : visiting) {
        const NaturalLoop& loop = loops[i];
        // The parent was visited earlier, so its position is already set and is smaller than that
        // of this loop.
        const int parent = parentOf[i] >= 0 ? visitPosition[static_cast<std::size_t>(parentOf[i])] : -1;
        result.loops.push_back({loop.header, loop.latches, loop.body, loop.kind, loop.exit, loop.edges, parent});
    }
    for (std::size_t i = 0; i < result.loops.size(); ++i) {
        // Later loops overwrite earlier ones, and an enclosed loop comes after its encloser, so
        // the inner one wins. With {a,b,c} at 0 and {b,c} at 1, a maps to 0 while b and c map to
        // 1. This depends on the pre-order above.
        for (const std::string& id : result.loops[i].body) result.loopOfNode[id] = static_cast<std::int32_t>(i);
    }
    // Needs the finished node map, since a jump belongs in this list only if its source is in no
    // loop body.
    for (const ExplicitJumpEdge& jump : jumps) {
        if (!result.loopOfNode.count(jump.from)) result.jumps.push_back(asGoto(jump));
    }

    // Everything in result.jumps is of class Goto, so a single entry settles the question; the
    // edges of the loops have to be looked at one by one.
    bool anyGoto = !result.jumps.empty();
    for (const LoopInfo& loop : result.loops) {
        for (const ClassifiedEdge& edge : loop.edges) anyGoto |= edge.jumpClass == JumpClass::Goto;
    }
    result.structured = !anyGoto && result.irreducibleNodes.empty();
    return result;
}

bool isAncestorLoop(const std::vector<LoopInfo>& loops, int loopIndex, int ancestorIndex) {
    const int n = static_cast<int>(loops.size());
    if (loopIndex < 0 || ancestorIndex < 0 || ancestorIndex >= n || loopIndex >= n) return false;
    std::vector<bool> visited(loops.size(), false);
    // The walk starts at the parent, so a loop is not its own ancestor. With parents -1, 0 and 1,
    // asking whether loop 0 encloses loop 2 visits 1, then 0, and answers true.
    for (int p = loops[static_cast<std::size_t>(loopIndex)].parent; p >= 0;
         p = loops[static_cast<std::size_t>(p)].parent) {
        // Callers may build the records themselves, so a parent beyond the list or one already
        // seen ends the walk instead of reading out of bounds or circling forever.
        if (p >= n || visited[static_cast<std::size_t>(p)]) return false;
        if (p == ancestorIndex) return true;
        visited[static_cast<std::size_t>(p)] = true;
    }
    return false;
}

}  // namespace stvcc::cfg
