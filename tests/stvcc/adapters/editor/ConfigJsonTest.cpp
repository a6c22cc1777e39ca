// Tests of the configuration section's JSON: each refusal's code, path and reason; writer-reader round trips.
#include <gtest/gtest.h>

#include "stvcc/adapters/editor/ConfigJson.h"
#include "stvcc/adapters/editor/EditorJson.h"
#include "tests/stvcc/adapters/editor/DeclarationTexts.h"
#include "tests/stvcc/adapters/editor/EditorFixturePrograms.h"
#include "tests/stvcc/json/TextDocument.h"

namespace stvcc::adapters::editor {
namespace {

using namespace testing;
using json::testing::documentOf;

// Reads configuration sections with configFromJson and checks both outcomes: a table of texts that
// must be refused, with the exact diagnostic of each, and sections that must be accepted and keep
// their content. A text comes either from a literal or from configText, which runs the writer over
// a ConfigDecl; documentOf parses it and the reader gets the root with a diagnostics vector. A
// refusal is an empty result plus one error. The ID member is shared, without braces, so that a
// row with a fault elsewhere is not refused for its script id.
constexpr const char* ID = R"("scriptId": "10111213-1415-1617-1819-1a1b1c1d1e1f")";

// Puts the given text, unparsed, as the sole element of 'params' in a section with a valid script
// id. A fault in it is therefore reported under meta.config.params[0], and the text need not be an
// object: withParam("5") yields the array [5].
std::string withParam(const std::string& param) { return std::string("{") + ID + R"(, "params": [)" + param + "]}"; }

// One row of the refusal table: a section text and the single diagnostic the reader must give for
// it.
struct Refusal {
    std::string config;
    // Compared with codeNumber of the diagnostic, so a row fails when the text is right but the
    // code differs.
    int code;
    // The whole message, path prefix included; the diagnostic's own path field is expected to be
    // empty.
    std::string message;
};

// Pins which fault wins when a section has several, since one diagnostic is expected per row. With
// 'zeta', 'Alpha' and a numeric scriptId, the unknown field 'Alpha' is named: field names are
// checked before value types, and 'Alpha' precedes 'zeta' in byte order though it is written
// later. Likewise {"id": 0, "rom": 1} lacks a type but is refused for its id.
TEST(ConfigJson, RefusalsNameCodePathAndReason) {
    // Several rows sit just past a limit. 4294967296 is 2^32, one above the largest id, and
    // 2147483648 is one above the largest int32. The float default -3.4028235677973366e38 is, in
    // magnitude, halfway between the largest float32 and 2^128, so it rounds to infinity. Size 260
    // would become 4 if it were cut to eight bits before the check. 5.0 and 4.0 are refused as
    // integers because of how they are written, not because of their value.
    const std::vector<Refusal> rows = {
        {"[]", 511, "meta.config: must be an object"},
        {"{}", 511, "meta.config: 'scriptId' is required"},
        {R"({"zeta": 1, "Alpha": 2, "scriptId": 5})", 511, "meta.config: unknown field 'Alpha'"},
        {R"({"scriptId": 5})", 511, "meta.config.scriptId: must be a string"},
        {R"({"scriptId": "00000000-0000-0000-0000-000000000000"})", 642,
         "meta.config.scriptId: '00000000-0000-0000-0000-000000000000' is not a non-zero UUID"},
        {R"({"scriptId": "1234"})", 642, "meta.config.scriptId: '1234' is not a non-zero UUID"},
        {std::string("{") + ID + R"(, "params": {}})", 511, "meta.config.params: must be an array"},
        {std::string("{") + ID + R"(, "tombstones": 1})", 511, "meta.config.tombstones: must be an array"},
        {withParam("5"), 511, "meta.config.params[0]: must be an object"},
        {withParam(R"({"rom": 1})"), 511, "meta.config.params[0]: 'id' is required"},
        {withParam(R"({"id": 0, "rom": 1})"), 667, "meta.config.params[0].id: is outside 1..4294967295"},
        {withParam(R"({"id": 4294967296, "rom": 1})"), 667, "meta.config.params[0].id: is outside 1..4294967295"},
        {withParam(R"({"id": -3, "rom": 1})"), 667, "meta.config.params[0].id: is outside 1..4294967295"},
        {withParam(R"({"id": 5.0, "rom": 1})"), 511, "meta.config.params[0].id: must be an integer"},
        {withParam(R"({"id": 1, "rom": 33})"), 668, "meta.config.params[0].rom: is outside 1..32"},
        {withParam(R"({"id": 1, "rom": 1, "type": 3})"), 511, "meta.config.params[0].type: must be a string"},
        {withParam(R"({"id": 1, "rom": 1, "type": "Int"})"), 642, "meta.config.params[0].type: unknown type 'Int'"},
        {withParam(R"({"id": 1, "rom": 1, "type": "int", "symbol": "2x"})"), 669,
         "meta.config.params[0].symbol: '2x' is not a TWC identifier"},
        {withParam(R"({"id": 1, "rom": 1, "type": "int", "symbol": "while"})"), 669,
         "meta.config.params[0].symbol: 'while' is not a TWC identifier"},
        {withParam(R"({"id": 1, "rom": 1, "type": "int", "symbol": "s"})"), 511, "meta.config.params[0]: 'default' is required"},
        {withParam(R"({"id": 1, "rom": 1, "type": "int", "symbol": "s", "default": 3.0})"), 511,
         "meta.config.params[0].default: must be a 32-bit integer"},
        {withParam(R"({"id": 1, "rom": 1, "type": "int", "symbol": "s", "default": 2147483648})"), 511,
         "meta.config.params[0].default: must be a 32-bit integer"},
        {withParam(R"({"id": 1, "rom": 1, "type": "bool", "symbol": "s", "default": 1})"), 511,
         "meta.config.params[0].default: must be true or false"},
        {withParam(R"({"id": 1, "rom": 1, "type": "float", "symbol": "s", "default": "1"})"), 511,
         "meta.config.params[0].default: must be a number"},
        {withParam(R"({"id": 1, "rom": 1, "type": "float", "symbol": "s", "default": 1e39})"), 511,
         "meta.config.params[0].default: must be a finite float32"},
        {withParam(R"({"id": 1, "rom": 1, "type": "float", "symbol": "s", "default": -3.4028235677973366e38})"), 511,
         "meta.config.params[0].default: must be a finite float32"},
        {withParam(R"({"id": 1, "rom": 1, "type": "string", "symbol": "s", "default": 1})"), 511,
         "meta.config.params[0].default: must be a string"},
        {withParam(R"({"id": 1, "rom": 1, "type": "int", "symbol": "s", "default": 1, "size": 4})"), 642,
         "meta.config.params[0].size: does not belong to a int parameter"},
        {withParam(R"({"id": 1, "rom": 1, "type": "string", "symbol": "s", "default": ""})"), 511,
         "meta.config.params[0]: 'size' is required for a string parameter"},
        {withParam(R"({"id": 1, "rom": 1, "type": "string", "symbol": "s", "default": "", "size": 6})"), 670,
         "meta.config.params[0].size: must be 4, 8, 12 or 16"},
        {withParam(R"({"id": 1, "rom": 1, "type": "string", "symbol": "s", "default": "", "size": 260})"), 670,
         "meta.config.params[0].size: must be 4, 8, 12 or 16"},
        {withParam(R"({"id": 1, "rom": 1, "type": "string", "symbol": "s", "default": "", "size": -4})"), 670,
         "meta.config.params[0].size: must be 4, 8, 12 or 16"},
        {withParam(R"({"id": 1, "rom": 1, "type": "string", "symbol": "s", "default": "", "size": 4.0})"), 511,
         "meta.config.params[0].size: must be an integer"},
        {withParam(R"({"id": 1, "rom": 1, "type": "enum", "symbol": "s", "default": 1})"), 511,
         "meta.config.params[0]: 'values' is required for an enum parameter"},
        {withParam(R"({"id": 1, "rom": 1, "type": "bool", "symbol": "s", "default": true, "values": []})"), 642,
         "meta.config.params[0].values: does not belong to a bool parameter"},
        {withParam(R"({"id": 1, "rom": 1, "type": "enum", "symbol": "s", "default": 1, "values": {}})"), 511,
         "meta.config.params[0].values: must be an array"},
        {withParam(R"({"id": 1, "rom": 1, "type": "enum", "symbol": "s", "default": 1, "values": [{"value": 1, "label": "a", "x": 1}]})"),
         511, "meta.config.params[0].values[0]: unknown field 'x'"},
        {withParam(R"({"id": 1, "rom": 1, "type": "enum", "symbol": "s", "default": 1, "values": [{"value": 1.5, "label": "a"}]})"),
         511, "meta.config.params[0].values[0].value: must be a 32-bit integer"},
        {withParam(R"({"id": 1, "rom": 1, "type": "enum", "symbol": "s", "default": 1, "values": [{"value": 1, "label": null}]})"),
         511, "meta.config.params[0].values[0].label: must be a string"},
        {withParam(R"({"id": 1, "rom": 1, "type": "enum", "symbol": "s", "default": 1, "values": [], "min": 0})"), 642,
         "meta.config.params[0].min: does not belong to a enum parameter"},
        {withParam(R"({"id": 1, "rom": 1, "type": "int", "symbol": "s", "default": 1, "step": 0.5})"), 511,
         "meta.config.params[0].step: must be a 32-bit integer"},
        {withParam(R"({"id": 1, "rom": 1, "type": "float", "symbol": "s", "default": 1, "max": true})"), 511,
         "meta.config.params[0].max: must be a number"},
        {withParam(R"({"id": 1, "rom": 1, "type": "int", "symbol": "s", "default": 1, "widget": 2})"), 511,
         "meta.config.params[0].widget: must be a string"},
        {std::string("{") + ID + R"(, "tombstones": [{"id": 1}]})", 511, "meta.config.tombstones[0]: 'rom' is required"},
        {std::string("{") + ID + R"(, "tombstones": [{"id": 1, "rom": 0}]})", 668, "meta.config.tombstones[0].rom: is outside 1..32"},
        {std::string("{") + ID + R"(, "tombstones": [{"id": 1, "rom": 1, "label": "x"}]})", 511,
         "meta.config.tombstones[0]: unknown field 'label'"},
        {std::string("{") + ID + R"(, "reservedRom": [3, 3]})", 668, "meta.config.reservedRom[1]: ROM key is reserved twice"},
        {std::string("{") + ID + R"(, "reservedRom": ["3"]})", 511, "meta.config.reservedRom[0]: must be an integer"},
        {std::string("{") + ID + R"(, "reservedRom": [40]})", 668, "meta.config.reservedRom[0]: is outside 1..32"},
    };
    for (const auto& row : rows) {
        // Fresh for each row, so the count below covers this row's diagnostics alone.
        std::vector<Diagnostic> diagnostics;
        EXPECT_FALSE(configFromJson(documentOf(row.config).root(), diagnostics).has_value()) << row.config;
        // Stops the whole test on a wrong count, since the lines below index element 0; later rows
        // are then not run.
        ASSERT_EQ(diagnostics.size(), 1u) << row.config;
        EXPECT_EQ(codeNumber(diagnostics[0].code), row.code) << row.config;
        EXPECT_EQ(diagnostics[0].message, row.message) << row.config;
        EXPECT_EQ(diagnostics[0].severity, Severity::Error);
        EXPECT_EQ(diagnostics[0].category, DiagnosticCategory::Editor);
        EXPECT_TRUE(diagnostics[0].path.empty());
    }
}

// Compares a section that was read with the one it was written from. A failed ASSERT leaves just
// this function, which is why it must return void; the calling test carries on.
void expectSameConfig(const ast::ConfigDecl& read, const ast::ConfigDecl& written) {
    EXPECT_EQ(read.scriptId, written.scriptId);
    // Checked before the loop, because the same index is used in both lists.
    ASSERT_EQ(read.params.size(), written.params.size());
    for (std::size_t i = 0; i < read.params.size(); ++i) {
        const auto& a = read.params[i];
        const auto& b = written.params[i];
        // Adds the parameter's symbol to failure messages until the end of this iteration.
        SCOPED_TRACE(b.symbol);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.rom, b.rom);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.symbol, b.symbol);
        // Compares the held type as well as the value, so int32 1 differs from float 1. Floats
        // must match exactly, though 0.0 and -0.0 count as equal.
        EXPECT_EQ(a.defaultValue, b.defaultValue);
        EXPECT_EQ(a.size, b.size);
        // The limits are optional: one that was absent must stay absent, not come back as zero.
        EXPECT_EQ(a.min, b.min);
        EXPECT_EQ(a.max, b.max);
        EXPECT_EQ(a.step, b.step);
        ASSERT_EQ(a.values.size(), b.values.size());
        for (std::size_t j = 0; j < a.values.size(); ++j) {
            EXPECT_EQ(a.values[j].value, b.values[j].value);
            EXPECT_EQ(a.values[j].label, b.values[j].label);
        }
        EXPECT_EQ(a.label, b.label);
        EXPECT_EQ(a.hint, b.hint);
        EXPECT_EQ(a.group, b.group);
        EXPECT_EQ(a.unit, b.unit);
        EXPECT_EQ(a.widget, b.widget);
    }
    ASSERT_EQ(read.tombstones.size(), written.tombstones.size());
    for (std::size_t i = 0; i < read.tombstones.size(); ++i) {
        // Entries are matched by index, so the round trip must keep their order too.
        EXPECT_EQ(read.tombstones[i].id, written.tombstones[i].id);
        EXPECT_EQ(read.tombstones[i].rom, written.tombstones[i].rom);
    }
    // The reader returns these keys in ascending order, so a config passed here needs them
    // ascending to match.
    EXPECT_EQ(read.reservedRom, written.reservedRom);
}

