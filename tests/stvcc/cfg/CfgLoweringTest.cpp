// Tests of program lowering: node ids, edge order and the edges of branches, jumps and labels.
#include "stvcc/cfg/CfgLowering.h"

#include <gtest/gtest.h>

#include <sstream>

namespace stvcc::adapters {
namespace {

using ast::Step;

Step step(std::string block) {
    Step s;
    s.blockName = std::move(block);
    return s;
}

Step labelled(std::string block, std::string label) {
    Step s = step(std::move(block));
    s.fields.label = std::move(label);
    return s;
}

// The jump sits on a nop step, so it gets a node and an id of its own that edges can start from.
Step jump(std::string target) {
    Step s = step("nop");
    s.fields.gotoTarget = std::move(target);
    return s;
}

Step ifThen(std::vector<Step> thenSteps) {
    Step s = step("if");
    s.fields.thenBranch = ast::Branch{std::move(thenSteps)};
    return s;
}

// The single chain is chain 0 of page 0, so its node ids start with node_0_0_, the prefix that
// edgesText drops.
ast::Program programOf(std::vector<Step> steps, std::string chainName = "C") {
    ast::Program program;
    ast::Chain chain;
    chain.name = std::move(chainName);
    chain.trigger.event = "device_start";
    chain.steps = std::move(steps);
    program.pages.push_back({"", {chain}});
    return program;
}

// Compact "kind:from>to" list with the common "node_0_0_" prefix dropped.
std::string edgesText(const cfg::ChainGraph& chain) {
    std::ostringstream out;
    // With position 0, rfind matches only at the start of the id, and 9 is the length of
    // node_0_0_. An id from another page or chain is printed whole, so an edge that strays out of
    // the first chain shows up in the text.
    auto shortId = [](const std::string& id) { return id.rfind("node_0_0_", 0) == 0 ? id.substr(9) : id; };
    for (const cfg::Edge& e : chain.edges) {
        // The first letter is enough to tell Next, Then and Else apart. A space follows each edge,
        // which is why the expected texts end in one.
        out << cfg::edgeKindName(e.kind)[0] << ':' << shortId(e.from) << '>' << shortId(e.to) << ' ';
    }
    return out.str();
}

TEST(CfgLowering, WorkedExampleNodeIdsAndEdgeOrder) {
    const auto graph = CfgLowering().lower(programOf({step("set"), ifThen({step("set")}), step("send_answer")}));
    const auto& chain = graph.chains.at(0);
    std::vector<std::string> ids;
    for (const auto& node : chain.nodes) ids.push_back(node.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"node_0_0_0", "node_0_0_1", "node_0_0_1_then_0", "node_0_0_2"}));
    // The steps inside a branch are lowered before the if gets its own edges, so the fall-through
    // 1_then_0>2 stands before T and E of node 1. The if has no Next edge: without an else branch,
    // its Else edge leads to the following step.
    EXPECT_EQ(edgesText(chain), "N:0>1 N:1_then_0>2 T:1>1_then_0 E:1>2 ");
    EXPECT_EQ(chain.entry, "node_0_0_0");
    EXPECT_EQ(chain.pageId, "page_0");
}

TEST(CfgLowering, BranchEdgeCases) {
    struct Row {
        const char* name;
        std::vector<Step> steps;
        const char* edges;
    };
    // This if has no then branch, and no Then edge is expected for it. The Else edge enters the
    // branch, whose last step falls through to node 1.
    Step onlyElse = step("if");
    onlyElse.fields.elseBranch = ast::Branch{std::vector<Step>{step("set")}};
    // An empty branch is present but has no first step to enter, so its Then edge goes where the
    // Else edge goes, to the next step. With no next step, both edges are left out.
    Step emptyThen = step("if");
    emptyThen.fields.thenBranch = ast::Branch{std::vector<Step>{}};
    // In the nested row, the inner if is the last step of its branch. What follows it is therefore
    // what follows the outer if, node 1, and its Else edge goes there. In the last row, 0>1 is
    // missing because node 0 returns, and 2>3 is the edge of the goto, not a fall-through.
    const Row rows[] = {
        {"if last in chain has no else edge", {step("set"), ifThen({step("set")})}, "N:0>1 T:1>1_then_0 "},
        {"nested if's else goes past the enclosing if",
         {ifThen({ifThen({step("a")})}), step("b")},
         "N:0_then_0_then_0>1 T:0_then_0>0_then_0_then_0 E:0_then_0>1 T:0>0_then_0 E:0>1 "},
        {"empty then branch jumps to the next step", {emptyThen, step("b")}, "T:0>1 E:0>1 "},
        {"empty then branch at the end makes no edge", {emptyThen}, ""},
        {"only an else branch", {onlyElse, step("b")}, "N:0_else_0>1 E:0>0_else_0 "},
        {"no fall-through after return or goto", {step("return"), step("a"), jump("L"), labelled("b", "L")},
         "N:1>2 N:2>3 "},
    };
    for (const Row& row : rows) {
        const auto graph = CfgLowering().lower(programOf(row.steps));
        EXPECT_EQ(edgesText(graph.chains.at(0)), row.edges) << row.name;
    }
}

