// Tests of the structured editor-graph export: loops, break, continue, kept labels and jumps, flat fallback.
#include <gtest/gtest.h>

#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/adapters/editor/LabelLoops.h"
#include "stvcc/cfg/CfgLowering.h"
#include "tests/stvcc/adapters/editor/DocumentMatchers.h"
#include "tests/stvcc/twc/ParserTestSupport.h"
#include "tests/stvcc/twc/printer/StepBuilders.h"

namespace stvcc::adapters::editor {
namespace {

using twc::testing::addTo;
using twc::testing::block;
using twc::testing::dumpDiagnostics;
using twc::testing::ifStep;
using twc::testing::jumpTo;
using twc::testing::nopLabel;
using Steps = std::vector<ast::Step>;

// Builds a program with a single page named "P". The expectations below rely on that name and on
// the chain names, both when they call the document matcher and when they quote the warning text.
ast::Program programOf(std::vector<std::pair<std::string, Steps>> chains) {
    ast::Program program;
    program.name = "p";
    ast::Page page{"P", {}};
    // The parameter is this function's own copy, so the steps can be moved out of it through the
    // reference.
    for (auto& [name, steps] : chains) {
        ast::Chain chain;
        chain.name = name;
        chain.steps = std::move(steps);
        page.chains.push_back(std::move(chain));
    }
    program.pages.push_back(std::move(page));
    return program;
}

// The exported document, parsed, beside its diagnostics as text. Parsing throws on text that is
// not JSON, which fails the test that asked for it.
struct Written {
    nlohmann::json document;
    std::string diagnostics;

    // Looks at the first page alone; other pages are reached through the document. The lookup is
    // on a const value, where the JSON library needs each key to exist and does not add a missing
    // one.
    const nlohmann::json& chain(std::size_t i = 0) const { return document["program"]["pages"][0]["chains"][i]; }
};

// The converter exists for this one call, so a lowering passed by pointer has to live just as long
// as the call. The default is null, which leaves the converter without a lowering supplied by the
// test.
Written structured(const ast::Program& program, ports::ICfgLoweringWithMappings* lowering = nullptr) {
    const ToEditorGraphResult result = EditorGraphConverter(lowering).toEditorGraph(program, EditorGraphMode::Structured);
    return {nlohmann::json::parse(result.graphJson), dumpDiagnostics(result.diagnostics)};
}

Written structured(Steps steps) { return structured(programOf({{"c", std::move(steps)}})); }

// The writer's own documents read back without repeated ids and without errors.
void expectReadsBackCleanly(const ast::Program& program) {
    // Exports and imports with the same converter and an empty schema. The check covers the
    // success flag and the diagnostics; it does not compare the imported steps with the originals.
    const EditorGraphConverter converter;
    const auto imported = converter.fromEditorGraph(converter.toEditorGraph(program, EditorGraphMode::Structured).graphJson,
                                                    schema::Schema());
    // Both checks are needed: the dumped text also shows warnings, which the flag alone might not
    // reveal.
    EXPECT_TRUE(imported.ok);
    EXPECT_EQ(dumpDiagnostics(imported.diagnostics), "");
}

TEST(StructuredExport, LoopsBreakContinueAndTheEdgesBetweenWrittenElements) {
    // L: if x < 3 { if x == 2 -> L_end; if x == 1 { goto L }; x += 1; goto L }  L_end: set
    Steps steps{ifStep("x", "LT", 3).label("L").then(Steps{ifStep("x", "EQ", 2).then(std::string("L_end")),
                                                           ifStep("x", "EQ", 1).then(Steps{jumpTo("L")}), addTo("x", 1),
                                                           jumpTo("L")}),
                block("set").label("L_end")};
    // Each jump here has a meaning inside the loop, so neither label is expected in the document.
    // The branch to L_end becomes a break, the goto in the nested branch a continue, and the last
    // goto disappears because the end of a while body goes round again anyway.
    const ast::Program program = programOf({{"c", steps}});
    const Written written = structured(program);
    EXPECT_EQ(written.diagnostics, "");
    // The edges join the ids of written elements. The dropped last goto shows up as the edge from
    // the math step back to the loop. The break stands for a branch target and not for a step, so
    // its edge starts at the if, @id:0_then_0, while the continue was a step and has edges of its
    // own.
    testing::expectDocument(written.chain().dump(), R"({"name": "c",
      "steps": [
        {"loop": {"kind": "while", "condition": {"name": "if", "value": {"left": "x", "op": "LT", "right": 3}},
                  "body": [
                    {"block": {"name": "if", "value": {"left": "x", "op": "EQ", "right": 2}},
                     "then": [{"block": {"name": "break"}, "x-ui": {"id": "@id:0_then_0-tb"}}], "x-ui": {"id": "@id:0_then_0"}},
                    {"block": {"name": "if", "value": {"left": "x", "op": "EQ", "right": 1}},
                     "then": [{"block": {"name": "continue"}, "x-ui": {"id": "@id:0_then_1_then_0"}}], "x-ui": {"id": "@id:0_then_1"}},
                    {"block": {"name": "math", "value": {"left": "x", "op": "ADD", "result": "x", "right": 1}},
                     "x-ui": {"id": "@id:0_then_2"}}]},
         "x-ui": {"id": "@id:0"}},
        {"block": {"name": "set"}, "x-ui": {"id": "@id:1"}}],
      "cfgEdges": [
        {"source": "@id:0_then_0", "target": "@id:0_then_1", "kind": "else"},
        {"source": "@id:0_then_1_then_0", "target": "@id:0", "kind": "default"},
        {"source": "@id:0_then_1", "target": "@id:0_then_1_then_0", "kind": "then"},
        {"source": "@id:0_then_1", "target": "@id:0_then_2", "kind": "else"},
        {"source": "@id:0_then_2", "target": "@id:0", "kind": "default"},
        {"source": "@id:0", "target": "@id:0_then_0", "kind": "then"},
        {"source": "@id:0", "target": "@id:1", "kind": "else"},
        {"source": "@id:0_then_0", "target": "@id:1", "kind": "then"}]})",
                           "P", "c");
    expectReadsBackCleanly(program);
}

