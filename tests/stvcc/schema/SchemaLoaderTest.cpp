// Tests of the schema loader: parse failures, deep nesting, odd documents and refusals in order.
#include "stvcc/schema/SchemaLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stvcc::adapters {
namespace {

// One line per diagnostic: "code:message".
std::string describe(const std::vector<Diagnostic>& diagnostics) {
    // Each message ends in a newline, so the expected texts below do too, and an empty list gives
    // an empty text that can't be mistaken for the "ok" of a successful load.
    std::string text;
    for (const Diagnostic& diagnostic : diagnostics) {
        text += std::to_string(codeNumber(diagnostic.code)) + ":" + diagnostic.message + "\n";
    }
    return text;
}

// Folds success and refusal into one text, so a single table can hold accepted and refused
// schemas. It loads without a source name, which is the lenient form: a missing "blocks" or
// "triggers" section is no error here.
std::string loadErrors(const std::string& json) {
    SchemaLoader loader;
    auto result = loader.load(json);
    return result.isOk() ? "ok\n" : describe(result.error());
}

TEST(SchemaLoader, ParseFailureIsOneSchemaDiagnostic) {
    // These fail for different reasons: no text, a comment after the value, stray text after it, a
    // member without a value, a byte that can't occur in UTF-8, and a number beyond the largest
    // double, which is about 1.8e308.
    for (const char* text : {"", "{} // comment", "{\"a\": 1} x", "{\"a\": }", "{\"a\": \"\xff\"}", "1e505"}) {
        SchemaLoader loader;
        auto result = loader.load(text);
        ASSERT_FALSE(result.isOk()) << text;
        ASSERT_EQ(result.error().size(), 1u) << text;
        const Diagnostic& diagnostic = result.error()[0];
        EXPECT_EQ(codeNumber(diagnostic.code), 1);
        EXPECT_EQ(diagnostic.severity, Severity::Error);
        EXPECT_EQ(diagnostic.category, DiagnosticCategory::Schema);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the message begins with this prefix.
        EXPECT_EQ(diagnostic.message.rfind("JSON parse error: ", 0), 0u) << diagnostic.message;
        // The JSON library puts this tag into its exception texts; the loader has to strip it
        // before the message reaches a user.
        EXPECT_EQ(diagnostic.message.find("json.exception"), std::string::npos) << diagnostic.message;
        EXPECT_TRUE(diagnostic.spans.empty());
    }
}

// The text is well formed, with 100000 objects opened and as many closed, so its depth is the
// reason for refusal. A reader that recursed once per level could exhaust the stack and take the
// whole test program down instead of failing one test.
TEST(SchemaLoader, DeepNestingIsRefusedNotACrash) {
    std::string deep = R"({"blocks": {"b": {"category": "c", "defaultProps": )";
    for (int i = 0; i < 100000; ++i) deep += "{\"a\":";
    deep += "1";
    for (int i = 0; i < 100000; ++i) deep += "}";
    deep += "}}}";
    std::string errors = loadErrors(deep);
    // On failure only the first 200 characters are printed, as a message that quoted its input
    // could be huge.
    EXPECT_EQ(errors.rfind("1:JSON parse error: ", 0), 0u) << errors.substr(0, 200);
}

// Without a source name, a root or section of the wrong kind counts as absent and leaves the
// defaults. That covers an array root, a number root, and an object in which "blocks" is an array
// and "version" a number. The same "[]" is refused once a source name is given.
TEST(SchemaLoader, OddlyShapedDocumentsLoadEmpty) {
    for (const char* text : {"{}", "[]", "7",
                             R"({"blocks": [], "triggers": 1, "enums": "x", "types": null, "categories": true,
                                 "binaryFormat": [], "twsCompat": 3, "version": 2, "$id": {}})"}) {
        SchemaLoader loader;
        auto result = loader.load(text);
        ASSERT_TRUE(result.isOk()) << text << "\n" << describe(result.error());
        const schema::Schema& schema = result.value();
        EXPECT_TRUE(schema.blocks.empty());
        EXPECT_TRUE(schema.version.empty());
        EXPECT_TRUE(schema.id.empty());
        // A "twsCompat" that is a number still leaves the sort key at its default text, not empty.
        EXPECT_EQ(schema.twsCompat.constsSortBy, "name");
        EXPECT_EQ(schema.binaryFormat.userEventsOffset, 0);
    }
}