// Paths past one digit, inside a branch, with a conditional step right before the tenth step: the
// next step's id and the branch's own ids are built from the same path.
TEST(CfgLowering, PathsOfTwoDigitsInsideBranches) {
    std::vector<Step> inner(10, step("s"));
    inner.push_back(ifThen({step("a")}));
    inner.push_back(step("b"));
    std::vector<Step> outer(9, step("s"));
    outer.push_back(ifThen(std::move(inner)));
    outer.push_back(step("c"));
    const auto graph = CfgLowering().lower(programOf(std::move(outer)));
    const auto& chain = graph.chains.at(0);
    // The count is 9 plain steps, the outer if, 10 plain inner steps, the inner if with its one
    // step, then b and c: 9 + 1 + 10 + 2 + 1 + 1 = 24. Nodes are listed with an if before its
    // branch, so the outer if is at index 9 and the inner one at index 20.
    ASSERT_EQ(chain.nodes.size(), 24u);
    EXPECT_EQ(chain.nodes[20].id, "node_0_0_9_then_10");
    EXPECT_EQ(chain.nodes[21].id, "node_0_0_9_then_10_then_0");
    EXPECT_EQ(chain.nodes[22].id, "node_0_0_9_then_11");
    EXPECT_EQ(chain.nodes[23].id, "node_0_0_10");

    std::string expected;
    for (int i = 0; i < 9; ++i) expected += "N:" + std::to_string(i) + ">" + std::to_string(i + 1) + " ";
    for (int i = 0; i < 10; ++i) {
        expected += "N:9_then_" + std::to_string(i) + ">9_then_" + std::to_string(i + 1) + " ";
    }
    // Edges of the inner if come out before those of the outer one. Step 9_then_11 ends the outer
    // branch and so leads to 10, the step after the outer if.
    expected += "N:9_then_10_then_0>9_then_11 T:9_then_10>9_then_10_then_0 E:9_then_10>9_then_11 ";
    expected += "N:9_then_11>10 T:9>9_then_0 E:9>10 ";
    EXPECT_EQ(edgesText(chain), expected);
}

// Each chain's edges are its own, whatever the chains before held.
TEST(CfgLowering, ChainsKeepOnlyTheirOwnEdges) {
    ast::Program program = programOf({step("a"), ifThen({step("b"), step("c")}), step("d")});
    program.pages[0].chains.push_back(program.pages[0].chains[0]);
    // Dropping the last step leaves the if at the end of the second chain. It then has no Else
    // edge, and its last inner step has no Next edge, unlike in the first chain. Edges left over
    // from the first chain would therefore show.
    program.pages[0].chains[1].steps.resize(2);
    program.pages[0].chains.push_back(ast::Chain());
    const auto graph = CfgLowering().lower(std::move(program));
    ASSERT_EQ(graph.chains.size(), 3u);
    EXPECT_EQ(graph.chains[1].edges,
              (std::vector<cfg::Edge>{{"node_0_1_0", "node_0_1_1", cfg::EdgeKind::Next},
                                      {"node_0_1_1_then_0", "node_0_1_1_then_1", cfg::EdgeKind::Next},
                                      {"node_0_1_1", "node_0_1_1_then_0", cfg::EdgeKind::Then}}));
    EXPECT_TRUE(graph.chains[2].edges.empty());
}

