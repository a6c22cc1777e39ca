// Tests of the reachability, integrity and value-range checks on hand-built chain graphs.
#include "stvcc/cfg/CfgIntegrityPass.h"
#include "stvcc/cfg/GraphChecks.h"
#include "stvcc/cfg/RangePass.h"
#include "stvcc/cfg/ReachabilityPass.h"

#include <gtest/gtest.h>

namespace stvcc::adapters::validators {
namespace {

using cfg::EdgeKind;

// The block name follows from the id: one that starts with ret becomes a return, any other a set.
// Edges and entry are taken unchecked, so a test can name nodes that do not exist.
cfg::ChainGraph chainOf(std::vector<std::string> ids, std::vector<cfg::Edge> edges, std::string entry = "n0") {
    cfg::ChainGraph chain;
    chain.name = "X";
    for (auto& id : ids) {
        cfg::Node node;
        node.id = id;
        node.blockName = id.rfind("ret", 0) == 0 ? "return" : "set";
        node.uiNodeId = "ui_" + id;
        chain.nodes.push_back(std::move(node));
    }
    chain.edges = std::move(edges);
    chain.entry = std::move(entry);
    return chain;
}

std::vector<std::string> messages(const Diagnostics& diagnostics) {
    std::vector<std::string> out;
    for (const auto& d : diagnostics) out.push_back(std::to_string(codeNumber(d.code)) + " " + d.message);
    return out;
}

// The limits are small so that values just inside and just outside are short to write: count from
// 1 to 10, text up to 4 bytes. The block set, which chainOf uses, is not in this schema, so a test
// of parameter limits must rename its node to b.
schema::Schema testSchema() {
    schema::Schema schema;
    schema::BlockDef skip;
    skip.skipInBinary = true;
    schema.blocks["skip"] = skip;
    schema::BlockDef b;
    schema::ParamDef count;
    count.type = "int";
    count.min = 1;
    count.max = 10;
    schema::ParamDef delay;
    delay.type = "duration";
    schema::ParamDef text;
    text.type = "string";
    text.maxLength = 4;
    b.fields = {{"count", count}, {"delay", delay}, {"text", text}};
    schema.blocks["b"] = b;
    return schema;
}

// The chain is checked alone in a graph without constants. Tests that need constants or several
// chains build the graph themselves.
Diagnostics runCheck(ports::validators::ICfgValidator& check, const cfg::ChainGraph& chain,
                     const schema::Schema& schema = testSchema()) {
    cfg::Graph graph;
    graph.chains.push_back(chain);
    return check.validate(graph, schema, SymbolTable{});
}

TEST(ReachabilityPass, Findings) {
    struct Row {
        const char* name;
        cfg::ChainGraph chain;
        std::vector<std::string> expected;
    };
    // A node without outgoing edges counts as an end. In the ghost rows, n0 has an edge, so it is
    // no end, but the edge leads to no node, which makes n0 a dead end. A loop without exit
    // reaches no end either, yet gets no finding. Nodes that cannot be reached are reported before
    // the dead ends.
    const Row rows[] = {
        {"empty chain", chainOf({}, {}, ""), {}},
        {"no entry", chainOf({"n0"}, {}, ""), {"303 Chain 'X' has no entry node"}},
        {"step after return",
         chainOf({"n0", "ret1", "n2"}, {{"n0", "ret1", EdgeKind::Next}}),
         {"301 Node 'n2' in chain 'X' is unreachable from entry node"}},
        {"loop without exit is no dead end",
         chainOf({"n0", "n1"}, {{"n0", "n1", EdgeKind::Next}, {"n1", "n0", EdgeKind::Next}}),
         {}},
        {"edge to a missing node is a dead end",
         chainOf({"n0"}, {{"n0", "ghost", EdgeKind::Next}}),
         {"301 Node 'n0' in chain 'X' cannot reach any terminal node (dead-end)"}},
        {"unreachable first, then dead ends",
         chainOf({"n0", "u1", "u2"}, {{"n0", "ghost", EdgeKind::Next}}),
         {"301 Node 'u1' in chain 'X' is unreachable from entry node",
          "301 Node 'u2' in chain 'X' is unreachable from entry node",
          "301 Node 'n0' in chain 'X' cannot reach any terminal node (dead-end)"}},
        {"self loop", chainOf({"n0"}, {{"n0", "n0", EdgeKind::Next}}), {}},
    };
    for (const Row& row : rows) {
        ReachabilityPass pass;
        EXPECT_EQ(messages(runCheck(pass, row.chain)), row.expected) << row.name;
    }
}

TEST(ReachabilityPass, ExemptionsAndNodeReferences) {
    // Nodes n1, n2 and n3 cannot be reached from n0. The changes below take out n1 and n2 for
    // different reasons, so that only n3 is left to report.
    cfg::ChainGraph chain = chainOf({"n0", "n1", "n2", "n3"}, {{"n2", "n0", EdgeKind::Next}});
    chain.nodes[1].blockName = "skip";  // skipped blocks are never reported
    chain.nodes[2].blockName = "nop";   // a nop leading back into reachable code is exempt
    chain.nodes[3].uiNodeId.clear();
    ReachabilityPass pass;
    const auto found = runCheck(pass, chain);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].message, "Node 'n3' in chain 'X' is unreachable from entry node");
    // Without an editor id there is nothing to point at, so the finding keeps its message but has
    // no node reference.
    EXPECT_TRUE(found[0].nodeIds.empty());

