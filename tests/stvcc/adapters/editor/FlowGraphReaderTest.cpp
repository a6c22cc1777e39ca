// Tests of the flow-graph reader: chains, declarations, values, edges, and each refused document's JSON path.
#include <gtest/gtest.h>

#include "tests/stvcc/adapters/editor/FlowGraphTestSupport.h"

namespace stvcc::adapters::editor {
namespace {

using namespace testing;
using Json = nlohmann::json;

// Each call builds its own converter, so no state passes from one document to the next. Tests that
// need other field types or a catalogue hand in their own schema.
FromFlowGraphResult read(const std::string& text, const schema::Schema& schema = flowSchema()) {
    return FlowGraphConverter(schema).fromFlowGraph(text);
}

// A document of one chain "main" on page "P" from its node and edge arrays.
std::string oneChain(const std::string& nodes, const std::string& edges = "[]", const std::string& chainEntry = "") {
    // The chainEntry text is pasted inside the chain object right after its name, so it must start
    // with a comma, as in `, "triggerEvent": "device_start"`. Nodes and edges must be complete
    // JSON arrays.
    return R"({"meta": {"pages": [{"name": "P", "chains": [{"name": "main")" + chainEntry + R"(}]}]}, "nodes": )" +
           nodes + R"(, "edges": )" + edges + "}";
}

// Extra data members are given without a leading comma, which is added here when there are any.
// Each node built this way belongs to chain "main", the one chain that oneChain declares.
std::string node(const std::string& id, const std::string& type, const std::string& data = "") {
    return R"({"id": ")" + id + R"(", "type": ")" + type + R"(", "data": {"chainName": "main")" +
           (data.empty() ? "" : ", " + data) + "}}";
}

// Joins the node ids in step order, for example "A D B C", so that an order can be compared as one
// string. It dereferences the placement unchecked and so relies on the reader giving each step
// one, even for a node without a position.
std::string stepIds(const ast::Chain& chain) {
    std::string ids;
    for (const auto& step : chain.steps) ids += (ids.empty() ? "" : " ") + step.ui->id;
    return ids;
}

// One line per diagnostic with its number and message. Comparing the whole text also checks how
// many there are and in which order; path and severity are not part of it and need their own
// checks.
std::string messages(const FromFlowGraphResult& result) {
    std::string text;
    for (const auto& d : result.diagnostics) text += std::to_string(codeNumber(d.code)) + " " + d.message + "\n";
    return text;
}

// Without "meta" a document holds no program: an empty object is refused, not an empty program.
TEST(FlowGraphReader, ADocumentWithoutItsMetaIsRefused) {
    // The second document has well-formed nodes and edges, which do not make up for the missing
    // "meta".
    for (const char* text : {"{}", R"({"nodes": [], "edges": []})"}) {
        const FromFlowGraphResult result = read(text);
        EXPECT_FALSE(result.ok) << text;
        EXPECT_EQ(messages(result), "511 Invalid FlowGraph JSON: (root): 'meta' is required\n") << text;
    }
}

TEST(FlowGraphReader, EmptyMetaIsAnEmptyProgramOfVersion2) {
    const FromFlowGraphResult result = read(R"({"meta": {}})");
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.diagnostics.empty());
    EXPECT_EQ(result.program.name, "");
    // An absent version reads as 2, not as the 0 that a default-constructed program carries.
    EXPECT_EQ(result.program.version, 2);
    EXPECT_TRUE(result.program.vars.empty() && result.program.consts.empty() && result.program.scripts.empty());
    EXPECT_TRUE(result.program.pawnIncludes.empty() && result.program.pages.empty());
    EXPECT_FALSE(result.program.config.has_value());
}

TEST(FlowGraphReader, TextThatIsNotOneJsonValueIsOneDiagnostic) {
    // In order: no value at all, a trailing comma, a comment after the value, a second value, and
    // a number too large for a double. The last one is valid JSON grammar but is still refused.
    for (const char* text : {"", "{\"meta\": {},}", "{} // note", "{} {}", "[1e999]"}) {
        const FromFlowGraphResult result = read(text);
        EXPECT_FALSE(result.ok) << text;
        // The size is asserted, not just expected, because the lines below index the first
        // diagnostic.
        ASSERT_EQ(result.diagnostics.size(), 1u) << text;
        EXPECT_EQ(result.diagnostics[0].severity, Severity::Error);
        EXPECT_EQ(codeNumber(result.diagnostics[0].code), 511);
        EXPECT_EQ(result.diagnostics[0].category, DiagnosticCategory::Editor);
        // Just the prefix is compared, since the rest of the message depends on what is wrong with
        // each text.
        EXPECT_EQ(result.diagnostics[0].message.rfind("Invalid FlowGraph JSON: ", 0), 0u) << result.diagnostics[0].message;
        EXPECT_TRUE(result.program.pages.empty());
    }
}

TEST(FlowGraphReader, ChainsComeFromMetaPages) {
    // Nodes without a chain in "pages" are not read.
    EXPECT_TRUE(read(R"({"meta": {}, "nodes": [{"id": "a", "data": {"chainName": "main"}}]})").program.pages.empty());

    // There is no trigger node here, so the event comes from the chain's own entry in "pages".
    const auto withEvent = read(oneChain("[]", "[]", R"(, "triggerEvent": "device_start")"));
    ASSERT_EQ(withEvent.program.pages.size(), 1u);
    const ast::Chain& chain = withEvent.program.pages[0].chains.at(0);
    EXPECT_EQ(chain.name, "main");
    EXPECT_EQ(chain.trigger.event, "device_start");
    EXPECT_TRUE(chain.trigger.params.empty() && chain.steps.empty() && chain.edges.empty());
    // The trigger's placement comes from its node; an event taken from the chain entry has none.
    EXPECT_FALSE(chain.trigger.ui.has_value());

    // The trigger node decides the event, even without one.
    const auto silent = read(oneChain("[" + node("t", "triggerNode") + "]", "[]", R"(, "triggerEvent": "device_start")"));
    // The node carries no event, and the resulting empty string still wins over the "device_start"
    // of the chain entry.
    EXPECT_EQ(silent.program.pages[0].chains[0].trigger.event, "");

    // "pageIndex" picks the page by position.
    const auto paged = read(R"({"meta": {"pages": [{"name": "A", "chains": [{"name": "main"}]},
                                                   {"name": "B", "chains": [{"name": "main"}]}]},
                                 "nodes": [{"id": "s", "data": {"chainName": "main", "pageIndex": 1}}]})");
    // Both pages have a chain called "main", so the name alone does not identify it. Index 1
    // counts from zero and means page "B"; page "A" must stay without steps.
    EXPECT_TRUE(paged.program.pages[0].chains[0].steps.empty());
    EXPECT_EQ(stepIds(paged.program.pages[1].chains[0]), "s");
}

