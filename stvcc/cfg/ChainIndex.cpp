// Building a chain graph's index: dense numbering of every id and the per-id edge lists.
#include "stvcc/cfg/ChainIndex.h"

#include <algorithm>
#include <cstddef>
#include <utility>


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

ChainIndex::ChainIndex(const ChainIndex& other) {
    if (other.m_graph) rebuild(*other.m_graph);
}

// Built aside and moved in: memory running out half-way leaves this index as it was.
ChainIndex& ChainIndex::operator=(const ChainIndex& other) {
    if (this != &other) *this = ChainIndex(other);
    return *this;
}

ChainIndex& ChainIndex::operator=(ChainIndex&& other) noexcept {
    if (this == &other) return *this;
    m_graph = std::exchange(other.m_graph, nullptr);
    m_size = std::exchange(other.m_size, 0);
    m_most = std::exchange(other.m_most, 0);
    m_edges = std::exchange(other.m_edges, 0);
    m_ids = std::move(other.m_ids);
    m_storage = std::move(other.m_storage);
    m_capacity = std::exchange(other.m_capacity, 0);
    m_names = std::exchange(other.m_names, nullptr);
    m_nodes = std::exchange(other.m_nodes, nullptr);
    m_nodeIds = std::exchange(other.m_nodeIds, nullptr);
    m_edgeEnds = std::exchange(other.m_edgeEnds, nullptr);
    m_starts = std::exchange(other.m_starts, nullptr);
    m_listed = std::exchange(other.m_listed, nullptr);
    return *this;
}

void ChainIndex::carve(std::size_t nodes) {
    // Widest first, so that every array starts aligned for its type.
    const std::size_t bytes = m_edges * sizeof(std::pair<int, int>) +
                              2 * m_most * sizeof(void*) + 3 * m_edges * sizeof(const Edge*) +
                              nodes * sizeof(int) + 2 * (m_most + 1) * sizeof(std::uint32_t);
    if (bytes > m_capacity) {
        m_storage.reset(new std::byte[bytes]);
        m_capacity = bytes;
    }
    std::byte* at = m_storage.get();
    auto take = [&at](std::size_t count, std::size_t size) {
        std::byte* begin = at;
        at += count * size;
        return begin;
    };
    static_assert(sizeof(std::pair<int, int>) == 8 && sizeof(void*) == 8);
    m_edgeEnds = reinterpret_cast<std::pair<int, int>*>(take(m_edges, sizeof(std::pair<int, int>)));
    m_names = reinterpret_cast<const std::string**>(take(m_most, sizeof(void*)));
    m_nodes = reinterpret_cast<const Node**>(take(m_most, sizeof(void*)));
    m_listed = reinterpret_cast<const Edge**>(take(3 * m_edges, sizeof(const Edge*)));
    m_nodeIds = reinterpret_cast<int*>(take(nodes, sizeof(int)));
    m_starts = reinterpret_cast<std::uint32_t*>(take(2 * (m_most + 1), sizeof(std::uint32_t)));
}

void ChainIndex::rebuild(const ChainGraph& graph) {
    // Half-built arrays would answer for the wrong chain; an index that ran out of memory indexes none.
    try {
        index(graph);
    } catch (...) {
        *this = ChainIndex();
        throw;
    }
}

void ChainIndex::index(const ChainGraph& graph) {
    m_graph = &graph;
    m_size = 0;
    m_edges = graph.edges.size();
    m_most = graph.nodes.size() + 2 * m_edges;
    m_ids.reset(m_most);
    carve(graph.nodes.size());
    // The id texts live apart from the records and are seldom in cache when a check comes by:
    // their reads are started a few records ahead.
    constexpr std::size_t AHEAD = 4;
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        if (i + AHEAD < graph.nodes.size()) __builtin_prefetch(graph.nodes[i + AHEAD].id.data());
        const Node& node = graph.nodes[i];
        const int id = number(node.id);
        if (!m_nodes[id]) m_nodes[id] = &node;
        m_nodeIds[i] = id;
    }
    for (std::size_t e = 0; e < m_edges; ++e) {
        if (e + AHEAD < m_edges) {
            __builtin_prefetch(graph.edges[e + AHEAD].from.data());
            __builtin_prefetch(graph.edges[e + AHEAD].to.data());
        }
        // Chains mostly run along their node list: an edge leaves where the one before it arrived
        // and arrives at the node after the one it leaves. A comparison with that id is cheaper than
        // a look-up.
        const Edge& edge = graph.edges[e];
        const int from = number(edge.from, e > 0 ? m_edgeEnds[e - 1].second : NONE);
        const Node* source = m_nodes[from];
        const auto after = source ? static_cast<std::size_t>(source - graph.nodes.data()) + 1 : graph.nodes.size();
        m_edgeEnds[e] = {from, number(edge.to, after < graph.nodes.size() ? m_nodeIds[after] : NONE)};
    }
    fillLists();
}

void ChainIndex::fillLists() {
    const std::size_t ids = m_size;
    const std::size_t edges = m_edges;
    std::fill_n(m_starts, 2 * (ids + 1), 0);
    std::uint32_t* outgoingStarts = m_starts;
    std::uint32_t* incomingStarts = m_starts + ids + 1;
    // Counts, then running starts, then one pass placing the edges in edge-list order; the running
    // starts are turned back into starts by the placing itself (each ends where the next begins).
    for (std::size_t e = 0; e < edges; ++e) {
        ++outgoingStarts[m_edgeEnds[e].first + 1];
        ++incomingStarts[m_edgeEnds[e].second + 1];
    }
    for (std::size_t i = 0; i < ids; ++i) {
        outgoingStarts[i + 1] += outgoingStarts[i];
        incomingStarts[i + 1] += incomingStarts[i];
    }
    const Edge** sorted = m_listed;
    const Edge** listed = sorted + edges;
    const Edge** incoming = listed + edges;
    for (std::size_t e = 0; e < edges; ++e) {
        const auto [from, to] = m_edgeEnds[e];
        listed[outgoingStarts[from]++] = &m_graph->edges[e];
        incoming[incomingStarts[to]++] = &m_graph->edges[e];
    }
    // Every start was moved on to the next one's start: shift them back by one id.
    for (std::size_t i = ids; i > 0; --i) {
        outgoingStarts[i] = outgoingStarts[i - 1];
        incomingStarts[i] = incomingStarts[i - 1];
    }
    outgoingStarts[0] = 0;
    incomingStarts[0] = 0;

    std::copy(listed, listed + edges, sorted);
    for (std::size_t i = 0; i < ids; ++i) {
        const std::uint32_t first = outgoingStarts[i];
        const std::uint32_t last = outgoingStarts[i + 1];
        if (last - first < 2) continue;
        sortFew(sorted + first, sorted + last, [](const Edge* a, const Edge* b) { return outgoingEdgeLess(*a, *b); });
    }
}

int ChainIndex::number(const std::string& id) {
    const int next = static_cast<int>(m_size);
    const int numbered = m_ids.insert(id, next, [this](int n) { return std::string_view(name(n)); });
    if (numbered == next) {
        ++m_size;
        m_names[next] = &id;
        m_nodes[next] = nullptr;
    }
    return numbered;
}

int ChainIndex::find(std::string_view id) const {
    return m_ids.find(id, [this](int n) { return std::string_view(name(n)); });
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
