// Tests of the flow-graph writer: node ids, declarations, chain shapes, and what it reports or refuses.
#include <gtest/gtest.h>

#include "stvcc/UiNodeId.h"
#include "stvcc/adapters/editor/ConfigJson.h"
#include "stvcc/adapters/editor/FlattenCtx.h"
#include "tests/stvcc/adapters/editor/DeclarationTexts.h"
#include "tests/stvcc/adapters/editor/DocumentMatchers.h"
#include "tests/stvcc/adapters/editor/FlowGraphTestSupport.h"

namespace stvcc::adapters::editor {
namespace {

using namespace testing;
using Json = nlohmann::json;
using Steps = std::vector<ast::Step>;

// Writes with a converter made for this call, by default over the built-in schema with its
// catalogue. A refused program shows as an empty graphJson with the reason in the diagnostics, so
// callers that parse the text directly rely on the program being writable.
ToFlowGraphResult write(const ast::Program& program, const schema::Schema& schema = flowSchema()) {
    return FlowGraphConverter(schema).toFlowGraph(program);
}

// Expects a conversion without diagnostics and gives the document in flowShape's one-line
// notation. The message after the expectation is built only when it fails, so front() is not
// called on an empty list. An empty document becomes a fixed text, because flowShape would throw
// when parsing it and end the test before the remaining rows.
std::string shapeOf(const ast::Program& program) {
    const ToFlowGraphResult result = write(program);
    EXPECT_TRUE(result.diagnostics.empty()) << result.diagnostics.front().message;
    return result.graphJson.empty() ? std::string("(no document)") : flowShape(result.graphJson);
}

// A step that reaches the document as a node under the given id, without coordinates. Because the
// id is explicit, shapes can name it directly instead of by a generated id.
ast::Step act(std::string id) { return placed(makeStep("save_point"), std::move(id)); }

// A label that closes a scope. At the end of a chain it differs from a plain label: the plain one
// becomes an "@end" node with edges in, while this one yields no node and the edges towards it are
// left out.
ast::Step regionEnd(std::string label) {
    ast::Step step = labelOnly(std::move(label));
    step.regionEnd = true;
    return step;
}

// Gives a working step a jump of its own, unlike jumpTo, whose step is a bare nop. The step stays
// a node and its edge leads to the label: with A jumping to L, and L standing before C, the edge
// is A>C and not A>B.
ast::Step withGoto(ast::Step step, std::string label) {
    step.fields.gotoTarget = std::move(label);
    return step;
}

// Puts the label on the step itself instead of on a separate label step before it. On a jump this
// matters: an unlabelled jump dissolves into an edge to its target, while a labelled one that
// opens a branch needs a node that other jumps can enter.
ast::Step withLabel(ast::Step step, std::string label) {
    step.fields.label = std::move(label);
    return step;
}

// The expected values are literals. Other tests compute their expected ids with makeUiNodeId and
// would follow a change in the hash, or in how page, chain and key are combined, without failing;
// this one would not.
TEST(FlowGraphNodeIds, HashAndIdsOfTheKnownTexts) {
    EXPECT_EQ(uiNodeHash64(""), 0x9ae16a3b2f90404fULL);
    EXPECT_EQ(uiNodeHash64("abc"), 0x3a912f483a4ece31ULL);
    struct Row {
        const char* page;
        const char* chain;
        // The key is a step's path within its chain: "0t1e2" is step 2 in the else branch of step
        // 1 in the then branch of step 0. "trigger" and "end" are keys without an index, and "#1"
        // is appended when the id of the plain key is already taken.
        const char* key;
        const char* id;
    };
    // Every length class of the hash, up to a text of 66 bytes.
    const Row rows[] = {
        {"", "main", "0", "8a901399"},
        {"", "main", "trigger", "c4e7fbfd"},
        {"", "main", "end", "8c157123"},
        {"", "main", "0#1", "121f5103"},
        {"Page 1", "Chain 1", "1t0", "c7c5f7d8"},
        {"Main page", "Startup chain", "0t1e2", "995625bd"},
        {"Main page", "Startup chain named for testing", "3t0", "715dc19e"},
        {"Main page", "Startup chain with a rather long descriptive name", "12t3e0", "4a41c2bc"},
    };
    for (const Row& row : rows) EXPECT_EQ(makeUiNodeId(row.page, row.chain, row.key), row.id) << row.key;
}

// The set of used ids starts with the id of key "0" in chain "main", so the first allocation finds
// its candidate taken and moves on to "0#1", whose id the table above pins as 121f5103.
TEST(FlowGraphNodeIds, AllocationAvoidsUsedIdsAndRepeatsPerKey) {
    std::vector<FlowNode> nodes;
    std::vector<FlowEdge> edges;
    std::unordered_set<std::string> usedIds{"8a901399"};
    const std::unordered_set<const void*> reassigned;
    std::vector<Diagnostic> diagnostics;
    FlattenCtx ctx("", "main", 0, nodes, edges, flowSchema(), usedIds, reassigned, diagnostics);
    EXPECT_EQ(ctx.allocateNodeId("0"), "121f5103");
    // The context remembers what it gave for a key. Without that, the second request would find
    // its own earlier id in usedIds and move on to another suffix, and edges could name a node
    // that does not exist.
    EXPECT_EQ(ctx.allocateNodeId("0"), "121f5103");
    EXPECT_EQ(ctx.allocateNodeId("trigger"), "c4e7fbfd");
    // The seeded id and the two allocated ones; the repeated request for "0" added nothing.
    EXPECT_EQ(usedIds.size(), 3u);
    // Ids are unique across the document: another chain with the same names moves on to "#1".
    FlattenCtx twin("", "main", 1, nodes, edges, flowSchema(), usedIds, reassigned, diagnostics);
    // The memory of keys belongs to one context, while usedIds is shared. The twin therefore
    // doesn't get the first chain's id back, but sees it as taken.
    EXPECT_EQ(twin.allocateNodeId("trigger"), makeUiNodeId("", "main", "trigger#1"));
}

// Compared as text, so the order of the members and the absence of white space are fixed too. An
// empty page list, node list and edge list are still written, whereas the sections for variables,
// constants, scripts and configuration are left out when there is nothing in them.
TEST(FlowGraphWriter, ProgramWithoutPagesIsMetaAlone) {
    ast::Program program;
    program.name = "empty";
    program.version = 3;
    const ToFlowGraphResult result = write(program);
    EXPECT_TRUE(result.diagnostics.empty());
    EXPECT_EQ(result.graphJson, R"({"edges":[],"meta":{"name":"empty","pages":[],"version":3},"nodes":[]})");
}

// Declared in byte order of their names, the scripts need no "declarationOrder", and one that is
// only a file is written as its path.
TEST(FlowGraphWriter, FileOnlyScriptInNameOrderIsItsPath) {
    ast::Program program;
    program.name = "s";
    program.scripts.push_back({"a", "", std::string("a.p"), std::nullopt, std::nullopt});
    // This script has code besides its path, which a bare path could not carry, so it takes the
    // object form.
    program.scripts.push_back({"b", "x", std::string("b.p"), std::nullopt, std::nullopt});
    EXPECT_EQ(write(program).graphJson, R"({"edges":[],"meta":{"name":"s","pages":[],)"
                                        R"("scripts":{"a":"a.p","b":{"code":"x","filePath":"b.p"}},"version":0},"nodes":[]})");
}

// Covers the declarations, the trigger and the step values in one document. Floats appear widened
// to double, so 0.1f is written as 0.10000000149011612 and narrows back to the same float. The
// variables are declared as count, level, title, handler, which is not the order of their names,
// so each carries its declarationOrder; the constants are in name order and carry none.
TEST(FlowGraphWriter, DeclarationsHintsPlacementsAndValues) {
    const ToFlowGraphResult result = write(declarationsProgram());
    ASSERT_TRUE(result.diagnostics.empty());
    auto document = Json::parse(result.graphJson);
    // The configuration section is writeConfig's, unchanged.
    EXPECT_EQ(document["meta"]["config"].dump(), configText(fullConfig()));
    // The section has just been compared on its own, so it is taken out and the expected document
    // below need not repeat it.
    document["meta"].erase("config");
    expectDocument(document.dump(), R"({
      "edges": [{"source": "trigger-boot", "target": "step-send"}, {"source": "step-send", "target": "@id:1"}],
      "meta": {
        "const": {"LIMIT": {"type": "int", "value": 100},
                  "LISTED": {"type": "string", "value": "LISTED"},
                  "ODD": {"sourceName": "odd", "type": "string", "value": "ODD"}},
        "name": "declarations",
        "pages": [{"chains": [{"name": "boot", "triggerEvent": "incoming_command"}], "name": "Setup"}],
        "pawnIncludes": ["tessar", "string"],
        "scripts": {"lib": {"code": "", "declarationOrder": 1, "filePath": "scripts/lib.p", "sourceName": "Lib"},
                    "main": {"code": "main() {}\n", "declarationOrder": 0}},
        "vars": {"count": {"declarationOrder": 0, "init": 3, "type": "int"},
                 "handler": {"declarationOrder": 3, "type": "script"},
                 "level": {"declarationOrder": 1, "init": 0.10000000149011612, "type": "float"},
                 "title": {"declarationOrder": 2, "init": "Ω", "sourceName": "Title", "type": "string"}},
        "version": 7},
      "nodes": [
        {"data": {"blockName": "trigger", "chainName": "boot", "event": "incoming_command", "pageIndex": 0,
                  "params": {"command": "GO", "gain": 2.700000047683716, "limit": "LIMIT", "mode": "MODE"},
                  "referenceHints": {"limit": {"kind": 1, "name": "LIMIT"}}},
         "id": "trigger-boot", "position": {"x": 120.0, "y": -40.5}, "type": "triggerNode"},
        {"data": {"blockName": "send_answer", "chainName": "boot", "pageIndex": 0,
                  "blockValue": {"args": ["count", "LISTED"], "message": "ok", "text": "MODE"}},
         "id": "step-send", "position": {"x": 0, "y": 0}, "type": "stepNode"},
        {"data": {"blockName": "setled", "chainName": "boot", "pageIndex": 0,
                  "blockValue": {"pattern": [1, 0.5, "on", "count"], "who": "MODE"},
                  "referenceHints": {"who": {"kind": 0, "name": "MODE"}}},
         "id": "@id:1", "position": {"x": 0, "y": 0}, "type": "stepNode"}]})",
                   "Setup", "boot");
    // Placements with both coordinates are written as floating-point numbers, also when integral.
    EXPECT_NE(result.graphJson.find(R"("position":{"x":120.0,"y":-40.5})"), std::string::npos);
}

