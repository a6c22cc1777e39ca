// Tests of reading editor-graph documents: version keys, number and list rules, parameters, placement, meta.
#include <gtest/gtest.h>

#include <limits>

#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/EditorGraphDocument.h"
#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/ast_utils/InlinedLiteralConsts.h"
#include "tests/stvcc/adapters/editor/DeclarationTexts.h"
#include "tests/stvcc/adapters/editor/EditorFixturePrograms.h"
#include "tests/stvcc/json/LibraryJson.h"
#include "tests/stvcc/json/TextDocument.h"

namespace stvcc::adapters::editor {
namespace {

using namespace testing;
using json::testing::documentOf;

// The failure of `read`, as "path: reason", or "" when it succeeds.
template <typename Read>
std::string shapeErrorOf(Read read) {
    // A caught error always yields at least ": ", so the empty string can only mean that `read`
    // returned. Any other exception type passes through and fails the calling test.
    try {
        read();
    } catch (const DocumentShapeError& error) {
        return error.path() + ": " + error.what();
    }
    return "";
}

// The fraction is cut toward zero, so 1.9 gives 1 and -1.9 gives -1, and a boolean counts as 1 or
// 0. The range applies to the cut value: 2147483647.5 is above the largest int32 as written but
// becomes 2147483647 and is accepted.
TEST(EditorGraphDocument, VersionKeysConvertToInt32) {
    // C++ has no negative literals: 2147483648 would be typed before the minus applies, and it
    // does not fit a 32-bit int. Hence the smallest value is written as -2147483647 - 1.
    const std::vector<std::pair<const char*, std::int32_t>> accepted = {
        {"1", 1}, {"1.9", 1}, {"-1.9", -1}, {"true", 1}, {"false", 0}, {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1}, {"2147483647.5", 2147483647}};
    for (const auto& [text, expected] : accepted) {
        // The temporary document lives until the end of this full expression, so its root stays
        // usable during the call.
        EXPECT_EQ(readInt32Key(documentOf(text).root(), "version"), expected) << text;
    }
}

// Numbers beyond the 32-bit range used to keep only their low bits, so 4294967297 read as
// version 1; a float beyond it was not even defined behaviour.
TEST(EditorGraphDocument, VersionKeysBeyondInt32AreRefusedAtTheirPath) {
    // The rows cover one step past each side, an unsigned 64-bit value and a float. A quoted
    // number and null fail earlier, for their type rather than their range, although a boolean
    // passes as a number.
    const std::vector<std::pair<const char*, const char*>> refused = {
        {"4294967297", "program.version: is outside the 32-bit integer range"},
        {"-2147483649", "program.version: is outside the 32-bit integer range"},
        {"18446744073709551615", "program.version: is outside the 32-bit integer range"},
        {"1e300", "program.version: is outside the 32-bit integer range"},
        {"\"1\"", "program.version: must be a number"},
        {"null", "program.version: must be a number"},
    };
    for (const auto& row : refused) {
        const json::Document value = documentOf(row.first);
        // The second argument is only the path to report: the documents here are bare numbers with
        // no "program.version" member, and the reader repeats the text as given.
        EXPECT_EQ(shapeErrorOf([&] { readInt32Key(value.root(), "program.version"); }), row.second) << row.first;
    }
}

// The path travels twice, inside the message for people and in its own field for callers. The
// document kind passed in fills the "Invalid ... JSON" part.
TEST(EditorGraphDocument, ShapeDiagnosticCarriesThePath) {
    const Diagnostic diagnostic = shapeDiagnostic(DocumentShapeError("program.pages[2].name", "must be a string"),
                                                  EDITOR_GRAPH_DOCUMENT);
    EXPECT_EQ(diagnostic.severity, Severity::Error);
    EXPECT_EQ(codeNumber(diagnostic.code), 511);
    EXPECT_EQ(diagnostic.category, DiagnosticCategory::Editor);
    EXPECT_EQ(diagnostic.message, "Invalid EditorGraph JSON: program.pages[2].name: must be a string");
    EXPECT_EQ(diagnostic.path, "program.pages[2].name");
    // An empty path means the document itself and is shown as "(root)", so the message never has a
    // gap between its colons.
    EXPECT_EQ(shapeDiagnostic(DocumentShapeError("", "must be an object"), "FlowGraph").message,
              "Invalid FlowGraph JSON: (root): must be an object");
}

TEST(EditorGraphDocument, TextThatIsNotOneJsonValueIsOneDiagnostic) {
    // Columns count from 1 and point at the first character that cannot be accepted. In `{"a":
    // 1,}` the comma is column 8 and the brace after it, column 9, is reported. The lone byte 0xff
    // is not valid UTF-8 and is itself column 8, while 1e999 is well formed but too large, so it
    // is reported from its first digit.
    const std::vector<std::pair<std::string, const char*>> rows = {
        {"", "the text ends at line 1, column 1 before the JSON value does"},
        {"{\"a\": 1,}", "syntax error at line 1, column 9"},
        {"{} // note", "syntax error at line 1, column 4"},
        {"{\"a\": \"\xff\"}", "syntax error at line 1, column 8"},
        {"{\"a\": 1e999}", "the number 1e999 at line 1, column 7 is out of range"},
    };
    for (const auto& [text, reason] : rows) {
        std::vector<Diagnostic> diagnostics;
        EXPECT_FALSE(readDocumentText(text, EDITOR_GRAPH_DOCUMENT, diagnostics).has_value()) << text;
        // The count is asserted, not just expected, because the next lines index the first
        // element.
        ASSERT_EQ(diagnostics.size(), 1u) << text;
        EXPECT_EQ(codeNumber(diagnostics[0].code), 511);
        EXPECT_EQ(diagnostics[0].message, std::string("Invalid EditorGraph JSON: ") + reason);
    }
    std::vector<Diagnostic> diagnostics;
    // On success the document is returned and nothing is added to the diagnostics. The content is
    // compared through a second JSON library, so a fault in this reader cannot hide behind its own
    // comparison.
    const auto read = readDocumentText(R"({"version": 1})", EDITOR_GRAPH_DOCUMENT, diagnostics);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(json::testing::toLibraryJson(read->root()), nlohmann::json::parse(R"({"version": 1})"));
    EXPECT_TRUE(diagnostics.empty());
}

// The float-kind rule before the number rule: a number written as a float stays one wherever the
// field takes floats; an integral one becomes an integer only where the field takes integers.
TEST(EditorGraphDocument, NumberAndDeclarationValueRules) {
    // One JSON text is read two ways: as a declaration of the given type, and as a parameter under
    // each of the three field kinds.
    struct Row {
        const char* json;
        ast::VarType type;
        // Not optional, unlike the fields below: a declaration must have some value, so null, an
        // object or a list reads as integer 0, where null and an object give no parameter at all.
        ast::Value declared;
        // The parameter read for a field that takes integers only, integers and floats, floats only.
        std::optional<ast::Value> integerOnly;
        std::optional<ast::Value> either;
        std::optional<ast::Value> floatOnly;
    };
    const std::int32_t low = -2147483647 - 1;
    // The row 16777217.0 shows that the integer must not be taken from a float32: 16777217 is 2^24
    // + 1, which float32 rounds to 16777216, yet the integer-only field gets 16777217. 3000000000
    // exceeds int32, so even that field gets a float. 2147483647 rounds up to 2147483648 as a
    // float. Booleans become integers even where only floats are taken.
    const std::vector<Row> rows = {
        {"7.0", ast::VarType::Int, 7.0f, std::int32_t{7}, 7.0f, 7.0f},
        {"7", ast::VarType::Int, std::int32_t{7}, std::int32_t{7}, std::int32_t{7}, 7.0f},
        {"1234567.0", ast::VarType::Float, 1234567.0f, std::int32_t{1234567}, 1234567.0f, 1234567.0f},
        {"-0.0", ast::VarType::Float, -0.0f, std::int32_t{0}, -0.0f, -0.0f},
        {"1e3", ast::VarType::String, 1000.0f, std::int32_t{1000}, 1000.0f, 1000.0f},
        {"16777217.0", ast::VarType::Float, 16777216.0f, std::int32_t{16777217}, 16777216.0f, 16777216.0f},
        {"2", ast::VarType::Float, 2.0f, std::int32_t{2}, std::int32_t{2}, 2.0f},
        {"2.5", ast::VarType::Int, 2.5f, 2.5f, 2.5f, 2.5f},
        {"3000000000", ast::VarType::Int, 3e9f, 3e9f, 3e9f, 3e9f},
        {"-2147483648", ast::VarType::Int, low, low, low, -2147483648.0f},
        {"2147483647", ast::VarType::Int, std::int32_t{2147483647}, std::int32_t{2147483647}, std::int32_t{2147483647},
         2147483648.0f},
        {"true", ast::VarType::Float, std::int32_t{1}, std::int32_t{1}, std::int32_t{1}, std::int32_t{1}},
        {"\"abc\"", ast::VarType::Float, std::string("abc"), std::string("abc"), std::string("abc"), std::string("abc")},
        {"null", ast::VarType::String, std::int32_t{0}, std::nullopt, std::nullopt, std::nullopt},
        {"{}", ast::VarType::Int, std::int32_t{0}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        const json::Document document = documentOf(row.json);
        const json::Value value = document.root();
        // The declared type matters in one direction only: "2" declared Float becomes 2.0f, but
        // 7.0 declared Int stays 7.0f.
        EXPECT_EQ(jsonToAstValue(value, row.type, "v"), row.declared) << row.json;
        // Only the field kind varies between the three reads. The list rule is a fixed argument
        // here, since no row holds a list.
        const auto read = [&value](NumberField field) {
            return parameterValueFromJson(value, ListNumberNames::AnyIntegerText, field, "v");
        };
        EXPECT_EQ(read(NumberField::IntegerOnly), row.integerOnly) << row.json;
        EXPECT_EQ(read(NumberField::Either), row.either) << row.json;
        EXPECT_EQ(read(NumberField::FloatOnly), row.floatOnly) << row.json;
    }
    // A list names its numbers whatever the field takes.
    const json::Document list = documentOf(R"(["a", 3, 1.5, 3000000000])");
    // The same list is no value for a declaration, which falls back to integer 0, but becomes a
    // list of references as a parameter.
    EXPECT_EQ(jsonToAstValue(list.root(), ast::VarType::Int, "v"), ast::Value(std::int32_t{0}));
    // The numbers turn into names: 1.5 gets six decimals, and 3000000000 keeps its integer text
    // even though a lone number of that size would become a float.
    EXPECT_EQ(parameterValueFromJson(list.root(), ListNumberNames::AnyIntegerText, NumberField::FloatOnly, "v"),
              ast::Value(std::vector<ast::Ref>{global("a"), global("3"), global("1.500000"), global("3000000000")}));
}

// A number in a list names a reference: the editor graph by its integer text at any size, the
// flow graph by its integer text within the 32-bit range only.
TEST(EditorGraphDocument, ListNumbersAreNamedByTheRuleOfTheirDocument) {
    struct Row {
        const char* json;
        const char* editorName;
        const char* flowName;
    };
    // 9007199254740993 is 2^53 + 1, the first integer a double cannot hold. The editor name keeps
    // the final 3, so it is not made through a double, while the flow name ends in 2 because it
    // is. A whole float such as 7.0 is named as an integer in both, and -0.0 loses its sign.
    const std::vector<Row> rows = {
        {"3", "3", "3"},
        {"-2147483648", "-2147483648", "-2147483648"},
        {"7.0", "7", "7"},
        {"-0.0", "0", "0"},
        {"1.5", "1.500000", "1.500000"},
        {"-2.25", "-2.250000", "-2.250000"},
        {"3000000000", "3000000000", "3000000000.000000"},
        {"3000000000.0", "3000000000", "3000000000.000000"},
        {"-2147483649", "-2147483649", "-2147483649.000000"},
        // Integers the document holds exactly keep every digit, past what a double holds.
        {"9007199254740993", "9007199254740993", "9007199254740992.000000"},
        {"18446744073709551615", "18446744073709551615", "18446744073709551616.000000"},
        {"-9223372036854775808", "-9223372036854775808", "-9223372036854775808.000000"},
        {"1e20", "100000000000000000000", "100000000000000000000.000000"},
    };
    for (const auto& row : rows) {
        const json::Document number = documentOf(row.json);
        EXPECT_EQ(referenceNameOfNumber(number.root(), ListNumberNames::AnyIntegerText), row.editorName) << row.json;
        EXPECT_EQ(referenceNameOfNumber(number.root(), ListNumberNames::Int32IntegerText), row.flowName) << row.json;
    }
    // The double nearest 1e300 is not exactly a power of ten, so its digits are not a 1 followed
    // by zeros. The test checks the length, one digit plus 300, and that the text converts back to
    // the same double.
    const std::string name = referenceNameOfNumber(documentOf("1e300").root(), ListNumberNames::AnyIntegerText);
    EXPECT_EQ(name.size(), 301u);
    EXPECT_EQ(std::stod(name), 1e300);
}

TEST(EditorGraphDocument, BlockValueAndTriggerParameters) {
    // Each parameter's number read by its own field: "whole" takes integers only.
    const NumberFieldOf fields = [](const std::string& name) {
        return name == "whole" ? NumberField::IntegerOnly : NumberField::Either;
    };
    // The map starts with "n" already set, to show that a value in the document replaces an entry
    // put there earlier.
    ast::ParamMap fromObject = {{"n", std::int32_t{9}}};
    readBlockValue(documentOf(R"({"n": 2.5, "flag": true, "list": ["a", 3], "text": "hi", "f": 2.0, "whole": 2.0,
                                  "x-format:text": {"quoted": true}, "gone": null})")
                       .root(),
                   fromObject, ListNumberNames::AnyIntegerText, fields, "v");
    // The null member and the nested object under "x-format:text" leave no entry, and the boolean
    // is stored as integer 1.
    EXPECT_EQ(fromObject, (ast::ParamMap{{"f", 2.0f},
                                         {"flag", std::int32_t{1}},
                                         {"list", std::vector<ast::Ref>{global("a"), global("3")}},
                                         {"n", 2.5f},
                                         {"text", std::string("hi")},
                                         {"whole", std::int32_t{2}}}));

    ast::ParamMap fromScalar;
    // A value that is not an object has no member names, so a lone scalar is stored under the name
    // "value".
    readBlockValue(documentOf("5.0").root(), fromScalar, ListNumberNames::AnyIntegerText, fields, "v");
    EXPECT_EQ(fromScalar, (ast::ParamMap{{"value", 5.0f}}));
    ast::ParamMap fromArray;
    // A value that is itself a list gives no parameters, and its inner [1] is not refused, because
    // elements are checked only in lists that belong to a named parameter.
    readBlockValue(documentOf("[[1]]").root(), fromArray, ListNumberNames::AnyIntegerText, fields, "v");
    EXPECT_TRUE(fromArray.empty());

    ast::ParamMap trigger;
    // A trigger takes scalars only. Its placement, its reference hints and any list are passed
    // over, so the nested [[1]], which a block's parameter would refuse, raises no error here.
    readTriggerParams(documentOf(R"({"event": "e", "x-ui": {"id": "t"}, "referenceHints": {}, "list": [[1]],
                                     "n": 7.0, "whole": 7.0, "s": "x", "big": 3000000000})")
                          .root(),
                      trigger, fields, "t");
    EXPECT_EQ(trigger,
              (ast::ParamMap{{"big", 3e9f}, {"n", 7.0f}, {"s", std::string("x")}, {"whole", std::int32_t{7}}}));
}

// A list parameter holds names and numbers: any other element is refused at its path, not dropped.
TEST(EditorGraphDocument, ListElementsOtherThanNamesAndNumbersAreRefusedAtTheirPath) {
    // Returns the path and reason for one block value, or an empty string if it is accepted. The
    // map is fresh on each call, so no row sees parameters left by another.
    const auto errorOf = [](const char* value) {
        ast::ParamMap params;
        const json::Document document = documentOf(value);
        const NumberFieldOf fields = [](const std::string&) { return NumberField::Either; };
        return shapeErrorOf([&] { readBlockValue(document.root(), params, ListNumberNames::AnyIntegerText, fields, "v"); });
    };
    // The index counts from 0 over all elements, good ones included: "a" is element 0, so the
    // inner list is reported as args[1].
    EXPECT_EQ(errorOf(R"({"args": ["a", [1]]})"), "v.args[1]: must be a string or a number");
    EXPECT_EQ(errorOf(R"({"m": "x", "args": [{"b": 1}]})"), "v.args[0]: must be a string or a number");
    // A boolean is refused inside a list, although as a plain parameter it is read as 1 or 0.
    EXPECT_EQ(errorOf(R"({"args": ["a", 2, true]})"), "v.args[2]: must be a string or a number");
    EXPECT_EQ(errorOf(R"({"args": [null]})"), "v.args[0]: must be a string or a number");
    // Of a repeated name the last counts, as everywhere in a document.
    EXPECT_EQ(errorOf(R"({"args": [null], "args": ["a"]})"), "");
    // Only the lists of a block's parameters: an object member and a value that is a list give no parameter.
    EXPECT_EQ(errorOf(R"({"args": ["a", 2], "o": {"p": [true]}})"), "");
    // With no parameter name to hold it, the outer list is ignored whole, and its inner list and
    // null are never checked.
    EXPECT_EQ(errorOf(R"([[1], null])"), "");
}

// A number no float32 holds is refused at its path in every place a number is read; one that
// rounds to the largest float32 is that float.
TEST(EditorGraphDocument, FloatsBeyondTheFloat32RangeAreRefusedAtTheirPath) {
    const NumberFieldOf either = [](const std::string&) { return NumberField::Either; };
    // 3.4028235677973366e38 lies halfway between the largest float32 and 2^128, the next step.
    // Rounding a tie to even would go up to infinity, so the midpoint is already refused.
    for (const char* number : {"3.5e38", "-3.5e38", "1e300", "3.4028235677973366e38"}) {
        const json::Document value = documentOf(number);
        EXPECT_EQ(shapeErrorOf([&] { jsonToAstValue(value.root(), ast::VarType::Float, "meta.vars.f.init"); }),
                  "meta.vars.f.init: must be a finite float32")
            << number;
        // The integer-only field fails in the same way, because a number outside int32 is read as
        // a float there too.
        for (const NumberField field : {NumberField::IntegerOnly, NumberField::Either, NumberField::FloatOnly}) {
            EXPECT_EQ(shapeErrorOf([&] { parameterValueFromJson(value.root(), ListNumberNames::AnyIntegerText, field, "v"); }),
                      "v: must be a finite float32")
                << number;
        }
        // The valid member "a" comes first, so the expected paths show that the error names the
        // failing member and not the whole object.
        const json::Document object = documentOf(std::string(R"({"a": 1, "b": )") + number + "}");
        ast::ParamMap params;
        EXPECT_EQ(shapeErrorOf([&] { readBlockValue(object.root(), params, ListNumberNames::AnyIntegerText, either, "s.value"); }),
                  "s.value.b: must be a finite float32");
        EXPECT_EQ(shapeErrorOf([&] { readTriggerParams(object.root(), params, either, "chains[0].trigger"); }),
                  "chains[0].trigger.b: must be a finite float32");
    }
    // 3.4028235e38 is slightly above the largest float32 but nearer to it than to 2^128, so it
    // rounds down to that float. The negative case below sits closer to the midpoint and still
    // rounds back.
    EXPECT_EQ(jsonToAstValue(documentOf("3.4028235e38").root(), ast::VarType::Float, "v"),
              ast::Value(std::numeric_limits<float>::max()));
    EXPECT_EQ(jsonToAstValue(documentOf("-3.40282356e38").root(), ast::VarType::Float, "v"),
              ast::Value(-std::numeric_limits<float>::max()));
    // A list names its numbers: no float is made of them.
    EXPECT_TRUE(parameterValueFromJson(documentOf("[1e300]").root(), ListNumberNames::AnyIntegerText,
                                       NumberField::FloatOnly, "v"));
}

TEST(EditorGraphDocument, Placement) {
    // Each coordinate is optional on its own, so a position with only x leaves y unset instead of
    // 0.
    const auto partial = readPlacement(documentOf(R"({"id": "a", "position": {"x": 3}})").root(), "x-ui");
    EXPECT_EQ(partial.id, "a");
    EXPECT_EQ(partial.x, 3.0);
    EXPECT_FALSE(partial.y.has_value());
    // A position that is not an object is ignored without an error, and a missing id reads as
    // empty. Wrong types are refused only for the id, for a coordinate and for the placement as a
    // whole.
    EXPECT_EQ(readPlacement(documentOf(R"({"position": 4})").root(), "x-ui").id, "");
    // The caller's path is the prefix, and the reader appends the member that failed.
    EXPECT_EQ(shapeErrorOf([] { readPlacement(documentOf(R"({"id": 4})").root(), "s.x-ui"); }),
              "s.x-ui.id: must be a string");
    EXPECT_EQ(shapeErrorOf([] { readPlacement(documentOf(R"({"position": {"y": "1"}})").root(), "s.x-ui"); }),
              "s.x-ui.position.y: must be a number");
    EXPECT_EQ(shapeErrorOf([] { readPlacement(documentOf("[]").root(), "s.x-ui"); }), "s.x-ui: must be an object");
}

TEST(EditorGraphDocument, ListsWalkArraysObjectsAndSingleValues) {
    std::vector<std::string> seen;
    // Path and element are recorded together, so one comparison checks which elements are visited,
    // in what order and under which path.
    auto collect = [&seen](const json::Value& element, const JsonPath& path) {
        seen.push_back(path.text() + "=" + json::testing::toLibraryJson(element).dump());
    };
    forEachListElement(documentOf("[1, 2]").root(), "a", collect);
    // Members are addressed by name instead of index. The first "k" is not visited at all: only
    // the last value of a repeated name counts, here 5.
    forEachListElement(documentOf(R"({"k": 3, "b": 4, "k": 5})").root(), "o", collect);
    // Null stands for an empty list and makes no call, while a single value, as in the next line,
    // is a list of one whose path has no index.
    forEachListElement(documentOf("null").root(), "n", collect);
    forEachListElement(documentOf("5").root(), "s", collect);
    EXPECT_EQ(seen, (std::vector<std::string>{"a[0]=1", "a[1]=2", "o.b=4", "o.k=5", "s=5"}));
}

TEST(EditorGraphDocument, MetaWriterToReaderRoundTrip) {
    const ast::Program written = declarationsProgram();
    ast::Program read;
    std::vector<Diagnostic> diagnostics;
    // The set of inlined constants tells the writer which ones to leave out of the text. The
    // document is kept in a variable because the reader below works on a value inside it.
    const json::Document meta = documentOf(metaText(written, ast_utils::collectInlinedLiteralConsts(written)));
    ASSERT_TRUE(readMetaDeclarations(*meta.root().find("meta"), "program.meta", read, diagnostics));
    EXPECT_TRUE(diagnostics.empty());

    ASSERT_EQ(read.vars.size(), written.vars.size());
    for (std::size_t i = 0; i < read.vars.size(); ++i) {
        EXPECT_EQ(read.vars[i].name, written.vars[i].name);
        EXPECT_EQ(read.vars[i].type, written.vars[i].type);
        EXPECT_EQ(read.vars[i].sourceName, written.vars[i].sourceName);
    }
    // 0.1 has no exact binary form, so this holds only if the written digits lead back to the same
    // float32.
    EXPECT_EQ(read.vars[1].init, ast::Value(0.1f));
    EXPECT_EQ(read.vars[3].init, ast::Value(std::int32_t{0})) << "a script variable without init reads as 0";

    // MODE is written as a literal, so only the other three constants travel.
    ASSERT_EQ(read.consts.size(), 3u);
    // The indexes below count the constants that were written, so they differ from positions in
    // the original program.
    EXPECT_EQ(read.consts[0].name, "LIMIT");
    EXPECT_EQ(read.consts[0].value, ast::Value(std::int32_t{100}));
    EXPECT_EQ(read.consts[2].sourceName, std::optional<std::string>("odd"));
    ASSERT_EQ(read.scripts.size(), 2u);
    // The two scripts cover both forms: one carries its code in the document, the other refers to
    // a file by path.
    EXPECT_EQ(read.scripts[0].code, "main() {}\n");
    EXPECT_EQ(read.scripts[1].filePath, std::optional<std::string>("scripts/lib.p"));
    EXPECT_EQ(read.scripts[1].sourceName, std::optional<std::string>("Lib"));
    EXPECT_EQ(read.pawnIncludes, written.pawnIncludes);
    ASSERT_TRUE(read.config.has_value());
    EXPECT_EQ(read.config->params.size(), written.config->params.size());
}

TEST(EditorGraphDocument, MetaOfTheWrongShape) {
    struct Row {
        const char* meta;
        const char* error;
    };
    // A list may also be an object, and the path then uses the member name: "consts.c" where an
    // array would give "consts[0]".
    const std::vector<Row> rows = {
        {R"({"vars": [3]})", "program.meta.vars[0]: must be an object"},
        {R"({"vars": [{"name": 3}]})", "program.meta.vars[0].name: must be a string"},
        {R"({"consts": {"c": {"name": "c", "type": "int"}}})", "program.meta.consts.c: 'value' is required"},
        {R"({"scripts": [{"name": "s", "filePath": 1}]})", "program.meta.scripts[0].filePath: must be a string"},
        {R"({"pawnIncludes": ["a", 2]})", "program.meta.pawnIncludes[1]: must be a string"},
    };
    for (const auto& row : rows) {
        // Each row gets its own program and diagnostics, since the reader adds to both as it goes.
        ast::Program program;
        std::vector<Diagnostic> diagnostics;
        EXPECT_EQ(shapeErrorOf([&] { readMetaDeclarations(documentOf(row.meta).root(), "program.meta", program, diagnostics); }),
                  row.error);
    }

    ast::Program program;
    std::vector<Diagnostic> diagnostics;
    // A refused configuration fails differently from the rows above: the reader returns false with
    // a diagnostic and throws nothing. Callers must therefore check the result as well as catch
    // the shape error.
    EXPECT_FALSE(
        readMetaDeclarations(documentOf(R"({"vars": [{"name": "v", "type": "float", "init": 2}], "config": {}})").root(),
                             "program.meta", program, diagnostics));
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].message, "meta.config: 'scriptId' is required");
    ASSERT_EQ(program.vars.size(), 1u) << "what was read before the refused configuration stays";
    // The integer 2 is converted because the variable is declared float.
    EXPECT_EQ(program.vars[0].init, ast::Value(2.0f));
}

}  // namespace
}  // namespace stvcc::adapters::editor
