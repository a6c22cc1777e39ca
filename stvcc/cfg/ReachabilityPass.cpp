#include "stvcc/cfg/ReachabilityPass.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace stvcc::adapters::validators {
namespace {

using Adjacency = std::map<std::string, std::vector<std::string>>;
using ReverseAdjacency = std::map<std::string, std::set<std::string>>;
using NodeSet = std::set<std::string>;

// Outgoing edges of every node in successor order, built once per chain (one pass over the edges
// instead of a scan per node).
std::map<std::string, std::vector<const cfg::Edge*>> outgoingIndex(const cfg::ChainGraph& chain) {
    std::map<std::string, std::vector<const cfg::Edge*>> index;
    for (const cfg::Edge& edge : chain.edges) index[edge.from].push_back(&edge);
    for (auto& [from, edges] : index) {
        std::stable_sort(edges.begin(), edges.end(), [](const cfg::Edge* a, const cfg::Edge* b) {
            const int ra = cfg::edgeKindRank(a->kind);
            const int rb = cfg::edgeKindRank(b->kind);
            return ra != rb ? ra < rb : a->to < b->to;
        });
    }
    return index;
}

Adjacency buildAdjacency(const cfg::ChainGraph& chain,
                         const std::map<std::string, std::vector<const cfg::Edge*>>& outgoing) {
    Adjacency adjacency;
    for (const cfg::Node& node : chain.nodes) {
        auto& successors = adjacency[node.id];
        const auto found = outgoing.find(node.id);
        if (found == outgoing.end()) continue;
        for (const cfg::Edge* edge : found->second) successors.push_back(edge->to);
    }
    return adjacency;
}

ReverseAdjacency buildReverseAdjacency(const cfg::ChainGraph& chain) {
    ReverseAdjacency reverse;
    for (const cfg::Node& node : chain.nodes) reverse[node.id];
    for (const cfg::Edge& edge : chain.edges) reverse[edge.to].insert(edge.from);
    return reverse;
}

NodeSet findReachableFromEntry(const std::string& entry, const Adjacency& adjacency) {
    NodeSet reached;
    if (entry.empty()) return reached;
    std::deque<std::string> queue{entry};
    reached.insert(entry);
    while (!queue.empty()) {
        const std::string current = queue.front();
        queue.pop_front();
        const auto found = adjacency.find(current);
        if (found == adjacency.end()) continue;
        for (const std::string& next : found->second) {
            if (reached.insert(next).second) queue.push_back(next);
        }
    }
    return reached;
}

NodeSet growBackwards(NodeSet seeds, const ReverseAdjacency& reverse) {
    std::deque<std::string> queue(seeds.begin(), seeds.end());
    while (!queue.empty()) {
        const std::string current = queue.front();
        queue.pop_front();
        const auto found = reverse.find(current);
        if (found == reverse.end()) continue;
        for (const std::string& previous : found->second) {
            if (seeds.insert(previous).second) queue.push_back(previous);
        }
    }
    return seeds;
}

NodeSet findCanReachTerminal(const Adjacency& adjacency, const ReverseAdjacency& reverse) {
    NodeSet terminals;
    for (const auto& [id, successors] : adjacency) {
        if (successors.empty()) terminals.insert(id);
    }
    return growBackwards(std::move(terminals), reverse);
}

// Tarjan's strongly connected components with an explicit stack, so long chains cannot
// exhaust the call stack.
NodeSet findNodesInLoops(const cfg::ChainGraph& chain, const Adjacency& adjacency) {
    struct Frame {
        std::string id;
        std::size_t nextSuccessor = 0;
    };
    static const std::vector<std::string> noSuccessors;
    auto successorsOf = [&](const std::string& id) -> const std::vector<std::string>& {
        const auto found = adjacency.find(id);
        return found == adjacency.end() ? noSuccessors : found->second;
    };

    std::map<std::string, std::size_t> index;
    std::map<std::string, std::size_t> lowLink;
    std::set<std::string> onStack;
    std::vector<std::string> componentStack;
    NodeSet inLoops;
    std::size_t counter = 0;

    for (const cfg::Node& root : chain.nodes) {
        if (index.count(root.id)) continue;
        std::vector<Frame> frames{{root.id, 0}};
        index[root.id] = lowLink[root.id] = counter++;
        componentStack.push_back(root.id);
        onStack.insert(root.id);

        while (!frames.empty()) {
            Frame& frame = frames.back();
            const auto& successors = successorsOf(frame.id);
            if (frame.nextSuccessor < successors.size()) {
                const std::string next = successors[frame.nextSuccessor++];
                if (!index.count(next)) {
                    index[next] = lowLink[next] = counter++;
                    componentStack.push_back(next);
                    onStack.insert(next);
                    frames.push_back({next, 0});
                } else if (onStack.count(next)) {
                    lowLink[frame.id] = std::min(lowLink[frame.id], index[next]);
                }
                continue;
            }
            const std::string id = frame.id;
            frames.pop_back();
            if (!frames.empty()) {
                lowLink[frames.back().id] = std::min(lowLink[frames.back().id], lowLink[id]);
            }
            if (lowLink[id] != index[id]) continue;

            std::vector<std::string> component;
            std::string member;
            do {
                member = componentStack.back();
                componentStack.pop_back();
                onStack.erase(member);
                component.push_back(member);
            } while (member != id);
            if (component.size() >= 2) {
                inLoops.insert(component.begin(), component.end());
            } else {
                const auto& own = successorsOf(id);
                if (std::find(own.begin(), own.end(), id) != own.end()) inLoops.insert(id);
            }
        }
    }
    return inLoops;
}

Diagnostic finding(const std::string& message, const cfg::Node* node) {
    Diagnostic d(Severity::Error, 301, message, DiagnosticCategory::Validation);
    if (node) {
        if (!node->uiNodeId.empty()) d.nodeIds.push_back({node->uiNodeId, "step"});
        if (node->span) d.spans.push_back(*node->span);
    }
    return d;
}

}  // namespace

