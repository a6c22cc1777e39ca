// Builders of control-flow graphs for the linear tests: nodes, edges, chains, globals and constants.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stvcc/cfg/Graph.h"
#include "stvcc/embedded/DefaultSchema.h"
#include "stvcc/linear/CellEncoding.h"
#include "stvcc/linear/Linearizer.h"
#include "stvcc/schema/SchemaLoader.h"

namespace stvcc::linear::testing {

// Supplies the linear tests with one shared schema, with shorthand for assembling control-flow
// graphs, and with two helpers that flatten results into comparable values. A test starts from an
// empty graph, adds globals and constants by name, appends chains made of nodes and edges, and
// hands the graph to the linearizer. The schema is loaded on first use and then shared by
// reference, so a test that needs changes must edit a copy.
inline const schema::Schema& builtinSchema() {
    static const schema::Schema schema = adapters::SchemaLoader().load(std::string(embedded::DEFAULT_SCHEMA)).value();
    return schema;
}

inline cfg::Node node(std::string id, std::string block, cfg::ParamTexts params = {}) {
    cfg::Node n;
    n.id = std::move(id);
    n.blockName = std::move(block);
    n.params = std::move(params);
    return n;
}

inline cfg::Edge edge(std::string from, std::string to, cfg::EdgeKind kind = cfg::EdgeKind::Next) {
    return {std::move(from), std::move(to), kind};
}

// A chain whose entry is its first node.
inline cfg::ChainGraph chain(std::string event, cfg::ParamTexts triggerParams, std::vector<cfg::Node> nodes,
                             std::vector<cfg::Edge> edges = {}) {
    cfg::ChainGraph c;
    c.name = "c";
    c.trigger = {std::move(event), std::move(triggerParams)};
    c.nodes = std::move(nodes);
    c.edges = std::move(edges);
    // An empty node list leaves the entry at its default, because front() on an empty vector is
    // undefined.
    if (!c.nodes.empty()) c.entry = c.nodes.front().id;
    return c;
}

inline void addGlobal(cfg::Graph& graph, const std::string& name, const std::string& type,
                      std::optional<std::string> init = std::nullopt, std::optional<std::string> sourceName = std::nullopt) {
    // Keyed by name, so adding the same name again replaces the earlier record.
    graph.vars[name] = {name, type, std::move(init), std::move(sourceName)};
}

inline void addConst(cfg::Graph& graph, const std::string& name, const std::string& type, const std::string& value,
                     std::optional<std::string> sourceName = std::nullopt) {
    // The right side is evaluated before the subscript inserts the entry, so the size does not
    // count it: the first constant gets 0, the second 1.
    graph.consts[name] = {name, type, value, std::move(sourceName), graph.consts.size()};
}

inline std::vector<std::string> names(const adapters::IndexMap& index) {
    std::vector<std::pair<std::uint16_t, std::string>> byPosition;
    // Position goes first in the pair because pairs sort by their first member; names only break
    // ties.
    for (const auto& [name, position] : index) byPosition.emplace_back(position, name);
    std::sort(byPosition.begin(), byPosition.end());
    std::vector<std::string> out;
    for (auto& [position, name] : byPosition) out.push_back(name);
    return out;
}

inline std::string messages(const Diagnostics& diagnostics) {
    std::string out;
    // Every message ends in a newline, so an empty result means an empty list.
    for (const auto& d : diagnostics) out += d.message + "\n";
    return out;
}

}  // namespace stvcc::linear::testing