// Writes the config, parses the text and reads it back. As it returns a value it cannot use
// ASSERT; a refusal is recorded as a failure and a default ConfigDecl takes the place of the
// missing result, so that the caller never dereferences an empty optional.
ast::ConfigDecl roundTrip(const ast::ConfigDecl& config) {
    std::vector<Diagnostic> diagnostics;
    // The parsed document is a temporary that lasts until this statement ends, long enough for the
    // reader to use its root.
    auto read = configFromJson(documentOf(configText(config)).root(), diagnostics);
    EXPECT_TRUE(diagnostics.empty()) << (diagnostics.empty() ? "" : diagnostics[0].message);
    return read.value_or(ast::ConfigDecl{});
}

// fullConfig holds bool, int, float, enum and string parameters, so one comparison covers how
// writer and reader treat each of them.
TEST(ConfigJson, WriterToReaderRoundTripForEveryParameterType) {
    const ast::ConfigDecl config = fullConfig();
    expectSameConfig(roundTrip(config), config);
}

// Checks that the writer prints enough digits to recover a float32 exactly. 1e-45f becomes the
// smallest subnormal, about 1.4e-45, and 16777217.0f is 2^24 + 1, which float32 cannot hold, so
// the value really tested is 16777216.
TEST(ConfigJson, FloatEdgesRoundTrip) {
    for (float value : {0.1f, -2.7f, 3.4028234663852886e38f, 1e-45f, 16777217.0f, 0.0f}) {
        ast::ConfigDecl config = fullConfig();
        // Index 2 is 'ratio', the float parameter of fullConfig; the test depends on that
        // position.
        config.params[2].defaultValue = value;
        config.params[2].step = value;
        const auto read = roundTrip(config);
        // Exact equality on purpose: a tolerance would hide a lost last digit.
        EXPECT_EQ(std::get<float>(read.params[2].defaultValue), value) << value;
        EXPECT_EQ(std::get<float>(*read.params[2].step), value) << value;
    }
}

