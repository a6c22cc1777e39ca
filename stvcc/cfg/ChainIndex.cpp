#include "stvcc/cfg/ChainIndex.h"

#include <algorithm>

#include "stvcc/TextHash.h"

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

void ChainIndex::rebuild(const ChainGraph& graph) {
    m_graph = &graph;
    const std::size_t most = graph.nodes.size() + 2 * graph.edges.size();
    std::size_t slots = 16;
    while (slots < 2 * most + 2) slots *= 2;
    m_slots.assign(slots, Slot{});
    m_names.clear();
    m_names.reserve(most);
    m_nodes.clear();
    m_nodes.reserve(most);
    m_nodeIds.clear();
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
    m_edgeEnds.clear();
    m_edgeEnds.reserve(graph.edges.size());
    for (std::size_t e = 0; e < graph.edges.size(); ++e) {
        if (e + AHEAD < graph.edges.size()) {
            __builtin_prefetch(graph.edges[e + AHEAD].from.data());
            __builtin_prefetch(graph.edges[e + AHEAD].to.data());
        }
        const Edge& edge = graph.edges[e];
        // Edge lists mostly run along a path, an edge leaving where the one before it arrived: a
        // comparison with that id is cheaper than a look-up.
        const bool continues = e > 0 && sameText(edge.from, graph.edges[e - 1].to);
        const int from = continues ? m_edgeEnds[e - 1].second : number(edge.from);
        m_edgeEnds.emplace_back(from, number(edge.to));
    }
    fillLists();
}

void ChainIndex::fillLists() {
    const std::size_t ids = m_names.size();
    const std::size_t edges = m_edgeEnds.size();
    m_starts.assign(2 * (ids + 1), 0);
    m_listed.resize(3 * edges);
    const auto outgoingStarts = m_starts.begin();
    const auto incomingStarts = m_starts.begin() + static_cast<std::ptrdiff_t>(ids + 1);
    // Counts, then running starts, then one pass placing the edges in edge-list order; the running
    // starts are turned back into starts by the placing itself (each ends where the next begins).
    for (const auto& [from, to] : m_edgeEnds) {
        ++outgoingStarts[from + 1];
        ++incomingStarts[to + 1];
    }
    for (std::size_t i = 0; i < ids; ++i) {
        outgoingStarts[static_cast<std::ptrdiff_t>(i + 1)] += outgoingStarts[static_cast<std::ptrdiff_t>(i)];
        incomingStarts[static_cast<std::ptrdiff_t>(i + 1)] += incomingStarts[static_cast<std::ptrdiff_t>(i)];
    }
    const Edge** sorted = m_listed.data();
    const Edge** listed = sorted + edges;
    const Edge** incoming = listed + edges;
    for (std::size_t e = 0; e < edges; ++e) {
        const auto [from, to] = m_edgeEnds[e];
        listed[outgoingStarts[from]++] = &m_graph->edges[e];
        incoming[incomingStarts[to]++] = &m_graph->edges[e];
    }
    // Every start was moved on to the next one's start: shift them back by one id.
    for (std::size_t i = ids; i > 0; --i) {
        outgoingStarts[static_cast<std::ptrdiff_t>(i)] = outgoingStarts[static_cast<std::ptrdiff_t>(i - 1)];
        incomingStarts[static_cast<std::ptrdiff_t>(i)] = incomingStarts[static_cast<std::ptrdiff_t>(i - 1)];
    }
    outgoingStarts[0] = 0;
    incomingStarts[0] = 0;

    std::copy(listed, listed + edges, sorted);
    for (std::size_t i = 0; i < ids; ++i) {
        const std::uint32_t first = outgoingStarts[static_cast<std::ptrdiff_t>(i)];
        const std::uint32_t last = outgoingStarts[static_cast<std::ptrdiff_t>(i + 1)];
        if (last - first < 2) continue;
        sortFew(sorted + first, sorted + last, [](const Edge* a, const Edge* b) { return outgoingEdgeLess(*a, *b); });
    }
}

int ChainIndex::number(const std::string& id) {
    const std::uint32_t hash = textHash(id);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.number == NONE) {
            const int next = static_cast<int>(m_names.size());
            slot = {hash, next};
            m_names.push_back(&id);
            m_nodes.push_back(nullptr);
            return next;
        }
        if (slot.hash == hash && sameText(name(slot.number), id)) return slot.number;
    }
}

int ChainIndex::find(std::string_view id) const {
    if (m_slots.empty()) return NONE;
    const std::uint32_t hash = textHash(id);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.number == NONE) return NONE;
        if (slot.hash == hash && sameText(name(slot.number), id)) return slot.number;
    }
}

std::span<const Edge* const> ChainIndex::range(List list, int id) const {
    if (id < 0) return {};
    const std::size_t ids = m_names.size();
    const auto i = static_cast<std::size_t>(id) + (list == List::Incoming ? ids + 1 : 0);
    const Edge* const* block = m_listed.data() + static_cast<std::size_t>(list) * m_edgeEnds.size();
    return {block + m_starts[i], m_starts[i + 1] - m_starts[i]};
}

const Node* ChainIndex::node(const std::string& id) const {
    const int dense = find(id);
    return dense == NONE ? nullptr : node(dense);
}

std::span<const Edge* const> ChainIndex::outgoing(const std::string& id) const {
    return range(List::OutgoingSorted, find(id));
}

std::span<const Edge* const> ChainIndex::outgoingInListOrder(const std::string& id) const {
    return range(List::OutgoingListed, find(id));
}

std::span<const Edge* const> ChainIndex::incoming(const std::string& id) const {
    return range(List::Incoming, find(id));
}

}  // namespace stvcc::cfg
