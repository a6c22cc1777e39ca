// Tests that the verifier proves matching trees and names the fault in trees that do not match.
#include "stvcc/cfg/structure/VerifyStructuredFlow.h"

#include <gtest/gtest.h>

#include "tests/stvcc/cfg/structure/FlowFixtures.h"

namespace stvcc::cfg {
namespace {

using namespace testing;

// Runs the verifier on a tree written by hand, without calling structureFlow, so a mistake there
// cannot hide one here. Success becomes the word "proven", which makes a wrongly accepted tree
// show up as a plain text difference.
std::string verdict(const char* graphText, const StructuredFlow& flow) {
    const ChainGraph graph = parseGraph(graphText);
    const auto result = verifyStructuredFlow(graph, twoWayActions(graph), flow);
    return result.isOk() ? "proven" : result.error();
}

// Each tree must give back exactly the edges of its graph, including those it only implies:
// neighbours in a sequence yield a Next edge, and the end of a loop body leads back to its test.
TEST(VerifyStructuredFlow, ProvesTreesThatRebuildTheGraph) {
    EXPECT_EQ(verdict("", seq()), "proven");
    EXPECT_EQ(verdict("a>b b>r r!", seq({act("a"), act("b"), fin("r")})), "proven");
    EXPECT_EQ(verdict("c?a/b a>j b>j j>r r!", seq({cond("c", act("a"), act("b")), act("j"), fin("r")})), "proven");
    // The body holds no ContinueLoop: the edge b>h comes from reaching the end of the body, and
    // the Else edge h>x from what follows the loop. The Until case below differs only in which
    // side of h enters the body.
    EXPECT_EQ(verdict("h?b/x b>h x>r r!",
                      seq({nest(FlowKind::While, "h", {act("b")}), act("x"), fin("r")})),
              "proven");
    EXPECT_EQ(verdict("h?x/b b>h x>r r!",
                      seq({nest(FlowKind::Until, "h", {act("b")}), act("x"), fin("r")})),
              "proven");
    // The test runs after the body, so the entry is a and not c. The Then edge of c leads back to
    // the first action of the body, the Else edge on to x.
    EXPECT_EQ(verdict("a>c c?a/x x>r r!", seq({nest(FlowKind::DoWhile, "c", {act("a")}), act("x"), fin("r")})),
              "proven");
    // Leaving a While through BreakLoop, and the same identity used by two regions in a row.
    EXPECT_EQ(verdict("h?b/x b?x/h x>r r!",
                      seq({nest(FlowKind::While, "h", {cond("b", leaf(FlowKind::BreakLoop, "h"), seq())}), act("x"),
                           fin("r")})),
              "proven");
    // The first region x is closed before the second one opens, so they do not clash; nested in
    // each other they are refused in the test below. The BreakRegion at the end leaves the outer
    // region, where the chain ends as well, so it adds no edge.
    EXPECT_EQ(verdict("a>b b",
                      nest(FlowKind::Region, "",
                           {seq({nest(FlowKind::Region, "x", {act("a")}), nest(FlowKind::Region, "x", {act("b")}),
                                 leaf(FlowKind::BreakRegion, "")})})),
              "proven");
}

struct Fault {
    const char* name;
    const char* graph;
    StructuredFlow tree;
    // Compared as the whole text, so a tree refused for another reason than the intended one fails
    // the test too.
    const char* message;
};

// Shared by the trees that are well formed but describe another graph. For a>b b>r, the sequence
// of a and finish r yields the edge a>r, which the input does not have.
const char* DIFFERS = "structured control flow differs from input CFG";

// Most graphs here are as small as a single action, so that the fault lies in the tree alone:
// wrong child counts, transfers without an enclosing target, repeated identities. Such a tree must
// be named by its own message and not by the general one for differing graphs.
TEST(VerifyStructuredFlow, RejectsTreesThatDoNotRebuildTheGraph) {
    const Fault faults[] = {
        {"an action left out", "a>b b>r r!", seq({act("a"), fin("r")}), DIFFERS},
        {"first action is not the entry", "a>b b", seq({act("b"), act("a")}), DIFFERS},
        {"chain-end exit outside its region", "a", seq({act("a"), leaf(FlowKind::BreakRegion, "")}),
         "unbound structured transfer: "},
        {"continue to a do-while's own identity", "a>c c?a/",
         nest(FlowKind::DoWhile, "c", {seq({act("a"), leaf(FlowKind::ContinueLoop, "c")})}),
         "unbound structured transfer: c"},
        {"nested regions with one identity", "a",
         nest(FlowKind::Region, "x", {nest(FlowKind::Region, "x", {act("a")})}), "duplicate active region identity"},
        {"loop body starting elsewhere", "a>b b>a", nest(FlowKind::Loop, "a", {seq({act("b"), act("a")})}),
         "loop header is not its first action"},
        {"finish on a plain action", "a", fin("a"), "finish does not identify a return action"},
        {"return action with a successor", "a>r r=return>a", seq({act("a"), fin("r")}),
         "return action has outgoing control flow"},
        {"action run twice", "a", seq({act("a"), act("a")}), "empty or duplicated action identity: a"},
        {"unknown kind", "a", leaf(static_cast<FlowKind>(12), "a"), "unknown structured operation"},
        {"region without body", "a", nest(FlowKind::Region, "", {}), "region needs one body"},
        {"loop without body", "a", nest(FlowKind::Loop, "a", {}), "region needs one body"},
        {"while with two bodies", "a", nest(FlowKind::While, "a", {act("a"), act("a")}), "while needs one body"},
        {"while inside a loop of its identity", "h?b/ b>h",
         nest(FlowKind::Loop, "h", {nest(FlowKind::While, "h", {act("b")})}), "duplicate active loop identity"},
        {"do-while without body", "a", nest(FlowKind::DoWhile, "a", {}), "do-while needs one body"},
        {"action with children", "a", nest(FlowKind::Action, "a", {act("a")}), "action has children"},
        {"finish with children", "r!", nest(FlowKind::Finish, "r", {act("r")}), "finish has children"},
        {"condition with one branch", "c?/", nest(FlowKind::Condition, "c", {seq()}),
         "condition needs two ordered branches"},
        {"transfer with children", "a", nest(FlowKind::BreakLoop, "a", {act("a")}), "control transfer has children"},
        {"graph that has no slots", "a a", act("a"), "empty or duplicate CFG node identity"},
        // The children of a sequence are read from the last: the later fault is reported.
        {"two faults", "a>b b", seq({act("a"), act("a"), leaf(FlowKind::ContinueLoop, "z")}),
         "unbound structured transfer: z"},
    };
    // EXPECT_EQ lets the remaining cases run after a failure, and the name tells which one it was.
    for (const Fault& fault : faults) {
        EXPECT_EQ(verdict(fault.graph, fault.tree), fault.message) << fault.name;
    }
}

}  // namespace
}  // namespace stvcc::cfg