// Text from a file must be a schema: read as one above, any of these would be a schema without
// blocks, and every program would fail in words that hide why.
TEST(SchemaLoader, AFileThatIsNoSchemaIsRefusedByName) {
    // The pairs hold a text and the reason expected for it. The root's kind is judged first, then
    // whether "blocks" and "triggers" are there, then the kinds of the sections. With both
    // "triggers" and "enums" given as arrays, the answer names "triggers" alone, so the check
    // stops at the first fault.
    const std::pair<const char*, const char*> cases[] = {
        {"[]", "the document is an array, not an object"},
        {"7", "the document is a number, not an object"},
        {"{}", "it has no \"blocks\" section"},
        {R"({"binaryFormat": {"x": "y"}})", "it has no \"blocks\" section"},
        {R"({"blocks": {}})", "it has no \"triggers\" section"},
        {R"({"blocks": {}, "triggers": [], "enums": []})", "its \"triggers\" section is an array, not an object"},
        {R"({"blocks": {}, "triggers": {}, "twsCompat": 3})", "its \"twsCompat\" section is a number, not an object"},
    };
    for (const auto& [json, why] : cases) {
        const auto result = SchemaLoader().load(json, "--schema: s.json");
        ASSERT_FALSE(result.isOk()) << json;
        EXPECT_EQ(describe(result.error()), std::string("1:--schema: s.json: not a block schema: ") + why + "\n") << json;
    }
    // Both sections may be empty; they just have to be there as objects. This is the smallest text
    // accepted from a named source.
    EXPECT_TRUE(SchemaLoader().load(R"({"blocks": {}, "triggers": {}})", "--schema: s.json").isOk());
}

