// Single steps and blocks, operators and durations, and the warning for what the text cannot express, byte for byte.
#include <gtest/gtest.h>

#include "PrinterTestSupport.h"
#include "stvcc/twc/printer/PrinterTokens.h"
#include "stvcc/twc/printer/StepPrinter.h"
#include "StepBuilders.h"
#include "tests/stvcc/twc/ParserTestSupport.h"

namespace stvcc::twc {
namespace {

using namespace testing;
using Steps = std::vector<ast::Step>;

// The fixture schema with a few shapes of its own: an ordered block of three fields, a duration
// field and a script field.
const schema::Schema& stepSchema() {
    // Built once and kept for the whole run, so the pointers that printers take to it stay valid.
    // It starts from a copy, which leaves the shared fixture schema unchanged.
    static const schema::Schema schema = [] {
        schema::Schema s = fixtureSchema();
        // Three plain fields in a fixed order are the least that shows what happens to a later
        // field when a middle one is missing.
        s.blocks["route"] = testing::block({{"a", field("value")}, {"b", field("value")}, {"c", field("value")}});
        auto duration = field("int");
        // The format is what sets this field apart from a plain int: 90000 prints as 90s here,
        // where a plain field would show the number.
        duration.format = "duration";
        s.blocks["pause"] = testing::block({{"time", duration}});
        auto script = field("ref");
        script.refKind = {"script"};
        s.blocks["script"] = testing::block({{"name", script}});
        return s;
    }();
    return schema;
}

// Declared in this namespace, the name hides testing::Printed, which the using directive would
// otherwise supply. The diagnostics are kept as dumped text, so a table can hold the expected ones
// as a string.
struct Printed {
    std::string text;
    std::string diagnostics;
};

// One step at indent 4, after a print that set up the names of a program with x, y and "a b".
Printed printStep(const ast::Step& step, const std::vector<LoopPrintContext>& loops = {}) {
    ast::Program program;
    // The name "a b" is no identifier, so references to it must come out as a_b, the name set up
    // for the declaration.
    for (const char* name : {"x", "y", "a b"}) {
        ast::VarDecl var;
        var.name = name;
        program.vars.push_back(var);
    }
    PartPrint print(&stepSchema(), program);
    // The loops are listed from the outermost to the innermost, the last entry being the one a
    // plain break or continue refers to.
    print.state.loopStack = loops;
    std::ostringstream out;
    StepPrinter(print.state).printStep(out, step, 4);
    return {out.str(), dumpDiagnostics(print.state.diagnostics)};
}

// Argument order follows the printed statement: result = left op right. Result and left are full
// values, so a case can pass a typed reference in place of a name.
StepBuilder math(ast::Value result, ast::Value left, std::string op, ast::Value right) {
    return testing::block("math").param("result", std::move(result)).param("left", std::move(left)).param("op", std::move(op))
        .param("right", std::move(right));
}

TEST(TwcPrinterSteps, StatementForms) {
    struct Case {
        const char* what;
        ast::Step step;
        std::string expected;
    };
    // Compound assignment needs the result and the left side to be the same variable and an
    // operator that has such a form. With x, x, SUB and 2 the text is x -= 2; with y on the left
    // and MUL it is x = y * 2. The global reference "a b" and the plain text "a b" count as the
    // same variable, a constant reference and a text do not. SET ignores the left side and prints
    // a plain assignment.
    const std::vector<Case> cases = {
        {"nop", testing::block("nop"), ""},
        {"goto", jumpTo("L"), "    goto L\n"},
        {"set", testing::block("set").param("result", std::string("x")).param("value", 5), "    x = 5\n"},
        {"set without value", testing::block("set").param("result", std::string("x")), "    \n"},
        {"compound math", math(std::string("x"), std::string("x"), "SUB", 2), "    x -= 2\n"},
        {"compound math on a global reference", math(ast::Ref{ast::RefKind::Global, "a b"}, std::string("a b"), "SHL", 1),
         "    a_b <<= 1\n"},
        {"math into another variable", math(std::string("x"), std::string("y"), "MUL", 2), "    x = y * 2\n"},
        {"math SET", math(std::string("x"), std::string("x"), "SET", 3), "    x = 3\n"},
        {"a constant result is never compound", math(ast::Ref{ast::RefKind::Const, "x"}, std::string("x"), "ADD", 1),
         "    x = x + 1\n"},
        // Program text has no &&= or ||=, nor a compound form of an operator it does not know.
        {"logical and into its own left", math(std::string("x"), std::string("x"), "LAND", std::string("y")),
         "    x = x && y\n"},
        {"logical or into its own left", math(std::string("x"), std::string("x"), "LOR", 1), "    x = x || 1\n"},
        {"unknown math op into its own left", math(std::string("x"), std::string("x"), "POW", 2), "    x = x POW 2\n"},
        {"unknown math op", math(std::string("x"), std::string("y"), "POW", 2), "    x = y POW 2\n"},
        {"math without right", testing::block("math").param("result", std::string("x")), "    /* invalid math block */\n"},
        {"if with both branches", ifStep("x", "GE", 1).then(Steps{jumpTo("A")}).otherwise(Steps{testing::block("return")}),
         "    if x >= 1 {\n        goto A\n    } else {\n        return\n    }\n"},
        {"if without a condition", testing::block("if").then(Steps{}), "    if  {\n    }\n"},
        {"wait with a duration", testing::block("wait_until").param("left", std::string("x")).param("op", std::string("NE"))
                                     .param("right", 0).param("timeout", 1500).then(Steps{}),
         "    wait_until x != 0, 1.5s {\n    }\n"},
        {"wait with a timeout variable", testing::block("wait_until").param("left", std::string("x"))
                                             .param("op", std::string("LT")).param("right", 0)
                                             .param("timeout", std::string("y")).then(Steps{}),
         "    wait_until x < 0, y {\n    }\n"},
        {"wait without a condition", testing::block("wait_until").param("timeout", 5).then(Steps{}), "    wait_until {\n    }\n"},
        {"return", testing::block("return"), "    return\n"},
        {"save point", testing::block("save_point"), "    save_point\n"},
    };
    for (const Case& c : cases) {
        // The same table also holds steps that lack parameters. They must still return text and
        // stay silent: math without a right side leaves a comment in place of the statement, and a
        // wait without a condition leaves out its timeout too.
        const Printed printed = printStep(c.step);
        EXPECT_EQ(printed.text, c.expected) << c.what;
        EXPECT_EQ(printed.diagnostics, "") << c.what;
    }
}

TEST(TwcPrinterSteps, JumpsInsideALoopAreBreakAndContinueOfTheInnermostLoopOnly) {
    // Each entry pairs the label of a loop's head with the label behind its end. A jump to the
    // first is a continue, a jump to the second a break.
    const std::vector<LoopPrintContext> loops = {{"outer", std::string("outer_end")}, {"inner", std::string("inner_end")}};
    EXPECT_EQ(printStep(jumpTo("inner_end"), loops).text, "    break\n");
    EXPECT_EQ(printStep(jumpTo("inner"), loops).text, "    continue\n");
    // A plain continue would bind to the inner loop and change the flow, so the jump to the outer
    // head stays a goto.
    EXPECT_EQ(printStep(jumpTo("outer"), loops).text, "    goto outer\n");
    // The reader keeps "outer_end" for the exit of a loop labelled outer: no goto can name it.
    EXPECT_EQ(printStep(jumpTo("outer_end"), loops).text, "    break outer\n");
    const std::vector<LoopPrintContext> numbered = {{"_loop_0", std::string("_loop_0_end")}, {"inner", std::string("inner_end")}};
    // With a numbered loop label such as _loop_0 the exit label remains a goto target, so the jump
    // out of the outer loop is written as goto instead of a named break.
    EXPECT_EQ(printStep(jumpTo("_loop_0_end"), numbered).text, "    goto _loop_0_end\n");
    // Branches that are bare labels go through the same translation as jump steps, each becoming a
    // one-statement block.
    EXPECT_EQ(printStep(ifStep("x", "EQ", 1).then("inner_end").otherwise("inner"), loops).text,
              "    if x == 1 {\n        break\n    } else {\n        continue\n    }\n");
}

TEST(TwcPrinterSteps, BlockCallForms) {
    struct Case {
        const char* what;
        ast::Step step;
        std::string expected;
        // An empty string demands that nothing is reported. Where a warning is expected, the text
        // is checked as well, because the step is still written as far as it can be.
        std::string diagnostics;
    };
    // The dash is spelled as its UTF-8 bytes, so the comparison does not depend on the source
    // encoding. A hex escape takes in all hex digits that follow it, which is why a space comes
    // next.
    const std::string noNamedForm = " \xE2\x80\x94 the printed text will not parse";
    // Values are positional as long as the schema order has no gap. For route with a = 1 and c = 3
    // the missing b forces a name on the later one: route(1, c: 3). A variadic list has no named
    // form, so the same gap in sms yields args: [x] and a warning. A block missing from the schema
    // has no order to follow, so its parameters are all named and sorted: tone and length come out
    // as length, tone.
    const std::vector<Case> cases = {
        {"ordered fields", testing::block("route").param("a", 1).param("b", std::string("x")).param("c", 2.5f),
         "    route(1, x, 2.5)\n", ""},
        {"a missing field makes the later ones named", testing::block("route").param("a", 1).param("c", 3),
         "    route(1, c: 3)\n", ""},
        {"run_event names its channel",
         testing::block("run_event").param("channel", std::string("EXTERNAL")).param("group", std::string("g"))
             .param("project", std::string("p")).param("eventName", std::string("e")),
         "    run_event(\"g\", \"p\", \"e\", channel: EXTERNAL)\n", ""},
        {"variadic references", testing::block("diag").param("message", std::string("m"))
                                    .param("args", std::vector<ast::Ref>{{ast::RefKind::Global, "a b"}, {ast::RefKind::Global, "5"}}),
         "    diag(\"m\", a_b, 5)\n", ""},
        {"a written list", testing::block("diag").param("message", std::string("m")).param("args", std::string("[x, , 3]")),
         "    diag(\"m\", x, 3)\n",
         "w700 parameter 'args' of block 'diag' cannot be expressed in TWC: empty array element" + noNamedForm},
        {"a written list with a comma at its end", testing::block("diag").param("message", std::string("m"))
                                                       .param("args", std::string("[x,]")),
         "    diag(\"m\", x)\n", ""},
        {"an empty written list", testing::block("diag").param("message", std::string("m")).param("args", std::string("[]")),
         "    diag(\"m\")\n", ""},
        {"a tuple list in a variadic field",
         testing::block("diag").param("message", std::string("m")).param("args", std::vector<ast::ScalarValue>{1}),
         "    diag(\"m\")\n",
         "w700 parameter 'args' of block 'diag' cannot be expressed in TWC: a tuple list has no variadic form" + noNamedForm},
        {"a variadic list after a gap",
         testing::block("sms").param("phone", std::string("+1")).param("args", std::vector<ast::Ref>{{ast::RefKind::Global, "x"}}),
         "    sms(\"+1\", args: [x])\n",
         "w700 parameter 'args' of block 'sms' cannot be expressed in TWC: variadic parameters have no named form" +
             noNamedForm},
        {"a parameter the block does not declare", testing::block("route").param("a", 1).param("zz", 2),
         "    route(1, zz: 2)\n",
         "w700 parameter 'zz' of block 'route' cannot be expressed in TWC: block does not declare this parameter" +
             noNamedForm},
        {"a tuple list", testing::block("parse_can").param("low", 1).param("fields",
                                                                            std::vector<ast::ScalarValue>{
                                                                                ast::Ref{ast::RefKind::Global, "x"}, 0, 8,
                                                                                std::string("LITTLE")}),
         "    parse_can(1, [x, 0, 8, LITTLE])\n", ""},
        {"a duration field", testing::block("pause").param("time", 90000), "    pause(90s)\n", ""},
        {"a script field", testing::block("script").param("name", std::string("my script")), "    script(my_script)\n", ""},
        {"text fields: literal unless a declared text",
         testing::block("sms").param("phone", std::string("y")).param("message", std::string("$x")),
         "    sms(\"y\", \"$x\")\n", ""},
        {"a block the schema does not know", testing::block("beep").param("tone", 2).param("length", 1),
         "    beep(length: 1, tone: 2)\n", ""},
        {"a known block without field order", testing::block("setOutput").param("value", 1).param("pin", 2),
         "    setOutput(pin: 2, value: 1)\n",
         "w700 parameter 'pin' of block 'setOutput' cannot be expressed in TWC: block does not declare this parameter" +
             noNamedForm},
        {"branches of a block", testing::block("route").param("a", 1).then(Steps{testing::block("save_point")})
                                    .otherwise("L"),
         "    route(1) {\n        save_point\n    } else {\n        goto L\n    }\n", ""},
    };
    for (const Case& c : cases) {
        // Text and diagnostics come from one print, so a warning cannot be missed by checking the
        // text alone.
        const Printed printed = printStep(c.step);
        EXPECT_EQ(printed.text, c.expected) << c.what;
        EXPECT_EQ(printed.diagnostics, c.diagnostics) << c.what;
    }
}

// An else branch without a then branch used to be dropped without a word.
TEST(TwcPrinterSteps, AnElseBranchWithoutThenBranchIsWrittenUnderAnEmptyThenBranch) {
    const Steps otherwise{testing::block("save_point")};
    // The empty then block has to be written, because an else can only follow a closing brace.
    EXPECT_EQ(printStep(testing::block("route").param("a", 1).otherwise(otherwise)).text,
              "    route(1) {\n    } else {\n        save_point\n    }\n");
    // The schema does not know beep, so this covers the named-parameter path as well; both paths
    // have to treat the branches alike.
    EXPECT_EQ(printStep(testing::block("beep").param("a", 1).otherwise(otherwise)).text,
              "    beep(a: 1) {\n    } else {\n        save_point\n    }\n");

    // Read back, the else branch is there.
    const auto parsed = parseText("program \"p\"\nchain c {\n" + printStep(testing::block("route").param("a", 1)
                                                                              .otherwise(otherwise)).text + "}\n",
                                  nullptr, stepSchema());
    // The parse needs the same schema as the print, since route exists only there.
    ASSERT_TRUE(parsed.ok) << parsed.diagnostics;
    // The reader must deliver a then branch that is present and empty, together with the full else
    // branch.
    EXPECT_EQ(dumpChains(parsed.program), "c: route(a=1) then{} else{save_point}");
}

// Names from a container or an editor graph may hold anything; written raw, a quote or a line
// break would change the program text around them.
TEST(TwcPrinterSteps, NamesThatAreNoIdentifiersAreSanitizedAndReported) {
    const Printed jump = printStep(jumpTo("out\"\nside"));
    // Each unusable character becomes one underscore: the quote and the line break in the label
    // give the two in out__side.
    EXPECT_EQ(jump.text, "    goto out__side\n");
    // The message quotes the raw name, line break included, so the reader can find the step in its
    // source.
    EXPECT_EQ(jump.diagnostics,
              "w700 label name 'out\"\nside' is not a TWC identifier and is printed as 'out__side' \xE2\x80\x94 the printed "
              "text will not reproduce it");
    const Printed call = printStep(testing::block("be ep").param("to\"ne", 1));
    EXPECT_EQ(call.text, "    be_ep(to_ne: 1)\n");
    // Block name and parameter name are reported separately, in the order they are written; the
    // dump joins the entries with a bar.
    EXPECT_EQ(call.diagnostics,
              "w700 block name 'be ep' is not a TWC identifier and is printed as 'be_ep' \xE2\x80\x94 the printed text will "
              "not reproduce it | w700 parameter name 'to\"ne' is not a TWC identifier and is printed as 'to_ne' "
              "\xE2\x80\x94 the printed text will not reproduce it");
}

TEST(TwcPrinterSteps, AComparisonOperatorThatIsNoTextIsReportedNotThrown) {
    // The operator here is the number 3, which has no text to look up.
    const Printed printed = printStep(testing::block("if").param("left", std::string("x")).param("op", 3).param("right", 1)
                                          .then(Steps{}));
    // The printer falls back to == and keeps the line complete. The text alone would therefore
    // look like a deliberate comparison, and only the warning tells it apart.
    EXPECT_EQ(printed.text, "    if x == 1 {\n    }\n");
    EXPECT_EQ(printed.diagnostics,
              "w700 parameter 'op' of block 'if' cannot be expressed in TWC: the comparison operator is not a text "
              "\xE2\x80\x94 the printed text will not parse");
}

TEST(TwcPrinterSteps, OperatorTokens) {
    // ODD has no symbol and passes through unchanged, the same as SET in the table for math.
    const std::vector<std::pair<const char*, const char*>> compares = {
        {"GT", ">"}, {"LT", "<"}, {"GE", ">="}, {"LE", "<="}, {"EQ", "=="}, {"NE", "!="}, {"ODD", "ODD"}};
    // The comparison is made through the operator name on the left, so the two tables stay
    // independent: an operator is looked up only by the function for its own kind.
    for (const auto& [op, token] : compares) EXPECT_EQ(compareOpToToken(op), token);
    const std::vector<std::pair<const char*, const char*>> maths = {
        {"ADD", "+"}, {"SUB", "-"}, {"MUL", "*"}, {"DIV", "/"}, {"MOD", "%"},  {"SHL", "<<"},  {"SHR", ">>"},
        {"AND", "&"}, {"XOR", "^"}, {"OR", "|"},  {"LAND", "&&"}, {"LOR", "||"}, {"SET", "SET"}};
    for (const auto& [op, token] : maths) EXPECT_EQ(mathOpToToken(op), token);
}

TEST(TwcPrinterSteps, Durations) {
    // The largest unit that divides evenly wins: 5400000 is 90 minutes but no whole number of
    // hours, so it prints as 90m, and 90000 gives 90s. Hours are the largest unit, so a day is
    // 24h. Below one second the text stays in ms, and zero and negative values are bare numbers.
    // Other values get decimal seconds, as 1500 gives 1.5s, or fall back to ms, as 1001 and
    // 1234567 do.
    const std::vector<std::pair<std::int32_t, const char*>> cases = {
        {0, "0"},           {-5, "-5"},       {999, "999ms"},         {1000, "1s"},       {60000, "1m"},
        {3600000, "1h"},    {86400000, "24h"}, {5400000, "90m"},      {90000, "90s"},     {1100, "1.1s"},
        {1500, "1.5s"},     {1234, "1.234s"}, {2001, "2.001s"},       {1001, "1001ms"},   {1005, "1005ms"},
        {123456, "123.456s"}, {1234567, "1234567ms"}, {2147483647, "2147483647ms"},
    };
    for (const auto& [milliseconds, text] : cases) EXPECT_EQ(formatDuration(milliseconds), text) << milliseconds;

    // Every duration the printer writes reads back as the same number of milliseconds.
    for (const auto& [milliseconds, text] : cases) {
        // Zero and negative values carry no unit, so they are outside this check.
        if (milliseconds <= 0) continue;
        // The text goes through a real delay call, which tests the parser's reading of the unit
        // and not a second copy of the formatter's rules.
        const auto parsed = parseText("program \"p\"\nchain c {\n delay(" + std::string(text) + ")\n}\n");
        ASSERT_TRUE(parsed.ok) << text << ": " << parsed.diagnostics;
        // The match has to be exact to the millisecond. This holds the decimal forms in check:
        // 2.001s is only acceptable if it reads back as 2001.
        EXPECT_EQ(parsed.program.pages[0].chains[0].steps[0].params.at("duration"), ast::Value(milliseconds)) << text;
    }
}

}  // namespace
}  // namespace stvcc::twc
