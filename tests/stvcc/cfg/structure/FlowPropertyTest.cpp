// Seeded property tests of structuring, dominators and loop analysis on random chain graphs.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <random>

#include "stvcc/cfg/structure/CfgStructuralAnalyzer.h"
#include "stvcc/cfg/structure/DominatorTree.h"
#include "stvcc/cfg/structure/StructureFlow.h"
#include "stvcc/cfg/structure/VerifyStructuredFlow.h"
#include "tests/stvcc/cfg/structure/FlowFixtures.h"
#include "tests/stvcc/cfg/structure/RandomFlows.h"

namespace stvcc::cfg {
namespace {

using namespace testing;

// Puts generated chain graphs through structureFlow, DominatorTree and CfgStructuralAnalyzer and
// checks the answers against separate oracles, against a reordered copy of the same graph, or just
// for coming back at all. The random tests each seed their own generator with a fixed number, so a
// failure repeats; an added or moved draw changes the graphs that follow it. The last two tests
// use large fixed graphs to stress depth instead. Results become text here, tree or error alike,
// so that two outcomes can be compared and printed.
std::string outcome(const Result<StructuredFlow, FlowError>& result) {
    return result.isOk() ? render(result.value())
                         : "error " + std::to_string(result.error().kind) + ": " + result.error().message;
}

TEST(FlowProperties, ReducibleGraphsStructureIntoProvenTrees) {
    std::mt19937 random(1);
    for (int i = 0; i < 2000; ++i) {
        const ChainGraph graph = randomGraph(random, 1 + pick(random, 16), 0.2, true);
        // Checks the generator before the structurer: a failure here blames the input, one further
        // down the code under test.
        ASSERT_TRUE(isReducible(graph)) << graphText(graph);
        const std::set<std::string> conditionals = twoWayActions(graph);
        const auto result = structureFlow(graph, conditionals);
        ASSERT_TRUE(result.isOk()) << outcome(result) << "\n" << graphText(graph);
        EXPECT_TRUE(verifyStructuredFlow(graph, conditionals, result.value()).isOk());
    }
}

TEST(FlowProperties, IrreducibleGraphsFailWithKindOne) {
    std::mt19937 random(2);
    int irreducible = 0, reducible = 0;
    // Counts irreducible graphs rather than rounds, so 200 of them are tested however often the
    // generator happens to give a reducible one.
    while (irreducible < 200) {
        const ChainGraph graph = randomGraph(random, 3 + pick(random, 12), 0.3, false);
        const auto result = structureFlow(graph, twoWayActions(graph));
        if (isReducible(graph)) {
            ++reducible;
            ASSERT_TRUE(result.isOk()) << outcome(result) << "\n" << graphText(graph);
        } else {
            ++irreducible;
            ASSERT_TRUE(result.isError()) << graphText(graph);
            EXPECT_EQ(result.error().kind, 1) << result.error().message << "\n" << graphText(graph);
            // rfind with start 0 can match only at the front, so this asks whether the message
            // starts with the prefix; the nodes named after it may vary.
            EXPECT_EQ(result.error().message.rfind("irreducible CFG: backward edge ", 0), 0u);
        }
    }
    // Shows that the isOk branch above ran at least once.
    EXPECT_GT(reducible, 0);
}

TEST(FlowProperties, DominatorsAgreeWithDataFlowOverBitSets) {
    std::mt19937 random(3);
    for (int i = 0; i < 600; ++i) {
        ChainGraph graph = randomGraph(random, 1 + pick(random, 16), 0.3, false);
        // Some nodes no path reaches, with edges into the rest.
        const std::size_t reached = graph.nodes.size();
        // Adds up to two nodes, u2 and u1, that have a way out but no way in. Targets are drawn
        // below the old node count, so no edge can lead to an added node and make it reachable.
        for (std::size_t extra = pick(random, 3); extra > 0; --extra) {
            Node node;
            node.id = "u" + std::to_string(extra);
            node.blockName = "set";
            graph.edges.push_back({node.id, graph.nodes[pick(random, reached)].id, EdgeKind::Next});
            graph.nodes.push_back(node);
        }
        graph = permuted(std::move(graph), random);
        const DominatorTree tree(graph);
        // Must come after the permutation, since rows and columns are positions in the node list.
        // The row is the dominated node and the column the dominator, the reverse of the argument
        // order of dominates.
        const auto expected = dataFlowDominators(graph);
        for (std::size_t b = 0; b < graph.nodes.size(); ++b) {
            for (std::size_t a = 0; a < graph.nodes.size(); ++a) {
                ASSERT_EQ(tree.dominates(graph.nodes[a].id, graph.nodes[b].id), expected[b][a])
                    << graph.nodes[a].id << " over " << graph.nodes[b].id << " in " << graphText(graph);
            }
        }
    }
}

std::vector<ExplicitJumpEdge> someJumps(const ChainGraph& graph, std::mt19937& random) {
    std::vector<ExplicitJumpEdge> jumps;
    for (const Edge& edge : graph.edges) {
        // The branch repeats the number of the edge kind, as parseJumps does for an edge it finds.
        if (chance(random, 0.3)) jumps.push_back({edge.from, edge.to, edge.kind, static_cast<std::uint8_t>(edge.kind)});
    }
    return jumps;
}

TEST(FlowProperties, PermutingNodesAndEdgesChangesNothing) {
    std::mt19937 random(4);
    for (int i = 0; i < 400; ++i) {
        const ChainGraph graph = randomGraph(random, 1 + pick(random, 16), 0.3, i % 2 == 0);
        const ChainGraph shuffled = permuted(graph, random);
        // Drawn once and handed to both analyses. Drawing again from the shuffled graph would meet
        // the edges in another order and pick other jumps.
        const std::vector<ExplicitJumpEdge> jumps = someJumps(graph, random);
        ASSERT_EQ(outcome(structureFlow(shuffled, twoWayActions(shuffled))), outcome(structureFlow(graph, twoWayActions(graph))))
            << graphText(graph);
        const auto analysis = CfgStructuralAnalyzer::analyze(graph, jumps);
        const auto shuffledAnalysis = CfgStructuralAnalyzer::analyze(shuffled, jumps);
        ASSERT_EQ(renderAnalysis(shuffledAnalysis), renderAnalysis(analysis)) << graphText(graph);
        // Compared separately because renderAnalysis does not print this map.
        EXPECT_EQ(shuffledAnalysis.loopOfNode, analysis.loopOfNode);
    }
}

// Every chain graph, cyclic, disconnected or self-looping, yields a tree, an analysis or an error.
TEST(FlowProperties, AnyGraphGivesAnAnswer) {
    std::mt19937 random(5);
    static const char* blocks[] = {"set", "if", "wait_until", "return", "nop", "goto", "break"};
    // Nothing is asserted in this loop: the test passes if every call returns, so a crash, a hang
    // or an escaping exception is what it catches.
    for (int i = 0; i < 1500; ++i) {
        ChainGraph graph;
        const std::size_t size = pick(random, 8);
        for (std::size_t n = 0; n < size; ++n) {
            Node node;
            // With size nodes drawing from size + 1 names, ids may repeat and some names stay
            // unused, so an edge below can name a node that does not exist.
            node.id = chance(random, 0.05) ? "" : "n" + std::to_string(pick(random, size + 1));
            node.blockName = blocks[pick(random, 7)];
            graph.nodes.push_back(node);
        }
        for (std::size_t e = pick(random, 12); e > 0 && size > 0; --e) {
            graph.edges.push_back({"n" + std::to_string(pick(random, size + 1)), "n" + std::to_string(pick(random, size + 1)),
                                   static_cast<EdgeKind>(pick(random, 4))});
        }
        // One name more than the nodes draw from: for size 3 the nodes are among n0 to n3, while
        // the entry may be n4, which no node has.
        graph.entry = chance(random, 0.1) ? "" : "n" + std::to_string(pick(random, size + 2));
        std::set<std::string> conditionals;
        for (const Node& node : graph.nodes) {
            // Chosen without regard to block names or edges, so the set may contradict the graph.
            if (chance(random, 0.4)) conditionals.insert(node.id);
        }
        (void)structureFlow(graph, conditionals);
        (void)CfgStructuralAnalyzer::analyze(graph, someJumps(graph, random));
        (void)DominatorTree(graph, DomDirection::Post);
    }
}

// Runs `work` on a thread whose stack is far smaller than the main thread's: a walk that recursed
// once per step of a chain would overflow it long before the chain ends.
void onSmallStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 512 * 1024);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create takes;
    // the work travels through the void pointer and gets its const back before the call.
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    // The work refers to locals of the caller, who reads them as soon as this returns, so the
    // thread has to be finished first.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Needs at least one step, since the entry is s0 in any case. Three steps give s0>s1, s1>s2 and s2
// as the return action.
ChainGraph straightChain(int steps) {
    ChainGraph chain;
    for (int i = 0; i < steps; ++i) {
        Node node;
        node.id = "s" + std::to_string(i);
        node.blockName = i + 1 < steps ? "set" : "return";
        if (i + 1 < steps) chain.edges.push_back({node.id, "s" + std::to_string(i + 1), EdgeKind::Next});
        chain.nodes.push_back(std::move(node));
    }
    chain.entry = "s0";
    return chain;
}

TEST(FlowProperties, LongChainsStayOffTheCallStack) {
    const int steps = 20000;
    const ChainGraph chain = straightChain(steps);
    std::string outcomeText;
    // Each start value differs from the one expected below, so work that did not run cannot pass;
    // loops starts at 1 because 0 is the right answer.
    std::size_t children = 0, loops = 1, postOrder = 0;
    onSmallStack([&] {
        const auto straight = structureFlow(chain, {});
        outcomeText = straight.isOk() ? "tree" : straight.error().message;
        if (straight.isOk()) children = straight.value().children.size();
        loops = CfgStructuralAnalyzer::analyze(chain, {}).loops.size();
        postOrder = DominatorTree(chain, DomDirection::Post).getRpo().size();
    });
    EXPECT_EQ(outcomeText, "tree");
    EXPECT_EQ(children, static_cast<std::size_t>(steps));
    EXPECT_EQ(loops, 0u);
    // The post-dominator order holds one entry more than the chain has nodes: 20001 for 20000
    // steps.
    EXPECT_EQ(postOrder, static_cast<std::size_t>(steps) + 1);
}

TEST(FlowProperties, DeeplyNestedConditionsStructure) {
    // c1 holds c2 in its Then branch and so on; each level meets again at its own j.
    const int depth = 1000;
    std::string text;
    // For depth 2 the text is "c1?c2/b1 b1>j1 j1>r c2?a/b2 b2>j2 j2>j1 a>j2 r!": each inner merge
    // leads to the next outer one, and j1 leads to the return.
    for (int i = 1; i <= depth; ++i) {
        const std::string n = std::to_string(i);
        text += " c" + n + "?" + (i < depth ? "c" + std::to_string(i + 1) : "a") + "/b" + n + " b" + n + ">j" + n;
        text += " j" + n + ">" + (i > 1 ? "j" + std::to_string(i - 1) : std::string("r"));
    }
    text += " a>j" + std::to_string(depth) + " r!";
    const ChainGraph diamonds = parseGraph(text);
    const auto nested = structureFlow(diamonds, twoWayActions(diamonds));
    ASSERT_TRUE(nested.isOk()) << nested.error().message;
    const StructuredFlow* level = &nested.value();
    int conditions = 0;
    // Goes down through the first child of each sequence and then the first child of the
    // condition, its Then branch. It stops at the innermost branch, which holds the action a and
    // no condition.
    while (level->kind == FlowKind::Sequence && !level->children.empty() &&
           level->children.front().kind == FlowKind::Condition) {
        ++conditions;
        level = &level->children.front().children.front();
    }
    EXPECT_EQ(conditions, depth);
}

}  // namespace
}  // namespace stvcc::cfg