// The whole diagnostic text is compared, so an added, lost or reordered diagnostic fails the case
// as surely as a wrong message.
TEST(SchemaLoader, RefusalsAndTheirOrder) {
    struct Case {
        const char* name;
        const char* json;
        const char* expected;
    };
    // Blocks are compared in name order, not document order: with c, a and b all on 0x01, a is the
    // holder and b and c are each reported against it. Opcodes are compared as written, so 0x01
    // and 0x1 don't collide, nor do blocks without an id. An empty timeoutParam passes because its
    // presence is what counts. In the last case the reader refuses block b, so b appears neither
    // in the collisions nor in the later rules.
    const Case cases[] = {
        {"missing category", R"({"blocks": {"b": {}}})", "201:Block 'b' missing category\n"},
        {"undefined category", R"({"blocks": {"b": {"category": "flow"}}})",
         "201:Block 'b' references undefined category 'flow'\n"},
        {"gate mode case", R"({"categories": {"c": {}}, "blocks": {"b": {"category": "c", "gateMode": "Timeout"}}})",
         "202:Block 'b' has invalid gateMode 'Timeout'. Must be 'blocking', 'polling', or 'timeout'\n"},
        {"empty gate mode", R"({"categories": {"c": {}}, "blocks": {"b": {"category": "c", "gateMode": ""}}})",
         "202:Block 'b' has invalid gateMode ''. Must be 'blocking', 'polling', or 'timeout'\n"},
        {"timeout without param", R"({"categories": {"c": {}}, "blocks": {"b": {"category": "c", "gateMode": "timeout"}}})",
         "203:Block 'b' with gateMode='timeout' must have timeoutParam\n"},
        {"timeout with empty param",
         R"({"categories": {"c": {}}, "blocks": {"b": {"category": "c", "gateMode": "timeout", "timeoutParam": ""}}})",
         "ok\n"},
        {"variable nullable reports only 206",
         R"({"categories": {"c": {}}, "blocks": {"b": {"category": "c", "fields": {"v": {"type": "variable", "nullable": true}}}}})",
         "206:Parameter 'v' in block 'b' has type 'variable' but no category specified\n"},
        {"nullable int", R"({"categories": {"c": {}}, "blocks": {"b": {"category": "c",
            "fields": {"n": {"type": "int", "nullable": true, "category": ["x"]}}}}})",
         "205:Parameter 'n' in block 'b' cannot be nullable for type 'int'\n"},
        {"block collisions against the first holder", R"({"categories": {"c": {}}, "blocks": {
            "c": {"id": "0x01", "category": "c"}, "a": {"id": "0x01", "category": "c"}, "b": {"id": "0x01", "category": "c"}}})",
         "204:Opcode collision: blocks 'a' and 'b' both use opcode 0x01\n"
         "204:Opcode collision: blocks 'a' and 'c' both use opcode 0x01\n"},
        {"domains, spellings and kinds keep opcodes apart", R"({"categories": {"c": {}},
            "blocks": {"a": {"id": "0x01", "category": "c"}, "b": {"id": "0x01", "category": "c", "opcodeDomain": "filter"},
                       "d": {"id": "0x1", "category": "c"}, "e": {"category": "c"}, "f": {"category": "c"}},
            "triggers": {"t": {"id": "0x01"}}})",
         "ok\n"},
        {"trigger collision", R"({"triggers": {"x": {"id": "0x02"}, "y": {"id": "0x02"}}})",
         "204:Trigger opcode collision: triggers 'x' and 'y' both use opcode 0x02\n"},
        {"readers first, then collisions blocks before triggers, then per-block rules", R"({
            "blocks": {"a": {"id": "0x01"}, "b": {"id": "0x01", "fields": {"t": {"tupleItems": []}}},
                       "c": {"id": "0x01", "gateMode": "x", "category": "nope",
                             "fields": {"p": {"type": "int", "nullable": true}, "q": {"type": "variable"}}}},
            "triggers": {"x": {"id": "0x02"}, "y": {"id": "0x02"}},
            "enums": {"E": {"A": "bad"}}})",
         "104:tupleItems must be a nonempty array\n"
         "1:Enum value must be integer or object\n"
         "204:Opcode collision: blocks 'a' and 'c' both use opcode 0x01\n"
         "204:Trigger opcode collision: triggers 'x' and 'y' both use opcode 0x02\n"
         "201:Block 'a' missing category\n"
         "201:Block 'c' references undefined category 'nope'\n"
         "202:Block 'c' has invalid gateMode 'x'. Must be 'blocking', 'polling', or 'timeout'\n"
         "205:Parameter 'p' in block 'c' cannot be nullable for type 'int'\n"
         "206:Parameter 'q' in block 'c' has type 'variable' but no category specified\n"},
    };
    // The case name is printed on failure, since the JSON texts are too long to tell apart
    // quickly.
    for (const Case& c : cases) {
        EXPECT_EQ(loadErrors(c.json), c.expected) << c.name;
    }
}

// The diagnostics come from two stages. Block b is refused by its reader and gets no second
// diagnostic for its missing category, while c is read and then fails the category rule. That
// makes exactly two, the reader's first.
TEST(SchemaLoader, CheckDiagnosticsAreSchemaErrorsWithoutLocation) {
    SchemaLoader loader;
    auto result = loader.load(R"({"blocks": {"b": {"fields": {"t": {"tupleItems": null}}}, "c": {}}})");
    ASSERT_FALSE(result.isOk());
    ASSERT_EQ(result.error().size(), 2u);
    EXPECT_EQ(result.error()[0].category, DiagnosticCategory::Validation);  // the parameter reader's own
    EXPECT_EQ(result.error()[1].category, DiagnosticCategory::Schema);
    for (const Diagnostic& diagnostic : result.error()) {
        EXPECT_EQ(diagnostic.severity, Severity::Error);
        EXPECT_TRUE(diagnostic.spans.empty());
        EXPECT_TRUE(diagnostic.path.empty());
    }
}

