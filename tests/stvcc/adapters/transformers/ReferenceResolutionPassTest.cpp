// Tests of reference resolution: texts by field type, lifted constants, local constants and tuple items.
#include <gtest/gtest.h>

#include "stvcc/adapters/transformers/ReferenceResolutionPass.h"
#include "stvcc/adapters/validators/NameResolutionPass.h"
#include "stvcc/ast_utils/TupleValues.h"
#include "tests/stvcc/adapters/PassFixtures.h"

namespace stvcc::test {
namespace {

using adapters::transformers::ReferenceResolutionPass;
using adapters::validators::NameResolutionPass;
using Lines = std::vector<std::string>;

// What one run leaves behind. Diagnostics are kept as text lines such as "error 101 @3: ...",
// where the number after @ is the line given to the step, so one comparison checks severity, code,
// place, message and order.
struct Resolved {
    ast::Program program;
    Lines diagnostics;
};

// Runs name resolution first because the pass under test needs its symbol table. What that first
// pass reports is not collected, so the lines returned come from ReferenceResolutionPass alone.
Resolved resolve(const ast::Program& p, const schema::Schema& s = testSchema()) {
    NameResolutionPass names;
    names.validate(p, s, nullptr);
    ReferenceResolutionPass pass;
    auto result = pass.transform(p, s, names.symbolTable());
    return {std::move(result.program), describe(result.diagnostics)};
}

// Returns a reference into `p`, so the program must live as long as the result is used; a
// temporary program is fine inside a single expectation. The program needs a page, a chain and a
// step, and a missing parameter throws from at().
const ast::Value& firstParam(const ast::Program& p, const std::string& name) {
    return p.pages.front().chains.front().steps.front().params.at(name);
}

// One step of `block` with parameter `param` given as text, in a program declaring x, y (globals),
// K (constant) and main (script).
ast::Program oneStep(const std::string& block, const std::string& param, ast::Value value) {
    ast::Program p = program({chain("c", "device_start", {step(block, {{param, std::move(value)}}, 3)})});
    p.vars = {var("x"), var("y")};
    // K is always the first constant, so a test that adds or lifts one finds it at index 1 and
    // counts two in all.
    p.consts = {constDecl("K", "hello")};
    p.scripts = {scriptDecl("main")};
    return p;
}

// One parameter per case is resolved against the declarations of oneStep. Whenever an error is
// expected, the expected value equals the given one: a parameter that cannot be resolved keeps
// what it had.
TEST(ReferenceResolutionPass, ResolvesTextsByFieldType) {
    using R = std::vector<ast::Ref>;
    // An empty `diagnostics` is an expectation too: the case must resolve without any report.
    struct Case {
        const char* name;
        std::string block, param;
        ast::Value given;
        ast::Value expected;
        Lines diagnostics;
    };
    // In the list cases, one bad piece keeps the whole text. "[x, 5, y]" stays as written although
    // x and y are declared, and only '5' is reported. Commas are not symmetrical: "[x,]" gives the
    // single reference x, while "[,x]" has an empty first piece and is an error, as is the blank
    // in "[ ]".
    const Case cases[] = {
        {"global", "set", "target", "x", global("x"), {}},
        {"constant for a ref field without const", "set", "target", "K", constant("K"), {}},
        {"script", "run_script", "script", "main", script("main"), {}},
        {"numbers stay texts", "set", "value", "42", "42", {}},
        {"negative float stays text", "set", "value", "-3.5", "-3.5", {}},
        {"hex stays text", "set", "value", "0x1F", "0x1F", {}},
        {"literal-looking unknown text stays", "set", "value", "3x", "3x", {}},
        {"string fields keep texts", "pick", "label", "x", "x", {}},
        {"ambiguous global for a const-taking field", "send_answer", "text", "x", "x",
         {"error 101 @3: Ambiguous reference 'x' for parameter 'text' in block 'send_answer': name matches a global "
          "variable, but this parameter also accepts const references; add an explicit const declaration to "
          "disambiguate"}},
        {"empty text is the mandatory constant", "send_answer", "text", "", constant("ANY_TEXT"), {}},
        {"unknown name", "set", "value", "speed", "speed",
         {"error 101 @3: Unknown reference 'speed' for parameter 'value' in block 'set'"}},
        {"array of names", "log", "values", "[x, y]", R{global("x"), global("y")}, {}},
        {"empty array", "log", "values", "[]", R{}, {}},
        {"trailing comma adds no piece", "log", "values", "[x,]", R{global("x")}, {}},
        {"blank piece", "log", "values", "[ ]", "[ ]",
         {"error 101 @3: Unknown reference '' in array for parameter 'values' in block 'log'"}},
        {"leading comma", "log", "values", "[,x]", "[,x]",
         {"error 101 @3: Unknown reference '' in array for parameter 'values' in block 'log'"}},
        // A number is not a declaration: it must not become a reference to a global named "5".
        {"number inside an array", "log", "values", "[x, 5, y]", "[x, 5, y]",
         {"error 101 @3: Unknown reference '5' in array for parameter 'values' in block 'log'"}},
        {"number inside a parsed reference list", "log", "values", R{global("x"), global("5")},
         R{global("x"), global("5")},
         {"error 101 @3: Unknown reference '5' in array for parameter 'values' in block 'log'"}},
    };
    for (const Case& c : cases) {
        const Resolved r = resolve(oneStep(c.block, c.param, c.given));
        EXPECT_EQ(firstParam(r.program, c.param), c.expected) << c.name;
        // Streaming the case name is what identifies the row in a failure, as the loop sets no
        // trace.
        EXPECT_EQ(r.diagnostics, c.diagnostics) << c.name;
    }
}

// Both steps carry the same undeclared text in a field that accepts constants. The first use has
// to create the constant and the second has to find it again, so the program ends with one
// constant whose name and value are both ANSWER.
TEST(ReferenceResolutionPass, LiftsUnknownTextsIntoOneStringConstant) {
    ast::Program p = program({chain("c", "device_start",
                                    {step("send_answer", {{"text", "ANSWER"}}), step("send_answer", {{"text", "ANSWER"}})})});
    const Resolved r = resolve(p);
    EXPECT_TRUE(r.diagnostics.empty());
    ASSERT_EQ(r.program.consts.size(), 1u);
    EXPECT_EQ(r.program.consts[0].name, "ANSWER");
    EXPECT_EQ(r.program.consts[0].type, ast::VarType::String);
    EXPECT_EQ(r.program.consts[0].value, ast::Value(std::string("ANSWER")));
    for (const ast::Step& s : r.program.pages[0].chains[0].steps) {
        EXPECT_EQ(s.params.at("text"), ast::Value(constant("ANSWER")));
    }
    EXPECT_TRUE(p.consts.empty()) << "the input program is left alone";
}

TEST(ReferenceResolutionPass, LocalConstantsWinAndFollowTheTrigger) {
    ast::Program p = program({
        chain("sms", "incoming_sms", {step("set", {{"value", "SMS_MESSAGE"}})}),
        chain("boot", "device_start", {step("set", {{"value", "SMS_MESSAGE"}}, 9)}),
        chain("in", "device_start", {step("set", {{"value", "IN_0"}})}),
    });
    // IN_0 is declared as a global here and added to the schema as a local constant below. The
    // third chain expects the local constant, so the global of the same name loses.
    p.vars = {var("IN_0")};
    const Resolved r = resolve(p, withLocalConsts(testSchema(), {{"IN_0", 4}}));
    EXPECT_EQ(r.program.pages[0].chains[0].steps[0].params.at("value"), ast::Value(localConst("SMS_MESSAGE")));
    EXPECT_EQ(r.program.pages[0].chains[2].steps[0].params.at("value"), ast::Value(localConst("IN_0")));
    EXPECT_EQ(r.diagnostics,
              (Lines{"error 101 @9: Unknown reference 'SMS_MESSAGE' for parameter 'value' in block 'set'"}));
}

// A command word such as "STATUS" must not turn into the device's local constant of that name in a
// field that takes no local constant: there it is the program's name, or the text lifted.
TEST(ReferenceResolutionPass, ALocalConstantNameWhereNoneFitsIsTheProgramsOwn) {
    // STATUS is a local constant in this schema but is not declared by the program that oneStep
    // builds, so the first case can only lift the text.
    const schema::Schema s = withLocalConsts(testSchema(), {{"STATUS", 120}});
    const Resolved lifted = resolve(oneStep("send_answer", "text", "STATUS"), s);
    EXPECT_EQ(firstParam(lifted.program, "text"), ast::Value(constant("STATUS")));
    // K from oneStep and the lifted STATUS. The new constant is appended, hence index 1 below, and
    // its value is the text itself, not the 120 of the local constant.
    ASSERT_EQ(lifted.program.consts.size(), 2u);
    EXPECT_EQ(lifted.program.consts[1].value, ast::Value(std::string("STATUS")));
    EXPECT_TRUE(lifted.diagnostics.empty());

    ast::Program declared = oneStep("send_answer", "text", "STATUS");
    // The value differs from the name on purpose of the check: the parameter must refer to this
    // declaration by its name, and the count of two, K and STATUS, shows that no text was lifted
    // beside it.
    declared.consts.push_back(constDecl("STATUS", "status text"));
    const Resolved own = resolve(declared, s);
    EXPECT_EQ(firstParam(own.program, "text"), ast::Value(constant("STATUS")));
    EXPECT_EQ(own.program.consts.size(), 2u) << "no second constant of that name";

    // Where nothing else fits, the local constant stays, for the type check to name the mismatch.
    EXPECT_EQ(firstParam(resolve(oneStep("set", "target", "STATUS"), s).program, "target"),
              ast::Value(localConst("STATUS")));
    // The value field of `set` accepts a local constant, as the SMS_MESSAGE chain above shows, and
    // the program declares no STATUS of its own, so the local constant is the result.
    EXPECT_EQ(firstParam(resolve(oneStep("set", "value", "STATUS"), s).program, "value"),
              ast::Value(localConst("STATUS")));
}

TEST(ReferenceResolutionPass, SpansFollowTheWalk) {
    ast::Step inner = step("set", {{"value", "b"}}, 5);
    ast::Step outer = step("if", {{"left", "a"}, {"right", "c"}}, 4);
    outer.fields.thenBranch = ast::Branch(std::vector<ast::Step>{inner});
    ast::Step unknown = step("beep", {{"value", "zzz"}}, 6);
    unknown.fields.thenBranch = ast::Branch(std::vector<ast::Step>{step("set", {{"value", "zzz"}}, 7)});
    // Of the two trigger parameters only `counter` is reported; the unresolved 'q' in `arg_2`
    // brings no diagnostic.
    ast::Program p = program({chain("c", "timer", {outer, unknown}, 2, {{"counter", "t"}, {"arg_2", "q"}})});
    EXPECT_EQ(resolve(p).diagnostics,
              (Lines{"error 101 @2: Unknown reference 't' for parameter 'counter' in trigger 'timer'",
                     "error 101 @4: Unknown reference 'a' for parameter 'left' in block 'if'",
                     "error 101 @4: Unknown reference 'c' for parameter 'right' in block 'if'",
                     "error 101 @5: Unknown reference 'b' for parameter 'value' in block 'set'"}));
}

// The tuple arrives as a plain list of references, even for its numbers. Each item is then typed
// by its place: x stays a reference, "12" and "7" become the integers 12 and 7, and "LITTLE"
// becomes a string.
TEST(ReferenceResolutionPass, TypesTupleElementsItemByItem) {
    ast::Program p = oneStep("parse_can", "map",
                             std::vector<ast::Ref>{global("x"), global("12"), global("7"), global("LITTLE")});
    const Resolved r = resolve(p);
    EXPECT_TRUE(r.diagnostics.empty());
    EXPECT_EQ(firstParam(r.program, "map"),
              ast::Value(std::vector<ast::ScalarValue>{global("x"), 12, 7, std::string("LITTLE")}));

    // The first item is a reference, so "5" there is looked up as a name and fails, whereas "1"
    // and "2" in the number positions are accepted. This is the counterpart of the case above,
    // where the first item was declared.
    const Resolved unresolved =
        resolve(oneStep("parse_can", "map", std::vector<ast::Ref>{global("5"), global("1"), global("2"), global("BIG")}));
    EXPECT_EQ(unresolved.diagnostics,
              (Lines{"error 101 @3: Unknown reference '5' in array for parameter 'map' in block 'parse_can'"}));
}

// Covers the helper directly: a plain text gives no tuple, a list that is already typed comes back
// unchanged, and a list of references is converted item by item.
TEST(TupleValues, ReadsOnlyListsAndTuples) {
    schema::ParamDef def = testSchema().blocks.at("parse_can").fields.at("map");
    EXPECT_EQ(ast_utils::tupleValues(std::string("x"), def), std::nullopt);
    EXPECT_EQ(ast_utils::tupleValues(ast::Value(std::vector<ast::ScalarValue>{1}), def),
              (std::vector<ast::ScalarValue>{1}));
    // Beyond the 32-bit range the name stays a reference.
    EXPECT_EQ(ast_utils::tupleValues(std::vector<ast::Ref>{global("a"), global("99999999999")}, def),
              (std::vector<ast::ScalarValue>{global("a"), global("99999999999")}));
    // The value has the right form, but the definition is a plain int field, so there is no tuple
    // to read. Both the value and the definition have to fit.
    EXPECT_EQ(ast_utils::tupleValues(std::vector<ast::Ref>{global("a")}, field("int")), std::nullopt);
}

}  // namespace
}  // namespace stvcc::test