TEST(FlowGraphReader, DeclarationsDefaultsAndOrder) {
    const auto result = read(R"({"meta": {"name": "n", "version": 5,
        "vars": {"b": {"declarationOrder": 1, "type": "float", "init": 1}, "a": {"init": 1.5},
                 "c": {"declarationOrder": 0, "init": true}, "s": {"type": "string"},
                 "B": {"type": "string", "init": [1]}},
        "const": {"F": {"type": "float"}, "K": {"type": "int", "value": "text", "sourceName": "Kay"}},
        "scripts": {"main": "scripts/main.p", "lib": {"code": "main() {}", "filePath": "lib.p"}, "odd": 4},
        "pawnIncludes": ["tessar"]}})");
    ASSERT_TRUE(result.ok) << messages(result);
    const ast::Program& program = result.program;
    EXPECT_EQ(program.name, "n");
    EXPECT_EQ(program.version, 5);
    std::vector<std::string> names;
    for (const auto& var : program.vars) names.push_back(var.name);
    // Numbered ones first by number, the rest in byte order of their names (B before a).
    EXPECT_EQ(names, (std::vector<std::string>{"c", "b", "B", "a", "s"}));
    // This is "c", which declares no type: the boolean becomes the integer 1.
    EXPECT_EQ(program.vars[0].init, ast::Value(std::int32_t{1}));  // true
    // The declared type matters here: "b" is a float variable, so the integer 1 is stored as 1.0f.
    EXPECT_EQ(program.vars[1].init, ast::Value(1.0f));             // 1 for a float variable
    // "B" is a string variable, yet an initial value that can't be used falls back to the integer
    // 0 and not to an empty string.
    EXPECT_EQ(program.vars[2].init, ast::Value(std::int32_t{0}));  // an array
    EXPECT_EQ(program.vars[3].init, ast::Value(1.5f));
    // With no initial value at all, a string variable does start as an empty string.
    EXPECT_EQ(program.vars[4].init, ast::Value(std::string()));
    // The float type does not carry over to the fallback: the stored value is the integer 0, not
    // 0.0f.
    EXPECT_EQ(program.consts.at(0).value, ast::Value(std::int32_t{0}));  // a float constant without value
    // "K" is declared as int, but the text is kept as text; the reader neither converts nor
    // refuses it.
    EXPECT_EQ(program.consts.at(1).value, ast::Value(std::string("text")));
    EXPECT_EQ(program.consts.at(1).sourceName, "Kay");
    ASSERT_EQ(program.scripts.size(), 3u);
    // The "scripts" object lists "main" first, but the scripts come out in order of their names.
    EXPECT_EQ(program.scripts[0].name, "lib");
    EXPECT_EQ(program.scripts[0].filePath, "lib.p");
    EXPECT_EQ(program.scripts[1].name, "main");
    // An entry that is a plain string gives the file path and leaves the code empty; an object may
    // give both.
    EXPECT_EQ(program.scripts[1].filePath, "scripts/main.p");
    EXPECT_EQ(program.scripts[1].code, "");
    // An entry that is neither a string nor an object, here the number 4, still yields a script
    // with its name and nothing else.
    EXPECT_EQ(program.scripts[2].name, "odd");
    EXPECT_FALSE(program.scripts[2].filePath.has_value());
    EXPECT_EQ(program.pawnIncludes, (std::vector<std::string>{"tessar"}));

    // A negative number is a very large one.
    const auto negative = read(R"({"meta": {"vars": {"a": {"declarationOrder": -1}, "b": {"declarationOrder": 3}}}})");
    // Taken as unsigned, -1 exceeds 3, so "a" is sorted after "b" although its number is the
    // smaller one.
    EXPECT_EQ(negative.program.vars[0].name, "b");
}

