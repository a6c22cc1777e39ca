// The container reader's parts: chains, steps, catalogue steps, declarations and conversion messages.
// Each case compares one compact text.
#include <gtest/gtest.h>

#include <fstream>

#include "stvcc/container/SlotReader.h"
#include "stvcc/container/TwsChainBuilder.h"
#include "stvcc/container/TwsChainFinder.h"
#include "stvcc/container/TwsDeclarations.h"
#include "stvcc/container/TwsProgramAssembly.h"
#include "stvcc/container/TwsStepBuilder.h"
#include "stvcc/container/TwsToAstParser.h"
#include "stvcc/container/TwsValues.h"
#include "stvcc/container/TwsVarTables.h"
#include "tests/stvcc/container/TwsAstText.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace stvcc::adapters {
namespace {

using Json = nlohmann::json;
using tws_test::chainText;
using tws_test::declarationsText;
using tws_test::stepText;
using twc::testing::builtInSchema;

// Joins the message texts with " | " and yields an empty text when there are none, so an expected
// "" means that nothing was reported. Passing an earlier size as from limits the result to
// messages added since then.
std::string messages(const Diagnostics& diagnostics, std::size_t from = 0) {
    std::string text;
    for (std::size_t i = from; i < diagnostics.size(); ++i) {
        text += (text.empty() ? "" : " | ") + diagnostics[i].message;
    }
    return text;
}

// Variables shared by the step tables. Positions by name order: globals 12 (0), g (1);
// constants ANY_TEXT (0, made up), ANYREF (1, const_1), C (2, const_2), HELLO (3, const_3).
const Json STEP_VARS = Json::parse(R"([
  {"name": "g", "category": "global", "type": "int", "value": 0},
  {"name": "12", "category": "global", "type": "int", "value": 12},
  {"name": "C", "category": "const", "type": "int", "value": 5},
  {"name": "HELLO", "category": "const", "type": "string", "value": "HELLO"},
  {"name": "ANYREF", "category": "const", "type": "string", "value": "ANY_TEXT"},
  {"name": "Calc", "category": "script", "type": "script", "value": "main() {}"}
])");

// A reader's state whose tables hold STEP_VARS, as a conversion fills them before its chains.
TwsReaderState stepState(const schema::Schema* schema) {
    TwsReaderState state = newReaderState(schema);
    state.varsJson = STEP_VARS;
    // The tables are written into the state passed here, so they outlast this local object and
    // travel with the returned state.
    TwsVarTables tables(state);
    tables.buildVarTables(state.varsJson);
    tables.indexConstTexts();
    return state;
}

// Vectors, not JSON initializer lists: a one-element braced list would be read as the element.
Json object(const std::string& action, const std::vector<Json>& ids, const std::vector<Json>& categories) {
    // The ids are Json values rather than integers so that a row can mix in an unreadable slot
    // such as "x". The categories may be fewer than the ids or empty: slots without one still
    // resolve as globals, so ids {1, 1} with {} print as $g twice.
    return Json{{"actionName", action}, {"parametersVarIds", Json(ids)}, {"parametersVarCategories", Json(categories)}};
}

// One row of a step table: a diagram object, the step it must become and the messages it must
// cause.
struct StepCase {
    const char* name;
    Json object;
    // Exact text of the step, with its parameters in name order. A parameter that was refused is
    // simply absent, so name() means that none were kept.
    std::string step;
    // Exact joined messages of this row alone; empty demands silence, even where the step lost its
    // parameters.
    std::string errors;
};

// Runs the rows in order on one shared state, so whatever a step records there is still present
// for later rows and for the caller. EXPECT is used rather than ASSERT, so one failing row does
// not hide the following ones.
void checkSteps(TwsReaderState& state, const std::vector<StepCase>& cases) {
    for (const StepCase& row : cases) {
        // Diagnostics pile up over the rows; remembering the size beforehand lets the second check
        // see only what this row added.
        const std::size_t before = state.diagnostics.size();
        // The builder is made anew for each row, so only the state can carry anything from one row
        // to the next.
        const ast::Step step = TwsStepBuilder(state).buildStep(row.object);
        EXPECT_EQ(stepText(step), row.step) << row.name;
        EXPECT_EQ(messages(state.diagnostics, before), row.errors) << row.name;
    }
}

