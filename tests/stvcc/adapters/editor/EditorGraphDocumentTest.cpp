// Tests of reading editor-graph documents: version keys, number and list rules, parameters, placement, meta.
#include <gtest/gtest.h>

#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/EditorGraphDocument.h"
#include "stvcc/adapters/editor/EditorJson.h"
#include "tests/stvcc/adapters/editor/EditorFixturePrograms.h"

namespace stvcc::adapters::editor {
namespace {

using namespace testing;

// The failure of `read`, as "path: reason", or "" when it succeeds.
template <typename Read>
std::string shapeErrorOf(Read read) {
    try {
        read();
    } catch (const DocumentShapeError& error) {
        return error.path() + ": " + error.what();
    }
    return "";
}

TEST(EditorGraphDocument, VersionKeysConvertToInt32) {
    const std::vector<std::pair<const char*, std::int32_t>> accepted = {
        {"1", 1}, {"1.9", 1}, {"-1.9", -1}, {"true", 1}, {"false", 0}, {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1}, {"2147483647.5", 2147483647}};
    for (const auto& [text, expected] : accepted) EXPECT_EQ(readInt32Key(Json::parse(text), "version"), expected) << text;
}

// Numbers beyond the 32-bit range used to keep only their low bits, so 4294967297 read as
// version 1; a float beyond it was not even defined behaviour.
TEST(EditorGraphDocument, VersionKeysBeyondInt32AreRefusedAtTheirPath) {
    const std::vector<std::pair<const char*, const char*>> refused = {
        {"4294967297", "program.version: is outside the 32-bit integer range"},
        {"-2147483649", "program.version: is outside the 32-bit integer range"},
        {"18446744073709551615", "program.version: is outside the 32-bit integer range"},
        {"1e300", "program.version: is outside the 32-bit integer range"},
        {"\"1\"", "program.version: must be a number"},
        {"null", "program.version: must be a number"},
    };
    for (const auto& row : refused) {
        const Json value = Json::parse(row.first);
        EXPECT_EQ(shapeErrorOf([&] { readInt32Key(value, "program.version"); }), row.second) << row.first;
    }
}

TEST(EditorGraphDocument, ShapeDiagnosticCarriesThePath) {
    const Diagnostic diagnostic = shapeDiagnostic(DocumentShapeError("program.pages[2].name", "must be a string"),
                                                  EDITOR_GRAPH_DOCUMENT);
    EXPECT_EQ(diagnostic.severity, Severity::Error);
    EXPECT_EQ(codeNumber(diagnostic.code), 511);
    EXPECT_EQ(diagnostic.category, DiagnosticCategory::Editor);
    EXPECT_EQ(diagnostic.message, "Invalid EditorGraph JSON: program.pages[2].name: must be a string");
    EXPECT_EQ(diagnostic.path, "program.pages[2].name");
    EXPECT_EQ(shapeDiagnostic(DocumentShapeError("", "must be an object"), "FlowGraph").message,
              "Invalid FlowGraph JSON: (root): must be an object");
}

TEST(EditorGraphDocument, TextThatIsNotOneJsonValueIsOneDiagnostic) {
    const std::vector<std::pair<std::string, const char*>> rows = {
        {"", "the text ends at line 1, column 1 before the JSON value does"},
        {"{\"a\": 1,}", "syntax error at line 1, column 9"},
        {"{} // note", "syntax error at line 1, column 4"},
        {"{\"a\": \"\xff\"}", "syntax error at line 1, column 8"},
        {"{\"a\": 1e999}", "the number 1e999 at line 1, column 7 is out of range"},
    };
    for (const auto& [text, reason] : rows) {
        std::vector<Diagnostic> diagnostics;
        EXPECT_FALSE(parseDocument(text, EDITOR_GRAPH_DOCUMENT, diagnostics).has_value()) << text;
        ASSERT_EQ(diagnostics.size(), 1u) << text;
        EXPECT_EQ(codeNumber(diagnostics[0].code), 511);
        EXPECT_EQ(diagnostics[0].message, std::string("Invalid EditorGraph JSON: ") + reason);
    }
    std::vector<Diagnostic> diagnostics;
    EXPECT_EQ(parseDocument(R"({"version": 1})", EDITOR_GRAPH_DOCUMENT, diagnostics), Json::parse(R"({"version": 1})"));
    EXPECT_TRUE(diagnostics.empty());
}

// The float-kind rule before the number rule: a number written as a float stays one wherever the
// field takes floats; an integral one becomes an integer only where the field takes integers.
TEST(EditorGraphDocument, NumberAndDeclarationValueRules) {
    struct Row {
        const char* json;
        ast::VarType type;
        ast::Value declared;
        // The parameter read for a field that takes integers only, integers and floats, floats only.
        std::optional<ast::Value> integerOnly;
        std::optional<ast::Value> either;
        std::optional<ast::Value> floatOnly;
    };
    const std::int32_t low = -2147483647 - 1;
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
        const Json json = Json::parse(row.json);
        EXPECT_EQ(jsonToAstValue(json, row.type), row.declared) << row.json;
        const auto read = [&json](NumberField field) {
            return parameterValueFromJson(json, ListNumberNames::AnyIntegerText, field);
        };
        EXPECT_EQ(read(NumberField::IntegerOnly), row.integerOnly) << row.json;
        EXPECT_EQ(read(NumberField::Either), row.either) << row.json;
        EXPECT_EQ(read(NumberField::FloatOnly), row.floatOnly) << row.json;
    }
    // A list names its numbers whatever the field takes.
    const Json list = Json::parse(R"(["a", 3, 1.5, null, true, 3000000000])");
    EXPECT_EQ(jsonToAstValue(list, ast::VarType::Int), ast::Value(std::int32_t{0}));
    EXPECT_EQ(parameterValueFromJson(list, ListNumberNames::AnyIntegerText, NumberField::FloatOnly),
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
        const Json json = Json::parse(row.json);
        EXPECT_EQ(referenceNameOfNumber(json, ListNumberNames::AnyIntegerText), row.editorName) << row.json;
        EXPECT_EQ(referenceNameOfNumber(json, ListNumberNames::Int32IntegerText), row.flowName) << row.json;
    }
    const Json huge = Json::parse("1e300");
    const std::string name = referenceNameOfNumber(huge, ListNumberNames::AnyIntegerText);
    EXPECT_EQ(name.size(), 301u);
    EXPECT_EQ(std::stod(name), 1e300);
}

TEST(EditorGraphDocument, BlockValueAndTriggerParameters) {
    // Each parameter's number read by its own field: "whole" takes integers only.
    const NumberFieldOf fields = [](const std::string& name) {
        return name == "whole" ? NumberField::IntegerOnly : NumberField::Either;
    };
    ast::ParamMap fromObject = {{"n", std::int32_t{9}}};
    readBlockValue(Json::parse(R"({"n": 2.5, "flag": true, "list": ["a", 3], "text": "hi", "f": 2.0, "whole": 2.0,
                                   "x-format:text": {"quoted": true}, "gone": null})"),
                   fromObject, ListNumberNames::AnyIntegerText, fields);
    EXPECT_EQ(fromObject, (ast::ParamMap{{"f", 2.0f},
                                         {"flag", std::int32_t{1}},
                                         {"list", std::vector<ast::Ref>{global("a"), global("3")}},
                                         {"n", 2.5f},
                                         {"text", std::string("hi")},
                                         {"whole", std::int32_t{2}}}));