TEST(FlowGraphReader, ParameterValues) {
    // Covers four shapes: trigger parameters, a block value that is an object, one that is a bare
    // string, and one that is a bare array.
    const auto result = read(oneChain("[" + node("t", "triggerNode", R"("event": "device_start",
            "params": {"n": 2.0, "list": ["a"], "text": "x"})") + "," +
                                      node("s", "stepNode", R"("blockName": "set", "blockValue": {
            "i": 3, "j": 3.0, "low": -2147483648, "high": 2147483648, "half": 0.5, "flag": true,
            "refs": ["a", 2, 2.5], "none": null, "obj": {}})") + "," +
                                      node("v", "stepNode", R"("blockName": "diag", "blockValue": "hello")") + "," +
                                      node("w", "stepNode", R"("blockName": "diag", "blockValue": ["a"])") + "]"));
    ASSERT_TRUE(result.ok) << messages(result);
    const ast::Chain& chain = result.program.pages[0].chains[0];
    // Fields nobody describes keep a number written as a float a float.
    EXPECT_EQ(chain.trigger.params, (ast::ParamMap{{"list", std::int32_t{0}}, {"n", 2.0f}, {"text", std::string("x")}}));
    // An integer that fits 32 bits stays an integer, down to -2147483648; one past the upper
    // limit, 2147483648, turns into a float. The lower limit is written as a subtraction because
    // 2147483648 does not fit a 32-bit int. Numbers in a list become names, 2.5 with six decimals
    // as "2.500000". The members "none" and "obj" are missing here because null and an object
    // yield no parameter.
    const ast::ParamMap expected{
        {"i", std::int32_t{3}},
        {"j", 3.0f},
        {"low", std::int32_t{-2147483647 - 1}},
        {"high", 2147483648.0f},
        {"half", 0.5f},
        {"flag", std::int32_t{1}},
        {"refs", std::vector<ast::Ref>{global("a"), global("2"), global("2.500000")}},
    };
    EXPECT_EQ(chain.steps.at(0).params, expected);
    // A bare string has no field name of its own and is stored under "value".
    EXPECT_EQ(chain.steps.at(1).params, (ast::ParamMap{{"value", std::string("hello")}}));
    // A bare array gives no parameters and no error.
    EXPECT_TRUE(chain.steps.at(2).params.empty());
}

