#include "stvcc/cfg/CfgIntegrityPass.h"
#include "stvcc/cfg/RangePass.h"
#include "stvcc/cfg/ReachabilityPass.h"

#include <gtest/gtest.h>

namespace stvcc::adapters::validators {
namespace {

using cfg::EdgeKind;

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
    cfg::ChainGraph chain = chainOf({"n0", "n1", "n2", "n3"}, {{"n2", "n0", EdgeKind::Next}});
    chain.nodes[1].blockName = "skip";  // skipped blocks are never reported
    chain.nodes[2].blockName = "nop";   // a nop leading back into reachable code is exempt
    chain.nodes[3].uiNodeId.clear();
    ReachabilityPass pass;
    const auto found = runCheck(pass, chain);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].message, "Node 'n3' in chain 'X' is unreachable from entry node");
    EXPECT_TRUE(found[0].nodeIds.empty());

    cfg::ChainGraph other = chainOf({"n0", "n1"}, {});
    const auto second = runCheck(pass, other);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(second[0].nodeIds.size(), 1u);
    EXPECT_EQ(second[0].nodeIds[0].id, "ui_n1");
    EXPECT_EQ(second[0].nodeIds[0].kind, "step");
}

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
    EXPECT_EQ(messages(runCheck(pass, chainOf({"n0"}, {{"", "n0", EdgeKind::Next}}))),
              (std::vector<std::string>{"302 Edge in chain 'X' has invalid source node ''",
                                        "302 Edge in chain 'X' has empty source node ID"}));
    EXPECT_EQ(messages(runCheck(pass, chainOf({"n0", "n1"},
                                              {{"n0", "n1", EdgeKind::Then},
                                               {"n0", "n1", EdgeKind::Then},
                                               {"n0", "n1", EdgeKind::Then},
                                               {"n0", "n1", EdgeKind::Else}}))),
              (std::vector<std::string>{"302 Duplicate edge in chain 'X': n0 -> n1 (Then)",
                                        "302 Duplicate edge in chain 'X': n0 -> n1 (Then)"}));
    EXPECT_EQ(messages(runCheck(pass, chainOf({"n0"}, {{"n0", "zz", EdgeKind::Next}, {"n0", "zz", EdgeKind::Next}},
                                              "bad"))),
              (std::vector<std::string>{"303 Chain 'X' entry node 'bad' does not exist in node list",
                                        "302 Edge in chain 'X' has invalid target node 'zz'",
                                        "302 Edge in chain 'X' has invalid target node 'zz'",
                                        "302 Duplicate edge in chain 'X': n0 -> zz (Next)"}));
}

TEST(RangePass, ParameterLimits) {
    struct Row {
        const char* param;
        const char* value;
        const char* expected;  // message tail after "Parameter '<p>' in block 'b' node 'n0'", or "" for none
    };
    const Row rows[] = {
        {"count", "0", " value 0 is below minimum 1"},
        {"count", "11", " value 11 exceeds maximum 10"},
        {"count", "12abc", " value 12 exceeds maximum 10"},
        {"count", "$x", ""},
        {"count", "abc", ""},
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
        chain.nodes[0].params[row.param] = row.value;
        cfg::Graph graph;
        graph.consts["K"] = cfg::ConstDef{"K", "string", "abcdef", std::nullopt, 0};
        graph.chains.push_back(chain);
        RangePass pass;
        const auto found = pass.validate(graph, testSchema(), SymbolTable{});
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

}  // namespace
}  // namespace stvcc::adapters::validators