// Covers actions whose slots follow rules of their own. A slot count that cannot be right costs
// the step its parameters, while a single bad value costs only that parameter: operator 99 drops
// op but keeps left and right, and send permission 2 drops allow_send but keeps bitrate and bus.
TEST(TwsSteps, ActionsUnderTheEmbeddedSchema) {
    // The category selects the table that a slot's number indexes: 1 is g as a global and ANYREF
    // as a constant. Under "list" the number is itself the value. Spelling matters in places:
    // InitCan refuses "List" for self_reception, while RunEvent's sixth slot takes it.
    const Json G = "global", K = "const", L = "list";
    // In this state global 0 is named 12, so a slot holding 0 with the global category prints as
    // the literal 12 where an operand is accepted.
    TwsReaderState state = stepState(&builtInSchema());
    // Math {1, 0, 3, 1} reads as left g, right 12, operator 3 (ADD), result g. RunEvent changes
    // layout: with list categories, slots four to six are channel, scope and delivery, so {2, 0,
    // 1} gives invalid channel 2, EXTERNAL and REQUEST_RESPONSE; without categories, slots four
    // and five are scope and delivery. WriteTag subtracts 98, so 98 gives USER_TAG0 and 90 gives
    // USER_TAG-8. TarFilter needs three slots plus groups of four for points, and ParseCanMessage
    // two plus groups of four: ten slots make two fields, eight are refused.
    checkSteps(state, {
        {"condition", object("Condition", {1, 2, 5}, {G, K, L}), "if(left=$g op=\"NE\" right=@const_2)", ""},
        {"condition two slots", object("Condition", {1, 2}, {G, K}), "if()", ""},
        {"condition unknown operator", object("Condition", {1, 2, 99}, {G, K, L}), "if(left=$g right=@const_2)",
         "Action 'Condition': unknown comparison operator 99"},
        {"math auto literal", object("Math", {1, 0, 3, 1}, {G, G, L, G}), "math(left=$g op=\"ADD\" result=$g right=12)", ""},
        {"math unknown operator", object("Math", {1, 0, 12, 1}, {G, G, L, G}), "math(left=$g result=$g right=12)",
         "Action 'Math': unknown math operator 12"},
        {"unreadable slot first", object("InitVar", {"x", 1}, {G, G}), "set()",
         "Action 'InitVar': parametersVarIds has an unreadable slot before a readable one, so its parameters cannot be placed"},
        {"unreadable slot last", object("InitVar", {1, 0, "x"}, {G, G}), "set(result=$g value=12)", ""},
        {"run event with channel", object("RunEvent", {1, 1, 1, 0, 0, 0}, {G, G, G, L, L, "List"}),
         "run_event(channel=\"WIFI_GPRS\" delivery=\"PUBLISH_SUBSCRIBE\" eventName=$g group=$g project=$g scope=\"EXTERNAL\")", ""},
        {"run event bad channel", object("RunEvent", {1, 1, 1, 2, 0, 1}, {G, G, G, L, L, L}),
         "run_event(delivery=\"REQUEST_RESPONSE\" eventName=$g group=$g project=$g scope=\"EXTERNAL\")",
         "RunEvent: invalid channel value 2"},
        {"run event arguments", object("RunEvent", {1, 1, 1, 0, 1, 1, 1, 1, 1}, {}),
         "run_event(args=[$g,$g,$g] delivery=\"REQUEST_RESPONSE\" eventName=$g group=$g project=$g scope=\"EXTERNAL\" ttl=$g)", ""},
        {"send can bad bus", object("SendCanMessage", {1, 1, 1, 1, 1, 3}, {}),
         "send_can(format=\"EXTENDED\" high=$g id=$g length=$g low=$g)", "Action 'SendCanMessage': invalid CAN interface 3"},
        {"send can default bus", object("SendCanMessage", {1, 0, 1, 1, 1}, {}),
         "send_can(bus=\"CAN0\" format=\"STANDARD\" high=$g id=$g length=$g low=$g)", ""},
        {"legacy receive without bus", object("RecieveCanMessage", {1, 1, 1}, {G, G, G}),
         "receive_can(high=$g id=$g low=$g)", ""},
        {"legacy receive with bus", object("RecieveCanMessage", {1, 1, 1, 1}, {G, G, G, G}),
         "receive_can(bus=\"CAN0\" high=$g id=$g length=$g low=$g)", ""},
        {"init can self reception category", object("InitCan", {1, 1, 0, 1}, {G, G, L, "List"}), "init_can()",
         "Action 'InitCan': self_reception requires the list category"},
        {"init can two slots", object("InitCan", {1, 1}, {G, L}), "init_can(allow_send=1 bitrate=$g bus=\"CAN0\")", ""},
        {"init can bad permission", object("InitCan", {1, 2}, {G, L}), "init_can(bitrate=$g bus=\"CAN0\")",
         "Action 'InitCan': invalid send permission 2"},
        {"write tag", object("WriteTag", {98, 1}, {L, G}), "write_tag(tag=\"USER_TAG0\" value=$g)", ""},
        {"write tag below", object("WriteTag", {90, 1}, {L, G}), "write_tag(tag=\"USER_TAG-8\" value=$g)", ""},
        {"tar filter short", object("TarFilter", {1, 1, 2, 2, 2, 1}, {}), "tar_filter()",
         "TarFilter requires source, interpolation, complete x/y point pairs and a destination"},
        {"tar filter", object("TarFilter", {1, 1, 2, 2, 2, 2, 1}, {G, G, K, K, K, K, G}),
         "tar_filter(interpolation=$g points=(@const_2,@const_2,@const_2,@const_2) source=$g target=$g)", ""},
        {"parse can short", object("ParseCanMessage", {1, 1, 1, 0, 8, 0, 1, 0}, {}), "parse_can()",
         "ParseCanMessage requires two data words and complete groups of four field parameters"},
        {"parse can", object("ParseCanMessage", {1, 1, 1, 0, 8, 0, 1, 8, 8, 1}, {}),
         "parse_can(fields=($g,0,8,\"LITTLE\",$g,8,8,\"BIG\") high=$g low=$g)", ""},
        {"make photo out of range", object("MakePhoto", {3}, {L}), "makephoto()", ""},
        {"message from self-named constant", object("DiagMessage", {3, 1}, {K, G}), "diag(args=[$g] message=\"HELLO\")", ""},
        {"message naming a mandatory constant", object("DiagMessage", {1}, {K}), "diag(message=@const_1)", ""},
        {"script", object("Script", {0}, {"script"}), "script(script=%var_script_0)", ""},
        {"sms", object("SendSMS", {3, 3}, {K, K}), "sms(message=\"HELLO\" phone=\"HELLO\")", ""},
        {"unknown action", object("Foo", {1}, {G}), "Foo()", ""},
    });
    // The DiagMessage row with constant 1 prints @const_1, because ANYREF holds the name of
    // another constant, whereas HELLO holds its own name and is written out as text. Such a
    // referenced constant must be noted in keptConsts, which is visible here because checkSteps
    // works on this state and not on a copy.
    EXPECT_EQ(state.keptConsts.count("ANYREF"), 1U);
}

