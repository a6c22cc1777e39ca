// Finding the loops that a chain's loop labels reveal beyond the loop analysis.
#include "stvcc/adapters/editor/LabelLoops.h"

#include <deque>
#include <limits>
#include <set>
#include <utility>

#include "stvcc/cfg/ChainIndex.h"

namespace stvcc::adapters::editor {
namespace {

// Appends endless loops to a structural analysis for edges that run back to a step whose label has
// this prefix and that is not yet a loop header. A depth-first walk from the graph's entry numbers
// the nodes by finish time, which tells edges running back from the others. The step labels are
// then read per node, and the edges are tried in graph order. An accepted edge adds one loop and
// marks its header at once, so a later edge to the same header is passed over.
constexpr const char* LOOP_LABEL_PREFIX = "_loop_";

// Reachable nodes from the entry and, for each, when its depth-first walk finished: an edge whose
// target finishes no earlier than its source runs back (to the source itself or an ancestor).
// Ids are the index's numbers.
struct DepthFirstOrder {
    static constexpr std::size_t UNREACHED = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> finished;

    DepthFirstOrder(const cfg::ChainIndex& index, const std::string& entry) : finished(index.size(), UNREACHED) {
        const int start = index.find(entry);
        if (start == cfg::ChainIndex::NONE) return;
        std::vector<char> seen(index.size(), 0);
        seen[static_cast<std::size_t>(start)] = 1;
        std::vector<std::pair<int, std::size_t>> stack{{start, 0}};
        std::size_t clock = 0;
        // The stack holds each open node with the position of its next edge to try, and a node
        // gets its number once its edges are used up. For a -> b -> a from entry a, b finishes at
        // 0 and a at 1, so b -> a runs back (1 >= 0) and a -> b does not.
        while (!stack.empty()) {
            // Both names refer into the vector, so they must not be read after emplace_back; the
            // position is advanced before that push and the loop starts over after it.
            auto& [id, next] = stack.back();
            const auto out = index.outgoing(id);
            if (next < out.size()) {
                const int target = index.target(out[next++]);
                if (!seen[static_cast<std::size_t>(target)]) {
                    seen[static_cast<std::size_t>(target)] = 1;
                    stack.emplace_back(target, 0);
                }
                continue;
            }
            finished[static_cast<std::size_t>(id)] = clock++;
            stack.pop_back();
        }
    }

    bool reachable(int id) const { return id != cfg::ChainIndex::NONE && finished[static_cast<std::size_t>(id)] != UNREACHED; }
    // Holds only for two reachable nodes: UNREACHED is the largest number and would pass for a
    // target that finishes last. Callers test reachable first.
    bool runsBack(int from, int to) const {
        return finished[static_cast<std::size_t>(to)] >= finished[static_cast<std::size_t>(from)];
    }
};

}  // namespace

void addLabelLoops(const cfg::ChainGraph& graph, const StepMap& nodeToStep, cfg::StructuralAnalysisResult& analysis) {
    addLabelLoops(cfg::ChainIndex(graph), nodeToStep, analysis);
}

void addLabelLoops(const cfg::ChainIndex& index, const StepMap& nodeToStep, cfg::StructuralAnalysisResult& analysis) {
    const cfg::ChainGraph& graph = index.graph();
    if (graph.entry.empty() || graph.nodes.empty()) return;
    const DepthFirstOrder order(index, graph.entry);
    // Per id number: the step it came from and whether it heads a loop.
    std::vector<const ast::Step*> stepOf(index.size());
    for (std::size_t id = 0; id < index.size(); ++id) stepOf[id] = stepOfNode(nodeToStep, index.name(static_cast<int>(id)));
    std::vector<char> isHeader(index.size(), 0);
    for (const auto& loop : analysis.loops) {
        const int header = index.find(loop.header);
        if (header != cfg::ChainIndex::NONE) isHeader[static_cast<std::size_t>(header)] = 1;
    }

    // The end label is looked for among the chain's own steps, first in graph order.
    std::unordered_map<std::string, std::string> nodeOfLabel;
    for (std::size_t position = 0; position < graph.nodes.size(); ++position) {
        const ast::Step* step = stepOf[static_cast<std::size_t>(index.nodeId(position))];
        // try_emplace keeps the first node when a label occurs twice.
        if (step != nullptr && step->fields.label) nodeOfLabel.try_emplace(*step->fields.label, graph.nodes[position].id);
    }

    for (std::size_t position = 0; position < graph.edges.size(); ++position) {
        const cfg::Edge& edge = graph.edges[position];
        const int from = index.edgeFrom(position);
        const int to = index.edgeTo(position);
        if (!order.reachable(from) || !order.reachable(to) || isHeader[static_cast<std::size_t>(to)]) continue;
        const ast::Step* step = stepOf[static_cast<std::size_t>(to)];
        if (step == nullptr || !step->fields.label || !step->fields.label->starts_with(LOOP_LABEL_PREFIX)) continue;
        if (!order.runsBack(from, to)) continue;

        const auto endNode = nodeOfLabel.find(*step->fields.label + "_end");
        // An empty string stands for "no end step"; the tests below rely on that.
        const std::string end = endNode != nodeOfLabel.end() ? endNode->second : std::string();
        std::set<std::string> body{edge.to};
        std::deque<std::string> queue{edge.to};
        while (!queue.empty()) {
            const std::string id = std::move(queue.front());
            queue.pop_front();
            for (const cfg::Edge* out : index.outgoing(id)) {
                // The walk stops at the end node but does not cut off what lies behind it: a node
                // after the end still joins the body if another path leads there.
                if ((!end.empty() && out->to == end) || !order.reachable(index.target(out)) || body.count(out->to) != 0) {
                    continue;
                }
                body.insert(out->to);
                queue.push_back(out->to);
            }
        }
        // The latch belongs to the body even if the walk could reach it only through the end node.
        body.insert(edge.from);

        cfg::LoopInfo loop;
        loop.header = edge.to;
        loop.latches = {edge.from};
        loop.body = body;
        loop.kind = cfg::LoopKind::Infinite;
        if (!end.empty()) loop.exit = end;
        for (const std::string& member : body) {
            for (const cfg::Edge* out : index.outgoing(member)) {
                if (body.count(out->to) != 0) continue;
                // For header "_loop_1", an edge leaving the body for the step labelled
                // "_loop_1_end" is a Break; another edge out of the body is a Goto.
                const auto jumpClass = !end.empty() && out->to == end ? cfg::JumpClass::Break : cfg::JumpClass::Goto;
                loop.edges.push_back({out->from, out->to, out->kind, 0, jumpClass});
            }
        }
        // Taken before the push below, so it is the position the new loop will have. Body nodes
        // that an earlier loop had claimed now point to this one.
        const auto loopIndex = static_cast<std::int32_t>(analysis.loops.size());
        for (const std::string& member : body) analysis.loopOfNode[member] = loopIndex;
        isHeader[static_cast<std::size_t>(to)] = 1;
        analysis.loops.push_back(std::move(loop));
    }
}

}  // namespace stvcc::adapters::editor