// A program handed over releases its declarations and chains as it goes (moving the chains still
// to lower into smaller arrays now and then): its graph must be the one the program lent gives,
// every chain with its own nodes and edges, in order.
TEST(CfgLowering, ProgramHandedOverGivesTheSameGraph) {
    ast::Program program;
    program.vars.push_back({"v", ast::VarType::Float, ast::Value{1.5f}, "src_v", std::nullopt});
    program.consts.push_back({"k", ast::VarType::Int, ast::Value{std::int32_t{7}}, std::nullopt, std::nullopt});
    program.scripts.push_back({"s", "main() {}", std::nullopt, std::nullopt, std::nullopt});
    // Page sizes around the point where an array of chains first shrinks, and a page of one chain.
    const int pageSizes[] = {37, 16, 17, 130, 1};
    for (int p = 0; p < 5; ++p) {
        ast::Page page;
        page.name = "P" + std::to_string(p);
        for (int c = 0; c < pageSizes[p]; ++c) {
            ast::Chain chain;
            chain.name = "c" + std::to_string(c);
            // The step count runs from 0 to 8 and varies from chain to chain, so empty chains
            // stand between full ones. Chain 0 of page 0 has no steps, chain 1 has 7.
            for (int i = 0; i < (c * 7 + p) % 9; ++i) {
                Step plain = step("set");
                // The value encodes chain and step, such as 300 for chain 3, step 0. Parameters
                // that end up in the wrong chain of a page then differ from the expected ones.
                plain.params.emplace("value", ast::Value{std::int32_t{c * 100 + i}});
                chain.steps.push_back(i % 3 == 1 ? ifThen({plain, labelled("b", "L" + std::to_string(i))}) : plain);
            }
            page.chains.push_back(std::move(chain));
        }
        program.pages.push_back(std::move(page));
    }
    // The lent graph has to be made first, since the next call takes the contents of the program
    // away.
    const cfg::Graph lent = CfgLowering().lower(program);
    const cfg::Graph given = CfgLowering().lower(std::move(program));
    // Reading the program after the move is intended here: the lowering must leave these lists
    // empty. The pages themselves stay, with their names but without chains.
    EXPECT_TRUE(program.vars.empty() && program.consts.empty() && program.scripts.empty());
    for (const ast::Page& page : program.pages) EXPECT_TRUE(page.chains.empty()) << page.name;
    ASSERT_EQ(given.vars.size(), 1u);
    EXPECT_EQ(given.vars.at("v").init, lent.vars.at("v").init);
    EXPECT_EQ(given.vars.at("v").sourceName, "src_v");
    ASSERT_EQ(given.consts.size(), 1u);
    EXPECT_EQ(given.consts.at("k").value, "7");
    EXPECT_EQ(given.scripts.at("s").code, "main() {}");
    ASSERT_EQ(given.chains.size(), lent.chains.size());
    std::size_t page = 0;
    int inPage = 0;
    for (std::size_t k = 0; k < lent.chains.size(); ++k, ++inPage) {
        // The graph lists the chains of all pages in one row, so the page is worked out by
        // counting. No page size is zero, so one step to the next page is enough.
        if (inPage == pageSizes[page]) {
            ++page;
            inPage = 0;
        }
        const cfg::ChainGraph& a = lent.chains[k];
        const cfg::ChainGraph& b = given.chains[k];
        EXPECT_EQ(b.name, "c" + std::to_string(inPage));
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.pageId, a.pageId);
        EXPECT_EQ(b.pageName, "P" + std::to_string(page));
        EXPECT_EQ(b.entry, a.entry);
        EXPECT_EQ(b.edges, a.edges) << k;
        ASSERT_EQ(b.nodes.size(), a.nodes.size()) << k;
        // Every node and edge sits in the chain it was made for.
        const std::string prefix = "node_" + std::to_string(page) + "_" + std::to_string(inPage) + "_";
        for (std::size_t n = 0; n < a.nodes.size(); ++n) {
            EXPECT_EQ(b.nodes[n].id, a.nodes[n].id);
            // The underscore at the end of the prefix matters: without it, node_1_3 would also
            // match the ids of chain 30.
            EXPECT_EQ(b.nodes[n].id.rfind(prefix, 0), 0u) << b.nodes[n].id;
            EXPECT_EQ(b.nodes[n].params, a.nodes[n].params);
        }
        for (const cfg::Edge& edge : b.edges) EXPECT_EQ(edge.from.rfind(prefix, 0), 0u) << edge.from;
    }
    // Chain 40 comes after the 37 chains of page 0, so it is chain 3 of page 1. It has (3 * 7 + 1)
    // % 9 = 4 steps, and the first holds 3 * 100 + 0 = 300.
    EXPECT_EQ(lent.chains[40].nodes.at(0).id, "node_1_3_0");
    EXPECT_EQ(lent.chains[40].nodes.at(0).params.at("value"), "300");
}