// Lists travel as bare names; each element takes the kind its name has in the program, so that
// a list of constants is not read back as a list of variables.
TEST(FlowGraphReader, ListElementsTakeTheKindOfTheirDeclaration) {
    // "MODBUS_0" is declared nowhere in the document, so the document alone can't explain its
    // kind. That is why this test passes the built-in schema with its catalogue instead of the
    // default one.
    const auto result = read(R"({"meta": {"pages": [{"name": "P", "chains": [{"name": "main"}]}],
        "vars": {"v": {}}, "const": {"K": {"type": "int", "value": 1}}, "scripts": {"S": {"code": ""}}},
        "nodes": [{"id": "t", "type": "triggerNode", "data": {"chainName": "main", "event": "get_parameter"}},
                  {"id": "s", "data": {"chainName": "main", "blockName": "diag",
                   "blockValue": {"args": ["v", "K", "S", "MODBUS_0", "unknown", 3]}}}]})",
                             twc::testing::builtInSchemaWithCatalogue());
    ASSERT_TRUE(result.ok) << messages(result);
    // "v", "K" and "S" take their kinds from the variables, constants and scripts of "meta". A
    // name found nowhere falls back to a global, and so does the number 3, as the name "3".
    EXPECT_EQ(result.program.pages[0].chains[0].steps[0].params.at("args"),
              ast::Value(std::vector<ast::Ref>{global("v"), constant("K"), {ast::RefKind::Script, "S"},
                                               {ast::RefKind::LocalConst, "MODBUS_0"}, global("unknown"), global("3")}));
}

TEST(FlowGraphReader, HintsAndPlacement) {
    // Neither "x" nor "K" is declared, so their kinds can come from nowhere but the hints. The
    // second and third nodes have no type and are read as steps all the same. A single node lacks
    // an id; two of them would clash as duplicates.
    const auto result = read(oneChain("[" + node("s", "stepNode", R"("blockName": "set",
            "blockValue": {"result": "x", "value": "K"},
            "referenceHints": {"result": {"kind": 0, "name": "x"}, "value": {"kind": 1, "name": "K"}})") +
                                      R"(, {"id": "p", "position": {"x": 3, "y": 4.5}, "data": {"chainName": "main"}},
                                           {"position": {"x": 1}, "data": {"chainName": "main"}}])"));
    ASSERT_TRUE(result.ok) << messages(result);
    const ast::Chain& chain = result.program.pages[0].chains[0];
    EXPECT_EQ(chain.steps[0].params.at("result"), ast::Value(global("x")));
    // Hint kind 1 gives a constant, kind 0 a global. Without a hint such a string is plain text.
    EXPECT_EQ(chain.steps[0].params.at("value"), ast::Value(constant("K")));
    EXPECT_EQ(chain.steps[1].ui->x, 3.0);
    EXPECT_EQ(chain.steps[1].ui->y, 4.5);
    // Every step gets a placement, also one without id or position.
    ASSERT_TRUE(chain.steps[2].ui.has_value());
    EXPECT_EQ(chain.steps[2].ui->id, "");
    EXPECT_EQ(chain.steps[2].ui->x, 1.0);
    // The coordinates are independent of each other: a missing y stays unset and is not filled
    // with 0.
    EXPECT_FALSE(chain.steps[2].ui->y.has_value());
    EXPECT_EQ(chain.steps[2].blockName, "");
}

