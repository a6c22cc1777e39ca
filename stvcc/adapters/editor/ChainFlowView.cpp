#include "stvcc/adapters/editor/ChainFlowView.h"

#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

namespace stvcc::adapters::editor {
namespace {

const std::string NO_SUCCESSOR;
const std::string CHAIN_END_TEXT = ChainFlowView::CHAIN_END;
const std::string SPIN_TEXT = ChainFlowView::SPIN;

std::size_t slotOf(cfg::EdgeKind kind) { return static_cast<std::size_t>(kind); }

// The actions reachable from the entry in walk order, each with its block, its parameter names
// and the walk numbers of its successors.
std::vector<std::string> flowSignature(const ChainFlowView& flow) {
    // Only looked up; the queue points at its keys, which stay where they are as it grows.
    std::unordered_map<std::string, long> number;
    std::deque<const std::string*> queue;
    auto numberOf = [&](const std::string& target) -> long {
        const std::string& id = flow.landing(target);
        if (id == ChainFlowView::CHAIN_END) return -1;
        if (id == ChainFlowView::SPIN) return -2;
        auto [found, added] = number.emplace(id, static_cast<long>(number.size()));
        if (added) queue.push_back(&found->first);
        return found->second;
    };
    std::vector<std::string> signature;
    numberOf(flow.graph().entry);
    while (!queue.empty()) {
        const std::string& id = *queue.front();
        queue.pop_front();
        const cfg::Node* node = flow.node(id);
        std::string line = node != nullptr ? node->blockName : std::string("?");
        if (node != nullptr) {
            for (const auto& [name, value] : node->params) line.append("|").append(name);
        }
        for (const cfg::EdgeKind kind : {cfg::EdgeKind::Then, cfg::EdgeKind::Else, cfg::EdgeKind::Next}) {
            // No successor and a jump that leads off the end both end the chain.
            line.append(" ").append(std::to_string(numberOf(flow.successor(id, kind))));
        }
        signature.push_back(std::move(line));
    }
    return signature;
}

std::map<std::string, long> actionCounts(const ChainFlowView& flow) {
    std::map<std::string, long> counts;
    for (const cfg::Node& node : flow.graph().nodes) {
        if (!flow.isPassThrough(node.id)) ++counts[node.blockName];
    }
    return counts;
}

}  // namespace

ChainFlowView::ChainFlowView(const cfg::ChainGraph& graph) : m_graph(&graph) {
    m_nodes.reserve(graph.nodes.size());
    for (const cfg::Node& node : graph.nodes) m_nodes.try_emplace(node.id).first->second.node = &node;
    for (const cfg::Edge& edge : graph.edges) {
        const std::size_t slot = slotOf(edge.kind);
        if (slot < 3) m_nodes[edge.from].successors[slot] = edge.to;
    }
}

const std::string& ChainFlowView::successor(const std::string& id, cfg::EdgeKind kind) const {
    const auto found = m_nodes.find(id);
    const std::size_t slot = slotOf(kind);
    if (found == m_nodes.end() || slot >= 3) return NO_SUCCESSOR;
    return found->second.successors[slot];
}

const cfg::Node* ChainFlowView::node(const std::string& id) const {
    const auto found = m_nodes.find(id);
    return found == m_nodes.end() ? nullptr : found->second.node;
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
    const auto found = m_nodes.find(id);
    return found != m_nodes.end() && passesThrough(found->second);
}

const std::string& ChainFlowView::landing(const std::string& id) const {
    const std::string* at = &id;
    // More steps than nodes means a ring of pass-through nodes.
    for (std::size_t steps = 0; steps <= m_nodes.size(); ++steps) {
        const auto found = at->empty() ? m_nodes.end() : m_nodes.find(*at);
        if (found == m_nodes.end()) return CHAIN_END_TEXT;
        if (!passesThrough(found->second)) return found->first;
        at = &found->second.successors[slotOf(cfg::EdgeKind::Next)];
    }
    return SPIN_TEXT;
}

bool sameChainFlow(const cfg::ChainGraph& a, const cfg::ChainGraph& b) {
    const ChainFlowView left(a);
    const ChainFlowView right(b);
    return flowSignature(left) == flowSignature(right) && actionCounts(left) == actionCounts(right);
}

}  // namespace stvcc::adapters::editor
