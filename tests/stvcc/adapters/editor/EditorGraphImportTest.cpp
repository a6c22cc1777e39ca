// Tests of importing an editor graph: shape diagnostics at their JSON path, declarations, edges, number kinds.
#include <gtest/gtest.h>

#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "tests/stvcc/twc/BuiltInSchema.h"
#include "tests/stvcc/twc/ParserTestSupport.h"

namespace stvcc::adapters::editor {
namespace {

using twc::testing::dumpChains;
using twc::testing::dumpDiagnostics;

// Hides the function of two arguments behind one, so that the tests differ only in their document.
// Problems come back in the result, which a test must inspect through `ok` and the diagnostics.
FromFlowGraphResult import(const std::string& text) {
    return EditorGraphConverter().fromEditorGraph(text, twc::testing::builtInSchema());
}

// A document with one page "P" holding chains with the given step arrays.
std::string documentWithSteps(const std::vector<std::string>& chainSteps) {
    // The step arrays are pasted in as raw JSON without escaping, so a caller can also pass ones
    // of the wrong shape. Chains are named by position: c0, c1 and so on.
    std::string chains;
    for (std::size_t i = 0; i < chainSteps.size(); ++i) {
        if (i > 0) chains += ",";
        chains += R"({"name": "c)" + std::to_string(i) + R"(", "steps": )" + chainSteps[i] + "}";
    }
    // Only the document has a version here, not the program inside it, which is why the summaries
    // of these documents show the program as v2.
    return R"({"version": 1, "program": {"name": "p", "pages": [{"name": "P", "chains": [)" + chains + "]}]}}";
}

// Puts the parts that the rows compare into one line, such as "'p' v2 vars 0 pages 1: c0: set".
// The chains are added only if there is a page, so a program refused early ends after its page
// count.
std::string programSummary(const FromFlowGraphResult& result) {
    const ast::Program& program = result.program;
    return "'" + program.name + "' v" + std::to_string(program.version) + " vars " + std::to_string(program.vars.size()) +
           " pages " + std::to_string(program.pages.size()) + (program.pages.empty() ? "" : ": " + dumpChains(program));
}

TEST(EditorGraphImport, DocumentLevelDiagnostics) {
    // Each row gives the whole expected outcome: the flag, all diagnostics as one text, where a
    // leading w marks a warning, and the program summary.
    struct Row {
        const char* name;
        std::string text;
        bool ok;
        const char* diagnostics;
        const char* program;
    };
    // "v0" marks a program that was never begun, because the document was refused first; one that
    // was read without a version of its own shows v2. In the warnings row, "t" is used by the
    // trigger, the loop and the step in its body, so each use after the first is reported, giving
    // two warnings. Empty ids are not compared with each other. An infinite loop puts its label on
    // the first step of its body and its jump on the last, or on two nops when the body is empty.
    const Row rows[] = {
        {"text that does not parse", "{", false,
         "511 Invalid EditorGraph JSON: the text ends at line 1, column 2 before the JSON value does",
         "'' v0 vars 0 pages 0"},
        {"repeated ids are reported before the version", R"({"version": 2, "program": {"pages": [{"chains": [{"steps": [
             {"block": {"name": "set"}, "x-ui": {"id": "a"}}, {"block": {"name": "set"}, "x-ui": {"id": "a"}}]}]}]}})",
         false, R"(w510 Duplicate x-ui.id: "a" | 507 Unsupported EditorGraph version: 2 (expected 1))", "'' v0 vars 0 pages 0"},
        {"a missing version is 0", R"({"program": {"name": "p"}})", false, "507 Unsupported EditorGraph version: 0 (expected 1)",
         "'' v0 vars 0 pages 0"},
        {"a version of 1.9 reads as 1", R"({"version": 1.9, "program": {}})", true, "", "'' v2 vars 0 pages 0"},
        {"a document without its program is refused, not an empty program", R"({"version": 1})", false,
         "511 Invalid EditorGraph JSON: (root): 'program' is required", "'' v0 vars 0 pages 0"},
        {"a version of true reads as 1", R"({"version": true, "program": {"name": "p", "version": 7}})", true, "",
         "'p' v7 vars 0 pages 0"},
        {"only warnings leave the program usable", R"({"version": 1, "program": {"pages": [{"name": "P", "chains": [
             {"name": "c", "trigger": {"event": "device_start", "x-ui": {"id": "t"}},
              "steps": [{"loop": {"kind": "infinite", "body": [{"block": {"name": "set"}, "x-ui": {"id": "t"}}]}, "x-ui": {"id": "t"}},
                        {"block": {"name": "set"}, "x-ui": {"id": ""}}, {"block": {"name": "set"}, "x-ui": {"id": ""}}]}]}]}})",
         true, R"(w510 Duplicate x-ui.id: "t" | w510 Duplicate x-ui.id: "t")",
         "'' v2 vars 0 pages 1: c: set L:_loop_1 ->_loop_1 ui(t,-,-); set ui(,-,-); set ui(,-,-)"},
        {"a chain's own placement takes no part", R"({"version": 1, "program": {"pages": [{"chains": [
             {"name": "c", "x-ui": {"id": "a"}, "steps": [{"block": {"name": "set"}, "x-ui": {"id": "a"}}]}]}]}})",
         true, "", "'' v2 vars 0 pages 1: c: set ui(a,-,-)"},
        {"an unknown loop kind refuses the program but every chain is read",
         documentWithSteps({R"([{"block": {"name": "set"}}, {"loop": {"kind": "until"}}])", R"([{"block": {"name": "delay"}}])"}), false,
         "511 Unknown loop.kind: until", "'p' v2 vars 0 pages 1: c0: set || c1: delay"},
        {"a refused configuration stops before the pages",
         R"({"version": 1, "program": {"name": "p", "meta": {"vars": [{"name": "v", "type": "int"}], "config": {"params": []}},
             "pages": [{"chains": [{"name": "c"}]}]}})",
         false, "", "'p' v2 vars 1 pages 0"},
        {"the inline integer check of the schema", documentWithSteps({R"([{"block": {"name": "init_can", "value": {"allow_send": 5}}}])"}),
         false, "104 init_can.allow_send: inline integer is outside the schema range", "'p' v2 vars 0 pages 1: c0: init_can(allow_send=5)"},
        {"chains number their loops and keep their labels each on their own",
         documentWithSteps({R"([{"block": {"name": "set"}, "label": "A"}, {"loop": {"kind": "infinite"}}])",
                            R"([{"block": {"name": "set"}, "label": "A"}, {"loop": {"kind": "infinite"}}])"}),
         true, "", "'p' v2 vars 0 pages 1: c0: set L:A; nop L:_loop_1; nop ->_loop_1 || c1: set L:A; nop L:_loop_1; nop ->_loop_1"},
    };
    for (const Row& row : rows) {
        // The row's name is attached to each failure in this pass, since all rows share the same
        // lines.
        SCOPED_TRACE(row.name);
        const FromFlowGraphResult result = import(row.text);
        EXPECT_EQ(result.ok, row.ok);
        // A copy that can be changed, because one row below clears it before the comparison.
        std::string diagnostics = dumpDiagnostics(result.diagnostics);
        // The configuration reader's own texts are its tests' business.
        if (std::string(row.name) == "a refused configuration stops before the pages") {
            // For this row it is enough that something was reported. The text is then cleared so
            // that it matches the empty string in the table, and the flag and program are still
            // compared.
            EXPECT_FALSE(diagnostics.empty());
            diagnostics.clear();
        }
        EXPECT_EQ(diagnostics, row.diagnostics);
        EXPECT_EQ(programSummary(result), row.program);
    }
}

