// Tests of forward and post dominator trees on small chain graphs written as compact text.
#include "stvcc/cfg/structure/DominatorTree.h"

#include <gtest/gtest.h>

#include "tests/stvcc/cfg/structure/FlowFixtures.h"

namespace stvcc::cfg {
namespace {

using testing::parseGraph;

const std::string EXIT = DominatorTree::VIRTUAL_EXIT;

std::string joined(const std::vector<std::string>& ids) {
    std::string out;
    for (const auto& id : ids) out += (out.empty() ? "" : " ") + id;
    return out;
}

// "node:idom" for every node of getRpo(), in that order; "-" for none.
std::string idoms(const DominatorTree& tree) {
    std::string out;
    for (const auto& id : tree.getRpo()) out += (out.empty() ? "" : " ") + id + ":" + tree.idom(id).value_or("-");
    return out;
}

TEST(DominatorTree, ForwardOrderAndImmediateDominators) {
    const struct {
        const char* graph;
        const char* idoms;
    } cases[] = {
        {"a>b b>r r!", "a:a b:a r:b"},
        // The Else target is searched first, so the Then side comes first in reverse post-order.
        {"c?a/b a>j b>j j>r r!", "c:c a:c b:c j:c r:j"},
        {"h?b/x b>h x>r r!", "h:h b:h x:h r:x"},
        {"a>b b>c c?a/x x", "a:a b:a c:b x:c"},
        {"e?a/b a>b b>a", "e:e b:e a:e"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idoms(DominatorTree(parseGraph(c.graph))), c.idoms) << c.graph;
    }
}

TEST(DominatorTree, UnreachableNodesAreNeverDominated) {
    const DominatorTree tree(parseGraph("a>b b x>b"));
    EXPECT_EQ(joined(tree.getRpo()), "a b");
    EXPECT_FALSE(tree.dominates("x", "x"));
    EXPECT_FALSE(tree.dominates("a", "x"));
    EXPECT_FALSE(tree.dominates("x", "b"));
    EXPECT_EQ(tree.idom("x"), std::nullopt);
    EXPECT_TRUE(tree.dominates("a", "b"));
    EXPECT_TRUE(tree.dominates("b", "b"));
    EXPECT_FALSE(tree.dominates("b", "a"));
    EXPECT_EQ(tree.rpoPosition("x"), -1);
}

TEST(DominatorTree, EmptyGraphOrForeignEntryNumbersNothing) {
    ChainGraph foreign = parseGraph("a>b b");
    foreign.entry = "zz";
    for (const ChainGraph& graph : {ChainGraph{}, foreign}) {
        const DominatorTree tree(graph);
        EXPECT_TRUE(tree.getRpo().empty());
        EXPECT_FALSE(tree.dominates("a", "a"));
        EXPECT_EQ(tree.idom("a"), std::nullopt);
    }
}

TEST(DominatorTree, PostDominatorsOfChainsThatEnd) {
    // A two-way action with only a Then edge leaves the chain by its missing Else way.
    const struct {
        const char* graph;
        const char* idoms;
    } cases[] = {
        {"c?a/b a>j b>j j>r r!", "__virtual_exit__:__virtual_exit__ r:__virtual_exit__ j:r b:j a:j c:j"},
        {"c?a/ a>r r!", "__virtual_exit__:__virtual_exit__ r:__virtual_exit__ a:r c:__virtual_exit__"},
    };
    for (const auto& c : cases) {
        const DominatorTree tree(parseGraph(c.graph), DomDirection::Post);
        EXPECT_EQ(tree.direction(), DomDirection::Post);
        EXPECT_EQ(idoms(tree), c.idoms) << c.graph;
    }
}

TEST(DominatorTree, PostDominatorsOfChainsThatNeverEnd) {
    // Reducible: the back edge's source stands in as the exit and the back edge is ignored.
    EXPECT_EQ(idoms(DominatorTree(parseGraph("a>b b>a"), DomDirection::Post)),
              "__virtual_exit__:__virtual_exit__ b:__virtual_exit__ a:b");
    // With an unreachable node: the first node found to reach back to a shallower level.
    EXPECT_EQ(idoms(DominatorTree(parseGraph("a>b b>a x>a"), DomDirection::Post)),
              "__virtual_exit__:__virtual_exit__ b:__virtual_exit__ a:b x:a");
}

TEST(DominatorTree, NodesThatReachNoExitAreNumberedButUndominated) {
    const DominatorTree tree(parseGraph("a?b/c b>r r! c>d d>c"), DomDirection::Post);
    EXPECT_EQ(joined(tree.getRpo()), EXIT + " c d r b a");
    EXPECT_EQ(tree.idom("c"), std::nullopt);
    EXPECT_EQ(tree.idom("d"), std::nullopt);
    EXPECT_FALSE(tree.dominates("c", "c"));
    EXPECT_EQ(tree.idom("a"), "b");
    EXPECT_TRUE(tree.dominates(EXIT, "a"));
}

TEST(DominatorTree, QueriesOfTheClass) {
    const ChainGraph graph = parseGraph("c?a/b a>j b>j j");
    const DominatorTree forward(graph);
    const DominatorTree post(graph, DomDirection::Post);
    EXPECT_EQ(forward.getRoot(graph), "c");
    EXPECT_EQ(post.getRoot(graph), EXIT);
    EXPECT_TRUE(post.isVirtualNode(EXIT));
    EXPECT_EQ(forward.getSuccessors(graph, "c").size(), 2u);
    EXPECT_EQ(post.getSuccessors(graph, "j").size(), 2u);
    EXPECT_TRUE(post.getSuccessors(graph, EXIT).empty());
    EXPECT_EQ(forward.getPredecessors(graph, "j").size(), 2u);
    EXPECT_EQ(post.getPredecessors(graph, "c").size(), 2u);
    EXPECT_EQ(forward.intersect(forward.rpoPosition("a"), forward.rpoPosition("j")), forward.rpoPosition("c"));
    // Incoming edges come in edge-list order, unsorted.
    const auto incoming = graph.getIncomingEdges("j");
    ASSERT_EQ(incoming.size(), 2u);
    EXPECT_EQ(incoming[0]->from, "a");
    EXPECT_EQ(incoming[1]->from, "b");
}

}  // namespace
}  // namespace stvcc::cfg
