// Tests of the flat editor-graph export: labels moved onto elements, declarations, hints, values, its text.
#include <gtest/gtest.h>

#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/json/JsonWriter.h"
#include "tests/stvcc/adapters/editor/DocumentMatchers.h"
#include "tests/stvcc/adapters/editor/EditorFixturePrograms.h"

namespace stvcc::adapters::editor {
namespace {

using namespace testing;

// The diagnostics argument is optional. Without it the converter fills a local vector that is gone
// on return, so a test that cares about diagnostics has to pass its own.
std::string flat(const ast::Program& program, std::vector<Diagnostic>* diagnostics = nullptr) {
    std::vector<Diagnostic> local;
    std::string text = EditorGraphConverter().buildFlatGraph(program, diagnostics ? *diagnostics : local);
    return text;
}

TEST(FlatExport, EmptyProgramHasNoMetaAndNoPages) {
    ast::Program program;
    program.name = "empty";
    program.version = 3;
    // Compared as raw text, so key order and spacing count too. With nothing declared the "meta"
    // key is left out, while "pages" stays as an empty array. The inner 3 is the program's
    // version, the outer 1 that of the document format.
    EXPECT_EQ(flat(program), R"({"program":{"name":"empty","pages":[],"version":3},"version":1})");
}

TEST(FlatExport, LabelsMoveOntoTheNextElementOrOntoAnchors) {
    std::vector<Diagnostic> diagnostics;
    const std::string document = flat(labelsProgram(), &diagnostics);
    // The program jumps to "X", a label that no element of the expected document carries. The
    // export writes that goto as it stands and reports nothing.
    EXPECT_TRUE(diagnostics.empty());
    // A label rides on the element after it, and an element holds one label. Of B, C and D in a
    // row, D lands on the delay, while B and C each get a "nop" anchor before it. T ends its
    // branch and Z ends the chain, so they have no element to move to and become anchors there.
    // The jump of step 7 turns into an element of its own, "7-g", right after the step. A chain
    // without a trigger, such as "quiet", has no "trigger" key.
    expectDocument(document, R"({"version": 1, "program": {"name": "labels", "version": 4, "pages": [
      {"name": "Main", "chains": [
        {"name": "flow",
         "trigger": {"event": "device_start", "x-ui": {"id": "@id:trigger"}},
         "steps": [
          {"block": {"name": "set", "value": {"result": "x", "value": 1},
                     "referenceHints": {"result": {"kind": 0, "name": "x"}}},
           "label": "A", "x-ui": {"id": "@id:1"}},
          {"block": {"name": "nop"}, "label": "B", "x-ui": {"id": "@id:3_anchor"}},
          {"block": {"name": "nop"}, "label": "C", "x-ui": {"id": "@id:4_anchor"}},
          {"block": {"name": "delay", "value": {"duration": 5}}, "label": "D", "x-ui": {"id": "@id:4"}},
          {"block": {"name": "if", "value": {"left": "x", "op": "==", "right": 2},
                     "referenceHints": {"left": {"kind": 0, "name": "x"}}},
           "then": [
             {"block": {"name": "send_answer", "value": {"text": "hi", "x-format:text": {"quoted": true}}},
              "x-ui": {"id": "@id:5-t0"}},
             {"block": {"name": "nop"}, "label": "T", "x-ui": {"id": "@id:5-tanchor"}}],
           "else": [{"block": {"name": "goto", "value": {"target": "A"}}, "x-ui": {"id": "@id:5-e"}}],
           "x-ui": {"id": "@id:5"}},
          {"block": {"name": "set", "value": {"result": "x", "value": 0},
                     "referenceHints": {"result": {"kind": 0, "name": "x"}}},
           "label": "F", "x-ui": {"id": "@id:7"}},
          {"block": {"name": "goto", "value": {"target": "D"}}, "x-ui": {"id": "@id:7-g"}},
          {"block": {"name": "goto", "value": {"target": "X"}}, "x-ui": {"id": "@id:8"}},
          {"block": {"name": "goto", "value": {"target": "A"}}, "label": "E", "x-ui": {"id": "@id:9"}},
          {"block": {"name": "nop"}, "label": "Z", "x-ui": {"id": "@id:anchor"}}]},
        {"name": "quiet", "steps": []}]}]}})",
                   "Main", "flow");
}