TEST(FlowGraphReader, StepOrderAndEdgeKinds) {
    struct Row {
        const char* name;
        std::string nodes;
        std::string edges;
        const char* order;
    };
    const std::string trigger = node("t", "triggerNode", R"("event": "device_start")");
    // In the first row A's successors B, C and D are queued with the plain one first, giving "A D
    // B C" although D's edge is listed last. In the third row E1 is reached through A but held
    // back until X, which the walk missed, has been placed; it still precedes E2, which was not
    // reached. In the fourth the walk starts at "ghost", an id without a node, and goes on to C.
    // The trigger's second edge is ignored, so A joins B among the leftovers in document order.
    const Row rows[] = {
        {"breadth first: plain successors, then the then and else ones",
         "[" + trigger + "," + node("C", "stepNode") + "," + node("B", "ifNode") + "," + node("A", "stepNode") + "," +
             node("D", "other") + "]",
         R"([{"source": "t", "target": "A"}, {"source": "A", "target": "B", "sourceHandle": "then"},
             {"source": "A", "target": "C", "sourceHandle": "else"}, {"source": "A", "target": "D"}])",
         "A D B C"},
        {"a trigger without edges leaves document order, end nodes last",
         "[" + node("E", "endNode") + "," + trigger + "," + node("B", "stepNode") + "," + node("A", "whatever") + "]",
         "[]", "B A E"},
        {"nodes the walk does not reach follow it, end nodes after them",
         "[" + node("X", "stepNode") + "," + node("E2", "endNode") + "," + trigger + "," + node("E1", "endNode") + "," +
             node("A", "stepNode") + "]",
         R"([{"source": "t", "target": "A"}, {"source": "A", "target": "E1"}])", "A X E1 E2"},
        {"only the trigger's first successor starts the walk; ids without nodes are passed through",
         "[" + trigger + "," + node("B", "stepNode") + "," + node("A", "stepNode") + "," + node("C", "stepNode") + "]",
         R"([{"source": "t", "target": "ghost"}, {"source": "t", "target": "A"}, {"source": "ghost", "target": "C"}])",
         "C B A"},
    };
    for (const Row& row : rows) {
        // Each row's nodes are deliberately listed in another order than the expected one, unless
        // document order is itself the rule for some of them.
        const auto result = read(oneChain(row.nodes, row.edges));
        ASSERT_TRUE(result.ok) << row.name << "\n" << messages(result);
        EXPECT_EQ(stepIds(result.program.pages[0].chains[0]), row.order) << row.name;
    }

    const auto first = read(oneChain(rows[0].nodes, rows[0].edges));
    const auto& edges = first.program.pages[0].chains[0].edges;
    ASSERT_EQ(edges.size(), 4u);
    std::vector<int> kinds;
    for (const auto& edge : edges) kinds.push_back(edge.kind);
    // The kinds are 0 for an edge without a handle, 1 for "then" and 2 for "else". Edges stay in
    // document order: the walk visits D before B, but the plain edge to D is still last here. The
    // trigger's own edge is kept as well.
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(edges[1].source, "A");
    EXPECT_EQ(edges[1].target, "B");
}

TEST(FlowGraphReader, EdgesBelongToEveryChainTheyTouch) {
    // The first edge joins the two chains, the second leaves "a" for an id without a node, and the
    // third touches no node of the document.
    const auto result = read(R"({"meta": {"pages": [{"name": "P", "chains": [{"name": "a"}, {"name": "b"}]}]},
        "nodes": [{"id": "x", "data": {"chainName": "a"}}, {"id": "y", "data": {"chainName": "b"}}],
        "edges": [{"source": "x", "target": "y", "sourceHandle": null}, {"source": "x", "target": "nowhere"},
                  {"source": "q", "target": "r"}]})");
    ASSERT_TRUE(result.ok) << messages(result);
    // One end inside the chain is enough, so the edge to "nowhere" is kept. Chain "b" gets the
    // shared edge alone, and the edge from "q" to "r" ends up in neither.
    EXPECT_EQ(result.program.pages[0].chains[0].edges.size(), 2u);
    ASSERT_EQ(result.program.pages[0].chains[1].edges.size(), 1u);
    // A null handle counts as a missing one and gives a plain edge.
    EXPECT_EQ(result.program.pages[0].chains[1].edges[0].kind, 0);
}

