// The read-only overview of a program: one node per trigger and top-level step, "next" and "goto" edges.
#include <cstdint>
#include <map>
#include <variant>

#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/adapters/editor/ReferenceHints.h"
#include "stvcc/ast_utils/InlinedLiteralConsts.h"

namespace stvcc::adapters::editor {
namespace {

constexpr int READONLY_GRAPH_VERSION = 1;

const std::string* stringParam(const ast::Step& step, const std::string& name) {
    auto found = step.params.find(name);
    return found == step.params.end() ? nullptr : std::get_if<std::string>(&found->second);
}

Json stepNode(const ast::Step& step, const std::string& id, const std::string& chainName, std::size_t index) {
    Json node{{"id", id}, {"chain", chainName}, {"index", index}};
    const std::string& block = step.blockName;
    if (block == "goto") {
        const std::string* target = stringParam(step, "label");
        node["type"] = "goto";
        node["label"] = target != nullptr ? "goto: " + *target : std::string("goto");
        if (target != nullptr) node["target"] = *target;
    } else if (block == "if" || block == "switch") {
        node["type"] = "condition";
        node["label"] = block;
    } else if (block == "end") {
        node["type"] = "end";
        node["label"] = "end";
    } else {
        node["type"] = "action";
        node["label"] = block;
    }
    if (step.fields.label) node["labelId"] = *step.fields.label;
    return node;
}

}  // namespace

std::string EditorGraphConverter::buildReadonlyGraph(const ast::Program& program) const {
    Json nodes = Json::array();
    Json edges = Json::array();
    std::int32_t counter = 0;
    auto nextId = [&counter] { return "n" + std::to_string(counter++); };
    auto link = [&edges](const std::string& source, const std::string& target, const char* type) {
        edges.push_back(Json{{"source", source}, {"target", target}, {"type", type}});
    };

    for (const auto& page : program.pages) {
        for (const auto& chain : page.chains) {
            std::string previous;
            const std::size_t firstNode = nodes.size();
            if (!chain.trigger.event.empty()) {
                previous = nextId();
                nodes.push_back(Json{{"id", previous}, {"type", "trigger"}, {"label", chain.trigger.event},
                                     {"chain", chain.name}});
            }
            std::map<std::string, std::string> nodeOfLabel;
            for (std::size_t i = 0; i < chain.steps.size(); ++i) {
                const ast::Step& step = chain.steps[i];
                const std::string id = nextId();
                if (step.fields.label) nodeOfLabel[*step.fields.label] = id;  // a later step wins
                nodes.push_back(stepNode(step, id, chain.name, i));
                if (!previous.empty()) link(previous, id, "next");
                previous = id;
            }
            for (std::size_t n = firstNode; n < nodes.size(); ++n) {
                const Json& node = nodes[n];
                if (node["type"] != "goto" || !node.contains("target")) continue;
                auto target = nodeOfLabel.find(node["target"].get<std::string>());
                if (target != nodeOfLabel.end()) link(node["id"].get<std::string>(), target->second, "goto");
            }
        }
    }

    Json root{{"version", READONLY_GRAPH_VERSION},
              {"nodes", std::move(nodes)},
              {"edges", std::move(edges)},
              {"meta", {{"programName", program.name}, {"programVersion", program.version}}}};
    // No hints stand in this document; it is cleaned like every editor document all the same.
    removeInlinedReferenceHints(root, ast_utils::collectInlinedLiteralConsts(program));
    return dumpDocument(root);
}

}  // namespace stvcc::adapters::editor