TEST(FlatExport, DeclarationsHintsAndValues) {
    const std::string document = flat(declarationsProgram());
    // Variable and block values are 32-bit floats widened to double, so 0.1 prints as
    // 0.10000000149011612 and 2.7 as 2.700000047683716. The configuration parameters print 0.1 and
    // 2.7 and thus did not pass through a float. Hints tell a reference from plain text: "who"
    // holds "MODE" with a hint of kind 0, whereas the trigger's "mode" and the "text" of
    // send_answer hold the same word without one. An enum without choices still writes its empty
    // "values".
    expectDocument(document, R"({"version": 1, "program": {"name": "declarations", "version": 7,
      "meta": {
        "vars": [{"name": "count", "type": "int", "init": 3},
                 {"name": "level", "type": "float", "init": 0.10000000149011612},
                 {"name": "title", "sourceName": "Title", "type": "string", "init": "Ω"},
                 {"name": "handler", "type": "script"}],
        "consts": [{"name": "LIMIT", "type": "int", "value": 100},
                   {"name": "LISTED", "type": "string", "value": "LISTED"},
                   {"name": "ODD", "sourceName": "odd", "type": "string", "value": "ODD"}],
        "scripts": [{"name": "main", "source": "main() {}\n"},
                    {"name": "lib", "source": "", "sourceName": "Lib", "filePath": "scripts/lib.p"}],
        "pawnIncludes": ["tessar", "string"],
        "config": {"scriptId": "10111213-1415-1617-1819-1a1b1c1d1e1f",
          "params": [
            {"id": 1, "rom": 1, "type": "bool", "symbol": "enabled", "default": true},
            {"id": 2, "rom": 2, "type": "int", "symbol": "speed", "default": 60, "min": 0, "max": 250, "step": 5,
             "label": "Speed", "unit": "km/h", "widget": "number"},
            {"id": 3, "rom": 3, "type": "float", "symbol": "ratio", "default": 0.1, "min": -1.5, "max": 2.7,
             "hint": "Gain", "group": "Tuning"},
            {"id": 4, "rom": 4, "type": "enum", "symbol": "mode", "default": 2,
             "values": [{"value": 1, "label": "Eco"}, {"value": 2, "label": "Sport"}]},
            {"id": 5, "rom": 5, "type": "string", "symbol": "device_name", "default": "Трекер", "size": 16},
            {"id": 6, "rom": 9, "type": "enum", "symbol": "empty_choice", "default": 0, "values": []}],
          "tombstones": [{"id": 7, "rom": 6}],
          "reservedRom": [3, 8]}},
      "pages": [{"name": "Setup", "chains": [{"name": "boot",
        "trigger": {"event": "incoming_command", "command": "GO", "gain": 2.700000047683716, "limit": "LIMIT",
                    "mode": "MODE", "referenceHints": {"limit": {"kind": 1, "name": "LIMIT"}},
                    "x-ui": {"id": "trigger-boot", "position": {"x": 120.0, "y": -40.5}}},
        "steps": [
          {"block": {"name": "send_answer",
                     "value": {"args": ["count", "LISTED"], "message": "ok", "text": "MODE",
                               "x-format:message": {"quoted": true}}},
           "x-ui": {"id": "step-send"}},
          {"block": {"name": "setled", "value": {"pattern": [1, 0.5, "on", "count"], "who": "MODE"},
                     "referenceHints": {"who": {"kind": 0, "name": "MODE"}}},
           "x-ui": {"id": "@id:1"}}]}]}]}})",
                   "Setup", "boot");
}

// The lowering ignores the jump of a step with branches; a goto step written for it would be
// taken once the document is read back.
TEST(FlatExport, TheJumpOfAStepWithBranchesIsNotWritten) {
    ast::Step branching = makeStep("set");
    branching.fields.thenBranch = ast::Branch{std::vector<ast::Step>{makeStep("delay")}};
    // The step now has both a branch and a jump, the combination under test.
    branching.fields.gotoTarget = "L";
    ast::Chain chain;
    chain.name = "c";
    // The target label exists in the chain, so a missing goto in the output can't be put down to a
    // dangling jump.
    chain.steps = {branching, labelOnly("L")};
    ast::Program program;
    program.pages.push_back({"P", {chain}});
    expectDocument(flat(program), R"({"version": 1, "program": {"name": "", "version": 0, "pages": [{"name": "P", "chains": [
      {"name": "c", "steps": [
        {"block": {"name": "set"}, "then": [{"block": {"name": "delay"}, "x-ui": {"id": "@id:0-t0"}}], "x-ui": {"id": "@id:0"}},
        {"block": {"name": "nop"}, "label": "L", "x-ui": {"id": "@id:anchor"}}]}]}]}})",
                   "P", "c");
}

TEST(FlatExport, TextIsCompactUtf8WithDoubleDigits) {
    const std::string document = flat(declarationsProgram());
    // The script source in this program ends in a line break, so the check also shows that it is
    // escaped inside the string instead of written raw.
    EXPECT_EQ(document.find('\n'), std::string::npos);
    // The program holds Greek and Cyrillic text, which must come out as UTF-8 bytes and not as
    // escapes.
    EXPECT_EQ(document.find("\\u"), std::string::npos);
    EXPECT_NE(document.find(R"("init":"Ω")"), std::string::npos);
    EXPECT_NE(document.find(R"("init":0.10000000149011612)"), std::string::npos);
    EXPECT_NE(document.find(R"("default":0.1,)"), std::string::npos);
    // The whole number keeps its ".0", so a reader that tells 120 from 120.0 still sees a float.
    EXPECT_NE(document.find(R"("position":{"x":120.0,"y":-40.5})"), std::string::npos);
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. "meta" sorts before "name", "pages" and "version".
    EXPECT_EQ(document.rfind(R"({"program":{"meta":)", 0), 0u) << "members in byte order of their keys";
}

TEST(FlatExport, StringThatIsNotUtf8IsRefused) {
    ast::Program program;
    // The byte 0xFF can't occur in UTF-8 at any position.
    program.name = "bad\xff";
    // The refusal is an exception and not an entry in the diagnostics, so callers of the export
    // must be ready to catch it.
    EXPECT_THROW(flat(program), json::NotUtf8Error);
}

}  // namespace
}  // namespace stvcc::adapters::editor