// A JSON object here lists its members by name, which loses the order of declaration. The number
// is needed just where the two orders differ, and the cases below go from one state to the other.
TEST(FlowGraphWriter, DeclarationOrderOnlyWhenNamesAreOutOfOrder) {
    const auto metaOf = [](const ast::Program& program) {
        return Json::parse(write(program).graphJson)["meta"];
    };
    // Declared as b, a but listed as a, b: both variables get their position, b 0 and a 1. The
    // single script cannot be out of order and stays a bare path.
    ast::Program program;
    program.vars.push_back({"b", ast::VarType::Int, std::nullopt, std::nullopt, std::nullopt});
    program.vars.push_back({"a", ast::VarType::Int, std::nullopt, std::nullopt, std::nullopt});
    program.scripts.push_back({"only", "", std::string("scripts/only.p"), std::nullopt, std::nullopt});
    Json meta = metaOf(program);
    EXPECT_EQ(meta["vars"], Json::parse(R"({"a": {"declarationOrder": 1, "type": "int"},
                                             "b": {"declarationOrder": 0, "type": "int"}})"));
    EXPECT_EQ(meta["scripts"], Json::parse(R"({"only": "scripts/only.p"})"));

    // Now the variables are declared as a, b, in name order, so their numbers disappear.
    std::swap(program.vars[0], program.vars[1]);
    // With "zeta" declared before "only" the scripts are out of name order. "only" is still just a
    // file, but a bare path has no room for the number, so it changes to the object form with
    // position 1.
    program.scripts.insert(program.scripts.begin(), {"zeta", "main() {}", std::nullopt, std::nullopt, std::nullopt});
    meta = metaOf(program);
    EXPECT_EQ(meta["vars"], Json::parse(R"({"a": {"type": "int"}, "b": {"type": "int"}})"));
    EXPECT_EQ(meta["scripts"], Json::parse(R"({"only": {"declarationOrder": 1, "filePath": "scripts/only.p"},
                                                "zeta": {"code": "main() {}", "declarationOrder": 0}})"));

    // A constant written as a literal has no member, and no hint names it.
    ast::Program literal = chainProgram({placed(makeStep("diag", {{"message", constant("HELLO")}}), "D")});
    // The constant's value equals its name, so the text HELLO in the step reads the same whether
    // it is taken as the reference or as the value.
    literal.consts.push_back({"HELLO", ast::VarType::String, std::string("HELLO"), std::nullopt, std::nullopt});
    const std::string text = write(literal).graphJson;
    EXPECT_FALSE(Json::parse(text)["meta"].contains("const"));
    EXPECT_EQ(text.find("referenceHints"), std::string::npos);
}

