#include "stvcc/adapters/editor/ChainFlowView.h"

#include <vector>

namespace stvcc::adapters::editor {
namespace {

const std::string CHAIN_END_TEXT = ChainFlowView::CHAIN_END;
const std::string SPIN_TEXT = ChainFlowView::SPIN;

std::size_t slotOf(cfg::EdgeKind kind) { return static_cast<std::size_t>(kind); }

}  // namespace

ChainFlowView::ChainFlowView(const cfg::ChainGraph& graph) : m_graph(&graph) {
    m_index.reserve(graph.nodes.size());
    m_flows.reserve(graph.nodes.size());
    auto entry = [&](const std::string& id) -> NodeFlow& {
        const auto [found, added] = m_index.try_emplace(id, m_flows.size());
        if (added) m_flows.emplace_back().id = &found->first;
        return m_flows[found->second];
    };
    for (const cfg::Node& node : graph.nodes) entry(node.id).node = &node;
    for (const cfg::Edge& edge : graph.edges) {
        const std::size_t slot = slotOf(edge.kind);
        if (slot < 3) entry(edge.from).successors[slot] = edge.to;
    }
    for (NodeFlow& flow : m_flows) {
        for (std::size_t slot = 0; slot < 3; ++slot) flow.next[slot] = find(flow.successors[slot]);
    }
}

std::size_t ChainFlowView::find(const std::string& id) const {
    if (id.empty()) return NONE;
    const auto found = m_index.find(id);
    return found == m_index.end() ? NONE : found->second;
}

const std::string& ChainFlowView::successor(const std::string& id, cfg::EdgeKind kind) const {
    const std::size_t at = find(id);
    const std::size_t slot = slotOf(kind);
    if (at == NONE || slot >= 3) return CHAIN_END_TEXT;
    return m_flows[at].successors[slot];
}

bool ChainFlowView::passesThrough(const NodeFlow& flow) {
    if (flow.node == nullptr) return false;
    // The device image leaves every "nop" out and follows only its next step.
    const std::string& block = flow.node->blockName;
    if (block == "nop") return true;
    const auto& successors = flow.successors;
    return block == "goto" && successors[slotOf(cfg::EdgeKind::Then)].empty() && successors[slotOf(cfg::EdgeKind::Else)].empty();
}

bool ChainFlowView::isPassThrough(const std::string& id) const {
    const std::size_t at = find(id);
    return at != NONE && passesThrough(m_flows[at]);
}

std::size_t ChainFlowView::land(std::size_t at) const {
    // More steps than entries means a ring of pass-through nodes.
    for (std::size_t steps = 0; steps <= m_flows.size(); ++steps) {
        if (at == NONE || !passesThrough(m_flows[at])) return at;
        at = m_flows[at].next[slotOf(cfg::EdgeKind::Next)];
    }
    return RING;
}

const std::string& ChainFlowView::landing(const std::string& id) const {
    const std::size_t at = land(find(id));
    if (at == NONE) return CHAIN_END_TEXT;
    if (at == RING) return SPIN_TEXT;
    return *m_flows[at].id;
}

std::vector<std::string> ChainFlowView::signature() const {
    constexpr long UNSEEN = -3;
    std::vector<long> number(m_flows.size(), UNSEEN);
    std::vector<std::size_t> order;
    auto numberOf = [&](std::size_t target) -> long {
        const std::size_t at = land(target);
        if (at == NONE) return -1;
        if (at == RING) return -2;
        if (number[at] == UNSEEN) {
            number[at] = static_cast<long>(order.size());
            order.push_back(at);
        }
        return number[at];
    };
    std::vector<std::string> signature;
    numberOf(find(m_graph->entry));
    for (std::size_t walked = 0; walked < order.size(); ++walked) {
        const NodeFlow& flow = m_flows[order[walked]];
        std::string line = flow.node != nullptr ? flow.node->blockName : std::string("?");
        if (flow.node != nullptr) {
            for (const auto& [name, value] : flow.node->params) line.append("|").append(name);
        }
        for (const cfg::EdgeKind kind : {cfg::EdgeKind::Then, cfg::EdgeKind::Else, cfg::EdgeKind::Next}) {
            // No successor and a jump that leads off the end both end the chain.
            line.append(" ").append(std::to_string(numberOf(flow.next[slotOf(kind)])));
        }
        signature.push_back(std::move(line));
    }
    return signature;
}

std::map<std::string, long> ChainFlowView::actionCounts() const {
    std::map<std::string, long> counts;
    for (const cfg::Node& node : m_graph->nodes) {
        if (!isPassThrough(node.id)) ++counts[node.blockName];
    }
    return counts;
}

bool sameChainFlow(const cfg::ChainGraph& a, const cfg::ChainGraph& b) { return sameChainFlow(ChainFlowView(a), b); }

bool sameChainFlow(const ChainFlowView& a, const cfg::ChainGraph& b) {
    const ChainFlowView other(b);
    return a.signature() == other.signature() && a.actionCounts() == other.actionCounts();
}

}  // namespace stvcc::adapters::editor
