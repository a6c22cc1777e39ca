// The graph integrity check: missing entry, edges to unknown nodes and repeated edges, chain by chain.
#include "stvcc/cfg/CfgIntegrityPass.h"

#include <bitset>
#include <cstdint>
#include <string>

#include "stvcc/cfg/ChainIndex.h"

namespace stvcc::adapters::validators {

// Each chain is checked for its entry first, then for bad edge ends, then for repeats, and every
// finding is an error. validate rebuilds one index per chain and passes it on with scratch storage
// shared by all chains; checkChainIntegrity only appends to the list it is given. The index must
// be built from the very chain passed with it, because edges are matched between the two by
// position and by address.
Diagnostics CfgIntegrityPass::validate(const cfg::Graph& graph, const schema::Schema&, const SymbolTable&) {
    // The list is a member, so without this a second call would return the first call's findings
    // again.
    m_diagnostics.clear();
    cfg::ChainIndex index;
    IntegrityScratch scratch;
    for (const cfg::ChainGraph& chain : graph.chains) {
        index.rebuild(chain);
        checkChainIntegrity(chain, index, m_diagnostics, scratch);
    }
    return m_diagnostics;
}

void checkChainIntegrity(const cfg::ChainGraph& chain, const cfg::ChainIndex& index, Diagnostics& found,
                         IntegrityScratch& scratch) {
    auto emitDiagnostic = [&](int code, std::string message) {
        found.emplace_back(Severity::Error, code, std::move(message), DiagnosticCategory::Validation);
    };
    auto isNode = [&](const std::string& id) {
        const int number = index.find(id);
        // Having a number is not enough: the index is also asked whether that number stands for a
        // node.
        return number != cfg::ChainIndex::NONE && index.isNode(number);
    };

    if (chain.entry.empty()) {
        emitDiagnostic(303, "Chain '" + chain.name + "' has no entry node specified");
    } else if (!isNode(chain.entry)) {
        emitDiagnostic(303, "Chain '" + chain.name + "' entry node '" + chain.entry + "' does not exist in node list");
    }

    for (std::size_t e = 0; e < chain.edges.size(); ++e) {
        const cfg::Edge& edge = chain.edges[e];
        const bool fromNode = index.isNode(index.edgeFrom(e));
        const bool toNode = index.isNode(index.edgeTo(e));
        // A good edge leaves before any message text is built. A bad one can give several
        // findings, such as an invalid and an empty source for the same end.
        if (fromNode && toNode && !edge.from.empty() && !edge.to.empty()) continue;
        const std::string where = "Edge in chain '" + chain.name + "' has ";
        if (!fromNode) emitDiagnostic(302, where + "invalid source node '" + edge.from + "'");
        if (!toNode) emitDiagnostic(302, where + "invalid target node '" + edge.to + "'");
        if (edge.from.empty()) emitDiagnostic(302, where + "empty source node ID");
        if (edge.to.empty()) emitDiagnostic(302, where + "empty target node ID");
    }

    // An edge repeats an earlier one when its ends and kind are the same. In successor order the
    // edges of one source with the same target and kind rank stand together, in edge-list order.
    // Flags are cleared only for a chain that has a repeated edge at all.
    std::vector<char>& repeated = scratch.repeated;
    bool anyRepeated = false;
    const cfg::Edge* const first = chain.edges.data();
    for (std::size_t id = 0; id < index.size(); ++id) {
        const auto edges = index.outgoing(static_cast<int>(id));
        for (std::size_t run = 0; run < edges.size();) {
            std::size_t end = run + 1;
            const int to = index.target(edges[run]);
            const int rank = cfg::edgeKindRank(edges[run]->kind);
            while (end < edges.size() && index.target(edges[end]) == to && cfg::edgeKindRank(edges[end]->kind) == rank) {
                ++end;
            }
            if (end - run > 1) {
                std::bitset<256> seen;
                for (std::size_t k = run; k < end; ++k) {
                    const auto kind = static_cast<std::uint8_t>(edges[k]->kind);
                    // Edges of a run share target and rank but may differ in kind, so the exact
                    // kind decides: for kinds A, B, A only the third edge is flagged.
                    if (seen[kind]) {
                        // Done at the first repeat only; the storage may still hold the flags and
                        // length of an earlier chain.
                        if (!anyRepeated) repeated.assign(chain.edges.size(), 0);
                        anyRepeated = true;
                        // The index hands out pointers into chain.edges, so the distance from the
                        // first edge is the position in the list.
                        repeated[static_cast<std::size_t>(edges[k] - first)] = 1;
                    }
                    seen[kind] = true;
                }
            }
            run = end;
        }
    }
    // Without a repeat the flags were not reset for this chain and must not be read.
    if (!anyRepeated) return;
    // Going through the flags reports repeats in edge-list order rather than grouped by source.
    for (std::size_t e = 0; e < chain.edges.size(); ++e) {
        if (!repeated[e]) continue;
        const cfg::Edge& edge = chain.edges[e];
        emitDiagnostic(302, "Duplicate edge in chain '" + chain.name + "': " + edge.from + " -> " + edge.to + " (" +
                                cfg::edgeKindName(edge.kind) + ")");
    }
}

}  // namespace stvcc::adapters::validators
