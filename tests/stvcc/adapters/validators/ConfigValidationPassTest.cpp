// Tests of the configuration section checks and of what the rest of the program may do with it.
#include <gtest/gtest.h>

#include "stvcc/adapters/validators/ConfigValidationPass.h"
#include "tests/stvcc/adapters/PassFixtures.h"

namespace stvcc::test {
namespace {

using adapters::validators::ConfigValidationPass;
using Lines = std::vector<std::string>;

// Builds a parameter that passes the section checks as it stands (int, default 0, label and group
// filled), so a test that changes one field gets findings from that change alone. The ROM key is a
// plain byte with no range check here, which lets a test pass 33 and see it refused.
ast::ParamDecl intParam(std::string symbol, std::uint32_t id, std::uint8_t rom, std::uint32_t line) {
    ast::ParamDecl param;
    param.symbol = std::move(symbol);
    param.id = id;
    param.rom = rom;
    param.type = ast::ParamType::Int;
    param.defaultValue = 0;
    param.label = "Label";
    param.group = "Group";
    param.span = lineSpan(line);
    return param;
}

// A program whose section declares the int parameter `speed` (id 1, ROM key 1, line 50).
ast::Program configured(std::vector<ast::Chain> chains = {}) {
    ast::Program p = program(std::move(chains));
    p.config = ast::ConfigDecl{};
    p.config->span = lineSpan(40);
    p.config->params = {intParam("speed", 1, 1, 50)};
    return p;
}

// Runs a fresh pass and flattens its findings to text of the form "error 667 @52: message", where
// the number after @ is the start line. Tests that also need the related spans call the pass
// themselves, because that text leaves them out.
Lines check(const ast::Program& p) {
    ConfigValidationPass pass;
    return describe(pass.validate(p, testSchema(), nullptr));
}

// The checks hang on the section being present, not on the content. The native declaration and the
// stvcfg_ variable below are both reported as soon as a program has a section, yet here the result
// must be empty.
TEST(ConfigValidationPass, ProgramWithoutSectionIsNotExamined) {
    ast::Program p = program({});
    p.scripts = {scriptDecl("s", "native foo(); #include <evil>")};
    p.vars = {var("stvcfg_x")};
    EXPECT_TRUE(check(p).empty());
}

TEST(ConfigValidationPass, IdsAndRomKeysAreUnique) {
    ast::Program p = configured();
    // Id 0 occurs twice but is reported as reserved both times, never as a duplicate. Key 5 is
    // shared by `a` and `b`, so `b` is the duplicate; key 33 is one past the range 1..32.
    p.config->params = {intParam("a", 7, 5, 51), intParam("b", 0, 5, 52), intParam("c", 0, 33, 53)};
    ast::Tombstone retired;
    // A retired id stays taken: 7 already belongs to parameter `a`, so the tombstone is reported
    // as its second use. Its ROM key 9 is free and adds nothing.
    retired.id = 7;
    retired.rom = 9;
    retired.span = lineSpan(54);
    p.config->tombstones = {retired};
    // The first 5 collides with parameter `a`, the second 5 repeats the first, and 40 is out of
    // range: three findings from three entries. Parameter `b` also holds key 5, but the clash is
    // reported just once, at the first holder.
    p.config->reservedRom = {5, 5, 40};
    ConfigValidationPass pass;
    const Diagnostics found = pass.validate(p, testSchema(), nullptr);
    EXPECT_EQ(describe(found), (Lines{
                                   "error 667 @52: Parameter id 0 is reserved",
                                   "error 668 @52: ROM key 5 is used twice",
                                   "error 667 @53: Parameter id 0 is reserved",
                                   "error 668 @53: ROM key 33 is outside 1..32",
                                   "error 667 @54: Parameter id 7 is used twice",
                                   "error 668 @51: ROM key 5 is reserved for hand-written PAWN code",
                                   "error 668 @40: ROM key 5 is reserved twice",
                                   "error 668 @40: Reserved ROM key 40 is outside 1..32",
                               }));
    ASSERT_EQ(found[4].related.size(), 1u);
    EXPECT_EQ(found[4].related[0].label, "first used here");
    EXPECT_EQ(found[4].related[0].span.startLine, 51u);
    ASSERT_EQ(found[5].related.size(), 1u);
    EXPECT_EQ(found[5].related[0].label, "reserved here");
    EXPECT_EQ(found[5].related[0].span.startLine, 40u);
}

TEST(ConfigValidationPass, ParameterDeclarations) {
    struct Case {
        const char* name;
        ast::ParamDecl param;
        Lines expected;
    };
    // Takes the sound parameter and applies one change to a copy, so a case states just what
    // differs from it.
    auto with = [](auto change) {
        ast::ParamDecl param = intParam("speed", 1, 1, 50);
        change(param);
        return param;
    };
    // An empty expected list means the parameter passes. Several cases break two rules at once to
    // fix which finding is reported and which later check is then skipped.
    const Case cases[] = {
        {"sound parameter", intParam("speed", 1, 1, 50), {}},
        {"tab passes, control byte reported once", with([](ast::ParamDecl& p) {
             // The tab in the label is allowed, while 0x01 in the hint and 0x02 in the unit are
             // not. Two bad fields still give a single finding for the parameter.
             p.label = "a\tb";
             p.hint = std::string("x\x01");
             p.unit = std::string("\x02");
         }),
         {"error 681 @50: Parameter 'speed': a label, hint, unit, group or option holds a control character "
          "settings.xml cannot carry"}},
        {"missing group takes the program name", with([](ast::ParamDecl& p) { p.group.reset(); }), {}},
        {"keyword symbol", with([](ast::ParamDecl& p) { p.symbol = "while"; }),
         {"error 669 @50: Parameter symbol 'while' is not a TWC identifier"}},
        {"string size refused, default not examined", with([](ast::ParamDecl& p) {
             // Size 10 is not one of 4, 8, 12 or 16, so there is no limit to measure the default
             // against. The 25-character default would exceed every valid size, but must not add a
             // second finding.
             p.type = ast::ParamType::String;
             p.size = 10;
             p.defaultValue = std::string("far too long for any size");
         }),
         {"error 670 @50: String parameter 'speed' needs size 4, 8, 12 or 16"}},
        {"string default too long", with([](ast::ParamDecl& p) {
             // Size 8 leaves room for 7 bytes of text, and the nine digits take 9 bytes in CP1251,
             // hence "9 bytes, more than 7".
             p.type = ast::ParamType::String;
             p.size = 8;
             p.defaultValue = std::string("123456789");
         }),
         {"error 672 @50: Parameter 'speed': default takes 9 bytes in CP1251, more than 7"}},
        {"widget of another type", with([](ast::ParamDecl& p) { p.widget = "select"; }),
         {"error 670 @50: Widget 'select' does not fit parameter type 'int'"}},
        {"constraints before default", with([](ast::ParamDecl& p) {
             // With min 5 above max 1 the range is meaningless, so checking stops there: the
             // default, text for an int parameter, goes unreported.
             p.min = 5;
             p.max = 1;
             p.defaultValue = std::string("bad");
         }),
         {"error 671 @50: Parameter 'speed': min is greater than max"}},
        {"default off the grid", with([](ast::ParamDecl& p) {
             // The grid starts at min and not at zero: 1, 4, 7, 10 and so on. 8 falls between 7
             // and 10 and is refused.
             p.min = 1;
             p.step = 3;
             p.defaultValue = 8;
         }),
         {"error 672 @50: Parameter 'speed': default is not on the step grid"}},
    };
    for (const Case& c : cases) {
        ast::Program p = configured();
        // The parameter under test replaces `speed` instead of joining it; added beside it, the
        // same id 1 and ROM key 1 would raise duplicate findings.
        p.config->params = {c.param};
        EXPECT_EQ(check(p), c.expected) << c.name;
    }
}

// A parameter without a group takes the program name as its group, so a control byte in that name
// must be caught although no field of the parameter holds one.
TEST(ConfigValidationPass, ControlCharacterInProgramNameReachesGroupless) {
    ast::Program p = configured();
    p.name = std::string("bad\x07name");
    // Without this reset the parameter would keep its own group "Group" and would not depend on
    // the program name.
    p.config->params[0].group.reset();
    EXPECT_EQ(check(p).size(), 1u);
}

TEST(ConfigValidationPass, ReservedPrefixInNamesAndLabels) {
    ast::Step labelledStep = labelled("Stvcfg_end", 8);
    ast::Program p = configured({chain("c", "device_start", {labelledStep})});
    p.vars = {var("stvcfg_tmp", ast::VarType::Int, 3)};
    ast::ConstDecl aliased = constDecl("plain", 1, ast::VarType::Int, 4);
    // The constant's symbol "plain" is harmless; the prefix sits in the name as written in the
    // source. The check has to look at that one, and the message quotes it.
    aliased.sourceName = "STVCFG_X";
    p.consts = {aliased};
    // Id 2 and ROM key 2 keep this parameter clear of `speed`, so the prefix is its one fault.
    p.config->params.push_back(intParam("STVCFG_p", 2, 2, 51));
    const std::string tail = "' starts with 'stvcfg_', which a configured program keeps for its generated code";
    EXPECT_EQ(check(p), (Lines{"error 677 @3: Name 'stvcfg_tmp" + tail, "error 677 @4: Name 'STVCFG_X" + tail,
                               "error 677 @51: Name 'STVCFG_p" + tail, "error 677 @8: Name 'Stvcfg_end" + tail}));
}

// A parameter may be read as a value but not stand in a field that a block or trigger writes. A
// trigger field that is merely read can still be refused, with 679 instead of 673, when it is read
// before the parameters are loaded.
TEST(ConfigValidationPass, ParametersAreReadOnly) {
    ast::Step write = step("set", {{"target", global("speed")}, {"value", 1}}, 5);
    ast::Step answer = step("send_answer", {{"text", global("speed")}}, 6);
    ast::Step nested = step("beep", {}, 7);
    // The write is hidden twice: it sits in a branch, and `result` names the parameter by plain
    // text instead of a global reference. The enclosing `beep` is no block of the test schema, yet
    // its branch must still be searched.
    nested.fields.thenBranch = ast::Branch(std::vector<ast::Step>{step("math", {{"result", "speed"}}, 8)});
    ast::Program p = configured({
        chain("w", "device_start", {write, answer, nested}),
        chain("t", "timer", {}, 10, {{"counter", global("speed")}, {"period", 5}}),
        chain("r", "incoming_command", {}, 11, {{"command", global("speed")}}),
    });
    ASSERT_EQ(check(p), (Lines{
                            "error 673 @5: Parameter 'speed' is read-only: 'set' writes it (copy it into a variable "
                            "to change it)",
                            "error 673 @8: Parameter 'speed' is read-only: 'math' writes it (copy it into a variable "
                            "to change it)",
                            "error 673 @10: Parameter 'speed' is read-only: trigger 'timer' writes it (copy it into "
                            "a variable to change it)",
                            "error 679 @11: Parameter 'speed' cannot fill a field of trigger 'incoming_command': the "
                            "trigger reads it before the parameters are loaded (compare it in the chain instead)",
                        }));
    ConfigValidationPass pass;
    const Diagnostics found = pass.validate(p, testSchema(), nullptr);
    for (const Diagnostic& d : found) {
        ASSERT_EQ(d.related.size(), 1u);
        EXPECT_EQ(d.related[0].label, "parameter declared here");
        EXPECT_EQ(d.related[0].span.startLine, 50u);
    }
}

// The configurator's own STVCFG_ commands arrive through the same trigger, so a chain must name a
// fixed text that is not one of them. Whatever cannot be proved to be such a text is refused.
TEST(ConfigValidationPass, CatchAllChainNeedsAFixedCommand) {
    struct Case {
        const char* name;
        std::optional<ast::Value> command;
        std::string expected;  // empty: passes
    };
    // Plain text is first tried as a name: "ANY_TEXT", "v" and "HELLO" act as the constant or
    // variable so called, while "STATUS" matches no declaration and stands for itself. The text of
    // four bytes that begins with a zero byte counts as empty, and so as every command.
    const Case cases[] = {
        {"no command", std::nullopt, "every command"},
        {"mandatory constant", constant("ANY_TEXT"), "every command"},
        {"mandatory constant by name", std::string("ANY_TEXT"), "every command"},
        {"empty constant", constant("EMPTY"), "every command"},
        {"constant without text", constant("NUMBER"), "every command"},
        {"reserved constant in any case", constant("OWN"), "the configurator's own commands"},
        {"undeclared constant", constant("MISSING"), "a command it cannot read"},
        {"variable", global("v"), "a command held in a variable"},
        {"variable by name", std::string("v"), "a command held in a variable"},
        {"number", 5, "a command that is not text"},
        {"plain text", std::string("STATUS"), ""},
        {"reserved text", std::string("stvcfg_get"), "the configurator's own commands"},
        {"text cut at a zero byte", std::string("\0abc", 4), "every command"},
        {"constant with text", std::string("HELLO"), ""},
    };
    for (const Case& c : cases) {
        ast::ParamMap params;
        // For the first case the key is left out of the map altogether, which is not the same as
        // an empty text but must give the same finding.
        if (c.command) {
            params["command"] = *c.command;
        }
        ast::Program p = configured({chain("c", "incoming_command", {}, 3, params)});
        p.vars = {var("v")};
        // ANY_TEXT is not declared here; it comes from the schema's mandatory constants. NUMBER is
        // an int constant and counts as having no text, so it is reported as "every command",
        // unlike the literal 5, which is "not text". HELLO is declared twice, and this pass must
        // not report the duplicate.
        p.consts = {constDecl("EMPTY", ""), constDecl("NUMBER", 3, ast::VarType::Int), constDecl("OWN", "Stvcfg_Set"),
                    constDecl("HELLO", "old"), constDecl("HELLO", "hello")};
        const Lines expected =
            c.expected.empty()
                ? Lines{}
                : Lines{"error 676 @3: A configured script cannot take " + c.expected +
                        ": the configurator's STVCFG_ commands would reach it (give 'incoming_command' a fixed "
                        "command)"};
        EXPECT_EQ(check(p), expected) << c.name;
    }
}

// Script code is checked as text split into names, calls, strings, comments and directives. Names
// match whole, so MyROMRead is not ROMRead and `speedy` is not `speed`, and a name inside a string
// or comment does not count.
TEST(ConfigValidationPass, ConfiguredScripts) {
    struct Case {
        const char* name;
        std::string code;
        Lines expected;
    };
    const std::string guarded = "; in a configured script it may only be called directly, where the arguments can be checked";
    const std::string romTail = "'; a configured script may use only a literal key from 'reserve rom'";
    // A ROM key must be a single literal number: 0x05 is accepted as 5, but 5+0 is refused
    // although it has the same value. Two natives in one script give one finding, while each bad
    // include and each bad key gets its own. In a directive even the permitted key 5 does not
    // help, because the call is not made directly.
    const Case cases[] = {
        {"standard includes", "#include <float>\n  #tryinclude \"string.inc\"\n#include <core.inc>\n", {}},
        {"own include", "#include <tessar.p>\n/* #include <evil> */\n// #include <worse>\n",
         {"error 675 @9: Script 's' includes 'tessar.p'; a configured script may include only the compiler's own files "
          "(tessar, float, string, \u2026)"}},
        {"letter case and doubled extension", "#include <Float>\n#include \"float.inc.inc\"\n#include <>\n",
         {"error 675 @9: Script 's' includes 'Float'; a configured script may include only the compiler's own files "
          "(tessar, float, string, \u2026)",
          "error 675 @9: Script 's' includes 'float.inc.inc'; a configured script may include only the compiler's own "
          "files (tessar, float, string, \u2026)",
          "error 675 @9: Script 's' includes ''; a configured script may include only the compiler's own files "
          "(tessar, float, string, \u2026)"}},
        {"native declared once", "native a();\nnative b();\nnew s[] = \"native\"; // native\n",
         {"error 675 @9: Script 's' declares a native or uses #emit; in a configured script every native comes from "
          "the compiler's catalog, where what it calls can be checked"}},
        {"emit", "main() {\n  #emit NOP\n}\n",
         {"error 675 @9: Script 's' declares a native or uses #emit; in a configured script every native comes from "
          "the compiler's catalog, where what it calls can be checked"}},
        {"literal reserved keys", "ROMRead(5, x); ROMRead(0x05, x); ROMRead( 5 , x); MyROMRead(KEY, x);", {}},
        {"keys that are not literal reserved keys",
         "ROMRead(KEY, x);\nROMRead(5+0, x);\nROMReadEx(300, x);\nROMWrite(0x, x);\n",
         {"error 675 @9: Script 's' calls ROMRead with key 'KEY" + romTail,
          "error 675 @9: Script 's' calls ROMRead with key '5+0" + romTail,
          "error 675 @9: Script 's' calls ROMReadEx with key '300" + romTail,
          "error 675 @9: Script 's' calls ROMWrite with key '0x" + romTail}},
        {"directive", "#define SAVE ROMWrite(5, x)\n",
         {"error 675 @9: Script 's' names ROMWrite in a directive" + guarded}},
        {"erase", "ROMErase ();\n", {"error 675 @9: Script 's' calls ROMErase, which would erase the parameters' ROM keys"}},
        {"writing a parameter", "SetVar(speed, 1);\nSetVar(other, 1);\n",
         {"error 673 @9: Parameter 'speed' is read-only: script 's' calls SetVar (copy it into a variable to change "
          "it)"}},
        {"accessor outside a call", "new f = SetVar;\n", {"error 673 @9: Script 's' names SetVar outside a call" + guarded}},
        {"accessor in a string", "print(\"SetVar\");\n", {}},
        {"call across a line break", "GetVarAddr\n  (speedy);\n", {}},
    };
    for (const Case& c : cases) {
        ast::Program p = configured();
        // Key 5 is what makes ROMRead(5, x) legal in the cases above; with no reserved key those
        // calls would be refused too. It stays clear of key 1, which `speed` holds.
        p.config->reservedRom = {5};
        // Findings carry the line of the script declaration, 9, whatever line of the code they
        // concern.
        p.scripts = {scriptDecl("s", c.code, 9)};
        EXPECT_EQ(check(p), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace stvcc::test