    cfg::ChainGraph other = chainOf({"n0", "n1"}, {});
    // The same pass object is used again on purpose: a second run must give only its own finding,
    // with nothing carried over from the first.
    const auto second = runCheck(pass, other);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(second[0].nodeIds.size(), 1u);
    EXPECT_EQ(second[0].nodeIds[0].id, "ui_n1");
    EXPECT_EQ(second[0].nodeIds[0].kind, "step");
}

// A walk that called itself for each node would go 50000 calls deep here and could use up the
// stack. The closing edge also makes the chain one loop without an end, which must still count as
// no dead end.
TEST(ReachabilityPass, LongChainNeedsNoDeepRecursion) {
    std::vector<std::string> ids;
    std::vector<cfg::Edge> edges;
    for (int i = 0; i < 50000; ++i) {
        ids.push_back("n" + std::to_string(i));
        if (i) edges.push_back({ids[i - 1], ids[i], EdgeKind::Next});
    }
    edges.push_back({ids.back(), ids.front(), EdgeKind::Next});  // one big loop
    ReachabilityPass pass;
    EXPECT_TRUE(runCheck(pass, chainOf(ids, edges)).empty());
}

TEST(CfgIntegrityPass, Findings) {
    CfgIntegrityPass pass;
    EXPECT_EQ(messages(runCheck(pass, chainOf({}, {}, ""))),
              (std::vector<std::string>{"303 Chain 'X' has no entry node specified"}));
    // One edge with an empty source gives two findings: the empty id is not in the node list, and
    // it is also reported as empty.
    EXPECT_EQ(messages(runCheck(pass, chainOf({"n0"}, {{"", "n0", EdgeKind::Next}}))),
              (std::vector<std::string>{"302 Edge in chain 'X' has invalid source node ''",
                                        "302 Edge in chain 'X' has empty source node ID"}));
    // Every copy after the first is reported, so three equal Then edges give two findings. The
    // Else edge joins the same nodes but has another kind and is no duplicate.
    EXPECT_EQ(messages(runCheck(pass, chainOf({"n0", "n1"},
                                              {{"n0", "n1", EdgeKind::Then},
                                               {"n0", "n1", EdgeKind::Then},
                                               {"n0", "n1", EdgeKind::Then},
                                               {"n0", "n1", EdgeKind::Else}}))),
              (std::vector<std::string>{"302 Duplicate edge in chain 'X': n0 -> n1 (Then)",
                                        "302 Duplicate edge in chain 'X': n0 -> n1 (Then)"}));
    // The entry is checked first, then the ends of the edges, then the duplicates. A repeated edge
    // to a missing node is therefore reported once per copy for its target, and once more as a
    // duplicate.
    EXPECT_EQ(messages(runCheck(pass, chainOf({"n0"}, {{"n0", "zz", EdgeKind::Next}, {"n0", "zz", EdgeKind::Next}},
                                              "bad"))),
              (std::vector<std::string>{"303 Chain 'X' entry node 'bad' does not exist in node list",
                                        "302 Edge in chain 'X' has invalid target node 'zz'",
                                        "302 Edge in chain 'X' has invalid target node 'zz'",
                                        "302 Duplicate edge in chain 'X': n0 -> zz (Next)"}));
    // Repeats apart in the list, and kinds outside the three that share one rank in successor order.
    const auto unknown = [](int kind) { return static_cast<EdgeKind>(kind); };
    // Kinds 7 and 9 are both shown as Unknown but remain different kinds, so only the two edges of
    // kind 7 form a pair. The findings follow the place of the repeat, index 4 before index 5, not
    // the place of the first copy, which would turn them round.
    EXPECT_EQ(messages(runCheck(pass, chainOf({"n0", "n1", "n2"}, {{"n0", "n1", unknown(7)},
                                                                   {"n0", "n2", EdgeKind::Next},
                                                                   {"n0", "n1", unknown(9)},
                                                                   {"n0", "n1", EdgeKind::Next},
                                                                   {"n0", "n2", EdgeKind::Next},
                                                                   {"n0", "n1", unknown(7)},
                                                                   {"n1", "n2", EdgeKind::Next}}))),
              (std::vector<std::string>{"302 Duplicate edge in chain 'X': n0 -> n2 (Next)",
                                        "302 Duplicate edge in chain 'X': n0 -> n1 (Unknown)"}));
}