// The schema's check of a value names it by its place, a nested one too.
TEST(EditorGraphImport, TheInlineIntegerCheckNamesTheValueByItsPath) {
    // The first step is there to move the `if` to index 1, so the path must count steps, then
    // enter the branch, then the block's value.
    const FromFlowGraphResult result = import(documentWithSteps(
        {R"([{"block": {"name": "set"}}, {"block": {"name": "if"}, "then": [{"block": {"name": "init_can", "value": {"allow_send": 5}}}]}])"}));
    // Exactly one diagnostic also shows that the `if` without a value adds none of its own.
    ASSERT_EQ(result.diagnostics.size(), 1u);
    EXPECT_EQ(result.diagnostics[0].path, "program.pages[0].chains[0].steps[1].then[0].block.value.allow_send");
}

// Values of the wrong JSON type, and nesting deeper than program text allows, are one diagnostic
// at their JSON path: no exception leaves the import.
TEST(EditorGraphImport, DocumentsOfTheWrongShapeAreOneDiagnosticAtTheirPath) {
    // Shared prefix of the expected paths; the rows using it put their fault in the first step of
    // the only chain.
    const std::string step = "program.pages[0].chains[0].steps[0]";
    std::string deep = R"({"block": {"name": "set"}})";
    // Wraps the text from the inside out, so 250 rounds give 251 nested step lists, past the limit
    // of 200. At two JSON levels per round the text stays under the separate limit of 1000, so the
    // step limit is the one that answers.
    for (int i = 0; i < 250; ++i) deep = R"({"block": {"name": "if"}, "then": [)" + deep + "]}";
    // The second string need only occur within the message, so rows leave out the common
    // beginning, which is checked separately.
    const std::pair<std::string, std::string> rows[] = {
        {"[]", "(root): must be an object"},
        {R"({"version": "1"})", "version: must be a number"},
        {R"({"version": 4294967297})", "version: is outside the 32-bit integer range"},
        {R"({"version": 1, "program": 5})", "program: must be an object"},
        {R"({"version": 1, "program": {"pages": [5]}})", "program.pages[0]: must be an object"},
        {R"({"version": 1, "program": {"name": 5}})", "program.name: must be a string"},
        {R"({"version": 1, "program": {"pages": [{"chains": [{"trigger": []}]}]}})", "program.pages[0].chains[0].trigger: must be an object"},
        {documentWithSteps({R"([{"block": {"name": "set"}, "x-ui": {"id": 5}}])"}), step + ".x-ui.id: must be a string"},
        {documentWithSteps({R"([{"block": {"name": "set"}, "label": 5}])"}), step + ".label: must be a string"},
        {documentWithSteps({R"([{"block": "set"}])"}), step + ".block: must be an object"},
        {documentWithSteps({R"([{"block": {"name": "if"}, "then": "x"}])"}), step + ".then: must be an array"},
        {documentWithSteps({R"([{"loop": []}])"}), step + ".loop: must be an object"},
        {documentWithSteps({R"([{"loop": {"kind": "do_while", "condition": 5}}])"}), step + ".loop.condition: must be an object"},
        {documentWithSteps({R"([{"block": {"name": "b", "value": {"v": "x"}, "referenceHints": {"v": {"kind": 7, "name": "x"}}}}])"}),
         step + ".block.referenceHints.v.kind: invalid reference hint kind"},
        {documentWithSteps({R"([{"block": {"name": "goto", "value": {"target": 3}}}])"}), step + ".block.value.target: must be a string"},
        // A list parameter holds names and numbers; anything else in it would be lost, as in the flow graph.
        {documentWithSteps({R"([{"block": {"name": "diag", "value": {"message": "v", "args": ["a", [1]]}}}])"}),
         step + ".block.value.args[1]: must be a string or a number"},
        {documentWithSteps({R"([{"block": {"name": "diag", "value": {"message": "v", "args": ["a", 2, true]}}}])"}),
         step + ".block.value.args[2]: must be a string or a number"},
        {documentWithSteps({R"([{"loop": {"kind": "while", "condition": {"name": "if", "value": {"left": [{}]}}}}])"}),
         step + ".loop.condition.value.left[0]: must be a string or a number"},
        {documentWithSteps({R"([{"loop": {"kind": "do_while", "condition": {"name": "if", "value": {"left": [null]}}}}])"}),
         step + ".loop.condition.value.left[0]: must be a string or a number"},
        {documentWithSteps({R"([{"block": {"name": "set"}, "x-ui": {"position": {"x": "1"}}}])"}), step + ".x-ui.position.x: must be a number"},
        {R"({"version": 1, "program": {"pages": [{"chains": [{"edges": [{"kind": 1}]}]}]}})",
         "program.pages[0].chains[0].edges[0].kind: must be a string"},
        {documentWithSteps({"[" + deep + "]"}), "step lists nest deeper than 200 levels"},
    };
    for (const auto& [text, message] : rows) {
        // The trace is cut at 200 characters because the deeply nested document would otherwise
        // flood the output of a failure.
        SCOPED_TRACE(text.substr(0, 200));
        // Declared before the no-throw check so that the import can be assigned inside it and
        // examined afterwards.
        FromFlowGraphResult result;
        ASSERT_NO_THROW(result = import(text));
        EXPECT_FALSE(result.ok);
        // A shape error deep in one chain leaves no page behind, so callers never see a half-read
        // one. An unknown loop kind differs: it is an ordinary diagnostic, and the chains around
        // it are kept.
        EXPECT_EQ(result.program.pages.size(), 0u);
        ASSERT_EQ(result.diagnostics.size(), 1u) << dumpDiagnostics(result.diagnostics);
        const Diagnostic& diagnostic = result.diagnostics.front();
        EXPECT_EQ(codeNumber(diagnostic.code), 511);
        EXPECT_EQ(diagnostic.category, DiagnosticCategory::Editor);
        const std::string& text511 = diagnostic.message;
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix without scanning the rest of the message.
        EXPECT_EQ(text511.rfind("Invalid EditorGraph JSON: ", 0), 0u) << text511;
        EXPECT_NE(text511.find(message), std::string::npos) << text511;
    }
}