// Each row is one chain and its whole shape. Since shapeOf also expects no diagnostics, a row
// shows too that the chain is written without a warning.
TEST(FlowGraphWriter, ChainShapes) {
    struct Row {
        const char* name;
        ast::Program program;
        // Nodes and edges stand in the order of the document, so a change of order alone fails a
        // row. Steps that no edge enters are written as well, like X after a jump. "@end" is the
        // generated end of the chain, "@0tend" that of the then branch of step 0.
        const char* shape;
    };
    // Labels are resolved to the node that finally receives the edge. In the alias row, A jumps to
    // L, L stands before a jump to M, and M stands before B, so the edge is A>B and neither label
    // leaves a node. With two labels in a row, L2 stands for B, while L1 becomes a nop node
    // between A and B. In the labelled-jump row, H sits on step 0 of the then branch of step 0,
    // hence "@0t0"; its own edge goes to C, where M leads, and B's jump to H enters it.
    const Row rows[] = {
        {"steps follow the trigger", chainProgram({act("A"), act("B")}), "T:trigger A:save_point B:save_point | T>A A>B"},
        {"no trigger: the first node has no edge in", chainProgram({act("A"), act("B")}, ""),
         "A:save_point B:save_point | A>B"},
        {"if without else joins after it",
         chainProgram({conditional("I", Steps{act("C")}, std::nullopt), act("B")}),
         "T:trigger I:if? C:save_point B:save_point | T>I I>C:then C>B I>B:else"},
        {"empty branches lead to the join",
         chainProgram({conditional("I", Steps{}, Steps{}), act("B")}),
         "T:trigger I:if? B:save_point | T>I I>B:then I>B:else"},
        {"a branch given as a label",
         chainProgram({conditional("I", ast::Branch{std::string("L")}, std::nullopt), act("B"), labelOnly("L"), act("C")}),
         "T:trigger I:if? B:save_point C:save_point | T>I I>C:then I>B:else B>C"},
        {"a label stands for the step after it",
         chainProgram({act("A"), jumpTo("L"), act("X"), labelOnly("L"), act("B")}),
         "T:trigger A:save_point X:save_point B:save_point | T>A A>B X>B"},
        {"of two labels before a step the first gets a node",
         chainProgram({act("A"), labelOnly("L1"), labelOnly("L2"), act("B")}),
         "T:trigger A:save_point @synth_L1:nop B:save_point | T>A A>@synth_L1 @synth_L1>B"},
        {"a label before a goto is an alias of its target",
         chainProgram({act("A"), jumpTo("L"), labelOnly("L"), jumpTo("M"), labelOnly("M"), act("B")}),
         "T:trigger A:save_point B:save_point | T>A A>B"},
        {"a label at the end is an end node",
         chainProgram({conditional("I", ast::Branch{std::string("L")}, std::nullopt), act("B"), labelOnly("L")}),
         "T:trigger I:if? B:save_point @end:nop! | T>I I>@end:then I>B:else B>@end"},
        {"a label at the end of a branch leads on to the join",
         chainProgram({conditional("I", Steps{act("A"), labelOnly("L")}, std::nullopt), act("C")}),
         "T:trigger I:if? A:save_point @0tend:nop C:save_point | T>I I>A:then A>@0tend @0tend>C I>C:else"},
        {"a scope's end at the end of the chain has no node and no edges in",
         chainProgram({conditional("I", ast::Branch{std::string("R")}, std::nullopt), act("B"), regionEnd("R")}),
         "T:trigger I:if? B:save_point | T>I I>B:else"},
        {"a finish outside the schema ends the flow",
         chainProgram({placed(makeStep("finish"), "F"), act("B")}), "T:trigger F:finish! B:save_point | T>F"},
        {"a plain nop writes nothing", chainProgram({act("A"), placed(makeStep("nop"), "N"), act("B")}),
         "T:trigger A:save_point B:save_point | T>A A>B"},
        {"a step's own goto replaces its successor",
         chainProgram({withGoto(act("A"), "L"), act("B"), labelOnly("L"), act("C")}),
         "T:trigger A:save_point B:save_point C:save_point | T>A A>C B>C"},
        {"a return is an end node", chainProgram({placed(makeStep("return"), "R"), act("B")}),
         "T:trigger R:return! B:save_point | T>R"},
        {"a branch that opens with a jump leads to the jump's target",
         chainProgram({conditional("I", Steps{jumpTo("L")}, std::nullopt), act("B"), labelOnly("L"), act("C")}),
         "T:trigger I:if? B:save_point C:save_point | T>I I>C:then I>B:else B>C"},
        {"a labelled jump that opens a branch is a node that the branch and other jumps enter",
         chainProgram({conditional("I", Steps{withLabel(jumpTo("M"), "H")}, std::nullopt), act("B"), jumpTo("H"),
                       labelOnly("M"), act("C")}),
         "T:trigger I:if? @0t0:nop B:save_point C:save_point | T>I I>@0t0:then @0t0>C I>B:else B>@0t0"},
        {"steps after the jump that opens a branch are written and lead on to the join",
         chainProgram({conditional("I", Steps{jumpTo("M"), withLabel(act("A"), "K")}, std::nullopt), act("B"),
                       jumpTo("K"), labelOnly("M"), act("C")}),
         "T:trigger I:if? A:save_point B:save_point C:save_point | T>I I>C:then A>B I>B:else B>A"},
    };
    // A row that differs doesn't stop the loop, and its name tells which one it was.
    for (const Row& row : rows) EXPECT_EQ(shapeOf(row.program), row.shape) << row.name;
}

