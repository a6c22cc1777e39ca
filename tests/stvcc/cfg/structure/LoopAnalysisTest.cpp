// Tests of natural loop analysis: loop forests, kinds, exits, jump classes and trace lines.
#include <gtest/gtest.h>

#include <sstream>

#include "stvcc/cfg/structure/CfgStructuralAnalyzer.h"
#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/cfg/structure/DominatorTree.h"
#include "stvcc/cfg/structure/LoopKindClassification.h"
#include "stvcc/cfg/structure/NaturalLoopAnalyzer.h"
#include "tests/stvcc/cfg/structure/FlowFixtures.h"

namespace stvcc::cfg {
namespace {

using testing::parseGraph;
using testing::parseJumps;
using testing::renderAnalysis;
using testing::renderIds;

// Trace lines of one level, collected.
class TraceCapture {
public:
    // Feeds small graphs written as text to the loop analysis and compares its whole result, again
    // as text, so the order of loops, edges and diagnostics counts as well as their content. The
    // tests go from the complete CfgStructuralAnalyzer, through NaturalLoopAnalyzer with its
    // dominator tree, down to classifyLoopKind and the two reachability helpers, which get their
    // loops by hand. Trace output is caught through a FlowTrace that points at a string stream
    // held beside it.
    explicit TraceCapture(int level) : trace{level, &m_out} {}
    std::string text() const { return m_out.str(); }

