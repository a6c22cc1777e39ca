// Tests that ChainIndex answers as the chain graph's own look-ups, on fixed and random graphs.
#include "stvcc/cfg/ChainIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace stvcc::cfg {
namespace {

// The index must give the answers of the graph's own look-ups (linear scans by id text) for every
// id, including ids that only edges name, repeated node ids and repeated edges.
void expectSameAnswers(const ChainGraph& chain, const ChainIndex& index) {
    std::vector<std::string> ids;
    for (const Node& node : chain.nodes) ids.push_back(node.id);
    for (const Edge& edge : chain.edges) {
        ids.push_back(edge.from);
        ids.push_back(edge.to);
    }
    for (const std::string& id : ids) {
        const int number = index.find(id);
        ASSERT_NE(number, ChainIndex::NONE) << id;
        EXPECT_EQ(index.text(number), id);
        EXPECT_EQ(index.node(number), chain.getNode(id)) << id;
        EXPECT_EQ(index.node(id), chain.getNode(id)) << id;
        EXPECT_EQ(index.isNode(number), chain.getNode(id) != nullptr) << id;

        const auto outgoing = index.outgoing(number);
        EXPECT_EQ(std::vector<const Edge*>(outgoing.begin(), outgoing.end()), chain.getOutgoingEdges(id)) << id;
        const auto incoming = index.incoming(number);
        EXPECT_EQ(std::vector<const Edge*>(incoming.begin(), incoming.end()), chain.getIncomingEdges(id)) << id;
        // In list order: the edges of the list whose source is the id.
        std::vector<const Edge*> listed;
        for (const Edge& edge : chain.edges) {
            if (edge.from == id) listed.push_back(&edge);
        }
        const auto inListOrder = index.outgoingInListOrder(number);
        EXPECT_EQ(std::vector<const Edge*>(inListOrder.begin(), inListOrder.end()), listed) << id;
        for (const Edge* edge : outgoing) {
            EXPECT_EQ(index.source(edge), number);
            EXPECT_EQ(index.text(index.target(edge)), edge->to);
        }
    }
    for (std::size_t position = 0; position < chain.nodes.size(); ++position) {
        EXPECT_EQ(index.text(index.nodeId(position)), chain.nodes[position].id);
    }
    for (std::size_t e = 0; e < chain.edges.size(); ++e) {
        EXPECT_EQ(index.text(index.edgeFrom(e)), chain.edges[e].from);
        EXPECT_EQ(index.text(index.edgeTo(e)), chain.edges[e].to);
    }
    EXPECT_EQ(index.find("no such id"), ChainIndex::NONE);
    EXPECT_EQ(index.node(std::string("no such id")), nullptr);
    EXPECT_TRUE(index.outgoing(std::string("no such id")).empty());
}

void expectSameAnswers(const ChainGraph& chain) { expectSameAnswers(chain, ChainIndex(chain)); }

Node node(std::string id, std::string block = "set") {
    Node n;
    n.id = std::move(id);
    n.blockName = std::move(block);
    return n;
}

TEST(ChainIndex, AnswersAsTheGraphLookUps) {
    ChainGraph chain;
    chain.nodes = {node("b"), node("a"), node("b", "nop"), node(""), node("c")};
    chain.edges = {{"a", "c", EdgeKind::Else},   {"a", "b", EdgeKind::Then},  {"a", "b", EdgeKind::Next},
                   {"a", "ab", EdgeKind::Next},  {"ghost", "a", EdgeKind::Next}, {"b", "out", EdgeKind::Then},
                   {"a", "c", EdgeKind::Else},   {"", "b", static_cast<EdgeKind>(7)}};
    expectSameAnswers(chain);
    expectSameAnswers(ChainGraph{});

    // A node with more edges than a short insertion sort handles.
    ChainGraph fan;
    fan.nodes = {node("hub")};
    for (int i = 0; i < 40; ++i) {
        fan.edges.push_back({"hub", "t" + std::to_string((i * 7) % 13), static_cast<EdgeKind>(i % 3)});
    }
    expectSameAnswers(fan);
}

// The same, fresh and with one index rebuilt for graph after graph of different sizes.
TEST(ChainIndex, AnswersAsTheGraphLookUpsOnRandomGraphs) {
    std::mt19937 random(35);
    ChainIndex reused;
    EXPECT_EQ(reused.find("n0"), ChainIndex::NONE);
    for (int round = 0; round < 50; ++round) {
        ChainGraph chain;
        const int nodes = 1 + static_cast<int>(random() % 12);
        auto someId = [&] { return "n" + std::to_string(random() % (nodes + 3)); };
        for (int i = 0; i < nodes; ++i) chain.nodes.push_back(node(someId()));
        const int edges = static_cast<int>(random() % 30);
        for (int i = 0; i < edges; ++i) {
            chain.edges.push_back({someId(), someId(), static_cast<EdgeKind>(random() % 4)});
        }
        expectSameAnswers(chain);
        reused.rebuild(chain);
        expectSameAnswers(chain, reused);
        if (round % 10 == 0) {
            ChainIndex copy = reused;
            expectSameAnswers(chain, copy);
            const ChainIndex moved = std::move(copy);
            expectSameAnswers(chain, moved);
            copy.rebuild(chain);
            expectSameAnswers(chain, copy);
        }
    }
}

}  // namespace
}  // namespace stvcc::cfg