// Covers actions checked against a fixed parameter list. A wrong slot count is reported with the
// number received and leaves the step empty, whether there are too few or too many slots.
TEST(TwsSteps, CatalogueActions) {
    const Json G = "global", K = "const", L = "list";
    TwsReaderState state = stepState(&builtInSchema());
    // FuelTarFilter has six fixed parameters around its points, so ten slots leave four for two
    // x/y pairs, while nine leave three and seven leave one. The message counts parameters from
    // zero: parameter 6 is the seventh slot. A bad point also costs the target that follows it,
    // but a bad auth leaves the later mode in place. Slot 0 becomes the literal 12 for an operand
    // target and stays the reference $12 for a reference target.
    checkSteps(state, {
        {"too few", object("SetGNSS", {1, 1, 1, 1, 1, 1}, {}), "set_gnss()", "SetGNSS requires 7 parameters, got 6"},
        {"too many", object("SetGNSS", {1, 1, 1, 1, 1, 1, 1, 1}, {}), "set_gnss()", "SetGNSS requires 7 parameters, got 8"},
        {"points odd", object("FuelTarFilter", {1, 1, 750, 1, 1, 2, 2, 2, 1}, {}), "fuel_tar_filter()",
         "FuelTarFilter requires 6 parameters and complete x/y point pairs, got 9"},
        {"one point slot", object("FuelTarFilter", {1, 1, 750, 1, 1, 2, 1}, {}), "fuel_tar_filter()",
         "FuelTarFilter requires 6 parameters and complete x/y point pairs, got 7"},
        {"points", object("FuelTarFilter", {1, 1, 750, 1, 1, 2, 2, 2, 2, 0}, {G, G, L, G, G, K, K, K, K, G}),
         "fuel_tar_filter(fuel_type=\"GASOLINE\" interpolation=$g level=$g points=(@const_2,@const_2,@const_2,@const_2) "
         "target=12 temperature=$g temperature_source=$g)",
         ""},
        {"point not constant", object("FuelTarFilter", {1, 1, 750, 1, 1, 2, 2, 2, 2, 0}, {G, G, L, G, G, K, G, K, K, G}),
         "fuel_tar_filter(fuel_type=\"GASOLINE\" interpolation=$g level=$g temperature=$g temperature_source=$g)",
         "FuelTarFilter: calibration point in parameter 6 must be a constant, got category 'global'"},
        {"enum not a list", object("SetWiFiNetwork", {1, 2, 1, 1}, {G, G, G, L}),
         "set_wifi_network(mode=\"ACCESS_POINT\" password=$g ssid=$g)",
         "SetWiFiNetwork: auth must be a list value, got category 'global'"},
        {"enum unknown value", object("SetWiFiNetwork", {1, 7, 1, 1}, {G, L, G, L}),
         "set_wifi_network(mode=\"ACCESS_POINT\" password=$g ssid=$g)", "SetWiFiNetwork: invalid auth value 7"},
        {"math filter", object("MathFilter", {1, 1, 3, 1}, {G, G, L, G}), "math_filter(left=$g op=\"ADD\" right=$g target=$g)", ""},
        {"operand target is a literal", object("HighPassFilter", {1, 1, 0}, {G, G, G}),
         "high_pass_filter(cutoff=$g source=$g target=12)", ""},
        {"reference target stays", object("MovingAverageFilter", {1, 1, 0}, {G, G, G}),
         "moving_average_filter(count=$g source=$g target=$12)", ""},
    });
}