TEST(EditorGraphImport, VeryDeepDocumentsEndWithoutExhaustingTheStack) {
    // Each step list nests two levels: the branch's array and the element's object.
    const auto nestedSteps = [](int levels) {
        // All openings are appended first and then all closings, which keeps the work proportional
        // to the length. Wrapping from the inside, as the shape test does, would copy the whole
        // text in each of 20000 rounds.
        std::string nested;
        // Id and label repeat at each level, so duplicates at great depth are part of the input as
        // well. The innermost `then` is an empty list.
        for (int i = 0; i < levels; ++i) nested += R"({"block": {"name": "if"}, "x-ui": {"id": "d"}, "label": "L", "then": [)";
        for (int i = 0; i < levels; ++i) nested += "]}";
        return documentWithSteps({"[" + nested + "]"});
    };
    // 490 steps make 980 JSON levels, and the enclosing program, page and chain add 7. The 987
    // levels stay below the text limit of 1000, so reading succeeds and the limit on step lists
    // must stop the import.
    const FromFlowGraphResult deepSteps = import(nestedSteps(490));
    EXPECT_FALSE(deepSteps.ok);
    EXPECT_NE(dumpDiagnostics(deepSteps.diagnostics).find("nest deeper than 200 levels"), std::string::npos);
    // Past what a graph may nest, the reading ends where the nesting passes the limit.
    const FromFlowGraphResult deepText = import(nestedSteps(20000));
    EXPECT_FALSE(deepText.ok);
    EXPECT_EQ(dumpDiagnostics(deepText.diagnostics),
              "511 Invalid EditorGraph JSON: nested deeper than 1000 levels");
}

