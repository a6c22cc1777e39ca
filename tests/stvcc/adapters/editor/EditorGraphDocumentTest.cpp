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

TEST(EditorGraphDocument, NumberAndDeclarationValueRules) {
    struct Row {
        const char* json;
        ast::VarType type;
        ast::Value declared;
        std::optional<ast::Value> parameter;
    };
    const std::vector<Row> rows = {
        {"7.0", ast::VarType::Int, std::int32_t{7}, std::int32_t{7}},
        {"2", ast::VarType::Float, 2.0f, std::int32_t{2}},
        {"2.5", ast::VarType::Int, 2.5f, 2.5f},
        {"3000000000", ast::VarType::Int, 3e9f, 3e9f},
        {"-2147483648", ast::VarType::Int, std::int32_t{-2147483647 - 1}, std::int32_t{-2147483647 - 1}},
        {"true", ast::VarType::Float, std::int32_t{1}, std::int32_t{1}},
        {"\"abc\"", ast::VarType::Float, std::string("abc"), std::string("abc")},
        {"null", ast::VarType::String, std::int32_t{0}, std::nullopt},
        {"{}", ast::VarType::Int, std::int32_t{0}, std::nullopt},
        {"[\"a\", 3, 1.5, null, true, 3000000000]", ast::VarType::Int, std::int32_t{0},
         std::vector<ast::Ref>{global("a"), global("3"), global("1.500000"), global("3000000000")}},
    };
    for (const auto& row : rows) {
        const Json json = Json::parse(row.json);
        EXPECT_EQ(jsonToAstValue(json, row.type), row.declared) << row.json;
        EXPECT_EQ(parameterValueFromJson(json, ListNumberNames::AnyIntegerText), row.parameter) << row.json;
    }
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
    ast::ParamMap fromObject = {{"n", std::int32_t{9}}};
    readBlockValue(Json::parse(R"({"n": 2.5, "flag": true, "list": ["a", 3], "text": "hi",
                                   "x-format:text": {"quoted": true}, "gone": null})"),
                   fromObject, ListNumberNames::AnyIntegerText);
    EXPECT_EQ(fromObject, (ast::ParamMap{{"flag", std::int32_t{1}}, {"list", std::vector<ast::Ref>{global("a"), global("3")}},
                                         {"n", 2.5f}, {"text", std::string("hi")}}));

    ast::ParamMap fromScalar;
    readBlockValue(Json::parse("5"), fromScalar, ListNumberNames::AnyIntegerText);
    EXPECT_EQ(fromScalar, (ast::ParamMap{{"value", std::int32_t{5}}}));
    ast::ParamMap fromArray;
    readBlockValue(Json::parse("[1]"), fromArray, ListNumberNames::AnyIntegerText);
    EXPECT_TRUE(fromArray.empty());

    ast::ParamMap trigger;
    readTriggerParams(Json::parse(R"({"event": "e", "x-ui": {"id": "t"}, "referenceHints": {}, "list": [1],
                                      "n": 7.0, "s": "x", "big": 3000000000})"),
                      trigger);
    EXPECT_EQ(trigger, (ast::ParamMap{{"big", 3e9f}, {"n", std::int32_t{7}}, {"s", std::string("x")}}));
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
