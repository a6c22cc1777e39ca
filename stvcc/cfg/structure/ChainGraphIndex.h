#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/cfg/Graph.h"
#include "stvcc/cfg/structure/IdTable.h"

namespace stvcc::cfg {

// The look-ups the flow analyses make on one chain graph, computed once: the graph's own getNode
// and getOutgoingEdges scan the lists on every call. Every id that names a node or an end of an
// edge gets a dense number, so that the analyses can keep their per-node data in vectors. Holds
// pointers into the graph, which must outlive the index and stay unchanged.
class ChainGraphIndex {
public:
    static constexpr int NONE = -1;

    explicit ChainGraphIndex(const ChainGraph& graph);

    const ChainGraph& graph() const { return *m_graph; }

    // Dense number of the id; NONE when no node or edge names it.
    int find(std::string_view id) const;
    // Dense number of the id of the i-th node of the node list.
    int nodeId(std::size_t i) const { return m_nodeIds[i]; }
    std::size_t size() const { return m_names.size(); }
    const std::string& name(int id) const { return *m_names[static_cast<std::size_t>(id)]; }
    // First node with this id, as ChainGraph::getNode; null when none.
    const Node* node(int id) const { return m_nodes[static_cast<std::size_t>(id)]; }
    const Node* node(const std::string& id) const;
    bool isNode(const std::string& id) const { return node(id) != nullptr; }

    // Edges leaving the id in successor order (as ChainGraph::getOutgoingEdges).
    std::span<const Edge* const> outgoing(int id) const { return range(m_outgoingSorted, id); }
    std::span<const Edge* const> outgoing(const std::string& id) const;
    // Edges leaving the id in edge-list order.
    std::span<const Edge* const> outgoingInListOrder(int id) const { return range(m_outgoingListed, id); }
    std::span<const Edge* const> outgoingInListOrder(const std::string& id) const;
    // Edges entering the id in edge-list order (as ChainGraph::getIncomingEdges).
    std::span<const Edge* const> incoming(int id) const { return range(m_incoming, id); }
    std::span<const Edge* const> incoming(const std::string& id) const;

    // Dense numbers of an edge's ends.
    int source(const Edge* edge) const { return m_edgeEnds[edgeNumber(edge)].first; }
    int target(const Edge* edge) const { return m_edgeEnds[edgeNumber(edge)].second; }

private:
    // Edge lists of all ids in one array; entry i of `starts` opens the list of id i.
    struct Lists {
        std::vector<std::size_t> starts;
        std::vector<const Edge*> edges;
    };

    static std::span<const Edge* const> range(const Lists& lists, int id);
    std::size_t edgeNumber(const Edge* edge) const { return static_cast<std::size_t>(edge - m_graph->edges.data()); }
    int intern(std::string_view id, const std::string* name);

    const ChainGraph* m_graph;
    IdTable m_ids;
    std::vector<const std::string*> m_names;
    std::vector<const Node*> m_nodes;
    std::vector<int> m_nodeIds;
    std::vector<std::pair<int, int>> m_edgeEnds;
    Lists m_outgoingSorted;
    Lists m_outgoingListed;
    Lists m_incoming;
};

}  // namespace stvcc::cfg
