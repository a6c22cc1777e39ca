// Tests of reading the configuration section: rows, attributes and errors, script ids, second sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParserTestSupport.h"
#include "stvcc/config/ParamTypeNames.h"
#include "stvcc/config/ScriptId.h"

namespace {

using namespace stvcc;
using namespace stvcc::twc::testing;

// Feeds small configuration sections to the parser and compares the outcome as text: the reported
// diagnostics, and on success a one-line dump of the stored section. The table test wraps the rows
// of each case in the same program and section header, so a diagnostic's position can be predicted
// from the row alone. The second test covers what surrounds the rows: the script id, the closing
// brace, a repeated section, and the use of a parameter name in a chain.
constexpr const char* kId = "123e4567-e89b-12d3-a456-426614174000";

// Flattens a section in a fixed order: script id, parameters, tombstones, reserved keys. The order
// in the source does not show: a reserve row written before a tombstone row is still printed after
// it.
std::string dumpConfig(const ast::ConfigDecl& config) {
    std::string out = config::formatScriptId(config.scriptId);
    for (const auto& p : config.params) {
        // The default goes through dumpValue, whose text shows the stored type: a bool true
        // appears as 1, and a float parameter with default 2 appears as 2f, so an int left
        // unconverted would be noticed.
        out += "; " + std::string(config::paramTypeName(p.type)) + " " + p.symbol + "=" + dumpValue(p.defaultValue) +
               " id=" + std::to_string(p.id) + " rom=" + std::to_string(p.rom);
        // The optional attributes are tested for presence, not for their value, so min: 0 still
        // prints as min=0, while a row without min prints nothing.
        if (p.size) out += " size=" + std::to_string(*p.size);
        if (p.min) out += " min=" + dumpValue(*p.min);
        if (p.max) out += " max=" + dumpValue(*p.max);
        if (p.step) out += " step=" + dumpValue(*p.step);
        for (const auto& option : p.values) out += ' ' + std::to_string(option.value) + ':' + option.label;
        // The list holds pointers to avoid copying the fields: *text is the optional field and
        // **text its string. The attribute name is not printed, so 'km/h' in an expected dump is
        // known to be the unit only from the row of that case.
        for (const auto* text : {&p.label, &p.hint, &p.group, &p.unit, &p.widget}) {
            if (*text) out += " '" + **text + "'";
        }
    }
    for (const auto& t : config.tombstones) out += "; tombstone id=" + std::to_string(t.id) + " rom=" + std::to_string(t.rom);
    if (!config.reservedRom.empty()) {
        out += "; reserve";
        // Keys are printed in stored order with no sorting here. The expected "reserve 1 3" for
        // the row [3, 1] therefore checks that the section itself holds them in ascending order.
        for (const auto key : config.reservedRom) out += " " + std::to_string(key);
    }
    return out;
}

struct ConfigCase {
    const char* name;
    std::string rows;
    // Expected dumpConfig text. It is compared only when the parse succeeds, so in a failing case
    // its content has no effect.
    std::string config;
    // Expected diagnostics joined by " | ", each ending in @line:column. Empty means that nothing
    // may be reported.
    std::string diagnostics;
};

TEST(TwcConfigSectionTest, RowsAttributesAndErrors) {
    const std::string id = kId;
    // The columns show which token is blamed. A missing attribute points at the opening
    // parenthesis: in "param int x = 1 (rom: 1)" that is column 17. An attribute that does not fit
    // the type points at its name, and a bad value at the value. A token that is refused but not
    // consumed can cause follow-up errors at the same place: min: "a" gives three diagnostics at
    // 4:38, for the number, the closing parenthesis and the line end.
    const std::vector<ConfigCase> cases = {
        {"int parameter", "param int speed = 5 (id: 1, rom: 1, min: 0, max: 250, unit: \"km/h\")",
         id + "; int speed=5 id=1 rom=1 min=0 max=250 'km/h'", ""},
        {"id zero", "param int speed = 5 (id: 0, rom: 1)", "", "667 parameter id 0 is out of range @4:26"},
        {"rom 33", "param int speed = 5 (id: 1, rom: 33)", "", "668 ROM key 33 is out of range @4:34"},
        {"hex id", "param int speed = 5 (id: 0x10, rom: 1)", "",
         "642 expected a decimal number for parameter id @4:26"},
        {"negative id", "param int speed = 5 (id: -1, rom: 1)", "", "667 parameter id -1 is out of range @4:26"},
        {"string without size", "param string name = \"ab\" (id: 1, rom: 1)", "",
         "642 a string parameter needs size @4:26"},
        {"string size 6", "param string name = \"ab\" (id: 1, rom: 1, size: 6)", "",
         "670 string size (4, 8, 12 or 16) 6 is out of range @4:48"},
        {"enum with values", "param enum mode = 0 (id: 1, rom: 1, values: [0: \"Off\", 1: \"On\"], widget: \"select\")",
         id + "; enum mode=0 id=1 rom=1 0:Off 1:On 'select'", ""},
        {"enum without values", "param enum mode = 0 (id: 1, rom: 1)", "", "642 an enum parameter needs values @4:21"},
        {"values on int", "param int x = 0 (id: 1, rom: 1, values: [0: \"a\"])", "",
         "642 values apply only to enum parameters, not int @4:33"},
        {"bool true and float two", "param bool enabled = true (id: 1, rom: 1)\nparam float f = 2 (id: 2, rom: 2, step: 0.5)",
         id + "; bool enabled=1 id=1 rom=1; float f=2f id=2 rom=2 step=0.5f", ""},
        {"negative float zero stays positive", "param float f = -0.0 (id: 1, rom: 1, min: -1.5)",
         id + "; float f=0f id=1 rom=1 min=-1.5f", ""},
        {"int default 1.5 drops the row", "param int x = 1.5 (id: 1, rom: 1)", id,
         "642 expected an integer for default of int parameter 'x' @4:15"},
        {"tombstone with a label", "tombstone (id: 5, rom: 2, label: \"x\")", "",
         "642 a tombstone takes only id and rom, not 'label' @4:27"},
        {"tombstone without rom", "tombstone (id: 5)", "", "642 missing attribute 'rom' @4:11"},
        {"reserve twice", "reserve rom [3, 1, 3]", "",
         "668 ROM key 3 is reserved twice @4:20"},
        {"reserve sorted", "reserve rom [3, 1]\ntombstone (id: 5, rom: 2)", id + "; tombstone id=5 rom=2; reserve 1 3",
         ""},
        {"stray word after a row", "param int x = 1 (id: 1, rom: 1) extra", "",
         "629 expected newline after config row @4:33"},
        {"attribute twice", "param int x = 1 (id: 1, id: 2, rom: 1)", "", "642 attribute 'id' is given twice @4:25"},
        {"unknown attribute", "param int x = 1 (id: 1, rom: 1, color: \"red\")", "",
         "642 unknown attribute 'color' @4:33"},
        {"min on a string", "param string s = \"\" (id: 1, rom: 1, size: 4, min: 1)", "",
         "642 min applies only to int and float parameters, not string @4:46"},
        {"unknown row", "option x", "", "642 expected 'param', 'tombstone' or 'reserve' in config @4:1"},
        {"unknown type", "param double x = 1 (id: 1, rom: 1)", "",
         "642 expected parameter type bool, int, float, enum or string @4:7"},
        {"no default", "param int x (id: 1, rom: 1)", "",
         "642 expected '=' and a default after parameter 'x' @4:13"},
        {"integer out of range", "param int x = 4294967296 (id: 1, rom: 1)", "",
         "642 integer literal '4294967296' is out of range for default of int parameter 'x' @4:15"},
        {"attributes without parentheses", "param int x = 1 id: 1", "", "642 expected '(' with id and rom @4:17"},
        {"reserve without rom", "reserve 3", "", "642 expected 'rom' after 'reserve' @4:9"},
        {"min that is no number", "param int x = 1 (id: 1, rom: 1, min: \"a\")", "",
         "642 expected a number for min @4:38 | 620 expected ')' after attributes, got 'STRING' @4:38 | "
         "629 expected newline after config row @4:38"},
        {"string default that is no string", "param string s = 5 (id: 1, rom: 1, size: 4)", id,
         "642 expected a quoted string for default of string parameter 's' @4:18"},
        {"attribute name that is no name", "param int x = 1 (5: 1)", "", "642 expected attribute name @4:18"},
        {"no id", "param int x = 1 (rom: 1)", "", "642 missing attribute 'id' @4:17"},
        {"attribute without colon", "param int x = 1 (id 1, rom: 1)", "",
         "620 expected ':' after attribute 'id', got 'NUMBER' @4:21"},
        {"reserve without bracket", "reserve rom 1, 2]", "", "620 expected '[' after 'reserve rom', got 'NUMBER' @4:13"},
        {"reserve without comma", "reserve rom [1 2]", "",
         "620 expected ']' after reserved ROM keys, got 'NUMBER' @4:16 | 629 expected newline after config row @4:16"},
        {"enum values without brackets", "param enum m = 0 (id: 1, rom: 1, values: 0: \"a\")", "",
         "620 expected '[' before enum values, got 'NUMBER' @4:42 | "
         "620 expected ']' after enum values, got ')' @4:48"},
        {"enum value without colon", "param enum m = 0 (id: 1, rom: 1, values: [0 \"a\"])", "",
         "620 expected ':' after enum value, got 'STRING' @4:45"},
        {"malformed default", "param int x = 0x (id: 1, rom: 1)", "",
         "608 malformed number '0x': digits must follow the prefix @4:15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = parseText("program \"p\"\nconfig \"" + id + "\" {\n\n" + c.rows + "\n}\n");
        EXPECT_EQ(outcome.diagnostics, c.diagnostics);
        if (outcome.ok) {
            // The section is dereferenced next, so its absence has to stop here. An ASSERT leaves
            // the whole test, and the cases after this one do not run.
            ASSERT_TRUE(outcome.program.config.has_value());
            EXPECT_EQ(dumpConfig(*outcome.program.config), c.config);
        }
    }
}

TEST(TwcConfigSectionTest, ScriptIdsAndSecondSections) {
    EXPECT_EQ(parseText("program \"p\"\nconfig \"00000000000000000000000000000000\" {\n}\n").diagnostics,
              "642 scriptId must not be the zero UUID @2:8");
    EXPECT_EQ(parseText("program \"p\"\nconfig \"" + std::string(kId) + "\" {\nparam int a = 1 (id: 1, rom: 1)\n").diagnostics,
              "620 expected '}' to close config, got 'EOF' @4:1");
    // Column 8 is the opening quote of the id, right after "config ".
    EXPECT_EQ(parseText("program \"p\"\nconfig \"xyz\" {\n}\n").diagnostics,
              "642 scriptId 'xyz' is not a UUID (8-4-4-4-12 or 32 hex digits) @2:8");

    // The second section is checked, reported, and never stored: the first one's content stays.
    const std::string id = kId;
    // The parser is called directly because the assertions below need the result object itself,
    // with its error list.
    twc::TwcParser parser;
    auto result = parser.parse("program \"p\"\nconfig \"" + id + "\" {\nparam int a = 1 (id: 1, rom: 1)\n}\nconfig \"" + id +
                                   "\" {\nparam int b = 1 (id: 2, rom: 2)\n}\n",
                               fixtureSchema(), nullptr, "");
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(dumpDiagnostics(result.error()), "642 a program has at most one config section @5:1");

    // Parameter names count as declared variables for the operand reader.
    const auto outcome = parseText("program \"p\"\nconfig \"" + id + "\" {\nparam bool flag = false (id: 1, rom: 1)\n}\n"
                                   "chain c {\nplayAudioFile(flag)\n}\n");
    ASSERT_TRUE(outcome.ok) << outcome.diagnostics;
    // The $ marks a variable reference. The only place that introduces flag is the config row, so
    // the parameter must be known by the time the chain is read.
    EXPECT_EQ(dumpChains(outcome.program), "c: playAudioFile(file=$flag)");
    ASSERT_TRUE(outcome.program.config->span.has_value());
    EXPECT_EQ(outcome.program.config->span->startLine, 2u);
}

}  // namespace
