// Loop kind classification: latch shapes, fall-through detours and paths that avoid the loop body.
#include "stvcc/cfg/structure/LoopKindClassification.h"

#include <deque>
#include <optional>
#include <vector>

#include "stvcc/cfg/structure/FlowTrace.h"

namespace stvcc::cfg {
namespace {

// Decides a loop's kind from the header's own edges first and turns to the latches only when those
// settle nothing. A header exit that really leaves gives While, and so does a Then edge without an
// Else. Otherwise a latch that tests and goes back to the header gives DoWhile, and what remains
// is Infinite. Two graph walks correct the first impression: one finds exits that circle back to
// the header, the other finds latches whose test only guards a detour. The order of the checks
// matters, as each relies on the earlier ones having failed. Nothing is modified; the only output
// besides the answer is the trace.
bool isConditionBlock(const std::string& blockName) { return blockName == "if" || blockName == "wait_until"; }

// Nodes that only pass control on: a loop whose head leaves through one of them never ends by its test.
bool isTransferBlock(const std::string& blockName) {
    return blockName == "goto" || blockName == "break" || blockName == "nop";
}

// A spin: an apparent exit that comes back to the header without entering the body.
bool isSpin(const std::string& exit, const std::string& header, const std::set<std::string>& latches,
            const std::set<std::string>& body, const ChainIndex& graph, const char* way,
            const FlowTrace& trace) {
    // With fewer than two latches an exit is taken at face value, and the walk through the graph
    // is not even started.
    if (latches.size() < 2 || !reachesNodeAvoidingBody(graph, exit, header, body)) return false;
    if (trace.at(1)) {
        trace.write(TRACE_LOOPS, std::string("  apparent ") + way + "-exit " + exit + " reaches header " + header +
                                     " again without entering body; treating as spin");
    }
    return true;
}

// A line that needs no formatting.
void decided(const FlowTrace& trace, const char* text) {
    if (trace.at(1)) trace.write(TRACE_LOOPS, text);
}

}  // namespace

const char* loopKindName(LoopKind kind) {
    switch (kind) {
        case LoopKind::While: return "While";
        case LoopKind::DoWhile: return "DoWhile";
        case LoopKind::Infinite: return "Infinite";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "Infinite";
}

LoopKind classifyLoopKind(const std::string& header, const std::set<std::string>& latches,
                          const std::set<std::string>& body, const ChainIndex& graph,
                          const DominatorTree& dominators, const FlowTrace& trace) {
    if (trace.at(2)) {
        trace.write(TRACE_LOOPS, "  classifyLoopKind(header=" + header + ", latches=" + std::to_string(latches.size()) +
                     ", body=" + std::to_string(body.size()) + ")");
    }
    bool hasThen = false, hasElse = false;
    std::optional<std::string> thenExit, elseExit;
    // Records which kinds of edge the header has and which of them leave the body. If several
    // edges of one kind leave, the last one is kept.
    for (const Edge* edge : graph.outgoing(header)) {
        if (edge->kind == EdgeKind::Then) {
            hasThen = true;
            if (!body.count(edge->to)) {
                thenExit = edge->to;
                if (trace.at(2)) trace.write(TRACE_LOOPS, "    header Then\u2192" + edge->to + " exits body");
            }
        } else if (edge->kind == EdgeKind::Else) {
            hasElse = true;
            if (!body.count(edge->to)) {
                elseExit = edge->to;
                if (trace.at(2)) trace.write(TRACE_LOOPS, "    header Else\u2192" + edge->to + " exits body");
            }
        }
    }

    // The Else exit is tested first because it is the plain form of a While: the test fails and
    // the loop is over. A spin does not count as an exit, and the checks go on.
    if (elseExit && !isSpin(*elseExit, header, latches, body, graph, "Else", trace)) {
        decided(trace, "  \u2192 While (else-exit)");
        return LoopKind::While;
    }
    if (thenExit) {
        if (!isSpin(*thenExit, header, latches, body, graph, "Then", trace)) {
            if (!hasElse) {
                decided(trace, "  \u2192 While (then-exit, no else)");
                return LoopKind::While;
            }
            // The header also has an Else, which stays in the body or spins, so the loop is left
            // when the test holds. The first leaving Then edge decides: to a goto, break or nop
            // the loop counts as Infinite, otherwise as an inverted While.
            for (const Edge* edge : graph.outgoing(header)) {
                if (edge->kind != EdgeKind::Then || body.count(edge->to)) continue;
                const Node* target = graph.node(edge->to);
                if (target && isTransferBlock(target->blockName)) {
                    decided(trace, "  \u2192 Infinite (then-exit to break/goto)");
                    return LoopKind::Infinite;
                }
                decided(trace, "  \u2192 While (inverted, then-exit)");
                return LoopKind::While;
            }
        }
    }
    // Gets here when the Then edge stays in the body or only spins. The missing Else edge is taken
    // as the way out.
    if (hasThen && !hasElse) {
        decided(trace, "  \u2192 While (then-only, implicit false terminal)");
        return LoopKind::While;
    }

    // A Then or Else edge back to the header makes the latch a closing test, unless that test
    // merely guards a detour and the latch falls through to the header either way.
    for (const std::string& latch : latches) {
        if (fallsThroughToHeader(latch, header, latches, body, graph, dominators)) continue;
        for (const Edge* edge : graph.outgoing(latch)) {
            if ((edge->kind == EdgeKind::Then || edge->kind == EdgeKind::Else) && edge->to == header) {
                if (trace.at(1)) {
                    trace.write(TRACE_LOOPS, "  \u2192 DoWhile (latch=" + latch + " " + edgeKindName(edge->kind) + "\u2192header)");
                }
                return LoopKind::DoWhile;
            }
        }
    }
    // Latches with a Then or Else edge to the header were settled by the loop above, so this one
    // finds condition blocks whose edge back has another kind. Exactly two edges are required: one
    // goes back, the other is taken as the way on.
    for (const std::string& latch : latches) {
        const Node* node = graph.node(latch);
        if (!node || !isConditionBlock(node->blockName)) continue;
        if (fallsThroughToHeader(latch, header, latches, body, graph, dominators)) continue;
        const auto& edges = graph.outgoing(latch);
        if (edges.size() != 2) continue;
        if (edges[0]->to == header || edges[1]->to == header) {
            if (trace.at(1)) {
                trace.write(TRACE_LOOPS, "  \u2192 DoWhile (inferred: latch=" + latch + " blockId=" + node->blockName +
                             " has 2 edges, one\u2192header)");
            }
            return LoopKind::DoWhile;
        }
    }
    decided(trace, "  \u2192 Infinite (no exit, no conditional latch)");
    return LoopKind::Infinite;
}

bool fallsThroughToHeader(const std::string& latch, const std::string& header, const std::set<std::string>& latches,
                          const std::set<std::string>& body, const ChainIndex& graph,
                          const DominatorTree& dominators) {
    // The rest of this method rests on dominance, so it gives up when the tree's order covers
    // fewer nodes than the graph has.
    if (dominators.getRpo().size() < graph.graph().nodes.size()) return false;
    // The header must dominate the whole body, that is, the loop may be entered only through it.
    for (const std::string& id : body) {
        if (!dominators.dominates(header, id)) return false;
    }
    // Looks at every latch, not just the one asked about: a Then edge that itself runs backward
    // means a real closing test somewhere in this loop.
    for (const std::string& other : latches) {
        for (const Edge* edge : graph.outgoing(other)) {
            if (edge->kind == EdgeKind::Then && dominators.dominates(edge->to, other)) return false;
        }
    }

    bool elseToHeader = false;
    std::vector<std::string> stack;
    for (const Edge* edge : graph.outgoing(latch)) {
        if (edge->kind == EdgeKind::Else && edge->to == header) elseToHeader = true;
        if (edge->kind == EdgeKind::Then && !body.count(edge->to)) stack.push_back(edge->to);
    }
    if (!elseToHeader) return false;

    // The latch and the header count as visited from the start, so the walk covers the detour
    // alone and does not run on into the loop.
    std::set<std::string> visited{latch, header};
    int edgesBackToLatch = 0;
    bool metAnotherLatch = false;
    while (!stack.empty()) {
        const std::string id = std::move(stack.back());
        stack.pop_back();
        if (!visited.insert(id).second) continue;
        // A detour node that can be reached without passing the latch belongs to other flow as
        // well, so this is no private detour.
        if (!dominators.dominates(latch, id)) return false;
        if (latches.count(id)) metAnotherLatch = true;
        for (const Edge* edge : graph.outgoing(id)) {
            // Edges to the latch and the header must be sorted out before the dominance test
            // below. The latch dominates every node that gets this far, so its edge would
            // otherwise be refused as a backward one.
            if (edge->to == latch) {
                ++edgesBackToLatch;
            } else if (edge->to == header) {
                continue;
            } else if (dominators.dominates(edge->to, id)) {
                // Any other backward edge is a loop inside the detour, which is not treated as a
                // plain fall-through.
                return false;
            } else if (!body.count(edge->to)) {
                stack.push_back(edge->to);
            }
        }
    }
    // For latch to D to E to latch the count is 1 and the answer is true. If D also had an edge to
    // the latch it would be 2, and the answer false unless the walk had met another latch. A latch
    // without a Then edge out of the body ends with 0 and false.
    return edgesBackToLatch == 1 || metAnotherLatch;
}

bool reachesNodeAvoidingBody(const ChainIndex& graph, const std::string& start, const std::string& target,
                             const std::set<std::string>& body) {
    // A start inside the body fails at once, unless it is the target itself, which is found in the
    // first round.
    if (start != target && body.count(start)) return false;
    std::deque<std::string> queue{start};
    std::set<std::string> visited{start};
    while (!queue.empty()) {
        const std::string id = std::move(queue.front());
        queue.pop_front();
        if (id == target) return true;
        for (const Edge* edge : graph.outgoing(id)) {
            const std::string& next = edge->to;
            // The target is exempt from both filters: as a loop header it lies in the body and may
            // itself be a condition block. The start is not checked for being a condition, only
            // the nodes after it.
            if (next != target) {
                if (body.count(next)) continue;
                const Node* node = graph.node(next);
                if (node && isConditionBlock(node->blockName)) continue;
            }
            // Nodes are marked when queued, so each enters the queue once and the search ends on
            // cyclic graphs too.
            if (visited.insert(next).second) queue.push_back(next);
        }
    }
    return false;
}

}  // namespace stvcc::cfg