// With no schema the step names come from elsewhere: ChangeOutput still becomes setOutput, but Foo
// and MathFilter are merely lowercased, where the schema gives Foo and math_filter.
TEST(TwsSteps, WithoutASchemaTheBuiltInTablesApply) {
    TwsReaderState state = stepState(nullptr);
    // Operator 3 is ADD for MathFilter under the schema; here the value cannot be resolved, so op
    // is reported and dropped while the other parameters remain. Condition does not depend on the
    // schema for its operator, and 7 still reads as EQ.
    checkSteps(state, {
        {"unknown action", object("Foo", {1}, {"global"}), "foo()", ""},
        {"known action", object("ChangeOutput", {1, 1}, {}), "setOutput(output=$g value=$g)", ""},
        {"enum without schema", object("MathFilter", {1, 1, 3, 1}, {"global", "global", "list", "global"}),
         "mathfilter(left=$g right=$g target=$g)", "MathFilter: invalid op value 3"},
        {"compare table", object("Condition", {1, 1, 7}, {}), "if(left=$g op=\"EQ\" right=$g)", ""},
    });
}

// The diagram of the worked example: a condition whose two branches meet again.
TEST(TwsChains, WorkedExample) {
    const Json objects = Json::parse(R"([
      {"actionName": "DeviceStart", "outputLineIndex": 1},
      {"actionName": "Condition", "inputLinesArray": [1], "outputLineIndex": 2, "outputLineIndexFalse": 3},
      {"actionName": "InitVar", "inputLinesArray": [2], "outputLineIndex": 4},
      {"actionName": "Delay", "inputLinesArray": [3], "outputLineIndex": 4},
      {"actionName": "SendAnswer", "inputLinesArray": [4]}
    ])");
    TwsReaderState state = newReaderState(nullptr);
    const auto chains = findChains(objects);
    // This must stop the test on failure, since the checks below index chains[0].
    ASSERT_EQ(chains.size(), 1U);
    // Indices point into the objects array and include the head, object 0, which becomes the
    // trigger rather than a step.
    EXPECT_EQ(chains[0].objectIndices, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    // Steps are numbered from zero after the head, so object 2 is step_1 and object 4 is step_3.
    // InitVar needs the explicit jump to step_3 because step_2 comes next in the list; Delay
    // simply runs on into step_3. A label is printed only for a step that something jumps to.
    EXPECT_EQ(chainText(TwsChainBuilder(state).buildChain(chains[0], objects)),
              "DeviceStart on device_start() { if() ?step_1 :step_2; step_1: set() >step_3; step_2: delay(); "
              "step_3: send_answer() }");
}

