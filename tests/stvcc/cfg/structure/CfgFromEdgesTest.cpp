// Tests of chain graphs built from editor wires: inferred slots, trigger wires, entry and node contents.
#include "stvcc/cfg/structure/CfgFromEdges.h"

#include <gtest/gtest.h>

#include <sstream>

namespace stvcc::adapters {
namespace {

using cfg::EdgeKind;

ast::Step step(std::string id, std::string block, ast::ParamMap params = {}) {
    ast::Step s;
    s.blockName = std::move(block);
    s.params = std::move(params);
    s.ui = ast::UiMetadata{std::move(id), std::nullopt, std::nullopt};
    return s;
}

// A chain whose trigger has editor id "t"; wires are "source>target" with the port after a colon
// (":then", ":else"; none for the default port).
ast::Chain drawn(std::vector<ast::Step> steps, std::vector<std::string> wires, bool triggerHasId = true) {
    ast::Chain chain;
    chain.name = "drawn";
    chain.trigger.event = "device_start";
    // Without this id, wires drawn from "t" match nothing in the chain.
    if (triggerHasId) chain.trigger.ui = ast::UiMetadata{"t", std::nullopt, std::nullopt};
    chain.steps = std::move(steps);
    for (const std::string& wire : wires) {
        const auto arrow = wire.find('>');
        const auto colon = wire.find(':');
        // Without a port, colon is npos and the count wraps to a huge value, so substr takes
        // everything after the arrow. For "c>a:then" the arrow is at 1 and the colon at 3, which
        // gives a count of 1 and the target "a".
        ast::EditorChainEdge edge{wire.substr(0, arrow), wire.substr(arrow + 1, colon - arrow - 1), 0};
        // The default port keeps kind 0, "then" gives 1, and a port text other than "then" gives
        // 2.
        if (colon != std::string::npos) edge.kind = wire.substr(colon + 1) == "then" ? 1 : 2;
        chain.edges.push_back(edge);
    }
    return chain;
}

// Edges are written in the graph's own order, so comparing this text checks their order as well as
// their slots.
std::string edgesText(const cfg::ChainGraph& graph) {
    std::string out;
    for (const cfg::Edge& e : graph.edges) {
        out += (out.empty() ? "" : " ") + e.from + ">" + e.to + ":" + cfg::edgeKindName(e.kind);
    }
    return out;
}

struct Traced {
    cfg::ChainGraph graph;
    std::string trace;
};

Traced build(const ast::Chain& chain, int level) {
    std::ostringstream trace;
    Traced out{CfgFromEdges::build(chain, 3, 4, "page_3", "Main", cfg::FlowTrace{level, &trace}).graph, ""};
    out.trace = trace.str();
    return out;
}

// Explicit ports claim their slot first, even when drawn later. With "c>a", "c>b:then", "c>b", the
// first default wire gets Else because Then is taken, and the last finds no slot left and stays
// Next. Three default wires on a condition all stay Next, as do the wires of a plain "set" block.
TEST(CfgFromEdges, DefaultWiresOfConditionsGetTheirSlots) {
    const struct {
        const char* name;
        const char* block;
        std::vector<std::string> wires;
        const char* edges;
        const char* trace;
    } cases[] = {
        {"two default wires", "if", {"t>c", "c>a", "c>b"}, "c>a:Then c>b:Else",
         "[CFG:EDGES] --- edge conversion (3 edges) ---\n"
         "[CFG:INFER]   c \u2192 a: Default \u2192 Then [inferred(first-default\u2192Then)]\n"
         "[CFG:INFER]   c \u2192 b: Default \u2192 Else [inferred(second-default\u2192Else)]\n"},
        {"a then wire and a default wire", "if", {"t>c", "c>a:then", "c>b"}, "c>a:Then c>b:Else",
         "[CFG:EDGES] --- edge conversion (3 edges) ---\n"
         "[CFG:INFER]   c \u2192 b: Default \u2192 Else [inferred(only-default\u2192Else)]\n"},
        {"a then wire and two default wires", "if", {"t>c", "c>a", "c>b:then", "c>b"}, "c>a:Else c>b:Then c>b:Next",
         "[CFG:EDGES] --- edge conversion (4 edges) ---\n"
         "[CFG:INFER]   c \u2192 a: Default \u2192 Else [inferred(second-default\u2192Else)]\n"},
        {"an else wire and one default wire", "if", {"t>c", "c>a:else", "c>b"}, "c>a:Else c>b:Then",
         "[CFG:EDGES] --- edge conversion (3 edges) ---\n"
         "[CFG:INFER]   c \u2192 b: Default \u2192 Then [inferred(only-default\u2192Then)]\n"},
        {"three default wires", "wait_until", {"t>c", "c>a", "c>b", "c>a"}, "c>a:Next c>b:Next c>a:Next",
         "[CFG:EDGES] --- edge conversion (4 edges) ---\n"},
        {"wires of a plain block", "set", {"t>c", "c>a", "c>b"}, "c>a:Next c>b:Next",
         "[CFG:EDGES] --- edge conversion (3 edges) ---\n"},
    };
    // At level 1 the trace holds just the header and the inferred slots. The header counts the
    // trigger's wire too, although that wire only sets the entry: "3 edges" goes with two edges in
    // the graph.
    for (const auto& c : cases) {
        const Traced out = build(drawn({step("c", c.block), step("a", "set"), step("b", "set")}, c.wires), 1);
        EXPECT_EQ(edgesText(out.graph), c.edges) << c.name;
        EXPECT_EQ(out.trace, c.trace) << c.name;
        EXPECT_EQ(out.graph.entry, "c") << c.name;
    }
}

TEST(CfgFromEdges, WiresBackIntoTheTriggerLeadToTheEntry) {
    // "a" is the first step but the trigger is wired to "c", so wires back into "t" must lead to
    // "c". The wire "c>t" becomes a loop on "c" and stays Next, where a default wire to another
    // step would get the free Else slot.
    const auto chain = drawn({step("a", "set"), step("c", "if")}, {"t>c", "c>a:then", "a>t:then", "c>t"});
    const Traced out = build(chain, 2);
    EXPECT_EQ(out.graph.entry, "c");
    EXPECT_EQ(edgesText(out.graph), "c>a:Then a>c:Then c>c:Next");
    EXPECT_EQ(out.trace,
              "[CFG:EDGES] --- nodes (2) ---\n"
              "[CFG:EDGES]   a [set]\n"
              "[CFG:EDGES]   c [if]\n"
              "[CFG:EDGES] --- edge conversion (4 edges) ---\n"
              "[CFG:EDGES]   c \u2192 a: Then \u2192 Then\n"
              "[CFG:EDGES]   a \u2192 c: trigger-back \u2192 Then\n"
              "[CFG:EDGES]   c \u2192 c: trigger-back \u2192 Next\n");
    EXPECT_EQ(build(chain, 0).trace, "");
}

TEST(CfgFromEdges, EntryIsTheTriggersFirstWiredSuccessor) {
    const std::vector<ast::Step> steps{step("a", "set"), step("b", "set")};
    // "zz" names no step, so its wire is passed over and the trigger's next wire decides, although
    // "a" is the first step.
    EXPECT_EQ(build(drawn(steps, {"t>zz", "t>b", "t>a"}), 0).graph.entry, "b");
    // With no wire from the trigger, or no trigger id to match one against, the first step of the
    // list is the entry.
    EXPECT_EQ(build(drawn(steps, {"b>a"}), 0).graph.entry, "a");
    EXPECT_EQ(build(drawn(steps, {"t>b"}, false), 0).graph.entry, "a");
    EXPECT_EQ(build(drawn({}, {"t>b"}), 0).graph.entry, "");
}

TEST(CfgFromEdges, NodesCarryTheStepsWithTheirPlacementAndParameterTexts) {
    ast::Step placed = step("a", "set",
                            {{"list", std::vector<ast::Ref>{{ast::RefKind::Global, "g"}, {ast::RefKind::Const, "k"}}},
                             {"ref", ast::Ref{ast::RefKind::LocalConst, "lc"}},
                             {"dollar", std::string("$x")},
                             {"plain", std::string("abc")},
                             {"number", 7},
                             {"float", 2.5f},
                             {"tuple", std::vector<ast::ScalarValue>{1, std::string("$s"), ast::Ref{ast::RefKind::Script, "p"}}},
                             {"empty", std::vector<ast::Ref>{}}});
    // A position needs both coordinates: "a" gets (10.5, -3), while "b" is given only x and ends
    // up with none.
    placed.ui->x = 10.5;
    placed.ui->y = -3;
    ast::Step halfPlaced = step("b", "set");
    halfPlaced.ui->x = 1;
    // This step has no ui and so no editor id; it makes no node, which leaves two nodes from three
    // steps.
    ast::Step unplaced;
    unplaced.blockName = "set";
    // "ghost" names no step, so its wire is dropped and "a>b" is the only edge left.
    ast::Chain chain = drawn({placed, halfPlaced, unplaced}, {"t>a", "a>b", "b>ghost"});
    chain.trigger.params["limit"] = 5;
    const cfg::ChainGraph graph = build(chain, 0).graph;

    EXPECT_EQ(graph.name, "drawn");
    EXPECT_EQ(graph.pageId, "page_3");
    EXPECT_EQ(graph.pageName, "Main");
    EXPECT_EQ(graph.trigger.event, "device_start");
    EXPECT_EQ(graph.trigger.params.at("limit"), "5");
    ASSERT_EQ(graph.nodes.size(), 2u);
    // A string starting with "$" comes out in quotes while "abc" stays bare; a local constant gets
    // "#", a script reference "%", and 2.5 is written with six decimals. The order of this list
    // does not matter, since the map sorts by name.
    const cfg::ParamTexts expected{{"list", "[g,k]"},       {"ref", "#lc"},       {"dollar", "\"$x\""},
                                   {"plain", "abc"},         {"number", "7"},      {"float", "2.500000"},
                                   {"tuple", "[1,\"$s\",%p]"}, {"empty", "[]"}};
    EXPECT_EQ(graph.nodes[0].params, expected);
    EXPECT_EQ(graph.nodes[0].position, std::make_optional(std::make_pair(10.5, -3.0)));
    EXPECT_EQ(graph.nodes[1].position, std::nullopt);
    EXPECT_EQ(graph.nodes[0].uiNodeId, "");
    EXPECT_EQ(edgesText(graph), "a>b:Next");
}

}  // namespace
}  // namespace stvcc::adapters