// An empty enum list used to be left out by the writer, and the reader then refused the
// section it had written itself.
TEST(ConfigJson, EnumWithoutOptionsKeepsItsEmptyList) {
    ast::ConfigDecl config = fullConfig();
    // Replaces the whole list with one enum that has no options, as configParam leaves 'values'
    // empty.
    config.params = {configParam(9, 2, ast::ParamType::Enum, "choice", std::int32_t{0})};
    // The closing brace in the pattern shows that 'values' is the parameter's last member and that
    // its list is empty.
    EXPECT_NE(configText(config).find(R"("symbol":"choice","type":"enum","values":[]})"), std::string::npos);
    expectSameConfig(roundTrip(config), config);
}

// Covers input whose stored form differs from its text: an upper-case script id is written in
// lower case, reserved keys are sorted, -0.0 loses its sign, a decimal is rounded to float32 and
// true becomes int32 1.
TEST(ConfigJson, ReaderNormalisesWhatItAccepts) {
    std::vector<Diagnostic> diagnostics;
    const auto config = configFromJson(documentOf(R"({"scriptId": "ABCDEF00-0000-0000-0000-000000000001",
        "reservedRom": [5, 3], "params": [
          {"id": 1, "rom": 1, "type": "float", "symbol": "f", "default": -0.0, "max": 3.4028235e38},
          {"id": 2, "rom": 2, "type": "bool", "symbol": "b", "default": true}]})")
                                           .root(),
                                       diagnostics);
    ASSERT_TRUE(config.has_value()) << diagnostics[0].message;
    EXPECT_EQ(config->reservedRom, (std::vector<std::uint8_t>{3, 5}));
    // Tests the sign bit because -0.0 == 0.0 holds, so a plain comparison would pass either way.
    EXPECT_FALSE(std::signbit(std::get<float>(config->params[0].defaultValue)));
    // 3.4028235e38 is slightly above the largest float32 but nearer to it than to 2^128, so it
    // rounds down and is accepted, unlike the halfway value in the refusal table.
    EXPECT_EQ(std::get<float>(*config->params[0].max), 3.4028234663852886e38f);
    EXPECT_EQ(config->params[1].defaultValue, ast::Value(std::int32_t{1}));

    const std::string written = configText(*config);
    EXPECT_NE(written.find(R"("scriptId":"abcdef00-0000-0000-0000-000000000001")"), std::string::npos);
    // The stored default is int32 1, as an int parameter could also have; the parameter's type
    // makes the writer print true.
    EXPECT_NE(written.find(R"("default":true)"), std::string::npos);
    EXPECT_NE(written.find(R"("reservedRom":[3,5])"), std::string::npos);
}

