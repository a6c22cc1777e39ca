// Natural loop analysis: back edges, loop bodies, kinds, exits, nesting and classes of explicit jumps.
#include "stvcc/cfg/structure/NaturalLoopAnalyzer.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/cfg/structure/DominatorTree.h"
#include "stvcc/cfg/structure/FlowTrace.h"
#include "stvcc/cfg/structure/LoopKindClassification.h"

namespace stvcc::cfg {
namespace {

using IdSet = std::set<std::string>;

// Finds edges whose target dominates their source, grows a loop body from each group of latches,
// sets aside the bodies that have a second entry, and gives every remaining loop its kind, exit,
// classified jumps and parent. Back edges and bodies come from the chain graph, while the explicit
// jumps decide irreducibility, the preferred exit and the jump classes. In analyze the kind and
// the exit must be set before the jumps are classified, because classify reads both. Nesting is
// settled last, when all bodies are known. Reverse post-order positions from the dominator tree
// serve both as the reachability test and as the order of loops and exits.
struct CandidateLoop {
    std::string header;
    IdSet latches;
    IdSet body;
    // Set by markIrreducible; such a candidate ends as a diagnostic and a list of nodes, not as a
    // loop.
    bool irreducible = false;
};

// The body one latch would have on its own, kept so that the latches of one header can be compared
// for nesting.
struct PerLatch {
    std::string latch;
    IdSet body;
};

std::string joined(const IdSet& ids) {
    std::string out;
    for (const std::string& id : ids) {
        if (!out.empty()) out += ',';
        out += id;
    }
    return out;
}

// Relies on both sets being sorted. Equal sets pass too, so callers that need real nesting also
// compare sizes.
bool includes(const IdSet& outer, const IdSet& inner) {
    return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
}

// The header and every node that reaches a latch without passing the header.
IdSet computeLoopBody(const std::string& header, const IdSet& latches, const ChainIndex& index) {
    // The header is in the body from the start but never queued, which stops the backward walk
    // there. A latch that is the header itself adds nothing, so a self-loop has the body {header}.
    IdSet body{header};
    std::deque<std::string> queue;
    for (const std::string& latch : latches) {
        if (body.insert(latch).second) queue.push_back(latch);
    }
    while (!queue.empty()) {
        // The string is taken out before pop_front destroys its element; the body keeps its own
        // copy.
        const std::string id = std::move(queue.front());
        queue.pop_front();
        for (const Edge* edge : index.incoming(id)) {
            // Only a newly inserted id is queued, so each node is expanded at most once and the
            // walk ends on cycles.
            if (body.insert(edge->from).second) queue.push_back(edge->from);
        }
    }
    return body;
}

// Exit order: source first in reverse post-order, then target, then edge kind, then the ids.
class ExitEdgeCmp {
public:
    explicit ExitEdgeCmp(const DominatorTree* positions) : m_positions(positions) {}

    // A later key counts only when the earlier ones tie: from one source, a jump to position 4
    // sorts before a jump to position 7 whatever their kinds. Jumps that differ only in their
    // branch compare equal, and a stable sort keeps their input order.
    bool operator()(const ExplicitJumpEdge& a, const ExplicitJumpEdge& b) const {
        const int fromA = position(a.from), fromB = position(b.from);
        if (fromA != fromB) return fromA < fromB;
        const int toA = position(a.to), toB = position(b.to);
        if (toA != toB) return toA < toB;
        const int rankA = edgeKindRank(a.kind), rankB = edgeKindRank(b.kind);
        if (rankA != rankB) return rankA < rankB;
        if (a.from != b.from) return a.from < b.from;
        return a.to < b.to;
    }

private:
    int position(const std::string& id) const {
        // Unreachable nodes have a negative position; INT_MAX puts them behind the reachable ones
        // instead of in front.
        const int p = m_positions->rpoPosition(id);
        return p < 0 ? INT_MAX : p;
    }