Diagnostics ReachabilityPass::validate(const cfg::Graph& graph, const schema::Schema& schema, const SymbolTable&) {
    m_diagnostics.clear();
    for (const cfg::ChainGraph& chain : graph.chains) validateChain(chain, schema);
    return m_diagnostics;
}

void ReachabilityPass::validateChain(const cfg::ChainGraph& chain, const schema::Schema& schema) {
    if (chain.nodes.empty()) return;
    if (chain.entry.empty()) {
        m_diagnostics.emplace_back(Severity::Error, 303, "Chain '" + chain.name + "' has no entry node",
                                   DiagnosticCategory::Validation);
        return;
    }

    std::set<std::string> skipped;
    for (const auto& [name, block] : schema.blocks) {
        if (block.skipInBinary) skipped.insert(name);
    }
    const auto outgoing = outgoingIndex(chain);
    const Adjacency adjacency = buildAdjacency(chain, outgoing);
    const ReverseAdjacency reverse = buildReverseAdjacency(chain);
    const NodeSet reachable = findReachableFromEntry(chain.entry, adjacency);
    const NodeSet reachTerminal = findCanReachTerminal(adjacency, reverse);

    for (const cfg::Node& node : chain.nodes) {
        if (reachable.count(node.id) || skipped.count(node.blockName)) continue;
        if (node.blockName == "nop" || node.blockName == "goto") {
            bool leadsIn = false;
            const auto found = outgoing.find(node.id);
            if (found != outgoing.end()) {
                for (const cfg::Edge* edge : found->second) leadsIn = leadsIn || reachable.count(edge->to) > 0;
            }
            if (leadsIn) continue;
        }
        m_diagnostics.push_back(
            finding("Node '" + node.id + "' in chain '" + chain.name + "' is unreachable from entry node", &node));
    }

    const NodeSet inLoops = findNodesInLoops(chain, adjacency);
    const NodeSet reachLoops = inLoops.empty() ? NodeSet{} : growBackwards(inLoops, reverse);
    for (const cfg::Node& node : chain.nodes) {
        if (!reachable.count(node.id) || reachTerminal.count(node.id) || inLoops.count(node.id) ||
            reachLoops.count(node.id) || skipped.count(node.blockName)) {
            continue;
        }
        m_diagnostics.push_back(finding(
            "Node '" + node.id + "' in chain '" + chain.name + "' cannot reach any terminal node (dead-end)", &node));
    }
}

}  // namespace stvcc::adapters::validators