// Labels and jumps the loop structure does not explain are written, so that none is lost.
TEST(StructuredExport, EveryLabelAndJumpIsKept) {
    // Gives a new loop on each call, so that one row can add an else-branch without changing the
    // loop of the others.
    const auto loopOfL = [] { return ifStep("x", "LT", 3).label("L").then(Steps{addTo("x", 1), jumpTo("L")}); };
    const std::string whileL = R"({"loop": {"kind": "while", "condition": {"name": "if", "value": {"left": "x", "op": "LT", "right": 3}},
        "body": [{"block": {"name": "math", "value": {"left": "x", "op": "ADD", "result": "x", "right": 1}}, "x-ui": {"id": "@id:ID_then_0"}}]},
        "x-ui": {"id": "@id:ID"}})";
    // Fills in the position of the loop's header step: for "1" the loop becomes @id:1 and its body
    // step @id:1_then_0. The search respects case, so the "id" keys and the "@id:" prefix stay as
    // they are.
    auto whileAt = [&](const std::string& id) {
        std::string text = whileL;
        // The search starts again from the front after each replacement and ends when no "ID" is
        // left, so the inserted id must not contain "ID" itself.
        for (std::size_t at; (at = text.find("ID")) != std::string::npos;) text.replace(at, 2, id);
        return text;
    };
    // A label-only step hands its label to the next step. Where that step has a label, is a loop
    // or does not exist, a nop anchor is written instead, with an id taken from the following
    // step's index (@id:1_anchor) or, at the end of a list, without one (@id:anchor). Jumps that
    // become gotos of their own get the suffix -g, or -tg when they come from a then-branch. An
    // endless loop needs the -loop suffix because its element and its first body step both derive
    // from the same step, while a while header is absorbed into the loop element.
    const std::vector<std::tuple<std::string, Steps, std::string>> rows = {
        {"a label-only step's label goes on the next step", {nopLabel("A"), block("set")},
         R"([{"block": {"name": "set"}, "label": "A", "x-ui": {"id": "@id:1"}}])"},
        {"two label-only steps in a row", {nopLabel("A"), nopLabel("B"), block("set")},
         R"([{"block": {"name": "nop"}, "label": "A", "x-ui": {"id": "@id:1_anchor"}},
             {"block": {"name": "set"}, "label": "B", "x-ui": {"id": "@id:2"}}])"},
        {"a label-only step before a step with a label of its own", {nopLabel("A"), block("set").label("C")},
         R"([{"block": {"name": "nop"}, "label": "A", "x-ui": {"id": "@id:1_anchor"}},
             {"block": {"name": "set"}, "label": "C", "x-ui": {"id": "@id:1"}}])"},
        {"label-only steps at the end of lists", {ifStep("x", "LT", 1).then(Steps{block("set"), nopLabel("T")}), nopLabel("Z")},
         R"([{"block": {"name": "if", "value": {"left": "x", "op": "LT", "right": 1}},
              "then": [{"block": {"name": "set"}, "x-ui": {"id": "@id:0_then_0"}},
                       {"block": {"name": "nop"}, "label": "T", "x-ui": {"id": "@id:0_then_anchor"}}],
              "x-ui": {"id": "@id:0"}},
             {"block": {"name": "nop"}, "label": "Z", "x-ui": {"id": "@id:anchor"}}])"},
        {"a step's own jump", {block("set").jump("L"), block("beep"), block("delay").label("L")},
         R"([{"block": {"name": "set"}, "x-ui": {"id": "@id:0"}},
             {"block": {"name": "goto", "value": {"target": "L"}}, "x-ui": {"id": "@id:0-g"}},
             {"block": {"name": "beep"}, "x-ui": {"id": "@id:1"}},
             {"block": {"name": "delay"}, "label": "L", "x-ui": {"id": "@id:2"}}])"},
        {"a labelled goto", {jumpTo("A").label("E"), block("set").label("A")},
         R"([{"block": {"name": "goto", "value": {"target": "A"}}, "label": "E", "x-ui": {"id": "@id:0"}},
             {"block": {"name": "set"}, "label": "A", "x-ui": {"id": "@id:1"}}])"},
        {"a label-only step before a loop", {nopLabel("X"), loopOfL()},
         R"([{"block": {"name": "nop"}, "label": "X", "x-ui": {"id": "@id:1_anchor"}}, )" + whileAt("1") + "]"},
        {"the else-branch of a while header follows the loop", {Steps{loopOfL().otherwise(Steps{block("delay")}), block("set")}},
         "[" + whileAt("0") + R"(, {"block": {"name": "delay"}, "x-ui": {"id": "@id:0_else_0"}},
             {"block": {"name": "set"}, "x-ui": {"id": "@id:1"}}])"},
        {"a jump to a loop's exit from outside it is a goto, and the label stays",
         {ifStep("c", "GT", 0).then(std::string("E")), loopOfL(), block("set").label("E")},
         R"([{"block": {"name": "if", "value": {"left": "c", "op": "GT", "right": 0}},
              "then": [{"block": {"name": "goto", "value": {"target": "E"}}, "x-ui": {"id": "@id:0-tg"}}], "x-ui": {"id": "@id:0"}},
             )" + whileAt("1") + R"(, {"block": {"name": "set"}, "label": "E", "x-ui": {"id": "@id:2"}}])"},
        {"a jump to a loop's head from outside it keeps the label on an anchor",
         {ifStep("c", "GT", 0).then(std::string("L")), loopOfL()},
         R"([{"block": {"name": "if", "value": {"left": "c", "op": "GT", "right": 0}},
              "then": [{"block": {"name": "goto", "value": {"target": "L"}}, "x-ui": {"id": "@id:0-tg"}}], "x-ui": {"id": "@id:0"}},
             {"block": {"name": "nop"}, "label": "L", "x-ui": {"id": "@id:1_head"}}, )" + whileAt("1") + "]"},
        {"an endless loop's element and its first step have ids of their own", {block("delay").label("L").jump("L")},
         R"([{"loop": {"kind": "infinite", "body": [{"block": {"name": "delay"}, "x-ui": {"id": "@id:0"}}]},
              "x-ui": {"id": "@id:0-loop"}}])"},
    };
    for (const auto& [name, steps, expected] : rows) {
        SCOPED_TRACE(name);
        const Written written = structured(steps);
        // Empty diagnostics also show that the chain was not written flat, since that fallback
        // leaves a warning.
        EXPECT_EQ(written.diagnostics, "");
        // Just the steps are compared; the chain's cfgEdges are left to the test above.
        testing::expectDocument(written.chain()["steps"].dump(), expected, "P", "c");
        expectReadsBackCleanly(programOf({{"c", steps}}));
    }
}

