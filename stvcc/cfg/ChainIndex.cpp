#include "stvcc/cfg/ChainIndex.h"

#include <algorithm>
#include <cstring>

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

namespace {

// Eight bytes a step: ids such as "node_0_4711_3_then_2" are longer than a word, and a byte-wise
// hash was a good part of building the index.
std::uint32_t hashOf(std::string_view text) {
    std::uint64_t hash = text.size() * 0x9e3779b97f4a7c15ull;
    const char* at = text.data();
    std::size_t left = text.size();
    for (; left >= 8; at += 8, left -= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, 8);
        hash = (hash ^ word) * 0xbf58476d1ce4e5b9ull;
        hash ^= hash >> 31;
    }
    if (left > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, left);
        hash = (hash ^ word) * 0x94d049bb133111ebull;
    }
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9ull;
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

}  // namespace

ChainIndex::ChainIndex(const ChainGraph& chain) : m_chain(&chain) {
    const std::size_t most = chain.nodes.size() + 2 * chain.edges.size();
    std::size_t slots = 16;
    while (slots < 2 * most) slots *= 2;
    m_slots.assign(slots, Slot{0, NONE});
    m_texts.reserve(most);

    m_firstNode.reserve(most);
    m_nodeIds.reserve(chain.nodes.size());
    for (std::size_t i = 0; i < chain.nodes.size(); ++i) {
        const std::uint32_t id = number(chain.nodes[i].id);
        m_nodeIds.push_back(id);
        if (m_firstNode[id] == NONE) m_firstNode[id] = static_cast<std::uint32_t>(i);
    }
    m_edgeEnds.reserve(chain.edges.size());
    for (const Edge& edge : chain.edges) {
        const std::uint32_t from = number(edge.from);
        m_edgeEnds.emplace_back(from, number(edge.to));
    }

    const std::size_t ids = m_texts.size();
    bucket(ids, chain.edges.size(), [&](std::size_t e) { return m_edgeEnds[e].first; }, m_outgoingStart, m_outgoing);
    auto less = [&](std::uint32_t a, std::uint32_t b) { return outgoingEdgeLess(chain.edges[a], chain.edges[b]); };
    for (std::size_t id = 0; id < ids; ++id) {
        const auto first = m_outgoing.begin() + m_outgoingStart[id];
        const auto last = m_outgoing.begin() + m_outgoingStart[id + 1];
        if (last - first < 2) continue;
        if (last - first > 16) {
            std::stable_sort(first, last, less);
            continue;
        }
        // A node has a few edges at most: an insertion sort, stable and without a buffer.
        for (auto at = first + 1; at < last; ++at) {
            const std::uint32_t edge = *at;
            auto hole = at;
            for (; hole != first && less(edge, *(hole - 1)); --hole) *hole = *(hole - 1);
            *hole = edge;
        }
    }
    bucket(ids, chain.edges.size(), [&](std::size_t e) { return m_edgeEnds[e].second; }, m_incomingStart, m_incoming);
}

std::uint32_t ChainIndex::number(std::string_view id) {
    const std::uint32_t hash = hashOf(id);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& slot = m_slots[at];
        if (slot.number == NONE) {
            slot = {hash, static_cast<std::uint32_t>(m_texts.size())};
            m_texts.push_back(id);
            m_firstNode.push_back(NONE);
            return slot.number;
        }
        if (slot.hash == hash && m_texts[slot.number] == id) return slot.number;
    }
}

std::uint32_t ChainIndex::find(std::string_view id) const {
    const std::uint32_t hash = hashOf(id);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.number == NONE) return NONE;
        if (slot.hash == hash && m_texts[slot.number] == id) return slot.number;
    }
}

const Node* ChainIndex::node(std::uint32_t id) const {
    return m_firstNode[id] == NONE ? nullptr : &m_chain->nodes[m_firstNode[id]];
}

}  // namespace stvcc::cfg