TEST(CfgLowering, FlowOnlyKeepsTheFlowWithoutEditorIdsOrTexts) {
    Step set = step("set");
    set.params.emplace("value", ast::Value{std::int32_t{5}});
    set.params.emplace("name", ast::Value{std::string("x")});
    // The if covers both forms of a branch: the then side holds steps that end in a backward goto,
    // the else side only names the label M, which is defined further down.
    Step test = ifThen({set, jump("L")});
    test.fields.elseBranch = ast::Branch{std::string("M")};
    test.params.emplace("left", ast::Value{1.5f});
    ast::Chain chain = programOf({labelled("a", "L"), test, set, labelled("b", "M"), jump("L")}).pages[0].chains[0];
    chain.trigger.params.emplace("pin", ast::Value{std::int32_t{3}});

    const cfg::ChainGraph whole = CfgLowering().lowerLoneChain(chain).graph;
    const cfg::ChainGraph flow = CfgLowering().lowerFlowOnly(chain);
    EXPECT_EQ(flow.name, whole.name);
    EXPECT_EQ(flow.pageId, whole.pageId);
    EXPECT_EQ(flow.entry, whole.entry);
    EXPECT_EQ(flow.edges, whole.edges);
    ASSERT_EQ(flow.nodes.size(), whole.nodes.size());
    for (std::size_t n = 0; n < whole.nodes.size(); ++n) {
        const cfg::Node& kept = flow.nodes[n];
        EXPECT_EQ(kept.id, whole.nodes[n].id);
        EXPECT_EQ(kept.blockName, whole.nodes[n].blockName);
        EXPECT_FALSE(whole.nodes[n].uiNodeId.empty());
        EXPECT_TRUE(kept.uiNodeId.empty()) << kept.id;
        std::vector<std::string> names;
        for (const auto& [name, text] : kept.params) {
            names.emplace_back(name);
            // The parameter names must stay, in the same order, while their texts are dropped.
            // Code that uses the flow-only graph can ask which parameters a node has but not what
            // they hold.
            EXPECT_TRUE(std::string(text).empty()) << kept.id << " " << name;
        }
        std::vector<std::string> wholeNames;
        for (const auto& [name, text] : whole.nodes[n].params) wholeNames.emplace_back(name);
        EXPECT_EQ(names, wholeNames) << kept.id;
    }
    // Node 2 is the set step inside the then branch, after the labelled step and the if. This
    // shows that the full lowering did write the text that the flow-only one leaves out.
    EXPECT_EQ(whole.nodes.at(2).params.at("value"), "5");
    EXPECT_EQ(flow.trigger.params.size(), 1u);
}

TEST(CfgLowering, GotoBindsBackwardAtOnceAndForwardToLastDefinition) {
    // L is defined at 0 and 3: the goto at 2 binds to 0, the one at 5 to 3; the forward goto to M resolves last.
    const auto graph = CfgLowering().lower(
        programOf({labelled("a", "L"), jump("M"), jump("L"), labelled("b", "L"), labelled("c", "M"), jump("L")}));
    // Edges come in step order, except that a goto to a label not seen yet waits until the end, so
    // 1>4 stands last. No 1>2 or 2>3 appears, because a goto does not fall through.
    EXPECT_EQ(edgesText(graph.chains.at(0)), "N:0>1 N:2>0 N:3>4 N:4>5 N:5>3 N:1>4 ");
}

TEST(CfgLowering, UnresolvedLabelWarnsOnlyWithMappings) {
    const auto program = programOf({step("a"), step("b"), step("c"), jump("L")});
    CfgLowering lowering;
    // The plain lowering leaves out the edge of the unresolved goto and still returns the graph,
    // so a caller who needs the warning has to use lowerWithMappings.
    EXPECT_EQ(edgesText(lowering.lower(program).chains.at(0)), "N:0>1 N:1>2 N:2>3 ");
    const auto result = lowering.lowerWithMappings(program);
    ASSERT_EQ(result.diagnostics.size(), 1u);
    EXPECT_EQ(result.diagnostics[0].message, "Unresolved label reference 'L' from node node_0_0_3");
    EXPECT_EQ(result.diagnostics[0].severity, Severity::Warning);
    EXPECT_EQ(codeNumber(result.diagnostics[0].code), 1004);
    EXPECT_EQ(result.diagnostics[0].category, DiagnosticCategory::Editor);
}