TEST(FlowGraphWriter, LabelNodesSitAtTheOriginWithoutBlockValue) {
    const auto document =
        Json::parse(write(chainProgram({act("A"), labelOnly("L1"), labelOnly("L2"), act("B")})).graphJson);
    // The nodes are the trigger, A, the node for L1 and B, so index 2 is the generated one. It has
    // no placement of its own, and its data holds no blockValue member.
    EXPECT_EQ(document["nodes"][2], Json::parse(R"({"data": {"blockName": "nop", "chainName": "c", "pageIndex": 0},
        "id": ")" + makeUiNodeId("", "c", "synth_L1") + R"(", "position": {"x": 0, "y": 0}, "type": "stepNode"})"));
    ast::Program positioned = chainProgram({act("A"), act("B")});
    positioned.pages[0].chains[0].steps[0].ui = ast::UiMetadata{"step-a", 10.0, 20.0};
    // With just one coordinate the placement is not used at all: the 10.0 is dropped and the node
    // is written at the origin.
    positioned.pages[0].chains[0].steps[1].ui = ast::UiMetadata{"step-b", 10.0, std::nullopt};
    // Searched as text because parsed JSON numbers compare by value: 10 and 10.0 would be equal,
    // and the difference between a placed node and the integer origin would not show.
    const std::string text = write(positioned).graphJson;
    EXPECT_NE(text.find(R"("id":"step-a","position":{"x":10.0,"y":20.0})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("id":"step-b","position":{"x":0,"y":0})"), std::string::npos) << text;
}