TEST(ConfigJson, OnlyAScriptIdIsAnEmptySection) {
    std::vector<Diagnostic> diagnostics;
    const auto config = configFromJson(documentOf(std::string("{") + ID + "}").root(), diagnostics);
    ASSERT_TRUE(config.has_value());
    // 'params' is written even when empty, while absent tombstones and reserved keys leave no
    // member. Names come in alphabetical order, hence 'params' before 'scriptId'.
    EXPECT_EQ(configText(*config), R"({"params":[],"scriptId":"10111213-1415-1617-1819-1a1b1c1d1e1f"})");
}

TEST(ConfigJson, DeeplyNestedValueIsAShapeErrorNotACrash) {
    // A label made of 100000 nested arrays. Code that walked the value recursively just to reject
    // it could exhaust the stack; the reader has to report its type instead.
    std::string nested(100000, '[');
    nested += std::string(100000, ']');
    json::ReadOptions deep;
    // The label sits inside the section, the params array and the parameter object, so nesting
    // reaches 100003. The limit is set above that, so that the refusal comes from the section
    // reader and not from the depth limit.
    deep.limits.maxDepth = 100010;
    std::vector<Diagnostic> diagnostics;
    const auto config = configFromJson(
        documentOf(withParam(R"({"id": 1, "rom": 1, "type": "int", "symbol": "s", "default": 1, "label": )" + nested + "}"),
                   deep)
            .root(),
        diagnostics);
    EXPECT_FALSE(config.has_value());
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].message, "meta.config.params[0].label: must be a string");
}

}  // namespace
}  // namespace stvcc::adapters::editor
