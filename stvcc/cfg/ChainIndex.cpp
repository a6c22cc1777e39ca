#include "stvcc/cfg/ChainIndex.h"

#include <algorithm>

namespace stvcc::cfg {

namespace {

// Fills `start` (one more entry than ids) and `items` so that the items of id i are
// items[start[i] .. start[i + 1]), each list in the order the items were offered.
template <typename KeyOf>
void bucket(std::size_t ids, std::size_t count, KeyOf keyOf, std::vector<std::uint32_t>& start,
            std::vector<std::uint32_t>& items) {
    start.assign(ids + 1, 0);
    for (std::size_t i = 0; i < count; ++i) ++start[keyOf(i) + 1];
    for (std::size_t i = 0; i < ids; ++i) start[i + 1] += start[i];
    items.resize(count);
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < count; ++i) items[next[keyOf(i)]++] = static_cast<std::uint32_t>(i);
}

}  // namespace

ChainIndex::ChainIndex(const ChainGraph& chain) : m_chain(&chain) {
    std::vector<std::string_view>& texts = m_texts;
    texts.reserve(chain.nodes.size() + 2 * chain.edges.size());
    for (const Node& node : chain.nodes) texts.push_back(node.id);
    for (const Edge& edge : chain.edges) {
        texts.push_back(edge.from);
        texts.push_back(edge.to);
    }
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    m_firstNode.assign(texts.size(), NONE);
    m_nodeIds.reserve(chain.nodes.size());
    for (std::size_t i = 0; i < chain.nodes.size(); ++i) {
        const std::uint32_t id = find(chain.nodes[i].id);
        m_nodeIds.push_back(id);
        if (m_firstNode[id] == NONE) m_firstNode[id] = static_cast<std::uint32_t>(i);
    }
    m_edgeEnds.reserve(chain.edges.size());
    for (const Edge& edge : chain.edges) m_edgeEnds.emplace_back(find(edge.from), find(edge.to));

    bucket(texts.size(), chain.edges.size(), [&](std::size_t e) { return m_edgeEnds[e].first; }, m_outgoingStart,
           m_outgoing);
    for (std::size_t id = 0; id < texts.size(); ++id) {
        std::stable_sort(m_outgoing.begin() + m_outgoingStart[id], m_outgoing.begin() + m_outgoingStart[id + 1],
                         [&](std::uint32_t a, std::uint32_t b) {
                             const int ra = edgeKindRank(chain.edges[a].kind);
                             const int rb = edgeKindRank(chain.edges[b].kind);
                             return ra != rb ? ra < rb : m_edgeEnds[a].second < m_edgeEnds[b].second;
                         });
    }
    bucket(texts.size(), chain.edges.size(), [&](std::size_t e) { return m_edgeEnds[e].second; }, m_incomingStart,
           m_incoming);
}

std::uint32_t ChainIndex::find(std::string_view id) const {
    const auto found = std::lower_bound(m_texts.begin(), m_texts.end(), id);
    return found != m_texts.end() && *found == id ? static_cast<std::uint32_t>(found - m_texts.begin()) : NONE;
}

const Node* ChainIndex::node(std::uint32_t id) const {
    return m_firstNode[id] == NONE ? nullptr : &m_chain->nodes[m_firstNode[id]];
}

}  // namespace stvcc::cfg
