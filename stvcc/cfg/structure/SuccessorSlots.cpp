// Reading an indexed chain graph into successor slots, refusing graphs that do not fit.
#include "stvcc/cfg/structure/SuccessorSlots.h"

#include <stdexcept>

namespace stvcc::cfg {

// Gives every graph node one or two slots, checks the conditionals against the nodes, then puts
// each edge into a slot of its source, throwing at the first mismatch. The counts must be complete
// before edges are read, because they decide which edge kinds fit.
SuccessorSlots successors(const ChainIndex& index, const std::set<std::string>& conditionals) {
    const ChainGraph& graph = index.graph();
    SuccessorSlots slots;
    slots.counts.assign(index.size(), 0);
    slots.targets.assign(index.size(), {ChainIndex::NONE, ChainIndex::NONE});
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        const std::string& id = graph.nodes[i].id;
        std::uint8_t& count = slots.counts[static_cast<std::size_t>(index.nodeId(i))];
        // A count already set means an earlier node had the same dense id.
        if (id.empty() || count != 0) throw std::invalid_argument("empty or duplicate CFG node identity");
        count = conditionals.count(id) ? 2 : 1;
    }
    const auto isAction = [&](int id) { return id != ChainIndex::NONE && slots.counts[static_cast<std::size_t>(id)] != 0; };
    for (const std::string& id : conditionals) {
        if (!isAction(index.find(id))) throw std::invalid_argument("unknown conditional node: " + id);
    }
    for (const Edge& edge : graph.edges) {
        const int from = index.source(&edge);
        const int to = index.target(&edge);
        if (!isAction(from) || !isAction(to)) throw std::invalid_argument("CFG edge references an unknown node");
        const bool twoWay = slots.counts[static_cast<std::size_t>(from)] == 2;
        // The two sides are equal exactly for a two-way action with a Next edge or a plain action
        // with another kind.
        if (twoWay == (edge.kind == EdgeKind::Next)) {
            throw std::invalid_argument("CFG edge kind disagrees with action kind");
        }
        // Next and Then share slot 0. A two-way action with only a Then edge to B ends as {B,
        // NONE}.
        int& slot = slots.targets[static_cast<std::size_t>(from)][edge.kind == EdgeKind::Else ? 1 : 0];
        if (slot != ChainIndex::NONE) throw std::invalid_argument("multiple successors in one CFG edge slot");
        slot = to;
    }
    // An empty graph needs no entry.
    if (!graph.nodes.empty() && !isAction(index.find(graph.entry))) throw std::invalid_argument("missing CFG entry");
    return slots;
}

}  // namespace stvcc::cfg
