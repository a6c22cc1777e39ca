#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "stvcc/cfg/Graph.h"

namespace stvcc::cfg {

// The ids of one chain graph numbered densely, so that graph walks look nodes and edges up by
// number rather than by id text. Every id a node or an edge end names gets one number, in order of
// first appearance: node ids in node order, then the edge ends no node has. The chain must outlive
// the index.
class ChainIndex {
public:
    static constexpr std::uint32_t NONE = 0xFFFFFFFFu;

    explicit ChainIndex(const ChainGraph& chain);

    // How many ids the chain names.
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_texts.size()); }
    std::string_view text(std::uint32_t id) const { return m_texts[id]; }
    // The number of an id text; NONE when neither a node nor an edge names it.
    std::uint32_t find(std::string_view id) const;
    // The first node with this id (getNode's answer); null when only edges name it.
    const Node* node(std::uint32_t id) const;
    bool isNode(std::uint32_t id) const { return m_firstNode[id] != NONE; }
    // The id number of chain.nodes[position].
    std::uint32_t nodeId(std::size_t position) const { return m_nodeIds[position]; }
    // The positions in chain.edges of the edges leaving the id, in getOutgoingEdges' order.
    std::span<const std::uint32_t> outgoing(std::uint32_t id) const {
        return {m_outgoing.data() + m_outgoingStart[id], m_outgoing.data() + m_outgoingStart[id + 1]};
    }
    // The positions in chain.edges of the edges entering the id, in edge-list order.
    std::span<const std::uint32_t> incoming(std::uint32_t id) const {
        return {m_incoming.data() + m_incomingStart[id], m_incoming.data() + m_incomingStart[id + 1]};
    }
    std::uint32_t edgeFrom(std::size_t edge) const { return m_edgeEnds[edge].first; }
    std::uint32_t edgeTo(std::size_t edge) const { return m_edgeEnds[edge].second; }

private:
    std::uint32_t number(std::string_view id);

    const ChainGraph* m_chain;
    struct Slot {
        std::uint32_t hash;
        std::uint32_t number;
    };

    // The id texts by number, and an open-addressing hash table of their numbers.
    std::vector<std::string_view> m_texts;
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_firstNode;
    std::vector<std::uint32_t> m_nodeIds;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_edgeEnds;
    std::vector<std::uint32_t> m_outgoingStart;
    std::vector<std::uint32_t> m_outgoing;
    std::vector<std::uint32_t> m_incomingStart;
    std::vector<std::uint32_t> m_incoming;
};

}  // namespace stvcc::cfg
