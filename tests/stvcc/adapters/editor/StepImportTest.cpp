// Tests of importing a chain's step elements: loops, branches and jumps lowered to labelled steps.
#include <gtest/gtest.h>

#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/StepImport.h"
#include "tests/stvcc/json/TextDocument.h"
#include "tests/stvcc/twc/ParserTestSupport.h"

namespace stvcc::adapters::editor {
namespace {

using twc::testing::dumpDiagnostics;
using twc::testing::dumpSteps;

// Both results are kept as dumped text, so a test row can state them as plain strings.
struct Imported {
    std::string steps;
    std::string diagnostics;
};

// One chain's step elements read as the import reads them.
Imported importSteps(const std::string& elements, const std::vector<std::string>& anchors = {"nop", "return"}) {
    // The document stays in a local of its own so that it outlives the root value used through the
    // rest of the function.
    const json::Document document = json::testing::documentOf(elements);
    const json::Value json = document.root();
    std::vector<ast::Step> steps;
    std::vector<Diagnostic> diagnostics;
    int counter = 0;
    LabelTracker tracker;
    // Seeding has to come before the conversion. It makes labels that stand further on in the
    // document known before the first loop asks for one; without it a loop could take _loop_1
    // while a later step carries the same label.
    seedDocumentLabels(json, tracker);
    // Counter and tracker start fresh in each call, so the first generated label is _loop_1 unless
    // the document already uses it, and test rows do not influence each other.
    convertEditorStepsImpl(json, steps, diagnostics, counter, tracker, nullptr, anchors, schema::Schema());
    return {dumpSteps(steps), dumpDiagnostics(diagnostics)};
}

struct Row {
    const char* name;
    const char* elements;
    const char* steps;
    const char* diagnostics;
};

// A single element without the array brackets, so that tests can wrap it alone or put further
// elements after it. Its break is what makes an end label necessary.
const std::string WHILE_WITH_BREAK =
    R"({"loop": {"kind": "while", "condition": {"name": "if", "value": {"left": "x", "op": "LT", "right": 3}},
                "body": [{"block": {"name": "set"}}, {"block": {"name": "break"}}]}})";