// A label that leads nowhere is an error, not a warning, and the result has no document, not even
// for the chains that are in order.
TEST(FlowGraphWriter, UnresolvableLabelsStopTheWholeConversion) {
    struct Row {
        const char* name;
        Steps steps;
        // Empty for a chain without trigger, as chainProgram then sets no trigger node.
        std::string event;
        const char* message;
    };
    const Row rows[] = {
        {"aliases in a circle", {labelOnly("L1"), jumpTo("L2"), labelOnly("L2"), jumpTo("L1")}, "device_start",
         "Cannot resolve routing label 'L1'"},
        {"a goto to a missing label", {act("A"), jumpTo("X")}, "device_start", "Unknown control-flow label 'X'"},
        {"a branch to a missing label", {conditional("I", ast::Branch{std::string("X")}, std::nullopt)}, "device_start",
         "Unknown control-flow label 'X'"},
        // No node leads to it, but the label is missing all the same.
        {"the first step of a chain without trigger jumps to a missing label", {jumpTo("X"), act("A")}, "",
         "Unknown control-flow label 'X'"},
    };
    for (const Row& row : rows) {
        // A valid chain comes first, so an empty document shows that one bad chain is enough to
        // withhold the other. The row's chain is built as a program of its own and moved over
        // under another name.
        ast::Program program = chainProgram({act("fine")});
        program.pages[0].chains.push_back(chainProgram(row.steps, row.event).pages[0].chains[0]);
        program.pages[0].chains[1].name = "broken";
        const ToFlowGraphResult result = write(program);
        EXPECT_TRUE(result.graphJson.empty()) << row.name;
        // Must stop the test on failure, since the checks below index the first diagnostic. The
        // count also shows that the good chain adds nothing.
        ASSERT_EQ(result.diagnostics.size(), 1u) << row.name;
        EXPECT_EQ(result.diagnostics[0].message, row.message) << row.name;
        EXPECT_EQ(result.diagnostics[0].severity, Severity::Error);
        EXPECT_EQ(codeNumber(result.diagnostics[0].code), FLOW_LABEL_CODE);
        EXPECT_EQ(result.diagnostics[0].category, DiagnosticCategory::Editor);
    }
    // The fixture's jumps to labels it lacks stop it too.
    EXPECT_EQ(write(labelsProgram()).diagnostics.at(0).message, "Unknown control-flow label 'Y'");
}

