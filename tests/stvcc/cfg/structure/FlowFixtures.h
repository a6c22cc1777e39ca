// Test helpers for flow analyses: chain graphs and jumps from compact text, trees and analyses as text.
#pragma once

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/cfg/Graph.h"
#include "stvcc/cfg/structure/CfgStructuralAnalyzer.h"
#include "stvcc/cfg/structure/StructuredFlow.h"

namespace stvcc::cfg::testing {

// A chain graph from a compact text, one token per node in node order; the first is the entry.
//   "a>b"          plain action with a Next edge to b ("a" alone: no edge)
//   "c?t/e"        two-way action: Then edge to t, Else edge to e (either may be left out)
//   "r!"           return action
//   "id=block..."  any of the above with that block name ("set", "if" and "return" by default)
inline ChainGraph parseGraph(std::string_view text) {
    ChainGraph graph;
    graph.name = "chain";
    std::istringstream tokens{std::string(text)};
    std::string token;
    while (tokens >> token) {
        Node node;
        const auto cut = token.find_first_of(">?!");
        std::string head = token.substr(0, cut);
        const std::string tail = cut == std::string::npos ? "" : token.substr(cut);
        const auto equals = head.find('=');
        std::string block;
        if (equals != std::string::npos) {
            block = head.substr(equals + 1);
            head.resize(equals);
        }
        node.id = head;
        if (tail.empty() || tail[0] == '>') {
            node.blockName = block.empty() ? "set" : block;
            if (tail.size() > 1) graph.edges.push_back({head, tail.substr(1), EdgeKind::Next});
        } else if (tail[0] == '?') {
            node.blockName = block.empty() ? "if" : block;
            const auto slash = tail.find('/');
            const std::string thenTarget = tail.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
            const std::string elseTarget = slash == std::string::npos ? "" : tail.substr(slash + 1);
            if (!thenTarget.empty()) graph.edges.push_back({head, thenTarget, EdgeKind::Then});
            if (!elseTarget.empty()) graph.edges.push_back({head, elseTarget, EdgeKind::Else});
        } else {
            node.blockName = block.empty() ? "return" : block;
        }
        if (graph.entry.empty()) graph.entry = head;
        graph.nodes.push_back(std::move(node));
    }
    return graph;
}

// The two-way actions as the printer hands them over: condition blocks and every source of a
// Then or Else edge.
inline std::set<std::string> twoWayActions(const ChainGraph& graph) {
    std::set<std::string> ids;
    for (const Node& node : graph.nodes) {
        if (node.blockName == "if" || node.blockName == "wait_until") ids.insert(node.id);
    }
    for (const Edge& edge : graph.edges) {
        if (edge.kind != EdgeKind::Next) ids.insert(edge.from);
    }
    return ids;
}

// A structured tree as one line: "(a, b)" a sequence, "if c{..}{..}", "loop h{..}", "while h{..}",
// "until h{..}", "do c{..}", "region j{..}", "finish r", "exit j", "continue h", "break h"; an
// empty identity (the chain's end) is left out: "region{..}", "exit".
inline std::string render(const StructuredFlow& flow) {
    const auto named = [&](const char* word) {
        return flow.identity.empty() ? std::string(word) : std::string(word) + " " + flow.identity;
    };
    auto body = [&](const StructuredFlow& parent) {
        std::string out;
        for (const StructuredFlow& child : parent.children) out += "{" + render(child) + "}";
        return out;
    };
    switch (flow.kind) {
        case FlowKind::Sequence: {
            std::string out = "(";
            for (std::size_t i = 0; i < flow.children.size(); ++i) {
                if (i) out += ", ";
                out += render(flow.children[i]);
            }
            return out + ")";
        }
        case FlowKind::Region: return named("region") + body(flow);
        case FlowKind::Loop: return named("loop") + body(flow);
        case FlowKind::While: return named("while") + body(flow);
        case FlowKind::Until: return named("until") + body(flow);
        case FlowKind::DoWhile: return named("do") + body(flow);
        case FlowKind::Action: return flow.identity;
        case FlowKind::Finish: return named("finish");
        case FlowKind::Condition: return named("if") + body(flow);
        case FlowKind::BreakRegion: return named("exit");
        case FlowKind::ContinueLoop: return named("continue");
        case FlowKind::BreakLoop: return named("break");
    }
    return "?";
}

// Explicit jumps from "a>b c>d": each takes the kind of the graph's edge between the two nodes
// (Next when there is none), and leaves from the branch of that kind.
inline std::vector<ExplicitJumpEdge> parseJumps(const ChainGraph& graph, std::string_view text) {
    std::vector<ExplicitJumpEdge> jumps;
    std::istringstream tokens{std::string(text)};
    std::string token;
    while (tokens >> token) {
        const auto arrow = token.find('>');
        ExplicitJumpEdge jump{token.substr(0, arrow), token.substr(arrow + 1), EdgeKind::Next, 0};
        for (const Edge& edge : graph.edges) {
            if (edge.from == jump.from && edge.to == jump.to) {
                jump.kind = edge.kind;
                jump.branch = static_cast<std::uint8_t>(edge.kind);
                break;
            }
        }
        jumps.push_back(jump);
    }
    return jumps;
}

// Ids joined by commas, in set order.
inline std::string renderIds(const std::set<std::string>& ids) {
    std::string out;
    for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
    return out;
}

inline const char* jumpClassName(JumpClass jumpClass) {
    return jumpClass == JumpClass::Break ? "break" : jumpClass == JumpClass::Continue ? "continue" : "goto";
}

// A structural analysis as lines: one per loop in order, then the jumps outside loops, the
// irreducible nodes, the diagnostics and the verdict. A diagnostic that is not a warning of
// category Cfg says so.
inline std::string renderAnalysis(const StructuralAnalysisResult& result) {
    std::string out;
    for (const LoopInfo& loop : result.loops) {
        out += "loop " + loop.header + " latches{" + renderIds(loop.latches) + "} body{" + renderIds(loop.body) + "} " +
               loopKindName(loop.kind) + " exit=" + loop.exit.value_or("-") + " parent=" + std::to_string(loop.parent);
        for (const ClassifiedEdge& edge : loop.edges) {
            out += " " + edge.from + ">" + edge.to + ":" + jumpClassName(edge.jumpClass);
        }
        out += "\n";
    }
    for (const ClassifiedEdge& edge : result.jumps) {
        out += "jump " + edge.from + ">" + edge.to + ":" + jumpClassName(edge.jumpClass) + "\n";
    }
    if (!result.irreducibleNodes.empty()) {
        out += "irreducible";
        for (const auto& id : result.irreducibleNodes) out += " " + id;
        out += "\n";
    }
    for (const Diagnostic& d : result.diagnostics) {
        out += d.severity == Severity::Warning ? "warning " : "severity " + std::to_string(static_cast<int>(d.severity)) + " ";
        out += std::to_string(codeNumber(d.code));
        if (d.category != DiagnosticCategory::Editor) out += " category " + std::to_string(static_cast<int>(d.category));
        out += ": " + d.message + "\n";
    }
    return out + (result.structured ? "structured" : "unstructured");
}

// A test name from a case's description: letters and digits kept, the rest "_".
inline std::string testName(const char* description) {
    std::string name;
    for (const char* c = description; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// Builders for hand-made trees.
inline StructuredFlow seq(std::vector<StructuredFlow> children = {}) {
    return {FlowKind::Sequence, "", std::move(children)};
}
inline StructuredFlow leaf(FlowKind kind, std::string identity) { return {kind, std::move(identity), {}}; }
inline StructuredFlow act(std::string id) { return leaf(FlowKind::Action, std::move(id)); }
inline StructuredFlow fin(std::string id) { return leaf(FlowKind::Finish, std::move(id)); }
inline StructuredFlow nest(FlowKind kind, std::string identity, std::vector<StructuredFlow> children) {
    return {kind, std::move(identity), std::move(children)};
}
inline StructuredFlow cond(std::string id, StructuredFlow thenFlow, StructuredFlow elseFlow) {
    return nest(FlowKind::Condition, std::move(id), {std::move(thenFlow), std::move(elseFlow)});
}

}  // namespace stvcc::cfg::testing
