// Tests of the read-only graph document: a node per trigger and top-level step, next and goto edges, its text.
#include <gtest/gtest.h>

#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "tests/stvcc/adapters/editor/DocumentMatchers.h"
#include "tests/stvcc/adapters/editor/EditorFixturePrograms.h"

namespace stvcc::adapters::editor {
namespace {

using namespace testing;

// The step comes in by value, so a step straight from makeStep can be labelled inside an
// initializer list.
ast::Step labelled(ast::Step step, std::string label) {
    step.fields.label = std::move(label);
    return step;
}

// Without pages the document still has empty node and edge arrays. Comparing raw text also pins
// the member order and the absence of spaces.
TEST(ReadonlyGraph, ProgramWithoutPages) {
    ast::Program program;
    program.name = "none";
    program.version = 2;
    EXPECT_EQ(EditorGraphConverter().buildReadonlyGraph(program),
              R"({"edges":[],"meta":{"programName":"none","programVersion":2},"nodes":[],"version":1})");
}

// Ids count on through the whole document, triggers included: c1 takes n0 to n7, c2 starts at n8,
// and the trigger of c3 is n10. Next edges stay inside one chain, so nothing links n7 to n8.
TEST(ReadonlyGraph, NodesPerTriggerAndTopLevelStepWithNextAndGotoEdges) {
    ast::Program program;
    program.name = "overview";
    program.version = 5;

    ast::Chain first;
    first.name = "c1";
    first.trigger.event = "device_start";
    ast::Step branch = makeStep("if");
    // The nested set step gets no node: the if is n2 and the chain's next step is n3.
    branch.fields.thenBranch = ast::Branch{std::vector<ast::Step>{makeStep("set")}};
    ast::Step jumpAfter = makeStep("nop");
    // A jump held in this field shows neither as a target nor as a goto edge, as n6 and n7 expect;
    // n3 has its target from the label parameter.
    jumpAfter.fields.gotoTarget = "L";
    ast::Step bareGoto = makeStep("goto");
    bareGoto.fields.gotoTarget = "L";
    // Label L stands on the first and the fifth step. The goto edge expected from n3 ends at n5,
    // so the later of the two takes the jump.
    first.steps = {labelled(makeStep("set"), "L"), branch, makeStep("goto", {{"label", std::string("L")}}),
                   makeStep("switch"), labelled(makeStep("end"), "L"), bareGoto, jumpAfter};

    ast::Chain second;
    second.name = "c2";
    // No step of c2 is labelled L, so this goto shows its target but gets no goto edge into c1.
    second.steps = {makeStep("goto", {{"label", std::string("L")}}), makeStep("set")};
    ast::Chain third;
    third.name = "c3";
    third.trigger.event = "panic_button";
    ast::Chain fourth;
    fourth.name = "c4";
    program.pages = {{"P1", {first}}, {"P2", {second, third, fourth}}};

    expectDocument(EditorGraphConverter().buildReadonlyGraph(program), R"({"version": 1,
      "meta": {"programName": "overview", "programVersion": 5},
      "nodes": [
        {"id": "n0", "type": "trigger", "label": "device_start", "chain": "c1"},
        {"id": "n1", "chain": "c1", "index": 0, "type": "action", "label": "set", "labelId": "L"},
        {"id": "n2", "chain": "c1", "index": 1, "type": "condition", "label": "if"},
        {"id": "n3", "chain": "c1", "index": 2, "type": "goto", "label": "goto: L", "target": "L"},
        {"id": "n4", "chain": "c1", "index": 3, "type": "condition", "label": "switch"},
        {"id": "n5", "chain": "c1", "index": 4, "type": "end", "label": "end", "labelId": "L"},
        {"id": "n6", "chain": "c1", "index": 5, "type": "goto", "label": "goto"},
        {"id": "n7", "chain": "c1", "index": 6, "type": "action", "label": "nop"},
        {"id": "n8", "chain": "c2", "index": 0, "type": "goto", "label": "goto: L", "target": "L"},
        {"id": "n9", "chain": "c2", "index": 1, "type": "action", "label": "set"},
        {"id": "n10", "type": "trigger", "label": "panic_button", "chain": "c3"}],
      "edges": [
        {"source": "n0", "target": "n1", "type": "next"},
        {"source": "n1", "target": "n2", "type": "next"},
        {"source": "n2", "target": "n3", "type": "next"},
        {"source": "n3", "target": "n4", "type": "next"},
        {"source": "n4", "target": "n5", "type": "next"},
        {"source": "n5", "target": "n6", "type": "next"},
        {"source": "n6", "target": "n7", "type": "next"},
        {"source": "n3", "target": "n5", "type": "goto"},
        {"source": "n8", "target": "n9", "type": "next"}]})");
}

TEST(ReadonlyGraph, TextIsCompactUtf8) {
    ast::Program program;
    program.name = "Трекер";
    const std::string text = EditorGraphConverter().buildReadonlyGraph(program);
    // The search fails if the letters are written as escapes, or if a space follows the colon.
    EXPECT_NE(text.find(R"("programName":"Трекер")"), std::string::npos);
}

}  // namespace
}  // namespace stvcc::adapters::editor
