// Tests of lowering loops to labelled steps: break, continue, scopes, labels per chain, spans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParserTestSupport.h"

namespace {

using namespace stvcc;
using namespace stvcc::twc::testing;

// Checks how the parser turns while, do and scope blocks into plain steps joined by labels and
// jumps. Each case is a chain body that is wrapped into a program, parsed, and compared as a dump
// of its steps or as diagnostics. In a dump, L:name is the label a step carries, ->name the jump
// it makes, and then{...} the steps of its branch. The last two tests look at label numbering
// across chains and at the source positions kept on generated steps.
struct LoweringCase {
    const char* name;
    std::string body;
    // Expected dump of the chain's steps, compared only when the parse succeeds.
    std::string steps;
    std::string diagnostics;
};

// The two lines put before the body fix the line numbers in the expected diagnostics.
std::string chainSource(const std::string& body) { return "program \"p\"\nchain c {\n" + body + "\n}\n"; }

TEST(TwcLoopLoweringTest, LoopsBreakContinueAndScopes) {
    // A conditional while becomes an if that carries the loop label, with a jump back at the end
    // of its branch. An endless loop needs no if: its first step takes the label and its last step
    // the jump, with a nop added where that step cannot take it, such as a first step that already
    // has a label. The _end marker appears only if something breaks to it. A plain do-while jumps
    // back from its condition; with a break or continue the test is inverted, so a < 10 becomes GE
    // 10 and leaves the loop.
    const std::vector<LoweringCase> cases = {
        {"conditional while", "while x > 0 {\ny = 1\n}",
         "if(left='x',op='GT',right=0) L:_loop_0 then{set(result='y',value=1); nop ->_loop_0}", ""},
        {"conditional while with break", "while x > 0 {\nif y > 1 {\nbreak\n}\n}",
         "if(left='x',op='GT',right=0) L:_loop_0 then{if(left='y',op='GT',right=1) then{nop ->_loop_0_end}; "
         "nop ->_loop_0}; nop L:_loop_0_end",
         ""},
        {"written label names the loop", "outer: while x > 0 {\n}\nwhile y > 0 {\n}",
         "if(left='x',op='GT',right=0) L:outer then{nop ->outer}; if(left='y',op='GT',right=0) L:_loop_0 "
         "then{nop ->_loop_0}",
         ""},
        {"endless loop", "while true {\na = 1\n}", "set(result='a',value=1) L:_loop_0 ->_loop_0", ""},
        {"endless loop in parentheses", "while (true) {\na = 1\n}", "set(result='a',value=1) L:_loop_0 ->_loop_0", ""},
        {"empty endless loop", "while true {\n}", "nop L:_loop_0; nop ->_loop_0", ""},
        {"endless loop ending in finish", "while true {\na = 1\nfinish\n}", "set(result='a',value=1) L:_loop_0; return",
         ""},
        {"endless loop ending in if", "while true {\nif a > 1 {\n}\n}",
         "if(left='a',op='GT',right=1) L:_loop_0 then{}; nop ->_loop_0", ""},
        {"endless loop whose body starts labelled", "while true {\nhead: a = 1\n}",
         "nop L:_loop_0; set(result='a',value=1) L:head ->_loop_0", ""},
        {"do-while", "do {\na = a + 1\n} while a < 10",
         "math(left='a',op='ADD',result='a',right=1) L:_loop_0; if(left='a',op='LT',right=10) then->_loop_0", ""},
        {"do-while with break", "do {\nif a > 5 {\nbreak\n}\na = a + 1\n} while a < 10",
         "if(left='a',op='GT',right=5) L:_loop_0 then{nop ->_loop_0_end}; math(left='a',op='ADD',result='a',right=1); "
         "if(left='a',op='GE',right=10) then{nop ->_loop_0_end}; nop ->_loop_0; nop L:_loop_0_end",
         ""},
        // A continue must evaluate the condition, so it goes to the labelled condition step.
        {"do-while with continue", "do {\nif a > 5 {\ncontinue\n}\na = a + 1\n} while a < 10",
         "if(left='a',op='GT',right=5) L:_loop_0 then{nop ->_loop_0_cond}; "
         "math(left='a',op='ADD',result='a',right=1); "
         "if(left='a',op='GE',right=10) L:_loop_0_cond then{nop ->_loop_0_end}; nop ->_loop_0; nop L:_loop_0_end",
         ""},
        {"do-while whose condition label is taken", "_loop_0_cond: save_point\nlbl: do {\ncontinue\n} while a < 1\n"
                                                   "lbl_cond: save_point",
         "", "666 loop label 'lbl' needs 'lbl_cond' for its continue target, but that label is already used in "
             "this chain @6:3"},
        {"placement at the end of a do body", "do {\na = 1\n@ui(id: \"w\")\n} while a < 2",
         "set(result='a',value=1) L:_loop_0; if(left='a',op='LT',right=2) then->_loop_0 ui(w,-,-)", ""},
        {"do-while with a bare name", "do {\n} while a", "",
         "662 while condition must be a comparison 'left op right' or 'true' @5:1"},
        {"do-while with true", "do {\n} while true", "",
         "625 expected value (number, string, identifier, or enum) @4:9 | "
         "662 while condition must be a comparison 'left op right' or 'true' @5:1"},
        {"do body without while", "do {\n} a < 1", "",
         "620 expected 'while' after 'do { ... }' body, got 'IDENT' @4:3"},
        {"continue in while", "while x > 0 {\ncontinue\n}",
         "if(left='x',op='GT',right=0) L:_loop_0 then{nop ->_loop_0; nop ->_loop_0}", ""},
        {"scope with break", "scope R {\na = 1\nif b > 0 {\nbreak R\n}\nc = 2\n}",
         "set(result='a',value=1); if(left='b',op='GT',right=0) then{nop ->R_end}; set(result='c',value=2); "
         "nop L:R_end END",
         ""},
        {"scope without break", "scope R {\na = 1\n}", "set(result='a',value=1)", ""},
        {"break outside loops", "break", "", "660 'break' outside of while loop @3:1"},
        {"bare break inside a scope only", "scope R {\nbreak\n}", "", "660 'break' outside of while loop @4:1"},
        {"break to an unknown target", "while x > 0 {\nbreak X\n}", "",
         "660 break target is not an enclosing region: X @4:1"},
        {"continue to a region", "scope R {\nwhile x > 0 {\ncontinue R\n}\n}", "",
         "660 continue target is not an enclosing loop: R @5:1"},
        {"continue outside loops", "continue", "", "660 'continue' outside of while loop @3:1"},
        {"break to an outer loop", "outer: while true {\nwhile x > 0 {\nbreak outer\n}\n}",
         "nop L:outer; if(left='x',op='GT',right=0) L:_loop_0 then{nop ->outer_end; nop ->_loop_0}; nop ->outer; "
         "nop L:outer_end",
         ""},
        {"generated label skips used names", "_loop_0: save_point\nwhile x > 0 {\n}",
         "save_point L:_loop_0; if(left='x',op='GT',right=0) L:_loop_1 then{nop ->_loop_1}", ""},
        {"exit label already used", "done_end: save_point\ndone: while x > 0 {\n}", "",
         "666 loop label 'done' needs 'done_end' for its exit marker, but that label is already used in this "
         "chain @4:13"},
        {"nested scopes with one name", "scope R {\nscope R {\n}\n}", "", "114 duplicate enclosing region 'R' @4:7"},
        {"trailing back edge of a written label merges", "lbl: while true {\nfinish\n}\na = 1\ngoto lbl",
         "return L:lbl; set(result='a',value=1) ->lbl", ""},
        {"a step that already jumps keeps the goto after it", "lbl: while true {\na = 1\n}\ngoto x\nx: save_point",
         "set(result='a',value=1) L:lbl ->lbl; nop ->x; save_point L:x", ""},
        {"generated back edge never merges", "while x > 0 {\n}\na = 1\ngoto _loop_0",
         "if(left='x',op='GT',right=0) L:_loop_0 then{nop ->_loop_0}; set(result='a',value=1); nop ->_loop_0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = parseText(chainSource(c.body));
        // Compared in successful cases too, where the expected text is empty, so an unexpected
        // warning would also fail the case.
        EXPECT_EQ(outcome.diagnostics, c.diagnostics);
        if (outcome.ok) {
            // The source has no page block, and its one chain is found as the first chain of the
            // first page.
            EXPECT_EQ(dumpSteps(outcome.program.pages[0].chains[0].steps), c.steps);
        }
    }
}

// Both chains expect _loop_0. Generated names are unique only within a chain, so a jump has to be
// resolved inside its own chain.
TEST(TwcLoopLoweringTest, LabelsRestartInEveryChain) {
    const auto outcome =
        parseText("program \"p\"\nchain a {\nwhile x > 0 {\n}\n}\nchain b {\nwhile y > 0 {\n}\n}\n");
    ASSERT_TRUE(outcome.ok) << outcome.diagnostics;
    EXPECT_EQ(dumpChains(outcome.program),
              "a: if(left='x',op='GT',right=0) L:_loop_0 then{nop ->_loop_0} || "
              "b: if(left='y',op='GT',right=0) L:_loop_0 then{nop ->_loop_0}");
}

TEST(TwcLoopLoweringTest, SpansOfLoweredSteps) {
    const auto outcome = parseText(chainSource("outer: do {\na = 1\n} while a < 2\nwhile true {\nbreak\n}"));
    ASSERT_TRUE(outcome.ok) << outcome.diagnostics;
    const auto& steps = outcome.program.pages[0].chains[0].steps;
    // The steps are indexed up to 4 below, so a wrong count must stop the test here.
    ASSERT_EQ(steps.size(), 5u);
    // A missing span becomes "none", which makes the comparison fail with a readable text instead
    // of dereferencing an empty optional.
    auto at = [](const std::optional<Span>& span) {
        return span ? std::to_string(span->startLine) + ":" + std::to_string(span->startCol) : std::string("none");
    };
    EXPECT_EQ(at(steps[0].location.statementSpan), "4:1");  // the body step keeps its own span
    EXPECT_EQ(at(steps[0].location.labelSpan), "3:1");
    EXPECT_EQ(at(steps[1].location.statementSpan), "5:3");  // the condition step: the `while` keyword
    // The break is the loop's first step, so one nop both carries the loop label and jumps to the
    // exit.
    EXPECT_EQ(dumpStep(steps[2]), "nop L:_loop_0 ->_loop_0_end");
    // The back jump is still generated after a break, although no path through these steps reaches
    // it.
    EXPECT_EQ(dumpStep(steps[3]), "nop ->_loop_0");
    EXPECT_EQ(at(steps[4].location.statementSpan), "6:1");  // the exit marker: the loop's first token
}

}  // namespace