// In the dumped steps "L:" is a step's label, "->" its jump, "then{...}" a branch with steps of
// its own and "then->X" a branch that goes straight to a label. Loops have no step kind of their
// own after the import: a while becomes a labelled if whose branch ends in a jump back, a do-while
// ends in an if that branches to the first step, and an endless loop ends in a plain jump.
TEST(StepImport, LoopsBranchesAndJumpsLowerToLabelledSteps) {
    const std::string whileWithBreak = WHILE_WITH_BREAK;
    // The break turns into a nop jumping to _loop_1_end, and the jump back to _loop_1 is added
    // after it all the same. The end label is missing from this text because it is placed later,
    // on a nop before the next element or at the end of the list; each row adds that part itself.
    const std::string whileSteps = "if(left='x',op='LT',right=3) L:_loop_1 then{set; nop ->_loop_1_end; nop ->_loop_1}";
    // An endless loop puts its jump back on the last step where it can: a single set becomes "set
    // L:_loop_1 ->_loop_1". A last step that branches is followed by a nop for the jump, and a
    // last return gets none. The header label goes on the first body step unless that step has a
    // label or is itself a loop; then a nop in front carries it. A do-while gets a _cond label
    // when a continue has to reach its condition and no continueLabel names it.
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> rows = {
        {"a break places the end label before the next step", "[" + whileWithBreak + R"(, {"block": {"name": "set", "value": {"value": 1}}}])",
         whileSteps + "; nop L:_loop_1_end; set(value=1)", ""},
        {"an end label left at the end goes on an anchor", "[" + whileWithBreak + "]", whileSteps + "; nop L:_loop_1_end", ""},
        {"an end label comes before a goto", "[" + whileWithBreak + R"(, {"block": {"name": "goto", "value": {"target": "A"}}}])",
         whileSteps + "; nop L:_loop_1_end; nop ->A", ""},
        {"a loop without break places no end label",
         R"([{"loop": {"kind": "while", "condition": {"name": "if"}, "body": [{"block": {"name": "set"}}]}}, {"block": {"name": "set"}}])",
         "if L:_loop_1 then{set; nop ->_loop_1}; set", ""},
        {"generated labels avoid labels read before them",
         R"([{"block": {"name": "set"}, "label": "_loop_1"}, {"loop": {"kind": "infinite", "body": [{"block": {"name": "set"}}]}}])",
         "set L:_loop_1; set L:_loop_1_2 ->_loop_1_2", ""},
        {"generated labels avoid labels read after them",
         R"([{"loop": {"kind": "infinite", "body": [{"block": {"name": "delay"}}]}}, {"block": {"name": "set"}, "label": "_loop_1"}])",
         "delay L:_loop_1_2 ->_loop_1_2; set L:_loop_1", ""},
        {"an endless loop ending in a branch gets a jump back of its own",
         R"([{"loop": {"kind": "infinite", "body": [{"block": {"name": "if"}, "then": []}]}}])", "if L:_loop_1 then{}; nop ->_loop_1", ""},
        {"an empty endless loop", R"([{"loop": {"kind": "infinite"}}])", "nop L:_loop_1; nop ->_loop_1", ""},
        {"an endless loop ending in return jumps nowhere",
         R"([{"loop": {"kind": "infinite", "body": [{"block": {"name": "set"}}, {"block": {"name": "return"}}]}}])",
         "set L:_loop_1; return", ""},
        {"an endless loop keeps the label of its first step",
         R"([{"loop": {"kind": "infinite", "body": [{"block": {"name": "set"}, "label": "x"}]}}])", "nop L:_loop_1; set L:x ->_loop_1", ""},
        {"a do-while keeps the label of its first step",
         R"([{"loop": {"kind": "do_while", "condition": {"name": "if"}, "body": [{"block": {"name": "set"}, "label": "x"}]}}])",
         "nop L:_loop_1; set L:x; if then->_loop_1", ""},
        {"a do-while continue goes to the named condition step",
         R"([{"loop": {"kind": "do_while", "continueLabel": "c", "condition": {"name": "if"},
                       "body": [{"block": {"name": "set"}}, {"block": {"name": "continue"}}]}}])",
         "set L:_loop_1; nop ->c; if L:c then->_loop_1", ""},
        {"a do-while continue goes through the condition",
         R"([{"loop": {"kind": "do_while", "condition": {"name": "if"},
                       "body": [{"block": {"name": "set"}}, {"block": {"name": "if"}, "then": [{"block": {"name": "continue"}}]}]}}])",
         "set L:_loop_1; if then->_loop_1_cond; if L:_loop_1_cond then->_loop_1", ""},
        {"a do-while without continue", R"([{"loop": {"kind": "do_while", "condition": {"name": "if"}, "body": [{"block": {"name": "set"}}]}}])",
         "set L:_loop_1; if then->_loop_1", ""},
        {"a while continue goes to the header",
         R"([{"loop": {"kind": "while", "condition": {"name": "if"}, "body": [{"block": {"name": "continue"}}]}}])",
         "if L:_loop_1 then{nop ->_loop_1; nop ->_loop_1}", ""},
        {"a lone goto in a branch is a branch to its label",
         R"([{"block": {"name": "if"}, "then": [{"block": {"name": "goto", "value": {"target": "L"}}}]}])", "if then->L", ""},
        {"a labelled goto in a branch stays a step",
         R"([{"block": {"name": "if"}, "then": [{"block": {"name": "goto", "value": {"target": "L"}}, "label": "M"}]}])",
         "if then{nop L:M ->L}", ""},
        {"a lone break in a branch is a branch to the loop's end",
         R"([{"loop": {"kind": "infinite", "body": [{"block": {"name": "if"}, "then": [{"block": {"name": "break"}}]}]}}, {"block": {"name": "set"}}])",
         "if L:_loop_1 then->_loop_1_end; nop ->_loop_1; nop L:_loop_1_end; set", ""},
        {"null and empty branches are empty lists", R"([{"block": {"name": "if"}, "then": null}, {"block": {"name": "if"}, "else": []}])",
         "if then{}; if else{}", ""},
        {"explicit loop labels", R"([{"loop": {"kind": "infinite", "headerLabel": "top", "endLabel": "bottom", "body": [{"block": {"name": "set"}}]}}])",
         "set L:top ->top; nop L:bottom", ""},
        {"outer loops are numbered before the loops in their bodies",
         R"([{"loop": {"kind": "infinite", "body": [{"loop": {"kind": "infinite", "body": [{"block": {"name": "set"}}]}}]}}])",
         "nop L:_loop_1; set L:_loop_2 ->_loop_2; nop ->_loop_1", ""},
        {"a block and a loop in one element read as the block", R"([{"block": {"name": "set"}, "loop": {"kind": "while"}}])", "set", ""},
        {"placements", R"([{"block": {"name": "set"}, "x-ui": {"id": "s", "position": {"x": 1.5}}}, {"block": {"name": "set"}, "x-ui": {}}])",
         "set ui(s,1.500000,-); set ui(,-,-)", ""},
        {"a goto keeps its placement only with a label",
         R"([{"block": {"name": "goto", "value": {"target": "A"}}, "label": "G", "x-ui": {"id": "g"}},
             {"block": {"name": "goto", "value": {"target": "A"}}, "x-ui": {"id": "h"}}])",
         "nop L:G ->A ui(g,-,-); nop ->A", ""},
        {"block values",
         R"([{"block": {"name": "b", "value": 5}}, {"block": {"name": "b", "value": "abc"}},
             {"block": {"name": "b", "value": {"n": 2.5, "flag": true, "list": ["a", 3, 1.5], "text": "hi",
                                               "x-format:text": {"quoted": true}}}},
             {"block": {"name": "b", "value": {"v": "x", "w": "y"}, "referenceHints": {"v": {"kind": 1, "name": "x"}}}}])",
         "b(value=5); b(value='abc'); b(flag=1,list=[$a,$3,$1.500000],n=2.5f,text='hi'); b(v=@x,w='y')", ""},
        // Elements that cannot be read are reported and skipped; reading goes on.
        {"unknown elements", R"([5, {"foo": 1}, {"block": {}}, {"block": {"name": "set"}}])", "set",
         "511 Unknown step type in EditorGraph | 511 Unknown step type in EditorGraph | 511 Block step has empty or missing block.name"},
        {"loops of no kind", R"([{"loop": {}}, {"loop": {"kind": "until"}}, {"loop": {"kind": "while"}}])", "",
         "511 Loop step has empty or missing loop.kind | 511 Unknown loop.kind: until | "
         "511 While loop condition has no name or left operand"},
        {"a label pending before a refused loop is still placed", "[" + whileWithBreak + R"(, {"loop": {"kind": "until"}}])",
         whileSteps + "; nop L:_loop_1_end", "511 Unknown loop.kind: until"},
        {"break and continue outside any loop are reported",
         R"([{"block": {"name": "break"}}, {"block": {"name": "if"}, "then": [{"block": {"name": "continue"}}]}])", "if then{}",
         "511 Break step outside any loop in EditorGraph | 511 Continue step outside any loop in EditorGraph"},
    };
    for (const auto& [name, elements, steps, diagnostics] : rows) {
        // The row's name is added to each failure message below; the dumped texts alone would not
        // tell which row failed.
        SCOPED_TRACE(name);
        // The default anchors apply here, so an end label left over at the end of the list lands
        // on a nop without a warning.
        const Imported imported = importSteps(elements);
        EXPECT_EQ(imported.steps, steps);
        // Checked beside the steps because a refused element is reported while its neighbours are
        // still read: of the four entries in the "unknown elements" row, three give a 511 message
        // and the set step remains.
        EXPECT_EQ(imported.diagnostics, diagnostics);
    }
}