// Builds whole pages from small diagrams, so that chain names and the order of the heads are
// checked along with the steps.
TEST(TwsChains, ShapesOfTheDiagram) {
    struct Case {
        const char* name;
        const char* objects;
        std::string chains;
    };
    // A trigger is a head only without input lines: null and {} count as none, [7] does not. An
    // output leading nowhere needs an explicit return() when another branch's step comes next.
    // InitCan with only its true output continues there on both results, but a Condition's missing
    // output returns. No variables are loaded, so slots print by position, as in $var_global_2.
    const std::vector<Case> cases = {
        {"heads in index order, named on the page",
         R"([{"actionName": "Delay"}, {"actionName": "DeviceStart", "inputLinesArray": null},
             {"actionName": "DeviceStart", "inputLinesArray": {}}, {"actionName": "DeviceStart", "inputLinesArray": [7]}])",
         "DeviceStart on device_start() {  } / DeviceStart_2 on device_start() {  }"},
        {"loop back to the first step",
         R"([{"actionName": "DeviceStart", "outputLineIndex": 1},
             {"actionName": "Delay", "inputLinesArray": [1, 3], "outputLineIndex": 2},
             {"actionName": "SavePoint", "inputLinesArray": [2], "outputLineIndex": 3}])",
         "DeviceStart on device_start() { step_0: delay(); save_point() >step_0 }"},
        {"result action without outputs",
         R"([{"actionName": "DeviceStart", "outputLineIndex": 1},
             {"actionName": "InitCan", "inputLinesArray": [1]}])",
         "DeviceStart on device_start() { init_can(allow_send=0 bus=\"CAN0\") ?{return()} :{return()} }"},
        {"result action with its true output only",
         R"([{"actionName": "DeviceStart", "outputLineIndex": 1},
             {"actionName": "InitCan", "inputLinesArray": [1], "outputLineIndex": 2},
             {"actionName": "Delay", "inputLinesArray": [2]}])",
         "DeviceStart on device_start() { init_can(allow_send=0 bus=\"CAN0\") ?step_1 :step_1; step_1: delay() }"},
        {"a dangling output ends the chain instead of running into the next branch",
         R"([{"actionName": "DeviceStart", "outputLineIndex": 1},
             {"actionName": "Condition", "inputLinesArray": [1], "outputLineIndex": 2, "outputLineIndexFalse": 3},
             {"actionName": "Delay", "inputLinesArray": [2]},
             {"actionName": "SavePoint", "inputLinesArray": [3]}])",
         "DeviceStart on device_start() { if() ?step_1 :step_2; step_1: delay(); return(); step_2: save_point() }"},
        {"a condition's unconnected output ends the chain",
         R"([{"actionName": "DeviceStart", "outputLineIndex": 1},
             {"actionName": "Condition", "inputLinesArray": [1], "outputLineIndexFalse": 3},
             {"actionName": "Delay", "inputLinesArray": [3]}])",
         "DeviceStart on device_start() { if() ?{return()} :step_1; step_1: delay() }"},
        {"one line into two objects",
         R"([{"actionName": "DeviceStart", "outputLineIndex": 1},
             {"actionName": "Delay", "inputLinesArray": [1]}, {"actionName": "SavePoint", "inputLinesArray": [1]}])",
         "DeviceStart on device_start() { delay(); save_point() }"},
        {"trigger slots",
         R"([{"actionName": "IncomingSMS", "parametersVarIds": [1, 2, 3, 4, 5], "parametersVarCategories": ["List"]},
             {"actionName": "IncomingCommand", "parametersVarIds": [1]},
             {"actionName": "MakePhotoEvent", "parametersVarIds": [1]},
             {"actionName": "TimerExpired", "parametersVarIds": [1, 2]}])",
         "IncomingSMS on incoming_sms(authorized_numbers=$var_global_2 phone=$var_global_3 phone_2=$var_global_4 "
         "phone_3=$var_global_5 sms_filter=1) {  } / IncomingCommand on incoming_command(command=$var_global_1) {  } / "
         "MakePhotoEvent on make_photo(port=\"RS232_1\") {  } / TimerExpired on timer(timer_id=$var_global_1) {  }"},
    };
    for (const Case& row : cases) {
        // A fresh state per row keeps chain names and messages apart; otherwise a DeviceStart in a
        // later row could inherit the numbering of an earlier one.
        TwsReaderState state = newReaderState(nullptr);
        const Json objects = Json::parse(row.objects);
        // The same array goes to both calls because the chains hold only indices into it.
        const ast::Page page = TwsProgramAssembly(state).buildMainPage(findChains(objects), objects);
        std::string text;
        for (const ast::Chain& chain : page.chains) {
            text += (text.empty() ? "" : " / ") + chainText(chain);
        }
        EXPECT_EQ(text, row.chains) << row.name;
        // None of these shapes is an error: loops, dangling outputs and surplus trigger slots must
        // convert silently.
        EXPECT_EQ(messages(state.diagnostics), "") << row.name;
    }
}

