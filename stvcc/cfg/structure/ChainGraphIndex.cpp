/*
 * Numbers the ids of a chain graph and groups its edges by those numbers, so that a look-up reads
 * a slice of one array. The constructor interns node ids first and edge ends after them, then
 * builds the edge lists from the recorded pairs of ends. Look-ups by string go through find() and
 * then the same range() as the numbered ones.
 */
#include "stvcc/cfg/structure/ChainGraphIndex.h"

#include <algorithm>

namespace stvcc::cfg {

ChainGraphIndex::ChainGraphIndex(const ChainGraph& graph) : m_graph(&graph) {
    m_ids.reserve(graph.nodes.size() + 1);
    m_names.reserve(graph.nodes.size() + 1);
    m_nodes.reserve(graph.nodes.size() + 1);
    m_nodeIds.reserve(graph.nodes.size());
    for (const Node& node : graph.nodes) {
        const int id = intern(node.id, &node.id);
        // Nodes that share an id share a number; the first of them is kept.
        if (!m_nodes[static_cast<std::size_t>(id)]) m_nodes[static_cast<std::size_t>(id)] = &node;
        m_nodeIds.push_back(id);
    }
    m_edgeEnds.reserve(graph.edges.size());
    for (const Edge& edge : graph.edges) {
        // An end that names no node still gets a number, with a null node. The pairs stay in
        // edge-list order because edgeNumber() is their index.
        const int from = intern(edge.from, &edge.from);
        m_edgeEnds.emplace_back(from, intern(edge.to, &edge.to));
    }

    const std::size_t ids = m_names.size();
    // Counts go one slot ahead so that the running sum yields start offsets: edges 0->1, 0->2 and
    // 1->2 by source count as 0, 2, 1, 0 and start at 0, 2, 3, 3.
    auto fill = [&](Lists& lists, bool bySource) {
        lists.starts.assign(ids + 1, 0);
        for (const auto& [from, to] : m_edgeEnds) ++lists.starts[static_cast<std::size_t>(bySource ? from : to) + 1];
        for (std::size_t i = 0; i < ids; ++i) lists.starts[i + 1] += lists.starts[i];
        lists.edges.resize(graph.edges.size());
        std::vector<std::size_t> next(lists.starts.begin(), lists.starts.end() - 1);
        for (std::size_t e = 0; e < graph.edges.size(); ++e) {
            const auto [from, to] = m_edgeEnds[e];
            lists.edges[next[static_cast<std::size_t>(bySource ? from : to)]++] = &graph.edges[e];
        }
    };
    fill(m_outgoingListed, true);
    fill(m_incoming, false);
    m_outgoingSorted = m_outgoingListed;
    for (std::size_t i = 0; i < ids; ++i) {
        if (m_outgoingSorted.starts[i + 1] - m_outgoingSorted.starts[i] < 2) continue;
        std::stable_sort(m_outgoingSorted.edges.begin() + static_cast<std::ptrdiff_t>(m_outgoingSorted.starts[i]),
                         m_outgoingSorted.edges.begin() + static_cast<std::ptrdiff_t>(m_outgoingSorted.starts[i + 1]),
                         [](const Edge* a, const Edge* b) { return outgoingEdgeLess(*a, *b); });
    }
}

int ChainGraphIndex::intern(std::string_view id, const std::string* name) {
    const int next = static_cast<int>(m_names.size());
    const int number = m_ids.insert(id, next, [&](int n) { return std::string_view(this->name(n)); });
    // Getting `next` back means the id is new; both vectors then grow together, so that one number
    // indexes both.
    if (number == next) {
        m_names.push_back(name);
        m_nodes.push_back(nullptr);
    }
    return number;
}

int ChainGraphIndex::find(std::string_view id) const {
    return m_ids.find(id, [&](int n) { return std::string_view(name(n)); });
}

std::span<const Edge* const> ChainGraphIndex::range(const Lists& lists, int id) {
    // NONE from find() ends here as an empty list.
    if (id < 0) return {};
    const auto i = static_cast<std::size_t>(id);
    return {lists.edges.data() + lists.starts[i], lists.starts[i + 1] - lists.starts[i]};
}

const Node* ChainGraphIndex::node(const std::string& id) const {
    const int dense = find(id);
    return dense == NONE ? nullptr : node(dense);
}

std::span<const Edge* const> ChainGraphIndex::outgoing(const std::string& id) const {
    return range(m_outgoingSorted, find(id));
}

std::span<const Edge* const> ChainGraphIndex::outgoingInListOrder(const std::string& id) const {
    return range(m_outgoingListed, find(id));
}

std::span<const Edge* const> ChainGraphIndex::incoming(const std::string& id) const {
    return range(m_incoming, find(id));
}

}  // namespace stvcc::cfg
