#include "stvcc/cfg/CfgIntegrityPass.h"

#include <set>
#include <string>
#include <tuple>
#include <unordered_set>

namespace stvcc::adapters::validators {

Diagnostics CfgIntegrityPass::validate(const cfg::Graph& graph, const schema::Schema&, const SymbolTable&) {
    m_diagnostics.clear();
    for (const cfg::ChainGraph& chain : graph.chains) validateChain(chain);
    return m_diagnostics;
}

void CfgIntegrityPass::emitDiagnostic(int code, std::string message) {
    m_diagnostics.emplace_back(Severity::Error, code, std::move(message), DiagnosticCategory::Validation);
}

void CfgIntegrityPass::validateChain(const cfg::ChainGraph& chain) {
    std::unordered_set<std::string> ids;
    for (const cfg::Node& node : chain.nodes) ids.insert(node.id);

    if (chain.entry.empty()) {
        emitDiagnostic(303, "Chain '" + chain.name + "' has no entry node specified");
    } else if (!ids.count(chain.entry)) {
        emitDiagnostic(303, "Chain '" + chain.name + "' entry node '" + chain.entry + "' does not exist in node list");
    }

    const std::string where = "Edge in chain '" + chain.name + "' has ";
    for (const cfg::Edge& edge : chain.edges) {
        if (!ids.count(edge.from)) emitDiagnostic(302, where + "invalid source node '" + edge.from + "'");
        if (!ids.count(edge.to)) emitDiagnostic(302, where + "invalid target node '" + edge.to + "'");
        if (edge.from.empty()) emitDiagnostic(302, where + "empty source node ID");
        if (edge.to.empty()) emitDiagnostic(302, where + "empty target node ID");
    }

    std::set<std::tuple<std::string, std::string, std::uint8_t>> seen;
    for (const cfg::Edge& edge : chain.edges) {
        if (seen.emplace(edge.from, edge.to, static_cast<std::uint8_t>(edge.kind)).second) continue;
        emitDiagnostic(302, "Duplicate edge in chain '" + chain.name + "': " + edge.from + " -> " + edge.to + " (" +
                                cfg::edgeKindName(edge.kind) + ")");
    }
}

}  // namespace stvcc::adapters::validators
