// Each pass's findings on small program texts, parsed by the real parser against the built-in
// schema. A pass sees what it sees in a compile: the later passes run on the program that
// reference resolution returned, with the symbol table of name resolution.
#include <gtest/gtest.h>

#include <algorithm>

#include "stvcc/adapters/transformers/ReferenceResolutionPass.h"
#include "stvcc/adapters/transformers/UnusedDeclarationsPass.h"
#include "stvcc/adapters/validators/ConfigValidationPass.h"
#include "stvcc/adapters/validators/NameResolutionPass.h"
#include "stvcc/adapters/validators/SchemaConformancePass.h"
#include "stvcc/adapters/validators/StructureRulesPass.h"
#include "stvcc/adapters/validators/TypeCheckPass.h"
#include "tests/stvcc/adapters/TwcFixtures.h"

namespace stvcc::test {
namespace {

using namespace adapters::validators;
using adapters::transformers::ReferenceResolutionPass;
using Lines = std::vector<std::string>;

// Checks the passes one at a time against tables of short program texts and the exact lines they
// should report, in order. checkTable() parses each Case, hands it to runPass() and compares what
// describeAt() prints with the expected lines. The enum selects the pass, and also how much must
// run before it: the first three work on the parsed program, the last three need symbols and
// resolved references. The second test reuses the same tables as raw material, removing lines to
// see how the passes deal with incomplete programs.
enum class Pass { SchemaConformance, StructureRules, NameResolution, ReferenceResolution, TypeCheck, ConfigRules };

struct Case {
    const char* name;
    std::string text;
    Lines expected;
};

// Works in two stages. The first switch returns at once for the passes that need no earlier
// result, and the others fall through to name resolution and reference resolution before the
// second switch picks what to return. A new enumerator must be placed in the right switch, because
// the default of the second one sends it to ConfigValidationPass.
Diagnostics runPass(Pass pass, const ast::Program& program, const schema::Schema& schema) {
    const SymbolTable empty;
    switch (pass) {
        case Pass::SchemaConformance: return SchemaConformancePass().validate(program, schema, &empty);
        case Pass::StructureRules: return StructureRulesPass().validate(program, schema, &empty);
        case Pass::NameResolution: return NameResolutionPass().validate(program, schema, &empty);
        default: break;
    }
    NameResolutionPass names;
    // validate() has to run before symbolTable() is read, since it fills the table. Its
    // diagnostics are dropped here on purpose of isolation: a case for a later pass lists that
    // pass's findings only.
    names.validate(program, schema, &empty);
    const SymbolTable symbols = names.symbolTable();
    auto resolved = ReferenceResolutionPass().transform(program, schema, symbols);
    switch (pass) {
        // Reference resolution gives back a program as well as diagnostics. This case returns the
        // diagnostics, while the two branches below take the program and leave its diagnostics out
        // of the result.
        case Pass::ReferenceResolution: return resolved.diagnostics;
        case Pass::TypeCheck: return TypeCheckPass(true).validate(resolved.program, schema, &symbols);
        default: return ConfigValidationPass().validate(resolved.program, schema, &symbols);
    }
}

// One line per diagnostic: "error 104 @3:5: message", the position being the span's start.
Lines describeAt(const Diagnostics& diagnostics) {
    Lines lines;
    for (const Diagnostic& d : diagnostics) {
        // The column is printed in addition to the line, unlike in describe(), because texts
        // parsed by the real parser have meaningful columns. A finding without spans prints "@-".
        const std::string at = d.spans.empty() ? std::string("-")
                                               : std::to_string(d.spans.front().startLine) + ":" +
                                                     std::to_string(d.spans.front().startCol);
        lines.push_back(std::string(severityText(d.severity)) + " " + std::to_string(codeNumber(d.code)) + " @" + at +
                        ": " + d.message);
    }
    return lines;
}

// A text that does not parse has already been recorded as a failure by parseTwc(), so its case is
// skipped and the rest of the table still runs. The default schema has no catalogue applied, so
// cases about reserved names must pass the other one.
void checkTable(Pass pass, const std::vector<Case>& cases, const schema::Schema& schema = builtInSchema()) {
    for (const Case& c : cases) {
        const std::optional<ast::Program> program = parseTwc("program \"p\"\n" + c.text, schema);
        if (program) {
            // The lists are compared whole, so a missing finding, an extra one or a changed order
            // fails the case, and the case name is printed to find it in the table.
            EXPECT_EQ(describeAt(runPass(pass, *program, schema)), c.expected) << c.name;
        }
    }
}

std::vector<Case> schemaConformanceCases() {
    // Two cases show where the pass descends. The body of the unknown block beep holds bogus(),
    // yet only beep is reported. For set_user_array_size, a known block without an else branch,
    // the misplaced branch is reported and bogus inside it is reported too, at 6:5. Missing and
    // unknown parameters of one step are separate findings, unknown first.
    return {
        {"a chain without trigger",
         "chain c {\n  delay(5s)\n}\n",
         {"warning 102 @2:1: Chain has no trigger (free segment) \u2014 will not compile"}},
        {"unknown trigger", "chain c on boot(level: 1) {\n}\n", {"error 102 @2:12: Unknown trigger: boot"}},
        {"unknown trigger parameter",
         "chain c on device_start(level: 1) {\n}\n",
         {"error 103 @2:12: Unknown trigger parameter 'level' for trigger 'device_start'"}},
        {"variadic parameters", "chain c on incoming_command(\"A\", x, y) {\n}\n", {}},
        {"unknown block",
         "chain c on device_start {\n  beep(volume: 3) {\n    bogus()\n  }\n}\n",
         {"error 102 @3:3: Unknown block: beep"}},
        {"unknown and missing block parameters",
         "chain c on device_start {\n  playAudioFile(volume: 3)\n}\n",
         {"error 103 @3:3: Unknown parameter 'volume' for block 'playAudioFile'",
          "error 105 @3:3: Missing required parameter 'file' for block 'playAudioFile'"}},
        {"co-required parameters",
         "int a = 0\nchain c on device_start {\n  receive_can(id: a, low: a, high: a, length: a)\n}\n",
         {"error 105 @4:3: Parameter 'length' requires 'bus' for block 'receive_can'"}},
        {"else branch on a block without one",
         "chain c on device_start {\n  set_user_array_size(4) {\n    save_point\n  } else {\n    bogus()\n  }\n}\n",
         {"error 103 @3:3: Block 'set_user_array_size' does not support else branch",
          "error 102 @6:5: Unknown block: bogus"}},
        {"execution domains",
         "int a = 0\nchain f on get_parameter(parameter: IN_0, target: a) {\n  delay(1s)\n}\n"
         "chain p on device_start {\n  save_parameter(source: a, parameter: IN_0)\n}\n",
         {"error 104 @4:3: Block 'delay' belongs to 'program', but this chain uses the 'filter' execution domain",
          "error 104 @6:1: Cannot mix 'filter' and 'program' execution domains in one program",
          "error 104 @7:3: Block 'save_parameter' belongs to 'filter', but this chain uses the 'program' "
          "execution domain"}},
    };
}

std::vector<Case> structureRulesCases() {
    return {
        {"duplicate label",
         "chain c on device_start {\n  a: save_point\n  if 1 > 0 {\n    a: save_point\n  }\n}\n",
         {"error 114 @5:5: Duplicate label 'a' in chain"}},
        {"missing goto target, reported once",
         "chain c on device_start {\n  goto nowhere\n  if 1 > 0 {\n    goto nowhere\n  }\n}\n"
         "chain d on device_start {\n  here: save_point\n}\n",
         {"error 108 @3:3: Goto target label 'nowhere' does not exist"}},
    };
}

std::vector<Case> nameResolutionCases() {
    return {
        {"duplicate declarations",
         "int a = 0\nint a = 1\nconst a = 2\nscript s = \"main() {}\"\nscript s = \"main() {}\"\n",
         {"error 101 @3:5: Duplicate variable definition: a", "error 101 @4:7: Duplicate constant definition: a",
          "error 101 @6:8: Duplicate script definition: s"}},
        // The parser makes a global reference only of a declared variable, so of the unknown-name
        // findings only a constant shadowed by a variable can come from program text.
        {"a constant reference to a variable",
         "int ANY_TEXT = 0\nchain c on device_start {\n  playAudioFile(file: ANY_TEXT)\n}\n",
         {"error 101 @4:3: Unknown constant: ANY_TEXT"}},
        {"parameter declared twice",
         "int speed = 0\nconfig \"0b5e1b4c-7f6a-4c7e-9a51-3d7c2b1e0f11\" {\n"
         "  param int speed = 60 (id: 1, rom: 1)\n}\n",
         {"error 669 @4:3: Parameter 'speed' is already declared"}},
    };
}

// Run against the schema with the built-in catalogue applied.
std::vector<Case> reservedNameCases() {
    // One name of each declaration kind is tried. A variable and a constant give 106, while a
    // parameter gives 669, the same code as for a parameter that is already declared.
    return {
        {"names reserved by the catalogue",
         "int IN_0 = 0\nconst IN_1 = 1\nconfig \"0b5e1b4c-7f6a-4c7e-9a51-3d7c2b1e0f11\" {\n"
         "  param int IN_2 = 60 (id: 1, rom: 1)\n}\n",
         {"error 106 @2:5: Variable 'IN_0' conflicts with reserved localConst name",
          "error 106 @3:7: Constant 'IN_1' conflicts with reserved localConst name",
          "error 669 @5:3: Parameter 'IN_2' conflicts with reserved localConst name"}},
    };
}

// Bracketed text in quotes is taken apart like a real list: in "[a, nope, 5]" the declared a
// passes, and nope and 5 each get a finding of their own. A number in such a list counts as an
// unknown name, with or without the quotes. Text that matches a global is refused as ambiguous
// where the parameter takes constants as well. Findings for a trigger parameter point at the
// trigger, column 12, and not at the chain.
std::vector<Case> referenceResolutionCases() {
    return {
        {"unknown name",
         "int a = 0\nchain c on device_start {\n  a = speed\n}\n",
         {"error 101 @4:3: Unknown reference 'speed' for parameter 'value' in block 'set'"}},
        {"bracketed text with an unknown name and a number",
         "int a = 0\nchain c on device_start {\n  diag(message: \"m\", args: \"[a, nope, 5]\")\n}\n",
         {"error 101 @4:3: Unknown reference 'nope' in array for parameter 'args' in block 'diag'",
          "error 101 @4:3: Unknown reference '5' in array for parameter 'args' in block 'diag'"}},
        {"number in a bracketed list",
         "int a = 0\nchain c on device_start {\n  diag(\"m\", [a, 5])\n}\n",
         {"error 101 @4:3: Unknown reference '5' in array for parameter 'args' in block 'diag'"}},
        {"text naming a global where constants are taken too",
         "int a = 0\nchain c on device_start {\n  playAudioFile(file: \"a\")\n}\n",
         {"error 101 @4:3: Ambiguous reference 'a' for parameter 'file' in block 'playAudioFile': name matches a "
          "global variable, but this parameter also accepts const references; add an explicit const "
          "declaration to disambiguate"}},
        {"trigger parameter",
         "chain c on rs485_data(device: who) {\n  delay(1s)\n}\n",
         {"error 101 @2:12: Unknown reference 'who' for parameter 'device' in trigger 'rs485_data'"}},
    };
}

// Findings point at the start of the step, so the parameter name in the message is what tells them
// apart. Tuple indexes count from zero: in [a, 64, 8, 5] the 64 is fields[1] and out of range, and
// the 5 is fields[3] and of the wrong kind, so one group can give two findings. The list [a, 0, 8]
// has three of the four elements and is refused as a group, with no finding for single elements.
std::vector<Case> typeCheckCases() {
    return {
        {"value kind",
         "chain c on device_start {\n  diag(message: 5)\n}\n",
         {"error 104 @3:3: Type mismatch for parameter 'message' in block 'diag': expected string, got int"}},
        {"inline integer range",
         "chain c on device_start {\n  init_can(bitrate: 1, allow_send: 2, bus: CAN1)\n}\n",
         {"error 1003 @3:3: Parameter 'allow_send' in block 'init_can': inline integer is outside the schema "
          "range"}},
        {"variable data type",
         "float level = 0\nchain c on device_start {\n  semaphore_give(level)\n}\n",
         {"error 104 @4:3: Type mismatch for parameter 'id' in block 'semaphore_give': expected int, but "
          "variable $level is float"}},
        {"enum value",
         "chain c on device_start {\n  makephoto(port: BOGUS)\n}\n",
         {"error 104 @3:3: Invalid enum value 'BOGUS' for parameter 'port' in block 'makephoto': not found in "
          "enum SerialPort"}},
        {"reference kind",
         "chain c on device_start {\n  script(script: ANY_TEXT)\n}\n",
         {"error 104 @3:3: Ref kind mismatch for parameter 'script' in block 'script': expected [script], got "
          "const"}},
        {"incomplete tuple groups",
         "int a = 0\nchain c on device_start {\n  parse_can(low: a, high: a, fields: [a, 0, 8])\n}\n",
         {"error 104 @4:3: Parameter 'fields' requires complete, nonempty tuple groups in block 'parse_can'"}},
        {"tuple elements",
         "int a = 0\nchain c on device_start {\n  parse_can(low: a, high: a, fields: [a, 64, 8, 5])\n}\n",
         {"error 1003 @4:3: Parameter 'fields[1]' in block 'parse_can': inline integer is outside the schema "
          "range",
          "error 104 @4:3: Invalid tuple element 'fields[3]' in block 'parse_can'"}},
        {"int-only math operator",
         "float f = 0\nchain c on device_start {\n  f = f % 2\n}\n",
         {"error 104 @4:3: Math operator 'MOD' requires int result variable, but 'f' is float (\u00a73.3)"}},
    };
}

std::vector<Case> configRulesCases() {
    const std::string section = "config \"0b5e1b4c-7f6a-4c7e-9a51-3d7c2b1e0f11\" {\n";
    return {
        {"ids and ROM keys",
         section + "  param int a = 1 (id: 1, rom: 1)\n  param int b = 1 (id: 1, rom: 1)\n"
                   "  tombstone (id: 1, rom: 9)\n  reserve rom [1]\n}\n",
         {"error 667 @4:3: Parameter id 1 is used twice", "error 668 @4:3: ROM key 1 is used twice",
          "error 667 @5:3: Parameter id 1 is used twice",
          "error 668 @3:3: ROM key 1 is reserved for hand-written PAWN code"}},
        {"parameter declarations",
         section + "  param int a = 9 (id: 1, rom: 1, min: 0, max: 5)\n"
                   "  param int b = 1 (id: 2, rom: 2, min: 5, max: 0)\n"
                   "  param int c = 1 (id: 3, rom: 3, widget: \"select\")\n"
                   "  param int d = 1 (id: 4, rom: 4, label: \"a\\0b\")\n"
                   "  param int \xd1\x81 = 1 (id: 5, rom: 5)\n}\n",
         {"error 672 @3:3: Parameter 'a': default is outside min..max",
          "error 671 @4:3: Parameter 'b': min is greater than max",
          "error 670 @5:3: Widget 'select' does not fit parameter type 'int'",
          "error 681 @6:3: Parameter 'd': a label, hint, unit, group or option holds a control character "
          "settings.xml cannot carry",
          "error 669 @7:3: Parameter symbol '\xd1\x81' is not a TWC identifier"}},
        {"parameters are read-only",
         section + "  param int speed = 60 (id: 1, rom: 1)\n}\nchain c on incoming_command(\"GO\", speed) {\n"
                   "  speed = 1\n}\n",
         {"error 673 @5:12: Parameter 'speed' is read-only: trigger 'incoming_command' writes it (copy it "
          "into a variable to change it)",
          "error 673 @6:3: Parameter 'speed' is read-only: 'set' writes it (copy it into a variable to "
          "change it)"}},
        {"catch-all commands",
         section + "  param int speed = 60 (id: 1, rom: 1)\n}\nconst own = \"stvcfg_get\"\n"
                   "chain a on incoming_command {\n}\nchain b on incoming_command(own) {\n}\n"
                   "chain d on incoming_command(speed) {\n}\n",
         {"error 676 @6:12: A configured script cannot take every command: the configurator's STVCFG_ "
          "commands would reach it (give 'incoming_command' a fixed command)",
          "error 676 @8:12: A configured script cannot take the configurator's own commands: the "
          "configurator's STVCFG_ commands would reach it (give 'incoming_command' a fixed command)",
          "error 679 @10:12: Parameter 'speed' cannot fill a field of trigger 'incoming_command': the trigger "
          "reads it before the parameters are loaded (compare it in the chain instead)"}},
        {"reserved prefix",
         section + "}\nint stvcfg_tmp = 0\nchain c on device_start {\n  STVCFG_end: save_point\n}\n",
         {"error 677 @4:5: Name 'stvcfg_tmp' starts with 'stvcfg_', which a configured program keeps for "
          "its generated code",
          "error 677 @6:3: Name 'STVCFG_end' starts with 'stvcfg_', which a configured program keeps for "
          "its generated code"}},
        {"scripts",
         section + "  param int speed = 60 (id: 1, rom: 5)\n  reserve rom [7]\n}\n"
                   "script s = \"#include <tessar.p>\\n#include <float>\\nnative foo();\\n"
                   "#define W ROMWrite\\nmain() {\\n  ROMErase();\\n"
                   "  ROMRead(5, x);\\n  ROMRead(7, x);\\n  SetVar(speed, 1);\\n  new f = SetStringVar;\\n}\"\n",
         {"error 675 @6:8: Script 's' includes 'tessar.p'; a configured script may include only the "
          "compiler's own files (tessar, float, string, \u2026)",
          "error 675 @6:8: Script 's' declares a native or uses #emit; in a configured script every native "
          "comes from the compiler's catalog, where what it calls can be checked",
          "error 675 @6:8: Script 's' names ROMWrite in a directive; in a configured script it may only be "
          "called directly, where the arguments can be checked",
          "error 673 @6:8: Script 's' names SetStringVar outside a call; in a configured script it may only "
          "be called directly, where the arguments can be checked",
          "error 673 @6:8: Parameter 'speed' is read-only: script 's' calls SetVar (copy it into a variable "
          "to change it)",
          "error 675 @6:8: Script 's' calls ROMErase, which would erase the parameters' ROM keys",
          "error 675 @6:8: Script 's' calls ROMRead with key '5'; a configured script may use only a literal "
          "key from 'reserve rom'"}},
    };
}

TEST(TwcPassTables, EachPassReportsItsFindings) {
    checkTable(Pass::SchemaConformance, schemaConformanceCases());
    checkTable(Pass::StructureRules, structureRulesCases());
    checkTable(Pass::NameResolution, nameResolutionCases());
    // This table needs the schema with the catalogue, because the IN_ names are not reserved in
    // the plain one and the case would then report nothing.
    checkTable(Pass::NameResolution, reservedNameCases(), builtInSchemaWithCatalogue());
    checkTable(Pass::ReferenceResolution, referenceResolutionCases());
    checkTable(Pass::TypeCheck, typeCheckCases());
    checkTable(Pass::ConfigRules, configRulesCases());
}

// Every program the parser accepts goes through the passes and the pruning without a fault;
// dropping one line at a time from the fixtures gives programs with pieces missing.
TEST(TwcPassTables, DamagedProgramsAreReportedNotFatal) {
    std::vector<std::string> texts;
    // The header is added in the same way as in checkTable(), so the undamaged texts are the ones
    // the tables describe, and the header itself is among the lines that get removed.
    for (const auto& table : {schemaConformanceCases(), structureRulesCases(), nameResolutionCases(),
                              reservedNameCases(), referenceResolutionCases(), typeCheckCases(), configRulesCases()}) {
        for (const Case& c : table) {
            texts.push_back("program \"p\"\n" + c.text);
        }
    }
    std::size_t checked = 0;
    for (const std::string& text : texts) {
        // Each round cuts one line together with its line break and moves start behind it. For
        // "ab\ncd\n" the first round finds end 2 and leaves "cd\n", the second finds end 5 and
        // leaves "ab\n", and then start is 6, the size, and the loop ends.
        for (std::size_t start = 0; start < text.size();) {
            // find() returns npos when a last line has no line break. Limiting it to the size
            // keeps end + 1 from wrapping to 0, which would make the loop start again.
            const std::size_t end = std::min(text.find('\n', start), text.size());
            // The second limit matters in the same situation: end + 1 would then be one past the
            // size, and substr() throws std::out_of_range for such a start.
            const std::string damaged = text.substr(0, start) + text.substr(std::min(end + 1, text.size()));
            start = end + 1;
            // The list holds pointers because an initializer list cannot hold references, and this
            // way neither schema is copied.
            for (const schema::Schema* schema : {&builtInSchema(), &builtInSchemaWithCatalogue()}) {
                // The parser is called directly and not through parseTwc(), because a damaged text
                // may well fail to parse, and parseTwc() would record that as a test failure.
                auto parsed = twc::TwcParser().parse(damaged, *schema, nullptr, "main.twc");
                if (!parsed.isOk()) {
                    continue;
                }
                ++checked;
                // Each pass gets the same parsed program again, including the later ones, so type
                // checking and the configuration rules also run on programs in which earlier
                // passes found errors.
                for (Pass pass : {Pass::SchemaConformance, Pass::StructureRules, Pass::NameResolution,
                                  Pass::ReferenceResolution, Pass::TypeCheck, Pass::ConfigRules}) {
                    for (const Diagnostic& found : runPass(pass, parsed.value(), *schema)) {
                        // The wording of the findings is not compared, since it differs for each
                        // removed line. What must hold is that they are ordinary validation
                        // findings.
                        EXPECT_EQ(found.category, DiagnosticCategory::Validation) << damaged;
                    }
                }
                // The pruning works on its own copy, and nothing is asserted about the result: it
                // is enough that the call returns.
                ast::Program pruned = parsed.value();
                adapters::transformers::UnusedDeclarationsPass().prune(pruned, *schema, {}, {});
            }
        }
    }
    // Guards against an empty test. The counter goes up once for each schema and each damaged text
    // that parses, so if the parser rejected nearly everything, the loops above would pass without
    // checking much, and this line would fail.
    EXPECT_GT(checked, texts.size());
}

}  // namespace
}  // namespace stvcc::test
