#include "stvcc/cfg/ReachabilityPass.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "stvcc/cfg/ChainIndex.h"

namespace stvcc::adapters::validators {
namespace {

using cfg::ChainIndex;
// One flag per id number of the chain.
using IdSet = std::vector<char>;

// Only nodes lead anywhere: an id that edges name but no node has no successors.
template <typename Visit>
void forEachSuccessor(const ChainIndex& index, int id, Visit visit) {
    if (!index.isNode(id)) return;
    for (const cfg::Edge* edge : index.outgoing(id)) visit(index.target(edge));
}

IdSet findReachableFromEntry(const ChainIndex& index, int entry) {
    IdSet reached(index.size(), 0);
    if (entry == ChainIndex::NONE) return reached;
    std::deque<int> queue{entry};
    reached[static_cast<std::size_t>(entry)] = 1;
    while (!queue.empty()) {
        const int current = queue.front();
        queue.pop_front();
        forEachSuccessor(index, current, [&](int next) {
            if (!reached[next]) {
                reached[next] = 1;
                queue.push_back(next);
            }
        });
    }
    return reached;
}

// The seeds and every id that has a path to one of them.
IdSet growBackwards(IdSet seeds, const ChainIndex& index) {
    std::deque<int> queue;
    for (std::size_t id = 0; id < index.size(); ++id) {
        if (seeds[id]) queue.push_back(static_cast<int>(id));
    }
    while (!queue.empty()) {
        const int current = queue.front();
        queue.pop_front();
        for (const cfg::Edge* edge : index.incoming(current)) {
            const int previous = index.source(edge);
            if (!seeds[previous]) {
                seeds[previous] = 1;
                queue.push_back(previous);
            }
        }
    }
    return seeds;
}

// Nodes without successors are the terminals.
IdSet findCanReachTerminal(const ChainIndex& index) {
    IdSet terminals(index.size(), 0);
    for (std::size_t id = 0; id < index.size(); ++id) {
        if (index.isNode(static_cast<int>(id)) && index.outgoing(static_cast<int>(id)).empty()) terminals[id] = 1;
    }
    return growBackwards(std::move(terminals), index);
}

// Tarjan's strongly connected components with an explicit stack, so long chains cannot
// exhaust the call stack.
IdSet findNodesInLoops(const cfg::ChainGraph& chain, const ChainIndex& index) {
    struct Frame {
        std::uint32_t id;
        std::size_t nextSuccessor = 0;
    };
    static constexpr std::size_t UNVISITED = static_cast<std::size_t>(-1);
    const std::uint32_t ids = index.size();
    std::vector<std::size_t> order(ids, UNVISITED);
    std::vector<std::size_t> lowLink(ids, 0);
    IdSet onStack(ids, 0);
    std::vector<std::uint32_t> componentStack;
    IdSet inLoops(ids, 0);
    std::size_t counter = 0;
    auto successorCount = [&](std::uint32_t id) { return index.isNode(id) ? index.outgoing(id).size() : 0; };
    auto successor = [&](std::uint32_t id, std::size_t k) { return index.target(index.outgoing(id)[k]); };

    for (std::size_t position = 0; position < chain.nodes.size(); ++position) {
        const std::uint32_t root = index.nodeId(position);
        if (order[root] != UNVISITED) continue;
        std::vector<Frame> frames{{root, 0}};
        order[root] = lowLink[root] = counter++;
        componentStack.push_back(root);
        onStack[root] = 1;

        while (!frames.empty()) {
            Frame& frame = frames.back();
            if (frame.nextSuccessor < successorCount(frame.id)) {
                const std::uint32_t next = successor(frame.id, frame.nextSuccessor++);
                if (order[next] == UNVISITED) {
                    order[next] = lowLink[next] = counter++;
                    componentStack.push_back(next);
                    onStack[next] = 1;
                    frames.push_back({next, 0});
                } else if (onStack[next]) {
                    lowLink[frame.id] = std::min(lowLink[frame.id], order[next]);
                }
                continue;
            }
            const std::uint32_t id = frame.id;
            frames.pop_back();
            if (!frames.empty()) {
                lowLink[frames.back().id] = std::min(lowLink[frames.back().id], lowLink[id]);
            }
            if (lowLink[id] != order[id]) continue;

            std::vector<std::uint32_t> component;
            std::uint32_t member = 0;
            do {
                member = componentStack.back();
                componentStack.pop_back();
                onStack[member] = 0;
                component.push_back(member);
            } while (member != id);
            if (component.size() >= 2) {
                for (const std::uint32_t inLoop : component) inLoops[inLoop] = 1;
            } else {
                forEachSuccessor(index, id, [&](std::uint32_t next) {
                    if (next == id) inLoops[id] = 1;
                });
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
    const schema::SchemaIndex index(schema);
    for (const cfg::ChainGraph& chain : graph.chains) {
        if (!chain.nodes.empty()) checkChainReachability(chain, ChainIndex(chain), index, m_diagnostics);
    }
    return m_diagnostics;
}

void checkChainReachability(const cfg::ChainGraph& chain, const ChainIndex& index, const schema::SchemaIndex& schema,
                            Diagnostics& found) {
    if (chain.nodes.empty()) return;
    if (chain.entry.empty()) {
        found.emplace_back(Severity::Error, 303, "Chain '" + chain.name + "' has no entry node",
                                   DiagnosticCategory::Validation);
        return;
    }

    auto skipped = [&](const std::string& blockName) {
        const schema::BlockDef* block = schema.block(blockName);
        return block != nullptr && block->skipInBinary;
    };
    const IdSet reachable = findReachableFromEntry(index, index.find(chain.entry));
    const IdSet reachTerminal = findCanReachTerminal(index);

    for (std::size_t position = 0; position < chain.nodes.size(); ++position) {
        const cfg::Node& node = chain.nodes[position];
        const std::uint32_t id = index.nodeId(position);
        if (reachable[id] || skipped(node.blockName)) continue;
        if (node.blockName == "nop" || node.blockName == "goto") {
            bool leadsIn = false;
            for (const cfg::Edge* edge : index.outgoing(id)) leadsIn = leadsIn || reachable[index.target(edge)];
            if (leadsIn) continue;
        }
        found.push_back(
            finding("Node '" + node.id + "' in chain '" + chain.name + "' is unreachable from entry node", &node));
    }

    const IdSet inLoops = findNodesInLoops(chain, index);
    const bool anyLoop = std::find(inLoops.begin(), inLoops.end(), 1) != inLoops.end();
    const IdSet reachLoops = anyLoop ? growBackwards(inLoops, index) : IdSet(index.size(), 0);
    for (std::size_t position = 0; position < chain.nodes.size(); ++position) {
        const cfg::Node& node = chain.nodes[position];
        const std::uint32_t id = index.nodeId(position);
        if (!reachable[id] || reachTerminal[id] || inLoops[id] || reachLoops[id] || skipped(node.blockName)) {
            continue;
        }
        found.push_back(finding(
            "Node '" + node.id + "' in chain '" + chain.name + "' cannot reach any terminal node (dead-end)", &node));
    }
}

}  // namespace stvcc::adapters::validators
