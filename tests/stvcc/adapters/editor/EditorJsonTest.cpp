// Tests of the editor JSON pieces: values, quoted formats, placement, trigger ids and parameters, meta.
#include <gtest/gtest.h>

#include "stvcc/UiNodeId.h"
#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/adapters/editor/EditorValueText.h"
#include "tests/stvcc/adapters/editor/DeclarationTexts.h"
#include "tests/stvcc/adapters/editor/EditorFixturePrograms.h"

namespace stvcc::adapters::editor {
namespace {

using namespace testing;

// Each row is one kind of value with the exact JSON text expected for it.
TEST(EditorJson, ValuesAsTheDocumentsWriteThem) {
    struct Row {
        const char* name;
        ast::Value value;
        const char* json;
    };
    // A float is widened to double before it is printed, so 0.1f shows the digits of its nearest
    // float, 0.10000000149011612, while 1.5f is exact and stays short. 3.0f keeps its ".0", which
    // tells it from an integer. A reference is written as its bare name, the same as a string
    // would be, so its kind has to be carried elsewhere, in the reference hints.
    const std::vector<Row> rows = {
        {"integer", std::int32_t{-7}, "-7"},
        {"float widened", 0.1f, "0.10000000149011612"},
        {"float exact", 1.5f, "1.5"},
        {"float integral", 3.0f, "3.0"},
        {"string", std::string("a\"b"), R"("a\"b")"},
        {"reference by name", constant("LIMIT"), R"("LIMIT")"},
        {"reference list", std::vector<ast::Ref>{global("a"), constant("B")}, R"(["a","B"])"},
        {"tuple list", std::vector<ast::ScalarValue>{std::int32_t{1}, 2.7f, std::string("s"), global("v")},
         R"([1,2.700000047683716,"s","v"])"},
    };
    for (const auto& row : rows) {
        json::JsonWriter out;
        writeAstValue(out, row.value);
        EXPECT_EQ(out.take(), row.json) << row.name;
    }
}

// Only "text" and "smsText" get a mark here. "message" is a marked name too but holds a constant,
// "title" holds literal text under a name that takes no mark, and "count" is a number. The members
// come out in key order, not in the order listed.
TEST(EditorJson, QuotedFormatOnlyForLiteralTextParameters) {
    const ast::ParamMap params = {{"text", std::string("hi")},      {"message", constant("M")},
                                  {"smsText", std::string("sms")},  {"title", std::string("t")},
                                  {"count", std::int32_t{2}}};
    json::JsonWriter out;
    writeParams(out, params);
    EXPECT_EQ(out.take(),
              R"({"count":2,"message":"M","smsText":"sms","text":"hi","title":"t",)"
              R"("x-format:smsText":{"quoted":true},"x-format:text":{"quoted":true}})");
}

// The id is passed apart from the placement, which supplies the coordinates.
std::string writtenXui(const ast::UiMetadata& placement) {
    json::JsonWriter out;
    writeXui(out, placement.id, &placement);
    return out.take();
}

TEST(EditorJson, PlacementNeedsBothCoordinatesForAPosition) {
    EXPECT_EQ(writtenXui({"a", 120.0, 7.25}), R"({"id":"a","position":{"x":120.0,"y":7.25}})");
    // One coordinate alone is dropped: x is 1.0 here, yet no position is written.
    EXPECT_EQ(writtenXui({"b", 1.0, std::nullopt}), R"({"id":"b"})");
    EXPECT_EQ(writtenXui({"c", std::nullopt, std::nullopt}), R"({"id":"c"})");
}

// The editor id is worked out by the caller, usually with triggerEditorId, and only written here.
std::string writtenTrigger(const ast::Trigger& trigger, const std::string& editorId) {
    json::JsonWriter out;
    writeTrigger(out, trigger, editorId, {});
    return out.take();
}

// With no placement, the id is derived from the page name, the chain name and the word "trigger",
// so the expected text calls the same generator. The global "who" gets a hint of kind 0, while the
// plain number "delay" gets none.
TEST(EditorJson, TriggerWithoutPlacementGetsTheGeneratedId) {
    ast::Trigger trigger;
    trigger.event = "device_start";
    trigger.params = {{"delay", std::int32_t{5}}, {"who", global("g")}};
    std::vector<Diagnostic> diagnostics;
    reportReservedTriggerParams(trigger, "boot", diagnostics);
    EXPECT_EQ(writtenTrigger(trigger, triggerEditorId(trigger, "Page", "boot")),
              R"({"delay":5,"event":"device_start","referenceHints":{"who":{"kind":0,"name":"g"}},"who":"g",)"
              R"("x-ui":{"id":")" + makeUiNodeId("Page", "boot", "trigger") + R"("}})");
    EXPECT_TRUE(diagnostics.empty());
}

// A parameter named like a fixed member of the trigger object used to overwrite it (or be
// overwritten): the event, the placement or the hints were lost without a word.
TEST(EditorJson, TriggerParametersWithReservedNamesAreRefused) {
    ast::Trigger trigger;
    trigger.event = "incoming_command";
    // A placement that has an id supplies it, so "t1" is expected in place of a generated one.
    trigger.ui = ast::UiMetadata{"t1", std::nullopt, std::nullopt};
    trigger.params = {{"event", std::string("spoofed")},
                      {"x-ui", std::string("covered")},
                      {"referenceHints", std::string("lost")},
                      {"command", constant("CMD")}};
    std::vector<Diagnostic> diagnostics;
    // Reporting and writing are separate calls: this one produces the errors, and the writer
    // leaves the reserved parameters out by itself. "command" is not reserved and keeps both its
    // value and its hint, of kind 1 for a constant.
    reportReservedTriggerParams(trigger, "chainA", diagnostics);
    EXPECT_EQ(writtenTrigger(trigger, triggerEditorId(trigger, "p", "chainA")),
              R"({"command":"CMD","event":"incoming_command","referenceHints":{"command":{"kind":1,"name":"CMD"}},)"
              R"("x-ui":{"id":"t1"}})");
    // Must stop the test on a mismatch, since three messages are indexed below. They arrive in key
    // order, "event", "referenceHints", "x-ui", although the parameters are listed otherwise.
    ASSERT_EQ(diagnostics.size(), 3u);
    std::vector<std::string> messages;
    for (const auto& diagnostic : diagnostics) {
        EXPECT_EQ(diagnostic.severity, Severity::Error);
        EXPECT_EQ(codeNumber(diagnostic.code), RESERVED_TRIGGER_PARAM_CODE);
        EXPECT_EQ(diagnostic.category, DiagnosticCategory::Editor);
        messages.push_back(diagnostic.message);
    }
    EXPECT_EQ(messages[0], "Trigger parameter 'event' of chain 'chainA' has a name the editor graph reserves; it is left out");
    EXPECT_NE(messages[1].find("'referenceHints'"), std::string::npos);
    EXPECT_NE(messages[2].find("'x-ui'"), std::string::npos);
}

// An empty program gives an empty object without even the "meta" member.
TEST(EditorJson, MetaLeavesOutEmptyListsAndInlinedConstants) {
    EXPECT_EQ(metaText(ast::Program{}), "{}");

    ast::Program program;
    program.consts.push_back({"ON", ast::VarType::String, std::string("ON"), std::nullopt, std::nullopt});
    // The number 9 is no named variable type, so it is written as "unknown". The only constant is
    // in the inlined set, so the "consts" list disappears as a whole, and a variable without a
    // value has no "init".
    program.vars.push_back({"v", static_cast<ast::VarType>(9), std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(metaText(program, {"ON"}), R"({"meta":{"vars":[{"name":"v","type":"unknown"}]}})");
}

// Names are matched exactly: "Float", "unknown" and the empty name all fall back to Int. A type
// written as "unknown" is therefore read back as an integer.
TEST(EditorJson, VarTypeNames) {
    const std::vector<std::pair<const char*, ast::VarType>> rows = {
        {"int", ast::VarType::Int},       {"float", ast::VarType::Float}, {"string", ast::VarType::String},
        {"script", ast::VarType::Script}, {"unknown", ast::VarType::Int}, {"Float", ast::VarType::Int},
        {"", ast::VarType::Int}};
    for (const auto& [name, type] : rows) EXPECT_EQ(stringToVarType(name), type) << name;
}

}  // namespace
}  // namespace stvcc::adapters::editor
