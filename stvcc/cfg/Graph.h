// The graph model of a lowered program: variables, constants, scripts, triggers, nodes, edges and chains.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/cfg/ParamTexts.h"

namespace stvcc::cfg {

struct VarDef {
    std::string name;
    std::string type;
    std::optional<std::string> init;
    std::optional<std::string> sourceName;
};

struct ConstDef {
    std::string name;
    std::string type;
    std::string value;
    std::optional<std::string> sourceName;
    // Position of the declaration in the program; the linearizer orders constants by it.
    std::optional<std::uint64_t> declIndex;
};

struct ScriptDef {
    std::string name;
    std::string code;
    std::optional<std::string> sourceName;
    // The file an imported script was read from, as the import names it; its display name.
    std::optional<std::string> filePath = std::nullopt;
    // Where the program declares the script: the program text line of an inline script.
    std::optional<Span> span = std::nullopt;
    // Why an import's file could not be read, told where the import stands instead of compiling.
    std::optional<std::string> readError = std::nullopt;
};

struct Trigger {
    std::string event;
    ParamTexts params;
};

enum class EdgeKind : std::uint8_t { Next = 0, Then = 1, Else = 2 };

// "Next", "Then", "Else"; any other value "Unknown".
const char* edgeKindName(EdgeKind kind);

struct Node {
    std::string id;
    std::string blockName;
    ParamTexts params;
    // The editor's x and y of the step; only graphs built from editor edges carry it.
    std::optional<std::pair<double, double>> position;
    std::string uiNodeId;
    std::optional<Span> span;
};

struct Edge {
    std::string from;
    std::string to;
    EdgeKind kind = EdgeKind::Next;

    bool operator==(const Edge&) const = default;
};

// A goto or a branch given as a label, as the lowering with mappings records it.
struct ExplicitJumpEdge {
    std::string from;
    std::string to;
    EdgeKind kind = EdgeKind::Next;
    std::uint8_t branch = 0;  // 0 goto after the step, 1 then branch, 2 else branch
};

struct ChainGraph {
    std::string name;
    Trigger trigger;
    // Where the program text declares the chain; none for a graph from the editor.
    std::optional<Span> span = std::nullopt;
    std::string pageId;
    std::string pageName;
    std::vector<Node> nodes;
    std::vector<Edge> edges;
    std::string entry;

    // First node with this id, by linear scan; null when none.
    const Node* getNode(const std::string& id) const;
    // Edges leaving `id`, ordered Next, Else, Then, other kinds, then by target id bytewise.
    std::vector<const Edge*> getOutgoingEdges(const std::string& id) const;
    // Edges entering `id`, in edge-list order.
    std::vector<const Edge*> getIncomingEdges(const std::string& id) const;
};

struct Graph {
    std::string name;
    std::int32_t version = 0;
    std::map<std::string, VarDef> vars;
    std::map<std::string, ConstDef> consts;
    std::map<std::string, ScriptDef> scripts;
    std::vector<std::string> pawnIncludes;
    std::vector<ChainGraph> chains;
    std::optional<ast::ConfigDecl> config;
};

// Rank of an edge kind in successor order: Next 0, Else 1, Then 2, anything else 3.
int edgeKindRank(EdgeKind kind);

// Successor order of the edges leaving one node: by kind rank, then by target id bytewise.
bool outgoingEdgeLess(const Edge& a, const Edge& b);

}  // namespace stvcc::cfg
