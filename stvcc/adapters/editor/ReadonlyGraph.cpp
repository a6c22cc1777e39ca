// The read-only overview of a program: one node per trigger and top-level step, "next" and "goto" edges.
#include <cstdint>
#include <map>
#include <optional>
#include <variant>

#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/json/JsonWriter.h"

namespace stvcc::adapters::editor {
namespace {

// Flattens a program into a JSON overview of nodes and edges. The nodes and edges of all chains
// are gathered first and written afterwards, with ids from one counter that runs on across pages
// and chains, so no id repeats. Within a chain the nodes are linked in list order, and the gotos
// are resolved once the chain's labels are known. Steps nested in branches get no nodes.
constexpr int READONLY_GRAPH_VERSION = 1;

// The two pointers refer to strings inside the program's steps, so the program must stay unchanged
// until the node is written. A null pointer or an empty index leaves the member out of the output.
struct OverviewNode {
    std::string id;
    std::string type;
    std::string label;
    std::string chain;
    std::optional<std::size_t> index;  // of a step in its chain
    const std::string* labelId = nullptr;
    const std::string* target = nullptr;  // of a goto
};

struct OverviewEdge {
    std::string source;
    std::string target;
    const char* type;
};

// Null both for a missing parameter and for one that holds something other than a plain string.
const std::string* stringParam(const ast::Step& step, const std::string& name) {
    auto found = step.params.find(name);
    return found == step.params.end() ? nullptr : std::get_if<std::string>(&found->second);
}

OverviewNode stepNode(const ast::Step& step, const std::string& id, const std::string& chainName, std::size_t index) {
    OverviewNode node{id, {}, {}, chainName, index};
    const std::string& block = step.blockName;
    if (block == "goto") {
        node.target = stringParam(step, "label");
        node.type = "goto";
        node.label = node.target != nullptr ? "goto: " + *node.target : std::string("goto");
    } else if (block == "if" || block == "switch") {
        node.type = "condition";
        node.label = block;
    } else if (block == "end") {
        node.type = "end";
        node.label = "end";
    } else {
        node.type = "action";
        node.label = block;
    }
    if (step.fields.label) node.labelId = &*step.fields.label;
    return node;
}

// The members in byte order of their names.
void writeNode(json::JsonWriter& out, const OverviewNode& node) {
    out.beginObject();
    out.key("chain");
    out.string(node.chain);
    out.key("id");
    out.string(node.id);
    // Tests for presence, not value: a chain's first step has index 0 and still gets the member,
    // while a trigger has none.
    if (node.index) {
        out.key("index");
        out.unsignedInteger(*node.index);
    }
    out.key("label");
    out.string(node.label);
    if (node.labelId != nullptr) {
        out.key("labelId");
        out.string(*node.labelId);
    }
    if (node.target != nullptr) {
        out.key("target");
        out.string(*node.target);
    }
    out.key("type");
    out.string(node.type);
    out.endObject();
}

}  // namespace

std::string EditorGraphConverter::buildReadonlyGraph(const ast::Program& program) const {
    std::vector<OverviewNode> nodes;
    std::vector<OverviewEdge> edges;
    std::int32_t counter = 0;
    auto nextId = [&counter] { return "n" + std::to_string(counter++); };
    auto link = [&edges](const std::string& source, const std::string& target, const char* type) {
        edges.push_back(OverviewEdge{source, target, type});
    };

    for (const auto& page : program.pages) {
        for (const auto& chain : page.chains) {
            // Stays empty when the trigger has no event; the first step then gets no incoming
            // edge.
            std::string previous;
            // Limits the goto pass below to this chain's nodes, since labels are matched within
            // one chain.
            const std::size_t firstNode = nodes.size();
            if (!chain.trigger.event.empty()) {
                previous = nextId();
                nodes.push_back(OverviewNode{previous, "trigger", chain.trigger.event, chain.name, std::nullopt});
            }
            std::map<std::string, std::string> nodeOfLabel;
            for (std::size_t i = 0; i < chain.steps.size(); ++i) {
                const ast::Step& step = chain.steps[i];
                const std::string id = nextId();
                if (step.fields.label) nodeOfLabel[*step.fields.label] = id;  // a later step wins
                nodes.push_back(stepNode(step, id, chain.name, i));
                // The "next" edges follow the list, not the control flow. With trigger n0, a goto
                // x as n1 and a step labelled x as n2, the edges are n0 -> n1 and n1 -> n2 as
                // "next", then n1 -> n2 as "goto".
                if (!previous.empty()) link(previous, id, "next");
                previous = id;
            }
            // A second pass, because a goto may name a label further down the chain. A target that
            // no step of the chain carries gets no edge.
            for (std::size_t n = firstNode; n < nodes.size(); ++n) {
                const OverviewNode& node = nodes[n];
                if (node.target == nullptr) continue;
                auto target = nodeOfLabel.find(*node.target);
                if (target != nodeOfLabel.end()) link(node.id, target->second, "goto");
            }
        }
    }

    json::JsonWriter out(0, json::JsonWriter::InvalidUtf8::Refuse);
    out.beginObject();
    // The members of the objects written here are in byte order of their names too, so a new one
    // has to go in at its place.
    out.key("edges");
    out.beginArray();
    for (const OverviewEdge& edge : edges) {
        out.beginObject();
        out.key("source");
        out.string(edge.source);
        out.key("target");
        out.string(edge.target);
        out.key("type");
        out.string(edge.type);
        out.endObject();
    }
    out.endArray();
    out.key("meta");
    out.beginObject();
    out.key("programName");
    out.string(program.name);
    out.key("programVersion");
    out.integer(program.version);
    out.endObject();
    out.key("nodes");
    out.beginArray();
    for (const OverviewNode& node : nodes) writeNode(out, node);
    out.endArray();
    out.key("version");
    out.integer(READONLY_GRAPH_VERSION);
    out.endObject();
    return out.take();
}

}  // namespace stvcc::adapters::editor
