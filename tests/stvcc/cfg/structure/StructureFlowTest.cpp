// Tests of structuring chain graphs: expected trees for graph shapes and failures as values.
#include "stvcc/cfg/structure/StructureFlow.h"

#include <gtest/gtest.h>

#include "tests/stvcc/cfg/structure/FlowFixtures.h"

namespace stvcc::cfg {
namespace {

using testing::parseGraph;
using testing::render;
using testing::twoWayActions;

// Turns success and failure alike into one string, so a shape that is refused shows its error in
// the comparison instead of a missing value. The two-way actions are taken from the graph itself,
// so here the two cannot disagree.
std::string structured(const ChainGraph& graph) {
    const auto result = structureFlow(graph, twoWayActions(graph));
    if (result.isError()) return "error " + std::to_string(result.error().kind) + ": " + result.error().message;
    return render(result.value());
}

struct Shape {
    const char* name;
    // In this text a>b is a Next edge, c?a/b gives the Then and Else targets, and r! marks a
    // return. A side left blank, as in h?b/, has no edge, so the chain ends there.
    const char* graph;
    // The whole rendered tree, compared exactly. An if shows its Then part before its Else part,
    // with () for an empty one. In h?b/x b>h the Then side runs the body and returns to h, giving
    // while h{b}; with the sides swapped the same loop reads until h{b}.
    const char* tree;
};

// r is a return action throughout.
const Shape SHAPES[] = {
    {"empty chain", "", "()"},
    {"straight chain", "a>b b>c c>r r!", "(a, b, c, finish r)"},
    {"single action", "a", "a"},
    {"if/else meeting again", "c?a/b a>j b>j j>r r!", "(if c{a}{b}, j, finish r)"},
    {"if without else", "c?a/j a>j j>r r!", "(if c{a}{()}, j, finish r)"},
    {"branch ending the chain", "c?a/r a r!", "if c{a}{finish r}"},
    {"self loop", "a>a", "loop a{a}"},
    {"while: then runs the body", "h?b/x b>h x>r r!", "(while h{b}, x, finish r)"},
    {"until: else runs the body", "h?x/b b>h x>r r!", "(until h{b}, x, finish r)"},
    {"do-while: test at the end", "a>b b>c c?a/x x>r r!", "(do c{(a, b)}, x, finish r)"},
    {"loop leaving the chain from its head", "h?b/ b>h", "while h{b}"},
    {"both branches back to the head", "h?a/b a>h b>h", "loop h{if h{a}{b}}"},
    {"plain head with a test inside", "h>c c?h/x x>r r!", "(do c{h}, x, finish r)"},
    {"tests peeled from the end nest", "a>b b?a/c c?a/x x>r r!", "(do c{do b{a}}, x, finish r)"},
    {"a way back inside the run keeps the loop", "a>b b?d/e d?a/m e>m m>c c?a/x x>r r!",
     "loop a{(a, if b{if d{continue a}{()}}{e}, m, if c{()}{(x, finish r)})}"},
    {"nested while loops", "h?i/x i?b/h b>i x>r r!", "(while h{while i{b}}, x, finish r)"},
    {"break out of a loop into the chain's end", "h?a/x a?h/ x>r r!", "region{(while h{if a{()}{exit}}, x, finish r)}"},
    // The loop's way out jumps to the merge after the condition; once the loop is a while loop
    // that jump ends its region, and the region goes.
    {"region whose only exit is at its end", "p?h/j h?b/j b>h j>r r!", "(if p{while h{b}}{()}, j, finish r)"},
};

class StructureFlowShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(StructureFlowShapes, GivesTheExpectedTree) {
    EXPECT_EQ(structured(parseGraph(GetParam().graph)), GetParam().tree);
}

// gtest accepts only letters, digits and underscores in these names and needs them to be unique,
// so the readable names go through testName and must remain distinct after it.
INSTANTIATE_TEST_SUITE_P(Shapes, StructureFlowShapes, ::testing::ValuesIn(SHAPES),
                         [](const auto& info) { return testing::testName(info.param.name); });

// Adds the edge after parsing and without any check, to build graphs that structureFlow must
// refuse: a>b b c with a further Next edge from a to c puts two successors into one slot.
ChainGraph withExtraEdge(const char* text, Edge edge) {
    ChainGraph graph = parseGraph(text);
    graph.edges.push_back(std::move(edge));
    return graph;
}

// Each case breaks one rule and expects the exact kind and message. Kind 0 stands for graphs that
// are malformed, kind 1 for the well-formed graph whose loop has two entries: in e?a/b a>b b>a
// neither a nor b dominates the other.
TEST(StructureFlow, ReportsEveryFailureAsAValue) {
    ChainGraph noEntry = parseGraph("a>b b");
    // Nodes remain while the entry is empty, which is an error; the same empty entry without any
    // nodes is accepted by the last test.
    noEntry.entry.clear();
    ChainGraph returnTwoWay = parseGraph("a>r r!");
    const struct {
        const char* name;
        ChainGraph graph;
        // Given by hand instead of through twoWayActions, so that it can contradict the graph:
        // c?a/ with an empty set makes a Then edge leave a plain action, and a>r with r in the set
        // makes a return two-way.
        std::set<std::string> conditionals;
        const char* expected;
    } cases[] = {
        {"nodes without entry", noEntry, {}, "error 0: missing CFG entry"},
        {"unknown entry", [] { ChainGraph g = parseGraph("a"); g.entry = "zz"; return g; }(), {},
         "error 0: missing CFG entry"},
        {"duplicate identity", parseGraph("a a"), {}, "error 0: empty or duplicate CFG node identity"},
        {"unknown conditional", parseGraph("a"), {"zz"}, "error 0: unknown conditional node: zz"},
        {"edge to an unknown node", parseGraph("a>zz"), {}, "error 0: CFG edge references an unknown node"},
        {"Then edge from a plain action", parseGraph("c?a/ a"), {}, "error 0: CFG edge kind disagrees with action kind"},
        {"Next edge from a two-way action", parseGraph("c>a a"), {"c"}, "error 0: CFG edge kind disagrees with action kind"},
        {"two edges in one slot", withExtraEdge("a>b b c", {"a", "c", EdgeKind::Next}), {},
         "error 0: multiple successors in one CFG edge slot"},
        {"unreachable action", parseGraph("a>r r! x>r"), {}, "error 0: CFG contains unreachable actions"},
        {"loops entered in each other's middle", parseGraph("e?a/b a>b b>a"), {"e"},
         "error 1: irreducible CFG: backward edge a -> b"},
        {"return with a successor", parseGraph("a>r r=return>a"), {}, "error 0: finish action has outgoing control flow"},
        {"return as a two-way action", returnTwoWay, {"r"}, "error 0: finish action has outgoing control flow"},
    };
    for (const auto& c : cases) {
        const auto result = structureFlow(c.graph, c.conditionals);
        // An unexpected success is rendered with the prefix "tree", so the failure message shows
        // what was built and error() is not asked of a good result.
        const std::string got = result.isError() ? "error " + std::to_string(result.error().kind) + ": " +
                                                       result.error().message
                                                 : "tree " + render(result.value());
        EXPECT_EQ(got, c.expected) << c.name;
    }
    ChainGraph emptyId = parseGraph("a>b b");
    // The edge still names b, so it now also leads to an unknown node. The expected message shows
    // that node identities are checked before edges.
    emptyId.nodes[1].id.clear();
    EXPECT_EQ(structureFlow(emptyId, {}).error().message, "empty or duplicate CFG node identity");
}

TEST(StructureFlow, GraphWithoutNodesAndEmptyEntryIsAnEmptySequence) {
    const auto result = structureFlow(ChainGraph{}, {});
    // Stops the test on an error, since the next line reads the value.
    ASSERT_TRUE(result.isOk());
    EXPECT_EQ(result.value(), StructuredFlow{});
}

}  // namespace
}  // namespace stvcc::cfg