// A jump that starts a chain without trigger has no node to leave from: the document cannot show
// it, and says so.
TEST(FlowGraphWriter, JumpStartingAChainWithoutTriggerIsReported) {
    // L exists and stands for B, so unlike a missing label this still gives a document, with a
    // warning. The nodes are A and B with the edge A>B; the jump from the start to B is absent,
    // and A looks like the first step.
    const ToFlowGraphResult result = write(chainProgram({jumpTo("L"), act("A"), labelOnly("L"), act("B")}, ""));
    EXPECT_EQ(flowShape(result.graphJson), "A:save_point B:save_point | A>B");
    ASSERT_EQ(result.diagnostics.size(), 1u);
    EXPECT_EQ(result.diagnostics[0].severity, Severity::Warning);
    EXPECT_EQ(codeNumber(result.diagnostics[0].code), UNSHOWN_JUMP_CODE);
    EXPECT_EQ(result.diagnostics[0].message,
              "Chain 'c' has no trigger and starts with a jump to 'L'; the flow graph cannot show that jump");
    // A jump nothing reaches later in a chain is dead and passes quietly.
    EXPECT_TRUE(write(chainProgram({act("A"), jumpTo("L"), jumpTo("L"), labelOnly("L"), act("B")})).diagnostics.empty());
}