TEST(RangePass, ParameterLimits) {
    struct Row {
        const char* param;
        const char* value;
        const char* expected;  // message tail after "Parameter '<p>' in block 'b' node 'n0'", or "" for none
    };
    // The largest duration is 4294967295 ms. 49 days are 4233600000 ms and fit, 50 days are
    // 4320000000 ms and do not; likewise 1193 hours are 4294800000 ms and 1194 hours 4298400000
    // ms. A duration without a unit counts as milliseconds. For count, the digits at the front are
    // enough, so 12abc is read as 12. Text length is in bytes without the outer quotes: three
    // Cyrillic letters take 6. A variable is skipped because its value is not known here, while a
    // constant is looked up, with or without the @.
    const Row rows[] = {
        {"count", "0", " value 0 is below minimum 1"},
        {"count", "11", " value 11 exceeds maximum 10"},
        {"count", "12abc", " value 12 exceeds maximum 10"},
        {"count", "$x", ""},
        {"count", "abc", ""},
        // Read as strtoll reads: blanks and a sign first; a number beyond 64 bits is no number.
        {"count", " \t-3", " value -3 is below minimum 1"},
        {"count", "+12", " value 12 exceeds maximum 10"},
        {"count", "99999999999999999999", ""},
        {"count", "-", ""},
        {"delay", "4294967295", ""},
        {"delay", "4294967296", " duration value '4294967296' exceeds maximum (~49.7 days or 4294967295 ms)"},
        {"delay", "49d", ""},
        {"delay", "50d", " duration value '50d' exceeds maximum (~49.7 days or 4294967295 ms)"},
        {"delay", "1193h", ""},
        {"delay", "1194h", " duration value '1194h' exceeds maximum (~49.7 days or 4294967295 ms)"},
        {"delay", "10MIN", ""},
        {"delay", "99999999999999999999999d", " duration value '99999999999999999999999d' exceeds maximum (~49.7 days or 4294967295 ms)"},
        {"delay", "2 hours",
         " duration value '2 hours' is not a valid duration (a whole number with ms, s, m, min, h, hr, hour, d or day)"},
        {"delay", "1.5h",
         " duration value '1.5h' is not a valid duration (a whole number with ms, s, m, min, h, hr, hour, d or day)"},
        {"delay", "-5s", ""},
        {"delay", "$wait", ""},
        {"text", "abcd", ""},
        {"text", "abcde", ": value is 5 bytes (UTF-8), the device buffer takes at most 4"},
        {"text", "\xd0\xb4\xd0\xb0\xd0\xb0", ": value is 6 bytes (UTF-8), the device buffer takes at most 4"},
        {"text", "\"abcd\"", ""},
        {"text", "@K", ": constant 'K' is 6 bytes (UTF-8), the device buffer takes at most 4"},
        {"text", "K", ": constant 'K' is 6 bytes (UTF-8), the device buffer takes at most 4"},
        {"text", "@missing", ""},
        {"text", "$x", ""},
    };
    for (const Row& row : rows) {
        cfg::ChainGraph chain = chainOf({"n0"}, {});
        chain.nodes[0].blockName = "b";
        chain.nodes[0].params.insert_or_assign(row.param, row.value);
        cfg::Graph graph;
        // The value of K has 6 bytes, above the limit of 4, so both rows that name K must give a
        // finding that mentions the constant.
        graph.consts["K"] = cfg::ConstDef{"K", "string", "abcdef", std::nullopt, 0};
        graph.chains.push_back(chain);
        RangePass pass;
        const auto found = pass.validate(graph, testSchema(), SymbolTable{});
        // Rows without a finding end here, since the checks below read the first finding.
        if (std::string(row.expected).empty()) {
            EXPECT_TRUE(found.empty()) << row.value;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << row.value;
        EXPECT_EQ(found[0].message, std::string("Parameter '") + row.param + "' in block 'b' node 'n0'" + row.expected);
        EXPECT_EQ(codeNumber(found[0].code), 1003);
        ASSERT_EQ(found[0].nodeIds.size(), 1u);
        EXPECT_EQ(found[0].nodeIds[0].id, "ui_n0");
    }
}

// The checks keep one index and one set of working arrays for all chains of a graph: a chain must
// get the findings it gets alone, whatever the chains before it left behind (a long chain with
// loops and repeated edges before short ones).
TEST(GraphChecks, ChainsCheckedInTurnGetTheFindingsOfEachAlone) {
    std::vector<std::string> ids;
    std::vector<cfg::Edge> edges;
    for (int i = 0; i < 30; ++i) {
        ids.push_back("n" + std::to_string(i));
        // The chain of edges ends at n24, so n25 to n29 cannot be reached. These five alone
        // satisfy the lower bound for the reachability findings further down.
        if (i > 0 && i < 25) edges.push_back({ids[i - 1], ids[i], EdgeKind::Next});
    }
    edges.push_back({"n9", "n4", EdgeKind::Then});   // a loop
    // Node n12 still reaches the end through n13, so the edge to the missing node makes no dead
    // end. It is a finding for the integrity check only.
    edges.push_back({"n12", "ghost", EdgeKind::Else});
    edges.push_back({"n12", "n13", EdgeKind::Next});  // repeated
    edges.push_back({"n26", "n27", EdgeKind::Next});
    edges.push_back({"n27", "n26", EdgeKind::Next});  // an unreachable loop
    cfg::ChainGraph big = chainOf(ids, edges);
    big.name = "big";
    big.nodes[20].blockName = "b";
    // The block b has no parameters aa and other, so they must be passed over without disturbing
    // the three known ones between them, each of which breaks its limit.
    big.nodes[20].params = {{"aa", "1"}, {"count", "0"}, {"delay", "50d"}, {"other", "x"}, {"text", "abcde"}};

    std::vector<cfg::ChainGraph> chains = {big};
    chains.push_back(chainOf({"n0", "u1"}, {}));
    chains.push_back(chainOf({}, {}, ""));
    chains.push_back(chainOf({"n0", "n1"}, {{"n0", "n1", EdgeKind::Next}, {"n1", "n1", EdgeKind::Next}}));
    chains.push_back(chainOf({"n0", "n1"}, {{"n1", "n0", EdgeKind::Next}}, ""));
    // The entry n1 is missing in this chain but was a node in chains before it, so an index that
    // kept old ids would find it and lose the finding.
    chains.push_back(chainOf({"n0", "n2"}, {{"n0", "n2", EdgeKind::Next}, {"n0", "n2", EdgeKind::Next}}, "n1"));
    chains.back().nodes[1].blockName = "b";
    chains.back().nodes[1].params = {{"count", "11"}};
    cfg::Graph graph;
    for (std::size_t c = 0; c < chains.size(); ++c) {
        // The number makes the names differ, such as big0 and X1, so a finding shows its chain.
        // The name has to change before the copy goes into the graph, or the messages of the two
        // ways of checking would not match.
        chains[c].name += std::to_string(c);
        graph.chains.push_back(chains[c]);
    }

    Diagnostics reachability;
    Diagnostics integrity;
    Diagnostics ranges;
    for (const cfg::ChainGraph& chain : chains) {
        // New pass objects for each chain make sure that the expected findings owe nothing to an
        // earlier chain.
        ReachabilityPass reach;
        CfgIntegrityPass integrityPass;
        RangePass range;
        for (const auto& d : runCheck(reach, chain)) reachability.push_back(d);
        for (const auto& d : runCheck(integrityPass, chain)) integrity.push_back(d);
        for (const auto& d : runCheck(range, chain)) ranges.push_back(d);
    }
    // The range findings are written out in full, and the other two lists must have a minimum
    // size. Otherwise the comparisons below could hold simply because both sides were empty.
    ASSERT_EQ(messages(ranges),
              (std::vector<std::string>{"1003 Parameter 'count' in block 'b' node 'n20' value 0 is below minimum 1",
                                        "1003 Parameter 'delay' in block 'b' node 'n20' duration value '50d' exceeds "
                                        "maximum (~49.7 days or 4294967295 ms)",
                                        "1003 Parameter 'text' in block 'b' node 'n20': value is 5 bytes (UTF-8), the "
                                        "device buffer takes at most 4",
                                        "1003 Parameter 'count' in block 'b' node 'n2' value 11 exceeds maximum 10"}));
    ASSERT_GE(reachability.size(), 5u);
    ASSERT_GE(integrity.size(), 4u);

    ReachabilityPass reach;
    CfgIntegrityPass integrityPass;
    RangePass range;
    const schema::Schema schema = testSchema();
    // Now one pass object goes through all chains of the graph in turn, and the findings must
    // equal those collected chain by chain, in the same order.
    EXPECT_EQ(messages(reach.validate(graph, schema, SymbolTable{})), messages(reachability));
    EXPECT_EQ(messages(integrityPass.validate(graph, schema, SymbolTable{})), messages(integrity));
    EXPECT_EQ(messages(range.validate(graph, schema, SymbolTable{})), messages(ranges));
    // The combined run orders its findings by check, then by chain: reachability for the whole
    // graph, then integrity, then ranges.
    Diagnostics all = reachability;
    all.insert(all.end(), integrity.begin(), integrity.end());
    all.insert(all.end(), ranges.begin(), ranges.end());
    EXPECT_EQ(messages(runGraphChecks(graph, schema, SymbolTable{})), messages(all));
}

}  // namespace
}  // namespace stvcc::adapters::validators