// Two nodes with one id would leave the edges ambiguous and one of them unread: both are kept as
// steps and the document is refused.
TEST(FlowGraphReader, DuplicateIdsAreReportedNotDropped) {
    const std::string trigger = node("t", "triggerNode", R"("event": "device_start")");
    // The two rounds take different paths to the steps: with the edge the walk reaches "A" by its
    // id, without it the steps follow document order. Both must keep both nodes.
    for (const std::string& edges : {std::string(R"([{"source": "t", "target": "A"}])"), std::string("[]")}) {
        const auto result = read(oneChain("[" + trigger + "," + node("A", "stepNode", R"("blockName": "set")") + "," +
                                          node("A", "stepNode", R"("blockName": "delay")") + "]",
                                          edges));
        EXPECT_FALSE(result.ok);
        ASSERT_EQ(result.diagnostics.size(), 1u) << edges;
        EXPECT_EQ(codeNumber(result.diagnostics[0].code), DUPLICATE_NODE_ID_CODE);
        // The later node is named first and is also the one the path points to, so the message
        // leads to the node that repeats the id.
        EXPECT_EQ(result.diagnostics[0].message, "Duplicate node id \"A\": nodes[2] and nodes[1] share it");
        EXPECT_EQ(result.diagnostics[0].path, "nodes[2].id");
        const auto& steps = result.program.pages[0].chains[0].steps;
        // Asserted before the steps are indexed. The edge to "A" names just one id, so a lookup by
        // id alone would yield one step here.
        ASSERT_EQ(steps.size(), 2u) << edges;
        EXPECT_EQ(steps[0].blockName, "set");
        EXPECT_EQ(steps[1].blockName, "delay");
    }
    // Across chains too, and for nodes without id.
    const auto across = read(R"({"meta": {"pages": [{"chains": [{"name": "a"}, {"name": "b"}]}]},
        "nodes": [{"data": {"chainName": "a"}}, {"data": {"chainName": "b"}}]})");
    // A missing id reads as an empty string, so two nodes without id share one. Ids must be unique
    // in the whole document and not just within a chain.
    EXPECT_EQ(messages(across), "510 Duplicate node id \"\": nodes[1] and nodes[0] share it\n");
}

TEST(FlowGraphReader, FloatFieldsKeepIntegralFloats) {
    // This is a copy, so the changed types stay inside this test.
    schema::Schema floats = flowSchema();
    floats.blocks.at("delay").fields.at("duration").type = "float";
    // "phone_2" is not a fixed field; its type comes from the trigger's variadic field, whose type
    // is changed here.
    floats.triggers.at("incoming_sms").variadicField->param.type = "float";
    const auto result = read(oneChain("[" + node("t", "triggerNode", R"("event": "incoming_sms",
                                                    "params": {"phone_2": 2, "other": 2})") + "," +
                                      node("d", "stepNode", R"("blockName": "delay", "blockValue": {"duration": 2, "other": 2})") +
                                      "]"),
                             floats);
    ASSERT_TRUE(result.ok) << messages(result);
    const ast::Chain& chain = result.program.pages[0].chains[0];
    // Both were written as a plain 2. The described "phone_2" becomes 2.0f, while "other", which
    // the schema does not know, stays an integer.
    EXPECT_EQ(chain.trigger.params, (ast::ParamMap{{"other", std::int32_t{2}}, {"phone_2", 2.0f}}));
    EXPECT_EQ(chain.steps[0].params, (ast::ParamMap{{"duration", 2.0f}, {"other", std::int32_t{2}}}));
}