// Empty and repeated explicit ids would make edges ambiguous: the first node keeps an id, every
// later one (and every empty one) gets a generated id.
TEST(FlowGraphWriter, EveryNodeGetsAnIdOfItsOwn) {
    // Four steps after the trigger "T". The first "dup" keeps its id; the second repeats it, the
    // third is empty and the fourth collides with the trigger, so they get ids made from their
    // indices 1, 2 and 3.
    ast::Program program = chainProgram({act("dup"), act("dup"), act(""), act("T")});
    // A copy, so its step ids are all empty or already used by the first chain, and its trigger is
    // given "dup", which is used as well. The whole second chain ends up with generated ids.
    ast::Chain second = program.pages[0].chains[0];
    second.name = "d";
    second.trigger.ui->id = "dup";
    program.pages[0].chains.push_back(second);
    const ToFlowGraphResult result = write(program);
    ASSERT_TRUE(result.diagnostics.empty());
    // flowShape turns generated ids into "@" names for chain "c" alone, so those of chain "d"
    // appear in the shape as they are and have to be computed here.
    const auto d = [](const char* key) { return makeUiNodeId("", "d", key); };
    EXPECT_EQ(flowShape(result.graphJson),
              "T:trigger dup:save_point @1:save_point @2:save_point @3:save_point " + d("trigger") + ":trigger " +
                  d("0") + ":save_point " + d("1") + ":save_point " + d("2") + ":save_point " + d("3") +
                  ":save_point | T>dup dup>@1 @1>@2 @2>@3 " + d("trigger") + ">" + d("0") + " " + d("0") + ">" +
                  d("1") + " " + d("1") + ">" + d("2") + " " + d("2") + ">" + d("3"));
    const auto document = Json::parse(result.graphJson);
    std::set<std::string> ids;
    // insert reports false in its second member when the id was there before, so a repeated id
    // fails at its node.
    for (const auto& node : document["nodes"]) EXPECT_TRUE(ids.insert(node["id"].get<std::string>()).second) << node;
    // Two chains of one trigger and four steps each.
    EXPECT_EQ(ids.size(), 10u);

    // The reader follows edges by node id. Getting four steps back in each chain shows that no
    // edge was drawn to a node of the same name elsewhere.
    const FromFlowGraphResult back = FlowGraphConverter(flowSchema()).fromFlowGraph(result.graphJson);
    EXPECT_TRUE(back.ok);
    EXPECT_TRUE(back.diagnostics.empty());
    EXPECT_EQ(back.program.pages[0].chains[0].steps.size(), 4u);
    EXPECT_EQ(back.program.pages[0].chains[1].steps.size(), 4u);
}

// An integral float comes back a float wherever the field takes floats; only a field that takes
// none gives it back as an integer, and the writer says so.
TEST(FlowGraphWriter, IntegralFloatsInFieldsWithoutFloatsAreReported) {
    // Three cases: 2.0 in a field that takes floats, 3.0 in one that takes none, and 2.5, which
    // has a fraction. Of these, 3.0 alone changes kind on the way back and is reported.
    ast::Program program = chainProgram({placed(makeStep("set", {{"result", global("f")}, {"value", 2.0f}}), "S"),
                                         placed(makeStep("delay", {{"duration", 3.0f}}), "D"),
                                         placed(makeStep("set", {{"result", global("f")}, {"value", 2.5f}}), "H")});
    const ToFlowGraphResult result = write(program);
    ASSERT_EQ(result.diagnostics.size(), 1u);
    EXPECT_EQ(result.diagnostics[0].severity, Severity::Warning);
    EXPECT_EQ(codeNumber(result.diagnostics[0].code), FLOAT_KIND_LOST_CODE);
    EXPECT_EQ(result.diagnostics[0].message,
              "Parameter 'duration' of step 'delay' (node D) in chain 'c' is the float 3.0; "
              "the flow graph gives it back as the integer 3");
    const auto back = FlowGraphConverter(flowSchema()).fromFlowGraph(result.graphJson);
    const auto& steps = back.program.pages[0].chains[0].steps;
    // The kind is compared along with the number: the first step's 2.0 must return as a float,
    // whereas the delay's 3.0 is expected as a 32-bit integer, just as the warning announced.
    EXPECT_EQ(steps[0].params.at("value"), ast::Value(2.0f));
    EXPECT_EQ(steps[1].params.at("duration"), ast::Value(std::int32_t{3}));
    EXPECT_EQ(steps[2].params.at("value"), ast::Value(2.5f));

    // With a schema whose field is a float the value keeps its kind, and nothing is reported.
    schema::Schema floatDelay = flowSchema();
    floatDelay.blocks.at("delay").fields.at("duration").type = "float";
    floatDelay.triggers.at("device_start").fields["level"].type = "float";
    ast::Program floats = chainProgram({placed(makeStep("delay", {{"duration", 3.0f}}), "D")});
    floats.pages[0].chains[0].trigger.params["level"] = 4.0f;
    const ToFlowGraphResult typed = write(floats, floatDelay);
    EXPECT_TRUE(typed.diagnostics.empty());
    // Read with the changed schema too: the type of the field decides whether an integral number
    // becomes a float, so the reader has to know the same types as the writer.
    const auto read = FlowGraphConverter(floatDelay).fromFlowGraph(typed.graphJson);
    EXPECT_EQ(read.program.pages[0].chains[0].steps[0].params.at("duration"), ast::Value(3.0f));
    EXPECT_EQ(read.program.pages[0].chains[0].trigger.params.at("level"), ast::Value(4.0f));
}

