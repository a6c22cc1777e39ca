#include "stvcc/cfg/CfgIntegrityPass.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "stvcc/cfg/ChainIndex.h"

namespace stvcc::adapters::validators {

Diagnostics CfgIntegrityPass::validate(const cfg::Graph& graph, const schema::Schema&, const SymbolTable&) {
    m_diagnostics.clear();
    for (const cfg::ChainGraph& chain : graph.chains) checkChainIntegrity(chain, cfg::ChainIndex(chain), m_diagnostics);
    return m_diagnostics;
}

void checkChainIntegrity(const cfg::ChainGraph& chain, const cfg::ChainIndex& index, Diagnostics& found) {
    auto emitDiagnostic = [&](int code, std::string message) {
        found.emplace_back(Severity::Error, code, std::move(message), DiagnosticCategory::Validation);
    };
    auto isNode = [&](const std::string& id) {
        const int number = index.find(id);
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
        if (fromNode && toNode && !edge.from.empty() && !edge.to.empty()) continue;
        const std::string where = "Edge in chain '" + chain.name + "' has ";
        if (!fromNode) emitDiagnostic(302, where + "invalid source node '" + edge.from + "'");
        if (!toNode) emitDiagnostic(302, where + "invalid target node '" + edge.to + "'");
        if (edge.from.empty()) emitDiagnostic(302, where + "empty source node ID");
        if (edge.to.empty()) emitDiagnostic(302, where + "empty target node ID");
    }

    // An edge repeats an earlier one when its ends and kind are the same.
    struct Key {
        int from;
        int to;
        std::uint8_t kind;
        std::uint32_t position;
    };
    std::vector<Key> keys;
    keys.reserve(chain.edges.size());
    for (std::size_t e = 0; e < chain.edges.size(); ++e) {
        keys.push_back({index.edgeFrom(e), index.edgeTo(e), static_cast<std::uint8_t>(chain.edges[e].kind),
                        static_cast<std::uint32_t>(e)});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.from, a.to, a.kind, a.position) < std::tie(b.from, b.to, b.kind, b.position);
    });
    std::vector<char> repeated(chain.edges.size(), 0);
    for (std::size_t k = 1; k < keys.size(); ++k) {
        const Key& a = keys[k - 1];
        const Key& b = keys[k];
        if (a.from == b.from && a.to == b.to && a.kind == b.kind) repeated[b.position] = 1;
    }
    for (std::size_t e = 0; e < chain.edges.size(); ++e) {
        if (!repeated[e]) continue;
        const cfg::Edge& edge = chain.edges[e];
        emitDiagnostic(302, "Duplicate edge in chain '" + chain.name + "': " + edge.from + " -> " + edge.to + " (" +
                                cfg::edgeKindName(edge.kind) + ")");
    }
}

}  // namespace stvcc::adapters::validators
