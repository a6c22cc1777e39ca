// Tests of the structure rules: chain names per page, labels and goto targets.
#include <gtest/gtest.h>

#include "stvcc/adapters/validators/StructureRulesPass.h"
#include "tests/stvcc/adapters/PassFixtures.h"

namespace stvcc::test {
namespace {

using adapters::validators::StructureRulesPass;
using Lines = std::vector<std::string>;

// An empty schema is enough, because these rules look at names and labels alone. That is also why
// the tests can use a trigger called "x".
Lines check(const ast::Program& p) {
    StructureRulesPass pass;
    return describe(pass.validate(p, schema::Schema{}, nullptr));
}

// Wraps steps in a then-branch, to place labels and gotos one level below the chain.
ast::Step ifStep(std::uint32_t line, std::vector<ast::Step> thenSteps) {
    ast::Step s = step("if", {}, line);
    s.fields.thenBranch = ast::Branch(std::move(thenSteps));
    return s;
}

// Both branches are label names instead of step lists. The then-label gets a span of its own, 100
// lines further on, and the else-label gets none, so a test can tell a report at the label from
// one that falls back to the statement.
ast::Step ifGoto(std::uint32_t line, std::string thenLabel, std::string elseLabel) {
    ast::Step s = step("if", {}, line);
    s.fields.thenBranch = ast::Branch(std::move(thenLabel));
    s.location.thenGotoSpan = lineSpan(line + 100);
    s.fields.elseBranch = ast::Branch(std::move(elseLabel));
    return s;
}

TEST(StructureRulesPass, ChainNamesAreUniquePerPage) {
    // The second `a` is the one fault. The two chains with empty names do not count as duplicates
    // of each other, and the `a` on the second page is free to repeat the name.
    ast::Program p = program({chain("a", "x", {}, 1), chain("a", "x", {}, 2), chain("", "x", {}, 3),
                              chain("", "x", {}, 4)});
    ast::Page other;
    other.name = "second";
    other.chains = {chain("a", "x", {}, 5)};
    p.pages.push_back(other);
    p.pages.front().name = "first";
    EXPECT_EQ(check(p), (Lines{"error 115 @2: Duplicate chain name 'a' in page 'first'"}));
}

TEST(StructureRulesPass, LabelsAndTargets) {
    struct Case {
        const char* name;
        std::vector<ast::Step> steps;
        Lines expected;
    };
    ast::Step labelWithoutSpan = step("nop", {}, 7);
    labelWithoutSpan.fields.label = "L";
    // Labels are gathered over the whole chain, nested branches included, before targets are
    // judged. That is why a jump may go out of a branch to `top` or into one to `inner`, and why a
    // label repeated at another depth is still a duplicate.
    const Case cases[] = {
        {"label repeated inside a branch", {labelled("L", 1), ifStep(2, {labelled("L", 3)})},
         {"error 114 @3: Duplicate label 'L' in chain"}},
        {"label span falls back to the statement", {labelled("L", 1), labelWithoutSpan},
         {"error 114 @7: Duplicate label 'L' in chain"}},
        {"jumps across nesting levels", {labelled("top", 1), ifStep(2, {gotoStep("top", 3), labelled("inner", 4)}),
                                         gotoStep("inner", 5)},
         {}},
        {"one report per missing target, at the first reference",
         {gotoStep("nowhere", 1), ifStep(2, {gotoStep("nowhere", 3)}), gotoStep("nowhere", 4)},
         {"error 108 @1: Goto target label 'nowhere' does not exist"}},
        {"label branches are references", {ifGoto(10, "yes", "no")},
         {"error 108 @10: Goto target label 'no' does not exist",
          "error 108 @110: Goto target label 'yes' does not exist"}},
    };
    // Shared by the cases to show that no label or missing target is carried over: "L" is defined
    // in several of them and would be reported as a duplicate if the pass remembered it.
    StructureRulesPass reused;
    for (const Case& c : cases) {
        const ast::Program p = program({chain("c", "x", c.steps)});
        EXPECT_EQ(check(p), c.expected) << c.name;
        // One chain alone gets the same reports, also from a pass that checked another before.
        EXPECT_EQ(describe(reused.validateChain(p.pages.front().chains.front())), c.expected) << c.name;
    }
}

// Labels are not shared between chains: `L` exists in chain a, but the goto in chain b must still
// find no target.
TEST(StructureRulesPass, LabelsBelongToTheirChain) {
    ast::Program p = program({chain("a", "x", {labelled("L", 1)}), chain("b", "x", {gotoStep("L", 2)})});
    EXPECT_EQ(check(p), (Lines{"error 108 @2: Goto target label 'L' does not exist"}));
}

}  // namespace
}  // namespace stvcc::test