TEST(FlowGraphReader, InlineIntegerCheckKeepsReading) {
    // The second node is there to show that reading goes on after the error in the first.
    const auto result = read(oneChain("[" + node("f", "stepNode", R"("blockName": "init_can",
                                                                     "blockValue": {"allow_send": 1.5})") +
                                      "," + node("g", "stepNode") + "]"));
    // The result is not ok, yet the program is filled in. Callers must look at this flag and not
    // at whether steps are present.
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(result.diagnostics.size(), 1u);
    // This is the number of a value check, unlike the 511 of a document whose JSON has the wrong
    // shape, which ends the reading.
    EXPECT_EQ(codeNumber(result.diagnostics[0].code), 104);
    EXPECT_EQ(result.diagnostics[0].path, "nodes[0].data.blockValue.allow_send");
    const ast::Chain& chain = result.program.pages[0].chains[0];
    ASSERT_EQ(chain.steps.size(), 2u);
    // The fraction is kept as written, neither rounded nor replaced by a default.
    EXPECT_EQ(chain.steps[0].params.at("allow_send"), ast::Value(1.5f));
}

TEST(FlowGraphReader, RefusedConfigurationStopsBeforeThePages) {
    // The script id is a number here, which the configuration does not accept.
    const auto result = read(R"({"meta": {"name": "n", "vars": {"a": {}}, "config": {"scriptId": 1},
                                          "pages": [{"name": "P", "chains": []}]}})");
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(result.diagnostics.size(), 1u);
    // The message starts with the path itself, without the "Invalid FlowGraph JSON: " prefix used
    // for other refusals.
    EXPECT_EQ(result.diagnostics[0].message.rfind("meta.config", 0), 0u);
    EXPECT_EQ(result.program.name, "n");
    // Name and variables are read before the configuration and stay in the result, whereas page
    // "P" is missing. A refused document can thus leave a partly filled program.
    EXPECT_EQ(result.program.vars.size(), 1u);
    EXPECT_TRUE(result.program.pages.empty());
}

// A list parameter holds names and numbers: a list inside it, however deep, a boolean or null is
// refused where it stands instead of being dropped, and without recursing into it.
TEST(FlowGraphReader, ListElementsOtherThanNamesAndNumbersAreRefusedAtTheirPath) {
    // 900 nested arrays; the reader has to refuse the outermost one by its type without following
    // it down.
    const std::string deep = std::string(900, '[') + std::string(900, ']');
    // Each path gives the position of the element at fault. In the list ending in true the index
    // is 2, which shows that the name and the number before it were accepted.
    const std::pair<std::string, std::string> refused[] = {
        {R"(["a", [1]])", "args[1]"}, {R"(["a", {"b": 1}])", "args[1]"}, {"[" + deep + "]", "args[0]"},
        {R"(["a", 2, true])", "args[2]"}, {R"([null, "a"])", "args[0]"}};
    for (const auto& [args, path] : refused) {
        const auto result = read(
            oneChain("[" + node("s", "stepNode", R"("blockName": "diag", "blockValue": {"args": )" + args + "}") + "]"));
        EXPECT_FALSE(result.ok);
        // The whole text is compared, so a second diagnostic would fail the test as well. On
        // failure the list is cut to 40 characters, because the deep one has 1802.
        EXPECT_EQ(messages(result), "511 Invalid FlowGraph JSON: nodes[0].data.blockValue." + path +
                                        ": must be a string or a number\n")
            << args.substr(0, 40);
    }
    // The counterpart: the same block with a name and a number is accepted, so the refusals above
    // are due to the elements and not to the block or its "args".
    const auto flat = read(
        oneChain("[" + node("s", "stepNode", R"("blockName": "diag", "blockValue": {"args": ["a", 2]})") + "]"));
    ASSERT_TRUE(flat.ok) << messages(flat);
    EXPECT_EQ(flat.program.pages[0].chains[0].steps[0].params.at("args"),
              ast::Value(std::vector<ast::Ref>{{ast::RefKind::Global, "a"}, {ast::RefKind::Global, "2"}}));
}