// Expected texts give the type, the chosen name, the container's name after @ where the two
// differ, and the value.
TEST(TwsDeclarations, NamesPositionsAndValues) {
    struct Case {
        const char* name;
        const char* vars;
        std::string declarations;
    };
    // Names sort without regard to case: A, b, C take positions 1, 2, 3, and b, equal to its own
    // text, is left out, so C stays const_3. 4294967297 is 2^32 + 1 and keeps its low 32 bits, 1.
    // 7up would become _7up, but that name is in use, hence _7up_2. Script run clashes with Run,
    // and run_script belongs to a script listed later, so it becomes run_script_2: names further
    // down count as taken too.
    const std::vector<Case> cases = {
        {"constants numbered in name order; a self-named string leaves a gap",
         R"([{"name": "C", "category": "const", "type": "int", "value": 3},
             {"name": "b", "category": "const", "type": "string", "value": "b"},
             {"name": "A", "category": "const", "type": "float", "value": "1.5abc"}])",
         "const float const_1@A=1.5f; const int const_3@C=3"},
        {"globals with unusable names and their values",
         R"([{"name": "7up", "category": "global", "type": "int", "value": 4294967297},
             {"name": "_7up", "category": "global", "type": "float", "value": "1e39"},
             {"name": "x", "category": "global", "type": "int", "value": " 42 "},
             {"name": "y", "category": "global", "type": "int", "value": -2.5},
             {"name": "s", "category": "global", "type": "string"}])",
         "int _7up_2@7up=1; float _7up=0f; string s=\"\"; int x=42; int y=-2"},
        {"scripts clash only on exact names, and with each other by case",
         R"([{"name": "Speed", "category": "global", "type": "int", "value": 1},
             {"name": "Speed", "category": "script", "type": "script", "value": ""},
             {"name": "Run", "category": "script", "type": "script", "value": ""},
             {"name": "run", "category": "script", "type": "script", "value": ""},
             {"name": "run_script", "category": "script", "type": "script", "value": ""}])",
         "int Speed=1; script Speed_script@Speed; script Run; script run_script_2@run; script run_script"},
    };
    for (const Case& row : cases) {
        TwsReaderState state = newReaderState(&builtInSchema());
        const Json vars = Json::parse(row.vars);
        // The tables must be filled before the declarations are built, since buildVars and
        // buildConsts are given nothing but the state. The temporary object can go, as its results
        // remain in the state.
        TwsVarTables(state).buildVarTables(vars);
        TwsDeclarations declarations(state);
        ast::Program program;
        program.vars = declarations.buildVars();
        program.consts = declarations.buildConsts();
        // Scripts are read from the variable list itself, so it must be the same list that filled
        // the tables.
        program.scripts = declarations.buildScripts(vars);
        EXPECT_EQ(declarationsText(program), row.declarations) << row.name;
    }
}

