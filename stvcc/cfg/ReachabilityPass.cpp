// The reachability check of chain graphs: entry, nodes reached from it, and dead ends that never finish.
#include "stvcc/cfg/ReachabilityPass.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "stvcc/cfg/ChainIndex.h"

namespace stvcc::adapters::validators {
namespace {

using cfg::ChainIndex;

// The scratch arrays cut for a chain of `ids` ids: flags (one per id, set or not) and id lists.
struct Work {
    Work(ReachabilityScratch& scratch, std::size_t ids) : ids(ids) {
        scratch.flags.assign(5 * ids, 0);
        if (scratch.words.size() < 6 * ids) scratch.words.resize(6 * ids);
        char* flag = scratch.flags.data();
        reachable = flag;
        reachTerminal = flag + ids;
        inLoops = flag + 2 * ids;
        reachLoops = flag + 3 * ids;
        onStack = flag + 4 * ids;
        std::uint32_t* word = scratch.words.data();
        pending = word;
        order = word + ids;
        lowLink = word + 2 * ids;
        component = word + 3 * ids;
        frameId = word + 4 * ids;
        frameNext = word + 5 * ids;
    }

    std::size_t ids;
    char* reachable;
    char* reachTerminal;
    char* inLoops;
    char* reachLoops;
    char* onStack;
    // Ids waiting in a search; each id is marked before it waits, so each waits once at most.
    std::uint32_t* pending;
    // Tarjan's search: visiting order, low links, the component stack, and the frames of the walk.
    std::uint32_t* order;
    std::uint32_t* lowLink;
    std::uint32_t* component;
    std::uint32_t* frameId;
    std::uint32_t* frameNext;
};

// Only nodes lead anywhere: an id that edges name but no node has no successors.
std::span<const cfg::Edge* const> successors(const ChainIndex& index, std::uint32_t id) {
    if (!index.isNode(static_cast<int>(id))) return {};
    return index.outgoing(static_cast<int>(id));
}

// Marks the entry and every id reached from it in `reached`. Only the set is wanted, so the order
// of the search does not matter.
void findReachableFromEntry(const ChainIndex& index, int entry, char* reached, std::uint32_t* pending) {
    if (entry == ChainIndex::NONE) return;
    std::size_t waiting = 0;
    reached[entry] = 1;
    pending[waiting++] = static_cast<std::uint32_t>(entry);
    while (waiting > 0) {
        const std::uint32_t current = pending[--waiting];
        for (const cfg::Edge* edge : successors(index, current)) {
            const int next = index.target(edge);
            if (!reached[next]) {
                reached[next] = 1;
                pending[waiting++] = static_cast<std::uint32_t>(next);
            }
        }
    }
}

// Adds to the marked seeds every id that has a path to one of them.
void growBackwards(const ChainIndex& index, char* seeds, std::uint32_t* pending) {
    std::size_t waiting = 0;
    for (std::size_t id = 0; id < index.size(); ++id) {
        if (seeds[id]) pending[waiting++] = static_cast<std::uint32_t>(id);
    }
    while (waiting > 0) {
        const std::uint32_t current = pending[--waiting];
        for (const cfg::Edge* edge : index.incoming(static_cast<int>(current))) {
            const int previous = index.source(edge);
            if (!seeds[previous]) {
                seeds[previous] = 1;
                pending[waiting++] = static_cast<std::uint32_t>(previous);
            }
        }
    }
}

// Nodes without successors are the terminals.
void findCanReachTerminal(const ChainIndex& index, Work& work) {
    for (std::size_t id = 0; id < index.size(); ++id) {
        if (index.isNode(static_cast<int>(id)) && index.outgoing(static_cast<int>(id)).empty()) {
            work.reachTerminal[id] = 1;
        }
    }
    growBackwards(index, work.reachTerminal, work.pending);
}

// Tarjan's strongly connected components with an explicit stack of frames, so long chains cannot
// exhaust the call stack.
void findNodesInLoops(const cfg::ChainGraph& chain, const ChainIndex& index, Work& work) {
    constexpr std::uint32_t UNVISITED = std::numeric_limits<std::uint32_t>::max();
    std::fill_n(work.order, work.ids, UNVISITED);
    std::uint32_t counter = 0;
    std::size_t depth = 0;
    std::size_t stacked = 0;
    auto open = [&](std::uint32_t id) {
        work.order[id] = work.lowLink[id] = counter++;
        work.component[stacked++] = id;
        work.onStack[id] = 1;
        work.frameId[depth] = id;
        work.frameNext[depth] = 0;
        ++depth;
    };

    for (std::size_t position = 0; position < chain.nodes.size(); ++position) {
        const auto root = static_cast<std::uint32_t>(index.nodeId(position));
        if (work.order[root] != UNVISITED) continue;
        open(root);
        while (depth > 0) {
            const std::uint32_t id = work.frameId[depth - 1];
            const auto edges = successors(index, id);
            if (work.frameNext[depth - 1] < edges.size()) {
                const auto next = static_cast<std::uint32_t>(index.target(edges[work.frameNext[depth - 1]++]));
                if (work.order[next] == UNVISITED) {
                    open(next);
                } else if (work.onStack[next]) {
                    work.lowLink[id] = std::min(work.lowLink[id], work.order[next]);
                }
                continue;
            }
            --depth;
            if (depth > 0) {
                const std::uint32_t parent = work.frameId[depth - 1];
                work.lowLink[parent] = std::min(work.lowLink[parent], work.lowLink[id]);
            }
            if (work.lowLink[id] != work.order[id]) continue;

            // The component is the top of the stack down to `id`; its members stay readable there.
            std::size_t members = 0;
            std::uint32_t member = 0;
            do {
                member = work.component[--stacked];
                work.onStack[member] = 0;
                ++members;
            } while (member != id);
            if (members >= 2) {
                for (std::size_t k = stacked; k < stacked + members; ++k) work.inLoops[work.component[k]] = 1;
            } else {
                for (const cfg::Edge* edge : edges) {
                    if (static_cast<std::uint32_t>(index.target(edge)) == id) work.inLoops[id] = 1;
                }
            }
        }
    }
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
    const schema::SchemaIndex blocks(schema);
    ChainIndex index;
    ReachabilityScratch scratch;
    for (const cfg::ChainGraph& chain : graph.chains) {
        if (chain.nodes.empty()) continue;
        index.rebuild(chain);
        checkChainReachability(chain, index, blocks, m_diagnostics, scratch);
    }
    return m_diagnostics;
}

void checkChainReachability(const cfg::ChainGraph& chain, const ChainIndex& index, const schema::SchemaIndex& schema,
                            Diagnostics& found, ReachabilityScratch& scratch) {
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
    Work work(scratch, index.size());
    findReachableFromEntry(index, index.find(chain.entry), work.reachable, work.pending);
    findCanReachTerminal(index, work);

    for (std::size_t position = 0; position < chain.nodes.size(); ++position) {
        const cfg::Node& node = chain.nodes[position];
        const int id = index.nodeId(position);
        if (work.reachable[id] || skipped(node.blockName)) continue;
        if (node.blockName == "nop" || node.blockName == "goto") {
            bool leadsIn = false;
            for (const cfg::Edge* edge : index.outgoing(id)) leadsIn = leadsIn || work.reachable[index.target(edge)];
            if (leadsIn) continue;
        }
        found.push_back(
            finding("Node '" + node.id + "' in chain '" + chain.name + "' is unreachable from entry node", &node));
    }

    findNodesInLoops(chain, index, work);
    if (std::find(work.inLoops, work.inLoops + work.ids, 1) != work.inLoops + work.ids) {
        std::copy_n(work.inLoops, work.ids, work.reachLoops);
        growBackwards(index, work.reachLoops, work.pending);
    }
    for (std::size_t position = 0; position < chain.nodes.size(); ++position) {
        const cfg::Node& node = chain.nodes[position];
        const int id = index.nodeId(position);
        if (!work.reachable[id] || work.reachTerminal[id] || work.inLoops[id] || work.reachLoops[id] ||
            skipped(node.blockName)) {
            continue;
        }
        found.push_back(finding(
            "Node '" + node.id + "' in chain '" + chain.name + "' cannot reach any terminal node (dead-end)", &node));
    }
}

}  // namespace stvcc::adapters::validators