TEST(StructuredExport, AChainWhoseStructuredFormWouldChangeItsFlowIsWrittenFlat) {
    // Falling off the end of the loop's branch leaves the loop here, but would go round again
    // once read back as a while loop.
    const Steps steps{ifStep("x", "LT", 3).label("L").then(Steps{addTo("x", 1), ifStep("x", "EQ", 2).then(std::string("L"))})};
    // Starting at x = 0, the steps raise x to 1, find it is not 2 and leave. Read back as a while
    // loop they would go on until x is 3, so the structured form has to be refused.
    const Written written = structured(steps);
    EXPECT_EQ(written.diagnostics,
              "w515 Structured form of chain 'c' on page 'P' would change its control flow; the chain is written flat");
    const auto flat = EditorGraphConverter().toEditorGraph(programOf({{"c", steps}}), EditorGraphMode::Flat);
    // The fallback must give the very steps that flat mode gives, and the chain then has no
    // cfgEdges either.
    EXPECT_EQ(written.chain()["steps"], nlohmann::json::parse(flat.graphJson)["program"]["pages"][0]["chains"][0]["steps"]);
    EXPECT_FALSE(written.chain().contains("cfgEdges"));
}

// A lowering that leaves out the graph of one chain: the others keep their own graphs.
class LoweringWithoutFirstGraph : public ports::ICfgLoweringWithMappings {
public:
    // Runs the real lowering and removes the first chain's graph from the result. The step
    // mappings and explicit jumps are left whole, so they still speak of the removed chain. The
    // program needs at least one chain, because erasing from an empty list is undefined.
    ports::LoweringWithMappingsResult lowerWithMappings(const ast::Program& program) override {
        auto lowered = CfgLowering().lowerWithMappings(program);
        lowered.graph.chains.erase(lowered.graph.chains.begin());
        return lowered;
    }
};

