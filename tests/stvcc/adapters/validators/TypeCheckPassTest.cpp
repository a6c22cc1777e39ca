/*
 * Runs the type check over small hand-built programs and compares what it reports, written as one
 * line per finding, with exact expected text. A helper wraps the steps under test into a program
 * with fixed declarations, a second one runs the pass and renders its findings, and tables of
 * cases go through both. Whole lists are compared, so a surplus finding fails a case just as a
 * missing one does, and severity, code, line and wording are all pinned. The last two tests call
 * the inline integer checks directly on JSON input, where the findings carry no position and show
 * "@-" instead of a line.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "stvcc/adapters/validators/InlineIntegerChecks.h"
#include "stvcc/adapters/validators/TypeCheckPass.h"
#include "tests/stvcc/adapters/PassFixtures.h"
#include "tests/stvcc/json/TextDocument.h"

namespace stvcc::test {
namespace {

using adapters::validators::TypeCheckPass;
using Lines = std::vector<std::string>;

// A program with globals i (int), f (float), s (string), constant K (string) and script main.
ast::Program declared(std::vector<ast::Step> steps) {
    // The steps share one chain, so a test that needs several findings in order can pass several
    // steps. The declaration lists below are assigned whole and replace whatever the program held
    // before.
    ast::Program p = program({chain("c", "device_start", std::move(steps))});
    p.vars = {var("i"), var("f", ast::VarType::Float), var("s", ast::VarType::String)};
    p.consts = {constDecl("K", "hi")};
    p.scripts = {scriptDecl("main")};
    return p;
}

// Strict is the default here. The flag decides whether a variable of the wrong type is an error or
// a warning, so tests of the lenient mode must pass false themselves.
Lines check(const ast::Program& p, bool strict = true) {
    TypeCheckPass pass(strict);
    return describe(pass.validate(p, testSchema(), nullptr));
}

TEST(TypeCheckPass, ChecksEachParameterAgainstItsField) {
    struct Case {
        const char* name;
        ast::Step step;
        // An empty list is a real expectation: the step must pass without a finding.
        Lines expected;
    };
    // Number types convert one way: an int variable passes for the float field factor, but a float
    // variable is refused for the int field count. An enum value passes as a qualified name, a
    // bare name, a token such as "+" or a number, while a qualifier naming another enum is
    // refused. MOD needs an int result and so rejects the float f, which ADD accepts. With SHL
    // into a constant, the wrong reference kind is the one finding and the operator rule adds no
    // second one.
    const Case cases[] = {
        {"float reference where only int is taken", step("pick", {{"count", global("f")}}, 2),
         {"error 104 @2: Type mismatch for parameter 'count' in block 'pick': expected int, but variable $f is float"}},
        {"float literal fits a value field", step("math", {{"a", 2.5f}}, 2), {}},
        {"reference to an int-only field", step("pick", {{"index", global("i")}}, 2),
         {"error 104 @2: Type mismatch for parameter 'index' in block 'pick': expected value, got ref(global)"}},
        {"inline integer out of range", step("pick", {{"index", 64}}, 2),
         {"error 1003 @2: Parameter 'index' in block 'pick': inline integer is outside the schema range"}},
        {"reference list has no kind name", step("scale", {{"limit", std::vector<ast::Ref>{global("i")}}}, 2),
         {"error 104 @2: Type mismatch for parameter 'limit' in block 'scale': expected int, got "}},
        {"string variable for a float field", step("scale", {{"factor", global("s")}}, 2),
         {"error 104 @2: Type mismatch for parameter 'factor' in block 'scale': expected float, but variable $s is "
          "string"}},
        {"int variable for a float field", step("scale", {{"factor", global("i")}}, 2), {}},
        {"constant for a string field", step("scale", {{"name", constant("K")}}, 2), {}},
        {"int constant for a string field", step("scale", {{"name", 5}}, 2),
         {"error 104 @2: Type mismatch for parameter 'name' in block 'scale': expected string, got int"}},
        {"enum value by qualified name", step("math", {{"op", "MathOp::ADD"}}, 2), {}},
        {"enum value by token", step("math", {{"op", "+"}}, 2), {}},
        {"enum value of another enum", step("math", {{"op", "CompareOp::ADD"}}, 2),
         {"error 104 @2: Invalid enum value 'CompareOp::ADD' for parameter 'op' in block 'math': not found in enum "
          "MathOp"}},
        {"enum given as a number", step("math", {{"op", 9}}, 2), {}},
        {"reference kind outside the list", step("run_script", {{"script", global("i")}}, 2),
         {"error 104 @2: Ref kind mismatch for parameter 'script' in block 'run_script': expected [script], got "
          "global"}},
        {"variable category", step("use_var", {{"slot", constant("K")}}, 2),
         {"error 104 @2: Variable category mismatch for parameter 'slot' in block 'use_var': expected one of "
          "[global], got const"}},
        {"variable needs a reference", step("use_var", {{"slot", 1}}, 2),
         {"error 104 @2: Type mismatch for parameter 'slot' in block 'use_var': expected variable, got int"}},
        {"int-only operator into a float", step("math", {{"op", "MOD"}, {"result", global("f")}}, 2),
         {"error 104 @2: Math operator 'MOD' requires int result variable, but 'f' is float (\u00a73.3)"}},
        {"float operator into a float", step("math", {{"op", "ADD"}, {"result", global("f")}}, 2), {}},
        {"int-only operator into a constant", step("math", {{"op", "SHL"}, {"result", constant("K")}}, 2),
         {"error 104 @2: Ref kind mismatch for parameter 'result' in block 'math': expected [global], got const"}},
        {"unknown blocks are skipped with their branches", step("beep", {{"x", 1}}, 2), {}},
    };
    for (const Case& c : cases) {
        // The cases share this line, so the case name is what tells a failing one apart.
        EXPECT_EQ(check(declared({c.step})), c.expected) << c.name;
    }
}

// Each finding carries its own step's span, whether the step lies in the file of the step around
// it, in another file or has none, and the steps after a nested list get theirs back.
TEST(TypeCheckPass, FindingsCarryTheirStepsSpanThroughNestedSteps) {
    const auto bad = [](std::uint32_t line) { return step("pick", {{"index", 64}}, line); };
    ast::Step included = bad(4);
    included.location.statementSpan->file = "lib.twc";
    ast::Step unplaced = bad(0);
    // This step has a finding of its own and a branch below it, which makes the nesting three
    // levels deep.
    ast::Step inner = bad(6);
    inner.fields.thenBranch = ast::Branch(std::vector<ast::Step>{bad(7)});
    ast::Step outer = bad(2);
    outer.fields.thenBranch = ast::Branch(std::vector<ast::Step>{bad(3), included, unplaced, inner});
    outer.fields.elseBranch = ast::Branch(std::vector<ast::Step>{bad(9)});
    ast::Program p = declared({outer, bad(11)});

    // The pass is called directly because this test needs the file and the end line of a span,
    // which the rendered lines used elsewhere in these tests do not show.
    TypeCheckPass pass;
    const Diagnostics found = pass.validate(p, testSchema(), nullptr);
    std::vector<std::string> places;
    for (const Diagnostic& d : found) {
        // The test for an empty list must come first, since front() on an empty vector is
        // undefined.
        places.push_back(d.spans.empty() ? "-"
                                         : d.spans.front().file.str() + ":" + std::to_string(d.spans.front().startLine) +
                                               "-" + std::to_string(d.spans.front().endLine));
    }
    EXPECT_EQ(places, (Lines{"main.twc:2-2", "main.twc:3-3", "lib.twc:4-4", "-", "main.twc:6-6", "main.twc:7-7",
                             "main.twc:9-9", "main.twc:11-11"}));
}

// The float variable f in the int field count keeps its code and wording and drops to a warning,
// while the integer 99 stays an error.
TEST(TypeCheckPass, LenientModeWarnsOnlyAboutVariableTypes) {
    ast::Program p = declared({step("pick", {{"count", global("f")}, {"index", 99}}, 2)});
    EXPECT_EQ(check(p, false),
              (Lines{"warning 104 @2: Type mismatch for parameter 'count' in block 'pick': expected int, but variable "
                     "$f is float",
                     "error 1003 @2: Parameter 'index' in block 'pick': inline integer is outside the schema range"}));
}

TEST(TypeCheckPass, ConfigurationParametersHaveTheirGlobalType) {
    ast::Program p = declared({step("pick", {{"count", global("gain")}}, 2)});
    // The optional needs a value before its parameter list can be reached through the arrow below.
    p.config = ast::ConfigDecl{};
    // The name gain is not among the declared variables, so its float type can come from the
    // configuration alone.
    ast::ParamDecl gain;
    gain.symbol = "gain";
    gain.type = ast::ParamType::Float;
    p.config->params = {gain};
    EXPECT_EQ(check(p), (Lines{"error 104 @2: Type mismatch for parameter 'count' in block 'pick': expected int, but "
                               "variable $gain is float"}));
}

// The map parameter takes one flat list read in groups of four: a reference, two integers and an
// Endian name. Element numbers run over the whole list and do not restart with each group.
TEST(TypeCheckPass, ChecksTupleGroups) {
    using T = std::vector<ast::ScalarValue>;
    struct Case {
        const char* name;
        ast::Value value;
        Lines expected;
    };
    // Seven items are one group and three left over, which gives a single finding for the whole
    // parameter. In the eight-item case the string stands at the start of the second group, so it
    // is reported as map[4].
    const Case cases[] = {
        {"complete group", T{global("i"), 1, 2, std::string("LITTLE")}, {}},
        {"incomplete groups", T{global("i"), 1, 2, std::string("LITTLE"), global("i"), 1, 2},
         {"error 104 @2: Parameter 'map' requires complete, nonempty tuple groups in block 'parse_can'"}},
        {"empty", T{}, {"error 104 @2: Parameter 'map' requires complete, nonempty tuple groups in block 'parse_can'"}},
        {"not a tuple", std::string("x"),
         {"error 104 @2: Parameter 'map' requires complete, nonempty tuple groups in block 'parse_can'"}},
        {"string where a reference belongs",
         T{global("i"), 1, 2, std::string("BIG"), std::string("x"), 1, 2, std::string("BIG")},
         {"error 104 @2: Invalid tuple element 'map[4]' in block 'parse_can'"}},
        {"integer above an item's max is reported once", T{global("i"), 64, 2, std::string("BIG")},
         {"error 1003 @2: Parameter 'map[1]' in block 'parse_can': inline integer is outside the schema range"}},
        {"float where an integer belongs", T{global("i"), 1.5f, 2, std::string("BIG")},
         {"error 104 @2: Invalid tuple element 'map[1]' in block 'parse_can'"}},
        {"unknown enum member", T{global("i"), 1, 2, std::string("MIDDLE")},
         {"error 104 @2: Invalid enum value 'MIDDLE' for parameter 'map[3]' in block 'parse_can': not found in enum "
          "Endian"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check(declared({step("parse_can", {{"map", c.value}}, 2)})), c.expected) << c.name;
    }
}

// Items that are not plain integer values are range-checked in the element's own words.
TEST(TypeCheckPass, RangeChecksTupleItemsThatTakeMoreThanIntegers) {
    using T = std::vector<ast::ScalarValue>;
    // The value 12 is refused at positions 0 and 3, while 3, 1, 4 and the reference pass. Both
    // refusals are reported, so the check goes on after the first one.
    EXPECT_EQ(check(declared({step("window", {{"pairs", T{12, 3, 1, 12, 4, global("i")}}}, 2)})),
              (Lines{"error 1003 @2: Tuple element 'pairs[0]' in block 'window': inline integer is outside the schema "
                     "range",
                     "error 1003 @2: Tuple element 'pairs[3]' in block 'window': inline integer is outside the schema "
                     "range"}));
}

TEST(InlineIntegerChecks, JsonValues) {
    // The case 64 lies one above the upper bound of 63.
    const schema::ParamDef def = intField(0, 63);
    struct Case {
        const char* json;
        Lines expected;
    };
    // 3000000000 is more than a 32-bit signed integer can hold (2147483647), and it is reported as
    // not being an integer literal, not as out of range. 7.0 is refused too although its value is
    // whole, because the JSON parser reads it as a floating-point number.
    const Case cases[] = {
        {"7", {}},
        {"64", {"error 104 @-: pick.index: inline integer is outside the schema range"}},
        {"3000000000", {"error 104 @-: pick.index: requires an inline integer literal"}},
        {"7.0", {"error 104 @-: pick.index: requires an inline integer literal"}},
        {"\"7\"", {"error 104 @-: pick.index: requires an inline integer literal"}},
        {"null", {"error 104 @-: pick.index: requires an inline integer literal"}},
    };
    for (const Case& c : cases) {
        Diagnostics found;
        const bool ok =
            adapters::validators::validateInlineIntegerJson(nlohmann::json::parse(c.json), def, "pick.index", found);
        EXPECT_EQ(describe(found), c.expected) << c.json;
        // The return value must agree with the list: true exactly when the case expects no
        // finding.
        EXPECT_EQ(ok, c.expected.empty()) << c.json;
    }
}

TEST(InlineIntegerChecks, BlockValuesCheckOnlyIntegerOnlyFields) {
    // The four calls below add to this one list, and it is compared once at the end.
    Diagnostics found;
    adapters::validators::validateInlineBlockValues(
        "pick", json::testing::documentOf(R"({"index": 70, "count": "x", "label": 5})").root(), testSchema(), found);
    // The same value 70 under this block name must add nothing.
    adapters::validators::validateInlineBlockValues("nothing", json::testing::documentOf(R"({"index": 70})").root(),
                                                    testSchema(), found);
    // An array in place of an object must add nothing either, not even a finding about its shape.
    adapters::validators::validateInlineBlockValues("pick", json::testing::documentOf("[70]").root(), testSchema(), found);
    // Of a repeated name the last counts.
    adapters::validators::validateInlineBlockValues(
        "pick", json::testing::documentOf(R"({"index": 70, "index": 7})").root(), testSchema(), found);
    // The one finding comes from the first call. There, count and label also hold values of odd
    // types, but those fields take more than integers and are left alone. In the last call 7
    // replaces 70 and is in range.
    EXPECT_EQ(describe(found), (Lines{"error 104 @-: pick.index: inline integer is outside the schema range"}));
}

}  // namespace
}  // namespace stvcc::test