// Checks the exact messages of conversions that fail, from the raw document through to the error
// result.
TEST(TwsConversion, MessagesOfTheWholeConversion) {
    struct Case {
        const char* name;
        const char* document;
        std::string errors;
    };
    // A value of the wrong kind ends the conversion: {"version": "2"} has no diagram either, yet
    // only the version is reported. Messages gathered earlier are kept and come first, as the
    // filter row shows with three of them before the final one. Object and entry numbers count
    // from zero, so the empty objects in that row still take up indices 1 and 2.
    const std::vector<Case> cases = {
        {"no diagram", R"({"vars": []})", "No chains found in diagram"},
        {"version given as text", R"({"version": "2"})",
         "Malformed TWS document: \"version\" must be a number, not a string"},
        {"version beyond the integer range", R"({"version": 1e300})",
         "Malformed TWS document: \"version\" 1e+300 is beyond the integer range"},
        {"version beyond the signed range", R"({"version": 18446744073709551615})",
         "Malformed TWS document: \"version\" 18446744073709551615 is beyond the integer range"},
        {"older layout with a group that is no text", R"({"version": 2, "vars": [{"group": ["const"]}]})",
         "Malformed TWS document: \"group\" must be a string, not a list"},
        {"two scripts under one name",
         R"({"vars": [{"name": "s", "category": "script", "type": "script", "value": "a"},
                      {"name": "s", "category": "script", "type": "script", "value": "b"}],
             "diagramObjects": [{"actionName": "DeviceStart"}]})",
         "Script 's' appears more than once in the container; only one script may have a name"},
        {"filter inputs",
         R"({"diagramObjects": [{"actionName": "DeviceStart", "outputLineIndex": 1}, {}, {},
             {"actionName": "MathFilter", "inputLinesArray": [7]},
             {"actionName": "DeltaFilter", "inputLinesArray": ["1"]}]})",
         "MathFilter (diagram object 3) needs 2 input line(s), has 1 | MathFilter (diagram object 3): input line 7 "
         "comes from no command | DeltaFilter (diagram object 4): input line \"1\" comes from no command | Malformed TWS "
         "document: diagram object 4: an entry of \"inputLinesArray\" must be a number, not a string"},
        {"trigger slots cannot be placed",
         R"({"diagramObjects": [{"actionName": "GetParameter", "parametersVarIds": [null, 1]}]})",
         "Trigger 'GetParameter': parametersVarIds has an unreadable slot before a readable one, so its parameters "
         "cannot be placed | GetParameter requires a signal reference and a destination variable"},
        {"entry of the wrong kind", R"({"vars": [3], "diagramObjects": [{"actionName": "DeviceStart"}]})",
         "Malformed TWS document: \"vars\" entry 0 must be an object, not a number"},
        {"member of the wrong kind", R"({"vars": [{"name": "a"}, {"name": 5}]})",
         "Malformed TWS document: \"vars\" entry 1: \"name\" must be a string, not a number"},
        {"list of the wrong kind", R"({"diagramObjects": {"head": {"actionName": "DeviceStart"}}})",
         "Malformed TWS document: \"diagramObjects\" must be a list, not an object"},
        {"line number of the wrong kind", R"({"diagramObjects": [{"actionName": "DeviceStart", "outputLineIndex": "1"}]})",
         "Malformed TWS document: diagram object 0: \"outputLineIndex\" must be a number, not a string"},
        {"line number beyond the integer range",
         R"({"diagramObjects": [{"actionName": "DeviceStart", "outputLineIndex": 1},
             {"actionName": "Delay", "inputLinesArray": [-3e9]}]})",
         "Malformed TWS document: diagram object 1: an entry of \"inputLinesArray\" -3000000000.0 is beyond the "
         "integer range"},
        {"slot category of the wrong kind",
         R"({"diagramObjects": [{"actionName": "DeviceStart", "outputLineIndex": 1},
             {"actionName": "Delay", "inputLinesArray": [1], "parametersVarIds": [0],
              "parametersVarCategories": [7]}]})",
         "Malformed TWS document: an entry of \"parametersVarCategories\" must be a string, not a number"},
        {"slot categories that are no list",
         R"({"diagramObjects": [{"actionName": "DeviceStart", "outputLineIndex": 1},
             {"actionName": "Delay", "inputLinesArray": [1], "parametersVarIds": [0],
              "parametersVarCategories": "global"}]})",
         "Malformed TWS document: \"parametersVarCategories\" must be a list, not a string"},
        {"text of a self-named constant of the wrong kind",
         R"({"vars": [{"name": "HI", "category": "Const", "value": 3},
                      {"name": "HI", "category": "const", "type": "string", "value": "HI"}],
             "diagramObjects": [{"actionName": "DeviceStart", "outputLineIndex": 1},
             {"actionName": "SendAnswer", "inputLinesArray": [1], "parametersVarIds": [1],
              "parametersVarCategories": ["const"]}]})",
         "Malformed TWS document: \"value\" must be a string, not a number"},
    };
    for (const Case& row : cases) {
        // A new reader for each row keeps messages from one document out of the next.
        TwsToAstParser reader(nullptr, nullptr);
        const auto result = reader.parseJson(Json::parse(row.document));
        // Asking for the error makes sense only on a failed result, so a document that
        // unexpectedly converts stops the test here and names its row.
        ASSERT_FALSE(result.isOk()) << row.name;
        EXPECT_EQ(messages(result.error()), row.errors) << row.name;
    }
}

// Many heads that all reach one long run of objects would multiply it into every chain.
TEST(TwsConversion, ChainsSharingTheirObjectsAreBounded) {
    Json objects = Json::array();
    for (int head = 0; head < 1100; ++head) {
        objects.push_back({{"actionName", "DeviceStart"}, {"outputLineIndex", 1}});
    }
    // Delay number n takes line n and emits line n + 1, forming one run of 1000 objects. The
    // document holds just 2100 objects, but 1100 chains times 1000 shared steps make 1,100,000,
    // which is over the limit of 1,000,000. Lowering either count may bring the total under it.
    for (int step = 1; step <= 1000; ++step) {
        // Json::array keeps the single line number a list; the reader expects inputLinesArray in
        // that form.
        objects.push_back({{"actionName", "Delay"}, {"inputLinesArray", Json::array({step})}, {"outputLineIndex", step + 1}});
    }
    TwsToAstParser reader(nullptr, nullptr);
    const auto result = reader.parseJson(Json{{"diagramObjects", objects}});
    ASSERT_FALSE(result.isOk());
    // The limit is the sole message: the conversion gives up as a whole instead of returning some
    // of the chains.
    EXPECT_EQ(messages(result.error()), "The diagram's chains reach more than 1000000 objects in all; chains sharing "
                                        "objects that often cannot be converted");
}