TEST(EditorGraphImport, DeclarationsTriggersAndEdges) {
    // One document covers the parts around the steps. Among the variables, "f" has no initial
    // value, "g" needs converting from integer to float, and "i" is declared int but given 2.5.
    const FromFlowGraphResult result = import(R"({"version": 1, "program": {"name": "decl", "meta": {
        "vars": [{"name": "f", "type": "float"}, {"name": "g", "type": "float", "init": 2}, {"name": "i", "type": "int", "init": 2.5},
                 {"name": "a", "type": "int", "init": 1}],
        "consts": [{"name": "x0", "type": "int", "value": 3}],
        "scripts": [{"name": "s", "source": "main() {}"}],
        "pawnIncludes": ["tessar"]},
      "pages": [{"name": "P", "chains": [{"name": "c",
        "trigger": {"event": "incoming_command", "list": [1], "big": 3000000000, "whole": 7.0, "flag": false, "none": null,
                    "command": "GO", "x-ui": {"id": "t", "position": {"x": 4}}},
        "steps": [{"block": {"name": "tar_filter", "value": {"points": ["x0", "a", "s", "MODBUS_0"]}}}],
        "edges": [{"source": "a", "target": "b", "kind": "then"}, {"source": "b", "target": "c", "kind": "Then"},
                  {"source": "c", "kind": "else"}]}]}]}})");
    // Asserted with the diagnostics as text, since the lines below index into the program and
    // would only hide the real cause.
    ASSERT_TRUE(result.ok) << dumpDiagnostics(result.diagnostics);
    const ast::Program& program = result.program;
    ASSERT_EQ(program.vars.size(), 4u);
    // A missing initial value takes the declared type, giving 0 as a float here and not as an
    // integer.
    EXPECT_EQ(twc::testing::dumpValue(*program.vars[0].init), "0f");
    EXPECT_EQ(twc::testing::dumpValue(*program.vars[1].init), "2f");
    // The declared int does not cut the fraction: 2.5 is kept as a float.
    EXPECT_EQ(twc::testing::dumpValue(*program.vars[2].init), "2.5f");
    EXPECT_EQ(program.pawnIncludes, std::vector<std::string>{"tessar"});
    const ast::Chain& chain = program.pages.at(0).chains.at(0);
    // The list and the null are left out, and the placement goes to its own member. 3000000000
    // does not fit int32 and becomes a float, 7.0 stays one as written, and false is stored as 0.
    EXPECT_EQ(twc::testing::dumpParams(chain.trigger.params), "big=3e+09f,command='GO',flag=0,whole=7f");
    // Checked before the pointer-like access below; the coordinate that was not given stays unset.
    ASSERT_TRUE(chain.trigger.ui);
    EXPECT_EQ(chain.trigger.ui->x, 4.0);
    EXPECT_FALSE(chain.trigger.ui->y);
    // A list carries no hints: its names take the kinds they are declared with (the catalogue
    // is not loaded here, so MODBUS_0 stays a global).
    EXPECT_EQ(twc::testing::dumpSteps(chain.steps), "tar_filter(points=[@x0,$a,%s,$MODBUS_0])");
    ASSERT_EQ(chain.edges.size(), 3u);
    // Kinds are matched with their case: "then" gives 1 and "else" 2, while "Then" is not
    // recognised and gives 0 without failing the import.
    EXPECT_EQ(chain.edges[0].kind, 1);
    EXPECT_EQ(chain.edges[1].kind, 0);
    EXPECT_EQ(chain.edges[2].kind, 2);
    // An edge without a target is kept with an empty one, so code that follows edges must allow
    // for that.
    EXPECT_EQ(chain.edges[2].target, "");
}

