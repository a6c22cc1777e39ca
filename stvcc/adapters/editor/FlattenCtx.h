// The nodes and edges of the flow-graph document gathered while its chains are written.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::adapters::editor {

// An edge whose label had no node yet when it was made. An empty source only asks that the label
// exists: a jump no node flows into.
struct PendingRoute {
    std::string source;
    std::string label;
    std::string handle;
    bool atChainStart = false;  // the jump the chain would start with
};

// A node of the flow graph, written out once every chain is done.
struct FlowNode {
    std::string id;
    std::string type;
    std::string blockName;
    std::string chainName;
    int pageIndex = 0;
    // A trigger node's event; a step node has none.
    std::optional<std::string> event;
    // The step's parameters ("blockValue") or the trigger's ("params"); none for a node that only
    // passes the flow on.
    const ast::ParamMap* params = nullptr;
    const ast::UiMetadata* ui = nullptr;  // where the editor placed it, if it did
};

// An edge of the flow graph; an empty handle is written as none.
struct FlowEdge {
    std::string source;
    std::string target;
    std::string handle;
};

// What the flow-graph writer keeps while it writes one chain.
struct FlattenCtx {
    FlattenCtx(std::string pageName, std::string chainName, int pageIndex, std::vector<FlowNode>& nodes,
               std::vector<FlowEdge>& edges, const schema::Schema& schema, std::unordered_set<std::string>& usedIds,
               const std::unordered_set<const void*>& reassignedIds, std::vector<Diagnostic>& diagnostics)
        : pageName(std::move(pageName)), chainName(std::move(chainName)), pageIndex(pageIndex), nodes(nodes),
          edges(edges), schema(schema), usedIds(usedIds), reassignedIds(reassignedIds), diagnostics(diagnostics) {}

    std::string pageName;
    std::string chainName;
    int pageIndex = 0;
    std::vector<FlowNode>& nodes;
    std::vector<FlowEdge>& edges;
    const schema::Schema& schema;
    // Every id of the document so far, the explicit ones included from the start.
    std::unordered_set<std::string>& usedIds;
    // Triggers and steps whose explicit id an earlier node already has (or that is empty): they
    // are written under a generated id instead.
    const std::unordered_set<const void*>& reassignedIds;
    // Warnings about what the document cannot keep.
    std::vector<Diagnostic>& diagnostics;

    std::unordered_map<std::string, std::string> keyToId;
    std::unordered_map<std::string, std::string> labelToId;
    // Resolved in byte order of the labels.
    std::map<std::string, std::string> labelAliases;
    std::unordered_set<std::string> droppedEndIds;
    std::unordered_set<std::string> synthIds;
    std::vector<PendingRoute> pendingRoutes;
    // No node has been written yet in a chain without trigger node.
    bool atChainStart = false;

    // The generated id of a key of this chain: the same id for the same key, and an id no other
    // node of the document has ("#1", "#2", ... appended to the key until one is free).
    std::string allocateNodeId(const std::string& key);

    // The explicit id of a trigger or step that keeps it, else the generated id of its key.
    std::string nodeIdOf(const ast::Step& step, const std::string& key);
    std::string nodeIdOf(const ast::Trigger& trigger);
};

}  // namespace stvcc::adapters::editor