// Version 2 documents name the category "group" and the slot categories "parametersVarGroups". The
// second variable uses "category" and is still found as global 0.
TEST(TwsConversion, VersionTwoLayoutAndWarnings) {
    TwsToAstParser reader(&builtInSchema(), nullptr);
    const auto result = reader.parseJson(Json::parse(R"({
      "version": 2, "diagramName": "old",
      "vars": [{"name": "K", "group": "const", "type": "int", "value": 4},
               {"name": "3000000000", "category": "global", "type": "int"}],
      "diagramObjects": [{"actionName": "DeviceStart", "outputLineIndex": 1},
                         {"actionName": "InitVar", "inputLinesArray": [1], "parametersVarIds": [1, 0],
                          "parametersVarGroups": ["const", "global"]}]})"));
    // On success the messages are not in the result, so the reader itself is asked for them.
    ASSERT_TRUE(result.isOk()) << messages(reader.diagnostics());
    const ast::Program& program = result.value();
    EXPECT_EQ(program.name, "old");
    // The global named 3000000000 is a literal, not a variable, so only K is declared. K is
    // const_1 although it is the sole constant given, because position 0 belongs to the made-up
    // ANY_TEXT.
    EXPECT_EQ(declarationsText(program), "const int const_1@K=4");
    EXPECT_EQ(chainText(program.pages.at(0).chains.at(0)),
              "DeviceStart on device_start() { set(result=@const_1 value=\"3000000000\") }");
    // The step keeps the digits as written and the warning tells what they will turn into:
    // 3000000000 - 4294967296 = -1294967296.
    EXPECT_EQ(messages(reader.diagnostics()), "Integer literal '3000000000' overflows int32, will be truncated to -1294967296");
}

TEST(TwsValues, IntegersFloatsAndSlotNumbers) {
    // Halves round upwards, so 2.5 gives 3 but -2.5 gives -2. Whole numbers wrap to 32 bits,
    // whereas text that is too long for an integer gives 0. Text may have spaces around it but
    // nothing else, so "42abc" is 0 and not 42.
    const std::vector<std::pair<Json, std::int32_t>> integers = {
        {4294967297LL, 1}, {2.5, 3}, {-2.5, -2}, {" 42 ", 42}, {"42abc", 0}, {"99999999999999999999", 0},
        {nullptr, 0},      {true, 0}, {1e300, 0},
    };
    for (const auto& [value, expected] : integers) {
        EXPECT_EQ(twsIntValue(value), expected) << value.dump();
    }
    // Unlike integers, float text is read as far as it makes sense, and the rest is ignored.
    EXPECT_EQ(twsFloatValue("1.5abc"), 1.5F);
    EXPECT_EQ(twsFloatValue("1e39"), 0.0F);
    // A number too large for a float becomes infinity, while the same kind of overflow in text, as
    // in "1e39" above, gives 0.
    EXPECT_TRUE(std::isinf(twsFloatValue(1e300)));

    // Unreadable slots at the end are cut off, so [3, "x"] gives [3]. One in front of a readable
    // slot would shift the later parameters, so the whole list yields no value, written "none"
    // here. Slots are stricter than integer values: 2.5 is unreadable instead of rounding, and "5
    // " fails although " 5" passes.
    const std::vector<std::pair<Json, std::string>> slots = {
        {Json::parse(R"([3, "4", " 5", "+6"])"), "[3,4,5,6]"}, {Json::parse(R"([3, "x"])"), "[3]"},
        {Json::parse(R"([3, 2.5])"), "[3]"},                   {Json::parse(R"(["x", 3])"), "none"},
        {Json::parse(R"([true, 1])"), "none"},                 {Json::parse(R"(["5 "])"), "[]"},
        {Json::parse(R"(["99999999999"])"), "[]"},             {Json::parse("[4294967297]"), "[1]"},
        {Json::parse(R"({"a": 1})"), "[]"},
    };
    for (const auto& [ids, expected] : slots) {
        const auto normalized = normalizeVarIds(ids);
        // An empty optional and an empty list are different outcomes, and the text "none" keeps
        // them apart from "[]".
        EXPECT_EQ(normalized ? Json(*normalized).dump() : "none", expected) << ids.dump();
    }
}

}  // namespace
}  // namespace stvcc::adapters