// Each number is read as its field takes numbers: a field of floats only makes even 3 a float,
// one of integers only makes 2.0 an integer, and one of both (or of no description) keeps the
// written form.
TEST(EditorGraphImport, FieldsDecideTheKindOfTheirNumbers) {
    // A local schema object, so that the two changes below do not reach the other tests.
    schema::Schema floats = twc::testing::builtInSchema();
    // The restriction to floats is made in two ways, through the type of a block's field and
    // through the accepted kinds of a trigger's field, and both must have the same effect.
    floats.blocks.at("delay").fields.at("duration").type = "float";
    floats.triggers.at("incoming_call").fields.at("authorized_numbers").accepts = {"float"};
    // "other" is described by neither the block nor the trigger, so its 2.0 must stay a float. The
    // loop's condition is included because its values have to follow the same field rules as a
    // block's.
    const std::string text = R"({"version": 1, "program": {"pages": [{"chains": [{"name": "c",
        "trigger": {"event": "incoming_call", "authorized_numbers": 2, "other": 2.0},
        "steps": [{"block": {"name": "delay", "value": {"duration": 2, "other": 2.0}}},
                  {"block": {"name": "set", "value": {"result": "f", "value": 1234567.0}}},
                  {"block": {"name": "setled", "value": {"red": 1.0, "green": 2}}},
                  {"block": {"name": "init_can", "value": {"allow_send": 1.0}}},
                  {"loop": {"kind": "do_while", "condition": {"name": "delay", "value": {"duration": 3}}}}]}]}]}})";
    const FromFlowGraphResult result = EditorGraphConverter().fromEditorGraph(text, floats);
    // `at` throws if the import left no page or chain, so the test then fails here instead of
    // reading past the end.
    const ast::Chain& chain = result.program.pages.at(0).chains.at(0);
    EXPECT_EQ(twc::testing::dumpParams(chain.trigger.params), "authorized_numbers=2f,other=2f");
    // "duration" turns 2 into 2f, while "allow_send" turns 1.0 into integer 1. "red" and "green"
    // keep the forms they were written in. 1234567.0 is still a float, and only the dump shortens
    // it to six digits. The empty do_while becomes a labelled nop followed by its condition, which
    // jumps back when true.
    EXPECT_EQ(twc::testing::dumpSteps(chain.steps),
              "delay(duration=2f,other=2f); set(result='f',value=1.23457e+06f); setled(green=2,red=1f); "
              "init_can(allow_send=1); nop L:_loop_1; delay(duration=3f) then->_loop_1");
}


TEST(EditorGraphImport, TheOneArgumentImportReadsWithTheBuiltInSchema) {
    // The value 5 lies outside the schema's range for this field, so the result depends on a
    // schema being consulted.
    const std::string text = documentWithSteps({R"([{"block": {"name": "init_can", "value": {"allow_send": 5}}}])"});
    const FromFlowGraphResult builtIn = EditorGraphConverter().fromEditorGraph(text);
    EXPECT_EQ(dumpDiagnostics(builtIn.diagnostics), dumpDiagnostics(import(text).diagnostics));
    // Equal diagnostics alone would also be seen if neither import checked the value; the refusal
    // shows that the check really ran.
    EXPECT_FALSE(builtIn.ok);
}

}  // namespace
}  // namespace stvcc::adapters::editor
