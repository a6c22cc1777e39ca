#include "stvcc/adapters/editor/LabelLoops.h"

#include <deque>
#include <set>
#include <unordered_set>
#include <utility>

#include "stvcc/cfg/ChainIndex.h"

namespace stvcc::adapters::editor {
namespace {

constexpr const char* LOOP_LABEL_PREFIX = "_loop_";

// Reachable nodes from the entry and, for each, when its depth-first walk finished: an edge whose
// target finishes no earlier than its source runs back (to the source itself or an ancestor).
struct DepthFirstOrder {
    std::unordered_map<std::string, std::size_t> finished;

    DepthFirstOrder(const cfg::ChainIndex& index, const std::string& entry) {
        if (index.find(entry) == cfg::ChainIndex::NONE) return;
        std::unordered_set<std::string> seen{entry};
        std::vector<std::pair<int, std::size_t>> stack{{index.find(entry), 0}};
        std::size_t clock = 0;
        while (!stack.empty()) {
            auto& [id, next] = stack.back();
            const auto out = index.outgoing(id);
            if (next < out.size()) {
                const cfg::Edge* edge = out[next++];
                if (seen.insert(edge->to).second) stack.emplace_back(index.target(edge), 0);
                continue;
            }
            finished.emplace(index.name(id), clock++);
            stack.pop_back();
        }
    }

    bool reachable(const std::string& id) const { return finished.count(id) != 0; }
    bool runsBack(const cfg::Edge& edge) const { return finished.at(edge.to) >= finished.at(edge.from); }
};

}  // namespace

void addLabelLoops(const cfg::ChainGraph& graph, const StepMap& nodeToStep, cfg::StructuralAnalysisResult& analysis) {
    if (graph.entry.empty() || graph.nodes.empty()) return;
    const cfg::ChainIndex index(graph);
    const DepthFirstOrder order(index, graph.entry);
    std::set<std::string> headers;
    for (const auto& loop : analysis.loops) headers.insert(loop.header);

    // The end label is looked for among the chain's own steps, first in graph order.
    std::unordered_map<std::string, std::string> nodeOfLabel;
    for (const cfg::Node& node : graph.nodes) {
        const ast::Step* step = stepOfNode(nodeToStep, node.id);
        if (step != nullptr && step->fields.label) nodeOfLabel.try_emplace(*step->fields.label, node.id);
    }

    for (const cfg::Edge& edge : graph.edges) {
        if (!order.reachable(edge.from) || !order.reachable(edge.to) || headers.count(edge.to) != 0) continue;
        const ast::Step* step = stepOfNode(nodeToStep, edge.to);
        if (step == nullptr || !step->fields.label || !step->fields.label->starts_with(LOOP_LABEL_PREFIX)) continue;
        if (!order.runsBack(edge)) continue;

        const auto endNode = nodeOfLabel.find(*step->fields.label + "_end");
        const std::string end = endNode != nodeOfLabel.end() ? endNode->second : std::string();
        std::set<std::string> body{edge.to};
        std::deque<std::string> queue{edge.to};
        while (!queue.empty()) {
            const std::string id = std::move(queue.front());
            queue.pop_front();
            for (const cfg::Edge* out : index.outgoing(id)) {
                if ((!end.empty() && out->to == end) || !order.reachable(out->to) || body.count(out->to) != 0) continue;
                body.insert(out->to);
                queue.push_back(out->to);
            }
        }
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
                const auto jumpClass = !end.empty() && out->to == end ? cfg::JumpClass::Break : cfg::JumpClass::Goto;
                loop.edges.push_back({out->from, out->to, out->kind, 0, jumpClass});
            }
        }
        const auto loopIndex = static_cast<std::int32_t>(analysis.loops.size());
        for (const std::string& member : body) analysis.loopOfNode[member] = loopIndex;
        headers.insert(edge.to);
        analysis.loops.push_back(std::move(loop));
    }
}

}  // namespace stvcc::adapters::editor