TEST(StepImport, AnEndLabelLeftAtTheEndGoesOnTheFirstAnchorBlock) {
    // With the loop as the last element there is no following step to put the end label in front
    // of, so the outcome depends on the anchor list alone.
    const std::string elements = "[" + WHILE_WITH_BREAK + "]";
    // With nop missing from the list, the label goes on the block that is offered, and a warning
    // names that block.
    const Imported onReturn = importSteps(elements, {"return"});
    EXPECT_EQ(onReturn.steps, "if(left='x',op='LT',right=3) L:_loop_1 then{set; nop ->_loop_1_end; nop ->_loop_1}; return L:_loop_1_end");
    EXPECT_EQ(onReturn.diagnostics, "w513 Nop unavailable for terminal break anchor, using fallback: return");
    // With no anchor at all the label is not placed. The jump to _loop_1_end stays in the steps,
    // and the 512 message is what tells the caller that it has no target.
    const Imported nowhere = importSteps(elements, {});
    EXPECT_EQ(nowhere.steps, "if(left='x',op='LT',right=3) L:_loop_1 then{set; nop ->_loop_1_end; nop ->_loop_1}");
    EXPECT_EQ(nowhere.diagnostics, "512 No valid no-op anchor block for terminal break target");
}

// The bare name is handed out first, and suffixes start at 2. With a_2 taken beforehand, three
// requests for "a" give a, a_3 and a_4.
TEST(StepImport, LabelTrackerHandsOutTheFirstFreeSuffix) {
    LabelTracker tracker;
    tracker.used = {"a_2"};
    EXPECT_EQ(tracker.reserve("a"), "a");
    EXPECT_EQ(tracker.reserve("a"), "a_3");
    EXPECT_EQ(tracker.reserve("a"), "a_4");
    // A label put straight into the set between two requests counts as well, so the second request
    // for "b" skips b_2.
    tracker.used.insert("b_2");
    EXPECT_EQ(tracker.reserve("b"), "b");
    EXPECT_EQ(tracker.reserve("b"), "b_3");
}

TEST(StepImport, ListsNestedDeeperThanProgramTextAreAShapeError) {
    std::string elements = R"({"block": {"name": "set"}})";
    // The loop runs up to and including the limit, so the set step ends up inside one more if than
    // MAX_STEP_NESTING: a limit of 2 would give three.
    for (int i = 0; i <= MAX_STEP_NESTING; ++i) elements = R"({"block": {"name": "if"}, "then": [)" + elements + "]}";
    // Excessive depth ends the whole import with an exception, unlike an unknown element, which is
    // reported and skipped.
    EXPECT_THROW(importSteps("[" + elements + "]"), DocumentShapeError);
}

}  // namespace
}  // namespace stvcc::adapters::editor