TEST(CfgLowering, MappingsPointAtStepsLabelsAndJumps) {
    ast::Program program = programOf({labelled("a", "L"), jump("L")});
    program.pages.push_back(program.pages[0]);
    const auto result = CfgLowering().lowerWithMappings(program);
    // The mapping holds pointers into the program passed in, not copies, so the program must
    // outlive the result and its step lists must not be changed meanwhile.
    EXPECT_EQ(result.nodeToStep.at("node_0_0_1"), &program.pages[0].chains[0].steps[1]);
    // The page is not part of the key, so the labels of both pages fall on 0:L. The jumps are
    // resolved within their own chain all the same: the first one goes to node_0_0_0, not to the
    // node in the label map.
    EXPECT_EQ(result.labelToNode.size(), 1u);
    EXPECT_EQ(result.labelToNode.at("0:L"), "node_1_0_0");  // the later chain wins
    ASSERT_EQ(result.explicitJumps.size(), 2u);
    EXPECT_EQ(result.explicitJumps[0].from, "node_0_0_1");
    EXPECT_EQ(result.explicitJumps[0].to, "node_0_0_0");
    EXPECT_EQ(result.explicitJumps[0].branch, 0);
}

TEST(CfgLowering, EditorIdsAndDeclarations) {
    ast::Program program = programOf({step("a"), step("b")}, "Start");
    program.pages[0].name = "Main";
    program.pages[0].chains[0].steps[1].ui = ast::UiMetadata{"editor-7", 1.0, 2.0};
    program.vars.push_back({"f", ast::VarType::Float, ast::Value{2.5f}, std::nullopt, std::nullopt});
    program.consts.push_back({"K", ast::VarType::Int, ast::Value{std::int32_t{1}}, std::nullopt, std::nullopt});
    program.consts.push_back({"K", ast::VarType::Float, ast::Value{2.5f}, std::nullopt, std::nullopt});
    const auto graph = CfgLowering().lower(program);
    EXPECT_EQ(graph.chains[0].nodes[0].uiNodeId, "615387ca");
    // An id set by the editor is kept as it is. The step before has none and gets a generated text
    // of eight hexadecimal digits.
    EXPECT_EQ(graph.chains[0].nodes[1].uiNodeId, "editor-7");
    EXPECT_EQ(graph.vars.at("f").init, "2.5");
    // The second declaration of K replaces the first, and its index 1 is its place in the
    // declaration list. The same number 2.5 is written with six decimals for a constant but in
    // short form for the initial value of a variable.
    EXPECT_EQ(graph.consts.at("K").value, "2.500000");
    EXPECT_EQ(graph.consts.at("K").declIndex, 1u);
}

// Script messages name the imported file, or the program text line of an inline script.
TEST(CfgLowering, ScriptsKeepWhereTheyCameFrom) {
    ast::Program program = programOf({});
    Span line;
    line.file = "p.twc";
    line.startLine = 3;
    program.scripts.push_back({"inline", "main() {}", std::nullopt, std::nullopt, line});
    program.scripts.push_back({"lib", "main() {}", std::string("scripts/lib.p"), std::nullopt, std::nullopt});
    const auto graph = CfgLowering().lower(program);
    EXPECT_EQ(graph.scripts.at("inline").span, line);
    EXPECT_EQ(graph.scripts.at("inline").filePath, std::nullopt);
    EXPECT_EQ(graph.scripts.at("lib").filePath, "scripts/lib.p");
}

TEST(CfgLowering, EmptyChainHasNoEntry) {
    const auto graph = CfgLowering().lower(programOf({}));
    EXPECT_TRUE(graph.chains[0].nodes.empty());
    // An empty entry text stands for a chain without steps, so code that reads the entry must test
    // for it before looking up a node.
    EXPECT_TRUE(graph.chains[0].entry.empty());
}

}  // namespace
}  // namespace stvcc::adapters
