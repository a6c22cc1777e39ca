#include "stvcc/cfg/ChainIndex.h"

#include <algorithm>

namespace stvcc::cfg {

namespace {

// A node has a few edges at most: an insertion sort, stable and without a buffer.
template <typename Iterator, typename Less>
void sortFew(Iterator first, Iterator last, Less less) {
    if (last - first > 16) {
        std::stable_sort(first, last, less);
        return;
    }
    for (auto at = first + 1; at < last; ++at) {
        auto edge = *at;
        auto hole = at;
        for (; hole != first && less(edge, *(hole - 1)); --hole) *hole = *(hole - 1);
        *hole = edge;
    }
}

}  // namespace

ChainIndex::ChainIndex(const ChainGraph& graph) : m_graph(&graph) {
    const std::size_t most = graph.nodes.size() + 2 * graph.edges.size();
    m_ids.reserve(most);
    m_names.reserve(most);
    m_nodes.reserve(most);
    m_nodeIds.reserve(graph.nodes.size());
    // The id texts live apart from the records and are seldom in cache when a check comes by:
    // their reads are started a few records ahead.
    constexpr std::size_t AHEAD = 4;
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        if (i + AHEAD < graph.nodes.size()) __builtin_prefetch(graph.nodes[i + AHEAD].id.data());
        const Node& node = graph.nodes[i];
        const int id = number(node.id);
        if (!m_nodes[static_cast<std::size_t>(id)]) m_nodes[static_cast<std::size_t>(id)] = &node;
        m_nodeIds.push_back(id);
    }
    m_edgeEnds.reserve(graph.edges.size());
    for (std::size_t e = 0; e < graph.edges.size(); ++e) {
        if (e + AHEAD < graph.edges.size()) {
            __builtin_prefetch(graph.edges[e + AHEAD].from.data());
            __builtin_prefetch(graph.edges[e + AHEAD].to.data());
        }
        const int from = number(graph.edges[e].from);
        m_edgeEnds.emplace_back(from, number(graph.edges[e].to));
    }

    // Each list in edge-list order: counts, then running starts, then one pass placing the edges.
    const std::size_t ids = m_names.size();
    std::vector<std::uint32_t> next;
    auto fill = [&](Lists& lists, bool bySource) {
        lists.starts.assign(ids + 1, 0);
        for (const auto& [from, to] : m_edgeEnds) ++lists.starts[static_cast<std::size_t>(bySource ? from : to) + 1];
        for (std::size_t i = 0; i < ids; ++i) lists.starts[i + 1] += lists.starts[i];
        lists.edges.resize(graph.edges.size());
        next.assign(lists.starts.begin(), lists.starts.end() - 1);
        for (std::size_t e = 0; e < graph.edges.size(); ++e) {
            const auto [from, to] = m_edgeEnds[e];
            lists.edges[next[static_cast<std::size_t>(bySource ? from : to)]++] = &graph.edges[e];
        }
    };
    fill(m_outgoingListed, true);
    fill(m_incoming, false);
    m_outgoingSorted = m_outgoingListed;
    for (std::size_t i = 0; i < ids; ++i) {
        const auto first = m_outgoingSorted.edges.begin() + m_outgoingSorted.starts[i];
        const auto last = m_outgoingSorted.edges.begin() + m_outgoingSorted.starts[i + 1];
        if (last - first < 2) continue;
        sortFew(first, last, [](const Edge* a, const Edge* b) { return outgoingEdgeLess(*a, *b); });
    }
}

int ChainIndex::number(const std::string& id) {
    const int next = static_cast<int>(m_names.size());
    const int number = m_ids.insert(id, next, [&](int n) { return std::string_view(name(n)); });
    if (number == next) {
        m_names.push_back(&id);
        m_nodes.push_back(nullptr);
    }
    return number;
}

int ChainIndex::find(std::string_view id) const {
    return m_ids.find(id, [&](int n) { return std::string_view(name(n)); });
}

std::span<const Edge* const> ChainIndex::range(const Lists& lists, int id) {
    if (id < 0) return {};
    const auto i = static_cast<std::size_t>(id);
    return {lists.edges.data() + lists.starts[i], lists.starts[i + 1] - lists.starts[i]};
}

const Node* ChainIndex::node(const std::string& id) const {
    const int dense = find(id);
    return dense == NONE ? nullptr : node(dense);
}

std::span<const Edge* const> ChainIndex::outgoing(const std::string& id) const {
    return range(m_outgoingSorted, find(id));
}

std::span<const Edge* const> ChainIndex::outgoingInListOrder(const std::string& id) const {
    return range(m_outgoingListed, find(id));
}

std::span<const Edge* const> ChainIndex::incoming(const std::string& id) const {
    return range(m_incoming, find(id));
}

}  // namespace stvcc::cfg