// The three chains differ in shape, so a graph given to the wrong chain shows in the output.
// Pairing by position in the shortened list would give the second chain's graph to the first and
// the third's to the second.
TEST(StructuredExport, ChainsPairWithTheirOwnGraphs) {
    const ast::Program program =
        programOf({{"first", {nopLabel("A"), block("set")}},
                   {"second", {ifStep("x", "LT", 3).label("L").then(Steps{addTo("x", 1), jumpTo("L")})}},
                   {"third", {block("delay").label("M").jump("M")}}});
    LoweringWithoutFirstGraph lowering;
    const Written partial = structured(program, &lowering);
    const Written whole = structured(program);
    // Without a graph the first chain is still written, one element per step: the nop keeps an
    // element of its own, and no edges are expected.
    testing::expectDocument(partial.chain(0).dump(), R"({"name": "first", "steps": [
        {"block": {"name": "nop"}, "x-ui": {"id": "@id:0"}}, {"block": {"name": "set"}, "x-ui": {"id": "@id:1"}}]})",
                            "P", "first");
    EXPECT_EQ(partial.chain(1), whole.chain(1));
    EXPECT_EQ(partial.chain(2), whole.chain(2));
    // Makes sure that the comparison before it was between chains that do have edges, and not
    // between two that both lost them.
    EXPECT_TRUE(whole.chain(2).contains("cfgEdges"));
}

// The comparisons are exact, so they also demand what is absent: the quiet chain has no trigger
// member and no cfgEdges, while the empty lists of steps and chains are still written.
TEST(StructuredExport, AChainWithoutTriggerOrStepsAndAPageWithoutChains) {
    ast::Program program = programOf({{"quiet", {}}});
    program.pages.push_back({"Empty", {}});
    const Written written = structured(program);
    EXPECT_EQ(written.document["program"]["pages"][0]["chains"][0], nlohmann::json::parse(R"({"name": "quiet", "steps": []})"));
    EXPECT_EQ(written.document["program"]["pages"][1], nlohmann::json::parse(R"({"name": "Empty", "chains": []})"));
}

