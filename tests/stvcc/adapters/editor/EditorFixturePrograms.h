// Hand-built programs reaching every shape the editor documents hold: labels, jumps, declarations, config.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "stvcc/ast/Program.h"

// Hand-built programs that reach every shape the editor documents hold; shared by the document
// tests and by the writer whose output the JSON Schema test validates.
namespace stvcc::adapters::editor::testing {

// Builds whole ast::Program values in memory, with no parser involved, for the document tests and
// the document writer. Small helpers make a step, a label or a reference; larger builders combine
// them into a program of labels and jumps, a configuration section, and a program of declarations
// that contains that section. fixturePrograms pairs the programs with names. Each call builds new
// values, so a caller may change its copy freely. Positions matter: tests name nodes by step index
// and pick parameters by list index, so inserting an element in the middle changes expected
// results.
inline ast::Step makeStep(std::string block, ast::ParamMap params = {}) {
    ast::Step step;
    step.blockName = std::move(block);
    step.params = std::move(params);
    return step;
}

// The label rides on a 'nop' step with no parameters and no jump.
inline ast::Step labelOnly(std::string label) {
    ast::Step step = makeStep("nop");
    step.fields.label = std::move(label);
    return step;
}

// Neither helper checks that the name is declared: labelsProgram uses the global 'x' without
// declaring it.
inline ast::Ref global(std::string name) { return {ast::RefKind::Global, std::move(name)}; }
inline ast::Ref constant(std::string name) { return {ast::RefKind::Const, std::move(name)}; }

// Labels, anchors and jumps on page "Main", chain "flow"; a second chain has neither trigger nor steps.
inline ast::Program labelsProgram() {
    ast::Program program;
    program.name = "labels";
    program.version = 4;

    std::vector<ast::Step> steps;
    steps.push_back(labelOnly("A"));                                                           // 0
    steps.push_back(makeStep("set", {{"result", global("x")}, {"value", std::int32_t{1}}}));  // 1
    // Two bare labels followed by a delay with its own label, so B, C and D sit on neighbouring
    // steps.
    steps.push_back(labelOnly("B"));                                                           // 2
    steps.push_back(labelOnly("C"));                                                           // 3
    ast::Step delay = makeStep("delay", {{"duration", std::int32_t{5}}});                      // 4
    delay.fields.label = "D";
    steps.push_back(delay);
    ast::Step branch = makeStep("if", {{"left", global("x")}, {"op", std::string("==")}, {"right", std::int32_t{2}}});
    // The two branches take different forms: 'then' holds its own steps, ending in a label with
    // nothing after it in the branch, and 'else' names a label. That label is on step 0, so the
    // jump goes backwards.
    branch.fields.thenBranch = ast::Branch{std::vector<ast::Step>{
        makeStep("send_answer", {{"text", std::string("hi")}}), labelOnly("T")}};
    branch.fields.elseBranch = ast::Branch{std::string("A")};
    steps.push_back(branch);                                                                   // 5
    ast::Step jumpAfter = makeStep("set", {{"result", global("x")}, {"value", std::int32_t{0}}});
    // An ordinary block that also carries a jump target; D is on step 4, so this jump goes back as
    // well.
    jumpAfter.fields.gotoTarget = "D";
    // Pushed before jumpAfter although created after it: push order decides the index, giving F 6
    // and the set step 7.
    steps.push_back(labelOnly("F"));                                                           // 6
    steps.push_back(jumpAfter);                                                                // 7
    // The 'label' parameter and the goto field disagree, and no step is labelled X or Y. The
    // converter test expects the unresolved warning to name Y, the field's value, with this step's
    // index 8.
    ast::Step gotoBlock = makeStep("goto", {{"label", std::string("X")}});
    gotoBlock.fields.gotoTarget = "Y";
    gotoBlock.ui = ast::UiMetadata{"placed-goto", 10.0, 20.0};
    steps.push_back(gotoBlock);                                                                // 8
    ast::Step plainGoto = makeStep("nop");
    // A single nop that both jumps and can be jumped to.
    plainGoto.fields.gotoTarget = "A";
    plainGoto.fields.label = "E";
    steps.push_back(plainGoto);                                                                // 9
    steps.push_back(makeStep("nop"));                                                          // 10
    // A label at the very end of the chain, with no step after it.
    steps.push_back(labelOnly("Z"));                                                           // 11

    ast::Chain flow;
    flow.name = "flow";
    flow.trigger.event = "device_start";
    flow.steps = std::move(steps);
    ast::Chain quiet;
    quiet.name = "quiet";
    program.pages.push_back({"Main", {flow, quiet}});
    return program;
}

// Fills the five members that each parameter below needs and leaves the rest for the caller. It
// does not check the value against the type: bool and enum defaults are passed as int32.
inline ast::ParamDecl configParam(std::uint32_t id, std::uint8_t rom, ast::ParamType type, std::string symbol,
                                  ast::Value defaultValue) {
    ast::ParamDecl param;
    param.id = id;
    param.rom = rom;
    param.type = type;
    param.symbol = std::move(symbol);
    param.defaultValue = std::move(defaultValue);
    return param;
}

// One parameter of every type, with the optional members, a tombstone and reserved ROM keys.
inline ast::ConfigDecl fullConfig() {
    ast::ConfigDecl config;
    // Gives bytes 0x10 to 0x1f, which print as 10111213-1415-1617-1819-1a1b1c1d1e1f, the id
    // ConfigJsonTest.cpp also uses.
    for (std::uint8_t i = 0; i < 16; ++i) config.scriptId[i] = static_cast<std::uint8_t>(0x10 + i);
    config.params.push_back(configParam(1, 1, ast::ParamType::Bool, "enabled", std::int32_t{1}));
    auto speed = configParam(2, 2, ast::ParamType::Int, "speed", std::int32_t{60});
    speed.min = std::int32_t{0};
    speed.max = std::int32_t{250};
    speed.step = std::int32_t{5};
    speed.label = "Speed";
    speed.unit = "km/h";
    speed.widget = "number";
    config.params.push_back(speed);
    // Must stay third in the list, at index 2, where the float round-trip test replaces its
    // default and step.
    auto ratio = configParam(3, 3, ast::ParamType::Float, "ratio", 0.1f);
    ratio.min = -1.5f;
    ratio.max = 2.7f;
    ratio.hint = "Gain";
    ratio.group = "Tuning";
    config.params.push_back(ratio);
    // The default 2 is the value of the option 'Sport', not an index into the list.
    auto mode = configParam(4, 4, ast::ParamType::Enum, "mode", std::int32_t{2});
    mode.values = {{1, "Eco"}, {2, "Sport"}};
    config.params.push_back(mode);
    // Six Cyrillic letters take 12 bytes in UTF-8, so the text is longer in bytes than in
    // characters and still below the size of 16.
    auto name = configParam(5, 5, ast::ParamType::String, "device_name", std::string("Трекер"));
    name.size = 16;
    config.params.push_back(name);
    // An enum with no options. ROM key 9 steps over 6, held by the tombstone, and 8, reserved
    // below.
    config.params.push_back(configParam(6, 9, ast::ParamType::Enum, "empty_choice", std::int32_t{0}));
    config.tombstones.push_back({7, 6, std::nullopt});
    // Key 3 also belongs to 'ratio'; the round-trip test expects no diagnostic for that overlap.
    // Ascending order matches what the reader returns.
    config.reservedRom = {3, 8};
    return config;
}

// Declarations of every kind, constants written as literals, hints, tuples, placements and a
// configuration section on page "Setup", chain "boot".
inline ast::Program declarationsProgram() {
    ast::Program program;
    program.name = "declarations";
    program.version = 7;
    program.vars.push_back({"count", ast::VarType::Int, ast::Value{std::int32_t{3}}, std::nullopt, std::nullopt});
    program.vars.push_back({"level", ast::VarType::Float, ast::Value{0.1f}, std::nullopt, std::nullopt});
    program.vars.push_back({"title", ast::VarType::String, ast::Value{std::string("Ω")}, std::string("Title"), std::nullopt});
    program.vars.push_back({"handler", ast::VarType::Script, std::nullopt, std::nullopt, std::nullopt});
    // Its value equals its name, so the constant and a string literal of the same text are easy to
    // confuse; LIMIT differs from its name in text and type.
    program.consts.push_back({"MODE", ast::VarType::String, std::string("MODE"), std::nullopt, std::nullopt});
    program.consts.push_back({"LIMIT", ast::VarType::Int, std::int32_t{100}, std::nullopt, std::nullopt});
    // Referenced below from inside the 'args' list, not as a parameter of its own.
    program.consts.push_back({"LISTED", ast::VarType::String, std::string("LISTED"), std::nullopt, std::nullopt});
    program.consts.push_back({"ODD", ast::VarType::String, std::string("ODD"), std::string("odd"), std::nullopt});
    program.scripts.push_back({"main", "main() {}\n", std::nullopt, std::nullopt, std::nullopt});
    // Empty source with a path, the reverse of 'main', which has source and no path.
    program.scripts.push_back({"lib", "", std::string("scripts/lib.p"), std::string("Lib"), std::nullopt});
    program.pawnIncludes = {"tessar", "string"};
    program.config = fullConfig();

    ast::Chain boot;
    boot.name = "boot";
    boot.trigger.event = "incoming_command";
    boot.trigger.params = {{"command", std::string("GO")}, {"mode", constant("MODE")}, {"limit", constant("LIMIT")},
                           {"gain", 2.7f}};
    // A negative, fractional second coordinate; the step placed below has none at all.
    boot.trigger.ui = ast::UiMetadata{"trigger-boot", 120.0, -40.5};
    ast::Step send = makeStep("send_answer", {{"text", constant("MODE")}, {"message", std::string("ok")},
                                              {"args", std::vector<ast::Ref>{global("count"), constant("LISTED")}}});
    send.ui = ast::UiMetadata{"step-send", 1.0, std::nullopt};
    boot.steps.push_back(send);
    // 'pattern' mixes an int, a float, a string and a reference in one list. 'who' is a Global
    // reference named like the constant MODE, so the reference kind alone tells them apart.
    boot.steps.push_back(makeStep("setled", {{"pattern", std::vector<ast::ScalarValue>{std::int32_t{1}, 0.5f,
                                                                                       std::string("on"), global("count")}},
                                             {"who", global("MODE")}}));
    program.pages.push_back({"Setup", {boot}});
    return program;
}

// The document writer starts its output file names with these names, so they must stay distinct or
// one program's files overwrite another's.
inline std::vector<std::pair<std::string, ast::Program>> fixturePrograms() {
    ast::Program empty;
    empty.name = "empty";
    empty.version = 3;
    return {{"empty", empty}, {"labels", labelsProgram()}, {"declarations", declarationsProgram()}};
}

}  // namespace stvcc::adapters::editor::testing