    ast::ParamMap fromScalar;
    readBlockValue(Json::parse("5.0"), fromScalar, ListNumberNames::AnyIntegerText, fields);
    EXPECT_EQ(fromScalar, (ast::ParamMap{{"value", 5.0f}}));
    ast::ParamMap fromArray;
    readBlockValue(Json::parse("[1]"), fromArray, ListNumberNames::AnyIntegerText, fields);
    EXPECT_TRUE(fromArray.empty());

    ast::ParamMap trigger;
    readTriggerParams(Json::parse(R"({"event": "e", "x-ui": {"id": "t"}, "referenceHints": {}, "list": [1],
                                      "n": 7.0, "whole": 7.0, "s": "x", "big": 3000000000})"),
                      trigger, fields);
    EXPECT_EQ(trigger,
              (ast::ParamMap{{"big", 3e9f}, {"n", 7.0f}, {"s", std::string("x")}, {"whole", std::int32_t{7}}}));
}

// A list or an object inside a list parameter is refused at its path, not dropped.
TEST(EditorGraphDocument, NestedListsAreRefusedAtTheirPath) {
    EXPECT_EQ(shapeErrorOf([] { refuseNestedLists(Json::parse(R"({"args": ["a", [1]]})"), "s.block.value"); }),
              "s.block.value.args[1]: must not be an array or an object");
    EXPECT_EQ(shapeErrorOf([] { refuseNestedLists(Json::parse(R"({"m": "x", "args": [{"b": 1}]})"), "v"); }),
              "v.args[0]: must not be an array or an object");
    EXPECT_EQ(shapeErrorOf([] { refuseNestedLists(Json::parse(R"({"args": ["a", 2, true, null], "o": {"p": [1]}})"), "v"); }),
              "");
    EXPECT_EQ(shapeErrorOf([] { refuseNestedLists(Json::parse(R"([[1]])"), "v"); }), "");
}

