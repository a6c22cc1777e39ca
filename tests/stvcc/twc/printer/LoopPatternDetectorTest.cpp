// Loop shapes in flat step lists: which labels and jumps form loops, and which stay unexplained.
#include "stvcc/twc/printer/LoopPatternDetector.h"

#include <gtest/gtest.h>

#include <sstream>

#include "StepBuilders.h"
#include "tests/stvcc/twc/ParserTestSupport.h"

namespace stvcc::adapters::editor {
namespace {

using namespace stvcc::twc::testing;
using Steps = std::vector<ast::Step>;

// Joins with commas and no spaces, so a list of steps reads as one field in the dump, as in
// "body=0,1".
std::string indices(const std::vector<std::size_t>& list) {
    std::string out;
    for (std::size_t i : list) out += (out.empty() ? "" : ",") + std::to_string(i);
    return out;
}

// "While L@0 cond=0 neg exit=X | ... ; unresolved 2:X ; w502 message | ..."
std::string dump(const LoopDetectionResult& result) {
    // Indexed by the numeric value of the loop kind, so the order of these names has to match the
    // order of the enumerators.
    static const char* const KINDS[] = {"DoWhile", "While", "Infinite"};
    std::ostringstream out;
    for (const auto& loop : result.loops) {
        // Comparing addresses tells whether this is the first loop. It works because the loop
        // variable is a reference into the same vector, and front() is reached only when the
        // vector has an element.
        if (&loop != &result.loops.front()) out << " | ";
        out << KINDS[static_cast<int>(loop.kind)] << ' ' << loop.headerLabel << '@' << loop.headerIndex;
        if (loop.conditionIndex) out << " cond=" << *loop.conditionIndex;
        if (!loop.bodyIndices.empty()) out << " body=" << indices(loop.bodyIndices);
        if (loop.backEdgeIndex) out << " back=" << *loop.backEdgeIndex;
        if (loop.endLabel) out << " end=" << *loop.endLabel;
        if (loop.negated) out << " neg";
        if (loop.exitLabel) out << " exit=" << *loop.exitLabel;
        if (loop.continueLabel) out << " continue=" << *loop.continueLabel;
    }
    out << " ;";
    // These entries are not jumps alone: a label that no loop claims is listed too, as "0:L" for a
    // label L on step 0.
    for (const auto& jump : result.unresolvedGotos) out << ' ' << jump.stepIndex << ':' << jump.target;
    out << " ; " << dumpDiagnostics(result.diagnostics);
    // The result must be ok exactly when nothing is left unresolved. If the two disagree, the
    // extra text makes any expected string fail, so every row checks this rule without a field of
    // its own.
    if (result.ok != result.unresolvedGotos.empty()) out << " ; ok disagrees";
    return out.str();
}

// Uses an empty path because the dumped rows do not look at it; the last test covers the path.
std::string detect(const Steps& steps) { return dump(LoopPatternDetector().detect(steps, "")); }

TEST(LoopPatternDetector, RecognisesLoopShapesAndReportsWhatNoLoopExplains) {
    struct Case {
        const char* what;
        Steps steps;
        std::string expected;
    };
    // An endless loop counts its header in the body, a do-while does not: "L, add, jump" gives
    // body=0,1 with back=2, while "D, add, if" gives body=1 with cond=2. A plain jump that closes
    // the loop is left out of the body, but an action that jumps is both the last body step and
    // the back edge. An unclaimed label is warned about once even if several steps refer to it.
    // Byte order puts "_loop_10" before "_loop_2" because '1' sorts before '2'.
    const std::vector<Case> cases = {
        {"an empty list", {}, " ; ; "},
        {"plain steps", {block("delay"), addTo("x", 1)}, " ; ; "},
        {"a label nothing claims", {block("delay").label("L")}, " ; 0:L ; w502 Label 'L' is not part of a canonical loop pattern"},
        {"while with the back edge in the then list",
         {ifStep("x", "LT", 3).label("_loop_0").then(Steps{addTo("x", 1), jumpTo("_loop_0")}), block("delay")},
         "While _loop_0@0 cond=0 ; ; "},
        {"negated while: the back edge in the else list",
         {ifStep("x", "LT", 3).label("_loop_0").otherwise(Steps{addTo("x", 1), jumpTo("_loop_0")})},
         "While _loop_0@0 cond=0 neg ; ; "},
        {"while whose exit branch is a label",
         {ifStep("x", "LT", 3).label("W").then(Steps{jumpTo("W")}).otherwise("out"), block("delay").label("out")},
         "While W@0 cond=0 exit=out ; 0:out 1:out ; w503 else: with label-target is not part of a canonical loop pattern | "
         "w502 Label 'out' is not part of a canonical loop pattern"},
        {"negated while whose then branch is a label",
         {ifStep("x", "LT", 3).label("W").then("out").otherwise(Steps{jumpTo("W")}), nopLabel("out")},
         "While W@0 cond=0 neg exit=out ; 0:out 1:out ; w503 then: with label-target 'out' is not part of a canonical "
         "loop pattern | w502 Label 'out' is not part of a canonical loop pattern"},
        {"endless loop closed by a plain jump",
         {block("delay").label("L"), addTo("x", 1), jumpTo("L")}, "Infinite L@0 body=0,1 back=2 ; ; "},
        {"endless loop closed by an action that jumps",
         {block("delay").label("L"), addTo("x", 1).jump("L")}, "Infinite L@0 body=0,1 back=1 ; ; "},
        {"a single step that jumps to itself", {block("delay").label("L").jump("L")}, "Infinite L@0 body=0 back=0 ; ; "},
        {"a return inside keeps it from being a loop",
         {block("delay").label("L"), block("return"), jumpTo("L")},
         " ; 0:L 2:L ; w502 Label 'L' is not part of a canonical loop pattern"},
        {"a second jump back keeps it from being a loop",
         {block("delay").label("L"), jumpTo("L"), jumpTo("L")},
         " ; 0:L 1:L 2:L ; w502 Label 'L' is not part of a canonical loop pattern"},
        {"a goto block inside keeps it from being a loop",
         {block("delay").label("L"), block("goto").param("label", std::string("M")), jumpTo("L")},
         " ; 0:L 1:M 2:L ; w502 Label 'L' is not part of a canonical loop pattern | w501 goto block is not part of a "
         "canonical loop pattern"},
        {"a numbered endless loop leaves through its end label",
         {block("delay").label("_loop_0"), addTo("x", 1).jump("_loop_0_end"), jumpTo("_loop_0"), nopLabel("_loop_0_end")},
         "Infinite _loop_0@0 body=0,1 back=2 end=_loop_0_end ; ; "},
        {"an unnumbered one cannot jump past its end",
         {block("delay").label("L"), addTo("x", 1).jump("L_end"), jumpTo("L"), nopLabel("L_end")},
         " ; 0:L 1:L_end 2:L 3:L_end ; w502 Label 'L' is not part of a canonical loop pattern | w502 Label 'L_end' is not "
         "part of a canonical loop pattern"},
        {"do-while", {block("delay").label("D"), addTo("x", 1), ifStep("x", "LT", 3).then("D")},
         "DoWhile D@0 cond=2 body=1 ; ; "},
        {"do-while with an else list",
         {block("delay").label("D"), ifStep("x", "LT", 3).then("D").otherwise(Steps{block("delay")})},
         " ; 0:D 1:D ; 504 Loop pattern with label 'D' has non-empty else branch; not representable as structured loop | "
         "w502 Label 'D' is not part of a canonical loop pattern | w503 then: with label-target 'D' is not part of a "
         "canonical loop pattern"},
        {"do-while with jumps inside: one error however many",
         {block("delay").label("D"), addTo("x", 1).jump("M"), addTo("x", 2).jump("M"), ifStep("x", "LT", 3).then("D"),
          nopLabel("M")},
         " ; 0:D 1:M 2:M 3:D 4:M ; 504 Loop body for label 'D' contains labels or gotos; not representable as structured "
         "loop | w502 Label 'D' is not part of a canonical loop pattern | w503 then: with label-target 'D' is not part "
         "of a canonical loop pattern | w502 Label 'M' is not part of a canonical loop pattern"},
        {"of two steps with one label the later counts",
         {block("delay").label("L"), block("delay").label("L"), jumpTo("L")}, "Infinite L@1 body=1 back=2 ; ; "},
        {"labels are taken in byte order, not step order",
         {ifStep("x", "LT", 3).label("_loop_2").then(Steps{jumpTo("_loop_2")}),
          ifStep("y", "LT", 3).label("_loop_10").then(Steps{jumpTo("_loop_10")})},
         "While _loop_10@1 cond=1 | While _loop_2@0 cond=0 ; ; "},
    };
    for (const Case& c : cases) EXPECT_EQ(detect(c.steps), c.expected) << c.what;
}

// The text front end's own lowering of each loop form is recognised as that loop.
TEST(LoopPatternDetector, RecognisesTheFrontEndsLoweredLoops) {
    struct Case {
        const char* what;
        const char* body;
        std::string expected;
    };
    // A do-while without continue jumps back straight from its condition, so it has no back step.
    // With continue, the condition gets a label to land on and is negated to leave the loop, and a
    // separate jump goes back. In the first continue row the steps are the add (0), the if (1),
    // the delay (2), the condition (3) and the jump back (4).
    const std::vector<Case> cases = {
        {"while with break", "while x < 3 {\n if x == 1 {\n break\n }\n x += 1\n}\n",
         "While _loop_0@0 cond=0 end=_loop_0_end ; ; "},
        {"endless loop", "while true {\n delay(1)\n if x > 2 {\n break\n }\n}\n",
         "Infinite _loop_0@0 body=0,1 back=2 end=_loop_0_end ; ; "},
        {"do-while", "do {\n x += 1\n delay(1)\n} while x < 3\n", "DoWhile _loop_0@0 cond=2 body=1 ; ; "},
        {"do-while with continue", "do {\n x += 1\n if x == 2 {\n continue\n }\n delay(1)\n} while x < 3\n",
         "DoWhile _loop_0@0 cond=3 body=1,2 back=4 end=_loop_0_end neg continue=_loop_0_cond ; ; "},
        {"do-while with continue and break",
         "do {\n if x == 2 {\n continue\n }\n if x == 5 {\n break\n }\n} while x < 3\n",
         "DoWhile _loop_0@0 cond=2 body=1 back=3 end=_loop_0_end neg continue=_loop_0_cond ; ; "},
    };
    for (const Case& c : cases) {
        // The body is a chain outside any page, yet the parser places it in a page, which is why
        // the steps are read from page 0.
        const auto parsed = parseText(std::string("program \"p\"\nint x = 0\nchain c {\n") + c.body + "}\n");
        // A parse failure ends the whole test here, since without a program there would be no
        // steps to give to the detector.
        ASSERT_TRUE(parsed.ok) << c.what << ": " << parsed.diagnostics;
        EXPECT_EQ(detect(parsed.program.pages.at(0).chains.at(0).steps), c.expected) << c.what;
    }
}

TEST(LoopPatternDetector, BreakEndLabelsAndLabelHelpers) {
    const LoopPatternDetector detector;
    // The second entry already ends in "_end", and the third contains a line break; both probe how
    // the suffix is taken off.
    const std::set<std::string> labels = {"A", "B_end", "multi\nline"};
    EXPECT_TRUE(detector.isBreakEndLabel("A_end", labels));
    // Only one suffix is removed: "B_end_end" leaves "B_end", which is in the set.
    EXPECT_TRUE(detector.isBreakEndLabel("B_end_end", labels));
    // Removing the suffix leaves an empty name, which is refused even though the set contains an
    // empty label.
    EXPECT_FALSE(detector.isBreakEndLabel("_end", {"", "_end"}));
    EXPECT_FALSE(detector.isBreakEndLabel("A_end ", labels));
    // The remaining name is in the set, but a name with a line break in it is not accepted.
    EXPECT_FALSE(detector.isBreakEndLabel("multi\nline_end", labels));
    // A label of any length is only compared, never matched recursively.
    EXPECT_FALSE(detector.isBreakEndLabel(std::string(200000, 'x') + "_end", labels));

    // The then list ends in a jump to H, and the else list is present but empty, so this one step
    // serves several of the helpers below.
    const ast::Step loop = ifStep("x", "LT", 1).then(Steps{addTo("x", 1), jumpTo("H")}).otherwise(Steps{});
    EXPECT_EQ(detector.getNestedBackEdgeTarget(loop), "H");
    EXPECT_TRUE(detector.isElseEmptyOrAbsent(loop));
    // An else branch given as a label counts as an else, although it has no list of steps.
    EXPECT_FALSE(detector.isElseEmptyOrAbsent(block("if").otherwise("L")));
    EXPECT_EQ(detector.getThenLabelTarget(block("if").then("T")), "T");
    // A then branch made of steps has no label target, even when its last step jumps.
    EXPECT_EQ(detector.getThenLabelTarget(loop), std::nullopt);
}

TEST(LoopPatternDetector, PathIsCopiedIntoEveryDiagnostic) {
    // A lone label is the smallest input that yields a diagnostic: the warning that it belongs to
    // no loop.
    const LoopDetectionResult result = LoopPatternDetector().detect({block("delay").label("L")}, "pages/0/chains/1");
    // Stops the test before the first element is read from a list that might be empty.
    ASSERT_EQ(result.diagnostics.size(), 1u);
    EXPECT_EQ(result.diagnostics[0].path, "pages/0/chains/1");
    EXPECT_EQ(result.diagnostics[0].category, DiagnosticCategory::Editor);
}

}  // namespace
}  // namespace stvcc::adapters::editor