// A value of the wrong JSON type where the reader takes one refuses the document at its path.
TEST(FlowGraphReader, WrongJsonTypesAreRefusedAtTheirPath) {
    // The "where" text is the path and the complaint together, exactly as they follow the common
    // message prefix.
    struct Row {
        std::string document;
        const char* where;
    };
    // The document with "nodes" as an object also lacks "meta", and the complaint is about
    // "nodes": its type is checked before the missing member is reported. The version 4294967297
    // is 2^32 + 1 and would wrap to 1 if it were cut to 32 bits. Id, data, chain name and page
    // index are checked even for nodes that belong to no chain. The rows about block name, event,
    // position and hints use oneChain, which puts the node into a declared chain.
    const Row rows[] = {
        {"[]", "(root): must be an object"},
        {R"({"meta": []})", "meta: must be an object"},
        {R"({"nodes": {}})", "nodes: must be an array"},
        {R"({"meta": {}, "edges": [3]})", "edges[0]: must be an object"},
        {R"({"meta": {}, "edges": [{"source": 1}]})", "edges[0].source: must be a string"},
        {R"({"meta": {"name": 1}})", "meta.name: must be a string"},
        {R"({"meta": {"version": "2"}})", "meta.version: must be a number"},
        {R"({"meta": {"version": 4294967297}})", "meta.version: is outside the 32-bit integer range"},
        {R"({"meta": {"vars": {"a": {"type": 1}}}})", "meta.vars.a.type: must be a string"},
        {R"({"meta": {"vars": {"a": {"declarationOrder": "1"}}}})", "meta.vars.a.declarationOrder: must be a number"},
        {R"({"meta": {"scripts": {"s": {"code": 1}}}})", "meta.scripts.s.code: must be a string"},
        {R"({"meta": {"pawnIncludes": ["a", 1]}})", "meta.pawnIncludes[1]: must be a string"},
        {R"({"meta": {"pages": {}}})", "meta.pages: must be an array"},
        {R"({"meta": {"pages": [{"chains": [{"name": 1}]}]}})", "meta.pages[0].chains[0].name: must be a string"},
        {R"({"meta": {}, "nodes": [{"data": []}]})", "nodes[0].data: must be an object"},
        {R"({"meta": {}, "nodes": [{"data": {"pageIndex": "0"}}]})", "nodes[0].data.pageIndex: must be a number"},
        {R"({"meta": {}, "nodes": [{"data": {"chainName": 1}}]})", "nodes[0].data.chainName: must be a string"},
        {R"({"meta": {}, "nodes": [{"id": 1}]})", "nodes[0].id: must be a string"},
        {oneChain(R"([{"data": {"chainName": "main", "blockName": 1}}])"), "nodes[0].data.blockName: must be a string"},
        {oneChain(R"([{"type": "triggerNode", "data": {"chainName": "main", "event": 1}}])"),
         "nodes[0].data.event: must be a string"},
        {oneChain(R"([{"position": 1, "data": {"chainName": "main"}}])"), "nodes[0].position: must be an object"},
        {oneChain(R"([{"position": {"y": "1"}, "data": {"chainName": "main"}}])"), "nodes[0].position.y: must be a number"},
        {oneChain(R"([{"data": {"chainName": "main", "blockValue": {"a": "x"}, "referenceHints": {"a": {"kind": 9, "name": "x"}}}}])"),
         "nodes[0].data.referenceHints.a.kind: invalid reference hint kind"},
    };
    for (const Row& row : rows) {
        const FromFlowGraphResult result = read(row.document);
        EXPECT_FALSE(result.ok) << row.document;
        // Reading stops at the first wrong type, so there is exactly one diagnostic to compare.
        ASSERT_EQ(result.diagnostics.size(), 1u) << row.document;
        EXPECT_EQ(codeNumber(result.diagnostics[0].code), 511);
        EXPECT_EQ(result.diagnostics[0].message, std::string("Invalid FlowGraph JSON: ") + row.where) << row.document;
    }
}

}  // namespace
}  // namespace stvcc::adapters::editor