TEST(EditorGraphDocument, Placement) {
    const auto partial = readPlacement(Json::parse(R"({"id": "a", "position": {"x": 3}})"), "x-ui");
    EXPECT_EQ(partial.id, "a");
    EXPECT_EQ(partial.x, 3.0);
    EXPECT_FALSE(partial.y.has_value());
    EXPECT_EQ(readPlacement(Json::parse(R"({"position": 4})"), "x-ui").id, "");
    EXPECT_EQ(shapeErrorOf([] { readPlacement(Json::parse(R"({"id": 4})"), "s.x-ui"); }), "s.x-ui.id: must be a string");
    EXPECT_EQ(shapeErrorOf([] { readPlacement(Json::parse(R"({"position": {"y": "1"}})"), "s.x-ui"); }),
              "s.x-ui.position.y: must be a number");
    EXPECT_EQ(shapeErrorOf([] { readPlacement(Json::parse("[]"), "s.x-ui"); }), "s.x-ui: must be an object");
}

TEST(EditorGraphDocument, ListsWalkArraysObjectsAndSingleValues) {
    std::vector<std::string> seen;
    auto collect = [&seen](const Json& element, const std::string& path) { seen.push_back(path + "=" + element.dump()); };
    forEachListElement(Json::parse("[1, 2]"), "a", collect);
    forEachListElement(Json::parse(R"({"k": 3, "b": 4})"), "o", collect);
    forEachListElement(Json::parse("null"), "n", collect);
    forEachListElement(Json::parse("5"), "s", collect);
    EXPECT_EQ(seen, (std::vector<std::string>{"a[0]=1", "a[1]=2", "o.b=4", "o.k=3", "s=5"}));
}

TEST(EditorGraphDocument, MetaWriterToReaderRoundTrip) {
    const ast::Program written = declarationsProgram();
    ast::Program read;
    std::vector<Diagnostic> diagnostics;
    ASSERT_TRUE(readMetaDeclarations(Json::parse(dumpDocument(buildMetaJson(written))), "program.meta", read, diagnostics));
    EXPECT_TRUE(diagnostics.empty());

    ASSERT_EQ(read.vars.size(), written.vars.size());
    for (std::size_t i = 0; i < read.vars.size(); ++i) {
        EXPECT_EQ(read.vars[i].name, written.vars[i].name);
        EXPECT_EQ(read.vars[i].type, written.vars[i].type);
        EXPECT_EQ(read.vars[i].sourceName, written.vars[i].sourceName);
    }
    EXPECT_EQ(read.vars[1].init, ast::Value(0.1f));
    EXPECT_EQ(read.vars[3].init, ast::Value(std::int32_t{0})) << "a script variable without init reads as 0";

    // MODE is written as a literal, so only the other three constants travel.
    ASSERT_EQ(read.consts.size(), 3u);
    EXPECT_EQ(read.consts[0].name, "LIMIT");
    EXPECT_EQ(read.consts[0].value, ast::Value(std::int32_t{100}));
    EXPECT_EQ(read.consts[2].sourceName, std::optional<std::string>("odd"));
    ASSERT_EQ(read.scripts.size(), 2u);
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
    const std::vector<Row> rows = {
        {R"({"vars": [3]})", "program.meta.vars[0]: must be an object"},
        {R"({"vars": [{"name": 3}]})", "program.meta.vars[0].name: must be a string"},
        {R"({"consts": {"c": {"name": "c", "type": "int"}}})", "program.meta.consts.c: 'value' is required"},
        {R"({"scripts": [{"name": "s", "filePath": 1}]})", "program.meta.scripts[0].filePath: must be a string"},
        {R"({"pawnIncludes": ["a", 2]})", "program.meta.pawnIncludes[1]: must be a string"},
    };
    for (const auto& row : rows) {
        ast::Program program;
        std::vector<Diagnostic> diagnostics;
        EXPECT_EQ(shapeErrorOf([&] { readMetaDeclarations(Json::parse(row.meta), "program.meta", program, diagnostics); }),
                  row.error);
    }

    ast::Program program;
    std::vector<Diagnostic> diagnostics;
    EXPECT_FALSE(readMetaDeclarations(Json::parse(R"({"vars": [{"name": "v", "type": "float", "init": 2}], "config": {}})"),
                                      "program.meta", program, diagnostics));
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].message, "meta.config: 'scriptId' is required");
    ASSERT_EQ(program.vars.size(), 1u) << "what was read before the refused configuration stays";
    EXPECT_EQ(program.vars[0].init, ast::Value(2.0f));
}

}  // namespace
}  // namespace stvcc::adapters::editor
