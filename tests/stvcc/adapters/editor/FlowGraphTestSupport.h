// Helpers of the flow-graph tests: one-chain programs, placed steps and jumps, a document's shape in one line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "stvcc/UiNodeId.h"
#include "stvcc/adapters/editor/FlowGraphConverter.h"
#include "tests/stvcc/adapters/editor/EditorFixturePrograms.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace stvcc::adapters::editor::testing {

inline const schema::Schema& flowSchema() { return twc::testing::builtInSchemaWithCatalogue(); }

inline ast::Step placed(ast::Step step, std::string id) {
    step.ui = ast::UiMetadata{std::move(id), std::nullopt, std::nullopt};
    return step;
}

inline ast::Step jumpTo(std::string label) {
    ast::Step step = makeStep("nop");
    step.fields.gotoTarget = std::move(label);
    return step;
}

inline ast::Step conditional(std::string id, std::optional<ast::Branch> thenBranch, std::optional<ast::Branch> elseBranch) {
    ast::Step step = placed(makeStep("if", {{"left", global("x")}, {"op", std::string(">")}, {"right", std::int32_t{1}}}), id);
    step.fields.thenBranch = std::move(thenBranch);
    step.fields.elseBranch = std::move(elseBranch);
    return step;
}

// One chain "c" on a page with the empty name; its trigger is the node "T" when `event` is set.
inline ast::Program chainProgram(std::vector<ast::Step> steps, std::string event = "device_start") {
    ast::Chain chain;
    chain.name = "c";
    chain.trigger.event = std::move(event);
    if (!chain.trigger.event.empty()) chain.trigger.ui = ast::UiMetadata{"T", std::nullopt, std::nullopt};
    chain.steps = std::move(steps);
    ast::Program program;
    program.name = "p";
    program.version = 2;
    program.pages.push_back({"", {chain}});
    return program;
}

// The nodes and edges of a document in one line: "T:trigger A:set @end:nop! | T>A A>@end B>C:then"
// (a node type marked after the block: "!" end node, "?" if node, "^" goto node).
// Generated ids show as "@" and the key they were made from, for the keys of chain "c" that the
// tests use.
inline std::string flowShape(const std::string& graphJson) {
    static const std::map<std::string, std::string> generated = [] {
        std::map<std::string, std::string> ids;
        std::vector<std::string> prefixes{""};
        for (const char* branch : {"t", "e"}) {
            for (int i = 0; i < 6; ++i) prefixes.push_back(std::to_string(i) + branch);
        }
        ids[makeUiNodeId("", "c", "trigger")] = "@trigger";
        for (const auto& prefix : prefixes) {
            std::vector<std::string> keys{"end", "synth_L", "synth_L1", "synth_L2", "synth_M"};
            for (int i = 0; i < 6; ++i) keys.push_back(std::to_string(i));
            for (const auto& key : keys) ids[makeUiNodeId("", "c", prefix + key)] = "@" + prefix + key;
        }
        return ids;
    }();
    const auto name = [](const std::string& id) {
        const auto found = generated.find(id);
        return found != generated.end() ? found->second : id;
    };
    const auto document = nlohmann::json::parse(graphJson);
    std::string text;
    for (const auto& node : document["nodes"]) {
        const std::string type = node["type"];
        text += name(node["id"]) + ":" + node["data"]["blockName"].get<std::string>() +
                (type == "endNode" ? "!" : type == "ifNode" ? "?" : type == "gotoNode" ? "^" : "") + " ";
    }
    text += "|";
    for (const auto& edge : document["edges"]) {
        text += " " + name(edge["source"]) + ">" + name(edge["target"]);
        if (edge.contains("sourceHandle")) text += ":" + edge["sourceHandle"].get<std::string>();
    }
    return text;
}

}  // namespace stvcc::adapters::editor::testing