// if c -> B;  _loop_1: set;  B: if d -> _loop_1_end;  goto _loop_1;  _loop_1_end: return
// The loop has two entries, so the loop analysis finds none; its "_loop_" label reveals it.
Steps irreducibleLabelLoop() {
    // By position the steps are 0 if c, 1 set, 2 if d, 3 goto and 4 return. Step 1 is entered by
    // falling through from 0 and step 2 by the jump to B, so step 1 does not dominate the jump
    // back at 3, as the header of a natural loop must.
    return {ifStep("c", "GT", 0).then(std::string("B")), block("set").label("_loop_1"),
            ifStep("d", "GT", 0).label("B").then(std::string("_loop_1_end")), jumpTo("_loop_1"),
            block("return").label("_loop_1_end")};
}

TEST(StructuredExport, LabelLoopsTakeTheJumpBackAsLatchAndTheirEndFromTheirOwnChain) {
    // Both chains use the same labels, so an end label looked up across the whole program could
    // give one chain the other's exit.
    const ast::Program program = programOf({{"a", irreducibleLabelLoop()}, {"b", irreducibleLabelLoop()}});
    const ports::LoweringWithMappingsResult lowered = CfgLowering().lowerWithMappings(program);
    for (std::size_t chain = 0; chain < 2; ++chain) {
        SCOPED_TRACE(chain);
        const cfg::ChainGraph& graph = lowered.graph.chains[chain];
        // The prefix of this chain's node names. The closing underscore matters: without it, chain
        // 1 would also match the nodes of a chain 10.
        const std::string node = "node_0_" + std::to_string(chain) + "_";
        std::vector<cfg::ExplicitJumpEdge> jumps;
        for (const auto& jump : lowered.explicitJumps) {
            // The lowering lists the jumps of all chains together. Searching backwards from
            // position 0 can match nowhere but at the start, so this is a prefix test.
            if (jump.from.rfind(node, 0) == 0) jumps.push_back(jump);
        }
        cfg::StructuralAnalysisResult analysis = cfg::CfgStructuralAnalyzer::analyze(graph, jumps);
        // Shows that the loop examined below comes from its labels and not from the analysis. It
        // stops the test at once, as the checks after it would mean nothing otherwise.
        ASSERT_TRUE(analysis.loops.empty());
        addLabelLoops(graph, lowered.nodeToStep, analysis);
        // Has to be an assertion that stops the test, because taking the front of an empty list is
        // undefined.
        ASSERT_EQ(analysis.loops.size(), 1u);
        const cfg::LoopInfo& loop = analysis.loops.front();
        EXPECT_EQ(loop.header, node + "1");
        // The latch is the goto at step 3, the one that jumps back to _loop_1; the body is the run
        // of steps from the header to it.
        EXPECT_EQ(loop.latches, std::set<std::string>{node + "3"});
        EXPECT_EQ(loop.body, (std::set<std::string>{node + "1", node + "2", node + "3"}));
        EXPECT_EQ(loop.kind, cfg::LoopKind::Infinite);
        // The exit is the step labelled _loop_1_end in the same chain. The branch from step 2 to
        // it leaves the body and is therefore classified as a break.
        EXPECT_EQ(loop.exit, node + "4");
        ASSERT_EQ(loop.edges.size(), 1u);
        EXPECT_EQ(loop.edges[0], (cfg::ClassifiedEdge{node + "2", node + "4", cfg::EdgeKind::Then, 0, cfg::JumpClass::Break}));
        EXPECT_EQ(analysis.loopOfNode.at(node + "2"), 0);
    }
    // Either way, the document reads back to the chain's flow.
    const Written written = structured(program);
    // An empty text means that neither chain fell back to the flat form, which would have been
    // reported with a warning.
    EXPECT_EQ(written.diagnostics, "");
}

}  // namespace
}  // namespace stvcc::adapters::editor
