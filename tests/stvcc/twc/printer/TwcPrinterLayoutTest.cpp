// Whole programs on hand-built input: layout, declarations, names, configuration, triggers and values, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PrinterTestSupport.h"
#include "stvcc/twc/printer/PrinterNames.h"
#include "stvcc/twc/printer/PrinterText.h"
#include "stvcc/twc/printer/PrinterValues.h"
#include "StepBuilders.h"
#include "tests/stvcc/twc/ParserTestSupport.h"

namespace stvcc::twc {
namespace {

using namespace testing;

// Builds a chain that starts on one event. An empty event makes the printer leave out the whole
// `on ...` part, which PagesAndChains relies on for its chain without a name.
ast::Chain chainOf(std::string name, std::string event, std::vector<ast::Step> steps = {}) {
    ast::Chain chain;
    chain.name = std::move(name);
    chain.trigger.event = std::move(event);
    chain.steps = std::move(steps);
    return chain;
}

// Puts all chains on a single page of program "p". With the default empty page name they print at
// the top level; a name wraps them in a `page` block and indents them one step further.
ast::Program programWith(std::vector<ast::Chain> chains, std::string page = "") {
    ast::Program program;
    program.name = "p";
    program.pages.push_back(ast::Page{std::move(page), std::move(chains)});
    return program;
}

// Without `init` the declaration prints with no `= value` part, as `int bare` does below; a given
// zero still prints as `= 0`.
ast::VarDecl var(std::string name, ast::VarType type = ast::VarType::Int, std::optional<ast::Value> init = std::nullopt) {
    ast::VarDecl decl;
    decl.name = std::move(name);
    decl.type = type;
    decl.init = std::move(init);
    return decl;
}

// A given `sourceName` prints as an `@name(...)` line above the declaration, even when it equals
// `name`, as for "twin" further down.
ast::ConstDecl constant(std::string name, ast::Value value, std::optional<std::string> sourceName = std::nullopt) {
    ast::ConstDecl decl;
    decl.name = std::move(name);
    decl.value = std::move(value);
    decl.sourceName = std::move(sourceName);
    return decl;
}

// Returns the text alone and drops the diagnostics, so a test that expects a warning calls
// printProgram itself. Passing nullptr as the schema prints without any schema knowledge.
std::string print(const ast::Program& program, const schema::Schema* schema = &fixtureSchema()) {
    return printProgram(program, schema).text;
}

// Sections without content leave no trace, not even an empty line after the header. The quotes
// inside the name must come out escaped.
TEST(TwcPrinterLayout, AProgramWithOnlyANameIsOneLine) {
    ast::Program program;
    program.name = "fleet \"north\"";
    EXPECT_EQ(print(program), "program \"fleet \\\"north\\\"\"\n");
}

// Scripts, constants and variables form three groups, each after one empty line, and within a
// group the order of the vectors is kept. The inline script has to fit on one line, so its
// newlines, tabs, quotes and backslashes turn into escapes.
TEST(TwcPrinterLayout, DeclarationsKeepTheirOrderUnderOneEmptyLineEach) {
    ast::Program program;
    program.name = "p";
    ast::ScriptDecl inlineScript;
    inlineScript.name = "main";
    inlineScript.code = "main() {\n\tx = \"a\\b\";\n}";
    ast::ScriptDecl imported;
    imported.name = "lib";
    imported.filePath = "scripts/lib.p";
    imported.sourceName = "Library";
    program.scripts = {inlineScript, imported};
    // The constant named "5" must be missing from the output: a name that reads as a number gets
    // no declaration, and its uses print as the value instead.
    program.consts = {constant("LIMIT", 30), constant("RATE", 2.5f), constant("TEXT", std::string("a b")),
                      constant("5", 5), constant("Count", 3, "count in container")};
    // `script_var` shows that the Script type is written as `int`, and `bare` that a missing
    // initial value stays missing.
    program.vars = {var("speed", ast::VarType::Int, 0), var("level", ast::VarType::Float, -1.0f),
                    var("reply", ast::VarType::String, std::string("ok")), var("script_var", ast::VarType::Script),
                    var("bare")};
    EXPECT_EQ(print(program),
              "program \"p\"\n"
              "\n"
              "script main = \"main() {\\n\\tx = \\\"a\\\\b\\\";\\n}\"\n"
              "@name(\"Library\")\n"
              "import \"scripts/lib.p\" as lib\n"
              "\n"
              "const LIMIT = 30\n"
              "const RATE = 2.5\n"
              "const TEXT = \"a b\"\n"
              "@name(\"count in container\")\n"
              "const Count = 3\n"
              "\n"
              "int speed = 0\n"
              "float level = -1.0\n"
              "string reply = \"ok\"\n"
              "int script_var\n"
              "int bare\n");
}

// Names that are already identifiers win over sanitized ones, wherever they are declared. "a b"
// would become `a_b`, but the second variable owns that name, so the first prints as `a_b_2` while
// keeping its place in the list. Each changed name keeps its original in `@name`.
TEST(TwcPrinterLayout, NamesThatAreNoIdentifiersAreSanitizedWithoutTakingAnotherName) {
    ast::Program program;
    program.name = "p";
    program.vars = {var("a b"), var("a_b"), var("while"), var("9lives"), var("")};
    // A constant renamed without a container name keeps its own name through @name, so that the
    // name survives and verification can prove it.
    program.consts = {constant("max-speed", 120)};
    // Only the last of the 16 id bytes is set, so it shows up as the final `01` of the printed id.
    ast::ConfigDecl config;
    config.scriptId[15] = 1;
    ast::ParamDecl param;
    param.id = 1;
    param.rom = 1;
    // The parameter's symbol shares the name space with constants and variables. It takes
    // `max_speed` before "max-speed" is sanitized, which pushes the constant to `max_speed_2`.
    param.symbol = "max_speed";
    param.defaultValue = 90;
    config.params.push_back(param);
    program.config = config;
    // The step still uses the original names. The printer has to map both to the new identifiers,
    // giving `a_b_2 = max_speed_2`; otherwise the text would refer to undeclared names.
    program.pages.push_back(ast::Page{"", {chainOf("c", "device_start",
                                                   {block("set").param("result", std::string("a b"))
                                                        .param("value", std::string("max-speed"))})}});
    EXPECT_EQ(print(program),
              "program \"p\"\n"
              "\n"
              "@name(\"max-speed\")\n"
              "const max_speed_2 = 120\n"
              "\n"
              "@name(\"a b\")\n"
              "int a_b_2\n"
              "int a_b\n"
              "@name(\"while\")\n"
              "int while_\n"
              "@name(\"9lives\")\n"
              "int _9lives\n"
              "@name(\"\")\n"
              "int _empty\n"
              "\n"
              "config \"00000000-0000-0000-0000-000000000001\" {\n"
              "    param int max_speed = 90 (id: 1, rom: 1)\n"
              "}\n"
              "\n"
              "chain \"c\" on device_start {\n"
              "    a_b_2 = max_speed_2\n"
              "}\n");
}

// Covers the pure text step, which knows nothing of names already taken and so adds no number.
// Each unusable character becomes one underscore, a leading digit gets an underscore before it, a
// keyword one after it, and UTF-8 letters stay as they are.
TEST(TwcPrinterLayout, SanitizingTable) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a-b", "a_b"}, {"1st", "_1st"}, {"if", "if_"}, {"", "_empty"}, {"wait_until", "wait_until_"},
        {"ok_1", "ok_1"}, {"\xD0\xBC\xD0\xB0", "\xD0\xBC\xD0\xB0"}, {"a\"b\nc", "a_b_c"}, {"9", "_9"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(PrinterNames::sanitizeIdentifier(text), expected) << text;
}

// Optional attributes print only when they are set, and being set is not the same as being
// non-zero: `min` is 0 and still appears. Every parameter carries its id and rom.
TEST(TwcPrinterLayout, ConfigurationSection) {
    ast::Program program;
    program.name = "p";
    ast::ConfigDecl config;
    // Sixteen different bytes, 0x10 to 0x1f, make a swapped or lost byte visible in the printed
    // id, which lists them in array order.
    for (std::uint8_t i = 0; i < 16; ++i) config.scriptId[i] = static_cast<std::uint8_t>(0x10 + i);
    ast::ParamDecl speed;
    speed.id = 3;
    speed.rom = 1;
    speed.symbol = "speedLimit";
    speed.defaultValue = 90;
    speed.min = 0;
    speed.max = 250;
    speed.label = "Speed";
    speed.unit = "km/h";
    // With neither label nor bounds, this parameter proves that `step` prints alone. The float
    // 0.1f must print as the short `0.1`, not with the digits of its binary value.
    ast::ParamDecl ratio;
    ratio.id = 4;
    ratio.rom = 2;
    ratio.type = ast::ParamType::Float;
    ratio.symbol = "ratio";
    ratio.defaultValue = 0.1f;
    ratio.step = 0.25f;
    ast::ParamDecl armed;
    armed.id = 5;
    armed.rom = 3;
    armed.type = ast::ParamType::Bool;
    armed.symbol = "armed";
    armed.defaultValue = 1;
    // The copy takes over the type and rom 3 as well, so both lines print `rom: 3`; the printer
    // writes the numbers it is given.
    ast::ParamDecl quiet = armed;
    quiet.id = 6;
    quiet.symbol = "quiet";
    quiet.defaultValue = std::string("yes");  // no integer: false
    ast::ParamDecl mode;
    // The default of an enum prints as its number, `1`, and not as the label "On"; the labels
    // appear only in the `values` list.
    mode.id = 7;
    mode.rom = 4;
    mode.type = ast::ParamType::Enum;
    mode.symbol = "mode";
    mode.defaultValue = 1;
    mode.values = {{0, "Off"}, {1, "On"}};
    ast::ParamDecl apn;
    apn.id = 8;
    apn.rom = 5;
    apn.type = ast::ParamType::String;
    apn.symbol = "apn";
    apn.defaultValue = std::string("internet");
    apn.size = 16;
    apn.hint = "operator \"APN\"";
    config.params = {speed, ratio, armed, quiet, mode, apn};
    // The third member is left empty, so the tombstone line ends after id and rom.
    config.tombstones = {ast::Tombstone{9, 6, std::nullopt}};
    config.reservedRom = {10, 11};
    program.config = config;
    EXPECT_EQ(print(program),
              "program \"p\"\n"
              "\n"
              "config \"10111213-1415-1617-1819-1a1b1c1d1e1f\" {\n"
              "    param int speedLimit = 90 (id: 3, rom: 1, min: 0, max: 250, label: \"Speed\", unit: \"km/h\")\n"
              "    param float ratio = 0.1 (id: 4, rom: 2, step: 0.25)\n"
              "    param bool armed = true (id: 5, rom: 3)\n"
              "    param bool quiet = false (id: 6, rom: 3)\n"
              "    param enum mode = 1 (id: 7, rom: 4, values: [0: \"Off\", 1: \"On\"])\n"
              "    param string apn = \"internet\" (id: 8, rom: 5, size: 16, hint: \"operator \\\"APN\\\"\")\n"
              "    tombstone (id: 9, rom: 6)\n"
              "    reserve rom [10, 11]\n"
              "}\n");
}

// Empty lines separate top-level chains and pages, while chains inside a named page follow each
// other directly. A named page without chains still prints its braces; an unnamed one without
// chains prints nothing.
TEST(TwcPrinterLayout, PagesAndChains) {
    ast::Program program;
    program.name = "p";
    ast::Chain placed = chainOf("placed", "device_start", {block("save_point")});
    // Coordinates are cut toward zero, not rounded: 120.9 becomes 120 and -40.2 becomes -40.
    placed.trigger.ui = ast::UiMetadata{"A7", 120.9, -40.2};
    program.pages = {ast::Page{"", {chainOf("one", "device_start"), chainOf("", "")}},
                     ast::Page{"Named \"page\"", {placed, chainOf("two", "panic_button")}},
                     ast::Page{"Empty", {}}, ast::Page{"", {}}};
    EXPECT_EQ(print(program),
              "program \"p\"\n"
              "\n"
              "chain \"one\" on device_start {\n"
              "}\n"
              "\n"
              // Program text has no chain without a name: an empty one is written.
              "chain \"\" {\n"
              "}\n"
              "\n"
              "page \"Named \\\"page\\\"\" {\n"
              "    @ui(id: \"A7\", x: 120, y: -40)\n"
              "    chain \"placed\" on device_start {\n"
              "        save_point\n"
              "    }\n"
              "    chain \"two\" on panic_button {\n"
              "    }\n"
              "}\n"
              "\n"
              "page \"Empty\" {\n"
              "}\n");
}

// Coordinates print only as a pair: the first id has a y but no x, so neither is written. Values
// beyond the 32-bit integer range stop at its ends, so 1e12 gives 2147483647 and minus infinity
// gives -2147483648. NaN becomes 0, and -0.9 is cut to 0 without a minus sign.
TEST(TwcPrinterLayout, EditorIdsAreQuotedWithEscapesAndCoordinatesStayInRange) {
    std::ostringstream out;
    printUiAnnotation(out, ast::UiMetadata{"a\"b\nc\\", std::nullopt, 5.0}, 2);
    printUiAnnotation(out, ast::UiMetadata{"big", 1e12, -std::numeric_limits<double>::infinity()}, 0);
    printUiAnnotation(out, ast::UiMetadata{"nan", std::nan(""), -0.9}, 0);
    EXPECT_EQ(out.str(),
              "  @ui(id: \"a\\\"b\\nc\\\\\")\n"
              "@ui(id: \"big\", x: 2147483647, y: -2147483648)\n"
              "@ui(id: \"nan\", x: 0, y: 0)\n");

    // The quoted id reads back as it was.
    ast::Chain chain = chainOf("c", "device_start", {block("save_point").ui("id\"with\nbreak")});
    const std::string text = print(programWith({chain}));
    const auto parsed = parseText(text);
    // Stops the test here when the text does not parse, since the next line reaches into pages,
    // chains and steps that would then not be there.
    ASSERT_TRUE(parsed.ok) << parsed.diagnostics << "\n" << text;
    EXPECT_EQ(parsed.program.pages.at(0).chains.at(0).steps.at(0).ui->id, "id\"with\nbreak");
}

// Arguments print by position as long as the schema's field order can be followed without a gap;
// from there on they carry their names. In the gap case `arg_2` is missing, so `arg_3` can no
// longer be read by position and is written as `arg_3: "z"`.
TEST(TwcPrinterLayout, TriggersByFieldOrderVariadicPrefixAndName) {
    struct Case {
        const char* what;
        std::string event;
        ast::ParamMap params;
        bool withSchema;
        // Just the part between `on ` and the opening brace, not the whole line.
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"positional, then the repeated field", "incoming_command",
         {{"command", std::string("GO")}, {"arg", std::string("x")}, {"arg_2", std::string("y")}}, true,
         "incoming_command(GO, x, y)"},
        {"a gap in the repeated field ends it", "incoming_command",
         {{"command", std::string("GO")}, {"arg", std::string("x")}, {"arg_3", std::string("z")}}, true,
         "incoming_command(GO, x, arg_3: \"z\")"},
        {"the first ordered name missing makes every argument named", "incoming_command",
         {{"arg", std::string("x")}, {"zone", 1}}, true, "incoming_command(arg: x, zone: 1)"},
        {"a trigger without field order", "rs485_data", {{"subnet", 1}, {"device", 2}}, true, "rs485_data(device: 2, subnet: 1)"},
        {"without a schema only ANY_TEXT is bare", "incoming_command", {{"command", std::string("GO")}}, false,
         "incoming_command(command: \"GO\")"},
        {"mandatory constants bare, other texts quoted", "make_photo", {{"port", std::string("ANY_TEXT")}}, true,
         "make_photo(ANY_TEXT)"},
        {"a text that is no constant", "make_photo", {{"port", std::string("RS232")}}, true, "make_photo(\"RS232\")"},
        {"a declared name", "make_photo", {{"port", std::string("speed")}}, true, "make_photo(speed)"},
        {"a text field naming an int variable", "incoming_event", {{"group", std::string("speed")}}, true,
         "incoming_event(group: \"speed\")"},
        {"no parameters", "device_start", {}, true, "device_start"},
    };
    for (const Case& c : cases) {
        ast::Chain chain = chainOf("c", c.event);
        chain.trigger.params = c.params;
        ast::Program program = programWith({chain});
        // These declarations decide which texts may print bare as names: "x" and "y" are declared,
        // while "z" is not and gets quotes.
        program.vars = {var("speed"), var("x"), var("y")};
        // A copy of the fixture schema gains a trigger with one text field. There the text "speed"
        // must be quoted although an int variable has that name, because bare it would read as the
        // variable.
        schema::Schema withEvent = fixtureSchema();
        schema::TriggerDef event;
        event.fields["group"] = field("string");
        withEvent.triggers["incoming_event"] = event;
        const std::string text = print(program, c.withSchema ? &withEvent : nullptr);
        // 13 is the length of `chain "c" on `, so `head` begins at the trigger's name, and the
        // check cuts it at the brace.
        const std::string head = text.substr(text.find("chain \"c\" on ") + 13);
        EXPECT_EQ(head.substr(0, head.find(" {")), c.expected) << c.what;
    }
}

// A text prints bare only if it would read back as the same thing: a number, a usable identifier
// or a declared name. Whole floats keep `.0`, so 2.0f does not turn into an integer. The last
// case, a list of plain scalars, writes nothing and reports nothing.
TEST(TwcPrinterLayout, ValuesByKind) {
    struct Case {
        ast::Value value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {-12, "-12"},
        {2.0f, "2.0"},
        {0.1f, "0.1"},
        {1e10f, "1e+10"},
        {std::string("speed_1"), "speed_1"},
        {std::string("with blank"), "\"with blank\""},
        {std::string(""), "\"\""},
        {std::string("0x1F"), "0x1F"},
        {std::string("0x1F\"\nrest"), "\"0x1F\\\"\\nrest\""},  // not a number: quoted, never bare
        {std::string("while"), "\"while\""},                 // a keyword would not read back
        {std::string("a b"), "a_b"},                         // a declared name
        {ast::Ref{ast::RefKind::Global, "a b"}, "a_b"},
        {ast::Ref{ast::RefKind::Global, "-1.5"}, "-1.5"},
        {ast::Ref{ast::RefKind::LocalConst, "IN_0_OFF"}, "IN_0_OFF"},
        {ast::Ref{ast::RefKind::Script, "my script"}, "my_script"},
        {ast::Ref{ast::RefKind::Const, "5"}, "5"},
        {ast::Ref{ast::RefKind::Const, "7"}, "\"seven\""},
        {ast::Ref{ast::RefKind::Const, "9"}, "9"},
        {std::vector<ast::Ref>{{ast::RefKind::Global, "a b"}, {ast::RefKind::Const, "3"}}, "[a_b, 3]"},
        {std::vector<ast::ScalarValue>{1, 2}, ""},
    };
    ast::Program program;
    program.vars = {var("a b")};
    // Constants with numeric names have no declaration to point to, so a reference prints the
    // value: "7" becomes `"seven"`. The cases also refer to "9", which is not declared here, and
    // its name is then written as the number.
    program.consts = {constant("5", 5), constant("7", std::string("seven"))};
    // One state serves all cases, so the diagnostics of every case collect in it and the single
    // check after the loop covers them together.
    PartPrint print(&fixtureSchema(), program);
    for (const Case& c : cases) {
        std::ostringstream out;
        PrinterValues(print.state).printValue(out, c.value);
        EXPECT_EQ(out.str(), c.expected) << dumpValue(c.value);
    }
    EXPECT_EQ(dumpDiagnostics(print.state.diagnostics), "");
}

// Accepts at most one minus sign, then decimal digits with at most one point, on either side of
// them, or `0x` with at least one hex digit. A lone sign, point or prefix is no number, and
// neither is exponent form, so "1e5" counts as a name.
TEST(TwcPrinterLayout, NumericLiteralNames) {
    for (const char* number : {"5", "-1.5", ".5", "7.", "0x1F", "-0X1f"}) EXPECT_TRUE(PrinterNames::isNumericLiteralRef(number)) << number;
    for (const char* other : {"", "-", ".", "0x", "1.2.3", "1e5", "x1", "0x1G", "--1"}) {
        EXPECT_FALSE(PrinterNames::isNumericLiteralRef(other)) << other;
    }
}

// Resolving "1" leads to "2" and back to "1". The printer must notice the repeat, write the name
// it started from, giving `x = 1`, and warn exactly once.
TEST(TwcPrinterLayout, AConstantWhoseValueLeadsBackToItselfIsReportedNotFollowedForever) {
    ast::Program program = programWith(
        {chainOf("c", "device_start", {block("set").param("result", std::string("x"))
                                           .param("value", ast::Ref{ast::RefKind::Const, "1"})})});
    program.vars = {var("x")};
    program.consts = {constant("1", ast::Ref{ast::RefKind::Const, "2"}), constant("2", ast::Ref{ast::RefKind::Const, "1"})};
    const Printed printed = printProgram(program, &fixtureSchema());
    EXPECT_NE(printed.text.find("    x = 1\n"), std::string::npos) << printed.text;
    EXPECT_EQ(dumpDiagnostics(printed.diagnostics),
              "w700 constant '1' takes its value from itself and has no TWC literal form");
}

// A constant whose value is its own name can be dropped only when nothing is lost: its uses then
// print as quoted text. HELLO meets this; each of the others has a reason to keep its declaration.
TEST(TwcPrinterLayout, ConstantsThatStandForTheirOwnNameAreWrittenAsLiterals) {
    ast::Program program = programWith(
        {chainOf("c", "device_start",
                 {block("diag").param("message", ast::Ref{ast::RefKind::Const, "HELLO"}),
                  block("diag").param("message", ast::Ref{ast::RefKind::Const, "Twin"}),
                  block("diag").param("message", std::string("LISTED")),
                  block("diag").param("args", std::vector<ast::Ref>{{ast::RefKind::Const, "LISTED"}})})});
    // HELLO is inlined; UNUSED is named by no step; Twin shares its key with twin after case
    // folding; LISTED is named in a reference list.
    program.consts = {constant("HELLO", std::string("HELLO")), constant("UNUSED", std::string("UNUSED")),
                      constant("Twin", std::string("Twin")), constant("twin", 2, "twin"),
                      constant("LISTED", std::string("LISTED"))};
    // Compares only the declarations, up to the first chain; the two checks after it look at how
    // the steps refer to them.
    const std::string text = print(program);
    EXPECT_EQ(text.substr(0, text.find("chain")),
              "program \"p\"\n"
              "\n"
              "const UNUSED = \"UNUSED\"\n"
              "const Twin = \"Twin\"\n"
              "@name(\"twin\")\n"
              "const twin = 2\n"
              "const LISTED = \"LISTED\"\n"
              "\n");
    // Inlined text must be quoted, while `Twin` below stays bare because its declaration is still
    // there to be named.
    EXPECT_NE(text.find("diag(\"HELLO\")"), std::string::npos) << text;
    EXPECT_NE(text.find("diag(Twin)"), std::string::npos) << text;
}

// Infinity has no spelling in the language, yet the step is still written, as `x = inf`, so the
// line is not lost without notice; the w700 warning tells the caller that this value has no
// literal form.
TEST(TwcPrinterLayout, AFloatWithoutLiteralIsWrittenAndReported) {
    ast::Program program = programWith(
        {chainOf("c", "device_start", {block("set").param("result", std::string("x"))
                                           .param("value", std::numeric_limits<float>::infinity())})});
    const Printed printed = printProgram(program, &fixtureSchema());
    EXPECT_NE(printed.text.find("    x = inf\n"), std::string::npos) << printed.text;
    EXPECT_EQ(dumpDiagnostics(printed.diagnostics), "w700 float value inf has no TWC literal form");
}

}  // namespace
}  // namespace stvcc::twc