// The byte 0xFF cannot occur in UTF-8, so the text cannot be put into JSON. The failure arrives as
// an error diagnostic with an empty document, not as an exception.
TEST(FlowGraphWriter, TextThatIsNotUtf8FailsWithoutADocument) {
    ast::Program program = chainProgram({placed(makeStep("diag", {{"message", std::string("\xff")}}), "D")});
    const ToFlowGraphResult result = write(program);
    EXPECT_TRUE(result.graphJson.empty());
    ASSERT_EQ(result.diagnostics.size(), 1u);
    EXPECT_EQ(result.diagnostics[0].severity, Severity::Error);
    // Searching backwards from position 0 can match just at the start, so this checks the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(result.diagnostics[0].message.rfind("Cannot write FlowGraph JSON: ", 0), 0u);

    // Chains are written as they are done, yet the error is the whole document's: a text of a
    // later chain's edges comes before the nodes of an earlier one, and a label no chain has
    // stops the writing before any text is looked at.
    ast::Program edgeLater = program;
    // The bad id is the target of the trigger's edge and the source of the edge to B, so it occurs
    // among the edges as well as among the nodes.
    edgeLater.pages[0].chains.push_back(
        chainProgram({act("bad \xfe id"), act("B")}).pages[0].chains[0]);
    edgeLater.pages[0].chains[1].name = "later";
    const ToFlowGraphResult edgeFirst = write(edgeLater);
    ASSERT_EQ(edgeFirst.diagnostics.size(), 1u);
    // Members are written in name order, "edges" before "nodes". The 0xFE in the second chain's
    // edges is therefore met before the 0xFF in the first chain's message, and the diagnostic
    // names 0xFE.
    EXPECT_NE(edgeFirst.diagnostics[0].message.find("0xFE"), std::string::npos) << edgeFirst.diagnostics[0].message;
    EXPECT_TRUE(edgeFirst.graphJson.empty());

    // The first chain still holds the 0xFF text, so two errors compete here; the missing label of
    // the second chain is the one reported.
    ast::Program labelLater = program;
    labelLater.pages[0].chains.push_back(chainProgram({act("A"), jumpTo("X")}).pages[0].chains[0]);
    labelLater.pages[0].chains[1].name = "later";
    const ToFlowGraphResult labelFirst = write(labelLater);
    ASSERT_EQ(labelFirst.diagnostics.size(), 1u);
    EXPECT_EQ(labelFirst.diagnostics[0].message, "Unknown control-flow label 'X'");
    EXPECT_EQ(codeNumber(labelFirst.diagnostics[0].code), FLOW_LABEL_CODE);
}

// The converter is shared but the program is built anew for each call. The text must therefore
// depend neither on state left by an earlier conversion nor on where the program's objects lie in
// memory.
TEST(FlowGraphWriter, WritingTwiceGivesTheSameText) {
    const FlowGraphConverter converter(flowSchema());
    EXPECT_EQ(converter.toFlowGraph(declarationsProgram()).graphJson, converter.toFlowGraph(declarationsProgram()).graphJson);
}

}  // namespace
}  // namespace stvcc::adapters::editor