    // Borrowed, so the tree must outlive the comparator.
    const DominatorTree* m_positions;
};

void markIrreducible(CandidateLoop& candidate, const std::vector<ExplicitJumpEdge>& jumps,
                     const DominatorTree& dominators) {
    // One jump from a reachable node outside the body to a body node other than the header is
    // enough. With header A and body {A, B, C}, a jump from X to B marks the candidate, while X to
    // A is an ordinary entry. Jumps from unreachable nodes are ignored because they cannot run.
    for (const ExplicitJumpEdge& jump : jumps) {
        if (candidate.body.count(jump.to) && jump.to != candidate.header && !candidate.body.count(jump.from) &&
            dominators.rpoPosition(jump.from) >= 0) {
            candidate.irreducible = true;
            return;
        }
    }
}

// The loops of one header: one loop, or one per size of nested latch bodies when the latches
// nest and the merged loop is not a while loop.
void appendCandidates(const std::string& header, const IdSet& latches, const ChainIndex& index,
                      const DominatorTree& dominators, const std::vector<ExplicitJumpEdge>& jumps,
                      const FlowTrace& trace, std::vector<CandidateLoop>& candidates) {
    // The latches are moved into the candidate first, so the body has to be computed from
    // candidate.latches and not from the parameter.
    auto append = [&](IdSet loopLatches) {
        CandidateLoop candidate{header, std::move(loopLatches), {}, false};
        candidate.body = computeLoopBody(header, candidate.latches, index);
        markIrreducible(candidate, jumps, dominators);
        candidates.push_back(std::move(candidate));
    };
    if (latches.size() < 2) {
        append(latches);
        return;
    }

    const IdSet merged = computeLoopBody(header, latches, index);
    IdSet fallThrough;
    std::vector<PerLatch> perLatch;
    for (const std::string& latch : latches) {
        // Latches that fall through take no part in the nesting test; each of the others gets a
        // body of its own.
        if (fallsThroughToHeader(latch, header, latches, merged, index, dominators)) {
            fallThrough.insert(latch);
        } else {
            perLatch.push_back({latch, computeLoopBody(header, {latch}, index)});
        }
    }
    // With the largest body first, the pair test below only has to ask whether a later body lies
    // inside an earlier one.
    std::stable_sort(perLatch.begin(), perLatch.end(),
                     [](const PerLatch& a, const PerLatch& b) { return a.body.size() > b.body.size(); });

    bool nested = false;
    for (std::size_t i = 0; i < perLatch.size() && !nested; ++i) {
        for (std::size_t j = i + 1; j < perLatch.size() && !nested; ++j) {
            // Bodies {H, A, B} and {H, A} nest; {H, A} and {H, B} do not, and neither do two equal
            // bodies. One nested pair ends both loops.
            nested = perLatch[j].body.size() < perLatch[i].body.size() && includes(perLatch[i].body, perLatch[j].body);
        }
    }
    // This return also serves the case where every latch falls through: perLatch is then empty,
    // nested stays false, and no group would be there to take the latches.
    if (!nested || classifyLoopKind(header, latches, merged, index, dominators, trace) == LoopKind::While) {
        append(latches);
        return;
    }

    // Groups by body size, smallest first; the largest also takes the latches that fall through.
    std::map<std::size_t, IdSet> groups;
    // Latch bodies of 3, 3 and 5 nodes give the groups 3 and 5, hence two loops with one header. A
    // nested pair has two different sizes, so at least two groups exist here.
    for (const PerLatch& record : perLatch) groups[record.body.size()].insert(record.latch);
    for (auto group = groups.begin(); group != groups.end(); ++group) {
        IdSet groupLatches = group->second;
        // The map ascends by size, so the last group is the largest. Its body is computed again in
        // append and therefore covers the added latches.
        if (std::next(group) == groups.end()) groupLatches.insert(fallThrough.begin(), fallThrough.end());
        append(std::move(groupLatches));
    }
}

// Explicit jumps out of the body take precedence over the graph's edges. Needs loop.body to be
// filled, and returns nullopt when nothing leaves the loop.
std::optional<std::string> chooseExit(const NaturalLoop& loop, const ChainIndex& index,
                                      const DominatorTree& dominators,
                                      const std::unordered_map<std::string, std::vector<const ExplicitJumpEdge*>>& jumpsBySource,
                                      std::vector<Diagnostic>& diagnostics) {
    const ExitEdgeCmp order(&dominators);
    std::vector<ExplicitJumpEdge> exits;
    for (const std::string& id : loop.body) {
        const auto found = jumpsBySource.find(id);
        if (found == jumpsBySource.end()) continue;
        for (const ExplicitJumpEdge* jump : found->second) {
            if (!loop.body.count(jump->to)) exits.push_back(*jump);
        }
    }
    std::stable_sort(exits.begin(), exits.end(), order);
    // Sorting has brought equal jumps together, as std::unique needs. Without this step one jump
    // listed twice would count as two exits and raise the warning.
    exits.erase(std::unique(exits.begin(), exits.end(),
                            [](const ExplicitJumpEdge& a, const ExplicitJumpEdge& b) {
                                return a.from == b.from && a.to == b.to && a.kind == b.kind;
                            }),
                exits.end());
    if (exits.size() == 1) return exits.front().to;
    if (exits.size() > 1) {
        diagnostics.emplace_back(Severity::Warning, 1101,
                                 "Loop has multiple exit targets; canonical exit selected by tie-break",
                                 DiagnosticCategory::Editor);
        // The front is the smallest in exit order: of jumps from sources at positions 3 and 5, the
        // one from 3 decides.
        return exits.front().to;
    }

    // No jump leaves the loop: the graph's own edges out of the body decide, without a warning.
    std::vector<ExplicitJumpEdge> graphExits;
    for (const std::string& id : loop.body) {
        for (const Edge* edge : index.outgoing(id)) {
            // The branch is a filler 0, since the comparator does not read it.
            if (!loop.body.count(edge->to)) graphExits.push_back({edge->from, edge->to, edge->kind, 0});
        }
    }
    if (graphExits.empty()) return std::nullopt;
    return std::min_element(graphExits.begin(), graphExits.end(), order)->to;
}

// The result is relative to this loop: with chosen exit X, a jump to another outside node Y is a
// Goto, as is a jump to an ordinary node inside the body.
JumpClass classify(const ExplicitJumpEdge& jump, const NaturalLoop& loop) {
    if (loop.exit && jump.to == *loop.exit) return JumpClass::Break;
    if (jump.to == loop.header) return JumpClass::Continue;
    if (loop.kind == LoopKind::DoWhile && loop.latches.size() == 1 && jump.to == *loop.latches.begin()) {
        return JumpClass::Continue;
    }
    return JumpClass::Goto;
}

}  // namespace

// The temporary index lives until the other overload has returned.
LoopAnalysisResult NaturalLoopAnalyzer::analyze(const ChainGraph& graph, const DominatorTree& dominators,
                                                const std::vector<ExplicitJumpEdge>& jumps, const FlowTrace& trace) {
    return analyze(ChainIndex(graph), dominators, jumps, trace);
}

LoopAnalysisResult NaturalLoopAnalyzer::analyze(const ChainIndex& index, const DominatorTree& dominators,
                                                const std::vector<ExplicitJumpEdge>& jumps, const FlowTrace& trace) {
    LoopAnalysisResult result;
    const ChainGraph& graph = index.graph();
    if (graph.nodes.empty() || graph.entry.empty()) return result;
    auto reachable = [&](const std::string& id) { return dominators.rpoPosition(id) >= 0; };

    if (trace.at(1)) {
        trace.write(TRACE_LOOPS, "=== NaturalLoopAnalyzer: " + std::to_string(graph.nodes.size()) + " nodes, " +
              std::to_string(graph.edges.size()) + " edges ===");
    }

    // Latches by header. The set merges parallel edges, so a node whose Then and Else both go back
    // to the header is one latch.
    std::map<std::string, IdSet> backEdges;
    for (const Edge& edge : graph.edges) {
        // For an edge C to A, A becomes a header with latch C only if A dominates C; an edge back
        // to a node that does not dominate its source starts no loop.
        if (!reachable(edge.from) || !reachable(edge.to) || !dominators.dominates(edge.to, edge.from)) continue;
        backEdges[edge.to].insert(edge.from);
        if (trace.at(1)) {
            trace.write(TRACE_LOOPS, "back-edge: " + edge.from + TRACE_ARROW + edge.to + " (" + edgeKindName(edge.kind) + ") [" + edge.to +
                  " dominates " + edge.from + "]");
        }
    }
    if (backEdges.empty()) {
        if (trace.at(1)) trace.write(TRACE_LOOPS, "no back-edges found");
        return result;
    }

    std::vector<CandidateLoop> candidates;
    for (const auto& [header, latches] : backEdges) {
        appendCandidates(header, latches, index, dominators, jumps, trace, candidates);
    }

    std::unordered_set<std::string> irreducible;
    // Points into candidates, which must not grow from here on.
    std::vector<const CandidateLoop*> valid;
    for (const CandidateLoop& candidate : candidates) {
        if (!candidate.irreducible) {
            valid.push_back(&candidate);
            continue;
        }
        irreducible.insert(candidate.body.begin(), candidate.body.end());
        result.diagnostics.emplace_back(Severity::Warning, 1100,
                                        "Irreducible control flow: loop body '" + candidate.header +
                                            "' has external entry at non-header node",
                                        DiagnosticCategory::Editor);
    }
    // The set drops nodes shared by several rejected bodies, but it has no fixed order; the sort
    // makes the list repeatable.
    result.irreducibleNodes.assign(irreducible.begin(), irreducible.end());
    std::sort(result.irreducibleNodes.begin(), result.irreducibleNodes.end());

    // Stable: loops of one header keep their candidate order, the smaller body first.
    std::stable_sort(valid.begin(), valid.end(), [&](const CandidateLoop* a, const CandidateLoop* b) {
        // A dominator precedes the nodes it dominates in reverse post-order, so an outer loop
        // comes before inner loops with other headers.
        return dominators.rpoPosition(a->header) < dominators.rpoPosition(b->header);
    });
    if (trace.at(1)) trace.write(TRACE_LOOPS, "--- " + std::to_string(valid.size()) + " valid loop candidate(s) ---");

    // Holds pointers into the caller's jumps and lets the exit choice and the classification look
    // up the jumps of body nodes directly.
    std::unordered_map<std::string, std::vector<const ExplicitJumpEdge*>> jumpsBySource;
    for (const ExplicitJumpEdge& jump : jumps) jumpsBySource[jump.from].push_back(&jump);

    for (const CandidateLoop* candidate : valid) {
        NaturalLoop loop;
        loop.header = candidate->header;
        loop.latches = candidate->latches;
        loop.body = candidate->body;
        for (const std::string& latch : loop.latches) loop.backEdges.emplace(latch, loop.header);
        loop.kind = classifyLoopKind(loop.header, loop.latches, loop.body, index, dominators, trace);
        loop.exit = chooseExit(loop, index, dominators, jumpsBySource, result.diagnostics);
        // A jump is recorded in each loop whose body holds its source, so it can be a Break in an
        // inner loop and a Goto in the outer one.
        for (const std::string& id : loop.body) {
            const auto found = jumpsBySource.find(id);
            if (found == jumpsBySource.end()) continue;
            for (const ExplicitJumpEdge* jump : found->second) {
                loop.edges.push_back({jump->from, jump->to, jump->kind, jump->branch, classify(*jump, loop)});
            }
        }
        if (trace.at(1)) {
            std::string line = "loop: header=" + loop.header + " kind=" + loopKindName(loop.kind) + " latches={" +
                               joined(loop.latches) + "} body={" + joined(loop.body) + "}";
            if (loop.exit) line += " exit=" + *loop.exit;
            trace.write(TRACE_LOOPS, line);
        }
        result.loops.push_back(std::move(loop));
    }

    for (NaturalLoop& loop : result.loops) {
        const NaturalLoop* parent = nullptr;
        for (const NaturalLoop& other : result.loops) {
            // A parent must be strictly larger, so loops with equal bodies do not become each
            // other's parent.
            if (&other == &loop || other.body.empty() || loop.body.size() >= other.body.size()) continue;
            if (!includes(other.body, loop.body)) continue;
            // The smallest enclosing body is the direct parent: around a loop of 3 nodes, a body
            // of 6 wins over one of 9. When one header was split into nested loops, the inner
            // loop's parentHeader can equal its own header.
            if (!parent || other.body.size() < parent->body.size()) parent = &other;
        }
        if (parent) loop.parentHeader = parent->header;
    }
    return result;
}

}  // namespace stvcc::cfg