// A value of a kind a reader cannot use refuses its entry in the loader's own words, named by the
// source the caller gives; nothing escapes as the JSON library's exception.
TEST(SchemaLoader, ValuesOfTheWrongKindRefuseTheirEntry) {
    // Both "blocks" and "triggers" are present in these texts because a named source is refused
    // earlier without them. A null paletteVisible is refused, though a null defaultProps is read
    // as absent. In the last row the text form of "requires" is usable, and the number inside the
    // object form is what refuses the trigger.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"triggers": {}, "blocks": {"b": []}})", "\"blocks\" entry 'b'"},
        {R"({"triggers": {}, "blocks": {"b": 5}})", "\"blocks\" entry 'b'"},
        {R"({"triggers": {}, "blocks": {"b": {"paletteVisible": "no"}}})", "\"blocks\" entry 'b'"},
        {R"({"triggers": {}, "blocks": {"b": {"paletteVisible": null}}})", "\"blocks\" entry 'b'"},
        {R"({"blocks": {}, "triggers": {"t": {"opcodeDomain": 3}}})", "\"triggers\" entry 't'"},
        {R"({"triggers": {}, "blocks": {"b": {"fields": {"p": {"requires": [7]}}}}})", "\"blocks\" entry 'b'"},
        {R"({"blocks": {}, "triggers": {"t": {"variadicField": {"requires": "x", "type": "ref"}, "fields": {"p": {"requires": {"k": 1}}}}}})",
         "\"triggers\" entry 't'"},
    };
    for (const auto& [json, entry] : cases) {
        SchemaLoader loader;
        const auto result = loader.load(json, "--schema: s.json");
        ASSERT_FALSE(result.isOk()) << json;
        // The refused blocks have no category either, yet there is one diagnostic: an entry that
        // couldn't be read isn't checked further.
        ASSERT_EQ(result.error().size(), 1u) << json;
        EXPECT_EQ(result.error()[0].message,
                  std::string("--schema: s.json: ") + entry + " holds a value of a kind the schema reader cannot use")
            << json;
    }
    // The brackets are never closed, but the limit of 256 is passed before the end of the text is
    // reached, so depth is reported and not the syntax error.
    std::string deep(300, '[');
    EXPECT_EQ(describe(SchemaLoader().load(deep, "--schema: s.json").error()),
              "1:--schema: s.json: nested deeper than 256 levels\n");
    // Columns count from 1: the brace is column 1, the quoted name takes 2 to 9, the colon is 10
    // and the space 11, so the number starts at column 12. It is refused while parsing, before the
    // kind of "blocks" matters.
    const auto unreadable = SchemaLoader().load("{\"blocks\": 1e999}", "--schema: s.json");
    ASSERT_FALSE(unreadable.isOk());
    EXPECT_EQ(unreadable.error()[0].message,
              "--schema: s.json: invalid JSON: syntax error at line 1, column 12: expected a number within the range "
              "of doubles, found '1e999'");
}

// No source name is passed, so this text may do without "blocks" and "triggers", and the sections
// that are there must still be read.
TEST(SchemaLoader, ReadsTopLevelTexts) {
    SchemaLoader loader;
    auto result = loader.load(R"({"$id": "urn:x", "version": "9.1", "twsCompat": {"mandatoryConsts": ["A"]},
        "binaryFormat": {"userEventsOffset": 5}, "categories": {"c": {"order": 3}}, "types": {"t": {}}})");
    ASSERT_TRUE(result.isOk());
    EXPECT_EQ(result.value().id, "urn:x");
    EXPECT_EQ(result.value().version, "9.1");
    EXPECT_EQ(result.value().twsCompat.mandatoryConsts, std::vector<std::string>{"A"});
    EXPECT_EQ(result.value().binaryFormat.userEventsOffset, 5);
    EXPECT_EQ(result.value().categories.at("c").order, 3);
    EXPECT_EQ(result.value().types.count("t"), 1u);
    EXPECT_TRUE(result.value().localConsts.empty());
}

}  // namespace
}  // namespace stvcc::adapters