    FlowTrace trace;

private:
    // The trace holds the address of this stream, so the object must stay where it was built while
    // the trace is in use.
    std::ostringstream m_out;
};

std::string analyzed(const char* graphText, const char* jumpText) {
    // The same graph serves both calls, because parseJumps reads the kind of each jump from its
    // edges.
    const ChainGraph graph = parseGraph(graphText);
    return renderAnalysis(CfgStructuralAnalyzer::analyze(graph, parseJumps(graph, jumpText)));
}

// One row of the table: a graph and its explicit jumps in the text forms of parseGraph and
// parseJumps, and the exact text renderAnalysis should give. Empty jumps mean none.
struct LoopShape {
    const char* name;
    const char* graph;
    const char* jumps;
    // Ids within braces are in set order, not chain order. The parent is an index into the list of
    // loops, with -1 for an outermost loop.
    const char* analysis;
};

// In "while", h dominates b, so b>h closes a loop with body b and h; the Else edge makes x its
// exit, and a jump to the header is a continue. A jump is classed per loop: in "nested while
// loops", i>h continues loop h but breaks loop i. In these rows each unstructured verdict comes
// with a goto.
const LoopShape LOOP_SHAPES[] = {
    {"no loop", "a>b b>r r!", "a>b", "jump a>b:goto\nunstructured"},
    {"self loop", "a>a", "", "loop a latches{a} body{a} Infinite exit=- parent=-1\nstructured"},
    {"while", "h?b/x b>h x>r r!", "b>h", "loop h latches{b} body{b,h} While exit=x parent=-1 b>h:continue\nstructured"},
    {"do-while", "a>b b>c c?a/x x>r r!", "c>a",
     "loop a latches{c} body{a,b,c} DoWhile exit=x parent=-1 c>a:continue\nstructured"},
    {"nested while loops", "h?i/x i?b/h b>i x>r r!", "i>h",
     "loop h latches{i} body{b,h,i} While exit=x parent=-1 i>h:continue\n"
     "loop i latches{b} body{b,i} While exit=h parent=0 i>h:break\nstructured"},
    // Two latches whose bodies nest, and the merged loop is no while loop: two loops of h.
    {"sharing a header", "h>a a?h/b b?h/x x>r r!", "a>h b>h",
     "loop h latches{b} body{a,b,h} DoWhile exit=x parent=-1 a>h:continue b>h:continue\n"
     "loop h latches{a} body{a,h} DoWhile exit=b parent=0 a>h:continue\nstructured"},
    {"two exits", "h?a/x a?y/h x>r y>r r!", "h>x a>y",
     "loop h latches{a} body{a,h} While exit=x parent=-1 a>y:goto h>x:break\n"
     "warning 1101: Loop has multiple exit targets; canonical exit selected by tie-break\nunstructured"},
    {"two exits from one place count once", "h?a/x a?x/h x>r r!", "a>x a>x",
     "loop h latches{a} body{a,h} While exit=x parent=-1 a>x:break a>x:break\nstructured"},
    {"jump into the body", "e>h h?b/x b>h x>r r!", "e>b",
     "jump e>b:goto\nirreducible b h\n"
     "warning 1100: Irreducible control flow: loop body 'h' has external entry at non-header node\nunstructured"},
    {"jump into the header", "e>h h?b/x b>h x>r r!", "e>h", "loop h latches{b} body{b,h} While exit=x parent=-1\njump e>h:goto\nunstructured"},
    {"jump inside the body", "h?a/x a>b b>h x>r r!", "a>b",
     "loop h latches{b} body{a,b,h} While exit=x parent=-1 a>b:goto\nunstructured"},
    // Headers in byte order a before z; in the chain z comes first.
    {"sibling loops in chain order", "z>y y?z/a a>b b?a/r r!", "",
     "loop z latches{y} body{y,z} DoWhile exit=a parent=-1\nloop a latches{b} body{a,b} DoWhile exit=r parent=-1\nstructured"},
};

class LoopShapes : public ::testing::TestWithParam<LoopShape> {};

TEST_P(LoopShapes, GiveTheirForestKindsExitsAndClasses) {
    EXPECT_EQ(analyzed(GetParam().graph, GetParam().jumps), GetParam().analysis);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// two rows must still differ once testName has replaced everything else.
INSTANTIATE_TEST_SUITE_P(Loops, LoopShapes, ::testing::ValuesIn(LOOP_SHAPES),
                         [](const auto& info) { return testing::testName(info.param.name); });

// Loops that share a header keep a stable order and each finds the loop that encloses it: taking
// the later loop of the header as the parent could make a loop its own parent and lose it.
TEST(CfgStructuralAnalyzer, LoopsSharingAHeaderNestAsAChain) {
    // The edges a>h, b>h and c>h each close a loop of h, and the bodies nest: a and h, then b
    // added, then c added.
    const ChainGraph graph = parseGraph("h>a a?h/b b?h/c c?h/x x>r r!");
    const auto result = CfgStructuralAnalyzer::analyze(graph, {});
    EXPECT_EQ(renderAnalysis(result),
              "loop h latches{c} body{a,b,c,h} DoWhile exit=x parent=-1\n"
              "loop h latches{b} body{a,b,h} DoWhile exit=c parent=0\n"
              "loop h latches{a} body{a,h} DoWhile exit=b parent=1\nstructured");
    // Maps each node to the index of the smallest loop around it: h and a lie in all three loops
    // and get 2, b lies in loops 0 and 1 and gets 1, c only in 0. The nodes x and r are in no loop
    // and have no entry.
    const std::unordered_map<std::string, std::int32_t> innermost{{"h", 2}, {"a", 2}, {"b", 1}, {"c", 0}};
    EXPECT_EQ(result.loopOfNode, innermost);
    // The loop comes first and the supposed ancestor second; the parent links run from 2 over 1 to
    // 0.
    EXPECT_TRUE(isAncestorLoop(result.loops, 2, 0));
    EXPECT_FALSE(isAncestorLoop(result.loops, 0, 2));
}

TEST(CfgStructuralAnalyzer, OuterLoopWithTwoInnerLoops) {
    // o loops over two inner loops p and q in a row.
    const ChainGraph graph = parseGraph("o?p/x p?p1/q p1>p q?q1/o q1>q x>r r!");
    // Each jump is a continue in its own inner loop but a goto in loop o, where its target is in
    // the body and is neither header nor exit. The verdict is therefore unstructured.
    const auto result = CfgStructuralAnalyzer::analyze(graph, parseJumps(graph, "p1>p q1>q"));
    EXPECT_EQ(renderAnalysis(result),
              "loop o latches{q} body{o,p,p1,q,q1} While exit=x parent=-1 p1>p:goto q1>q:goto\n"
              "loop p latches{p1} body{p,p1} While exit=q parent=0 p1>p:continue\n"
              "loop q latches{q1} body{q,q1} While exit=o parent=0 q1>q:continue\nunstructured");
    EXPECT_EQ(result.loopOfNode.at("p1"), 1);
    // The header o is in neither inner loop, so its innermost loop is the outer one.
    EXPECT_EQ(result.loopOfNode.at("o"), 0);
    EXPECT_FALSE(result.loopOfNode.count("x"));
}

TEST(CfgStructuralAnalyzer, IsAncestorLoopFollowsParentsAndRefusesBadIndices) {
    std::vector<LoopInfo> loops(3);
    // The links form the chain 2, 1, 0.
    loops[1].parent = 0;
    loops[2].parent = 1;
    EXPECT_TRUE(isAncestorLoop(loops, 2, 0));
    EXPECT_TRUE(isAncestorLoop(loops, 1, 0));
    EXPECT_FALSE(isAncestorLoop(loops, 0, 1));
    // A loop does not count as its own ancestor.
    EXPECT_FALSE(isAncestorLoop(loops, 1, 1));
    // With three loops, -1 and 3 lie just outside the valid indices; both are tried on either
    // side.
    for (const auto& [loop, ancestor] : {std::pair{-1, 0}, {2, -1}, {3, 0}, {2, 3}}) {
        EXPECT_FALSE(isAncestorLoop(loops, loop, ancestor)) << loop << " " << ancestor;
    }
    loops[0].parent = 2;  // a cycle of parent links
    EXPECT_FALSE(isAncestorLoop(loops, 2, 5));
    loops[0].parent = 7;  // a parent out of range
    // From 1 the links lead to 0 and then to 7, which must not be used as an index; 2 is not met
    // on the way.
    EXPECT_FALSE(isAncestorLoop(loops, 1, 2));
}

TEST(NaturalLoopAnalyzer, EmptyGraphsGiveNothingAndTraceNothing) {
    // The self loop matters: an analysis that overlooked the missing entry would have something to
    // report.
    ChainGraph noEntry = parseGraph("a>a");
    noEntry.entry.clear();
    // The level is above those used in the next test, so empty text shows that not even the
    // opening line is written.
    TraceCapture trace(3);
    for (const ChainGraph& graph : {ChainGraph{}, noEntry}) {
        const auto result = NaturalLoopAnalyzer::analyze(graph, DominatorTree(graph), {}, trace.trace);
        EXPECT_TRUE(result.loops.empty() && result.irreducibleNodes.empty() && result.diagnostics.empty());
    }
    EXPECT_EQ(trace.text(), "");
}

TEST(NaturalLoopAnalyzer, TracesAtTheirLevels) {
    const ChainGraph graph = parseGraph("h?b/x b>h x>r r!");
    const auto traced = [&](int level) {
        // A fresh capture per call keeps the text of one level apart from that of the others.
        TraceCapture trace(level);
        CfgStructuralAnalyzer::analyze(graph, {}, trace.trace);
        return trace.text();
    };
    EXPECT_EQ(traced(0), "");
    EXPECT_EQ(traced(1),
              "[CFG:LOOPS] === NaturalLoopAnalyzer: 4 nodes, 4 edges ===\n"
              "[CFG:LOOPS] back-edge: b \u2192 h (Next) [h dominates b]\n"
              "[CFG:LOOPS] --- 1 valid loop candidate(s) ---\n"
              "[CFG:LOOPS]   \u2192 While (else-exit)\n"
              "[CFG:LOOPS] loop: header=h kind=While latches={b} body={b,h} exit=x\n");
    // Level 2 keeps the lines of level 1 and puts the steps of the classification between them,
    // ahead of the verdict they lead to.
    EXPECT_EQ(traced(2),
              "[CFG:LOOPS] === NaturalLoopAnalyzer: 4 nodes, 4 edges ===\n"
              "[CFG:LOOPS] back-edge: b \u2192 h (Next) [h dominates b]\n"
              "[CFG:LOOPS] --- 1 valid loop candidate(s) ---\n"
              "[CFG:LOOPS]   classifyLoopKind(header=h, latches=1, body=2)\n"
              "[CFG:LOOPS]     header Else\u2192x exits body\n"
              "[CFG:LOOPS]   \u2192 While (else-exit)\n"
              "[CFG:LOOPS] loop: header=h kind=While latches={b} body={b,h} exit=x\n");
    // Tracing needs both a level and a stream: level 3 with no stream must do no harm, and a
    // stream at level 0 must stay empty.
    EXPECT_EQ([&] {
        std::ostringstream out;
        CfgStructuralAnalyzer::analyze(graph, {}, FlowTrace{3, nullptr});
        CfgStructuralAnalyzer::analyze(graph, {}, FlowTrace{0, &out});
        return out.str();
    }(), "");
    // Without a cycle the trace has the opening line and a note that no back edge was found, and
    // no loop lines.
    const ChainGraph straight = parseGraph("a>b b");
    TraceCapture trace(1);
    CfgStructuralAnalyzer::analyze(straight, {}, trace.trace);
    EXPECT_EQ(trace.text(),
              "[CFG:LOOPS] === NaturalLoopAnalyzer: 2 nodes, 1 edges ===\n[CFG:LOOPS] no back-edges found\n");
}

TEST(NaturalLoopAnalyzer, UnreachableNodesJoinBodiesButCloseNoLoop) {
    // u has no way in; its edge into the loop makes it part of the body, its edge to itself no loop.
    const ChainGraph graph = parseGraph("h?b/x b>h x u>b w>w");
    const auto result = NaturalLoopAnalyzer::analyze(graph, DominatorTree(graph), {});
    // Stops the test before the index below if no loop was found, and also shows that w>w did not
    // add a second one.
    ASSERT_EQ(result.loops.size(), 1u);
    EXPECT_EQ(renderIds(result.loops[0].body), "b,h,u");
}

// Adds edges the text form cannot express, such as a Next and a Then edge from one node. No nodes
// are created, so the ends should be ids that already appear in the text.
ChainGraph withEdges(const char* text, std::vector<Edge> extra) {
    ChainGraph graph = parseGraph(text);
    for (Edge& edge : extra) graph.edges.push_back(std::move(edge));
    return graph;
}

// classifyLoopKind over one loop of the graph headed by its entry, with the level-1 trace.
std::string kindOf(const ChainGraph& graph, const std::string& header, const std::set<std::string>& latches,
                   const std::set<std::string>& body) {
    // No loop search runs here: header, latches and body are taken as given. The "spin" case
    // relies on this, with s listed as a latch but left out of the body.
    const ChainIndex index(graph);
    const DominatorTree dominators(index, DomDirection::Forward);
    TraceCapture trace(1);
    const LoopKind kind = classifyLoopKind(header, latches, body, index, dominators, trace.trace);
    // The trace is part of the answer because several rules lead to the same kind, and the line it
    // writes tells which rule decided.
    return std::string(loopKindName(kind)) + " | " + trace.text();
}

TEST(LoopKindClassification, DecidesByTheHeadersWaysThenTheLatches) {
    // Neighbouring cases show what tips the decision. "h?x/b b>h" is a While loop when x is a
    // plain action, but Infinite when x is a break block. A header with a Then edge into the body
    // and no Else edge is still a While loop, the absent Else counting as the way out.
    const struct {
        const char* name;
        ChainGraph graph;
        std::set<std::string> latches;
        std::set<std::string> body;
        const char* expected;
    } cases[] = {
        {"else leaves", parseGraph("h?b/x b>h x"), {"b"}, {"h", "b"},
         "While | [CFG:LOOPS]   \u2192 While (else-exit)\n"},
        {"then leaves to a break", parseGraph("h?x/b b>h x=break"), {"b"}, {"h", "b"},
         "Infinite | [CFG:LOOPS]   \u2192 Infinite (then-exit to break/goto)\n"},
        {"then leaves to an action", parseGraph("h?x/b b>h x"), {"b"}, {"h", "b"},
         "While | [CFG:LOOPS]   \u2192 While (inverted, then-exit)\n"},
        {"then leaves, no else", withEdges("h?b/ b>h x", {{"h", "x", EdgeKind::Then}}), {"b"}, {"h", "b"},
         "While | [CFG:LOOPS]   \u2192 While (then-exit, no else)\n"},
        {"then only, inside", parseGraph("h?b/ b>h"), {"b"}, {"h", "b"},
         "While | [CFG:LOOPS]   \u2192 While (then-only, implicit false terminal)\n"},
        {"latch tests at the end", parseGraph("h>c c?h/x x"), {"c"}, {"h", "c"},
         "DoWhile | [CFG:LOOPS]   \u2192 DoWhile (latch=c Then\u2192header)\n"},
        {"waiting latch goes back by its Next edge",
         withEdges("h>c c=wait_until>h x", {{"c", "x", EdgeKind::Then}}), {"c"}, {"h", "c"},
         "DoWhile | [CFG:LOOPS]   \u2192 DoWhile (inferred: latch=c blockId=wait_until has 2 edges, one\u2192header)\n"},
        {"plain actions only", parseGraph("h>b b>h"), {"b"}, {"h", "b"},
         "Infinite | [CFG:LOOPS]   \u2192 Infinite (no exit, no conditional latch)\n"},
        // The Else way leaves this loop's body but comes back to the head by itself.
        {"spin", parseGraph("h?b/s b>h s>h"), {"b", "s"}, {"h", "b"},
         "Infinite | [CFG:LOOPS]   apparent Else-exit s reaches header h again without entering body; treating as "
         "spin\n[CFG:LOOPS]   \u2192 Infinite (no exit, no conditional latch)\n"},
    };
    for (const auto& c : cases) {
        // The entry is passed as the header, so the first token of each graph has to be the head
        // of its loop.
        EXPECT_EQ(kindOf(c.graph, c.graph.entry, c.latches, c.body), c.expected) << c.name;
    }
}

TEST(LoopKindClassification, FallsThroughToHeaderOnlyThroughOneDetour) {
    // In each graph h is the head and l the latch in question. The body is fixed as those two, so
    // d and m lie outside and form the detour.
    const auto fallsThrough = [](const char* text, const std::set<std::string>& latches) {
        const ChainGraph graph = parseGraph(text);
        const ChainIndex index(graph);
        const DominatorTree dominators(index, DomDirection::Forward);
        return fallsThroughToHeader("l", "h", latches, {"h", "l"}, index, dominators);
    };
    // The base case: the Else edge of l goes back to the head, while its Then edge takes the
    // detour over d and returns to l. The graphs below vary this one.
    EXPECT_TRUE(fallsThrough("h>l l?d/h d>l", {"l"}));
    EXPECT_FALSE(fallsThrough("h>l l?d/h d?l/l", {"l"}));     // two ways back into the latch
    EXPECT_TRUE(fallsThrough("h>l l?d/h d?m/l m>l", {"l", "m"}));  // the detour meets another latch
    EXPECT_FALSE(fallsThrough("h>l l?d/h d>l u>h", {"l"}));   // a node no path reaches
    EXPECT_FALSE(fallsThrough("h>l l?h/d d>l", {"l"}));       // back to the head by Then
}

TEST(LoopKindClassification, ReachesNodeAvoidingBodyPassesOnlyPlainNodes) {
    const ChainGraph graph = parseGraph("h?b/s b>h s>t t>h u?h/h");
    const ChainIndex index(graph);
    const std::set<std::string> body{"h", "b"};
    // The path s, t, h stays outside the body until it arrives, and both nodes on it are plain.
    EXPECT_TRUE(reachesNodeAvoidingBody(index, "s", "h", body));
    // A node reaches itself without a step, even one inside the body.
    EXPECT_TRUE(reachesNodeAvoidingBody(index, "b", "b", body));
    // Although b has an edge to h, b belongs to the body, so a walk from it is refused.
    EXPECT_FALSE(reachesNodeAvoidingBody(index, "b", "h", body));
    // A two-way action is accepted as the start, here with both edges going to h. In the guarded
    // graph below, the two-way c lies between s and h, and there it stops the walk.
    EXPECT_TRUE(reachesNodeAvoidingBody(index, "u", "h", body));
    const ChainGraph guarded = parseGraph("h?b/s b>h s>c c?h/h");
    EXPECT_FALSE(reachesNodeAvoidingBody(ChainIndex(guarded), "s", "h", body));
}

}  // namespace
}  // namespace stvcc::cfg
