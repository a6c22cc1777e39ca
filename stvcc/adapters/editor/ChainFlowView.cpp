// A chain graph's flow with routing steps passed through, and the comparison of two flows.
#include "stvcc/adapters/editor/ChainFlowView.h"

#include <algorithm>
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
    auto entry = [&](const std::string& id) -> std::size_t {
        const auto [found, added] = m_index.try_emplace(id, m_flows.size());
        if (added) m_flows.emplace_back().id = &id;
        return found->second;
    };
    m_nodeEntries.reserve(graph.nodes.size());
    for (const cfg::Node& node : graph.nodes) {
        const std::size_t at = entry(node.id);
        m_flows[at].node = &node;
        m_nodeEntries.push_back(at);
    }
    for (const cfg::Edge& edge : graph.edges) {
        const std::size_t slot = slotOf(edge.kind);
        if (slot < 3) m_flows[entry(edge.from)].successors[slot] = &edge.to;
    }
    for (NodeFlow& flow : m_flows) {
        for (std::size_t slot = 0; slot < 3; ++slot) {
            if (flow.successors[slot] != nullptr) flow.next[slot] = find(*flow.successors[slot]);
        }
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
    const std::string* next = m_flows[at].successors[slot];
    return next != nullptr ? *next : CHAIN_END_TEXT;
}

bool ChainFlowView::passesThrough(const NodeFlow& flow) {
    if (flow.node == nullptr) return false;
    // The device image leaves every "nop" out and follows only its next step.
    const std::string& block = flow.node->blockName;
    if (block == "nop") return true;
    const auto& successors = flow.successors;
    const auto none = [](const std::string* next) { return next == nullptr || next->empty(); };
    return block == "goto" && none(successors[slotOf(cfg::EdgeKind::Then)]) && none(successors[slotOf(cfg::EdgeKind::Else)]);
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

class ChainFlowView::Walk {
public:
    explicit Walk(const ChainFlowView& view) : m_view(view), m_number(view.m_flows.size(), UNSEEN) {
        numberOf(view.find(view.m_graph->entry));
    }

    // The walk number of the action control lands on from `target`: -1 for the chain's end, -2
    // for a ring of pass-throughs. An action met for the first time joins the walk.
    long numberOf(std::size_t target) {
        const std::size_t at = m_view.land(target);
        if (at == NONE) return -1;
        if (at == RING) return -2;
        if (m_number[at] == UNSEEN) {
            m_number[at] = static_cast<long>(m_order.size());
            m_order.push_back(at);
        }
        return m_number[at];
    }

    std::size_t met() const { return m_order.size(); }
    std::size_t action(std::size_t walked) const { return m_order[walked]; }

private:
    static constexpr long UNSEEN = -3;
    const ChainFlowView& m_view;
    std::vector<long> m_number;
    std::vector<std::size_t> m_order;
};

void ChainFlowView::describe(std::size_t at, std::string& line) const {
    const cfg::Node* node = m_flows[at].node;
    if (node == nullptr) {
        line.assign("?");
        return;
    }
    line.assign(node->blockName);
    for (const auto& [name, value] : node->params) line.append("|").append(name);
}

std::vector<std::string_view> ChainFlowView::actions() const {
    std::vector<std::string_view> blocks;
    for (std::size_t position = 0; position < m_graph->nodes.size(); ++position) {
        const cfg::Node& node = m_graph->nodes[position];
        // An empty id names no entry, so its node never counts as a pass-through.
        if (node.id.empty() || !passesThrough(m_flows[m_nodeEntries[position]])) blocks.push_back(node.blockName);
    }
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

bool sameChainFlow(const cfg::ChainGraph& a, const cfg::ChainGraph& b) { return sameChainFlow(ChainFlowView(a), b); }

bool sameChainFlow(const ChainFlowView& a, const cfg::ChainGraph& b) {
    const ChainFlowView other(b);
    // Both walks go step by step: the same actions with the same successors number them alike.
    ChainFlowView::Walk left(a);
    ChainFlowView::Walk right(other);
    std::string leftLine;
    std::string rightLine;
    for (std::size_t walked = 0;; ++walked) {
        if (left.met() != right.met()) return false;
        if (walked == left.met()) break;
        a.describe(left.action(walked), leftLine);
        other.describe(right.action(walked), rightLine);
        if (leftLine != rightLine) return false;
        const ChainFlowView::NodeFlow& leftFlow = a.m_flows[left.action(walked)];
        const ChainFlowView::NodeFlow& rightFlow = other.m_flows[right.action(walked)];
        for (const cfg::EdgeKind kind : {cfg::EdgeKind::Then, cfg::EdgeKind::Else, cfg::EdgeKind::Next}) {
            // No successor and a jump that leads off the end both end the chain.
            const std::size_t slot = slotOf(kind);
            if (left.numberOf(leftFlow.next[slot]) != right.numberOf(rightFlow.next[slot])) return false;
        }
    }
    return a.actions() == other.actions();
}

}  // namespace stvcc::adapters::editor
