// ChainIndex: dense ids, node look-up and incoming and outgoing edges of one chain graph, computed once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "stvcc/IdTable.h"
#include "stvcc/TextHash.h"
#include "stvcc/cfg/Graph.h"

namespace stvcc::cfg {

// The look-ups that graph walks make on one chain graph, computed once: the graph's own getNode
// and getOutgoingEdges scan the lists on every call. Every id that a node or an end of an edge
// names gets a dense number, in order of first appearance (node ids in node order, then the edge
// ends no node has), so that walks keep their per-id data in vectors. Holds pointers into the
// graph, which must outlive the index and stay unchanged.
class ChainIndex {
public:
    static constexpr int NONE = -1;

    // An index of no chain, to be given one by rebuild.
    ChainIndex() = default;
    explicit ChainIndex(const ChainGraph& graph) { rebuild(graph); }
    ChainIndex(const ChainIndex& other);
    ChainIndex& operator=(const ChainIndex& other);
    ChainIndex(ChainIndex&& other) noexcept { *this = std::move(other); }
    ChainIndex& operator=(ChainIndex&& other) noexcept;

    // Indexes another chain in place of the current one, reusing the storage: a walk over many
    // chains keeps one index instead of allocating per chain.
    void rebuild(const ChainGraph& graph);

    const ChainGraph& graph() const { return *m_graph; }

    // How many ids the chain names.
    std::size_t size() const { return m_size; }
    // The number of an id text; NONE when neither a node nor an edge names it.
    int find(std::string_view id) const;
    const std::string& name(int id) const { return *m_names[id]; }
    std::string_view text(int id) const { return name(id); }
    // The number of the id of chain.nodes[position].
    int nodeId(std::size_t position) const { return m_nodeIds[position]; }

    // The first node with this id (getNode's answer); null when only edges name it.
    const Node* node(int id) const { return m_nodes[id]; }
    const Node* node(const std::string& id) const;
    bool isNode(int id) const { return node(id) != nullptr; }
    bool isNode(const std::string& id) const { return node(id) != nullptr; }

    // Edges leaving the id in successor order (getOutgoingEdges' order).
    std::span<const Edge* const> outgoing(int id) const { return range(List::OutgoingSorted, id); }
    std::span<const Edge* const> outgoing(const std::string& id) const;
    // Edges leaving the id in edge-list order.
    std::span<const Edge* const> outgoingInListOrder(int id) const { return range(List::OutgoingListed, id); }
    std::span<const Edge* const> outgoingInListOrder(const std::string& id) const;
    // Edges entering the id in edge-list order (getIncomingEdges' order).
    std::span<const Edge* const> incoming(int id) const { return range(List::Incoming, id); }
    std::span<const Edge* const> incoming(const std::string& id) const;

    // The numbers of an edge's ends, by the edge or by its position in chain.edges.
    int source(const Edge* edge) const { return m_edgeEnds[position(edge)].first; }
    int target(const Edge* edge) const { return m_edgeEnds[position(edge)].second; }
    int edgeFrom(std::size_t edge) const { return m_edgeEnds[edge].first; }
    int edgeTo(std::size_t edge) const { return m_edgeEnds[edge].second; }

private:
    // The three edge lists of every id, each in one block of m_listed; the two outgoing lists of
    // an id share their bounds.
    enum class List : std::uint8_t { OutgoingSorted = 0, OutgoingListed = 1, Incoming = 2 };

    std::span<const Edge* const> range(List list, int id) const {
        if (id < 0) return {};
        const auto i = static_cast<std::size_t>(id) + (list == List::Incoming ? m_size + 1 : 0);
        const Edge* const* block = m_listed + static_cast<std::size_t>(list) * m_edges;
        return {block + m_starts[i], m_starts[i + 1] - m_starts[i]};
    }
    std::size_t position(const Edge* edge) const { return static_cast<std::size_t>(edge - m_graph->edges.data()); }
    // rebuild's work, which may stop half-way when memory runs out.
    void index(const ChainGraph& graph);
    // Cuts the arrays out of m_storage for a chain of `nodes` nodes and the counts set.
    void carve(std::size_t nodes);
    int number(const std::string& id);
    // The same, trying first the id numbered `guess` (NONE: no guess).
    int number(const std::string& id, int guess) {
        return guess != NONE && sameText(name(guess), id) ? guess : number(id);
    }
    void fillLists();

    const ChainGraph* m_graph = nullptr;
    IdTable m_ids;  // id text -> number, sized for m_most ids
    std::size_t m_size = 0;   // ids numbered
    std::size_t m_most = 0;   // ids the chain could name: nodes plus both ends of every edge
    std::size_t m_edges = 0;
    // Every array below lives in this one block, which a rebuild reuses when it is large enough.
    std::unique_ptr<std::byte[]> m_storage;
    std::size_t m_capacity = 0;  // bytes
    const std::string** m_names = nullptr;  // m_most
    const Node** m_nodes = nullptr;         // m_most
    int* m_nodeIds = nullptr;               // one per node
    std::pair<int, int>* m_edgeEnds = nullptr;  // one per edge
    // Bounds of the lists of id i: outgoing at [i, i + 1], incoming at [size() + 1 + i, ...].
    std::uint32_t* m_starts = nullptr;  // 2 * (m_most + 1)
    // The lists, block by block in the order of List, each block as long as the edge list.
    const Edge** m_listed = nullptr;
};

}  // namespace stvcc::cfg
