// Folding goto-only "nop" steps into the step before them, and the reverse rewrite for printing.
#include <gtest/gtest.h>

#include "stvcc/cli/road/StepNormalization.h"

namespace {

using stvcc::ast::Step;

// Builds small step lists by hand, runs the two in-place rewrites over them and compares a compact
// text dump, so one string shows order, labels, targets, goto lines and nesting together. Folding
// moves a nop's target onto the step before it; the reverse rewrite turns goto steps back into
// nops. A line of 0 leaves the statement span unset, so the dump then has no "@" part.
Step step(std::string block, std::optional<std::string> label = {}, std::optional<std::string> target = {},
          std::uint32_t line = 0) {
    Step s;
    s.blockName = std::move(block);
    s.fields.label = std::move(label);
    s.fields.gotoTarget = std::move(target);
    if (line != 0) {
        stvcc::Span span;
        span.startLine = line;
        s.location.statementSpan = span;
    }
    return s;
}

Step conditional(std::vector<Step> then) {
    Step s = step("if");
    s.fields.thenBranch = std::move(then);
    return s;
}

// "block[:label][->target][@gotoLine]" per step, nested branches in braces.
std::string dump(const std::vector<Step>& steps) {
    std::string out;
    for (const Step& s : steps) {
        out += (out.empty() ? "" : " ") + s.blockName;
        if (s.fields.label) out += ":" + *s.fields.label;
        if (s.fields.gotoTarget) out += "->" + *s.fields.gotoTarget;
        if (s.location.gotoSpan) out += "@" + std::to_string(s.location.gotoSpan->startLine);
        // std::get throws if the branch holds another alternative; conditional() stores a step
        // vector here.
        if (s.fields.thenBranch) out += "{" + dump(std::get<std::vector<Step>>(*s.fields.thenBranch)) + "}";
    }
    return out;
}

TEST(StepNormalization, NopToGoto) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string expected;
    };
    const Case cases[] = {
        {"folded into the plain step", {step("set"), step("nop", {}, "L", 7), step("return")}, "set->L@7 return"},
        {"a labelled nop stays", {step("set"), step("nop", "M", "L"), step("return")}, "set nop:M->L return"},
        {"after a conditional, only inside its branch",
         {conditional({step("set"), step("nop", {}, "L", 3)}), step("nop", {}, "L")},
         "if{set->L@3} nop->L"},
        {"after return, nop or a jump it stays",
         {step("return"), step("nop", {}, "A"), step("nop", {}, "B"), step("set", {}, "C"), step("nop", {}, "D")},
         "return nop->A nop->B set->C nop->D"},
        {"of two in a row only the first", {step("set"), step("nop", {}, "A"), step("nop", {}, "B")}, "set->A nop->B"},
        {"later steps close every gap, in order",
         {step("set"), step("nop", {}, "A", 2), step("math"), step("nop", {}, "B", 4), step("delay"), step("return", "R")},
         "set->A@2 math->B@4 delay return:R"},
    };
    // Copied by value: the table is const and the rewrite changes the list in place.
    for (Case c : cases) {
        normalizeNopToGoto(c.steps);
        EXPECT_EQ(dump(c.steps), c.expected) << c.name;
    }
}

TEST(StepNormalization, GotoToNopDropsTheParameters) {
    Step jump = step("goto", {}, "L");
    jump.params["label"] = std::string("L");
    // A goto without a target keeps its name, and the jump inside the branch shows that the
    // rewrite descends into conditionals.
    std::vector<Step> steps{jump, step("goto"), conditional({jump})};
    normalizeGotoToNop(steps);
    EXPECT_EQ(dump(steps), "nop->L goto if{nop->L}");
    EXPECT_TRUE(steps[0].params.empty());
}

}  // namespace
